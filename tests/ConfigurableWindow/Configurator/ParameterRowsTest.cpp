// The parameter rows and their owned callbacks, the masked tables with the start-up call, and
// the entry points of the design dialogs before and after their registration.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Configurator/SelectorConfigurator.h"
#include "ConfigurableWindow/src/Configurator/TableAssociatedValueEditor.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using ConfigurableWindow::ConfigurableSet;
using ConfigurableWindow::CustomSelector;
using ConfigurableWindow::DesignDialogs;
using ConfigurableWindow::DesignDialogs_t;
using ConfigurableWindow::SelectorConfigurator;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableAssociatedValueEditor;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TablesConfigurator;
using ConfigurableWindow::TableValueId;
using ConfigurableWindow::ViewConfigurator;
using ConfigurableWindow::WindowId;
using Entry = ViewConfigurator::ParameterEntry_t;

std::string ParameterText(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// User data that counts its live copies: one per callback clone alive.
struct Counted {
    static int& live()
    {
        static int count = 0;
        return count;
    }
    std::string tag;
    explicit Counted(std::string tag) : tag(std::move(tag)) { ++live(); }
    Counted(const Counted& other) : tag(other.tag) { ++live(); }
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live(); }
};

void Choose(const CustomSelector::SelectionData_t& data, Counted& counted)
{
    data.chosen = true;
    data.value = MyString("%s", counted.tag.c_str());
}

void Show(const CustomSelector::DisplayStringData_t& data, Counted& counted)
{
    data.displayText = MyString("%s", (counted.tag + ":" + ParameterText(data.value)).c_str());
}

Entry CustomRow(const std::string& tag)
{
    return Entry::Custom(MyString("%s", "Action"), MyString("%s", "v"),
                         Callback<CustomSelector::SelectionData_t>(&Choose, Counted(tag)),
                         Callback<CustomSelector::DisplayStringData_t>(&Show, Counted(tag)));
}

std::string Selected(const Entry& entry)
{
    CustomSelector::SelectionData_t data(nullptr, MyString("%s", "old"));
    entry.selectionCallback(data);
    return (data.chosen ? "chosen " : "") + ParameterText(data.value);
}

std::string Shown(const Entry& entry)
{
    CustomSelector::DisplayStringData_t data(MyString("%s", "v"));
    entry.displayCallback(data);
    return ParameterText(data.displayText);
}

TEST(ParameterRows, CallbacksAreClonedReplacedAndDeletedWithTheirRow)
{
    ASSERT_EQ(Counted::live(), 0);
    {
        Entry first = CustomRow("a");
        EXPECT_EQ(Counted::live(), 2);
        EXPECT_EQ(Selected(first), "chosen a");
        EXPECT_EQ(Shown(first), "a:v");

        // A copy owns clones: it still works once the original is gone.
        Entry* original = new Entry(CustomRow("b"));
        Entry copy(*original);
        EXPECT_EQ(Counted::live(), 6);
        delete original;
        EXPECT_EQ(Counted::live(), 4);
        EXPECT_EQ(Selected(copy), "chosen b");

        // Assignment replaces: the former callbacks are deleted, the new ones cloned.
        copy = first;
        EXPECT_EQ(Counted::live(), 4);
        EXPECT_EQ(Shown(copy), "a:v");
        copy = copy;
        EXPECT_EQ(Counted::live(), 4);
        copy = Entry::Text(MyString("%s", "Nom"), MyString("%s", "x"));
        EXPECT_TRUE(copy.selectionCallback.IsEmpty());
        EXPECT_EQ(Counted::live(), 2);

        // Arrays of rows: added rows are copies; a changed shared block is copied row by row.
        MyArray<Entry> rows;
        rows.AddElement(first);
        rows.AddElement(CustomRow("c"));
        EXPECT_EQ(Counted::live(), 6);
        MyArray<Entry> shared = rows;
        shared.GetElement(1) = Entry::Boolean(MyString("%s", "Visible"), true);
        EXPECT_EQ(Counted::live(), 8);
        EXPECT_EQ(Selected(rows.GetElement(1)), "chosen c");
        rows.Clear();
        EXPECT_EQ(Counted::live(), 4);
    }
    EXPECT_EQ(Counted::live(), 0);
}

TEST(ParameterRows, MakersSetTheKindAndItsMembers)
{
    MyArray<wxString> choices;
    choices.AddElement("Gauche");
    choices.AddElement("Droite");
    const Entry choice = Entry::Choice(MyString("%s", "Position"), choices, MyString("%s", "Droite"));
    EXPECT_EQ(choice.kind, ViewConfigurator::PARAMETER_CHOICE);
    EXPECT_EQ(choice.choices.GetSize(), 2u);
    EXPECT_EQ(ParameterText(choice.value.text), "Droite");

    const Entry number = Entry::Number(MyString("%s", "Largeur"), 5, 1, 10);
    EXPECT_EQ(number.kind, ViewConfigurator::PARAMETER_NUMBER);
    EXPECT_EQ(number.value.number, 5);
    EXPECT_EQ(number.minimum, 1);
    EXPECT_EQ(number.maximum, 10);

    int window = 0;
    const Entry script = Entry::LuaScript(MyString("%s", "Script"), MyString(), MyString("%s", "-- aide"), nullptr,
                                          nullptr, reinterpret_cast<wxWindow*>(&window));
    EXPECT_EQ(script.kind, ViewConfigurator::PARAMETER_LUA_SCRIPT);
    EXPECT_EQ(ParameterText(script.value.defaultScript), "-- aide");
    EXPECT_EQ(script.luaFurtherWindow, reinterpret_cast<wxWindow*>(&window));

    MyArray<ConfigurableWindow::FieldSelector::AdditionalTableInfo_t> additional;
    additional.AddElement({MyString("%s", "Adresse"), TableId::From(5)});
    MyArray<ConfigurableWindow::ConfigurableStringConfiguration::Entry_t> entries(1);
    entries.AddElement({});
    const Entry text = Entry::ConfigurableString(MyString("%s", "Texte"), entries, TableId::From(3), additional);
    EXPECT_EQ(text.kind, ViewConfigurator::PARAMETER_CONFIGURABLE_STRING);
    EXPECT_EQ(text.stringTable, TableId::From(3));
    EXPECT_EQ(text.additionalTables.GetSize(), 1u);
    EXPECT_EQ(text.value.stringEntries.GetElement(0).kind, 0u);
    EXPECT_FALSE(text.value.stringEntries.GetElement(0).field.valid);
    EXPECT_EQ(text.value.stringEntries.GetElement(0).formula.GetCapacity(), 100u);

    // A fresh value: the table id 0 and a field selection without a table.
    const ViewConfigurator::ParameterValue_t value;
    EXPECT_EQ(value.tableId, TableId::From(0));
    EXPECT_EQ(value.fieldSelection.table, ConfigurableWindow::Configuration::INVALID_TABLE_ID);

    const Entry noCallbacks = Entry::Custom(MyString("%s", "Action"), MyString(), {}, {});
    EXPECT_EQ(noCallbacks.kind, ViewConfigurator::PARAMETER_CUSTOM);
    EXPECT_TRUE(noCallbacks.selectionCallback.IsEmpty());
    EXPECT_TRUE(noCallbacks.displayCallback.IsEmpty());
}

TEST(MaskedTables, AddingTwiceAndRemovingAnAbsentTableChangeNothing)
{
    const TableId icons = TableId::From(-1003);
    TablesConfigurator::RemoveFromMaskedTables(icons);
    EXPECT_FALSE(TablesConfigurator::IsMaskedTable(icons));
    TablesConfigurator::AppendToMaskedTables(icons);
    TablesConfigurator::AppendToMaskedTables(icons);
    EXPECT_TRUE(TablesConfigurator::IsMaskedTable(icons));
    TablesConfigurator::RemoveFromMaskedTables(icons);
    EXPECT_FALSE(TablesConfigurator::IsMaskedTable(icons));
    EXPECT_NO_THROW(TablesConfigurator::RemoveFromMaskedTables(icons));
}

class MaskedSetTable : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        previousHook = ConfigurableSet::SetMaskTableHook(nullptr);
        TablesConfigurator::RemoveFromMaskedTables(ConfigurableSet::TABLE_ID);
    }
    void TearDown() override
    {
        ConfigurableSet::SetMaskTableHook(previousHook);
        FacadeTest::TearDown();
    }
    // The first use of the sets builds their registry.
    static void BuildSets()
    {
        MyArray<uint32_t> types;
        types.AddElement(0);
        MyArray<MyString> names;
        names.AddElement(MyString("%s", "Table"));
        ConfigurableSet::RegisterSet(ConfigurableWindow::ConfigurableSetId::From(5),
                                     ConfigurableWindow::ConfigurableSetSubsetId::From(1), MyString("%s", "Jeu"),
                                     MyString("%s", "Sous-jeu"), types, names);
    }
    ConfigurableSet::MaskTableHook_t previousHook = nullptr;
};

TEST_F(MaskedSetTable, MaskedWhetherTheSetsStartBeforeOrAfterTheStartUpCall)
{
    // After: the sets' own start masks their table through the hook.
    TablesConfigurator::InstallMaskedTablesHook();
    TablesConfigurator::RemoveFromMaskedTables(ConfigurableSet::TABLE_ID);
    BuildSets();
    EXPECT_TRUE(TablesConfigurator::IsMaskedTable(ConfigurableSet::TABLE_ID));

    // Before: a set built without the hook is masked by the call itself.
    ConfigurableSet::SetMaskTableHook(nullptr);
    TablesConfigurator::RemoveFromMaskedTables(ConfigurableSet::TABLE_ID);
    MyStaticInitialisator::Reset();
    BuildSets();
    EXPECT_FALSE(TablesConfigurator::IsMaskedTable(ConfigurableSet::TABLE_ID));
    TablesConfigurator::InstallMaskedTablesHook();
    EXPECT_TRUE(TablesConfigurator::IsMaskedTable(ConfigurableSet::TABLE_ID));
}

class EntryPoints : public ::testing::Test {
protected:
    void TearDown() override { DesignDialogs::Register(DesignDialogs_t()); }
};

TEST_F(EntryPoints, CancelResultsUntilRegisteredThenForwarded)
{
    const WindowId window = WindowId::From(4);
    DbId out(17);
    EXPECT_FALSE(ViewConfigurator::Create(nullptr, window, out));
    EXPECT_EQ(out.GetId(), DbId::INVALID_ID);
    EXPECT_EQ(out.GetBackupVersion(), DbId::INVALID_ID);
    out = DbId(17);
    EXPECT_FALSE(ViewConfigurator::Copy(nullptr, window, DbId(3), out));
    EXPECT_EQ(out.GetId(), DbId::INVALID_ID);
    EXPECT_NO_THROW(ViewConfigurator::Edit(nullptr, window, DbId(3)));
    EXPECT_NO_THROW(TablesConfigurator::Edit(nullptr));
    EXPECT_NO_THROW(SelectorConfigurator::EditSelectors(nullptr));
    EXPECT_NO_THROW(TableAssociatedValueEditor::Edit(nullptr, MyString(), TableId::From(3), SubTableId::From(0),
                                                     SubTableIndex::From(1), TableValueId::From(2)));
    EXPECT_NO_THROW(ConfigurableSet::Configure(nullptr));

    std::vector<std::string> calls;
    DesignDialogs_t dialogs;
    dialogs.createView = [&](wxWindow*, const WindowId& w, DbId& id) {
        calls.push_back("create " + std::to_string(w.Val()));
        id = DbId(30);
        return true;
    };
    dialogs.copyView = [&](wxWindow*, const WindowId&, const DbId& source, DbId& id) {
        calls.push_back("copy " + std::to_string(source.GetId()));
        id = DbId(5);  // a refusal still gives the cancel identity
        return false;
    };
    dialogs.editView = [&](wxWindow*, const WindowId&, const DbId& id) { calls.push_back("edit " + std::to_string(id.GetId())); };
    dialogs.editTables = [&](wxWindow*) { calls.push_back("tables"); };
    dialogs.editSelectors = [&](wxWindow*) { calls.push_back("selectors"); };
    dialogs.editAssociatedValues = [&](wxWindow*, const MyString& title, const TableId& t, const SubTableId&,
                                       const SubTableIndex& i, const TableValueId& v) {
        calls.push_back("values " + ParameterText(title) + " " + std::to_string(t.Val()) + " " + std::to_string(i.Val()) + " " +
                        std::to_string(v.Val()));
    };
    dialogs.configureSets = [&](wxWindow*) { calls.push_back("sets"); };
    const DesignDialogs_t former = DesignDialogs::Register(dialogs);
    EXPECT_FALSE(former.createView);

    EXPECT_TRUE(ViewConfigurator::Create(nullptr, window, out));
    EXPECT_EQ(out.GetId(), 30);
    EXPECT_FALSE(ViewConfigurator::Copy(nullptr, window, DbId(3), out));
    EXPECT_EQ(out.GetId(), DbId::INVALID_ID);
    ViewConfigurator::Edit(nullptr, window, DbId(8));
    TablesConfigurator::Edit(nullptr);
    SelectorConfigurator::EditSelectors(nullptr);
    TableAssociatedValueEditor::Edit(nullptr, MyString("%s", "Titre"), TableId::From(3), SubTableId::From(0),
                                     SubTableIndex::From(1), TableValueId::From(2));
    ConfigurableSet::Configure(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"create 4", "copy 3", "edit 8", "tables", "selectors",
                                               "values Titre 3 1 2", "sets"}));
}

}  // namespace
