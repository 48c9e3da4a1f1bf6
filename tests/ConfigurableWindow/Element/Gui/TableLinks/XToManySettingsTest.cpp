// The to-many entry's settings on a real local cache ("Tulvo.db3" from the packaged script):
// their section byte for byte with both version words, the reset taken by every unreadable
// section, and the designer rows with the index walk over them.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/XToManyTestSupport.h"
#include "tests/Utilities/ValueTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using CW::Configuration;
using CW::XToManyEntry;
using Parameters = XToManyEntry::Parameters_t;
using ParameterRows = MyArray<CW::ViewConfigurator::ParameterEntry_t>;
using ParameterValue = CW::ViewConfigurator::ParameterValue_t;
using Entry = CW::ConfigurableStringConfiguration::Entry_t;

using xtomanytest::kSource;
using xtomanytest::kTarget;
using xtomanytest::S;

// Expected labels go through the same translation lookup as the labels of the settings, so the
// comparisons hold whatever language the translations give.
std::string T(const char* text)
{
    return S(TranslatedString(text));
}

using testvalues::ContentOf;

// An empty list becomes a default-constructed Buffer and does not go through BufferOf. The "empty"
// section below depends on this branch.
Buffer FromBytes(const std::vector<uint8_t>& bytes)
{
    return bytes.empty() ? Buffer() : testvalues::BufferOf(bytes);
}

// Writes a section by hand, little-endian, so that the expected bytes do not come from the
// code under test.
struct Form {
    // Every method appends here and returns the same Form, so the order of a chain is the order of
    // the stored bytes. Chains often start on a temporary, and reading bytes at the end copies
    // them out before it dies.
    std::vector<uint8_t> bytes;

    // The low byte goes first: 0x1A119DCE is stored as CE 9D 11 1A. The shifts make this
    // independent of the byte order of the machine running the test.
    Form& U32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    Form& U8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    // An array's stored form is its version word, 1, then its count, 0: eight bytes even when it
    // holds nothing.
    Form& NoEntries() { return U32(1).U32(0); }
    Form& Text(const std::string& text)
    {
        // A text is a marker word, its length in bytes, then the characters with no terminator. An
        // empty text therefore still takes eight bytes, and "A" takes nine.
        U32(0xA3E06).U32(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // A target window's stored form with no title and the close button enabled.
    Form& Target(uint8_t valid, uint32_t type, uint32_t view, uint8_t selected)
    {
        // One target takes 4 + 1 + 4 + 4 + 1 + 8 + 1 = 23 bytes. The test that damages an array
        // version counts in these 23-byte steps, so a change of layout here must be carried over
        // to its offset.
        return U32(0x00BD172F).U8(valid).U32(type).U32(view).U8(selected).NoEntries().U8(0);
    }
    // Items 2 to 12: four targets (the selection one chosen on view 41), then the flags and
    // confirmation arrays.
    Form& Body(uint8_t canSuppress, uint8_t confirmSuppression, uint8_t confirmReplacement)
    {
        // The order is edit, add, selection, creation. Add and selection are chosen on different
        // views, 40 and 41, so a reader that mixed up two targets would be noticed. The other two
        // hold what a new record writes: type 0, view 0x7FFFFFFF, not selected.
        Target(1, 0, 0x7FFFFFFF, 0).Target(1, 1, 40, 1).Target(1, 0, 41, 1).Target(1, 0, 0x7FFFFFFF, 0);
        // The suppression flags come first, followed by the title and message arrays of that
        // confirmation; the replacement flag and its two arrays follow in the same way. With the
        // targets this makes 92 + 18 + 17 = 127 bytes.
        U8(canSuppress).U8(confirmSuppression).NoEntries().NoEntries();
        return U8(confirmReplacement).NoEntries().NoEntries();
    }
};

// A ParameterValue has one member for each sort of row, and these helpers fill just one of them. A
// row of another sort that receives the value finds its own member at its default.
ParameterValue TextValue(const char* text)
{
    ParameterValue value;
    value.text = MyString(text);
    return value;
}

ParameterValue FlagValue(bool flag)
{
    ParameterValue value;
    value.flag = flag;
    return value;
}

ParameterValue StringValue(const char* text)
{
    ParameterValue value;
    value.stringEntries.AddElement(Entry::OfText(MyString(text)));
    return value;
}

// An array left empty yields "" and element 0 is not read, so a value that went to the wrong row
// shows up as a failed comparison.
std::string FirstText(const XToManyEntry::StringEntries_t& entries)
{
    return entries.GetSize() == 0 ? "" : S(entries.GetElement(0).text);
}

// The field lies directly on the target table, with an empty relation path. Only the index tells
// two such fields apart.
Configuration::FieldEntry_t Field(int32_t index)
{
    return Configuration::FieldEntry_t(CW::RelationPath(), Configuration::TableFieldType, kTarget,
                                       CW::SubTableId::From(0), CW::SubTableIndex::From(static_cast<uint32_t>(index)));
}

class XToManySettings : public FacadeTest {};

// --- stored section ---------------------------------------------------------------------------

TEST_F(XToManySettings, SectionByteForByteWithBothVersions)
{
    // What a new record writes, both forms.
    Parameters fresh(kSource, kTarget);
    // Both labels are written empty here: the constructor does not fill in "Ajouter" and
    // "Selectionner". Those defaults appear when an older or unreadable section is parsed. The
    // lambda returns a fresh Form at each call, so appending to one result leaves the next one
    // unchanged.
    const auto newBody = [] {
        Form form;
        form.U32(0x1A119DCE).Target(1, 0, 0x7FFFFFFF, 0).Target(1, 0, 0x7FFFFFFF, 0);
        form.Target(1, 0, 0x7FFFFFFF, 0).Target(1, 0, 0x7FFFFFFF, 0);
        return form.U8(0).U8(0).NoEntries().NoEntries().U8(0).NoEntries().NoEntries().U32(0xA3E06).U32(0).U32(0xA3E06).U32(0);
    };
    // The plain form expected below is 4 + 92 + 18 + 17 + 16 = 147 bytes, more than the 100 given
    // here, so the buffer has to grow while it is written.
    Buffer plain(100u), tabbed(100u);
    fresh.Serialise(plain, false);
    fresh.Serialise(tabbed, true);
    EXPECT_EQ(ContentOf(plain), newBody().bytes);
    // The tabbed form is the plain one with the category text added at the end. The expected text
    // comes from the selector's own conversion, so this checks the text's place and framing, not
    // how a category is encoded.
    EXPECT_EQ(ContentOf(tabbed), newBody().Text(S(CW::GridCellFieldsSelector::FromDbValueToString(fresh.categoryField))).bytes);

    // A category field with two fields, as the tabbed form stores it.
    CW::GridCellFieldsSelector::DatabaseValue_t category(kTarget);
    // Two fields make a category that was really read (count 2) distinct from the one left in
    // place when none is read (count 0).
    category.fields.AddElement(Field(0));
    category.fields.AddElement(Field(1));
    const std::string categoryText = S(CW::GridCellFieldsSelector::FromDbValueToString(category));

    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        // The version word is the same for the plain and the tabbed form, so a section does not
        // tell which of the two it is. The caller has to say so when parsing.
        bool readCategory;
        bool canSuppress, confirmSuppression, confirmReplacement;
        std::string addLabel, selectLabel;
        uint32_t categoryFields;
        std::vector<uint8_t> plainWritten;  // what a save of the plain form writes
    };
    const std::string add = T("Ajouter"), select = T("Selectionner");
    // The older version word has no labels after the body, so loading supplies the translated
    // defaults and the next save stores them as ordinary text under the current word. A label
    // stored empty in the current form stays empty and is not replaced by the default. Flag bytes
    // 9, 2 and 255 all read as true and are written back as 1.
    const Case cases[] = {
        {"current plain form", Form().U32(0x1A119DCE).Body(1, 0, 1).Text("Nouveau").Text("Choisir").bytes, false, true,
         false, true, "Nouveau", "Choisir", 0, Form().U32(0x1A119DCE).Body(1, 0, 1).Text("Nouveau").Text("Choisir").bytes},
        {"current tabbed form", Form().U32(0x1A119DCE).Body(0, 1, 0).Text("A").Text("").Text(categoryText).bytes, true,
         false, true, false, "A", "", 2, Form().U32(0x1A119DCE).Body(0, 1, 0).Text("A").Text("").bytes},
        {"older form: the labels are the defaults, then written",
         Form().U32(0x1A119DCD).Body(1, 1, 1).bytes, false, true, true, true, add, select, 0,
         Form().U32(0x1A119DCE).Body(1, 1, 1).Text(add).Text(select).bytes},
        {"older tabbed form", Form().U32(0x1A119DCD).Body(0, 0, 0).Text(categoryText).bytes, true, false, false, false,
         add, select, 2, Form().U32(0x1A119DCE).Body(0, 0, 0).Text(add).Text(select).bytes},
        {"any non-zero byte is true", Form().U32(0x1A119DCE).Body(9, 2, 255).Text("").Text("").bytes, false, true,
         true, true, "", "", 0, Form().U32(0x1A119DCE).Body(1, 1, 1).Text("").Text("").bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Buffer stored = FromBytes(c.stored);
        Parameters read = XToManyEntry::ParseParameters(stored, kSource, kTarget, c.readCategory);
        EXPECT_EQ(read.canSuppress, c.canSuppress);
        EXPECT_EQ(read.confirmSuppression, c.confirmSuppression);
        EXPECT_EQ(read.confirmReplacement, c.confirmReplacement);
        EXPECT_EQ(S(read.addLabel), c.addLabel);
        EXPECT_EQ(S(read.selectLabel), c.selectLabel);
        EXPECT_EQ(read.categoryField.fields.GetSize(), c.categoryFields);
        // The body selects its second and third targets only. Finding edit unselected and add on
        // view 40 shows that each stored target reached the right member.
        EXPECT_FALSE(read.editTarget.IsSelected());
        EXPECT_TRUE(read.addTarget.IsSelected());
        EXPECT_EQ(read.addTarget.GetView().Val(), 40);
        EXPECT_TRUE(read.selectionTarget.IsSelected());
        Buffer written(100u);
        // Saving always writes the current version word, including for a section read in the older
        // form, and without the category even when one was read.
        read.Serialise(written, false);
        EXPECT_EQ(ContentOf(written), c.plainWritten);
        if (c.readCategory) {
            Buffer withCategory(100u);
            read.Serialise(withCategory, true);
            // The same settings saved in tabbed form must give the plain bytes followed by the
            // category text, so the fields read from that text survive the round trip.
            std::vector<uint8_t> expected = c.plainWritten;
            const auto tail = Form().Text(categoryText).bytes;
            expected.insert(expected.end(), tail.begin(), tail.end());
            EXPECT_EQ(ContentOf(withCategory), expected);
        }
    }
}

TEST_F(XToManySettings, AnUnreadableSectionGivesTheResetSettings)
{
    // This section is readable as a plain one and is 4 + 127 + 15 + 15 = 161 bytes long. The
    // unreadable ones are mostly made from it by a single change. All its flags are on, so a flag
    // that kept its stored value would stand out from the reset.
    const auto good = Form().U32(0x1A119DCE).Body(1, 1, 1).Text("Nouveau").Text("Choisir").bytes;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> bad{
        {"empty", {}},
        {"foreign version word", Form().U32(0x1A119DCF).Body(1, 1, 1).Text("Nouveau").Text("Choisir").bytes},
        {"bad confirmation array version", [&] {
             auto bytes = good;
             // The offset skips the version word (4), the four targets (4 * 23 = 92) and the two
             // suppression flags (2), reaching byte 98. That is the low byte of the array's
             // version word, which goes from 1 to 2.
             bytes[4 + 4 * 23 + 2] = 2;  // the suppression title's array version
             return bytes;
         }()},
        // A plain section read as a tabbed one: the category text is missing.
        {"plain section read with its category", good},
    };
    // Every proper prefix is tried, from 1 to 160 bytes, so the data ends once inside or after
    // each item. Length 0 is the "empty" entry above.
    for (size_t cut = 1; cut < good.size(); ++cut)
        bad.emplace_back("cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut));

    for (const bool readCategory : {false, true}) {
        for (const auto& [name, bytes] : bad) {
            // Read without its category this section is complete and valid, so it would give its
            // own settings and not the reset ones.
            if (name == "plain section read with its category" && !readCategory)
                continue;
            SCOPED_TRACE(name + (readCategory ? ", with category" : ""));
            Parameters read = XToManyEntry::ParseParameters(FromBytes(bytes), kSource, kTarget, readCategory);
            // Nothing read before the fault may remain. With a cut near the end, the add and
            // selection targets had already been met as selected, yet they too must come back
            // unselected.
            for (const CW::TargetWindow* target :
                 {&read.editTarget, &read.addTarget, &read.selectionTarget, &read.creationTarget}) {
                EXPECT_FALSE(target->IsSelected());
                EXPECT_EQ(target->GetType(), 0u);
                EXPECT_EQ(target->GetView(), Configuration::INVALID_WINDOW_ID);
            }
            EXPECT_EQ(S(read.addLabel), T("Ajouter"));
            EXPECT_EQ(S(read.selectLabel), T("Selectionner"));
            EXPECT_FALSE(read.canSuppress || read.confirmSuppression || read.confirmReplacement);
            // The sizes are unsigned, so a sum of 0 means that all four arrays are empty.
            EXPECT_EQ(read.suppressionTitle.GetSize() + read.suppressionMessage.GetSize() +
                          read.replacementTitle.GetSize() + read.replacementMessage.GetSize(),
                      0u);
            // After a reset the category is tied to the target table only if the caller asked for
            // it; otherwise its table is the invalid id.
            EXPECT_EQ(read.categoryField.table, readCategory ? kTarget : Configuration::INVALID_TABLE_ID);
            EXPECT_EQ(read.categoryField.fields.GetSize(), 0u);
        }
    }

    // A damaged category text is an unreadable section too.
    auto damaged = Form().U32(0x1A119DCE).Body(1, 1, 1).Text("Nouveau").Text("Choisir").Text("QUJD").bytes;
    // The last text has correct framing but its content is no readable category. Everything before
    // it is good and stores canSuppress as 1, so the false below shows that the whole section is
    // dropped, not just the category.
    Parameters read = XToManyEntry::ParseParameters(FromBytes(damaged), kSource, kTarget, true);
    EXPECT_FALSE(read.canSuppress);
    EXPECT_EQ(read.categoryField.table, kTarget);
}

// --- designer rows ----------------------------------------------------------------------------

std::vector<std::string> Labels(const ParameterRows& rows)
{
    // Each row becomes "name/kind". In these tests kind 0 goes with a label text, 2 with a check
    // box, 3 with a target's view, 4 with the category field and 7 with confirmation strings.
    std::vector<std::string> out;
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        out.push_back(S(rows.GetElement(i).name) + "/" + std::to_string(rows.GetElement(i).kind));
    return out;
}

struct Settings {
    // The cases name these members in designated initialisers, which must follow the declaration
    // order, so reordering them here breaks the build.
    bool add = false, select = false, suppress = false, confirmSuppress = false, confirmReplace = false;
};

Parameters Configured(const Settings& setup)
{
    // SetParameter takes the index by reference and changes it, hence the reset to 0 before each
    // call. Index 0 of a target is its own check box.
    Parameters parameters(kSource, kTarget);
    uint32_t index = 0;
    if (setup.add)
        parameters.addTarget.SetParameter(index = 0, FlagValue(true));
    if (setup.select)
        parameters.selectionTarget.SetParameter(index = 0, FlagValue(true));
    // The flags are assigned directly, which allows combinations such as a confirmation without
    // the suppression it belongs to; one of the cases needs exactly that.
    parameters.canSuppress = setup.suppress;
    parameters.confirmSuppression = setup.confirmSuppress;
    parameters.confirmReplacement = setup.confirmReplace;
    return parameters;
}

TEST_F(XToManySettings, RowsFollowTheSettingsGoverningThem)
{
    // A chosen target window has five rows of its own ("<name>", blocking unless forced,
    // title, close button, view); an unchosen one only its check box.
    const std::string edit = T("Edition") + "/2", addTarget = T("Ajout") + "/2", selection = T("Selection") + "/2",
                      creation = T("Selection : Creation") + "/2";
    const std::string addLabel = T("Ajout : label") + "/0", selectLabel = T("Selection : label") + "/0";
    const std::string replace = T("Selection : Ecrasement : confirmation") + "/2",
                      replaceTitle = T("Selection : Ecrasement : Confirmation : Titre") + "/7",
                      replaceMessage = T("Selection : Ecrasement : Confirmation : Message") + "/7";
    const std::string suppress = T("Suppression") + "/2", confirm = T("Suppression : Confirmation") + "/2",
                      title = T("Suppression : Confirmation : Titre") + "/7",
                      message = T("Suppression : Confirmation : Message") + "/7";
    const std::string category = T("Champ categorie") + "/4";
    // A forced target has no "blocking" row, so it shows four rows where an unforced one shows
    // five. The selection target is the forced one in the cases below.
    const auto targetRows = [](const char* name, bool forced) {
        // The format and the target's name are translated separately and then combined, so the
        // expected text follows both translations.
        const auto label = [&](const char* format) { return S(MyString(KYL_GET_TRANSLATION(format), T(name).c_str())); };
        std::vector<std::string> rows{T(name) + "/2"};
        if (!forced)
            rows.push_back(label("%s : Fenetre bloquante") + "/2");
        rows.insert(rows.end(), {label("%s : Titre") + "/7", label("%s : Desactiver bouton fermeture") + "/2",
                                 label("%s : Cible") + "/3"});
        return rows;
    };
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };

    struct Case {
        const char* name;
        Settings setup;
        bool singleLink, tabbed;
        std::vector<std::string> rows;
    };
    // The add label needs a chosen add target. The select label, the creation target and the
    // replacement flag need a chosen selection, and the replacement flag also needs a single-link
    // relation. Title and message rows appear only when their confirmation is on. The category
    // comes last, in tabbed form only.
    const Case cases[] = {
        {"new record, plain", {}, true, false, {edit, addTarget, selection, suppress}},
        {"new record, tabbed", {}, true, true, {edit, addTarget, selection, suppress, category}},
        {"add target chosen", {.add = true}, true, false,
         join({{edit}, targetRows("Ajout", false), {addLabel, selection, suppress}})},
        {"selection chosen, single link, replacement confirmed",
         {.select = true, .confirmReplace = true}, true, false,
         join({{edit, addTarget}, targetRows("Selection", true), {selectLabel, creation, replace, replaceTitle,
                                                                   replaceMessage, suppress}})},
        {"selection chosen, single link", {.select = true}, true, false,
         join({{edit, addTarget}, targetRows("Selection", true), {selectLabel, creation, replace, suppress}})},
        {"many to many: never a replacement confirmation", {.select = true, .confirmReplace = true}, false, false,
         join({{edit, addTarget}, targetRows("Selection", true), {selectLabel, creation, suppress}})},
        {"suppression on", {.suppress = true}, true, false, {edit, addTarget, selection, suppress, confirm}},
        {"suppression confirmed", {.suppress = true, .confirmSuppress = true}, true, true,
         {edit, addTarget, selection, suppress, confirm, title, message, category}},
        {"confirmation without suppression shows nothing", {.confirmSuppress = true}, true, false,
         {edit, addTarget, selection, suppress}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterRows rows;
        Configured(c.setup).AppendParameters(rows, kSource, kTarget, c.singleLink, c.tabbed);
        // The whole list is compared, order included, because a row's position is the index by
        // which SetParameter later finds it.
        EXPECT_EQ(Labels(rows), c.rows);
    }

    // The confirmation texts are strings on the source table that may name the other end.
    ParameterRows rows;
    Configured({.select = true, .suppress = true, .confirmSuppress = true, .confirmReplace = true})
        .AppendParameters(rows, kSource, kTarget, true, false);
    // The loop skips any row whose name it does not know, so without this count it would pass even
    // if none of the four texts were present.
    uint32_t confirmations = 0;
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const auto& row = rows.GetElement(i);
        const std::string name = S(row.name) + "/7";
        if (name != replaceTitle && name != replaceMessage && name != title && name != message)
            continue;
        ++confirmations;
        SCOPED_TRACE(name);
        EXPECT_EQ(row.stringTable, kSource);
        ASSERT_EQ(row.additionalTables.GetSize(), 1u);
        // Both pairs of texts offer the target table as their additional one, but under different
        // labels: "Parent" for the replacement texts and "Target" for the suppression texts.
        EXPECT_EQ(S(row.additionalTables.GetElement(0).label),
                  name == replaceTitle || name == replaceMessage ? "Parent" : "Target");
        EXPECT_EQ(row.additionalTables.GetElement(0).table, kTarget);
    }
    EXPECT_EQ(confirmations, 4u);
}

TEST_F(XToManySettings, TheIndexWalkMatchesTheRows)
{
    // Each row of a full configuration takes its value at its own index, and only there.
    const Settings full{.add = true, .select = true, .suppress = true, .confirmSuppress = true, .confirmReplace = true};
    ParameterRows rows;
    // Single link and tabbed are both on, and SetParameter gets the same two values below. The
    // index is a position in this list, so different values would make the two count different
    // rows. The full list has 21 rows, with the category at index 20.
    Configured(full).AppendParameters(rows, kSource, kTarget, true, true);

    struct Case {
        std::string row;
        ParameterValue value;
        // Tells whether the value reached the member it is meant for.
        std::function<bool(const Parameters&)> took;
        bool categoryChanged = false;
    };
    CW::GridCellFieldsSelector::DatabaseValue_t category(kTarget);
    category.fields.AddElement(Field(2));
    ParameterValue categoryValue;
    categoryValue.fieldSelection = category;
    // Each value differs from what the full configuration already holds: flags that are on are
    // given false, while the edit and creation targets, which are off, are given true. Otherwise a
    // case would seem to succeed at every index.
    const std::vector<Case> cases{
        {T("Ajout : label"), TextValue("Nouveau"), [](const Parameters& p) { return S(p.addLabel) == "Nouveau"; }},
        {T("Selection : label"), TextValue("Choisir"), [](const Parameters& p) { return S(p.selectLabel) == "Choisir"; }},
        {T("Selection : Ecrasement : confirmation"), FlagValue(false),
         [](const Parameters& p) { return !p.confirmReplacement; }},
        {T("Selection : Ecrasement : Confirmation : Titre"), StringValue("T1"),
         [](const Parameters& p) { return FirstText(p.replacementTitle) == "T1"; }},
        {T("Selection : Ecrasement : Confirmation : Message"), StringValue("M1"),
         [](const Parameters& p) { return FirstText(p.replacementMessage) == "M1"; }},
        {T("Suppression"), FlagValue(false), [](const Parameters& p) { return !p.canSuppress; }},
        {T("Suppression : Confirmation"), FlagValue(false), [](const Parameters& p) { return !p.confirmSuppression; }},
        {T("Suppression : Confirmation : Titre"), StringValue("T2"),
         [](const Parameters& p) { return FirstText(p.suppressionTitle) == "T2"; }},
        {T("Suppression : Confirmation : Message"), StringValue("M2"),
         [](const Parameters& p) { return FirstText(p.suppressionMessage) == "M2"; }},
        {T("Champ categorie"), categoryValue,
         [](const Parameters& p) { return p.categoryField.fields.GetSize() == 1; }, true},
        {T("Edition"), FlagValue(true), [](const Parameters& p) { return p.editTarget.IsSelected(); }},
        {T("Selection : Creation"), FlagValue(true), [](const Parameters& p) { return p.creationTarget.IsSelected(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The row count stands for "not found", and the assertion after the search stops the test
        // if the row's name is missing from the list.
        uint32_t at = rows.GetSize();
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            if (S(rows.GetElement(i).name) == c.row)
                at = i;
        ASSERT_LT(at, rows.GetSize());
        for (uint32_t i = 0; i < rows.GetSize(); ++i) {
            // Every index starts from fresh settings, so a value taken at an earlier index cannot
            // pass for one taken at this one.
            Parameters parameters = Configured(full);
            uint32_t index = i;
            const bool categoryChanged = parameters.SetParameter(index, c.value, true, true);
            EXPECT_EQ(c.took(parameters), i == at) << "at " << i;
            // Only the category row asks for the tabs to be rebuilt, whatever the value.
            EXPECT_EQ(categoryChanged, S(rows.GetElement(i).name) == T("Champ categorie")) << "at " << i;
            if (c.categoryChanged && i == at) {
                // The category is the last of the 21 rows, at index 20. Lowered by 21, the
                // unsigned index wraps round to 0xFFFFFFFF, so it no longer matches a row that
                // might follow.
                EXPECT_EQ(index, 0xFFFFFFFFu);
            }
        }
    }

    // An index beyond the rows comes back lowered by their number, for any setting.
    for (const Settings& setup : {Settings{}, Settings{.add = true}, full, Settings{.suppress = true}}) {
        // A new plain record has 4 rows, so index 9 comes back as 5; with the category it has 5
        // rows and index 10 gives 5 as well. What remains is the position among rows appended
        // after these. The result is false because the category row was not the one addressed.
        for (const bool tabbed : {false, true}) {
            Parameters parameters = Configured(setup);
            ParameterRows shown;
            parameters.AppendParameters(shown, kSource, kTarget, true, tabbed);
            uint32_t index = shown.GetSize() + 5;
            EXPECT_FALSE(parameters.SetParameter(index, FlagValue(true), true, tabbed));
            EXPECT_EQ(index, 5u);
        }
    }

    // A flag switched on steps over the rows it opens: "Suppression" on takes only itself.
    Parameters parameters(kSource, kTarget);
    // The new record shows four rows here, so this is the last one. Switching it on adds the
    // confirmation row at index 4, and the same true value must not fall through to it.
    uint32_t index = 3;  // edit, add, selection, then "Suppression"
    parameters.SetParameter(index, FlagValue(true), true, false);
    EXPECT_TRUE(parameters.canSuppress);
    EXPECT_FALSE(parameters.confirmSuppression);
    // The rows are listed again because the settings have changed: the confirmation row exists
    // only now that suppression is on.
    ParameterRows shown;
    parameters.AppendParameters(shown, kSource, kTarget, true, false);
    EXPECT_EQ(Labels(shown).back(), T("Suppression : Confirmation") + "/2");
    // The index is set again since the previous call changed it. Row 4 is the confirmation just
    // opened, and switching it on must in turn leave the title and message rows it opens empty.
    index = 4;
    parameters.SetParameter(index, FlagValue(true), true, false);
    EXPECT_TRUE(parameters.confirmSuppression);
    EXPECT_TRUE(parameters.suppressionTitle.GetSize() == 0 && parameters.suppressionMessage.GetSize() == 0);
}

}  // namespace
