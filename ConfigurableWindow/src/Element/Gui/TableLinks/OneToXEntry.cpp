/*
 * Lets a window's record, on the relation's Table2 side, choose its single partner from Table1,
 * through a text or a choice form. ChangeEntry shows the partner the window currently holds, and a
 * new pick arrives in OnTargetWindowChanged. If the window's record is already stored, the link is
 * written at once in its own transaction; otherwise the pick is kept with the data handler until
 * the window is saved. The state shared by these paths is currentTarget (shown), storedPartner
 * (last known in the database) and modified. KeepOneToManyFromSelector must run before a write
 * that RestoreOneToManyFromSelector may have to undo.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"

#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

namespace {

// The local form of a stored record's identity; the markers as they are.
DbId CompletedId(const DbId& id)
{
    // One record can be named by more than one form of identity, so partners are completed before
    // they are compared or written. NEW_ID and INVALID_ID name no row to look up and pass through.
    return ZeroOrOneToXEntryBase::IsStored(id) ? DbId(ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(id))
                                               : id;
}

}  // namespace

// ZeroOrOneToXEntryBase is a virtual base, so the most derived class constructs it: the arguments
// given to it here are ignored when a text or choice form is built, and both forms must repeat
// them.
OneToXEntry::OneToXEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                         const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                         TableLinkEntryType type, TableId own, TableId target, bool fixed, const DbId& fixedId)
    : ZeroOrOneToXEntryBase(window, configurator, parent, row, own, target, type, false, fixed, fixedId),
      storedPartner(DbId::NEW_ID), modified(false)
{
}

OneToXEntry::OneToXEntryText::OneToXEntryText(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                              SizerElement* parent,
                                              const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                              TableLinkEntryType type, TableId own, TableId target, bool fixed,
                                              const DbId& fixedId)
    : ZeroOrOneToXEntryBase(window, configurator, parent, row, own, target, type, false, fixed, fixedId),
      ZeroOrOneToXEntryTxtBase(window, configurator, parent, row, own, target, type, false, fixed, fixedId, false),
      OneToXEntry(window, configurator, parent, row, type, own, target, fixed, fixedId)
{
    // The configuration is loaded before the partner is shown, the reverse of the choice form,
    // whose list needs its partner first.
    LoadConfiguration(row.DisplayData);
    ChangeEntry();
}

OneToXEntry::OneToXEntryChoice::OneToXEntryChoice(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent,
                                                  const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                  TableLinkEntryType type, TableId own, TableId target, bool fixed,
                                                  const DbId& fixedId)
    : ZeroOrOneToXEntryBase(window, configurator, parent, row, own, target, type, false, fixed, fixedId),
      ZeroOrOneToXEntryChoiceBase(window, configurator, parent, row, own, target, type, false, fixed, fixedId),
      OneToXEntry(window, configurator, parent, row, type, own, target, fixed, fixedId)
{
    // The partner first: the list's first build then finds it instead of taking its first
    // item as a new partner.
    ChangeEntry();
    LoadConfiguration(row.DisplayData);
}

// --- kinds ---------------------------------------------------------------------------------------

TableLinkElement* OneToXEntry::Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent,
                                           const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                           TableLinkEntryType type)
{
    const auto types = ConfigurableWindowRelationTypeAccess::GetByRelationId(row.FieldRelationId);
    if (types.GetSize() == 0)
        return nullptr;
    // The window's record is on the Table2 side, so the partner to choose comes from Table1.
    const TableId own = types.GetElement(0).Table2Id;
    const TableId target = types.GetElement(0).Table1Id;
    // Any type other than OneToXChoiceType gives the text form. Neither form gets a fixed partner
    // here, hence `false` with INVALID_ID.
    if (type == TableLinkElement::OneToXChoiceType)
        return new OneToXEntryChoice(window, configurator, parent, row, type, own, target, false,
                                     DbId(DbId::INVALID_ID));
    return new OneToXEntryText(window, configurator, parent, row, type, own, target, false, DbId(DbId::INVALID_ID));
}

bool OneToXEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseTableLinkType(parent, "Veuillez choisir le type de selecteur a utiliser :",
                               "Creation d'un selecteur 1..*", {"Bouton de selection", TableLinkElement::OneToXTxtType},
                               {"Liste a choix", TableLinkElement::OneToXChoiceType}, type);
}

void OneToXEntry::HtmlGeneratorTxt(const HtmlGeneratorTableLinkElementData_t&, HtmlGeneratorGeneratedData_t&) {}

void OneToXEntry::HtmlGeneratorChoice(const HtmlGeneratorTableLinkElementData_t&, HtmlGeneratorGeneratedData_t&) {}

// --- the partner -----------------------------------------------------------------------------------

RelationPath OneToXEntry::GetExtendedPath() const
{
    // The partner's place is the window record's own path plus one step over this relation.
    RelationPath path = GetHandledRelationPath();
    path.AddElement(RelationPathStep_t(relation, false));
    return path;
}

RelationPath OneToXEntry::HandlerExtendedPath() const
{
    ConfigurableWindow* owner = ownerWindow->GetConfigurableWindow();
    ConfigurableWindowDataHandlerHelper* helper = owner != nullptr ? owner->GetDataHandlerHelper() : nullptr;
    // The data handler works with corrected paths, so a path given to it or compared with one of
    // its own has to come from here. Without a helper the plain path is returned.
    return helper != nullptr ? helper->GetCorrectedRelationPath(GetExtendedPath()) : GetExtendedPath();
}

void OneToXEntry::ChangeEntry()
{
    const RelationPath extended = GetExtendedPath();
    // Both tables must be available before GetDataAccessor is asked for the partner; if either is
    // not, or there are no records, INVALID_ID is shown instead.
    if (!HasRecords() || !ownerWindow->TableIsCurrentlyAvailable(GetHandledRelationPath(), ownTable) ||
        !ownerWindow->TableIsCurrentlyAvailable(extended, targetTable)) {
        ChangeTargetWindow(DbId(DbId::INVALID_ID));
        return;
    }
    ChangeTargetWindow(ownerWindow->GetDataAccessor(extended, targetTable).GetConfigurableWindowData());
}

void OneToXEntry::OnChangeTargetTable()
{
    ChangeEntry();
}

void OneToXEntry::OnTargetWindowChanged(const DbId& target)
{
    ConfigurableWindow* owner = ownerWindow->GetConfigurableWindow();
    ConfigurableWindowDataHandlerHelper* helper = owner != nullptr ? owner->GetDataHandlerHelper() : nullptr;
    if (helper != nullptr && helper->TableIsCurrentlyAvailable(GetHandledRelationPath(), GetHandledTableTypeId())) {
        const DbId record =
            owner->GetDataAccessor(GetHandledRelationPath(), GetHandledTableTypeId()).GetConfigurableWindowData();
        // Only a stored record has an identity that a link row can refer to. For a record still
        // being created, control falls through to the temporary target below.
        if (IsStored(record)) {
            // The partner already stored is no change: nothing is written, nothing stays.
            const bool writes = WritesPartner();
            // In a transaction of its own; a failure is reported once, as a save's, with the
            // retry unless the COMMIT's answer was lost (read back at the next reconnection or
            // save; the write reads the record's link first: written again, it never links
            // twice), and the pick stays pending for the window's save.
            const bool written = SaveTellingFailures(GetWindowPtrForParent(), [&] {
                helper->GetDataHandler().WriteApart(
                    [&] {
                        // The snapshot has to precede the save, which overwrites both
                        // storedPartner and modified; the second callback puts the kept values
                        // back.
                        KeepOneToManyFromSelector();
                        SaveOneToManyFromSelector();
                    },
                    [&] { RestoreOneToManyFromSelector(); });
                return true;
            }, false);
            // Written at once, apart from the window's save: a later question must not call it lost.
            if (written && writes)
                helper->GetDataHandler().NoteStoredApart(ConfigurableWindowDataHandler::LinksLabel(targetTable));
            return;
        }
    }
    if (helper != nullptr) {
        // Nothing goes to the database on this route: the handler remembers the pick under the
        // partner's path, and `modified` marks it as pending for the window's save.
        helper->GetDataHandler().SetTempOneToManyTarget(HandlerExtendedPath(), targetTable, target);
        OnChangeTargetWindowDisplay(target);
    }
    modified = true;
}

bool OneToXEntry::OneToManyFromSelectorIsHandled(RelationId candidate)
{
    return candidate == relation;
}

bool OneToXEntry::OneToManyFromSelectorIsModified()
{
    // The flag matters when the pick equals storedPartner: the comparison alone would then report
    // no change.
    return modified || !(currentTarget == storedPartner);
}

void OneToXEntry::ResetOneToManyFromSelector(MyArray<RelationId>& relations,
                                             const TableRelation::LinkedTablesInfo_t& info)
{
    // Takes this relation out of the caller's list. The loop stops at the first match, so it never
    // goes on with positions shifted by the removal.
    for (uint32_t i = 0; i < relations.GetSize(); ++i) {
        if (relations.GetElement(i) == relation) {
            relations.RemoveElement(i);
            break;
        }
    }
    // NEW_ID stands unless `info` has an entry with both the partner's table and its corrected
    // path. There is no early exit, so with two matches, say records 4 then 9, the later one, 9,
    // is kept. A fixed target is used only when nothing matched.
    storedPartner = DbId(DbId::NEW_ID);
    const RelationPath extended = HandlerExtendedPath();
    bool found = false;
    for (uint32_t i = 0; i < info.tables.GetSize(); ++i) {
        const TableRelation::TableInfo_t& table = info.tables.GetElement(i);
        if (table.table == targetTable && table.path == extended) {
            storedPartner = table.entry;
            found = true;
        }
    }
    if (!found && fixedTarget)
        storedPartner = fixedTargetId;
    ChangeTargetWindow(storedPartner);
}

bool OneToXEntry::CanSaveOneToManyFromSelector(bool quiet)
{
    // A partner is mandatory: NEW_ID and INVALID_ID both refuse the save. `quiet` suppresses the
    // message only, not the refusal.
    if (IsStored(currentTarget))
        return true;
    if (!quiet)
        MyMessageDialog::Box(wxString(MyString(KYL_GET_TRANSLATION("Vous n'avez pas complete le champ \"%s\" !"),
                                       GetName().GetCString())),
                     wxString(TranslatedString("Sauvegarde de l'entree actuelle")), wxOK, GetWindowPtrForParent());
    return false;
}

bool OneToXEntry::WritesPartner() const
{
    // Tells whether SaveOneToManyFromSelector would touch the database. It must be asked before
    // that call, which clears `modified` and sets storedPartner to the partner, so that the answer
    // afterwards would be false.
    const DbId partner = CompletedId(currentTarget);
    return IsStored(partner) && (modified || !(partner == CompletedId(storedPartner)));
}

void OneToXEntry::KeepOneToManyFromSelector()
{
    // There is one snapshot, not a stack: a second call replaces the values kept by the first.
    keptStoredPartner = storedPartner;
    keptTarget = currentTarget;
    keptModified = modified;
}

void OneToXEntry::RestoreOneToManyFromSelector()
{
    // The shown partner is the choice; the stored one is what the database holds again. The
    // withdrawal of a modified row may have moved the shown one back to the stored partner.
    if (!(currentTarget == keptTarget))
        ChangeTargetWindow(keptTarget);
    // Set last, so that both fields end at the kept values whatever ChangeTargetWindow did. If 5
    // was stored and 8 picked, the restored state is storedPartner 5 and currentTarget 8, which
    // still counts as modified, so the pick is not lost.
    storedPartner = keptStoredPartner;
    modified = keptModified;
}

void OneToXEntry::TakeStoredOneToManyFromSelector()
{
    // Reads back what the database holds for a pending pick, without writing. With 5 stored and 8
    // picked, a link row naming 8 makes storedPartner 8 and clears `modified`; a row still naming
    // 5 leaves the pick pending. With no pending change, no stored record or no row, nothing is
    // altered.
    if (!OneToManyFromSelectorIsModified())
        return;
    const DbId record = CompletedId(CurrentRecord());
    if (!IsStored(record))
        return;
    const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(relation, record);
    if (rows.GetSize() == 0)
        return;
    storedPartner = rows.GetElement(0).Table1;
    if (CompletedId(currentTarget) == CompletedId(storedPartner))
        modified = false;
}

void OneToXEntry::SaveOneToManyFromSelector()
{
    const DbId partner = CompletedId(currentTarget);
    // No partner, nothing to link (the window's save is refused before it gets here).
    if (!IsStored(partner))
        return;
    // This identity becomes the link's Table2, so the window's record has to be stored before this
    // runs.
    const DbId record = CompletedId(CurrentRecord());
    const DbId stored = CompletedId(storedPartner);
    // Same partner and no pending pick: the database is left alone, and storedPartner merely takes
    // its completed form.
    if (partner == stored && !modified) {
        storedPartner = partner;
        return;
    }
    // Cleared before the writes, so if one of them throws, the flag is right again only after
    // RestoreOneToManyFromSelector.
    modified = false;
    const auto rows = ConfigurableWindowRelationDataAccess::GetByTable2(relation, record);
    // Starts at 1 because row 0 is kept for reuse. With three link rows, rows 1 and 2 are removed
    // and row 0 is pointed at the new partner, leaving the record with exactly one link.
    for (uint32_t i = 1; i < rows.GetSize(); ++i) {
        ConfigurableWindowRelationDataAccess extra(rows.GetElement(i).Id, false);
        extra.Remove();
    }
    // An existing row keeps its relation and Table2 and changes only its Table1. Since the rows
    // were just read from the database, saving the same pick again updates that row instead of
    // adding a second link.
    if (rows.GetSize() != 0) {
        ConfigurableWindowRelationDataAccess first(rows.GetElement(0).Id, false);
        first.SetTable1(partner);
        first.Save(true);
    } else {
        ConfigurableWindowRelationDataAccess link(DbId(DbId::NEW_ID), false);
        link.SetRelationId(relation);
        link.SetTable1(partner);
        link.SetTable2(record);
        link.Save(true);
    }
    // Reached only when every write went through; an exception before this leaves the former
    // partner in storedPartner.
    storedPartner = partner;
}

}  // namespace ConfigurableWindow
