#pragma once

#include <cstdint>

#include <wx/string.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/ViewConfigurator.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

class wxSizer;
class wxWindow;

namespace ConfigurableWindow {

class SearchCriterions;
class SelectedEntryWindow;
class SizerElement;

inline uint32_t HashTabOrder(const uint32_t& order)
{
    return order;
}
// Tab-order number -> the toolkit windows filed under it, in filing order.
using TabOrderTable_t = MyHashTable<uint32_t, MyArray<wxWindow*>, &HashTabOrder>;

// One node of a configured window's element tree: the window's root, a sizer or a GUI element.
// It stands for one definition row (`handledId`) and carries that row's configuration record,
// which it reads from and writes to the row's DisplayData blob. It owns the record only: the
// window, the view configurator, the design node, its parent and its children are not its own;
// the concrete element is destroyed with its toolkit object. Destruction removes the element
// from the scripts' element handles. GUI thread only.
class Element {
public:
    enum Type_t : uint32_t {
        SIZER_ELEMENT = 0,
        NORMAL_GUI_ELEMENT = 1,
        SPECIAL_GUI_ELEMENT = 2,
        TABLE_LINK_ELEMENT = 3,
    };
    enum LabelPosition_t : uint32_t {
        NO_LABEL = 0,
        LABEL_LEFT = 1,
        LABEL_ABOVE = 2,
    };
    static constexpr uint32_t READ_WRITE_INHERITED = 0;
    static constexpr uint32_t READ_ONLY = 1;
    static constexpr uint32_t READ_WRITE = 2;

    // The version word of the current stored form of the common record.
    static constexpr uint32_t CONFIGURATION_VERSION = 0xADEC7;

    // The common record at the head of every DisplayData blob; the defaults are what an
    // unreadable blob gives.
    struct ElementConfiguration_t {
        MyString name;
        bool extendable = true;
        uint32_t nb_cols = 1;
        uint32_t nb_rows = 1;
        uint32_t margin = 5;
        LabelPosition_t label_position = NO_LABEL;
        uint32_t read_write_status = READ_WRITE_INHERITED;
        uint32_t tab_order = 1;
        MyString pre_value_change_script;
        MyString post_value_change_script;
        MyString pre_entry_change_script;
        MyString post_entry_change_script;
        MyString search_criteria_script;
        int32_t min_width = -1;
        int32_t min_height = -1;
        MyString pre_creation_script;
        MyString post_creation_script;
    };

    // `nodeData` comes from the view configurator's AddNode under the parent's node when a
    // configurator is given; the parent serves for nothing else.
    Element(SelectedEntryWindow* window, ViewConfigurator* viewConfigurator, SizerElement* parent,
            bool canHaveGuiChildren, bool canHaveSizerChildrenWithWindow, bool canHaveSizerChildrenWithSizer,
            bool defaultExtendable, const DbId& handledId, Type_t type, bool hasLabelPosition,
            uint32_t defaultMargin);
    Element(const Element& other);
    Element& operator=(const Element&) = delete;

    // --- the record ---------------------------------------------------------------------------
    const MyString& GetName() const { return configuration.name; }
    bool IsExtendable() const { return configuration.extendable; }
    uint32_t GetNbCols() const { return configuration.nb_cols; }
    uint32_t GetNbRows() const { return configuration.nb_rows; }
    uint32_t GetMargin() const { return configuration.margin; }
    LabelPosition_t GetLabelPosition() const { return configuration.label_position; }
    uint32_t GetTabOrder() const { return configuration.tab_order; }
    const ElementConfiguration_t& GetElementConfiguration() const { return configuration; }
    Type_t GetType() const { return type; }
    const DbId& GetHandledId() const { return handledId; }
    ViewConfigurator::NodeData* GetNodeData() const { return nodeData; }
    void SetNodeData(ViewConfigurator::NodeData* node) { nodeData = node; }
    SelectedEntryWindow* GetWindow() const { return window; }
    ViewConfigurator* GetViewConfigurator() const { return viewConfigurator; }
    bool CanHaveGuiChildren() const { return canHaveGuiChildren; }
    bool CanHaveSizerChildrenWithWindow() const { return canHaveSizerChildrenWithWindow; }
    bool CanHaveSizerChildrenWithSizer() const { return canHaveSizerChildrenWithSizer; }

    // This element when its kind and id match, else the first match of the subtree, depth first.
    Element* GetElementById(Type_t kind, const DbId& id);

    // --- triggers: the element's scripts around its hooks ----------------------------------
    // A failing script raises Lua::ScriptError; the hook and the later script then do not run.
    void CreationPre();
    void CreationPost();
    void OnTriggerChangeEntry(const RelationPath& path, TableId table);
    void OnTriggerElementChange(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                                SubTableIndex index);
    // A search script replaces the hook, and so the contributions of the whole subtree.
    void GetSearchCriterions(SearchCriterions& criterions, const RelationPath& path);

    // --- design-time parameters ---------------------------------------------------------------
    // 17 common rows (16 without a label position), then the kind's own.
    MyArray<ViewConfigurator::ParameterEntry_t> GetParameters();
    // Applies the common row `index`, then hands the kind `index` minus the number of common
    // rows, wrapping in 32 bits.
    void SetParameter(uint32_t index, const ViewConfigurator::ParameterValue_t& value);
    static ElementConfiguration_t ParseElementConfiguration(const Buffer& buffer);
    // The stored name, or the empty text for any unreadable blob.
    static MyString ExtractNameFromConfiguration(const Buffer& buffer);
    uint32_t GetNbCommonParameters() const { return hasLabelPosition ? 17 : 16; }

    // --- the designer's add commands ------------------------------------------------------------
    // Each leads the designer through its modal choices (parented to GetWindowPtrForParent,
    // which may be null) and hands the result to the matching OnAdd operation. A cancelled
    // choice, or a refusal the designer can meet (reported in a message box), adds nothing. GUI
    // thread only.
    // Raises MyException ("ConfigurableWindow::Element", "AddGuiElement", "Should not be
    // called on this element type") on an element that may hold no field entry.
    void AddGuiElement();
    void AddGuiSpecialElement();
    // Raises as AddGuiElement ("AddSizerElement") on an element that may hold no sizer.
    void AddSizerElement();
    void AddTableLinkElement();

    // --- operations of every node, in their declaration order --------------------------------
    virtual ~Element();
    virtual wxWindow* GetWindowPtrForChildren() = 0;
    virtual wxWindow* GetWindowPtrForParent() = 0;
    virtual wxSizer* GetSizerPtrForParent() { return nullptr; }
    virtual DbId SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                                uint32_t displayOrder) = 0;
    virtual void MarkNodeForDeletion() = 0;
    virtual void RemoveChild(Element* child, bool destroy) = 0;
    virtual void ReparentChild(Element* child) = 0;
    virtual void MoveChildUp(Element* child) = 0;
    virtual uint32_t GetNbChildren() = 0;
    virtual Element* GetChild(uint32_t index) = 0;
    virtual bool OneToManyFromSelectorIsHandled(RelationId relation) = 0;
    virtual bool OneToManyFromSelectorIsModified() = 0;
    virtual void ResetOneToManyFromSelector(MyArray<RelationId>& relations,
                                            const TableRelation::LinkedTablesInfo_t& info) = 0;
    virtual bool CanSaveOneToManyFromSelector(bool flag) = 0;
    // Whether every entry of the element shows the value it holds, so that a save of the
    // record may go on; an entry showing a text it refused is marked and, unless `quiet`, says
    // why and takes the focus with its text selected. Asked by every save of the record.
    virtual bool ConfirmsShownTexts(bool quiet) { (void)quiet; return true; }
    virtual void SaveOneToManyFromSelector() = 0;
    // Around a save that may be rolled back: Keep notes what SaveOneToManyFromSelector changes
    // of the entry's own state (the partner it takes as stored, the link row it shows), and
    // Restore, after the rollback and the withdrawal notices, takes it again, so that the entry
    // shows the choice as pending and the next save writes it.
    virtual void KeepOneToManyFromSelector() {}
    virtual void RestoreOneToManyFromSelector() {}
    // After a save whose outcome was unknown was found stored: the entry reads the link its
    // record has now; a pending choice the database holds counts as stored (the next save
    // writes nothing for it), another stays pending. Raises the read's error, the choice
    // still pending then.
    virtual void TakeStoredOneToManyFromSelector() {}
    virtual uint32_t GetReadWriteStatus() { return configuration.read_write_status; }
    virtual void CheckReadOnly(bool readOnly) = 0;
    virtual void OnNameChanged(const MyString& name) { (void)name; }
    virtual void ConfigureTabOrder(TabOrderTable_t& table) = 0;
    virtual void DetachFromParent() {}
    // The designer moved the element under `parent` (already in its lists): whatever the element
    // keeps of its former parent (pointers, registrations) follows, so that it belongs to
    // `parent` only from then on.
    virtual void OnParentChanged(SizerElement* parent) { (void)parent; }
    virtual bool OnCheckSelectorChange() { return false; }
    virtual bool OnHasSelectorToChange(const RelationPath& path, TableId table, DbStorageType storage,
                                       SubTableId subTable, SubTableIndex index);
    virtual bool GetTableEntry(const TableId& table, DbId& entry);
    virtual void OnEdit(const ConfigurableWindow::EditData_t& data) { (void)data; }
    virtual void OnCreationPre() {}
    virtual void OnCreationPost() {}
    virtual void OnActionTriggered(const ActionHandlerId& action, const Buffer& data);
    virtual void OnTopLevelWindowInitialised() {}
    virtual void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows) { (void)windows; }
    virtual void SetDefaultSearchParameterValue(const Configuration::FieldEntry_t& field, const Buffer& value) = 0;
    virtual void Cleanup() = 0;
    virtual void AutoSelectDisplayedElement(const TableId& table, DbId& entry);
    virtual void ForceDefaultValues() {}
    virtual void GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const;
    virtual void OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows) { (void)rows; }
    virtual void AppendSearchResultFilter(const TableId& table, const TableId& sourceTable, const RelationPath& path,
                                          const DbId& id);
    virtual Buffer GetContent() { return Buffer(100u); }
    virtual Buffer UserAction(const Buffer& request);
    virtual void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& path) = 0;
    virtual void ChangeEntry(const RelationPath& path, TableId table) = 0;

protected:
    virtual Element* OnGetChildElementById(Type_t kind, const DbId& id);

public:
    virtual void OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                                  SubTableIndex index) = 0;

protected:
    virtual void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) = 0;
    virtual void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) = 0;
    virtual void OnLoadConfiguration(const Buffer& buffer) = 0;
    virtual void OnSaveConfiguration(Buffer& buffer) = 0;
    // Reads the common record, then the kind's block (from an empty buffer after an
    // unreadable common part, the element then taking its own defaults); applies the minimum
    // size to the element's window.
    virtual void LoadConfiguration(const Buffer& buffer);
    // The common record in the current form followed by the kind's block (capacity 100).
    virtual Buffer SaveConfiguration();
    // Writes the element's row `row` whole through its facade `Access` (FacadeAccess::WriteRow,
    // which does not read the row first): the placement (window entry, parent sizer, display
    // order) and SaveConfiguration here, the kind's own columns by `fill(Access&)`, which must
    // set every one of them. Returns the row's id; raises what WriteRow raises.
    template <class Access, class Fill>
    DbId WriteElementRow(const DbId& row, const DbId& parentSizer, const DbId& windowEntry, uint32_t displayOrder,
                         Fill fill)
    {
        return Access::WriteRow(row, [&](Access& access) {
            access.SetWindowEntryID(windowEntry);
            access.SetParentGUISizerID(parentSizer);
            fill(access);
            access.SetDisplayOrder(Int32(static_cast<int32_t>(displayOrder)));
            access.SetDisplayData(SaveConfiguration());
        });
    }
    virtual MyString GetDefaultName() = 0;

public:
    virtual void OnAddGuiElement(NormalEntryType type, const Configuration::FieldEntry_t& field) = 0;
    virtual void OnAddSizer(SizerType type) = 0;
    virtual void OnAddSpecialGuiElement(SpecialEntryType type) = 0;
    virtual void OnAddTableLinkElement(TableLinkEntryType type, const RelationPath& path, RelationId relation) = 0;

    // Reads the record; `ok` false (and the read position at the end) for an unreadable one.
    static ElementConfiguration_t ParseElementConfiguration(const Buffer& buffer, bool& ok);

protected:
    void EnterElementEdition() { inElementEdition = true; }
    void LeaveElementEdition() { inElementEdition = false; }
    bool IsInElementEdition() const { return inElementEdition; }

    static MyArray<wxString> GetLabelPositionChoices();
    static MyArray<wxString> GetReadWriteChoices();

    SelectedEntryWindow* window;
    ViewConfigurator* viewConfigurator;
    bool canHaveGuiChildren;
    bool canHaveSizerChildrenWithWindow;
    bool canHaveSizerChildrenWithSizer;
    ElementConfiguration_t configuration;
    bool defaultExtendable;
    uint32_t defaultMargin;
    bool hasLabelPosition;
    ViewConfigurator::NodeData* nodeData;
    DbId handledId;
    Type_t type;
    bool inElementEdition;

private:
    void ReloadConfiguratorName();
    // Borrows a manager only for a non-empty script.
    void RunScript(const MyString& script);
};

}  // namespace ConfigurableWindow
