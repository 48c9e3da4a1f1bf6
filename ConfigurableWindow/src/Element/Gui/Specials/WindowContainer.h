#pragma once

#include <cstdint>

#include <wx/panel.h>

#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSpecialGuiElementData_t;
class HtmlGeneratorGeneratedData_t;

// A panel in a configured window that shows another configured window (a window type whose
// main table the owner's main table reaches by a relation path) on the record found along
// that path. It registers the embedded type with the owner's data handler for its lifetime,
// so that a window never embeds itself nor one type twice in one window tree: a refused
// registration, or a type the database does not hold, leaves the panel empty. The embedded
// window is a child of the panel and goes with it. GUI thread only.
//
// DisplayData: the own section as a nested buffer (u32 VERSION, WindowId, relation path),
// then the element's common section as a nested buffer.
class WindowContainer : public wxPanel, public SpecialGuiElement {
public:
    static constexpr uint32_t VERSION = 1923710247;

    struct Configuration_t {
        WindowId targetWindow = WindowId::From(0);
        RelationPath handledWindowRelationPath;
        Buffer elementConfiguration = Buffer(100u);
    };

    // `row.DisplayData` must be a configured blob (the instanciator makes sure of it).
    WindowContainer(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, bool extendable,
                    const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                    SpecialEntryType type);
    // Unregisters the embedded type when it still is; never raises.
    ~WindowContainer() override;

    // A row without a configuration of this version leads the designer through the choice of
    // the window type and of the path (message and null when there is nothing to embed, null
    // on Cancel); the chosen configuration is kept in the row copy, stored when the tree is.
    static SpecialGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent,
                                           const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                           SpecialEntryType type);
    // "window-container" JSON with an empty children list; the HTML of the embedded type
    // (nothing for a type the database does not hold, or one already being described).
    static void HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);
    // Configuration::INVALID_WINDOW_ID, RelationPath::INVALID_RELATION_PATH and an empty
    // common section for a foreign or unreadable blob. Never raises for those.
    static Configuration_t ParseConfiguration(const Buffer& buffer);
    // The blob of `configuration`.
    static Buffer MakeConfiguration(const WindowId& target, const RelationPath& path, const Buffer& common);

    // `path` (from the owner's record) seen from the embedded window's record: without the
    // container's path in front; INVALID_RELATION_PATH when it does not start with it.
    RelationPath ToEmbeddedRelationPath(const RelationPath& path) const;

    // Null when the panel stayed empty.
    ConfigurableWindow* GetEmbeddedWindow() const { return embeddedWindow; }
    const Configuration_t& GetConfiguration() const { return configuration; }

    // --- element operations ---------------------------------------------------------------------
    using Element::GetName;
    wxWindow* GetWindowPtrForChildren() override { return this; }
    wxWindow* GetWindowPtrForParent() override { return this; }
    // The five one-to-many operations reach the embedded window only when it shows the owner's
    // own record (the empty path); the shown texts are asked on every path, as the owner's
    // save writes the embedded record too.
    bool OneToManyFromSelectorIsHandled(RelationId relation) override;
    bool OneToManyFromSelectorIsModified() override;
    void ResetOneToManyFromSelector(MyArray<RelationId>& relations,
                                    const TableRelation::LinkedTablesInfo_t& info) override;
    bool CanSaveOneToManyFromSelector(bool flag) override;
    bool ConfirmsShownTexts(bool quiet) override;
    void SaveOneToManyFromSelector() override;
    void KeepOneToManyFromSelector() override;
    void RestoreOneToManyFromSelector() override;
    void TakeStoredOneToManyFromSelector() override;
    void CheckReadOnly(bool readOnly) override;
    void ConfigureTabOrder(TabOrderTable_t&) override {}
    void DetachFromParent() override;
    bool OnCheckSelectorChange() override;
    bool OnHasSelectorToChange(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                               SubTableIndex index) override;
    bool GetTableEntry(const TableId& table, DbId& entry) override;
    void OnCreationPre() override;
    void OnCreationPost() override;
    void OnActionTriggered(const ActionHandlerId& action, const Buffer& data) override;
    void OnTopLevelWindowInitialised() override;
    void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows) override;
    void Cleanup() override;
    void AutoSelectDisplayedElement(const TableId& table, DbId& entry) override;
    void ForceDefaultValues() override;
    void GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const override;
    void OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows) override;
    void AppendSearchResultFilter(const TableId& table, const TableId& sourceTable, const RelationPath& path,
                                  const DbId& id) override;
    // The embedded tree's criteria, on the container's path.
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& path) override;
    void ChangeEntry(const RelationPath& path, TableId table) override;
    void OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                          SubTableIndex index) override;
    void ChangeEntry() override {}

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    // Wraps the common section that Element::SaveConfiguration wrote behind the own section.
    void OnSaveConfiguration(Buffer& buffer) override;
    MyString GetDefaultName() override;

private:
    // The embedded window's root element; null without an embedded window or view.
    SelectedEntryWindow* EmbeddedRoot() const;
    bool ForwardsOneToMany() const;
    void Unregister();

    Configuration_t configuration;
    ConfigurableWindow* embeddedWindow = nullptr;
    bool registered = false;
    WindowId registeredWindow = WindowId::From(0);
};

}  // namespace ConfigurableWindow
