/*
 * Stores the rows that the tests of special elements open their windows on. SetUp lets the base
 * fixture build its world first, then adds the relation, a view with one text entry, a window type
 * using that view and a record linked to the base fixture's card. ToOther walks that same relation
 * from the card, and AddSpecial puts one more element row on a view.
 */
#include "tests/ConfigurableWindow/Element/Gui/Specials/SpecialElementTestSupport.h"

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace specialtest {

namespace {
// Shared by all tests of the run and never reset. Starting at 1000 keeps the special rows after
// the text entry, which SetUp stores with order 0.
int32_t specialOrder = 1000;
}

CW::RelationPath ToOther()
{
    CW::RelationPath path;
    path.AddElement(CW::RelationPathStep_t(kOthersOfCards, false));
    return path;
}

// The new sizer id leaves the row without a parent sizer, which puts it at the top level of the
// view.
DbId AddSpecial(const DbId& view, const CW::SpecialEntryType& kind, const Buffer& blob)
{
    ConfigurableWindowGUISpecialEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(DbId(DbId::NEW_ID));
    row.SetSpecialEntryType(kind);
    row.SetDisplayOrder(Int32(specialOrder++));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowGUISpecialEntryID();
}

void SpecialTest::SetUp()
{
    entrytest::EntryTest::SetUp();
    ConfigurableWindowRelationTypeAccess relation;
    relation.SetRelationId(kOthersOfCards);
    relation.SetRelationType(CW::TableRelation::OneToMany);
    relation.SetTable1Id(entrytest::kOtherTable);
    relation.SetTable2Id(entrytest::kCards);
    relation.Save(true);

    CW::SelectedEntryWindow::Config_t view;
    // The view comes first because both the window type and the entry row refer to its id.
    othersView = viewdef::StoreView(kOthers.Val(), viewdef::ViewBlob("Vue", view));
    entrytest::StoreWindowType(kOthers, "Autre", false, othersView, entrytest::kOtherTable);
    ConfigurableWindowGUIEntryAccess entry;
    entry.SetWindowEntryID(othersView);
    entry.SetParentGUISizerID(DbId(DbId::NEW_ID));
    entry.SetNormalEntryType(CW::NormalGuiElement::TextType);
    entry.SetFieldRelationPath(CW::RelationPath());
    entry.SetFieldTableId(entrytest::kOtherTable);
    entry.SetFieldSubTableId(entrytest::kName.Sub());
    entry.SetFieldSubTableIndex(entrytest::kName.Index());
    entry.SetFieldType(entrytest::kName.type);
    entry.SetDisplayOrder(Int32(0));
    entry.SetDisplayData(entrytest::Blob("Nom de l'autre"));
    entry.Save(true);

    ConfigurableWindowDataAccess record(entrytest::kOtherTable, DbId(DbId::NEW_ID), false);
    record.SetTextEntries(MyString("Cabinet Sud"), entrytest::kName.Sub(), entrytest::kName.Index());
    record.Save(true, false);
    otherRecord = record.GetConfigurableWindowData();
    // The sides follow the relation type stored above: the "Autres" record is side 1 and the card
    // side 2. Swapping them would make the card the parent.
    ConfigurableWindowRelationDataAccess link;
    link.SetRelationId(kOthersOfCards);
    link.SetTable1(otherRecord);
    link.SetTable2(card);
    link.Save(true);
}

}  // namespace specialtest
