#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/Element.h"
#include "Utilities/Callback.h"

namespace ConfigurableWindow {

class GuiElement;

// The element that contains other elements: it keeps the model of its children (each once in
// `allChildren`, in display order, and once in the list of its kind), builds them from the
// window definition through the sizer children cache and the registry of kinds, and passes the
// window's questions down to them. It owns none of its children: they go with their toolkit
// parent or with a removal that destroys them. The toolkit side of adding, removing and moving
// is each kind's. GUI thread only.
class SizerElement : public Element {
public:
    // The stored kinds of sizer; unregistered kinds (GidSizer among them) are built as boxes.
    static const SizerType GidBagSizer;
    static const SizerType StaticBoxSizer;
    static const SizerType SpacerSizer;
    static const SizerType NotebookSizer;
    static const SizerType BoxSizer;
    static const SizerType GidSizer;
    static const SizerType FlexGridSizer;
    static const SizerType WrapSizer;
    static const SizerType NormalSizer;

    // `id` is completed with its synchronised identity first.
    SizerElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const DbId& id,
                 bool canHaveGuiChildren, bool canHaveSizerChildrenWithWindow, bool canHaveSizerChildrenWithSizer,
                 SizerType type);
    // Calls every registered deletion callback with true; the children are left alone.
    ~SizerElement() override;

    // Slot numbers are stable for the sizer's life; a freed slot is reused first.
    uint32_t RegisterDeletionCallback(const Callback<bool>& callback);
    // Raises MyArray's InvalidParameter for a slot past the end.
    void UnregisterDeletionCallback(uint32_t slot);

    // Checks both lists first: a child missing from either raises "Element not found" and
    // nothing is destroyed or changed. Raises "Unhandled type" for a kind above 3.
    void RemoveChild(Element* child, bool destroy) override;
    // Attaches `child`, taken out of its former parent without being destroyed: its windows move
    // to this sizer's window and it belongs to this sizer only (Element::OnParentChanged).
    void ReparentChild(Element* child) override;
    void MoveChildUp(Element* child) override;
    uint32_t GetNbChildren() override { return allChildren.GetSize(); }
    Element* GetChild(uint32_t index) override { return allChildren.GetElement(index); }

    DbId SaveConfigToDb(const DbId& row, const DbId& parentSizer, const DbId& windowEntry,
                        uint32_t displayOrder) override;
    void MarkNodeForDeletion() override;

    bool OneToManyFromSelectorIsHandled(RelationId relation) override;
    bool OneToManyFromSelectorIsModified() override;
    void ResetOneToManyFromSelector(MyArray<RelationId>& relations,
                                    const TableRelation::LinkedTablesInfo_t& info) override;
    bool CanSaveOneToManyFromSelector(bool flag) override;
    // Every child asked; only the first refusal speaks.
    bool ConfirmsShownTexts(bool quiet) override;
    void SaveOneToManyFromSelector() override;
    void KeepOneToManyFromSelector() override;
    void RestoreOneToManyFromSelector() override;
    void TakeStoredOneToManyFromSelector() override;
    void CheckReadOnly(bool readOnly) override;
    void ConfigureTabOrder(TabOrderTable_t& table) override;
    void DetachFromParent() override;
    bool OnCheckSelectorChange() override;
    bool OnHasSelectorToChange(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                               SubTableIndex index) override;
    bool GetTableEntry(const TableId& table, DbId& entry) override;
    void OnEdit(const ConfigurableWindow::EditData_t& data) override;
    void OnCreationPre() override;
    void OnCreationPost() override;
    void OnActionTriggered(const ActionHandlerId& action, const Buffer& data) override;
    void OnTopLevelWindowInitialised() override;
    void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows) override;
    void SetDefaultSearchParameterValue(const Configuration::FieldEntry_t& field, const Buffer& value) override;
    void AutoSelectDisplayedElement(const TableId& table, DbId& entry) override;
    void ForceDefaultValues() override;
    void GetMultipleSelection(const TableId& table, MyArray<DbId>& selection) const override;
    void OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows) override;
    void AppendSearchResultFilter(const TableId& table, const TableId& sourceTable, const RelationPath& path,
                                  const DbId& id) override;
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& path) override;
    void ChangeEntry(const RelationPath& path, TableId table) override;

    void OnAddGuiElement(NormalEntryType type, const Configuration::FieldEntry_t& field) override;
    void OnAddSizer(SizerType type) override;
    void OnAddSpecialGuiElement(SpecialEntryType type) override;
    void OnAddTableLinkElement(TableLinkEntryType type, const RelationPath& path, RelationId relation) override;

    // --- the toolkit side, after Element's operations ---------------------------------------
    virtual void ReconfigureSizer(bool layout) { (void)layout; }
    virtual void AddChild(SizerElement* child, bool reconfigure) = 0;
    virtual void AddChild(GuiElement* child, bool reconfigure) = 0;
    virtual void RemoveChild(SizerElement* child, bool destroy) = 0;
    virtual void RemoveChild(GuiElement* child, bool destroy) = 0;
    virtual void OnMoveChildUp(Element* child) = 0;

protected:
    Element* OnGetChildElementById(Type_t kind, const DbId& id) override;

    // Builds and attaches every child row of `sizer` in the window entry `windowEntry`, in
    // display order (ties as the built sort gives them); rows of unregistered kinds are skipped.
    // `parentWindow` is not consulted: children reach their parent through this sizer.
    void CreateChildren(wxWindow* parentWindow, const DbId& windowEntry, const DbId& sizer);

    MyArray<GuiElement*> guiChildren;
    MyArray<SizerElement*> sizerChildren;
    MyArray<Element*> allChildren;
    SizerType sizerType;
    MyArray<bool> deletionCallbackUsed;
    MyArray<Callback<bool>*> deletionCallbacks;

private:
    SizerType GetHandledGUISizerTypeID() const { return sizerType; }
    // Gives the toolkit windows of `element` the parent `parentWindow`: its own window, or those
    // of its descendants when it is a sizer without one.
    static void MoveWindows(Element* element, wxWindow* parentWindow);
    // Attaches a child built by a design-time addition (reconfigure true); null adds nothing.
    void AttachAddedChild(Element* child);
};

}  // namespace ConfigurableWindow
