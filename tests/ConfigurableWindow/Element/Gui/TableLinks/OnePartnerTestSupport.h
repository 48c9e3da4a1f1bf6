#pragma once

// What the one-partner relation entries' tests stand on: the field entries' world (a real
// "Tulvo.db3" from the packaged script, the card table 3 with its ordinary and search windows
// opened through GetInstance), plus a target table of five records (table 4, "Autres") with a
// search window, an empty table (5, "Vides") and one relation of each one-partner type between
// the cards and them:
//   kGroup      0..1 -> *  Autres -> Fiches  (zero-or-one-to-X on a card, kind -7)
//   kAnnex      1 -> 0..1  Fiches -> Annexes (X-to-zero-or-one on a card, kind -10; a table of
//                          its own, since with kManager it would close a cycle of dependencies)
//   kManager    1 -> *     Autres -> Fiches  (one-to-X on a card, kinds -4 and -8)
//   kVoid       1 -> *     Vides  -> Fiches  (one-to-X over an empty table; stored only by the
//                          tests that use it, since no new card could be saved without its
//                          parent in the empty table)
// A test adds its entry with AddLink, then opens a card window.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/modalhook.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntry.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace onepartnertest {

namespace CW = ConfigurableWindow;
using entrytest::Blob;
using entrytest::Cut;
using entrytest::S;

inline const CW::TableId kTargets = CW::TableId::From(4);
inline const CW::TableId kEmpty = CW::TableId::From(5);
inline const CW::TableId kAnnexes = CW::TableId::From(6);
inline const CW::RelationId kGroup = CW::RelationId::From(30);
inline const CW::RelationId kAnnex = CW::RelationId::From(31);
inline const CW::RelationId kManager = CW::RelationId::From(32);
inline const CW::RelationId kVoid = CW::RelationId::From(33);
inline const CW::WindowId kTargetSearch = CW::WindowId::From(62);
inline const CW::WindowId kTargetRecord = CW::WindowId::From(63);

// A display string of the name field of the record it shows (the target table's "Nom"), for
// a string whose parent table is the target table (optional links) or that is evaluated on
// the target record's own handler (the choice list).
inline MyArray<CW::ConfigurableStringConfiguration::Entry_t> NameOfTarget(const CW::TableId& table = kTargets)
{
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> entries(50u);
    entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfField(
        CW::Configuration::FieldEntry_t(CW::RelationPath(), CW::Configuration::TextFieldType, table,
                                        entrytest::kName.Sub(), entrytest::kName.Index())));
    return entries;
}

// The display string of a one-to-X text entry: the partner's name read along its path.
inline MyArray<CW::ConfigurableStringConfiguration::Entry_t> NameAlong(const CW::RelationPath& path)
{
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> entries(50u);
    entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfField(CW::Configuration::FieldEntry_t(
        path, CW::Configuration::TextFieldType, kTargets, entrytest::kName.Sub(), entrytest::kName.Index())));
    return entries;
}

inline CW::RelationPath Backward(const CW::RelationId& relation)
{
    CW::RelationPath path;
    path.AddElement(CW::RelationPathStep_t(relation, false));
    return path;
}

// A target window switched on, on `view`, as a dialog.
inline CW::TargetWindow Target(const char* name, const CW::TableId& table, bool forSearch, const CW::WindowId& view)
{
    CW::TargetWindow target(MyString("%s", name), table, forSearch, true,
                            MyArray<CW::FieldSelector::AdditionalTableInfo_t>(), CW::TargetWindow::DIALOG_TYPE, view,
                            MyArray<CW::ConfigurableStringConfiguration::Entry_t>());
    CW::ViewConfigurator::ParameterValue_t on;
    on.flag = true;
    uint32_t index = 0;
    target.SetParameter(index, on);
    return target;
}
inline CW::TargetWindow Unused(const char* name, const CW::TableId& table, bool forSearch)
{
    return CW::TargetWindow(MyString("%s", name), table, forSearch, true,
                            MyArray<CW::FieldSelector::AdditionalTableInfo_t>(), CW::TargetWindow::DIALOG_TYPE,
                            CW::Configuration::INVALID_WINDOW_ID, MyArray<CW::ConfigurableStringConfiguration::Entry_t>());
}

// The text form's section.
struct TextSection {
    CW::TargetWindow selection = Unused("Selection", kTargets, true);
    CW::TargetWindow creation = Unused("Creation", kTargets, false);
    CW::TargetWindow edition = Unused("Edition", kTargets, false);
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> display;
    bool canSelectIfExists = true;

    Buffer Write() const
    {
        Buffer section(100u);
        CW::ZeroOrOneToXEntryTxtBase::WriteParameters(section, selection, creation, edition, display,
                                                      canSelectIfExists);
        return section;
    }
};

// The choice form's section.
inline Buffer ChoiceSection(const MyArray<CW::ConfigurableStringConfiguration::Entry_t>& display)
{
    Buffer section(100u);
    section << CW::ZeroOrOneToXEntryChoiceBase::CONFIGURATION_VERSION;
    display.Serialise(section);
    return section;
}

// Answers a message box with OK, keeping "<caption>|<message>" in `text`.
inline dialoganswers::Drive<wxMessageDialog> KeepMessage(std::string& text)
{
    return dialoganswers::Drive<wxMessageDialog>([&text](wxMessageDialog* dialog) {
        text = dialog->GetTitle().ToStdString() + "|" + dialog->GetMessage().ToStdString();
        return static_cast<int>(wxID_OK);
    });
}

// Drives the modal dialogs shown while it lives, in order: a step runs inside the dialog's
// own modal loop (the dialog really shows). Any dialog beyond the steps fails the test and is
// cancelled.
class RunModal : public wxModalDialogHook {
public:
    RunModal() { Register(); }
    ~RunModal() override
    {
        Unregister();
        EXPECT_TRUE(steps.empty()) << steps.size() << " dialog(s) never shown";
    }
    RunModal& Then(std::function<void(wxDialog*)> step)
    {
        steps.push_back(std::move(step));
        return *this;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (steps.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog->GetTitle().ToStdString();
            return wxID_CANCEL;
        }
        std::function<void(wxDialog*)> step = std::move(steps.front());
        steps.erase(steps.begin());
        dialog->CallAfter([dialog, step] { step(dialog); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<std::function<void(wxDialog*)>> steps;
};

class OnePartnerTest : public entrytest::EntryTest {
protected:
    void SetUp() override
    {
        entrytest::EntryTest::SetUp();
        const std::vector<ConfiguredTableTypes::Field> fields{
            {entrytest::kName.bank, 0, 0, "Nom", entrytest::kName.type}};
        const ConfiguredTableTypes::Layout layout{{0, 1}, {0, 1}, {0, 1}, {0, 1}};
        ConfiguredTableTypes::Store(kEmpty.Val(), "Vides", layout, fields);
        ConfiguredTableTypes::Store(kAnnexes.Val(), "Annexes", layout, fields);
        StoreRelation(kGroup, CW::TableRelation::ZeroOrOneToMany, kTargets, entrytest::kCards, "Groupe");
        StoreRelation(kAnnex, CW::TableRelation::OneToZeroOrOne, entrytest::kCards, kAnnexes, "Annexe");
        StoreRelation(kManager, CW::TableRelation::OneToMany, kTargets, entrytest::kCards, "Responsable");
        for (const CW::TableId& table : {kTargets, kAnnexes}) {
            for (const char* name : {"Echo", "Alpha", "Delta", "Charlie", "Bravo"}) {
                ConfigurableWindowDataAccess record(table, DbId(DbId::NEW_ID), false);
                record.SetTextEntries(MyString("%s", name), entrytest::kName.Sub(), entrytest::kName.Index());
                record.Save(true, false);
                (table == kTargets ? targets : annexes).push_back(record.GetConfigurableWindowData());
            }
        }
        // A search window and a record window on the targets.
        CW::SelectedEntryWindow::Config_t view;
        const DbId searchView = viewdef::StoreView(kTargetSearch.Val(), viewdef::ViewBlob("Vue", view));
        const DbId recordView = viewdef::StoreView(kTargetRecord.Val(), viewdef::ViewBlob("Vue", view));
        entrytest::StoreWindowType(kTargetSearch, "Recherche d'autres", true, searchView, kTargets);
        entrytest::StoreWindowType(kTargetRecord, "Autre", false, recordView, kTargets);
    }

    static void StoreRelation(const CW::RelationId& id, const CW::RelationType& type, const CW::TableId& from,
                              const CW::TableId& to, const char* toName)
    {
        ConfigurableWindowRelationTypeAccess row;
        row.SetRelationId(id);
        row.SetRelationType(type);
        row.SetTable1Id(from);
        row.SetTable2Id(to);
        row.SetRelationFromName(MyString("De %s", toName));
        row.SetRelationToName(MyString("%s", toName));
        row.Save(true);
    }
    static void StoreVoidRelation()
    {
        StoreRelation(kVoid, CW::TableRelation::OneToMany, kEmpty, entrytest::kCards, "Vide");
    }

    // A relation entry of `type` for `relation` at the top level of the card window, in place
    // of the one added before (the opened window is closed first).
    DbId AddLink(const CW::TableLinkEntryType& type, const CW::RelationId& relation, const Buffer& blob)
    {
        Close();
        for (const DbId& added : linkRows)
            ConfigurableWindowTableLinkEntryAccess(added, false).Remove();
        linkRows.clear();
        ConfigurableWindowTableLinkEntryAccess row;
        row.SetWindowEntryID(ordinaryView);
        row.SetParentGUISizerID(DbId(DbId::NEW_ID));
        row.SetTableLinkEntryType(type);
        row.SetFieldRelationPath(CW::RelationPath());
        row.SetFieldRelationId(relation);
        row.SetDisplayOrder(Int32(100));
        row.SetDisplayData(blob);
        row.Save(true);
        linkRows.push_back(row.GetConfigurableWindowTableLinkEntryID());
        return linkRows.back();
    }
    DbId Link(const CW::RelationId& relation, const DbId& table1, const DbId& table2)
    {
        ConfigurableWindowRelationDataAccess link;
        link.SetRelationId(relation);
        link.SetTable1(table1);
        link.SetTable2(table2);
        link.Save(true);
        return link.GetConfigurableWindowRelationDataID();
    }
    // The link rows of `relation`, each as "<table-1 name>-<table-2 name>", sorted.
    std::vector<std::string> Links(const CW::RelationId& relation)
    {
        std::vector<std::string> out;
        const auto rows = ConfigurableWindowRelationDataAccess::GetAll(relation);
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(NameOf(rows.GetElement(i).Table1) + "-" + NameOf(rows.GetElement(i).Table2));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The name of a stored card or target ("?" when none can be read).
    std::string NameOf(const DbId& record)
    {
        for (const CW::TableId& table : {entrytest::kCards, kTargets, kAnnexes}) {
            try {
                ConfigurableWindowDataAccess fresh(table, record, true);
                if (fresh.GetConfigurableWindowData() == DbId::NEW_ID)
                    continue;
                return S(fresh.GetTextEntries(entrytest::kName.Sub(), entrytest::kName.Index()));
            } catch (const MyException&) {
            }
        }
        return "?";
    }
    // How many records `table` holds.
    size_t Count(const CW::TableId& table)
    {
        return CW::SearchCriterions(table).PerformSearch(true).GetSize();
    }
    // A new stored card named `name`.
    DbId Card(const char* name) { return StoreCard({{entrytest::kName, name}}); }

    // The five records of the target table and of the annexes: "Echo", "Alpha", "Delta",
    // "Charlie", "Bravo", in storing order.
    std::vector<DbId> targets;
    std::vector<DbId> annexes;

private:
    std::vector<DbId> linkRows;
};

}  // namespace onepartnertest
