#pragma once

// What the to-many entry's tests share: the tested tables, and the relations and links between
// the field entries' card table (the source) and its sibling table 4 (the target), written
// through the facades of the mode in force.

#include <string>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultInterface.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyString.h"

namespace xtomanytest {

// The source and target tables of the tested relation.
inline const ConfigurableWindow::TableId kSource = ConfigurableWindow::TableId::From(3);
inline const ConfigurableWindow::TableId kTarget = ConfigurableWindow::TableId::From(4);
inline const ConfigurableWindow::RelationId kOneToMany = ConfigurableWindow::RelationId::From(70);
inline const ConfigurableWindow::RelationId kManyToMany = ConfigurableWindow::RelationId::From(71);

inline std::string S(const MyString& text)
{
    return text.GetCString();
}

// The entry's section as stored: the list's (version 45789 with `columns`, no menu entries, no
// scripts), then `settings` (their category when `tabbed`).
inline Buffer EntrySection(const ConfigurableWindow::GridCellFieldsSelector::DatabaseValue_t& columns,
                           const ConfigurableWindow::XToManyEntry::Parameters_t& settings, bool tabbed)
{
    Buffer section(100u);
    section << ConfigurableWindow::ListResultInterface::PARAMETERS_VERSION;
    ConfigurableWindow::GridCellFieldsSelector::FromDbValueToString(columns).Serialise(section);
    MyArray<Buffer>().Serialise(section);
    MyArray<MyString>().Serialise(section);
    for (int i = 0; i < 3; ++i)
        MyString().Serialise(section);
    settings.Serialise(section, tabbed);
    return section;
}

// The type row of relation `id` from kSource to kTarget.
inline void StoreRelation(const ConfigurableWindow::RelationId& id, const ConfigurableWindow::RelationType& type)
{
    ConfigurableWindowRelationTypeAccess row;
    row.SetRelationId(id);
    row.SetRelationType(type);
    row.SetTable1Id(kSource);
    row.SetTable2Id(kTarget);
    row.Save(true);
}

// A stored record of the target table named `name` (the name slot of the card table's type)
// with the category `category` when one is given.
inline DbId StoreTarget(const char* name, const DbId& category = DbId(DbId::NEW_ID))
{
    using ConfigurableWindow::SubTableId;
    using ConfigurableWindow::SubTableIndex;
    ConfigurableWindowDataAccess record(kTarget, DbId(DbId::NEW_ID), false);
    record.SetTextEntries(MyString("%s", name), SubTableId::From(0), SubTableIndex::From(0));
    if (!(category == DbId::NEW_ID))
        record.SetTableEntries(category, SubTableId::From(0), SubTableIndex::From(0));
    record.Save(true, false);
    return record.GetConfigurableWindowData();
}

inline DbId StoreLink(const ConfigurableWindow::RelationId& relation, const DbId& source, const DbId& target)
{
    ConfigurableWindowRelationDataAccess link;
    link.SetRelationId(relation);
    link.SetTable1(source);
    link.SetTable2(target);
    link.Save(true);
    return link.GetConfigurableWindowRelationDataID();
}

// The (source, target) local ids of every link of `relation`, in storage order.
inline std::vector<std::pair<int32_t, int32_t>> LinkEnds(const ConfigurableWindow::RelationId& relation)
{
    using Key = ConfigurableWindow::ListResultInterface::ResultCollection;
    std::vector<std::pair<int32_t, int32_t>> ends;
    const auto links = ConfigurableWindowRelationDataAccess::GetAll(relation);
    for (uint32_t i = 0; i < links.GetSize(); ++i)
        ends.emplace_back(Key::IndexKey(links.GetElement(i).Table1).GetId(), Key::IndexKey(links.GetElement(i).Table2).GetId());
    return ends;
}

// The link step's record for linking a target row to `handled`, asking "Remplacer" / "Deja
// liee" when `confirm`.
inline ConfigurableWindow::XToManyEntry::AddCallback_t LinkStep(const ConfigurableWindow::RelationId& relation,
                                                                const DbId& handled, bool single, bool confirm)
{
    using ConfigurableWindow::ConfigurableStringConfiguration;
    ConfigurableWindow::XToManyEntry::AddCallback_t record;
    record.relation = relation;
    record.handledRecord = handled;
    record.singleLink = single;
    record.confirmReplacement = confirm;
    record.replacementTitle.AddElement(ConfigurableStringConfiguration::Entry_t::OfText(MyString("Remplacer")));
    record.replacementMessage.AddElement(ConfigurableStringConfiguration::Entry_t::OfText(MyString("Deja liee")));
    record.targetTable = kTarget;
    record.sourceTable = kSource;
    return record;
}

// The entry on `relation` in the opened window `window`, with the stored DisplayData
// `displayData`, built as the window's factory builds it; null when the section is refused.
inline ConfigurableWindow::XToManyEntry* BuildEntry(ConfigurableWindow::ConfigurableWindow& window,
                                                    const ConfigurableWindow::RelationId& relation,
                                                    const Buffer& displayData, bool tabbed)
{
    namespace CW = ConfigurableWindow;
    CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t row;
    row.Id = DbId(DbId::NEW_ID);
    row.TableLinkEntryType = tabbed ? CW::TableLinkElement::TabbedXToManyType : CW::TableLinkElement::NormalXToManyType;
    row.FieldRelationPath = CW::RelationPath();
    row.FieldRelationId = relation;
    row.DisplayOrder = Int32(0);
    row.DisplayData = displayData;
    CW::SelectedEntryWindow* selected = window.GetSelectedEntryWindow();
    CW::TableLinkElement* made =
        tabbed ? CW::XToManyEntry::InstanciateTabbed(selected, nullptr, selected, row, row.TableLinkEntryType)
               : CW::XToManyEntry::InstanciateNormal(selected, nullptr, selected, row, row.TableLinkEntryType);
    auto* entry = dynamic_cast<CW::XToManyEntry*>(made);
    if (entry != nullptr)
        entry->SetSize(500, 300);
    return entry;
}

}  // namespace xtomanytest
