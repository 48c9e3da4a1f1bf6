#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/TransientFor.h"

namespace ConfigurableWindow {

namespace {

const WindowId kNoView = WindowId::From(0x7FFFFFFF);
constexpr uint32_t kIndexTaken = 0xFFFFFFFF;

long DialogStyle(bool closeButtonDisabled)
{
    return wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | (closeButtonDisabled ? 0 : wxCLOSE_BOX);
}

// For a frame the flag takes the resizable border away; the close box stays.
long FrameStyle(bool closeButtonDisabled)
{
    return wxCAPTION | wxCLIP_CHILDREN | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
           (closeButtonDisabled ? 0 : wxRESIZE_BORDER);
}

MyString RegistrationName(const char* kind, const WindowId& view)
{
    return MyString("TargetWindow_%s_%d", kind, static_cast<int>(view.Val()));
}

}  // namespace

TargetWindow::TargetWindow(const MyString& name, const TableId& tableId, bool isForSearch, bool typeForced,
                           const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables, uint32_t type,
                           const WindowId& view, const MyArray<Entry_t>& title)
    : typeForced(typeForced), defaultType(type), type(type), view(view), title(title), name(name),
      tableId(tableId), isForSearch(isForSearch), additionalTables(additionalTables)
{
}

void TargetWindow::SetType(uint32_t newType)
{
    if (!typeForced)
        type = newType;
}

void TargetWindow::Reset()
{
    isValid = false;
    type = defaultType;
    view = kNoView;
    title.Clear();
    closeButtonDisabled = false;
    isSelected = false;
}

// --- stored form -----------------------------------------------------------------------------

void TargetWindow::Serialise(Buffer& target) const
{
    target << VERSION << isValid << type;
    view.Serialise(target);
    target << isSelected;
    title.Serialise(target);
    target << closeButtonDisabled;
}

void TargetWindow::Deserialise(const Buffer& source)
{
    if (source.GetSize() == 0) {
        Reset();
        return;
    }
    try {
        uint32_t version = 0;
        source >> version;
        if (version != VERSION && version != OLD_VERSION) {
            Reset();
            return;
        }
        // Read into locals: a form cut anywhere leaves nothing half read.
        bool readValid = false;
        bool readSelected = false;
        bool readCloseDisabled = false;
        uint32_t readType = 0;
        WindowId readView;
        MyArray<Entry_t> readTitle;
        source >> readValid >> readType;
        readView.Deserialise(source);
        source >> readSelected;
        readTitle.Deserialise(source);
        if (version == VERSION)
            source >> readCloseDisabled;
        isValid = readValid;
        type = readType;
        view = readView;
        isSelected = readSelected;
        title = readTitle;
        closeButtonDisabled = readCloseDisabled;
    } catch (const Buffer::InvalidIndex&) {
        Reset();
    } catch (const DeserialiseError&) {
        Reset();
    }
}

// --- parameter rows --------------------------------------------------------------------------

MyString TargetWindow::Label(const char* format) const
{
    return MyString(KYL_GET_TRANSLATION(format), name.GetCString());
}

void TargetWindow::AppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) const
{
    offeredViewNames.Clear();
    offeredViewIds.Clear();
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::Boolean(name, isSelected));
    if (!isSelected)
        return;

    const MyString none = TranslatedString("<aucun>");
    MyArray<wxString> choices(50u);
    choices.AddElement(wxString(none));
    MyString chosen = none;
    const auto rows = ConfigurableWindowWindowTypeAccess::GetBySearchAndMainTableId(Bool(isForSearch), tableId);
    for (uint32_t i = 0; i < rows.GetSize(); ++i) {
        const auto& row = rows.GetElement(i);
        choices.AddElement(wxString(row.Name));
        offeredViewNames.AddElement(row.Name);
        offeredViewIds.AddElement(row.WindowId);
        if (isValid && row.WindowId == view && chosen == none)
            chosen = row.Name;
    }
    choices.AddElement(wxString(TranslatedString("<nouveau>")));

    if (!typeForced)
        parameters.AddElement(
            ViewConfigurator::ParameterEntry_t::Boolean(Label("%s : Fenetre bloquante"), type == DIALOG_TYPE));
    parameters.AddElement(
        ViewConfigurator::ParameterEntry_t::ConfigurableString(Label("%s : Titre"), title, tableId, additionalTables));
    parameters.AddElement(
        ViewConfigurator::ParameterEntry_t::Boolean(Label("%s : Desactiver bouton fermeture"), closeButtonDisabled));
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::Choice(Label("%s : Cible"), choices, chosen));
}

bool TargetWindow::SetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    if (index == 0) {
        isSelected = value.flag;
        index = kIndexTaken;
        return true;
    }
    if (!isSelected) {
        index -= 1;
        return false;
    }
    uint32_t row = index - 1;
    if (!typeForced) {
        if (row == 0) {
            type = value.flag ? DIALOG_TYPE : FRAME_TYPE;
            index = kIndexTaken;
            return true;
        }
        row -= 1;
    }
    switch (row) {
    case 0:
        title = value.stringEntries;
        break;
    case 1:
        closeButtonDisabled = value.flag;
        break;
    case 2:
        if (value.text == TranslatedString("<aucun>")) {
            view = kNoView;
            isValid = false;
        } else {
            bool offered = false;
            for (uint32_t i = 0; i < offeredViewNames.GetSize() && !offered; ++i) {
                if (offeredViewNames.GetElement(i) == value.text) {
                    view = offeredViewIds.GetElement(i);
                    isValid = true;
                    offered = true;
                }
            }
            // Creating a view from here is not offered yet.
            if (!offered)
                wxLogMessage("TODO !");
        }
        if (type != DIALOG_TYPE && type != FRAME_TYPE && !typeForced)
            type = DIALOG_TYPE;
        break;
    default:
        index -= typeForced ? 4 : 5;
        return false;
    }
    index = kIndexTaken;
    return true;
}

// --- showing -----------------------------------------------------------------------------------

TargetWindow::ShowStatus_t TargetWindow::Show(
    DbId& resultEntryId, wxWindow* parent, bool parentIsReadOnly, const DbId& displayedEntryId,
    const MyArray<TableRelation::LinkedTableInfo_t>& linkedTables,
    const MyArray<ConfigurableString::ParentTableInfo_t>& parentTables, AddCallback_t addCallback,
    AddCallback_t suppressCallback, const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaultValues,
    bool forceDefault)
{
    resultEntryId = DbId(DbId::INVALID_ID);
    if (!isValid) {
        wxMessageBox(wxString(TranslatedString("La fenetre cible n'a pas ete correctement configuree.\n\n"
                                               "Veuillez la configurer pour poursuivre.")),
                     wxString(TranslatedString("Ouverture de la fenetre cible")), wxOK, parent);
        return STATUS_NONE;
    }
    if (type != DIALOG_TYPE && type != FRAME_TYPE)
        throw MyException("ConfigurableWindow::TargetWindow", "Show", "Cannot be called on WindowType target !");

    HostArguments_t arguments;
    arguments.view = view;
    arguments.title = title;
    arguments.displayedEntryId = displayedEntryId;
    arguments.linkedTables = linkedTables;
    for (uint32_t i = 0; i < parentTables.GetSize(); ++i)
        arguments.parentTableIds.AddElement(parentTables.GetElement(i).table);
    arguments.parentTables = parentTables;
    // Moved in: the host's window keeps its own copies, and none outlives this call here.
    arguments.addCallback = std::move(addCallback);
    arguments.suppressCallback = std::move(suppressCallback);
    arguments.defaultValues = defaultValues;
    arguments.forceDefault = forceDefault;
    arguments.parentIsReadOnly = parentIsReadOnly;
    arguments.closeButtonDisabled = closeButtonDisabled;

    if (type == DIALOG_TYPE)
        return RunDialog(resultEntryId, parent, arguments);
    // The frame shows itself and is destroyed by the toolkit when it closes.
    new Frame(arguments, parent);
    return STATUS_NONE;
}

namespace {

// A cancel writes the live edits of the window's stored records as it leaves, through the
// save check: while an entry of the window (its window containers' included) shows a text it
// refused, none of them is written; that is reported once, then the question. The user's No to
// one of the statements, or any failure of the write, must not leave the event loop as a
// fault either: reported, then the question. Oui forgets the edits of every window of the host (none of them is written
// later, by their ends neither), Non keeps the window open with them. True when the window
// may go.
template <class Host>
bool LeaveCancelled(Host& host, ConfigurableWindow* window)
{
    if (window == nullptr)
        return true;
    for (bool again = window->ConfirmsShownTexts(false); again;) {
        again = false;
        try {
            window->ResetModificationFlagsOfNewEntriesOnly();
            return true;
        } catch (const PostgresqlDataBase::Refused& refused) {
            ConfigurableWindow::TellRefusedWrite(&host, refused);
        } catch (const MyException& failure) {
            // Any other failure of that write (a trigger, a full disk, another program's
            // lock, the server gone) was rolled back with the edits kept: reported in the user's
            // words, then the same question; "Reessayer" writes them again.
            again = ConfigurableWindow::TellFailedWrite(&host, failure, true);
        }
    }
    const ConfigurableWindowDataHandler* handler = window->GetDataHandler();
    if (!ConfigurableWindow::AskToLoseUnsavedChanges(&host, handler != nullptr ? handler->GetStoredApart()
                                                                               : MyArray<MyString>()))
        return false;
    TargetWindow::DiscardAll(host);
    // The stored records now hold nothing to write; the new ones forget theirs.
    window->ResetModificationFlagsOfNewEntriesOnly();
    return true;
}

// The close box and Escape leave as the cancel does, but a new record's typing is not given up
// unasked there: the user did not choose to drop it, as with the cancel button.
template <class Host>
bool LeaveClosed(Host& host)
{
    const MyArray<ConfigurableWindow*> windows = host.GetAllConfigurableWindows();
    bool typed = false;
    for (uint32_t i = 0; i < windows.GetSize() && !typed; ++i)
        typed = windows.GetElement(i)->NewEntriesAreModified();
    if (typed && !ConfigurableWindow::AskToLoseUnsavedChanges(&host, MyArray<MyString>()))
        return false;
    return LeaveCancelled(host, host.GetConfigurableWindow());
}

}  // namespace

TargetWindow::ShowStatus_t TargetWindow::RunDialog(DbId& resultEntryId, wxWindow* parent,
                                                   const HostArguments_t& arguments)
{
    Dialog dialog(arguments, parent);
    int rc = dialog.ShowModal();
    while (rc != 0) {
        // The record is gone: nothing is left to save or to report.
        if (rc == RECORD_DELETED_ID) {
            resultEntryId = DbId(DbId::INVALID_ID);
            return STATUS_NONE;
        }
        resultEntryId = dialog.CurrentRecord();
        if (rc == wxID_CANCEL || rc == wxID_CLOSE) {
            if (!(rc == wxID_CLOSE ? LeaveClosed(dialog) : LeaveCancelled(dialog, dialog.GetConfigurableWindow()))) {
                rc = dialog.ShowModal();
                continue;
            }
            return STATUS_CANCEL;
        }
        if (!SaveAll(dialog, true)) {
            // The user stays, edits kept, until a save succeeds or the dialog is left otherwise.
            rc = dialog.ShowModal();
            continue;
        }
        resultEntryId = dialog.CurrentRecord();
        switch (rc) {
        case wxID_OK:
            return STATUS_OK;
        case wxID_FORWARD:
            return STATUS_FORWARD;
        case wxID_BACKWARD:
            return STATUS_BACKWARD;
        default:
            return STATUS_NONE;
        }
    }
    return STATUS_NONE;
}

namespace {

// The windows SaveAll saves, each with whether it is the hosted one.
template <class Visit>
void ForEachSaved(TopLevelWindow& host, Visit visit)
{
    ConfigurableWindow* hostedWindow = host.GetConfigurableWindow();
    if (hostedWindow == nullptr)
        return;
    const ConfigurableWindowDataHandler* hostedHandler = hostedWindow->GetDataHandler();
    const MyArray<ConfigurableWindow*> windows = host.GetAllConfigurableWindows();
    for (uint32_t i = 0; i < windows.GetSize(); ++i) {
        ConfigurableWindow* window = windows.GetElement(i);
        const bool isHosted = window == hostedWindow;
        // Nested windows working on the hosted window's handler are saved with it; a window
        // without a table of its own (the main window's, say) holds nothing to save.
        if ((!isHosted && window->GetDataHandler() == hostedHandler) || !window->CanStoreData())
            continue;
        if (!visit(*window, isHosted))
            return;
    }
}

}  // namespace

bool TargetWindow::SaveAll(TopLevelWindow& host, bool force, bool quiet, MyArray<ConfigurableWindow*>* failed,
                          MyArray<MyString>* stored, bool tellFailures)
{
    bool saved = true;
    // The windows that stored their records, for the question about those that could not.
    MyArray<MyString> written;
    ForEachSaved(host, [&](ConfigurableWindow& window, bool isHosted) {
        bool done = false;
        bool modified = false;
        ConfigurableWindowDataHandler* handler = window.GetDataHandler();
        for (bool again = true; again;) {
            again = false;
            try {
                modified = handler != nullptr && handler->HasModifications();
                done = window.Save(isHosted ? force : false, quiet);
            } catch (const PostgresqlDataBase::Refused& refused) {
                // The user's own No: reported, never a fault to log.
                ConfigurableWindow::TellRefusedWrite(dynamic_cast<wxWindow*>(&host), refused);
            } catch (const MyException& e) {
                // Rolled back, the changes still pending.
                if (tellFailures)
                    again = ConfigurableWindow::TellFailedWrite(dynamic_cast<wxWindow*>(&host), e, true);
                else
                    wxLogWarning("A record could not be saved: %s", e.GetDescription().GetCString());
            }
        }
        if (!done) {
            saved = false;
            if (failed != nullptr)
                failed->AddElement(&window);
            if (handler != nullptr)
                for (uint32_t i = 0; i < handler->GetStoredApart().GetSize(); ++i)
                    if (!written.Exists(handler->GetStoredApart().GetElement(i)))
                        written.AddElement(handler->GetStoredApart().GetElement(i));
        } else if (modified) {
            const MyString label = ConfigurableWindowDataHandler::RecordLabel(window.GetMainTableId());
            if (!written.Exists(label))
                written.AddElement(label);
        }
        return true;
    });
    if (stored != nullptr && !saved)
        for (uint32_t i = 0; i < written.GetSize(); ++i)
            stored->AddElement(written.GetElement(i));
    return saved;
}

bool TargetWindow::ConfirmsShownTexts(TopLevelWindow& host)
{
    bool confirmed = true;
    ForEachSaved(host, [&](ConfigurableWindow& window, bool) {
        confirmed = window.ConfirmsShownTexts(false);
        return confirmed;
    });
    return confirmed;
}

void TargetWindow::DiscardAll(TopLevelWindow& host)
{
    ForEachSaved(host, [](ConfigurableWindow& window, bool) {
        window.DiscardChanges();
        // A new record keeps its typing through DiscardChanges: given up too, the window's end
        // does not try its save again, whose failure nobody could be asked about there.
        if (ConfigurableWindowDataHandler* handler = window.GetDataHandler())
            handler->GiveUpAtTheEnd();
        return true;
    });
}

// --- the hosts ---------------------------------------------------------------------------------

TargetWindow::HostedView::HostedView(wxTopLevelWindow& host, TopLevelWindow& topLevel,
                                     const HostArguments_t& arguments)
{
    window = ConfigurableWindow::GetInstance(
        &topLevel, true, &host, arguments.view, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
        arguments.displayedEntryId, arguments.linkedTables, arguments.addCallback, arguments.suppressCallback,
        nullptr, RelationPath(), arguments.defaultValues, arguments.forceDefault);
    try {
        titleString = std::make_unique<ConfigurableString>(
            ConfigurableStringConfiguration::SerialiseConfiguration(arguments.title), window,
            window->GetDataHandlerHelper(), arguments.parentTableIds,
            Callback<MyString>(&topLevel, &TopLevelWindow::SetTitle));
    } catch (const MyException&) {
        // The exception logged itself; the host keeps an empty caption.
        titleString.reset();
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND | wxALL, 0);
    host.SetSizer(sizer);
    host.Layout();
}

void TargetWindow::HostedView::UpdateTitle(const MyArray<ConfigurableString::ParentTableInfo_t>& parentTables)
{
    if (titleString == nullptr)
        return;
    try {
        titleString->Update(true, parentTables);
    } catch (const MyException&) {
        // Logged by the exception; the caption stays as it was.
    }
}

void TargetWindow::HostedView::Initialised()
{
    if (SelectedEntryWindow* root = window->GetSelectedEntryWindow())
        root->OnTopLevelWindowInitialised();
}

DbId TargetWindow::HostedView::CurrentRecord() const
{
    if (window == nullptr)
        return DbId(DbId::INVALID_ID);
    return window->GetDataAccessor(RelationPath(), window->GetMainTableId()).GetConfigurableWindowData();
}

TargetWindow::Dialog::Dialog(const HostArguments_t& arguments, wxWindow* parent)
    : Host(arguments.parentIsReadOnly, parent, MyString(), RegistrationName("Dialog", arguments.view),
           DialogStyle(arguments.closeButtonDisabled))
{
    hosted = std::make_unique<HostedView>(*this, *this, arguments);
    Bind(wxEVT_CLOSE_WINDOW, &Dialog::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &Dialog::OnCharHook, this);
    hosted->UpdateTitle(arguments.parentTables);
    hosted->Initialised();
}

void TargetWindow::Dialog::HandleId(int id)
{
    if (IsModal())
        EndModal(id);
}

void TargetWindow::Dialog::OnClose(wxCloseEvent&)
{
    if (IsModal())
        EndModal(wxID_CLOSE);
}

void TargetWindow::Dialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && IsModal()) {
        EndModal(wxID_CLOSE);
        return;
    }
    event.Skip();
}

TargetWindow::Frame::Frame(const HostArguments_t& arguments, wxWindow* parent)
    : Host(arguments.parentIsReadOnly, MyString(), RegistrationName("Frame", arguments.view), parent,
           FrameStyle(arguments.closeButtonDisabled))
{
    // A click on the window that opened it must not raise that window over this one and a box
    // this one shows, which would leave the box out of sight.
    TransientFor::KeepAbove(*this, parent);
    hosted = std::make_unique<HostedView>(*this, *this, arguments);
    Bind(wxEVT_CLOSE_WINDOW, &Frame::OnClose, this);
    // As every registering frame: a first open grows to its content, a stored geometry holds.
    Show(true);
    hosted->UpdateTitle(arguments.parentTables);
    // The elements that need it (table entries, tabbed searches, containers) are initialised
    // as in every other host.
    hosted->Initialised();
}

void TargetWindow::Frame::HandleId(int id)
{
    switch (id) {
    case wxID_CANCEL:
        if (LeaveCancelled(*this, GetConfigurableWindow()))
            Destroy();
        break;
    case wxID_OK: {
        // As the close box: what cannot be saved is kept on screen unless the user gives it
        // up, never left to the quiet save of the windows' destructors.
        MyArray<MyString> stored;
        if (!SaveAll(*this, false, false, nullptr, &stored)) {
            if (!ConfigurableWindow::AskToLoseUnsavedChanges(this, stored))
                break;
            DiscardAll(*this);
        }
        Destroy();
        break;
    }
    case RECORD_DELETED_ID:
        Destroy();
        break;
    default:
        break;
    }
}

void TargetWindow::Frame::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused leaves the saving to the windows' quiet destructor save.
    MyArray<MyString> stored;
    if (event.CanVeto() && !SaveAll(*this, false, false, nullptr, &stored)) {
        if (!ConfigurableWindow::AskToLoseUnsavedChanges(this, stored)) {
            event.Veto();
            return;
        }
        DiscardAll(*this);
    }
    Destroy();
}

}  // namespace ConfigurableWindow
