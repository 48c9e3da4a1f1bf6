// The configurable sets' editing flow on a local cache made by the packaged script, opened
// through ConfigurableSet::Configure: "Consultations" with a text field and a value-list field
// whose list has two entries; a declared set of three parameters (table, field, entry).

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfigurableSetDialog.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace ConfigurableWindow;
using namespace designdialogs;
using dialoganswers::Choose;
using dialoganswers::Drive;
using SetDialog = Drive<ConfigurableSet::Dialog>;

// Runs ConfigurableSet::Configure against a local database and answers its modal dialogs from a
// scripted list. The fixture stores one table with its fields and list entries and swaps in the
// configurator's dialogs, then restores the former ones. A test calls Declare to register the set,
// passes ConfigureWith one answer for each dialog in the order they open, and checks the grid, the
// parameters in memory and the stored rows. Clicks made inside the set dialog open further
// dialogs, which are answered by their own nested wxTEST_DIALOG.
const ConfigurableSetId kSet = ConfigurableSetId::From(40);
const ConfigurableSetSubsetId kSubset = ConfigurableSetSubsetId::From(2);

class SetEditing : public FacadeTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the Store calls below write to its database; TearDown
        // undoes things in the opposite order.
        FacadeTest::SetUp();
        using ConfiguredTableTypes::Bank;
        using ConfiguredTableTypes::Layout;
        // Field order matters to the tests: "Motif" is row 0 when a field is chosen, while "Type"
        // is the value-list field that the two entries below belong to.
        ConfiguredTableTypes::Store(3, "Consultations", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}},
                                    {{Configuration::TextStorageType, 0, 0, "Motif", Configuration::TextFieldType},
                                     {Configuration::TableStorageType, 0, 0, "Type", Configuration::TableFieldType}});
        // The last argument is the display order, so "Urgence" is choice 0 and "Controle" is
        // choice 1 in the entry list.
        StoreListEntry(3, 0, 0, "Urgence", 0);
        StoreListEntry(3, 0, 0, "Controle", 1);
        TablesConfigurator::InstallMaskedTablesHook();
        // Registering an empty structure hands back the previous entry points, which are kept for
        // TearDown so that other tests in the same process find them unchanged.
        former = DesignDialogs::Register(DesignDialogs_t());
        ConfiguratorDialogs::Install();
    }
    void TearDown() override
    {
        DesignDialogs::Register(former);
        FacadeTest::TearDown();
    }
    // Types and names are parallel arrays: the position in both is the ConfigurableSetEntryId, so
    // entry 0 is the table parameter read back later by GetTableParameter. The registration has to
    // be repeated after MyStaticInitialisator::Reset.
    static void Declare()
    {
        MyArray<uint32_t> types;
        MyArray<MyString> names;
        const std::pair<uint32_t, const char*> declared[] = {{ConfigurableSet::TableParameter, "Table cible"},
                                                             {ConfigurableSet::FieldParameter, "Champ cible"},
                                                             {ConfigurableSet::TableEntryParameter, "Entree cible"}};
        for (const auto& [type, name] : declared) {
            types.AddElement(type);
            names.AddElement(MyString("%s", name));
        }
        ConfigurableSet::RegisterSet(kSet, kSubset, MyString("%s", "Export"), MyString("%s", "Par defaut"), types, names);
    }
    // The row of `name` among the tables offered.
    static int TableRow(const char* name)
    {
        // The row is looked up at run time because it depends on which tables are registered and
        // in what order.
        const auto tables = TableRelation::GetAllRegisteredTables();
        for (uint32_t i = 0; i < tables.GetSize(); ++i)
            if (std::string(tables.GetElement(i).name.GetCString()) == name)
                return static_cast<int>(i);
        // The -1 that follows would act as a cancelled choice, so the failure is recorded here to
        // show the real cause.
        ADD_FAILURE() << name;
        return -1;
    }
    // The count comes back as text, hence the comparisons with "0" and "1".
    std::string Records() { return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE TableId=-1020"); }
    template <class... Answers>
    void ConfigureWith(const Answers&... answers)
    {
        // wxTEST_DIALOG's own expansion, for a list of answers.
        wxTEST_DIALOG_HOOK_CLASS hook(__FILE__, __LINE__, "ConfigureWith");
        (hook.AddExpectation(answers), ...);
        // The call returns once the whole chain of dialogs has closed; the hook must stay alive
        // until then, since it answers them in the order given.
        ConfigurableSet::Configure(nullptr);
        // Without this check, an expected dialog that never opened would go unnoticed.
        hook.CheckUnmetExpectations();
    }

    DesignDialogs_t former;
};

TEST_F(SetEditing, WithoutDeclaredSetsTheFirstChoiceIsEmpty)
{
    std::vector<std::string> offered{"not asked"};
    std::string caption;
    offered.clear();
    // Answer -1 cancels the choice. An empty list alone would not prove that the dialog opened, so
    // its caption is captured too.
    ConfigureWith(Choose(-1, &offered, &caption));
    EXPECT_EQ(offered, Texts{});
    EXPECT_EQ(caption, "Configuration d'un jeu de configuration");
    EXPECT_EQ(Records(), "0");
}

TEST_F(SetEditing, ValuesChosenThenKeptOnlyByOk)
{
    // With the set declared, Configure asks for the set, then the subset, and then opens the
    // parameter dialog.
    Declare();
    std::vector<std::string> sets, subsets;
    const int consultations = TableRow("Consultations");

    // Annuler after changes: nothing kept, nothing stored.
    ConfigureWith(Choose(0, &sets), Choose(0, &subsets), SetDialog([&](ConfigurableSet::Dialog* dialog) {
                      // The lambda runs in place of the modal loop, and the value it returns is
                      // the dialog's result, so wxID_CANCEL here plays the Annuler button.
                      EXPECT_EQ(dialog->GetTitle().ToStdString(), "Edition du jeu de configuration");
                      EXPECT_EQ(Column(dialog, 0), (Texts{"Table cible", "Champ cible", "Entree cible"}));
                      EXPECT_EQ(Column(dialog, 1), (Texts{"N/A", "N/A", "N/A"}));
                      // This nested hook is newer than the one in ConfigureWith and is asked
                      // first, so its answers do not use up the outer list.
                      wxTEST_DIALOG(GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, 1), Choose(consultations));
                      // The grid shows the choice at once, before OK, which is why the parameter
                      // in memory has to be checked separately after the cancel.
                      EXPECT_EQ(Column(dialog, 1)[0], "Consultations");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(sets, Texts{"Export"});
    EXPECT_EQ(subsets, Texts{"Par defaut"});
    EXPECT_EQ(ConfigurableSet::GetTableParameter(kSet, kSubset, ConfigurableSetEntryId::From(0)),
              Configuration::INVALID_TABLE_ID);
    EXPECT_EQ(Records(), "0");

    // OK: the three values, then one record; a second OK rewrites the same record.
    auto choose = [&](ConfigurableSet::Dialog* dialog) {
        {
            // The braces end this guard before the next step, which does open a dialog.
            guitest::NoDialog none;
            GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, 0);  // a name: nothing
        }
        wxTEST_DIALOG(GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 0, 1), Choose(consultations));
        // Cancelling the field's table opens no field choice and changes nothing.
        wxTEST_DIALOG(GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 1, 1), Choose(-1));
        EXPECT_EQ(Column(dialog, 1)[1], "N/A");
        wxTEST_DIALOG(GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 1, 1), Choose(consultations), Choose(0));
        // An entry takes three choices: table, value-list field, entry. Index 0 leads to "Type"
        // here, whereas for the field parameter above index 0 was "Motif"; entry 1 is "Controle".
        wxTEST_DIALOG(GridClick(dialog, wxEVT_GRID_CELL_LEFT_DCLICK, 2, 1), Choose(consultations), Choose(0),
                      Choose(1));
        // A field is shown with its table's name in front, an entry by its own name alone.
        EXPECT_EQ(Column(dialog, 1), (Texts{"Consultations", "Consultations : Motif", "Controle"}));
        return wxID_OK;
    };
    ConfigureWith(Choose(0), Choose(0), SetDialog(choose));
    EXPECT_EQ(Records(), "1");
    EXPECT_EQ(ConfigurableSet::GetTableParameter(kSet, kSubset, ConfigurableSetEntryId::From(0)), TableId::From(3));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TableId=-1020 AND SubTableId=-1"), "1");
    // The record carries the ids of the set and subset (40 and 2) as text, followed by their two
    // names.
    EXPECT_EQ(One("SELECT TextEntries_0 || '|' || TextEntries_1 || '|' || TextEntries_2 || '|' || TextEntries_3 FROM "
                  "ConfigurableWindowTableDataText WHERE TableId=-1020"),
              "40|2|Export|Par defaut");
    // The id is kept because a count of one could not tell an update from a delete followed by an
    // insert.
    const DbId record = ConfigurableSet::GetSubset(kSet, kSubset).recordId;

    ConfigureWith(Choose(0), Choose(0), SetDialog([](ConfigurableSet::Dialog* dialog) {
                      EXPECT_EQ(Column(dialog, 1), (Texts{"Consultations", "Consultations : Motif", "Controle"}));
                      return wxID_OK;
                  }));
    EXPECT_EQ(Records(), "1");
    EXPECT_EQ(ConfigurableSet::GetSubset(kSet, kSubset).recordId, record);

    // A fresh run reads the stored values back.
    MyStaticInitialisator::Reset();
    TablesConfigurator::InstallMaskedTablesHook();
    Declare();
    ConfigureWith(Choose(0), Choose(0), SetDialog([](ConfigurableSet::Dialog* dialog) {
                      EXPECT_EQ(Column(dialog, 1), (Texts{"Consultations", "Consultations : Motif", "Controle"}));
                      return wxID_CANCEL;
                  }));
}

TEST_F(SetEditing, AnUnknownTypeIsRefused)
{
    MyArray<MyString> names;
    names.AddElement(MyString("%s", "Etrange"));
    MyArray<uint32_t> types;
    // Type 7 is none of the declared parameter types. One name, one type and one value keep the
    // three lists the same length, so the type is the only thing wrong.
    types.AddElement(7);
    MyArray<ConfigurableSet::Parameter_t> list;
    list.AddElement(ConfigurableSet::Parameter_t::Unset(7));
    try {
        // The dialog builds its content while it is being constructed, so the exception leaves the
        // constructor and no dialog has to be shown.
        ConfigurableSet::Dialog dialog(nullptr, names, types, list);
        ADD_FAILURE() << "nothing raised";
    } catch (const MyException& error) {
        EXPECT_EQ(std::string(error.GetDescription().GetCString()), "Unkown type");
        EXPECT_EQ(std::string(error.GetFunctionName().GetCString()), "ReconstructContent");
    }
}

}  // namespace
