// The field selector, the selection dialogs and the two value choosers on a real local cache:
// Cabinets 1 -> * Patients (twice: relations 10 and 12) 1 -> * Consultations, Medecins
// 1 -> 0..1 Consultations, Adresses without relations; value lists with entries and
// associated values; search and normal windows of two main tables. The toolkit's choice and
// message dialogs are answered through wxTEST_DIALOG.

#include <functional>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/FieldSelection.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Configurator/TableEntrySelection.h"
#include "ConfigurableWindow/src/Configurator/TableSelection.h"
#include "ConfigurableWindow/src/Configurator/TableValueSelection.h"
#include "ConfigurableWindow/src/Configurator/WindowSelection.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/TableRelations/TableRelationTestSupport.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using ConfiguredTableTypes::WithHistory;
using relations_test::RelationRow;
using Texts = std::vector<std::string>;

// Runs the field, table, window and value choosers against a small set of tables, relations,
// windows and list entries that the fixture stores again before each test. A chooser call is
// wrapped in wxTEST_DIALOG with the dialogs it must open, in order; a Choice gives caption,
// message, expected rows and the row to take, where -1 cancels. Calls that must stay silent run
// under a NoDialog guard instead. Results are then compared through short text forms of fields and
// paths, or through ids. Row numbers in the tests depend on the names and display orders stored by
// the fixture, so changing a stored row shifts expectations in several tests.
std::string ChooserText(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

using guitest::Choice;
using guitest::Message;

// Caption and prompts that FieldSelector supplies itself, for the table, path and field steps in
// that order. The SelectField and SelectTable tests pass their own texts instead.
const char* const kAdd = "Ajout d'un champ";
const char* const kTableStep = "Veuillez selectionner la table de l'element a ajouter :";
const char* const kPathStep = "Veuillez selectionner le chemin d'acces a l'element a ajouter :";
const char* const kFieldStep = "Veuillez selectionner la le champ a ajouter :";
// Appears under whatever caption is in use: kAdd from FieldSelector, the caller's caption from
// SelectField.
const char* const kNoField = "Aucun champ n'est configure dans cette table !";
// Rows expected when starting from table 3: the table itself, then those reached by following
// relations back to their first side, Patients by 11, Cabinets by 10 or 12, Medecins by 14. Tests
// refer to them by position, so row 2 is Cabinets and row 3 is Medecins.
const Texts kFromConsultations{"Consultations", "Patients", "Cabinets", "Medecins"};
// Text fields come before value-list fields, each group by index; row 1 is therefore Date.
const Texts kConsultationFields{"Motif", "Date", "Type", "Categorie"};

using guitest::NoDialog;

// The array's error for an index past its end.
void ExpectInvalidIndex(const std::function<void()>& run)
{
    // Only MyException is caught; another exception type leaves the helper and fails the test by
    // itself. ADD_FAILURE covers the case where the call returns normally.
    try {
        run();
        ADD_FAILURE() << "nothing raised";
    } catch (const MyException& error) {
        EXPECT_EQ(ChooserText(error.GetFunctionName()), "GetElement");
        // rfind with start position 0 can match only at the beginning, so this is a prefix test
        // and the rest of the description stays free. Index 0 being out of range means the array
        // was empty.
        EXPECT_EQ(ChooserText(error.GetDescription()).rfind("Invalid id : 0", 0), 0u) << ChooserText(error.GetDescription());
    }
}

TableId T(int32_t id)
{
    return TableId::From(id);
}

// Joins the relation ids with dots and adds "f" after a step whose direction is true. Relations 11
// and 12 with direction false give "11.12", relation 99 with direction true gives "99f", and the
// empty path gives an empty string.
std::string Steps(const RelationPath& path)
{
    std::string steps;
    for (uint32_t i = 0; i < path.GetNbElements(); ++i)
        steps += (i ? "." : "") + std::to_string(path.GetElement(i).relationId.Val()) +
                 (path.GetElement(i).direction ? "f" : "");
    return steps;
}

// "table:path:subtable:index" of a valid entry, "none" for the empty one.
std::string Field(const Configuration::FieldEntry_t& field)
{
    // An invalid entry must also have lost its table id; a leftover id fails here even though the
    // returned text is still "none".
    if (!field.valid) {
        EXPECT_EQ(field.tableId, Configuration::INVALID_TABLE_ID);
        return "none";
    }
    // For example "1:11.12:0:0" is table 1 reached through relations 11 and 12, sub-table 0, index
    // 0. The storage type is not part of the text: in table 3 both Date and Categorie read
    // "3::0:1", so the expected dialog rows are what tell them apart.
    return std::to_string(field.tableId.Val()) + ":" + Steps(field.path) + ":" +
           std::to_string(field.subTableId.Val()) + ":" + std::to_string(field.subTableIndex.Val());
}

// Each pair is a path label and a table id. The label shows up only in the path step; the table
// step lists the table's stored name, so {"Adresse", 5} is offered there as "Adresses".
MyArray<FieldSelector::AdditionalTableInfo_t> Additional(std::vector<std::pair<const char*, int32_t>> tables)
{
    MyArray<FieldSelector::AdditionalTableInfo_t> infos;
    for (const auto& [label, table] : tables)
        infos.AddElement(FieldSelector::AdditionalTableInfo_t(MyString("%s", label), T(table)));
    return infos;
}

// Builds the allowed-type filter. An empty filter, passed as {} in these tests, means no
// restriction rather than nothing allowed.
MyArray<FieldType> Types(std::vector<FieldType> types)
{
    MyArray<FieldType> array;
    for (const FieldType& type : types)
        array.AddElement(type);
    return array;
}

// Shared data for all the tests. Several rows are deliberately ambiguous or empty: two relations
// between the same tables, a table without fields, a value list without entries, and a main table
// without windows.
class Choosers : public FacadeTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because everything after it writes rows.
        FacadeTest::SetUp();
        using ConfiguredTableTypes::Layout;
        const auto& text = Configuration::TextStorageType;
        const auto& table = Configuration::TableStorageType;
        const ConfiguredTableTypes::Bank one{0, 1};
        const ConfiguredTableTypes::Bank none{};
        // The first Layout position is the text bank and the third the value-list bank;
        // Consultations is the one table here that fills both.
        const Layout texts{one, none, none, none};
        ConfiguredTableTypes::Store(1, "Cabinets", texts, {{text, 0, 0, "Nom cabinet", Configuration::TextFieldType}});
        ConfiguredTableTypes::Store(2, "Patients", texts, {{text, 0, 0, "Nom", Configuration::TextFieldType}});
        // Indexes restart for each storage type, so Motif and Type are both 0, Date and Categorie
        // both 1. Motif is the one field stored with the history flag, which the allowed-types
        // test relies on.
        ConfiguredTableTypes::Store(3, "Consultations", Layout{one, none, one, none},
                                    {{text, 0, 0, "Motif", WithHistory(Configuration::TextFieldType)},
                                     {text, 0, 1, "Date", Configuration::DateFieldType},
                                     {table, 0, 0, "Type", Configuration::TableFieldType},
                                     {table, 0, 1, "Categorie", Configuration::TableFieldType}});
        // Has no fields but is still reachable through relation 14, which gives the tests a table
        // that can be chosen and then reported as empty.
        ConfiguredTableTypes::Store(4, "Medecins", Layout{none, none, none, none}, {});
        ConfiguredTableTypes::Store(5, "Adresses", texts, {{text, 0, 0, "Rue", Configuration::TextFieldType}});
        // The last text names the first table as seen from the second. Path rows are built from
        // these texts: 11 followed by 10 reads "Patient -> Cabinet".
        RelationRow(10, TableRelation::OneToMany, 1, 2, "Patients", "Cabinet");
        RelationRow(11, TableRelation::OneToMany, 2, 3, "Consultations", "Patient");
        // Links the same two tables as relation 10, so Cabinets has two paths from Consultations
        // and choosing it needs a path step.
        RelationRow(12, TableRelation::OneToMany, 1, 2, "Patients suivis", "Cabinet payeur");
        RelationRow(14, TableRelation::OneToZeroOrOne, 4, 3, "Consultation", "Medecin");

        // The list of "Type": two entries, the second one first; three associated values.
        Entry(3, 0, 0, "Urgence", 1);
        // Stored after "Urgence" but with a lower display order, so a list shown in insertion
        // order would not match the expected rows.
        Entry(3, 0, 0, "Controle", 0);
        const auto definitions = ConfigurableWindowTableTypeTableAccess::GetByTableId(T(3), SubTableId::From(0));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // the definition row that is read next.
        ASSERT_EQ(definitions.GetSize(), 1u);
        // Reopens the existing definition row by its id, hence Save(false) below; rows built from
        // scratch in this fixture are saved with true.
        ConfigurableWindowTableTypeTableAccess definition(definitions.GetElement(0).Id);
        // Only index 0 ("Type") gets a count. "Categorie" at index 1 keeps none and serves as the
        // field without associated values.
        definition.SetAssociatedNbValues(TableValueId::From(3), SubTableIndex::From(0));
        definition.Save(false);
        const char* names[] = {"Couleur", "Duree", "Code"};
        // Value ids run from 0 to 2, matching the count of 3 set above. Since they equal the
        // positions in the list, row 2 of the chooser must return id 2.
        for (uint32_t v = 0; v < 3; ++v) {
            ConfigurableWindowTableTypeTableValueAccess value;
            value.SetTableId(T(3));
            value.SetSubTableId(SubTableId::From(0));
            value.SetSubTableIndex(SubTableIndex::From(0));
            value.SetValueId(TableValueId::From(v));
            value.SetName(MyString("%s", names[v]));
            value.Save(true);
        }

        // Windows 2 and 4 share main table 3 and are both normal windows, with orders 2 and 1, so
        // 4 is listed before 2. Table 1 has no window at all.
        Window(1, "Recherche consultations", true, 3, 0);
        Window(2, "Consultation", false, 3, 2);
        Window(3, "Patient", false, 2, 0);
        Window(4, "Consultation courte", false, 3, 1);
        Window(5, "Recherche patients", true, 2, 0);
    }

    // Adds one entry to the value list identified by table, sub-table and index; the id is left to
    // the save, so tests read it back when they need it.
    static void Entry(int32_t table, int32_t subTable, uint32_t index, const char* name, int32_t order)
    {
        ConfigurableWindowTableContentAccess entry;
        entry.SetTableId(T(table));
        entry.SetSubTableId(SubTableId::From(subTable));
        entry.SetSubTableIndex(SubTableIndex::From(index));
        entry.SetName(MyString("%s", name));
        entry.SetDisplayOrder(Int32(order));
        entry.Save(true);
    }
    static void Window(int32_t id, const char* name, bool search, int32_t mainTable, int32_t order)
    {
        ConfigurableWindowWindowTypeAccess window;
        window.SetWindowId(WindowId::From(id));
        window.SetName(MyString("%s", name));
        window.SetIsForSearch(Bool(search));
        window.SetMainTableId(T(mainTable));
        window.SetDisplayOrder(Int32(order));
        window.Save(true);
    }
};

TEST_F(Choosers, FieldSelectorStepByStep)
{
    // One label per step, joined by " -> ". Both paths start with relation 11; row 0 continues
    // over 10 and row 1 over 12.
    const Texts twoPaths{"Patient -> Cabinet", "Patient -> Cabinet payeur"};
    Configuration::FieldEntry_t field;

    // Only an additional table: its one path row (the label) is taken without a dialog.
    wxTEST_DIALOG(field = FieldSelector::Select(nullptr, Configuration::INVALID_TABLE_ID, {}, Additional({{"Adresse", 5}})),
                  Choice(kAdd, kTableStep, {"Adresses"}, 0), Choice(kAdd, kFieldStep, {"Rue"}, 0));
    EXPECT_EQ(Field(field), "5::0:0");

    // The main table itself: the empty path, no path dialog.
    wxTEST_DIALOG(field = FieldSelector::Select(nullptr, T(3), {}, {}), Choice(kAdd, kTableStep, kFromConsultations, 0),
                  Choice(kAdd, kFieldStep, kConsultationFields, 1));
    EXPECT_EQ(Field(field), "3::0:1");

    // A table reached by two relations: listed once, then both paths in their order.
    wxTEST_DIALOG(field = FieldSelector::Select(nullptr, T(3), {}, {}), Choice(kAdd, kTableStep, kFromConsultations, 2),
                  Choice(kAdd, kPathStep, twoPaths, 1), Choice(kAdd, kFieldStep, {"Nom cabinet"}, 0));
    // Row 1 of the paths is the one over "Cabinet payeur", so the second step must be 12 and not
    // 10.
    EXPECT_EQ(Field(field), "1:11.12:0:0");

    // Linked and additional: the paths, then the label, which reaches the table directly.
    wxTEST_DIALOG(field = FieldSelector::Select(nullptr, T(3), {}, Additional({{"Cabinet direct", 1}, {"Rue", 5}})),
                  Choice(kAdd, kTableStep, {"Consultations", "Patients", "Cabinets", "Medecins", "Adresses"}, 2),
                  Choice(kAdd, kPathStep, {"Patient -> Cabinet", "Patient -> Cabinet payeur", "Cabinet direct"}, 2),
                  Choice(kAdd, kFieldStep, {"Nom cabinet"}, 0));
    // Cabinets is both linked and additional yet takes a single row in the table step. Taking its
    // label gives the empty path, where the same field through row 1 would read "1:11.12:0:0".
    EXPECT_EQ(Field(field), "1::0:0");
}

TEST_F(Choosers, FieldSelectorRefusals)
{
    Configuration::FieldEntry_t field;
    // One case per step at which the user can cancel; the rows after the cancelled step are not
    // used.
    struct Case {
        const char* name;
        int tableRow, pathRow, fieldRow;  // -1 cancels that step
    } cases[] = {{"table step", -1, 0, 0}, {"path step", 2, -1, 0}, {"field step", 2, 0, -1}};
    for (const Case& c : cases) {
        // wxTEST_DIALOG also fails when a listed dialog never opens, so every cancel point needs
        // its own, shorter list: one, two or three dialogs.
        if (c.tableRow < 0) {
            wxTEST_DIALOG(field = FieldSelector::Select(nullptr, T(3), {}, {}),
                          Choice(kAdd, kTableStep, kFromConsultations, -1));
        } else if (c.pathRow < 0) {
            wxTEST_DIALOG(field = FieldSelector::Select(nullptr, T(3), {}, {}),
                          Choice(kAdd, kTableStep, kFromConsultations, c.tableRow),
                          Choice(kAdd, kPathStep, {"Patient -> Cabinet", "Patient -> Cabinet payeur"}, -1));
        } else {
            wxTEST_DIALOG(field = FieldSelector::Select(nullptr, T(3), {}, {}),
                          Choice(kAdd, kTableStep, kFromConsultations, c.tableRow),
                          Choice(kAdd, kPathStep, {"Patient -> Cabinet", "Patient -> Cabinet payeur"}, c.pathRow),
                          Choice(kAdd, kFieldStep, {"Nom cabinet"}, -1));
        }
        EXPECT_EQ(Field(field), "none") << c.name;
    }

    // Nothing offered: no dialog at all.
    {
        // The braces end the guard's life right after this call, before the following dialogs are
        // expected.
        NoDialog none;
        field = FieldSelector::Select(nullptr, Configuration::INVALID_TABLE_ID, {}, {});
    }
    EXPECT_EQ(Field(field), "none");

    // A table without fields is reported.
    wxTEST_DIALOG(field = FieldSelector::Select(nullptr, T(3), {}, {}), Choice(kAdd, kTableStep, kFromConsultations, 3),
                  Message(kAdd, kNoField));
    EXPECT_EQ(Field(field), "none");

    // An additional table whose table is gone raises before any dialog.
    {
        NoDialog none;
        // No table type 99 is stored. The bad additional table is detected although table 3 alone
        // would have given rows to offer.
        ExpectInvalidIndex([] { FieldSelector::Select(nullptr, T(3), {}, Additional({{"Disparue", 99}})); });
    }
}

TEST_F(Choosers, AllowedTypesMatchWithoutTheHistoryFlag)
{
    // The flag may sit on either side. Motif is stored with it and allowed without, Date is stored
    // without it and allowed with; both match. In the third case the filter names the value-list
    // type first, yet the rows keep the table's field order.
    struct Case {
        std::vector<FieldType> allowed;
        Texts offered;
        int32_t rawTypeReturned;  // of the first row
    } cases[] = {
        {{Configuration::TextFieldType}, {"Motif"}, WithHistory(Configuration::TextFieldType).RawVal()},
        {{WithHistory(Configuration::DateFieldType)}, {"Date"}, Configuration::DateFieldType.RawVal()},
        {{Configuration::TableFieldType, Configuration::DateFieldType}, {"Date", "Type", "Categorie"},
         Configuration::DateFieldType.RawVal()},
    };
    for (const Case& c : cases) {
        Configuration::FieldEntry_t field;
        // SelectInTable receives the table and path ready made, so the field step is the only
        // dialog.
        wxTEST_DIALOG(field = FieldSelector::SelectInTable(nullptr, T(3), RelationPath(), Types(c.allowed)),
                      Choice(kAdd, kFieldStep, c.offered, 0));
        EXPECT_TRUE(field.valid);
        // The raw value shows that the entry carries the stored type, not the one from the filter:
        // Motif returns with the history flag although plain text was asked for.
        EXPECT_EQ(field.type.RawVal(), c.rawTypeReturned);
    }

    // No allowed field: an empty list, and OK on it chooses nothing.
    Configuration::FieldEntry_t field;
    // A filter that leaves nothing still opens the list, whereas choosing Medecins, which has no
    // fields at all, gives a message instead.
    wxTEST_DIALOG(field = FieldSelector::SelectInTable(nullptr, T(3), RelationPath(), Types({Configuration::BoolFieldType})),
                  Choice(kAdd, kFieldStep, {}, 0));
    EXPECT_EQ(Field(field), "none");
}

TEST_F(Choosers, TableAndPathChooser)
{
    const std::string message = "Choisir";
    const std::string caption = "Formule";
    // A step that no stored relation could produce. Finding "99f" afterwards proves that the path
    // argument was not written.
    RelationPath sentinel;
    sentinel.AddElement(RelationPathStep_t(RelationId::From(99), true));

    // When the path step is cancelled the table argument has already been set to 1 while the path
    // still holds its old value, so a caller must go by the returned flag and not by the outputs.
    // Cancelling the table step leaves both as they were.
    struct Case {
        const char* name;
        int tableRow, pathRow;  // pathRow: -2 no path dialog expected, -1 cancel
        bool result;
        int32_t chosen;  // the chosen table afterwards
        std::string path;
    } cases[] = {
        {"start table", 0, -2, true, 3, ""},
        {"one path", 1, -2, true, 2, "11"},
        {"second of two paths", 2, 1, true, 1, "11.12"},
        {"path step cancelled", 2, -1, false, 1, "99f"},
        {"table step cancelled", -1, -2, false, 77, "99f"},
    };
    for (const Case& c : cases) {
        // 77 is no stored table, so it marks an untouched output in the same way as the sentinel
        // path. Both are reset for every case.
        TableId chosen = T(77);
        RelationPath path = sentinel;
        bool result = false;
        if (c.pathRow == -2) {
            wxTEST_DIALOG(result = TableSelection::SelectTable(nullptr, MyString("%s", message.c_str()),
                                                                MyString("%s", caption.c_str()), T(3), chosen, path),
                          Choice(caption, message, kFromConsultations, c.tableRow));
        } else {
            wxTEST_DIALOG(result = TableSelection::SelectTable(nullptr, MyString("%s", message.c_str()),
                                                                MyString("%s", caption.c_str()), T(3), chosen, path),
                          Choice(caption, message, kFromConsultations, c.tableRow),
                          Choice(caption, message, {"Patient -> Cabinet", "Patient -> Cabinet payeur"}, c.pathRow));
        }
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(chosen, T(c.chosen)) << c.name;
        EXPECT_EQ(Steps(path), c.path) << c.name;
    }

    // No start table: nothing offered, no dialog, outputs untouched.
    TableId chosen = T(77);
    // Starts as true so that the check below can pass only if the call really returned false.
    bool result = true;
    {
        NoDialog none;
        result = TableSelection::SelectTable(nullptr, MyString(), MyString(), Configuration::INVALID_TABLE_ID, chosen,
                                             sentinel);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(chosen, T(77));
}

TEST_F(Choosers, TableAmongAllRegisteredTables)
{
    const auto registered = TableRelation::GetAllRegisteredTables();
    Texts names;
    int cabinets = -1;
    // The expected rows and the position of Cabinets are taken from the registry itself, so the
    // test does not depend on the order in which tables are registered.
    for (uint32_t i = 0; i < registered.GetSize(); ++i) {
        names.push_back(ChooserText(registered.GetElement(i).name));
        if (registered.GetElement(i).id == T(1))
            cabinets = static_cast<int>(i);
    }
    // Must stop the test here: a position left at -1 would be played as a cancel.
    ASSERT_GE(cabinets, 0);
    TableId table;
    wxTEST_DIALOG(table = TableSelection::SelectTable(nullptr, MyString("%s", "M"), MyString("%s", "C")),
                  Choice("C", "M", names, cabinets));
    EXPECT_EQ(table, T(1));
    wxTEST_DIALOG(table = TableSelection::SelectTable(nullptr, MyString("%s", "M"), MyString("%s", "C")),
                  Choice("C", "M", names, -1));
    // This overload has no success flag; the invalid id is the only sign of a cancel.
    EXPECT_EQ(table, Configuration::INVALID_TABLE_ID);
}

TEST_F(Choosers, FieldSelectionUnderTheCallersTexts)
{
    // The same message and caption are used for every step, unlike the fixed prompts of
    // FieldSelector.
    const MyString message("%s", "Champ ?");
    const MyString caption("%s", "Jeu de configuration");
    Configuration::FieldEntry_t field;

    // Table fixed: only that table's value-list fields, no table dialog.
    wxTEST_DIALOG(field = FieldSelection::SelectField(nullptr, message, caption, T(3), Types({Configuration::TableFieldType}), true),
                  Choice("Jeu de configuration", "Champ ?", {"Type", "Categorie"}, 1));
    // This is Categorie: the filter dropped the two text fields, so row 1 counts among the value
    // lists only.
    EXPECT_EQ(Field(field), "3::0:1");

    // Table chosen first, with its path; a table without fields is reported under the caption.
    wxTEST_DIALOG(field = FieldSelection::SelectField(nullptr, message, caption, T(3), {}, false),
                  Choice("Jeu de configuration", "Champ ?", kFromConsultations, 1),
                  Choice("Jeu de configuration", "Champ ?", {"Nom"}, 0));
    // Patients has a single path, relation 11, which is taken without a dialog and still ends up
    // in the entry.
    EXPECT_EQ(Field(field), "2:11:0:0");
    wxTEST_DIALOG(field = FieldSelection::SelectField(nullptr, message, caption, T(3), {}, false),
                  Choice("Jeu de configuration", "Champ ?", kFromConsultations, 3),
                  Message("Jeu de configuration", kNoField));
    EXPECT_EQ(Field(field), "none");
    wxTEST_DIALOG(field = FieldSelection::SelectField(nullptr, message, caption, T(3), {}, false),
                  Choice("Jeu de configuration", "Champ ?", kFromConsultations, -1));
    EXPECT_EQ(Field(field), "none");
}

TEST_F(Choosers, WindowsOfAMainTableByDisplayOrder)
{
    // Row 1 of the first case is window 2, because window 4 has the lower display order. The last
    // case expects a dialog even with no rows, and OK on it gives the invalid id just like a
    // cancel.
    struct Case {
        int32_t mainTable;
        bool search;
        Texts rows;
        int row;
        int32_t window;
    } cases[] = {
        {3, false, {"Consultation courte", "Consultation"}, 1, 2},
        {3, true, {"Recherche consultations"}, 0, 1},
        {2, false, {"Patient"}, -1, Configuration::INVALID_WINDOW_ID.Val()},
        {1, false, {}, 0, Configuration::INVALID_WINDOW_ID.Val()},
    };
    for (const Case& c : cases) {
        WindowId window;
        wxTEST_DIALOG(window = WindowSelection::SelectWindow(nullptr, MyString("%s", "F"), MyString("%s", "T"),
                                                             T(c.mainTable), c.search),
                      Choice("T", "F", c.rows, c.row));
        EXPECT_EQ(window, WindowId::From(c.window)) << c.mainTable << " " << c.search;
    }
}

TEST_F(Choosers, AssociatedValues)
{
    TableValueId value;
    wxTEST_DIALOG(value = TableValueSelection::SelectTableValue(nullptr, MyString("%s", "V"), MyString("%s", "T"), T(3),
                                                                SubTableId::From(0), SubTableIndex::From(0)),
                  Choice("T", "V", {"Couleur", "Duree", "Code"}, 2));
    // The third row, "Code", was stored with value id 2.
    EXPECT_EQ(value, TableValueId::From(2));
    wxTEST_DIALOG(value = TableValueSelection::SelectTableValue(nullptr, MyString("%s", "V"), MyString("%s", "T"), T(3),
                                                                SubTableId::From(0), SubTableIndex::From(0)),
                  Choice("T", "V", {"Couleur", "Duree", "Code"}, -1));
    EXPECT_EQ(value, Configuration::INVALID_TABLE_VALUE_ID);
    // A field without associated values.
    wxTEST_DIALOG(value = TableValueSelection::SelectTableValue(nullptr, MyString("%s", "V"), MyString("%s", "T"), T(3),
                                                                SubTableId::From(0), SubTableIndex::From(1)),
                  Choice("T", "V", {}, 0));
    // The definition row exists but has no associated values, so an empty list is shown; the
    // missing definition tested next raises instead.
    EXPECT_EQ(value, Configuration::INVALID_TABLE_VALUE_ID);

    // No definition row (Adresses has no value-list bank): raises before any dialog.
    {
        NoDialog none;
        // Adresses has only a text bank. The lookup for its value list comes back empty and
        // reading element 0 raises.
        ExpectInvalidIndex([] {
            TableValueSelection::SelectTableValue(nullptr, MyString(), MyString(), T(5), SubTableId::From(0),
                                                  SubTableIndex::From(0));
        });
    }
}

TEST_F(Choosers, ValueListEntryWithItsSynchronisedIdentity)
{
    const auto registered = TableRelation::GetAllRegisteredTables();
    Texts names;
    int consultations = -1;
    for (uint32_t i = 0; i < registered.GetSize(); ++i) {
        // Names and position come from the registry because the first dialog lists all registered
        // tables, not just those linked to some start table.
        names.push_back(ChooserText(registered.GetElement(i).name));
        if (registered.GetElement(i).id == T(3))
            consultations = static_cast<int>(i);
    }
    const auto entries = ConfigurableWindowTableContentAccess::GetAll(T(3), SubTableId::From(0), SubTableIndex::From(0));
    ASSERT_EQ(entries.GetSize(), 2u);
    // GetAll sorts by display order: "Urgence" was stored first but has order 1, so it is element
    // 1 and matches row 1 of the last dialog.
    EXPECT_EQ(ChooserText(entries.GetElement(1).Name), "Urgence");

    DbId entry;
    wxTEST_DIALOG(entry = TableEntrySelection::SelectTableValue(nullptr, MyString("%s", "E"), MyString("%s", "T")),
                  Choice("T", "E", names, consultations), Choice("T", "E", {"Type", "Categorie"}, 0),
                  Choice("T", "E", {"Controle", "Urgence"}, 1));
    // The result is more than a local row id: it must also carry the synchronisation part, without
    // which the backup version and client id checks below would mean nothing.
    ASSERT_TRUE(entry.HasDbSyncFK());
    EXPECT_EQ(entry.GetId(), entries.GetElement(1).Id.GetId());
    EXPECT_EQ(entry.GetBackupVersion(), kBackupVersion);
    EXPECT_EQ(entry.GetClientID(), kClientUniqueId);
    // Compares the whole identity with the one the facade builds for the same row, after the parts
    // were checked one by one.
    EXPECT_EQ(entry, ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(entries.GetElement(1).Id));

    // A list without entries: no third dialog. Cancelling the last one gives nothing either.
    const DbId invalid(DbId::INVALID_ID);
    wxTEST_DIALOG(entry = TableEntrySelection::SelectTableValue(nullptr, MyString("%s", "E"), MyString("%s", "T")),
                  Choice("T", "E", names, consultations), Choice("T", "E", {"Type", "Categorie"}, 1));
    // Entry still held a valid identity from the call before, so this also shows that the result
    // is replaced. "Categorie" has no entries, and its empty list opens no dialog, unlike the
    // field, window and associated-value choosers.
    EXPECT_EQ(entry.GetId(), DbId::INVALID_ID);
    EXPECT_EQ(entry.GetClientID(), DbId::INVALID_ID);
    wxTEST_DIALOG(entry = TableEntrySelection::SelectTableValue(nullptr, MyString("%s", "E"), MyString("%s", "T")),
                  Choice("T", "E", names, consultations), Choice("T", "E", {"Type", "Categorie"}, 0),
                  Choice("T", "E", {"Controle", "Urgence"}, -1));
    EXPECT_EQ(entry.GetId(), DbId::INVALID_ID);
}

TEST_F(Choosers, ValueChoosersOfTheCells)
{
    // The one-field chooser: the context's table and additional tables, every type allowed.
    GridCellFieldsSelector::DatabaseValue_t context(T(2));
    context.additionalTables = Additional({{"Adresse", 5}});
    Configuration::FieldEntry_t field;
    bool chosen = false;
    wxTEST_DIALOG(chosen = GridCellFieldsSelector::SelectNewEntry(nullptr, context, field),
                  Choice(kAdd, kTableStep, {"Patients", "Cabinets", "Adresses"}, 2), Choice(kAdd, kFieldStep, {"Rue"}, 0));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Field(field), "5::0:0");
    wxTEST_DIALOG(chosen = GridCellFieldsSelector::SelectNewEntry(nullptr, context, field),
                  Choice(kAdd, kTableStep, {"Patients", "Cabinets", "Adresses"}, -1));
    EXPECT_FALSE(chosen);
    // The field held "5::0:0" from the call before; a cancel overwrites it with the empty entry
    // instead of keeping it.
    EXPECT_EQ(Field(field), "none");

    // The table chooser: every table-type row.
    const auto tables = ConfigurableWindowTableTypeAccess::GetAll();
    Texts names;
    int medecins = -1;
    // Expected rows follow the order in which GetAll returns the table types, so only the position
    // of Medecins has to be searched for.
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        names.push_back(ChooserText(tables.GetElement(i).Name));
        if (tables.GetElement(i).TableId == T(4))
            medecins = static_cast<int>(i);
    }
    // Begins with a valid table other than the one to be chosen, so the change to 4 is visible.
    TableId table = T(1);
    wxTEST_DIALOG(chosen = DbTableSelector::SelectNewEntry(nullptr, table),
                  Choice("Selection d'une table", "Veuillez choisir la table :", names, medecins));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(table, T(4));
    wxTEST_DIALOG(chosen = DbTableSelector::SelectNewEntry(nullptr, table),
                  Choice("Selection d'une table", "Veuillez choisir la table :", names, -1));
    EXPECT_FALSE(chosen);
    // A cancel resets the table to the invalid id. TableSelection::SelectTable with a start table
    // behaves differently and leaves its output alone when the table step is cancelled.
    EXPECT_EQ(table, Configuration::INVALID_TABLE_ID);
}

}  // namespace
