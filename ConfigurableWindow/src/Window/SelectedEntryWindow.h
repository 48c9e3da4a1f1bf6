#pragma once

#include <cstdint>
#include <memory>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"

class ConfigurableWindowTypeAccess;
class ConfigurableWindowDataAccess;

namespace ConfigurableWindow {

class ConfigurableString;
class TopLevelWindow;
class HtmlGeneratorGeneratedData_t;

// The scrolled panel that shows one view (a window entry) of a window type, and at the same
// time the root element of that view's tree: a vertical box sizer whose children are built
// from the definition rows hanging under the window entry. It carries the view's menu, tool
// bar, title, icon and scrolling mode, and in the designer collects the rows of removed
// elements until CleanupSuppressedElements deletes them. GUI thread only.
//
// The view's DisplayData is the root's element record followed by the view record:
//   u32 version (VERSION written; VERSION_WITHOUT_TITLE, VERSION_WITHOUT_SCROLLING read),
//   menu (nested buffer), tool bar (nested buffer), title (MyArray form; not in
//   VERSION_WITHOUT_TITLE), u32 icon id (not in VERSION_WITHOUT_TITLE), box sizer record
//   (nested buffer), u32 scrolling (VERSION only).
class SelectedEntryWindow : public NormalSizer {
public:
    static constexpr uint32_t VERSION = 812301;
    static constexpr uint32_t VERSION_WITHOUT_TITLE = 9237131;
    static constexpr uint32_t VERSION_WITHOUT_SCROLLING = 9237132;
    static constexpr uint32_t NO_ICON = 0xFFFFFFFF;
    static constexpr uint32_t SCROLLING_DEFAULT = 0;
    static constexpr uint32_t SCROLLING_ON = 1;
    static constexpr uint32_t SCROLLING_OFF = 2;
    static constexpr const char* kDefaultName = "Nouvelle vue";

    struct Config_t {
        Config_t();
        MenuAndToolBar::MenuEntry menu;
        std::shared_ptr<MenuAndToolBar::Toolbar> toolbar;
        MyArray<ConfigurableStringConfiguration::Entry_t> title;
        uint32_t iconId = NO_ICON;
        uint32_t scrolling = SCROLLING_DEFAULT;
    };

    // Shows window entry `windowEntry` of window type `windowId`. `configurableWindow`,
    // `configurator` and `topLevelWindow` are not owned and may be null; without an owning
    // window the panel stays empty. `rootElementId` is the row SaveConfigToDb writes.
    // `defaultScrolling` is what scrolling mode 0 means. With a top-level window, the view's
    // icon and title go to it (the title again whenever it changes). Facade errors pass on.
    // With `keptDisplay` (not owned), the view's description its caller read before: the
    // view's row is not read.
    SelectedEntryWindow(ConfigurableWindow* configurableWindow, ViewConfigurator* configurator,
                        const DbId& windowEntry, const DbId& rootElementId, wxWindow* parent,
                        const WindowId& windowId, bool defaultScrolling, TopLevelWindow* topLevelWindow,
                        const Buffer* keptDisplay = nullptr);
    // A panel built later by Build, for hosts (and tests) whose own answers must already hold
    // while the tree is built. `isForSearch` stands for a search window when the owning
    // window does not say so itself.
    SelectedEntryWindow(wxWindow* parent, ConfigurableWindow* configurableWindow, ViewConfigurator* configurator,
                        bool isForSearch = false);
    // Destroys the child windows first, then the title string.
    ~SelectedEntryWindow() override;

    // Builds the tree of the window entry (its top-level rows are those without parent sizer)
    // from its record, lays it out once and orders the tab chain.
    void Build(const DbId& windowEntry, const Buffer& configuration);

    // Reads the view record at the read position of `buffer` (just after the element record).
    // An empty buffer or an unknown version gives the defaults; a damaged title array raises
    // MyArray's DeserialiseError ("Deserialise", "Invalid version").
    static void GetConfiguration(const Buffer& buffer, Config_t& config, BaseBoxSizer::Configuration_t& sizer);
    // Appends the view record in the current version, `sizer` being the box record's bytes.
    static void WriteConfiguration(Buffer& buffer, const Config_t& config, const Buffer& sizer);

    // The name a view is listed and shown under, from its stored record: the record's name, or
    // the name a view is given when it has none ("Nouvelle vue": a ready-made view is stored
    // empty). Never raises for an empty or damaged record.
    static MyString GetViewName(const Buffer& displayData);

    // Appends to `generated` the description of window type `windowId` from its stored
    // definition (selector, every view with its settings and its tree), building no widget.
    // Raises MyArray's InvalidParameter, writing nothing, when the type has no row. A type
    // already being described further up the same description is described as an empty view
    // (no frames), logged. The whole description reads the local cache in one read
    // transaction (LocalCacheReadScope), within the caller's transaction when one is open.
    static void GenerateHtml(const WindowId& windowId, HtmlGeneratorGeneratedData_t& generated);

    const Config_t& GetViewConfiguration() const { return config; }
    const WindowId& GetWindowId() const { return windowId; }
    TopLevelWindow* GetTopLevelWindow() const { return topLevelWindow; }
    ConfigurableString* GetTitleString() const { return titleString; }

    // --- the window side -------------------------------------------------------------------
    virtual wxWindow* GetWindow() { return this; }
    // Re-lays the whole window, then orders the tab chain again.
    virtual void Reconfigure();
    virtual void ConfigureTabOrder();
    using NormalSizer::ConfigureTabOrder;
    // Removes (soft delete) every row queued below, then empties the queues. A queued sizer
    // takes its whole stored subtree with it, the rows a build left out included (past a bound,
    // or under a row it refused), so that no row is left whose parent is gone; a row there that
    // carries the identity of a sizer this view still holds goes, but the rows under that
    // sizer stay (RemoveStoredRowsBelow). Call it once the kept elements are saved.
    virtual void CleanupSuppressedElements();
    // The rows queued for deletion at the next save of the definition.
    virtual void AppendNormalGuiElementForDeletion(const DbId& id) { m_deletedEntries.AddElement(id); }
    virtual void AppendSpecialGuiElementForDeletion(const DbId& id) { m_deletedSpecials.AddElement(id); }
    virtual void AppendSizerElementForDeletion(const DbId& id) { m_deletedSizers.AddElement(id); }
    virtual void AppendTableLinkElementForDeletion(const DbId& id) { m_deletedLinks.AddElement(id); }
    // The owning window's accessors; without an owning window raise MyException
    // ("ConfigurableWindow", "GetTypeAccessor"/"GetDataAccessor", "No data handler !").
    virtual ConfigurableWindowTypeAccess& GetTypeAccessor(const TableId& table);
    virtual ConfigurableWindowDataAccess& GetDataAccessor(const RelationPath& path, const TableId& table);
    // False without the owning window's data handler helper.
    virtual bool TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table);
    virtual WindowId GetConfigurableWindowTypeID();
    // Empty without the owning window's data handler helper.
    virtual MyArray<TableId> GetHandledTables();
    virtual bool GetIsForSearch() const;
    virtual ConfigurableWindow* GetConfigurableWindow() { return m_configurableWindow; }

    // The registry's answers to the designer's questions about the kinds that may be added.
    virtual MyArray<ConfigurableWindow::SpecialGuiElementEntry_t> GetRegisteredSpecialEntriesForTable(const TableId& table)
    {
        return ConfigurableWindow::GetRegisteredSpecialEntriesForTable(table);
    }
    virtual MyArray<ConfigurableWindow::SizerElementEntry_t> GetAllRegisteredSizerEntries()
    {
        return ConfigurableWindow::GetAllRegisteredSizerEntries();
    }
    virtual MyArray<ConfigurableWindow::NormalGuiEntry_t> GetRegisteredNormalEntriesForFieldType(const FieldType& type,
                                                                                                bool forSearch)
    {
        return ConfigurableWindow::GetRegisteredNormalEntriesForFieldType(type, forSearch);
    }
    virtual TableId GetMainTableId() const;

    // The designer's editors of the view settings; each changes them in memory only (the
    // view is written by SaveConfigToDb). Modal.
    virtual void EditMenu();
    virtual void EditToolBar();
    virtual void EditIcon();
    virtual void EditLabel();
    virtual MenuAndToolBar::MenuEntry GetMenu() const { return config.menu; }
    virtual std::shared_ptr<MenuAndToolBar::Toolbar> GetToolBar() const { return config.toolbar; }
    virtual void TriggerEditCallbacks(const ConfigurableWindow::EditData_t& data);

    const MyArray<DbId>& GetSizersForDeletion() const { return m_deletedSizers; }
    const MyArray<DbId>& GetNormalGuiElementsForDeletion() const { return m_deletedEntries; }
    const MyArray<DbId>& GetSpecialGuiElementsForDeletion() const { return m_deletedSpecials; }
    const MyArray<DbId>& GetTableLinkElementsForDeletion() const { return m_deletedLinks; }

    // --- the element side --------------------------------------------------------------------
    // Writes the window-entry row `rootElementId` (window type, DisplayData); the arguments
    // are not used. Returns the row's id.
    DbId SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                        uint32_t displayOrder) override;
    // The root of a view is never deleted as an element: raises MyException
    // ("ConfigurableWindow", "MarkNodeForDeletion", "Should not be called on this element type").
    void MarkNodeForDeletion() override;
    // A search window's entries always stay editable.
    void CheckReadOnly(bool readOnly) override;
    void DetachFromParent() override;
    // The main table's record is the window's own, whatever the elements answer.
    bool GetTableEntry(const TableId& table, DbId& entry) override;
    void OnTopLevelWindowInitialised() override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;
    MyString GetDefaultName() override { return MyString("%s", kDefaultName); }

private:
    void OnUpdateTitle(const MyString& title);
    void DeleteTitleString();

    WindowId windowId;
    MyArray<DbId> m_deletedEntries;
    MyArray<DbId> m_deletedSpecials;
    MyArray<DbId> m_deletedSizers;
    MyArray<DbId> m_deletedLinks;
    ConfigurableWindow* m_configurableWindow;
    Config_t config;
    TopLevelWindow* topLevelWindow = nullptr;
    ConfigurableString* titleString = nullptr;
    bool m_isForSearch;
};

}  // namespace ConfigurableWindow
