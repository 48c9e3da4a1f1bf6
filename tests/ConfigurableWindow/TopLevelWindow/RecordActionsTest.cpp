// The table-value editing (-6), table-entry copy (-7) and sibling-view (-8) actions, built
// through the registry and run as menus, tools and buttons run them, on the consultation
// fixture: handler data byte for byte, the records and links the copy stores, the windows
// the actions open.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/RecordActionHandlers.h"
#include "ConfigurableWindow/src/TopLevelWindow/SiblingViewer.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/ActionTypeMoreTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace moreactiontest {

namespace MT = CW::MenuAndToolBar;
using dialoganswers::CountModals;
using dialoganswers::Type;

// A handler data written by hand: u32 words and MyString forms.
struct Bytes {
    // The 100 adds no content: the buffer starts without bytes, and the tests pass a bare
    // Buffer(100) as the empty handler data.
    Buffer buffer{100};
    // Returns the object so that calls chain, and the order of the calls is the order of the
    // bytes. The parameter type matters: a signed or wider argument is converted first, so a word
    // goes through the same 32-bit operator whatever the caller holds.
    Bytes& W(uint32_t word)
    {
        buffer << word;
        return *this;
    }
    // For the direction flag of the sibling view, which takes one byte. Written with W it would
    // push every later byte of the expectation out of place.
    Bytes& B(uint8_t byte)
    {
        buffer << byte;
        return *this;
    }
    // Goes through MyString's own serialisation, so the expected data follows the string form
    // without repeating it here. S("") is not the same as leaving the call out: it writes an empty
    // string where the handler reads one.
    Bytes& S(const char* text)
    {
        MyString(text).Serialise(buffer);
        return *this;
    }
    Bytes& F(const Configuration::FieldEntry_t& field)
    {
        field.Serialise(buffer);
        return *this;
    }
};

// A field of the consultations themselves, reached through an empty relation path. The type picks
// the bank and the index the place in it: TextFieldType with 0, 0 is "Nom", TableFieldType with 0,
// 0 is "Sexe".
Configuration::FieldEntry_t Field(const CW::FieldType& type, int32_t subTable, uint32_t index)
{
    return Configuration::FieldEntry_t(RelationPath(), type, kConsultation, SubTableId::From(subTable), Index(index));
}

// --- table-value editing ----------------------------------------------------------------------

class EditTableValueActionTest : public MoreActionTest {
protected:
    // The base fixture has to run first, since it creates the value list definition that is looked
    // up and changed here.
    void SetUp() override
    {
        MoreActionTest::SetUp();
        // The value list "Sexe" of the consultations has two associated values.
        const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(kConsultation, kSub);
        // Guards GetElement(0) below. A fatal failure in SetUp also keeps the test body from
        // running on a half-made fixture.
        ASSERT_EQ(definitions.GetSize(), 1u);
        ConfigurableWindowTableTypeTableAccess definition(definitions.GetElement(0).Id);
        // The count of 2 has to agree with the loop below, which stores the names for value ids 0
        // and 1.
        definition.SetAssociatedNbValues(CW::TableValueId::From(2), Index(0));
        // Save takes false here for a row loaded by its id; the rows built from scratch in these
        // fixtures are saved with true.
        definition.Save(false);
        const char* names[] = {"Couleur", "Code"};
        for (uint32_t v = 0; v < 2; ++v) {
            ConfigurableWindowTableTypeTableValueAccess value;
            value.SetTableId(kConsultation);
            value.SetSubTableId(kSub);
            value.SetSubTableIndex(Index(0));
            value.SetValueId(CW::TableValueId::From(v));
            // The name is passed as an argument of "%s", so it is taken as text and not as a
            // format.
            value.SetName(MyString("%s", names[v]));
            value.Save(true);
        }
        CW::ConfiguratorDialogs::Install();
    }
};

// Goes through the registry, so the first answer picks the kind of action and the table, field,
// value and title follow. Five dialogs are answered but Shown() holds four entries, one for each
// Pick: 0 is the action, 1 the table, 2 the field, 3 the value.
TEST_F(EditTableValueActionTest, CreationStoresTableFieldValueAndTitle)
{
    const std::string caption = Tr("Edition des valeurs de table");
    Buffer action(100);
    bool created = false;
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action), Pick(caption), Pick("Consultations"),
                  Pick("Sexe"), Pick("Code"), Type("Valeurs du code"));
    ASSERT_TRUE(created);
    // Reading the words in order: the leading 81397, table 3 for the consultations, two zeros that
    // place "Sexe" in it, 1 for "Code" as the second associated value, then the title.
    // HandlerDataOf takes the handler's part out of what the registry wrote.
    EXPECT_EQ(HandlerDataOf(action), Bytes().W(81397).W(3).W(0).W(0).W(1).S("Valeurs du code").buffer);
    ASSERT_EQ(Shown().size(), 4u);
    // Only the caption and the prompt are compared. The search starts just past the bar that ends
    // the caption, finds the bar before the choices and cuts there, so the test does not depend on
    // which tables the fixture offers.
    EXPECT_EQ(Shown()[1].substr(0, Shown()[1].find('|', caption.size() + 1)),
              caption + "|" + Tr("Veuillez choisir la table contennat le champ dont les valeurs doivent etre editees :"));
    EXPECT_EQ(Shown()[3], caption + "|" + Tr("Veuillez choisir la valeur a editer :") + "|Couleur;Code");
}

TEST_F(EditTableValueActionTest, ACancelAtAnyStepWritesNothing)
{
    using Step = std::function<bool(Buffer&)>;
    // Calls the handler directly, without the registry, so the first dialog is already the choice
    // of the table.
    const auto create = [](Buffer& data) { return MT::EditTableValueActionHandler::OnCreate(nullptr, data); };
    struct Case {
        const char* name;
        Step run;
    } cases[] = {
        {"table", [&](Buffer& d) { bool r = true; wxTEST_DIALOG(r = create(d), Pick("")); return r; }},
        {"field", [&](Buffer& d) { bool r = true; wxTEST_DIALOG(r = create(d), Pick("Consultations"), Pick("")); return r; }},
        {"value", [&](Buffer& d) {
             // Starts at true so that a creation that never assigned its result would fail the
             // EXPECT_FALSE below.
             bool r = true;
             wxTEST_DIALOG(r = create(d), Pick("Consultations"), Pick("Sexe"), Pick(""));
             return r;
         }},
        {"title", [&](Buffer& d) {
             bool r = true;
             // The last dialog is refused with a text already typed: a title that was entered but
             // not confirmed must not be written either.
             wxTEST_DIALOG(r = create(d), Pick("Consultations"), Pick("Sexe"), Pick("Couleur"), Type("x", false));
             return r;
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy of the marked content, so bytes written by one cancelled
        // creation cannot hide in the next comparison.
        Buffer data = Untouched();
        EXPECT_FALSE(c.run(data));
        EXPECT_EQ(data, Untouched());
    }
}

TEST_F(EditTableValueActionTest, RunOpensTheEditorUnderTheTitleEachTimeAndBadDataNothing)
{
    // Neither a window nor a valid record, as for an action started from the main window's menus.
    // The editor works on the list's values, so it has to open all the same.
    const Data fromMenus(nullptr, parent, nullptr, DbId(DbId::INVALID_ID));
    {
        ModalScript script;
        // One answer for each of the two triggers below. Cancelling is enough, since what is
        // checked is that the editor opened and under which title.
        script.Answer([](wxDialog*) { return wxID_CANCEL; }).Answer([](wxDialog*) { return wxID_CANCEL; });
        const Buffer titled = Bytes().W(81397).W(3).W(0).W(0).W(1).S("Valeurs du code").buffer;
        // The data takes the same path as a configured action: wrapped with its handler id, then
        // turned into a callback that can be run repeatedly.
        const auto callback =
            ActionHandlerManager::GetCallback(ActionHandlerManager::MakeStoredForm(ActionHandlerManager::EditTableValueHandlerId, titled));
        // The callback's own copy is read from its start at each trigger.
        callback(fromMenus);
        callback(fromMenus);
        EXPECT_EQ(script.captions, (Texts{"Valeurs du code", "Valeurs du code"}));
    }
    {
        ModalScript script;
        script.Answer([](wxDialog*) { return wxID_CANCEL; });
        Trigger(ActionHandlerManager::EditTableValueHandlerId, Bytes().W(81397).W(3).W(0).W(0).W(0).S("").buffer, fromMenus);
        // An empty title is valid data. The single empty caption shows that the editor did open,
        // which a bare check of the text could not tell from no dialog at all.
        EXPECT_EQ(script.captions, (Texts{""}));
    }
    // In order: nothing at all, a leading word one higher than the accepted 81397, data that stops
    // after the table, and complete words followed by a lone 7 where the serialised title should
    // be.
    const Buffer bad[] = {Buffer(100), Bytes().W(81398).W(3).W(0).W(0).W(0).S("").buffer, Bytes().W(81397).W(3).buffer,
                          Bytes().W(81397).W(3).W(0).W(0).W(0).W(7).buffer};
    // One counter spans the whole loop, so the zero below covers the four cases together.
    CountModals modals;
    for (const Buffer& data : bad)
        Trigger(ActionHandlerManager::EditTableValueHandlerId, data, fromMenus);
    EXPECT_EQ(modals.count, 0);
}

// --- table-entry copy -------------------------------------------------------------------------

class CopyTableEntryActionTest : public MoreActionTest {
protected:
    // Gives the source record a distinct value in each bank the copy reads, so a field that is
    // dropped or mixed up shows in the comparison.
    void SetUp() override
    {
        MoreActionTest::SetUp();
        // Has the window report the records it is asked to open. Heard appends them to edited, and
        // that is how the tests tell a finished copy from a refused one.
        window.RegisterEditCallback(Callback<CW::ConfigurableWindow::EditData_t>(&Heard, &edited));
        ConfigurableWindowDataAccess source(kConsultation, records.consultation, false);
        // The yes/no, date and time fields keep their values in the text bank, at places 1, 2 and
        // 3. Place 0 is the name, which the base fixture already set.
        source.SetTextEntries(MyString("1"), kSub, Index(1));
        source.SetTextEntries(MyString("2021-03-05"), kSub, Index(2));
        source.SetTextEntries(MyString("09:05:07"), kSub, Index(3));
        // The phonetic texts are a bank of their own with its own numbering, so place 0 here does
        // not touch the name.
        source.SetPhoneticTextEntries(MyString("Lyon"), kSub, Index(0));
        // A value of the list "Sexe".
        ConfigurableWindowTableContentAccess value;
        value.SetTableId(kConsultation);
        value.SetSubTableId(kSub);
        value.SetSubTableIndex(Index(0));
        value.SetName(MyString("Femme"));
        value.SetDisplayOrder(Int32(0));
        // Saved before it is used: the source refers to the list value by the id that the saved
        // row has.
        value.Save(true);
        source.SetTableEntries(value.GetConfigurableWindowTableContentID(), kSub, Index(0));
        Buffer photo(100);
        photo.PushPod(3, "jpg");
        source.SetBufferEntries(photo, kSub, Index(0));
        // The entries set above are written here. The tests load the record again through new
        // access objects, so without this save they would not find them.
        source.Save(false, false);
    }

    // The context registered with the callback is a pointer to edited, handed over by reference.
    // The copy is to be opened by its id alone, so the request must carry no data of its own. Ids
    // are appended, so a record opened twice would be seen twice.
    static void Heard(const CW::ConfigurableWindow::EditData_t& data, std::vector<DbId>*& out)
    {
        EXPECT_EQ(data.data.GetSize(), 0u);
        for (uint32_t i = 0; i < data.ids.GetSize(); ++i)
            out->push_back(data.ids.GetElement(i));
    }

    // Lays out the copy action's data: the leading word, table 3, a fixed 1, the number of fields,
    // then the fields. With no field the list is just the count 0. The count is taken from the
    // vector, so cut data has to be written by hand with Bytes.
    static Buffer Config(const std::vector<Configuration::FieldEntry_t>& fields)
    {
        Bytes bytes;
        bytes.W(51238).W(3).W(1).W(static_cast<uint32_t>(fields.size()));
        for (const auto& field : fields)
            bytes.F(field);
        return bytes.buffer;
    }

    // Runs the copy on `source` from the window; the new consultations.
    std::vector<DbId> Copy(const Buffer& config, const DbId& source)
    {
        // New records are found by comparing the table before and after. This relies on GetAll
        // listing added rows after the ones already there.
        const auto before = ConfigurableWindowTableDataAccess::GetAll(kConsultation);
        // The record to copy travels as the id in the trigger's data; the configuration names only
        // the table and the fields.
        Trigger(ActionHandlerManager::CopyTableEntryHandlerId, config, Data(&window, parent, &host, source));
        const auto after = ConfigurableWindowTableDataAccess::GetAll(kConsultation);
        std::vector<DbId> added;
        // Starts at the old size: with 1 row before and 2 after, only element 1 is taken. When
        // nothing was added the loop does not run and the result is empty.
        for (uint32_t i = before.GetSize(); i < after.GetSize(); ++i)
            added.push_back(after.GetElement(i).Id);
        return added;
    }

    // The local ids of the first sides of the links of `record` through `relation`.
    static std::vector<int32_t> Parents(const RelationId& relation, const DbId& record)
    {
        std::vector<int32_t> parents;
        // Consultations are the second side of these relations, so the rows are looked up by
        // Table2 and the parent is read from Table1.
        const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(relation, record);
        // The lookup completes the local id of the parent named by the row, and that number is
        // what Ids() gives for the fixture's records.
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            parents.push_back(
                ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(rows.GetElement(i).Table1).GetId());
        return parents;
    }
    static std::vector<int32_t> Ids(std::initializer_list<DbId> records)
    {
        std::vector<int32_t> ids;
        for (const DbId& record : records)
            ids.push_back(record.GetId());
        return ids;
    }

    // The relation always ends at the consultations, so they are the second side and the type
    // alone decides whether they depend on `from`. The id must not be one the fixture already
    // uses.
    static RelationId AddRelation(int32_t id, const CW::RelationType& type, const TableId& from)
    {
        ConfigurableWindowRelationTypeAccess row;
        row.SetRelationId(RelationId::From(id));
        row.SetRelationType(type);
        row.SetTable1Id(from);
        row.SetTable2Id(kConsultation);
        row.Save(true);
        return RelationId::From(id);
    }

    handler_test::RecordingWindow window;
    // The ids the window was asked to open, in order of the requests. Empty means that no copy got
    // as far as being opened.
    std::vector<DbId> edited;
};

// The answer ticks position 5 before position 0, yet the stored list has the text field first: of
// the eight fields shown, 0 is "Nom" and 5 is "Sexe", and the dialog's order wins over the order
// of ticking.
TEST_F(CopyTableEntryActionTest, CreationStoresTheTickedFieldsInTheDialogsOrder)
{
    const std::string caption = Tr("Nouvelle action de copie de table");
    // Confirming with nothing ticked is a valid action with an empty list, whereas refusing the
    // dialog leaves the data alone even though a field was ticked.
    struct Case {
        std::vector<int> ticked;
        bool ok;
        bool created;
        Buffer data;
    } cases[] = {
        {{5, 0}, true, true, Config({Field(Configuration::TextFieldType, 0, 0), Field(Configuration::TableFieldType, 0, 0)})},
        {{}, true, true, Config({})},
        {{1}, false, false, Untouched()},
    };
    for (Case& c : cases) {
        // The list of shown dialogs is shared by the cases; without the reset the count of 2 below
        // would hold for the first one only.
        Shown().clear();
        Buffer data = Untouched();
        // Starts as the opposite of the expected answer, so a creation that never assigned it
        // fails in either direction.
        bool created = !c.created;
        wxTEST_DIALOG(created = MT::CopyTableEntryActionHandler::OnCreate(nullptr, data), Pick("Consultations"),
                      Tick(c.ticked, c.ok));
        EXPECT_EQ(created, c.created);
        EXPECT_EQ(data, c.data);
        ASSERT_EQ(Shown().size(), 2u);
        // The fields in the table's order: by type, then by place.
        EXPECT_EQ(Shown()[1], caption + "|" + Tr("Veuillez choisir les champs de la table a copier :") +
                                  "|Nom;Ville;Actif;Date;Heure;Sexe;Photo;Quand");
    }
}

TEST_F(CopyTableEntryActionTest, TheCopyTakesTheChosenFieldsAndTheParentsAndOpensThroughTheWindow)
{
    // One field or more for each bank the copy handles. The time field carries the history variant
    // of its type and must still be copied as a plain time would be. The date at place 2 is left
    // out on purpose, to be checked below.
    const Buffer config = Config({Field(Configuration::TextFieldType, 0, 0), Field(Configuration::BoolFieldType, 0, 1),
                                  Field(ConfiguredTableTypes::WithHistory(Configuration::TimeFieldType), 0, 3),
                                  Field(Configuration::PhoneticTextFieldType, 0, 0),
                                  Field(Configuration::TableFieldType, 0, 0), Field(Configuration::ImageFieldType, 0, 0)});
    const std::vector<DbId> added = Copy(config, records.consultation);
    ASSERT_EQ(added.size(), 1u);
    const DbId copy = added[0];
    EXPECT_EQ(edited, std::vector<DbId>{copy});

    const ConfigurableWindowDataAccess source(kConsultation, records.consultation, false);
    const ConfigurableWindowDataAccess made(kConsultation, copy, false);
    // Place 0 is the name, 1 the yes/no field and 3 the time. They share the text bank with the
    // date at place 2, so this also shows that the copy works by place and does not take the whole
    // bank.
    for (uint32_t i : {0u, 1u, 3u})
        EXPECT_EQ(S(made.GetTextEntries(kSub, Index(i))), S(source.GetTextEntries(kSub, Index(i)))) << i;
    // The date was not chosen.
    EXPECT_NE(S(made.GetTextEntries(kSub, Index(2))), "2021-03-05");
    EXPECT_EQ(S(made.GetPhoneticTextEntries(kSub, Index(0))), "Lyon");
    // Both records point at the same value of the list: the id is copied, and no second "Femme" is
    // needed.
    EXPECT_EQ(made.GetTableEntries(kSub, Index(0)), source.GetTableEntries(kSub, Index(0)));
    EXPECT_EQ(made.GetBufferEntries(kSub, Index(0)), source.GetBufferEntries(kSub, Index(0)));

    // Parents are not among the configured fields. The copy takes them over from the source's
    // links, one for each relation the consultations depend on.
    EXPECT_EQ(Parents(kPatientConsultations, copy), Ids({records.patient}));
    EXPECT_EQ(Parents(kDoctorConsultations, copy), Ids({records.doctor}));
}

TEST_F(CopyTableEntryActionTest, OnlyTheOneSidedRelationsWhereTheTableDependsAreLinked)
{
    // Three relations into the consultations that differ in kind. Only the last has exactly one
    // record on the first side, so it is the one the copy must take over.
    const RelationId manyToMany = AddRelation(30, TableRelation::ManyToMany, kDoctor);
    const RelationId zeroOrOne = AddRelation(31, TableRelation::ZeroOrOneToMany, kDoctor);
    const RelationId oneToZeroOrOne = AddRelation(32, TableRelation::OneToZeroOrOne, kPractice);
    // The source is linked through all three, so a link absent from the copy comes from the kind
    // of its relation and not from a source without one.
    Link(manyToMany, records.doctor, records.consultation);
    Link(zeroOrOne, records.doctor, records.consultation);
    Link(oneToZeroOrOne, records.practice, records.consultation);

    // An empty field list still makes, links and opens a new record.
    const std::vector<DbId> added = Copy(Config({}), records.consultation);
    ASSERT_EQ(added.size(), 1u);
    const DbId copy = added[0];
    // No field was chosen, so even the name stays empty. The links checked below therefore do not
    // depend on any field being copied.
    EXPECT_EQ(S(ConfigurableWindowDataAccess(kConsultation, copy, false).GetTextEntries(kSub, Index(0))), "");
    EXPECT_EQ(edited, std::vector<DbId>{copy});
    EXPECT_EQ(Parents(kPatientConsultations, copy), Ids({records.patient}));
    EXPECT_EQ(Parents(oneToZeroOrOne, copy), Ids({records.practice}));
    EXPECT_TRUE(Parents(manyToMany, copy).empty());
    EXPECT_TRUE(Parents(zeroOrOne, copy).empty());
}

TEST_F(CopyTableEntryActionTest, NothingIsCopiedForAnotherRecordOrBadData)
{
    const Buffer config = Config({Field(Configuration::TextFieldType, 0, 0)});
    // The first three cases have good data and a source that is no stored consultation; the last
    // three have a good source and unusable data. The final one announces one field and ends
    // before it, so the count alone must not be trusted.
    struct Case {
        const char* name;
        Buffer data;
        DbId source;
    } cases[] = {
        {"from the main window's menus", config, DbId(DbId::INVALID_ID)},
        {"a new record", config, DbId(DbId::NEW_ID)},
        {"a patient", config, records.patient},
        {"empty", Buffer(100), records.consultation},
        {"another version", Bytes().W(51239).W(3).W(1).W(0).buffer, records.consultation},
        {"cut in the list", Bytes().W(51238).W(3).W(1).W(1).buffer, records.consultation},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Copy(c.data, c.source).empty());
    }
    // The window's requests pile up over all the cases, so one check at the end is enough.
    EXPECT_TRUE(edited.empty());
}

TEST_F(CopyTableEntryActionTest, AFailingStepLeavesNoHalfCopy)
{
    // The baseline for the consultations. It is compared after each kind of failure, to show that
    // no record stayed behind.
    const uint32_t links = Count(kConsultation);
    // A field no bank copies stops before anything is written; the failure is reported in
    // the save's box, once, without the retry.
    {
        // The supported text field comes first and the date-time field second, so the error is met
        // after a field that could be copied, and still nothing may remain.
        CountModals boxes;
        EXPECT_TRUE(Copy(Config({Field(Configuration::TextFieldType, 0, 0),
                                 Field(Configuration::DateTimeFieltType, 0, 4)}),
                         records.consultation)
                        .empty());
        EXPECT_EQ(boxes.count, 1);
    }
    MyArray<Configuration::FieldEntry_t> unsupported;
    unsupported.AddElement(Field(Configuration::TextFieldType, 0, 0));
    unsupported.AddElement(Field(Configuration::DateTimeFieltType, 0, 4));
    try {
        // Calls the copy itself, below the handler that turns its error into a box, so the
        // exception and its description can be looked at. The line after it is reached only if
        // nothing was thrown.
        MT::CopyTableEntryActionTraits::Copy(kConsultation, unsupported, records.consultation);
        ADD_FAILURE() << "no error";
    } catch (const MyException& error) {
        EXPECT_EQ(S(error.GetDescription()), "Unsupported type");
    }
    EXPECT_EQ(Count(kConsultation), links);

    // The link to the parent cannot be stored: the saved record goes with the rollback.
    const std::string relationRows = One("SELECT COUNT(*) FROM ConfigurableWindowRelationData");
    // In SQLite, RAISE(ABORT) undoes the refused statement only and leaves the transaction open
    // with its earlier writes. The record saved before its link thus disappears only if the copy
    // itself rolls back, which the counts below verify.
    Run("CREATE TRIGGER refuse_links BEFORE INSERT ON ConfigurableWindowRelationData "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    {
        CountModals boxes;
        EXPECT_TRUE(Copy(Config({Field(Configuration::TextFieldType, 0, 0)}), records.consultation).empty());
        EXPECT_EQ(boxes.count, 1);
    }
    // Has to go before the last copy of the test, which stores links of its own.
    Run("DROP TRIGGER refuse_links");
    EXPECT_EQ(Count(kConsultation), links);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowRelationData"), relationRows);
    EXPECT_TRUE(edited.empty());

    // And the next copy goes through.
    EXPECT_EQ(Copy(Config({}), records.consultation).size(), 1u);
}

// --- sibling view -----------------------------------------------------------------------------

class ShowSiblingsActionTest : public MoreActionTest {
protected:
    // Viewers are top-level windows that outlive the trigger that opened them. They are closed
    // before the base fixture takes down the records they show.
    void TearDown() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<CW::SiblingViewer*>(window) != nullptr)
                window->Destroy();
        // Destroying a top-level window normally only queues its deletion. Handling the pending
        // events here completes it, so that no viewer is found by the next test.
        guitest::ProcessPendingEvents();
        MoreActionTest::TearDown();
    }

    // Pending events are handled first, so a viewer whose opening or closing is still queued is
    // seen in its final state. One already marked for deletion can still be in the list of windows
    // and is passed over. Null means that no viewer is open.
    static CW::SiblingViewer* OpenViewer()
    {
        guitest::ProcessPendingEvents();
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* viewer = dynamic_cast<CW::SiblingViewer*>(window); viewer != nullptr && !viewer->IsBeingDeleted())
                return viewer;
        return nullptr;
    }

    // The layout is the leading word, the table, the type of the record window, the relation, one
    // direction byte and the sort field. Config(kConsultation) gives 91263, 3, 40, the patient
    // relation's id, a zero byte and the field "Nom".
    static Buffer Config(const TableId& table, bool fromSide = false)
    {
        return Bytes()
            .W(91263)
            .W(static_cast<uint32_t>(table.Val()))
            .W(static_cast<uint32_t>(kRecordType.Val()))
            .W(static_cast<uint32_t>(kPatientConsultations.Val()))
            .B(fromSide ? 1 : 0)
            .F(Field(Configuration::TextFieldType, 0, 0))
            .buffer;
    }
};

TEST_F(ShowSiblingsActionTest, CreationOffersTheRelationsBothWaysAndKeepsACancelledSortField)
{
    const std::string caption = Tr("Ajout d'une action");
    Buffer data = Untouched();
    bool created = false;
    // The patients have no record window to offer.
    wxTEST_DIALOG(created = MT::ShowSiblingsActionHandler::OnCreate(nullptr, data), Pick("Patients"), Pick("Fiche"));
    EXPECT_FALSE(created);
    EXPECT_EQ(data, Untouched());

    // Restarts the numbering, so that the indices below count this creation's dialogs: 0 the
    // table, 1 the window, 2 the relation, 3 the sort field.
    Shown().clear();
    wxTEST_DIALOG(created = MT::ShowSiblingsActionHandler::OnCreate(nullptr, data), Pick("Consultations"), Pick("Fiche"),
                  Pick("Medecin"), Pick(""));
    ASSERT_TRUE(created);
    // Cancelling the sort field does not cancel the action, unlike the steps before it: a default
    // field entry is stored in its place, so the data keeps its full layout.
    EXPECT_EQ(data, Bytes()
                        .W(91263)
                        .W(3)
                        .W(40)
                        .W(static_cast<uint32_t>(kDoctorConsultations.Val()))
                        .B(0)
                        .F(Configuration::FieldEntry_t())
                        .buffer);
    ASSERT_EQ(Shown().size(), 4u);
    EXPECT_EQ(Shown()[1], caption + "|" + Tr("Veuillez choisir la fenetre d'affichage :") + "|Fiche");
    EXPECT_EQ(Shown()[2], caption + "|" + Tr("Veuillez choisir la relation a utilise :") + "|Patient;Medecin");

    // A sort field of the table itself.
    wxTEST_DIALOG(created = MT::ShowSiblingsActionHandler::OnCreate(nullptr, data), Pick("Consultations"), Pick("Fiche"),
                  Pick("Patient"), Pick("Consultations"), Pick("Nom"));
    ASSERT_TRUE(created);
    // The data still held the previous action when this creation began, so equality also shows
    // that the new one replaces it and is not added behind it.
    EXPECT_EQ(data, Config(kConsultation));
}

TEST_F(ShowSiblingsActionTest, TheViewerOpensOnlyFromAWindowThatSavesAndHandlesTheTable)
{
    // A second consultation of the same patient is what makes the opened record have a sibling at
    // all.
    const DbId sibling = StoredRecord(kConsultation, "Visite 2");
    Link(kPatientConsultations, records.patient, sibling);
    CW::ConfigurableWindow* window = OpenRecordWindow(records.consultation);
    ASSERT_NE(window, nullptr);

    CountModals modals;
    // Each case breaks a single condition, either in the window, its save or the data. The cut one
    // ends right after the direction byte, where the sort field should begin.
    struct Case {
        const char* name;
        CW::ConfigurableWindow* window;
        Buffer data;
        ProbeState::Save_t save;
    } cases[] = {
        {"from the main window's menus", nullptr, Config(kConsultation), ProbeState::ACCEPT},
        {"a table the window does not handle", window, Config(kOutside), ProbeState::ACCEPT},
        {"a window that cannot save", window, Config(kConsultation), ProbeState::REFUSE},
        {"another version", window, Bytes().W(91264).buffer, ProbeState::ACCEPT},
        {"cut before the sort field", window, Bytes().W(91263).W(3).W(40).W(20).B(0).buffer, ProbeState::ACCEPT},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The probe's answer is shared state: it has to be set for each case, or the refusal would
        // carry over to the cases after it.
        Probe().save = c.save;
        Trigger(ActionHandlerManager::ShowSiblingsHandlerId, c.data, Data(c.window, parent, &host, records.consultation));
        EXPECT_EQ(OpenViewer(), nullptr);
    }
    EXPECT_EQ(modals.count, 0);

    // With saving allowed and the data valid, the missing viewer in the next check can only come
    // from the direction byte.
    Probe().save = ProbeState::ACCEPT;
    // Any non-zero direction byte counts as the from side: the consultations are then the
    // parents' side and have no sibling.
    Trigger(ActionHandlerManager::ShowSiblingsHandlerId, Config(kConsultation, true),
            Data(window, parent, &host, records.consultation));
    EXPECT_EQ(OpenViewer(), nullptr);
    // The id passed here is a default one and the viewer opens all the same, so the record whose
    // siblings are shown is the one in the window.
    Trigger(ActionHandlerManager::ShowSiblingsHandlerId, Config(kConsultation), Data(window, parent, &host, DbId()));
    CW::SiblingViewer* viewer = OpenViewer();
    ASSERT_NE(viewer, nullptr);
    // The patient has two consultations and the window shows the first, so the viewer has to start
    // on the other one.
    EXPECT_EQ(viewer->GetCurrentEntry(), sibling);
}

}  // namespace moreactiontest
