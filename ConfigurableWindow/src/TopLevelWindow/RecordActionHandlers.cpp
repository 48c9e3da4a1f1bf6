/*
 * Implements three configurable actions: editing the values attached to a table value, copying a
 * record and showing a record's siblings. They share one shape: Create questions the designer and
 * fills the configuration after the last needed answer, Write and Read store and restore it in the
 * same field order, and Run acts on the window that triggered it. The copy also handles a COMMIT
 * whose answer was lost: the new id is kept in a list owned by the GUI thread and read back at the
 * server's return or before the next copy of that record. The server watch's own thread merely
 * queues that reading.
 */
#include "ConfigurableWindow/src/TopLevelWindow/RecordActionHandlers.h"

#include <cstddef>
#include <vector>

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/FieldSelection.h"
#include "ConfigurableWindow/src/Configurator/TableAssociatedValueEditor.h"
#include "ConfigurableWindow/src/Configurator/TableSelection.h"
#include "ConfigurableWindow/src/Configurator/TableValueSelection.h"
#include "ConfigurableWindow/src/Configurator/WindowSelection.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/TopLevelWindow/SiblingViewer.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// --- table-value editing ----------------------------------------------------------------------

MyString EditTableValueActionTraits::Label()
{
    return TranslatedString("Edition des valeurs de table");
}

bool EditTableValueActionTraits::Create(wxWindow* parent, Config_t& config)
{
    const MyString caption = TranslatedString("Edition des valeurs de table");
    const TableId table = TableSelection::SelectTable(
        parent, TranslatedString("Veuillez choisir la table contennat le champ dont les valeurs doivent etre editees :"),
        caption);
    // A cancelled step returns here or below before `config` is touched, so the caller's
    // configuration is either filled completely or left as it was.
    if (table == Configuration::INVALID_TABLE_ID)
        return false;
    MyArray<FieldType> valueLists;
    // Restricts the choice to table-typed fields, the ones whose entries are table values that the
    // next dialog can offer.
    valueLists.AddElement(Configuration::TableFieldType);
    const Configuration::FieldEntry_t field = FieldSelection::SelectField(
        parent, TranslatedString("Veuillez choisir le champ dont les valeurs doivent etre editees :"), caption, table,
        valueLists, true);
    if (!field.valid)
        return false;
    const TableValueId value = TableValueSelection::SelectTableValue(
        parent, TranslatedString("Veuillez choisir la valeur a editer :"), caption, field.tableId, field.subTableId,
        field.subTableIndex);
    if (value == Configuration::INVALID_TABLE_VALUE_ID)
        return false;
    wxTextEntryDialog titleDialog(parent, wxString(TranslatedString("Veuillez configurer le titre de la fenetre d'edition :")),
                                  wxString(caption), wxString(), wxOK | wxCANCEL | wxCENTRE);
    // An empty title confirmed with OK is accepted and stored as it is.
    if (titleDialog.ShowModal() != wxID_OK)
        return false;
    config.table = table;
    config.subTable = field.subTableId;
    config.index = field.subTableIndex;
    config.value = value;
    config.title = MyString(titleDialog.GetValue());
    return true;
}

// The order of these calls is the stored format, with nothing written between the fields to mark
// them. A change of order or a new field here needs the same change in Read, and configurations
// already stored would then be read wrongly.
void EditTableValueActionTraits::Write(Buffer& target, const Config_t& config)
{
    config.table.Serialise(target);
    config.subTable.Serialise(target);
    config.index.Serialise(target);
    config.value.Serialise(target);
    config.title.Serialise(target);
}

void EditTableValueActionTraits::Read(const Buffer& source, Config_t& config)
{
    config.table.Deserialise(source);
    config.subTable.Deserialise(source);
    config.index.Deserialise(source);
    config.value.Deserialise(source);
    config.title.Deserialise(source);
}

void EditTableValueActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config)
{
    TableAssociatedValueEditor::Edit(data.parentWindow, config.title, config.table, config.subTable, config.index,
                                     config.value);
}

// --- table-entry copy -------------------------------------------------------------------------

namespace {

// The bank a field type's values live in, for the copy.
enum class CopyBank_t { Text, PhoneticText, Table, Buffer, Unsupported };

// Maps a field type to the storage its entries are copied through. Integers, floats, dates, times
// and booleans count as text here, so an integer field is copied through the text entries. A type
// listed nowhere in this function gives Unsupported, which makes the whole copy fail, so a new
// field type has to be added here before it can be copied.
CopyBank_t CopyBankOf(const FieldType& type)
{
    // FieldType compares without its save-history flag.
    static const FieldType textTypes[] = {
        Configuration::TextFieldType,     Configuration::MultilineTextFieldType, Configuration::FormattedTextFieldType,
        Configuration::EMailFieldType,    Configuration::PhoneFieldType,         Configuration::BoolFieldType,
        Configuration::DateFieldType,     Configuration::TimeFieldType,          Configuration::OptionalDateFieldType,
        Configuration::FaxFieldType,      Configuration::IntegerFieldType,       Configuration::FloatFieldType,
        Configuration::BitwiseBoolFieltType};
    for (const FieldType& text : textTypes)
        if (type == text)
            return CopyBank_t::Text;
    if (type == Configuration::PhoneticTextFieldType)
        return CopyBank_t::PhoneticText;
    if (type == Configuration::TableFieldType)
        return CopyBank_t::Table;
    if (type == Configuration::ImageFieldType)
        return CopyBank_t::Buffer;
    return CopyBank_t::Unsupported;
}

// Takes the entries the source holds at one sub-table and index and sets them at the same place in
// the copy. The new record is stored later, by the Save in Copy.
void CopyField(const ConfigurableWindowDataAccess& source, ConfigurableWindowDataAccess& copy,
               const Configuration::FieldEntry_t& field)
{
    const SubTableId& subTable = field.subTableId;
    const SubTableIndex& index = field.subTableIndex;
    switch (CopyBankOf(field.type)) {
    case CopyBank_t::Text:
        copy.SetTextEntries(source.GetTextEntries(subTable, index), subTable, index);
        break;
    case CopyBank_t::PhoneticText:
        copy.SetPhoneticTextEntries(source.GetPhoneticTextEntries(subTable, index), subTable, index);
        break;
    case CopyBank_t::Table:
        copy.SetTableEntries(source.GetTableEntries(subTable, index), subTable, index);
        break;
    case CopyBank_t::Buffer:
        copy.SetBufferEntries(source.GetBufferEntries(subTable, index), subTable, index);
        break;
    case CopyBank_t::Unsupported:
        // Raised rather than skipped, so that a copy lacking one of its configured fields is never
        // stored. Copy calls this before its transaction opens, so nothing has been written yet.
        throw MyException("CopyTableEntryActionHandler", "OnAction", "Unsupported type");
    }
}

}  // namespace

MyString CopyTableEntryActionTraits::Label()
{
    return TranslatedString("Copie d'une entree d'une table");
}

bool CopyTableEntryActionTraits::Create(wxWindow* parent, Config_t& config)
{
    const MyString caption = TranslatedString("Nouvelle action de copie de table");
    const TableId table = TableSelection::SelectTable(parent, TranslatedString("Veuillez choisir la table a copier :"), caption);
    if (table == Configuration::INVALID_TABLE_ID)
        return false;
    const MyArray<Configuration::TypeInfo_t> fields = Configuration::GetAllFieldsOfTAble(table);
    wxArrayString names;
    // The names are added in the order of `fields`, which lets a ticked position serve as an index
    // into that array below.
    for (uint32_t i = 0; i < fields.GetSize(); ++i)
        names.Add(wxString(fields.GetElement(i).label));
    wxMultiChoiceDialog dialog(parent, wxString(TranslatedString("Veuillez choisir les champs de la table a copier :")),
                               wxString(caption), names);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxArrayInt ticked = dialog.GetSelections();
    MyArray<Configuration::FieldEntry_t> chosen;
    for (const int position : ticked) {
        // The sign is tested before the cast: -1 converted to unsigned would become a huge index.
        if (position < 0 || static_cast<uint32_t>(position) >= fields.GetSize())
            continue;
        const Configuration::TypeInfo_t& field = fields.GetElement(static_cast<uint32_t>(position));
        // The relation path is left at its default; CopyField uses just the type, the sub-table
        // and its index.
        chosen.AddElement(Configuration::FieldEntry_t(RelationPath(), field.type, table, field.subTableId,
                                                      field.subTableIndex));
    }
    config.table = table;
    // An empty choice is accepted: such an action creates a new record with the parent links but
    // without copied field values.
    config.fields = chosen;
    return true;
}

// The table comes first, then the field list; Read depends on this order.
void CopyTableEntryActionTraits::Write(Buffer& target, const Config_t& config)
{
    config.table.Serialise(target);
    config.fields.Serialise(target);
}

void CopyTableEntryActionTraits::Read(const Buffer& source, Config_t& config)
{
    config.table.Deserialise(source);
    config.fields.Deserialise(source);
}

namespace {

// A copy whose COMMIT's answer was lost: its source and the id its transaction gave it. Kept
// until the server says whether it is stored: the next copy of the same record, or the
// server's return, reads it first. GUI thread.
struct LostCopy_t {
    TableId table;
    DbId source;
    DbId copy;
};

// A function-local static, built at first use. It has no lock because its users run on the GUI
// thread.
std::vector<LostCopy_t>& LostCopies()
{
    static std::vector<LostCopy_t> lost;
    return lost;
}

// True for a real record id, neither the placeholder of an unsaved record nor the invalid one. Run
// uses it to tell whether the transaction got as far as giving the copy an id.
bool HasId(const DbId& id)
{
    return !(id == DbId::NEW_ID) && !(id == DbId::INVALID_ID);
}

// False means that the server answered and has no such record. A failed read raises instead, and
// the callers rely on that difference to keep an undecided entry.
bool CopyIsStored(const DbId& copy)
{
    return ConfigurableWindowTableDataAccess::GetById(copy).GetSize() != 0;
}

void LogLostCopy(const LostCopy_t& lost, bool stored)
{
    MyException::Log("CopyTableEntryActionHandler", MyException::INFO,
                     MyString(stored ? "The copy %s of the table %u whose answer was lost is stored"
                                     : "The copy %s of the table %u whose answer was lost was not stored",
                              lost.copy.Marshall().GetCString(), static_cast<unsigned>(lost.table.Val())));
}

// Declared ahead because ReadLostCopies hands this function to the watch, while its body in turn
// refers to ReadLostCopies.
void QueueLostCopies() noexcept;

// At the server's return: each lost copy is read and the user informed. One that cannot be
// read yet stays for the next return or the next copy.
void ReadLostCopies()
{
    std::vector<LostCopy_t>& lost = LostCopies();
    while (!lost.empty()) {
        // Held by value, as the entry is erased before it is logged and shown.
        const LostCopy_t first = lost.front();
        bool stored = false;
        try {
            stored = CopyIsStored(first.copy);
        } catch (const MyException&) {
            // Leaves without ending the watch. With two lost copies, if the first is read and the
            // second fails, the first has been reported and the second waits for the next call.
            return;
        }
        // Erased before the message box opens: the box runs an event loop in which this function
        // or a new copy can run, and an entry still listed could be reported twice.
        lost.erase(lost.begin());
        LogLostCopy(first, stored);
        MyMessageDialog::Box(
            wxString(TranslatedString(stored ? "La connexion au serveur est retablie : la copie interrompue par la coupure a "
                                         "bien ete faite."
                                       : "La connexion au serveur est retablie : la copie interrompue par la coupure "
                                         "n'a pas ete faite. Elle peut etre demandee a nouveau.")),
            wxString(TranslatedString("Connexion retablie")), wxOK | wxICON_INFORMATION, nullptr);
    }
    // Reached once the list is empty, which includes the case where TakeLostCopy has already
    // settled the last entry. The pointer is the one KeepLostCopy registered.
    PostgresqlDataBase::EndServerWatch(&QueueLostCopies);
}

// The server watch's call, on its thread: the reads wait for the GUI thread's loop.
void QueueLostCopies() noexcept
{
    // An exception leaving a noexcept function would terminate the program, so all of them are
    // stopped here.
    try {
        // There may be no application object, for instance during shutdown; nothing is queued
        // then. The list itself is not touched on this thread.
        if (wxAppConsole* app = wxAppConsole::GetInstance())
            app->CallAfter(&ReadLostCopies);
    } catch (...) {
        // Unqueued, the next copy of the record reads it first.
    }
}

void KeepLostCopy(const LostCopy_t& lost)
{
    // Listed before the watch is requested, so that a reading triggered by the watch finds the
    // entry.
    LostCopies().push_back(lost);
    PostgresqlDataBase::WatchForServer(&QueueLostCopies);
}

// A lost copy of `source` read back before anything is written again: true with its id in
// `copy` when it is stored. Raises the read's error, the copy still kept then.
bool TakeLostCopy(const TableId& table, const DbId& source, DbId& copy)
{
    std::vector<LostCopy_t>& lost = LostCopies();
    // The index advances only past entries of other records, since erasing moves the next entry
    // into the same place. With two matches at 0 and 1, the first not stored, the second is
    // examined at 0. The search ends at the first stored copy.
    for (size_t i = 0; i < lost.size();) {
        if (!(lost[i].table == table) || !(lost[i].source == source)) {
            ++i;
            continue;
        }
        const LostCopy_t found = lost[i];
        const bool stored = CopyIsStored(found.copy);
        lost.erase(lost.begin() + static_cast<std::ptrdiff_t>(i));
        LogLostCopy(found, stored);
        if (stored) {
            copy = found.copy;
            return true;
        }
    }
    return false;
}

}  // namespace

// Fills the new record in memory, then stores it and its parent links in one transaction. `made`,
// when given, receives the new id inside the transaction: if the COMMIT raises there is no return
// value, and this is how the caller learns which record to look for.
DbId CopyTableEntryActionTraits::Copy(const TableId& table, const MyArray<Configuration::FieldEntry_t>& fields,
                                      const DbId& source, DbId* made)
{
    const ConfigurableWindowDataAccess original(table, source, false);
    ConfigurableWindowDataAccess copy(table, DbId(DbId::NEW_ID, 0), false);
    // Done before the transaction, so that an unsupported field type or a failed read of the
    // source ends the copy with nothing written.
    for (uint32_t i = 0; i < fields.GetSize(); ++i)
        CopyField(original, copy, fields.GetElement(i));

    DbId copied(DbId::NEW_ID);
    // The record and its links together: a failed link leaves no copy behind.
    InFacadeTransaction<ConfigurableWindowTableDataAccess>("CopyTableEntryActionHandler", [&] {
        // Saved before the links, because they need the id this gives the record.
        copy.Save(true, false);
        copied = copy.GetConfigurableWindowData();
        if (made != nullptr)
            *made = copied;
        // Relations in which the table stands on the second side, that is, the links to the
        // source's parents. Those where it stands on the first side are not followed, so the
        // records attached below the source are not linked to the copy.
        const MyArray<RelationId> parents = TableRelation::GetAllToDependencies(table);
        for (uint32_t i = 0; i < parents.GetSize(); ++i) {
            const RelationId& relation = parents.GetElement(i);
            const RelationType type = TableRelation::GetDependencyType(relation);
            // Links of the other relation types are not carried over.
            if (type != TableRelation::OneToMany && type != TableRelation::OneToZeroOrOne)
                continue;
            const auto links = ConfigurableWindowRelationDataAccess::GetByTable2(relation, source);
            if (links.GetSize() == 0)
                continue;
            ConfigurableWindowRelationDataAccess link(DbId(DbId::NEW_ID));
            link.SetRelationId(relation);
            // The copy gets the same parent as the source: a link from P to the source leads to a
            // second one from P to the copy. The first link found supplies the parent.
            link.SetTable1(links.GetElement(0).Table1);
            link.SetTable2(copied);
            link.Save(true);
        }
    });
    return copied;
}

void CopyTableEntryActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config)
{
    const DbId& source = data.elementId;
    // Without a stored record there is nothing to copy, and the action ends without a message.
    if (source == DbId(DbId::NEW_ID) || source == DbId(DbId::INVALID_ID))
        return;
    // The action is configured for one table; triggered on a record of another, it does nothing.
    if (ConfigurableWindowTableDataAccess::GetTableId(source) != config.table)
        return;
    // The copy stands for what the screen shows: refused as a save is while one of the texts of
    // the triggering window is, or of a window its host saves (the card beside a search's list
    // shows the record the list's row names); the entry says why and takes the focus.
    if (data.topLevelWindow != nullptr && !TargetWindow::ConfirmsShownTexts(*data.topLevelWindow))
        return;
    if (data.configurableWindow != nullptr) {
        ConfigurableWindowDataHandler* handler = data.configurableWindow->GetDataHandler();
        if (handler != nullptr && !handler->ConfirmsShownTexts(false))
            return;
    }
    // A failure is reported once, as a save's, with the retry unless the copy may be stored
    // (its COMMIT's answer lost): that one is read back before any copy of the record is
    // written again, so that it is never made twice.
    DbId copied(DbId::NEW_ID);
    const bool done = SaveTellingFailures(
        data.parentWindow,
        [&] {
            // Comes first on each attempt, a retry included. A lost copy that turns out to be
            // stored counts as this attempt's success, and its id is opened below like that of a
            // fresh copy.
            if (TakeLostCopy(config.table, source, copied))
                return true;
            // Fresh for each attempt, so an id from an earlier failed transaction cannot be taken
            // for this one's.
            DbId made(DbId::NEW_ID);
            try {
                copied = Copy(config.table, config.fields, source, &made);
            } catch (const DataBase::Failure& failure) {
                // Both conditions are needed: the outcome must be in doubt, and the record must
                // have received an id. A failure before Save leaves `made` at its placeholder, and
                // there is no record to look up.
                if (failure.GetKind() == DataBase::Failure::Kind::OutcomeUnknown && HasId(made))
                    KeepLostCopy(LostCopy_t{config.table, source, made});
                // Passed on after the entry is kept, so that SaveTellingFailures still reports the
                // failure to the user.
                throw;
            }
            return true;
        },
        false);
    if (!done)
        return;
    if (data.configurableWindow != nullptr) {
        // Hands the new id to the window's edit callbacks; without a configurable window the copy
        // is stored and nothing further happens.
        ConfigurableWindow::EditData_t request;
        request.ids.AddElement(copied);
        data.configurableWindow->TriggerEditCallbacks(request);
    }
}

// --- sibling view -----------------------------------------------------------------------------

MyString ShowSiblingsActionTraits::Label()
{
    return TranslatedString("Visualisation des entrees freres");
}

bool ShowSiblingsActionTraits::Create(wxWindow* parent, Config_t& config)
{
    const MyString caption = TranslatedString("Ajout d'une action");
    const TableId table = TableSelection::SelectTable(
        parent, TranslatedString("Veuillez choisir la table dont les freres doivent etre affiches :"), caption);
    if (table == Configuration::INVALID_TABLE_ID)
        return false;
    const WindowId window = WindowSelection::SelectWindow(
        parent, TranslatedString("Veuillez choisir la fenetre d'affichage :"), caption, table, false);
    if (window == Configuration::INVALID_WINDOW_ID)
        return false;

    // Three parallel arrays, so the row chosen by its label also finds the relation and its side.
    // Relations from the table come first, then those to it: with two of the former and one of the
    // latter, row 2 is the first "to" relation and `fromSide` is false.
    MyArray<MyString> labels;
    MyArray<RelationId> relations;
    MyArray<bool> fromSides;
    const MyArray<RelationId> from = TableRelation::GetAllFromDependencies(table);
    for (uint32_t i = 0; i < from.GetSize(); ++i) {
        // The label names the opposite end, hence the to-name here and the from-name in the second
        // loop. A relation returned by both lists appears twice, once for each side.
        labels.AddElement(TableRelation::GetDependencyToName(from.GetElement(i)));
        relations.AddElement(from.GetElement(i));
        fromSides.AddElement(true);
    }
    const MyArray<RelationId> to = TableRelation::GetAllToDependencies(table);
    for (uint32_t i = 0; i < to.GetSize(); ++i) {
        labels.AddElement(TableRelation::GetDependencyFromName(to.GetElement(i)));
        relations.AddElement(to.GetElement(i));
        fromSides.AddElement(false);
    }
    const int row = Choosers::ChooseRow(parent, TranslatedString("Veuillez choisir la relation a utilise :"), caption, labels);
    // Also guards the casts to unsigned below, which need a row that is not negative.
    if (row < 0)
        return false;

    // Kept whatever it is: an invalid field (the designer cancelled) leaves the viewer's order.
    const Configuration::FieldEntry_t sortField = FieldSelection::SelectField(
        parent, TranslatedString("Veuillez choisir le champ utilise pour trier les elements :"), caption, table,
        MyArray<FieldType>(), false);

    config.table = table;
    config.window = window;
    config.relation = relations.GetElement(static_cast<uint32_t>(row));
    config.fromSide = fromSides.GetElement(static_cast<uint32_t>(row));
    config.sortField = sortField;
    return true;
}

void ShowSiblingsActionTraits::Write(Buffer& target, const Config_t& config)
{
    config.table.Serialise(target);
    config.window.Serialise(target);
    config.relation.Serialise(target);
    // The side is stored as one byte, 1 or 0, between the relation and the sort field.
    target << static_cast<uint8_t>(config.fromSide ? 1 : 0);
    config.sortField.Serialise(target);
}

void ShowSiblingsActionTraits::Read(const Buffer& source, Config_t& config)
{
    config.table.Deserialise(source);
    config.window.Deserialise(source);
    config.relation.Deserialise(source);
    source >> config.fromSide;
    config.sortField.Deserialise(source);
}

void ShowSiblingsActionTraits::Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config)
{
    ConfigurableWindow* window = data.configurableWindow;
    if (window == nullptr)
        return;
    // The window is saved first, and the action stops if that does not succeed, so the viewer does
    // not open over unsaved input.
    if (!SaveTellingFailures(data.parentWindow, *window, true))
        return;
    const MyArray<TableId> handled = window->GetHandledTables();
    bool isHandled = false;
    for (uint32_t i = 0; i < handled.GetSize() && !isHandled; ++i)
        isHandled = handled.GetElement(i) == config.table;
    // A window that does not handle the configured table has no entry to start from; the action
    // then ends silently.
    if (!isHandled)
        return;
    const MyArray<RelationPath> paths = window->GetPossibleRelationPaths(config.table);
    if (paths.GetSize() == 0)
        return;
    // A table may be reachable along several relation paths; the first is taken, and the record it
    // leads to is the one whose siblings are shown.
    ConfigurableWindowDataAccess& accessor = window->GetDataAccessor(paths.GetElement(0), config.table);
    const DbId entry = accessor.GetAccessor().GetConfigurableWindowTableDataID();
    SiblingViewer::Show(data.parentWindow, config.window, config.relation, config.fromSide, entry, config.sortField);
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
