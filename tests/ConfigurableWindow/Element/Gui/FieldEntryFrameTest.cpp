// The frame every field entry stands on, through a probe kind built on it exactly as the real
// kinds are: which rows yield an element, own sections read with their defaults, the row walk,
// values shown without change events and edits written once, defaults of new records that
// never overwrite what was entered, criteria on the entry's field, read-only and the
// description's input numbers and label.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "ConfigurableWindow/src/Element/Gui/FormattedTextEntry.h"
#include "ConfigurableWindow/src/Element/Gui/HourEntry.h"
#include "ConfigurableWindow/src/Element/Gui/ImageEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NumberEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace {

using namespace entrytest;
using CW::FieldEntry;

// Register ties this number to the probe's two handlers, and the tests hand it to AddEntry like
// the type of a real kind.
const CW::NormalEntryType kProbe = CW::NormalEntryType::From(-301);
// ProbeBlob and OnSaveConfiguration write only this version, while ParseProbe accepts both. A
// layout change needs a new number here and a branch in ParseProbe.
constexpr uint32_t kProbeVersion = 4242;
constexpr uint32_t kOldProbeVersion = 4241;

// Its section: u32 version, MyString default (the older version has none), u8 flag.
struct ProbeSection {
    MyString defaultText;
    bool flag = false;
    // Stays 0 when ParseProbe falls back to the defaults. Neither accepted version is 0, so a test
    // can tell a fallback from a section that was really read.
    uint32_t version = 0;
};

// Reads the section at the buffer's current position, so the common record must already have been
// consumed. An unlisted version or data that ends early gives the default ProbeSection and puts
// the read position back where it was.
ProbeSection ParseProbe(const Buffer& buffer)
{
    return CW::ReadOwnSection(buffer, {kProbeVersion, kOldProbeVersion}, ProbeSection(),
                              [](const Buffer& in, uint32_t version) {
                                  // Filled as a local, so the values read before a cut never reach
                                  // the caller: a section whose text is complete but whose flag is
                                  // missing still yields an empty text.
                                  ProbeSection section;
                                  section.version = version;
                                  // In the older layout the flag follows the version directly.
                                  // Reading a text there would take the flag's byte for the start
                                  // of a string.
                                  if (version == kProbeVersion)
                                      section.defaultText.Deserialise(in);
                                  in >> section.flag;
                                  return section;
                              });
}

// Writes the fields in the order in which ParseProbe reads them. The flag is false, so an entry
// made from this blob starts without its row b.
Buffer ProbeBlob(const char* name, const char* defaultText = "", uint32_t status = 0)
{
    Buffer section(100u);
    section << kProbeVersion;
    MyString("%s", defaultText).Serialise(section);
    section << false;
    return Blob(name, section, status);
}

// A plain text field entry built on the frame, counting what it does.
class ProbeEntry : public wxTextCtrl, public FieldEntry {
public:
    // wxTextCtrl is the first base, so the control already exists when FieldEntry receives it as
    // `this`. Swapping the bases would hand over a control that is not yet constructed.
    ProbeEntry(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
               const Row_t& row)
        : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY),
          FieldEntry(window, configurator, parent, row, true, this)
    {
        // Must run in this body and before ChangeEntry. During the base constructors the override
        // of OnLoadConfiguration is not yet reachable and `section` does not exist, and
        // ChangeEntry needs the default text that is loaded here.
        LoadConfiguration(row.DisplayData);
        // Binding before the first fill is harmless because ChangeEntry uses ChangeValue, which
        // sends no wxEVT_TEXT; `writes` is still 0 after opening.
        Bind(wxEVT_TEXT, &ProbeEntry::OnText, this);
        ChangeEntry();
    }
    // The wxTextCtrl part outlives this class's members during destruction, so the handler is
    // removed first and no late text event can reach OnText on a half-destroyed entry.
    ~ProbeEntry() override { Unbind(wxEVT_TEXT, &ProbeEntry::OnText, this); }

    // The bank and the list of field types decide which rows yield an element. kName (text) and
    // kNotes (multi-line) pass, while kBool lies in the same bank but is refused for its type.
    static CW::NormalGuiElement* Instanciator(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                              CW::SizerElement* parent, const Row_t& row)
    {
        return Instanciate<ProbeEntry>(window, configurator, parent, row, Configuration::TextStorageType,
                                       {Configuration::TextFieldType, Configuration::MultilineTextFieldType});
    }
    // Writes the description from the stored row alone, without building a control. The
    // description object supplies the section, the escaped label and the running input number.
    static void HtmlGenerator(const CW::HtmlGeneratorGuiElementData_t& data, CW::HtmlGeneratorGeneratedData_t& generated)
    {
        CW::FieldEntryDescription description(data, generated);
        const ProbeSection section = ParseProbe(description.Section());
        // Taken once and kept, because each call uses up a number of the shared description state.
        // The label and the input must carry the same one, such as 7 in "label for='input_7'" and
        // "id='input_7'".
        const uint32_t input = description.TakeLabelledInput();
        // The element and the default are inserted without quotes around them: ElementJson is a
        // JSON value already, and ConvertToJson adds its own quotes and escapes, turning "cite"
        // with its quotes into "\"cite\"".
        generated.json.Append("{\"type\":\"probe\",\"element\":%s,\"config\":{\"field\":\"%s\",\"default\":%s},\"children\":[]}",
                              description.ElementJson().GetCString(), description.ExportedField().GetCString(),
                              CW::HtmlGeneratorGeneratedData_t::ConvertToJson(section.defaultText).GetCString());
        generated.html.Append("<input id='input_%u' window='%s' field='%s'/>", input,
                              description.WindowText().GetCString(), description.ExportedField().GetCString());
    }
    // The registration outlives a single test while SetUp runs before each one, so the lookup
    // keeps the kind from being registered twice in one process.
    static void Register()
    {
        if (CW::ConfigurableWindow::GetGuiInstanciator(kProbe) == nullptr)
            CW::ConfigurableWindow::RegisterNormalGuiHandler(kProbe, MyArray<CW::FieldType>(), MyArray<CW::FieldType>(),
                                                             MyString("Sonde"), &Instanciator, &HtmlGenerator);
    }

    using CW::Element::GetName;
    using CW::GuiElement::ChangeEntry;
    // Brings the control in line with the record. It runs from the constructor, when the record
    // changes elsewhere and when the view's entries are triggered, so it must stand being repeated
    // at any moment.
    void ChangeEntry() override
    {
        // Writing to the record notifies its entries, this one included. Without this return, each
        // typed character would refill the control being typed in. It comes before the counter, so
        // `reloads` counts only real reloads.
        if (IsWritingOwnValue())
            return;
        ++reloads;
        // With no record to show, the control is emptied and the method leaves before
        // HandledRecord is used.
        if (!ShowsRecord()) {
            ChangeValue(wxString());
            return;
        }
        // An empty default would change nothing in an empty field, so the record is left alone.
        if (!section.defaultText.IsEmpty()) {
            // The first function asks whether the field is still empty, the second fills it. A new
            // card gets "Anonyme", but once "Durand" is typed the first answers false and later
            // reloads keep it. Stored records are not given the default, even when their field is
            // empty.
            ApplyDefaultToNewRecord(
                [this](ConfigurableWindowDataAccess& record) {
                    return record.GetTextEntries(field.subTableId, field.subTableIndex).IsEmpty();
                },
                [this](ConfigurableWindowDataAccess& record) {
                    record.SetTextEntries(section.defaultText, field.subTableId, field.subTableIndex);
                });
        }
        // Read after the default has been applied, so the control shows what the record now holds.
        // SetValue here would fire OnText and count the display as an edit.
        ChangeValue(wxString(HandledRecord().GetTextEntries(field.subTableId, field.subTableIndex)));
    }
    // Uses SetValue, not ChangeValue, so the preset search text sends a change event and passes
    // through OnText as typed text does.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override
    {
        MyString text;
        text.Deserialise(value);
        SetValue(wxString(text));
    }
    void OnGetSearchCriterions(CW::SearchCriterions& criterions, const CW::RelationPath& prefix) override
    {
        // An empty control means no condition on this field, not a search for empty values. Typed
        // text becomes a "contains" pattern: "upo" gives '%upo%', which finds "Dupont".
        const MyString text(GetValue());
        if (!text.IsEmpty())
            AddCriterion(criterions, prefix,
                         CW::SearchCriterions::Criterion(CW::SearchCriterions::Like,
                                                         text.ToDbSearchString(DatabaseType_t(0), false, false)));
    }

    // Loaded from the row, edited through the parameter rows and saved again; its flag also
    // decides whether row b exists.
    ProbeSection section;
    // These two only record which row OnSetParameter reached. They are not part of the saved
    // section.
    MyString rowB, rowC;
    int reloads = 0;
    // Counts the text events handled, so a silent ChangeValue leaves it unchanged.
    int writes = 0;

protected:
    // The order and the condition on row b must match OnSetParameter exactly, since a row is known
    // only by its position.
    void OnAppendParameters(MyArray<CW::ViewConfigurator::ParameterEntry_t>& rows) override
    {
        using Row = CW::ViewConfigurator::ParameterEntry_t;
        rows.AddElement(Row::Boolean(MyString("a"), section.flag));
        if (section.flag)
            rows.AddElement(Row::Text(MyString("b"), rowB));
        rows.AddElement(Row::Text(MyString("c"), rowC));
    }
    // Finds the row by walking the list again in the order of OnAppendParameters. With the flag
    // off, own row 1 is passed by a, b is skipped, and the second Take lands on c.
    void OnSetParameter(uint32_t& index, const CW::ViewConfigurator::ParameterValue_t& value) override
    {
        CW::ParameterWalk walk(index);
        if (walk.Take())
            section.flag = value.flag;
        // The flag has to be tested first: the short circuit then keeps an absent row b from using
        // up a position. With the operands swapped, row c would be out of reach while the flag is
        // off.
        if (section.flag && walk.Take())
            rowB = value.text;
        if (walk.Take())
            rowC = value.text;
    }
    void OnLoadConfiguration(const Buffer& buffer) override { section = ParseProbe(buffer); }
    // Writes the current layout whatever version was loaded, so an entry read from an older
    // section is saved in the new one, with an empty default text.
    void OnSaveConfiguration(Buffer& buffer) override
    {
        buffer << kProbeVersion;
        section.defaultText.Serialise(buffer);
        buffer << section.flag;
    }

private:
    void OnText(wxCommandEvent&)
    {
        ++writes;
        // The write goes through WriteOwnValue so that IsWritingOwnValue holds while the record
        // notifies its entries. A direct SetTextEntries would make ChangeEntry reload this control
        // during the edit.
        WriteOwnValue([this](ConfigurableWindowDataAccess& record) {
            record.SetTextEntries(MyString(GetValue()), field.subTableId, field.subTableIndex);
        });
    }
};

// Registers the probe kind before any test opens a window, since a row can only be built once its
// type has a handler.
class FieldEntryFrameTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        ProbeEntry::Register();
    }
    std::vector<std::string> ProbeNames() const
    {
        std::vector<std::string> names;
        for (ProbeEntry* probe : All<ProbeEntry>())
            names.push_back(S(probe->GetName()));
        return names;
    }
};

TEST_F(FieldEntryFrameTest, RowsTheWindowRefusesYieldNoElement)
{
    AddEntry(kOrdinary, kProbe, kName, ProbeBlob("texte"));
    AddEntry(kOrdinary, kProbe, kNotes, ProbeBlob("multi-ligne"));
    AddEntry(kOrdinary, kProbe, kBool, ProbeBlob("type refuse"));
    AddEntry(kOrdinary, kProbe, kUnused, ProbeBlob("inutilise"));
    AddEntry(kOrdinary, kProbe, kBeyond, ProbeBlob("hors du type"));
    AddEntry(kOrdinary, kProbe, kName, ProbeBlob("autre table"), kOtherTable);
    // AddEntry stores all six rows; the refusal happens while the window is built. A refused row
    // is skipped and does not stop the window from opening.
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    EXPECT_EQ(ProbeNames(), (std::vector<std::string>{"texte", "multi-ligne"}));
}

TEST_F(FieldEntryFrameTest, OwnSectionsGiveTheirDefaultsWhenEmptyForeignOrCut)
{
    // Builds a section from chosen pieces so that a case can leave any of them out. When the flag
    // is written it is true, the opposite of its default, so a flag that was read can be told from
    // one that was not.
    const auto section = [](std::initializer_list<uint32_t> words, const char* text, bool withFlag) {
        Buffer buffer(100u);
        buffer << uint8_t{1} << uint8_t{2} << uint8_t{3};  // what precedes the section
        for (uint32_t word : words)
            buffer << word;
        if (text != nullptr)
            MyString("%s", text).Serialise(buffer);
        if (withFlag)
            buffer << true;
        return buffer;
    };
    // "three bytes" holds 0x92, 0x10 and 0, the first three bytes of 4242 with the low byte first,
    // so even the version is incomplete. "cut in the text" drops the last six bytes, which removes
    // the flag and the end of the string.
    const struct {
        const char* what;
        Buffer buffer;
        uint32_t version;  // 0: the defaults
        const char* text;
    } cases[] = {
        {"empty", section({}, nullptr, false), 0, ""},
        {"three bytes", [] { Buffer b(100u); b << uint8_t{1} << uint8_t{2} << uint8_t{3} << uint8_t{0x92} << uint8_t{0x10} << uint8_t{0}; return b; }(), 0, ""},
        {"foreign version", section({127123}, "x", true), 0, ""},
        {"cut in the text", [&] { Buffer b = section({kProbeVersion}, "texte long", true); Buffer cut(100u); cut.PushPod(b.GetSize() - 6, b.GetDataPtr()); return cut; }(), 0, ""},
        {"cut before the flag", section({kProbeVersion}, "x", false), 0, ""},
        {"current", section({kProbeVersion}, "defaut", true), kProbeVersion, "defaut"},
        {"older", section({kOldProbeVersion}, nullptr, true), kOldProbeVersion, ""},
    };
    for (const auto& c : cases) {
        // Skips the three leading bytes, as reading the common record would. Starting at 3 also
        // shows that a failed read returns to where it began and not to the start of the buffer.
        c.buffer.SetSeekPosition(3);
        const ProbeSection read = ParseProbe(c.buffer);
        EXPECT_EQ(read.version, c.version) << c.what;
        EXPECT_EQ(S(read.defaultText), c.text) << c.what;
        EXPECT_EQ(read.flag, c.version != 0) << c.what;
        if (c.version == 0)
            EXPECT_EQ(c.buffer.GetSeekPosition(), 3u) << c.what << ": the read position goes back";
        else
            EXPECT_EQ(c.buffer.GetRemainingReadSize(), 0u) << c.what;
    }
}

TEST_F(FieldEntryFrameTest, TheRowWalkCountsOnlyTheRowsPresent)
{
    AddEntry(kOrdinary, kProbe, kName, ProbeBlob("sonde"));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    ProbeEntry* probe = Only<ProbeEntry>();
    ASSERT_NE(probe, nullptr);
    // The common rows come first, so own row n has index common + n whatever the number of common
    // rows.
    const uint32_t common = probe->GetNbCommonParameters();
    EXPECT_EQ(probe->GetParameters().GetSize(), common + 2);  // a, c

    CW::ViewConfigurator::ParameterValue_t value;
    value.text = MyString("C1");
    probe->SetParameter(common + 1, value);  // without the flag, row 1 is c
    EXPECT_EQ(S(probe->rowC), "C1");
    EXPECT_TRUE(probe->rowB.IsEmpty());

    // From here row b exists and pushes c from own row 1 to own row 2, so the same index reaches a
    // different row than before.
    value.flag = true;
    probe->SetParameter(common + 0, value);
    EXPECT_EQ(probe->GetParameters().GetSize(), common + 3);  // a, b, c
    value.text = MyString("B");
    probe->SetParameter(common + 1, value);
    value.text = MyString("C2");
    probe->SetParameter(common + 2, value);
    EXPECT_EQ(S(probe->rowB), "B");
    EXPECT_EQ(S(probe->rowC), "C2");
}

TEST_F(FieldEntryFrameTest, ValuesReachTheControlWithoutEventsAndAnEditIsWrittenOnce)
{
    AddEntry(kOrdinary, kProbe, kName, ProbeBlob("sonde"));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    ProbeEntry* probe = Only<ProbeEntry>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetValue(), "Dupont");
    EXPECT_EQ(probe->writes, 0);
    EXPECT_FALSE(Record().IsModified()) << "showing a record writes nothing";

    // Opening may reload an entry more than once, so the later checks compare with this count and
    // not with a fixed number.
    const int reloads = probe->reloads;
    probe->SetValue("Durand");  // as typed: one change event
    EXPECT_EQ(probe->writes, 1);
    EXPECT_EQ(probe->reloads, reloads) << "the typing entry is not reloaded by its own write";
    EXPECT_EQ(S(Record().GetTextEntries(kName.Sub(), kName.Index())), "Durand");
    EXPECT_TRUE(Record().IsModified());

    // A change from elsewhere reaches the control, again without an event.
    Record().SetTextEntries(MyString("Martin"), kName.Sub(), kName.Index());
    EXPECT_EQ(probe->GetValue(), "Martin");
    EXPECT_EQ(probe->writes, 1);
    EXPECT_GT(probe->reloads, reloads);
}

TEST_F(FieldEntryFrameTest, DefaultsGoToNewRecordsAndNeverOverwriteWhatWasEntered)
{
    AddEntry(kOrdinary, kProbe, kName, ProbeBlob("avec defaut", "Anonyme"));
    AddEntry(kOrdinary, kProbe, kNotes, ProbeBlob("sans defaut"));
    // A stored card whose field is empty keeps it empty.
    const DbId empty = StoreCard({{kNotes, "x"}});
    ASSERT_NE(Open(kOrdinary, empty), nullptr);
    EXPECT_EQ(All<ProbeEntry>().at(0)->GetValue(), "");
    EXPECT_EQ(StoredText(kName, empty), "");

    // Open destroys the previous window and its entries, so the probes have to be fetched again
    // from the new one.
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    ProbeEntry* withDefault = All<ProbeEntry>().at(0);
    ProbeEntry* other = All<ProbeEntry>().at(1);
    EXPECT_EQ(withDefault->GetValue(), "Anonyme");
    EXPECT_FALSE(Record().IsModified()) << "the default alone is no change";

    // What was typed survives a reload of the view's entries.
    withDefault->SetValue("Durand");
    // Runs ChangeEntry on the entries as a reload of the view does. The field holds "Durand", so
    // the default's emptiness test fails.
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(withDefault->GetValue(), "Durand");
    EXPECT_EQ(S(Record().GetTextEntries(kName.Sub(), kName.Index())), "Durand");

    // A default put back into an emptied field leaves the other edits counted as changes.
    other->SetValue("notes");
    // Emptying the control is an edit too: OnText writes the empty text to the record, and the
    // next reload finds the field empty and applies the default again.
    withDefault->SetValue("");
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(withDefault->GetValue(), "Anonyme");
    // Applying a default does not count as a change, but it must not clear the mark either:
    // "notes" was typed before and still has to be saved.
    EXPECT_TRUE(Record().IsModified());
    EXPECT_EQ(other->GetValue(), "notes");
}

TEST_F(FieldEntryFrameTest, CriteriaAreAddedOnTheEntrysFieldAfterThePrefix)
{
    AddEntry(kSearch, kProbe, kName, ProbeBlob("sonde"));
    AddEntry(kSearch, kProbe, kEMail, ProbeBlob("vide"));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    All<ProbeEntry>().at(0)->SetValue("upo");
    const CW::SearchCriterions criteria = Criteria();
    const auto& tree = criteria.GetSearchTree().TextEntries;
    // Asserted level by level because the Get calls that follow need the sub-table and the index
    // to be present.
    ASSERT_TRUE(tree.Exists(kName.Sub()));
    ASSERT_TRUE(tree.Get(kName.Sub()).Exists(kName.Index()));
    const MyArray<CW::SearchCriterions::Criterion>& list = tree.Get(kName.Sub()).Get(kName.Index());
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list.GetElement(0).Type, CW::SearchCriterions::Like);
    EXPECT_EQ(S(list.GetElement(0).Value), "'%upo%'");
    EXPECT_FALSE(tree.Get(kName.Sub()).Exists(kEMail.Index())) << "an empty entry adds nothing";
    // Runs the same criteria against the database, so the pattern is also checked for what it
    // finds: the stored "Dupont".
    EXPECT_EQ(Found(), std::vector<int32_t>{card.GetId()});

    // Under a prefix, the criterion hangs below the prefix's step.
    CW::RelationPath prefix;
    prefix.AddElement(CW::RelationPathStep_t(CW::RelationId::From(77), true));
    CW::SearchCriterions below(kCards);
    opened->GetSelectedEntryWindow()->GetSearchCriterions(below, prefix);
    // Nothing may remain at the root, or the condition would apply to the card itself and not to
    // the related record.
    EXPECT_EQ(below.GetSearchTree().TextEntries.GetSize(), 0u);
    EXPECT_EQ(below.GetSearchTree().RelatedTables.GetSize(), 1u);
}

// Status 0 follows the window, 1 stays read-only and 2 stays writable. Two of the entries share
// kName, which shows that the status belongs to the entry and not to the field.
TEST_F(FieldEntryFrameTest, ReadOnlyFollowsTheStatusOrTheWindow)
{
    AddEntry(kOrdinary, kProbe, kName, ProbeBlob("suit", "", 0));
    AddEntry(kOrdinary, kProbe, kNotes, ProbeBlob("lecture", "", 1));
    AddEntry(kOrdinary, kProbe, kName, ProbeBlob("ecriture", "", 2));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    const std::vector<ProbeEntry*> probes = All<ProbeEntry>();
    ASSERT_EQ(probes.size(), 3u);
    // The second pass turns the window read-only while it is open, so the first entry must follow
    // the change without being rebuilt.
    for (bool readOnly : {false, true}) {
        opened->CheckReadOnly(readOnly);
        EXPECT_EQ(probes[0]->IsEnabled(), !readOnly);
        EXPECT_FALSE(probes[1]->IsEnabled());
        EXPECT_TRUE(probes[2]->IsEnabled());
    }
}

TEST_F(FieldEntryFrameTest, DescriptionsNumberTheirInputsAndEscapeTheName)
{
    const DbId first = AddEntry(kOrdinary, kProbe, kName, ProbeBlob("a < b & c > d", "\"cite\""));
    const DbId second = AddEntry(kOrdinary, kProbe, kNotes, ProbeBlob("notes"));
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_3");
    // Starting at 7 shows that the numbers continue from the shared state: the two descriptions
    // take 7 and 8 and leave 9 for the next.
    global.nextHtmlId = 7;
    const Description one = DescribeEntry(&ProbeEntry::HtmlGenerator, first, global);
    const Description two = DescribeEntry(&ProbeEntry::HtmlGenerator, second, global);
    EXPECT_EQ(one.label, "<label for='input_7'>a &lt; b &amp; c &gt; d</label>");
    EXPECT_TRUE(one.hasLabel);
    // The last three numbers of the field match its address: table 3, sub-table 0, index 0. The
    // second entry, on kNotes, ends in 3,0,1.
    EXPECT_EQ(one.html, "<input id='input_7' window='view_3' field='_-1,3,0,0'/>");
    EXPECT_NE(one.json.find("\"config\":{\"field\":\"_-1,3,0,0\",\"default\":\"\\\"cite\\\"\"}"), std::string::npos)
        << one.json;
    EXPECT_EQ(two.html, "<input id='input_8' window='view_3' field='_-3,3,0,1'/>");
    EXPECT_EQ(global.nextHtmlId, 9u);
}

// One window on the stored card holding an entry of every kind an ordinary window offers (the
// table search entry lives in search windows only): each builds its own control, shown in the
// window, and a screenshot keeps the look for a user to check.
template <class Kind>
bool IsKind(CW::FieldEntry* entry)
{
    // A null entry or one of another class gives false. Being a plain function, each instance can
    // be stored as a pointer in the table of cases.
    return dynamic_cast<Kind*>(entry) != nullptr;
}

TEST_F(FieldEntryFrameTest, AWindowHoldingEveryKindBuildsEachControl)
{
    using N = CW::NormalGuiElement;
    struct Case {
        const char* name;
        CW::NormalEntryType type;
        Slot slot;
        bool (*isKind)(CW::FieldEntry*);
    };
    // The order matters, since entry i of the window is compared with case i. Several types share
    // TextEntry, and kInteger appears twice because both a text entry and a spin control can edit
    // it.
    const std::vector<Case> cases{
        {"texte", N::TextType, kName, &IsKind<CW::TextEntry>},
        {"phonetique", N::TextType, kCity, &IsKind<CW::TextEntry>},
        {"multi-ligne", N::MultiLineTextType, kNotes, &IsKind<CW::TextEntry>},
        {"courriel", N::EMailType, kEMail, &IsKind<CW::TextEntry>},
        {"telephone", N::PhoneNrType, kPhone, &IsKind<CW::TextEntry>},
        {"fax", N::FaxNrType, kFax, &IsKind<CW::TextEntry>},
        {"entier", N::IntegerType, kInteger, &IsKind<CW::TextEntry>},
        {"decimal", N::FloatType, kFloat, &IsKind<CW::TextEntry>},
        {"date", N::DateType, kDate, &IsKind<CW::DateEntry>},
        {"date optionnelle", N::OptionalDateType, kOptionalDate, &IsKind<CW::DateEntry>},
        {"heure", N::HourType, kHour, &IsKind<CW::HourEntry>},
        {"booleen", N::BooleanType, kBool, &IsKind<CW::BooleanEntry>},
        {"options", N::BitwiseBooleanType, kBits, &IsKind<CW::BitwiseBooleanEntry>},
        {"nombre", N::SpinCtrlType, kInteger, &IsKind<CW::NumberEntry>},
        {"table", N::TableType, kSex, &IsKind<CW::TableEntry>},
        {"formate", N::FormattedTextType, kFormatted, &IsKind<CW::FormattedTextEntry>},
        {"image", N::ImageType, kPhoto, &IsKind<CW::ImageEntry>},
    };
    {
        // A photo on the card, so that the image entry shows a picture rather than its placeholder.
        wxImage picture(24, 16);
        picture.SetRGB(wxRect(0, 0, 24, 16), 40, 90, 200);
        wxMemoryOutputStream stream;
        ASSERT_TRUE(picture.SaveFile(stream, wxBITMAP_TYPE_PNG));
        Buffer bytes(100u);
        bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
        // Saved through a separate record access before the window opens, so the window loads the
        // photo from the database and its own record starts unmodified.
        ConfigurableWindowDataAccess record(kCards, card, false);
        record.SetBufferEntries(bytes, kPhoto.Sub(), kPhoto.Index());
        record.Save(true, false);
    }
    // Two columns side by side on the whole screen, so that every kind shows in the screenshot.
    const DbId row = viewdef::StoreSizer(ordinaryView, viewdef::kTop, CW::SizerElement::BoxSizer, 0,
                                         Blob("colonnes", viewdef::BoxRecord(wxHORIZONTAL, {0, 1}, {1, 1})));
    // Stored after the outer row because they need its id as their parent. The initialisers run in
    // order, so index 0 is the left column.
    const DbId columns[] = {
        viewdef::StoreSizer(ordinaryView, row, CW::SizerElement::BoxSizer, 0, Blob("gauche", viewdef::BoxRecord(wxVERTICAL))),
        viewdef::StoreSizer(ordinaryView, row, CW::SizerElement::BoxSizer, 1, Blob("droite", viewdef::BoxRecord(wxVERTICAL)))};
    // 2 * i / 17 is 0 for i up to 8 and 1 from 9 on, so nine entries go left and eight go right.
    // Filling the columns one after the other keeps the creation order equal to the order of the
    // cases.
    for (size_t i = 0; i < cases.size(); ++i)
        AddEntry(kOrdinary, cases[i].type, cases[i].slot, Blob(cases[i].name), kCards,
                 columns[2 * i / cases.size()]);
    frame->SetSize(wxSize(1280, 1024));
    CW::ConfigurableWindow* window = Open(kOrdinary, card);
    ASSERT_NE(window, nullptr);
    const std::vector<CW::FieldEntry*> entries = All<CW::FieldEntry>();
    // Stops the test on a missing entry, since the loop below indexes both lists together and one
    // gap would shift every later comparison.
    ASSERT_EQ(entries.size(), cases.size());
    // Taken before the checks on each control, so the picture is there even when one of them
    // fails.
    guitest::SaveScreenshot(*window, *frame, "field-entries.png");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(cases[i].isKind(entries[i]));
        wxWindow* control = entries[i]->GetWindowPtrForParent();
        ASSERT_NE(control, nullptr);
        // True only when the control and all its parents are shown, so a control left in a hidden
        // container fails here.
        EXPECT_TRUE(control->IsShownOnScreen());
        EXPECT_GT(control->GetSize().GetWidth(), 0);
        EXPECT_GT(control->GetSize().GetHeight(), 0);
    }
    // Checks for all the kinds together what the probe shows for the frame: displaying a stored
    // card must not write to it.
    EXPECT_FALSE(Record().IsModified());
}

}  // namespace
