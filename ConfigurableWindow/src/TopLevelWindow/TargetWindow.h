#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "Utilities/wxWidgets/Widgets/RegisteringFrame.h"

class wxCloseEvent;
class wxKeyEvent;
class wxTopLevelWindow;
class wxWindow;

namespace ConfigurableWindow {

// The definition of the window that opens on a record of an owner's table (a configured
// action, a relation entry, the selection dialog, a script), and the code that opens it: which
// view, as a modal dialog (type 0) or an independent frame (type 1), its title as a
// configurable string and whether the close button is offered. A plain value.
//
// Stored form (inside the owner's settings), little-endian: u32 VERSION, u8 valid, u32 type,
// the view (4 bytes), u8 selected, the title entries in array form (u32 1, u32 count, the
// entries), u8 close button disabled (absent in OLD_VERSION). Name, table, search flag, extra
// tables, forced flag and default type are not stored: the owner gives them at construction.
// GUI thread only.
class TargetWindow {
public:
    using Entry_t = ConfigurableStringConfiguration::Entry_t;
    using AddCallback_t = Callback<ConfigurableWindowDataHandler::AddCallbackData_t>;

    // How Show's window was left; scripts see the same numbers.
    enum ShowStatus_t : uint32_t {
        STATUS_NONE = 0,      // not valid, a frame, or the dialog ended another way
        STATUS_OK = 1,        // wxID_OK and saved
        STATUS_CANCEL = 2,    // wxID_CANCEL
        STATUS_FORWARD = 3,   // wxID_FORWARD and saved
        STATUS_BACKWARD = 4,  // wxID_BACKWARD and saved
    };

    static constexpr uint32_t VERSION = 0x00BD172F;
    static constexpr uint32_t OLD_VERSION = 0x00BD172E;
    static constexpr uint32_t DIALOG_TYPE = 0;
    static constexpr uint32_t FRAME_TYPE = 1;
    // The id with which the delete button reports that the hosted window's record is gone.
    static constexpr int RECORD_DELETED_ID = 5119;

    template <class ToolkitWindow>
    class Host;
    class Dialog;
    class Frame;

    // Selected false, valid true, close button enabled; `defaultType` and the type are `type`.
    TargetWindow(const MyString& name, const TableId& tableId, bool isForSearch, bool typeForced,
                 const MyArray<FieldSelector::AdditionalTableInfo_t>& additionalTables, uint32_t type,
                 const WindowId& view, const MyArray<Entry_t>& title);

    bool IsSelected() const { return isSelected; }
    bool IsValid() const { return isValid; }
    void SetIsValid(bool valid) { isValid = valid; }
    uint32_t GetType() const { return type; }
    // Changes nothing when the owner forces the type.
    void SetType(uint32_t newType);
    WindowId GetView() const { return view; }
    // Leaves the validity alone.
    void SetView(const WindowId& newView) { view = newView; }
    const MyArray<Entry_t>& GetTitle() const { return title; }
    void SetTitle(const MyArray<Entry_t>& entries) { title = entries; }
    bool IsCloseButtonDisabled() const { return closeButtonDisabled; }

    // Always writes VERSION.
    void Serialise(Buffer& target) const;
    // Reads the stored form from the read position of `source`. An empty buffer, another
    // version word, a form cut short or a bad title array reset the definition (not valid,
    // default type, no view, no title, not selected), raising nothing.
    void Deserialise(const Buffer& source);

    // The owner's rows in the view designer's parameter list: a check box labelled with the
    // name; when selected also the blocking flag (unless the type is forced), the title, the
    // close-button flag and the choice of view among the table's record (or search) views.
    void AppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) const;
    // Applies `value` when `index` falls on one of this target's rows (index becomes
    // 0xFFFFFFFF, true); else lowers `index` by the rows it owns (false). The view choice
    // reads the names offered by the last AppendParameters.
    bool SetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value);

    // Opens the view on `displayedEntryId` (DbId::NEW_ID: a new record). A dialog runs
    // modally and saves on OK, forward and backward (a failed save shows it again); a frame
    // opens and lives on its own. `resultEntryId` receives the record the dialog held
    // (DbId::INVALID_ID for an invalid target, a frame, a deleted record). A target not valid
    // shows why and opens nothing; a type other than 0 and 1 raises MyException ("Cannot be
    // called on WindowType target !"). The callbacks are copies, released before returning.
    ShowStatus_t Show(DbId& resultEntryId, wxWindow* parent, bool parentIsReadOnly, const DbId& displayedEntryId,
                      const MyArray<TableRelation::LinkedTableInfo_t>& linkedTables,
                      const MyArray<ConfigurableString::ParentTableInfo_t>& parentTables, AddCallback_t addCallback,
                      AddCallback_t suppressCallback,
                      const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaultValues,
                      bool forceDefault);

    // What every host of a target needs at construction.
    struct HostArguments_t {
        WindowId view;
        MyArray<Entry_t> title;
        DbId displayedEntryId;
        MyArray<TableRelation::LinkedTableInfo_t> linkedTables;
        MyArray<TableId> parentTableIds;
        MyArray<ConfigurableString::ParentTableInfo_t> parentTables;
        AddCallback_t addCallback;
        AddCallback_t suppressCallback;
        MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t> defaultValues;
        bool forceDefault = false;
        bool parentIsReadOnly = false;
        bool closeButtonDisabled = false;
    };

    // The part the two hosts share: the hosted configurable window (a child of the host) and
    // the title string over it, which sets the host's caption.
    class HostedView {
    public:
        // Builds the window into `host` and lays it out; a title that cannot be built is
        // logged and left out. The window's errors pass through.
        HostedView(wxTopLevelWindow& host, TopLevelWindow& topLevel, const HostArguments_t& arguments);
        // Computes the title (announcing it) once the host is ready.
        void UpdateTitle(const MyArray<ConfigurableString::ParentTableInfo_t>& parentTables);
        // The hosted window's root element hears that the host is built.
        void Initialised();
        ConfigurableWindow* GetWindow() const { return window; }
        // The record of the hosted window's main table; DbId::INVALID_ID without a window.
        // Raises MyException ("No data handler !") for a window without data.
        DbId CurrentRecord() const;
        // Destroys the title string first: the hosted window's handler lists it.
        void ReleaseTitle() { titleString.reset(); }

    private:
        ConfigurableWindow* window = nullptr;
        std::unique_ptr<ConfigurableString> titleString;
    };

    // Saves every window `host` lists: the hosted one with `force`, each other one with its
    // own data handler (a tabbed search's) with false; windows that cannot store data are
    // passed over. `quiet` is handed to the windows' saves (a refused text is marked, not reported
    // again). A statement the user refused is reported over the host; any other save that
    // raises (a quiet one: a loud one says its failure itself) is reported over the host when
    // `tellFailures` (the user is there: "Reessayer" saves that window again), else logged;
    // both count as failed, and the failed windows are appended to
    // `failed` when given. True when all succeeded; otherwise `stored`, when given, gets what
    // is already stored of the changes typed since the last save and stays: the records of the
    // windows that saved, and what the failed ones wrote apart from their save (for
    // ConfigurableWindow::AskToLoseUnsavedChanges).
    static bool SaveAll(TopLevelWindow& host, bool force, bool quiet = false,
                        MyArray<ConfigurableWindow*>* failed = nullptr, MyArray<MyString>* stored = nullptr,
                        bool tellFailures = false);
    // The save check of every window SaveAll saves, in its order, up to the first that refuses:
    // that one says why and takes the focus. True when none refuses.
    static bool ConfirmsShownTexts(TopLevelWindow& host);
    // After the user let what could not be saved go: no window SaveAll saves writes its
    // changes later (ConfigurableWindow::DiscardChanges), nor its new record at its end
    // (ConfigurableWindowDataHandler::GiveUpAtTheEnd). For a host that closes.
    static void DiscardAll(TopLevelWindow& host);

private:
    void Reset();
    ShowStatus_t RunDialog(DbId& resultEntryId, wxWindow* parent, const HostArguments_t& arguments);
    MyString Label(const char* format) const;

    bool isSelected = false;
    bool typeForced;
    bool isValid = true;
    uint32_t defaultType;
    uint32_t type;
    WindowId view;
    MyArray<Entry_t> title;
    bool closeButtonDisabled = false;
    // What the last AppendParameters offered, in offer order; not stored.
    mutable MyArray<MyString> offeredViewNames{50u};
    mutable MyArray<WindowId> offeredViewIds{50u};
    MyString name;
    TableId tableId;
    bool isForSearch;
    MyArray<FieldSelector::AdditionalTableInfo_t> additionalTables;
};

// What the two hosts share over their toolkit window (a registering dialog or frame): the
// hosted view, a caption that follows the title, no menus, tool bars or icon. The title string
// goes before the toolkit window destroys the hosted one.
template <class ToolkitWindow>
class TargetWindow::Host : public ToolkitWindow, public TopLevelWindow {
public:
    ~Host() override
    {
        if (hosted != nullptr)
            hosted->ReleaseTitle();
    }

    // Both the toolkit's forms and the host's are called on these windows.
    using ToolkitWindow::SetIcon;
    using ToolkitWindow::SetTitle;
    void ConnectMenuItemToCallback(wxMenuItem*, const Callback<ActionCallbackData_t>&) override {}
    void ConnectToolBarItemToCallback(wxToolBarToolBase*, const Callback<ActionCallbackData_t>&) override {}
    void SetIcon(const wxBitmap&) override {}
    void SetTitle(const MyString& title) override { ToolkitWindow::SetTitle(wxString(title)); }
    ConfigurableWindow* GetConfigurableWindow() override { return hosted != nullptr ? hosted->GetWindow() : nullptr; }
    MyArray<ConfigurableWindow*> GetAllConfigurableWindows() override
    {
        return TopLevelWindow::GetAllConfigurableWindows();
    }

protected:
    template <class... ToolkitArguments>
    explicit Host(bool parentIsReadOnly, ToolkitArguments&&... toolkitArguments)
        : ToolkitWindow(std::forward<ToolkitArguments>(toolkitArguments)...), TopLevelWindow(parentIsReadOnly)
    {
    }

    std::unique_ptr<HostedView> hosted;
};

// The modal host: ends its modal run with the id HandleId is given; its close box and Escape
// end it as Cancel does, once the user agreed to lose what was typed in a new record (asked
// only then). Geometry remembered per view.
class TargetWindow::Dialog : public Host<RegisteringDialog> {
public:
    Dialog(const HostArguments_t& arguments, wxWindow* parent);

    void HandleId(int id) override;
    DbId CurrentRecord() const { return hosted->CurrentRecord(); }

private:
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
};

// The independent host: shows itself when built and lives until closed or ended by HandleId
// (OK and RECORD_DELETED_ID close it, Cancel forgets the new records' changes first). Closing
// it, and OK, save every window it lists with messages and ask before losing what could not
// be saved. Geometry remembered per view.
class TargetWindow::Frame : public Host<RegisteringFrame> {
public:
    Frame(const HostArguments_t& arguments, wxWindow* parent);

    void HandleId(int id) override;

private:
    void OnClose(wxCloseEvent& event);
};

}  // namespace ConfigurableWindow
