/*
 * Shows and writes the single partner of a record by working directly on relation rows. The lookup
 * by the record's own side gives a link row and a partner, which ShowLink puts on display; notices
 * about relation rows lead back to the same path. A pick by the user is held in `chosenPartner`
 * with `modified` set, then written in a transaction with its own keep and restore steps.
 * `ownSideIsTable1` decides throughout which column holds the record and which the partner.
 * Writing raises notices that change the displayed state midway, so the order of steps in the save
 * matters.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntry.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Callback.h"

namespace ConfigurableWindow {

ZeroOrOneToXEntry::ZeroOrOneToXEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                     const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                     TableLinkEntryType type, TableId own, TableId target, bool create,
                                     bool ownIsTable1, bool keepEdit)
    : ZeroOrOneToXEntryBase(window, configurator, parent, row, own, target, type, true, false,
                            DbId(DbId::INVALID_ID)),
      ZeroOrOneToXEntryTxtBase(window, configurator, parent, row, own, target, type, true, false,
                               DbId(DbId::INVALID_ID), keepEdit),
      linkRow(DbId::NEW_ID), associationCallback(CallbackHandler::INVALID_CALLBACK_ID), registered(false),
      modified(false), chosenPartner(DbId::NEW_ID), ownSideIsTable1(ownIsTable1)
{
    // Done in the body, once the bases and members exist: Create registers `this` and may update
    // the display. ChangeEntry is virtual, and called from here it runs this class's version.
    if (create)
        Create(row);
}

ZeroOrOneToXEntry::~ZeroOrOneToXEntry()
{
    // The registration holds a raw pointer to this object, so a notice arriving after destruction
    // would reach freed memory. An entry built without Create has nothing to unregister.
    if (registered)
        ConfigurableWindowRelationDataAccess::UnregisterClassCallback(associationCallback);
}

void ZeroOrOneToXEntry::Create(const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row)
{
    LoadConfiguration(row.DisplayData);
    // A second Create reloads the configuration and the link but keeps the first registration;
    // registering again would lose the earlier callback id, the only means to remove it.
    if (!registered) {
        associationCallback = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&AssociationTrampoline, this);
        registered = true;
    }
    ChangeEntry();
}

// --- kinds ---------------------------------------------------------------------------------------

TableLinkElement* ZeroOrOneToXEntry::Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                 SizerElement* parent,
                                                 const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                 TableLinkEntryType type, bool ownIsTable1)
{
    const auto types = ConfigurableWindowRelationTypeAccess::GetByRelationId(row.FieldRelationId);
    if (types.GetSize() == 0)
        return nullptr;
    // Only the first type row supplies the tables. For a row with Table1Id A and Table2Id B,
    // `ownIsTable1` gives own A and target B; otherwise own is B and target A.
    const auto& relationType = types.GetElement(0);
    const TableId own = ownIsTable1 ? relationType.Table1Id : relationType.Table2Id;
    const TableId target = ownIsTable1 ? relationType.Table2Id : relationType.Table1Id;
    return new ZeroOrOneToXEntry(window, configurator, parent, row, type, own, target, true, ownIsTable1, false);
}

TableLinkElement* ZeroOrOneToXEntry::InstanciateXToZeroOrOne(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableLinkEntryType type)
{
    return Instanciate(window, configurator, parent, row, type, true);
}

TableLinkElement* ZeroOrOneToXEntry::InstanciateZeroOrOneToX(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableLinkEntryType type)
{
    return Instanciate(window, configurator, parent, row, type, false);
}

bool ZeroOrOneToXEntry::SelectZeroOrOneToXType(wxWindow* parent, TableLinkEntryType& type)
{
    (void)parent;
    type = TableLinkElement::ZeroOrOneToXType;
    return true;
}

bool ZeroOrOneToXEntry::SelectXToZeroOrOneType(wxWindow* parent, TableLinkEntryType& type)
{
    (void)parent;
    type = TableLinkElement::XToZeroOrOneType;
    return true;
}

void ZeroOrOneToXEntry::HtmlGeneratorXToZeroOrOne(const HtmlGeneratorTableLinkElementData_t& data,
                                                  HtmlGeneratorGeneratedData_t& generated)
{
    // The configuration may have been read before, so it is rewound for the description to start
    // at its beginning.
    data.configuration.ResetSeekPosition();
    DescribeAsNotSupported(data.configuration, generated, "ZeroOrOneToXEntry");
}

void ZeroOrOneToXEntry::HtmlGeneratorZeroOrOneToX(const HtmlGeneratorTableLinkElementData_t& data,
                                                  HtmlGeneratorGeneratedData_t& generated)
{
    HtmlGeneratorXToZeroOrOne(data, generated);
}

// --- the link ------------------------------------------------------------------------------------

DbId ZeroOrOneToXEntry::RecordOrNew(bool checkAvailable)
{
    // The availability test is asked for only by ChangeEntry. Notices and saves skip it and work
    // with the current record whether or not its table is available.
    if (!HasRecords())
        return DbId(DbId::NEW_ID);
    if (checkAvailable && !ownerWindow->TableIsCurrentlyAvailable(GetHandledRelationPath(), ownTable))
        return DbId(DbId::NEW_ID);
    return CurrentRecord();
}

void ZeroOrOneToXEntry::ShowLink(const DbId& row, const DbId& partner)
{
    // `modified` is cleared after the display has moved, so whatever that move did, the link shown
    // counts as stored. `chosenPartner` is left alone, which lets a pick outlive the notices
    // raised while it is being written.
    linkRow = row;
    ChangeTargetWindow(partner);
    modified = false;
}

void ZeroOrOneToXEntry::ChangeEntry()
{
    const DbId record = RecordOrNew(true);
    if (record == DbId::NEW_ID) {
        ShowLink(DbId(DbId::NEW_ID), DbId(DbId::INVALID_ID));
        return;
    }
    // The record is looked up in its own column, and the partner is then taken from the opposite
    // one.
    const auto rows = ownSideIsTable1 ? ConfigurableWindowRelationDataAccess::GetByTable1(relation, record)
                                      : ConfigurableWindowRelationDataAccess::GetByTable2(relation, record);
    if (rows.GetSize() == 0) {
        ShowLink(DbId(DbId::NEW_ID), DbId(DbId::INVALID_ID));
        return;
    }
    // Several rows may exist for the record; the first returned is shown and the others are left
    // as they are.
    const auto& first = rows.GetElement(0);
    ShowLink(first.Id, ownSideIsTable1 ? first.Table2 : first.Table1);
}

void ZeroOrOneToXEntry::AssociationTrampoline(void* data, void* self)
{
    static_cast<ZeroOrOneToXEntry*>(self)->OnAssociationCallback(data, nullptr);
}

void ZeroOrOneToXEntry::OnAssociationCallback(void* data, void* userData)
{
    (void)userData;
    const auto& change = *static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data);
    // Decided before anything below can replace `linkRow`, since ShowLink and ChangeEntry both
    // overwrite it.
    const bool wasMine = IsStored(linkRow) && change.Id == linkRow;
    const DbId record = RecordOrNew(false);
    if (change.Kind == 0 || change.Kind == 1) {
        // The change record of a modification carries the former values: the stored row
        // says where the link stands now.
        DbId row = change.Id;
        const RelationId storedRelation = ConfigurableWindowRelationDataAccess::GetRelationId(row);
        const DbId table1 = ConfigurableWindowRelationDataAccess::GetTable1(row);
        const DbId table2 = ConfigurableWindowRelationDataAccess::GetTable2(row);
        const DbId mine = ownSideIsTable1 ? table1 : table2;
        const DbId other = ownSideIsTable1 ? table2 : table1;
        // Only a row of this relation that holds the current record is shown. With the record on
        // the table 1 side, a row joining 5 to 9 moves the display to 9 when the record is 5, and
        // is ignored for record 6 unless it was the row shown.
        if (storedRelation == relation && !(record == DbId::NEW_ID) && mine == record)
            ShowLink(change.Id, other);
        else if (wasMine)
            ChangeEntry();  // the shown link moved away: look for the record's link again
    } else if (change.Kind == 3 && wasMine) {
        // Here the row's columns are not read, only its id is compared, and the record's remaining
        // rows are searched afresh.
        ChangeEntry();
    }
}

void ZeroOrOneToXEntry::OnTargetWindowChanged(const DbId& target)
{
    // The pick is noted before the handler is looked for, so it stays pending even when there is
    // none to write it now.
    modified = true;
    chosenPartner = target;
    ConfigurableWindow* owner = ownerWindow->GetConfigurableWindow();
    ConfigurableWindowDataHandler* handler = owner != nullptr ? owner->GetDataHandler() : nullptr;
    if (handler == nullptr)
        return;
    // The record stored first (its save reports its own failure), then the link in a
    // transaction of its own. A failure is reported once, as a save's, with the retry unless
    // the COMMIT's answer was lost; the pick stays pending for the window's next save, which
    // reads first what became of a lost one.
    bool written = false;
    SaveTellingFailures(GetWindowPtrForParent(), [&] {
        // A link needs the id of a stored record, so the write is given up when the record can't
        // be made to exist.
        if (!owner->EnsuresExists(GetHandledRelationPath(), GetHandledTableTypeId(), false))
            return false;
        handler->WriteApart(
            [&] {
                // The state is noted before the save touches it, because the save and its notices
                // change `linkRow`, `modified` and the display. The second function puts it back.
                KeepOneToManyFromSelector();
                SaveOneToManyFromSelector();
            },
            [&] { RestoreOneToManyFromSelector(); });
        // Set only after WriteApart has returned; an exception leaves it false and the note below
        // is skipped.
        written = true;
        return true;
    }, false);
    // Written at once, apart from the window's save: a later question must not call it lost.
    if (written)
        ConfigurableWindowDataHandler::NoteStoredApart(owner, ConfigurableWindowDataHandler::LinksLabel(GetTargetTable()));
}

void ZeroOrOneToXEntry::KeepOneToManyFromSelector()
{
    kept = Kept_t{linkRow, currentTarget, chosenPartner, modified};
}

void ZeroOrOneToXEntry::RestoreOneToManyFromSelector()
{
    // The notices of the rolled-back write moved the display to rows that are gone or back:
    // the row shown before it is the stored one again, the pick still to write.
    linkRow = kept.linkRow;
    // ShowLink is not used here because it would clear `modified`. The flag is put back last,
    // after the display change, so the pick remains to be written.
    chosenPartner = kept.chosenPartner;
    ChangeTargetWindow(kept.shown);
    modified = kept.modified;
}

// Settles a pending pick whose write may have gone through after all. If a stored row already
// holds it, ShowLink adopts that row and clears `modified`, so the next save doesn't add the same
// link again. Otherwise the pick stays pending.
void ZeroOrOneToXEntry::TakeStoredOneToManyFromSelector()
{
    const DbId record = RecordOrNew(false);
    if (!modified || !IsStored(record) || !IsStored(chosenPartner))
        return;
    const auto rows = ownSideIsTable1 ? ConfigurableWindowRelationDataAccess::GetByTable1(relation, record)
                                      : ConfigurableWindowRelationDataAccess::GetByTable2(relation, record);
    // All the record's rows are searched, not just the first, since the picked partner may be in
    // any of them.
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const auto& row = rows.GetElement(i);
        if ((ownSideIsTable1 ? row.Table2 : row.Table1) == chosenPartner) {
            ShowLink(row.Id, chosenPartner);
            return;
        }
    }
}

// Expects the record to be stored already, as its id goes straight into the new row. If row 12
// links record 5 to partner 8 and 9 is picked, row 12 is removed and a new row joins 5 and 9. A
// pick that is not a stored record only removes the link.
void ZeroOrOneToXEntry::SaveOneToManyFromSelector()
{
    if (!modified)
        return;
    const DbId record = RecordOrNew(false);
    if (IsStored(linkRow)) {
        // Only the link goes: the former partner stays, whatever the relation's type.
        // Its removal notice looks the record's link up again (another row may remain).
        const DbId removed = linkRow;
        ConfigurableWindowRelationDataAccess previous(removed, false);
        previous.Remove();
        // The removal notice may already have moved `linkRow` to another row, which must not be
        // overwritten. Comparing with the copy in `removed` tells the two cases apart.
        if (linkRow == removed)
            linkRow = DbId(DbId::INVALID_ID);
    }
    if (IsStored(chosenPartner)) {
        ConfigurableWindowRelationDataAccess link(DbId(DbId::NEW_ID), false);
        link.SetRelationId(relation);
        link.SetTable1(ownSideIsTable1 ? record : chosenPartner);
        link.SetTable2(ownSideIsTable1 ? chosenPartner : record);
        link.Save(true);
        linkRow = link.GetConfigurableWindowRelationDataID();
    }
    // Cleared here as well as by ShowLink, since no notice need have shown a link, for instance
    // when nothing was linked and the pick is empty.
    modified = false;
}

}  // namespace ConfigurableWindow
