#pragma once

#include "ConfigurableWindow/src/Element/Element.h"

class wxStaticText;

namespace ConfigurableWindow {

// A leaf of the element tree: it shows one field, one special function or one relation of
// the record. The sizer lays out its three toolkit windows (label, element window, button);
// the label is made once, on first request, in the parent sizer's window, which owns it.
// A GUI element has no children: the child operations and the additions raise MyException
// ("ConfigurableWindow::GuiElement", the operation, "Should not be called").
class GuiElement : public Element {
public:
    GuiElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, bool extendable,
               const DbId& id, const Element::Type_t& type);

    void RemoveChild(Element* child, bool destroy) override;
    void ReparentChild(Element* child) override;
    void MoveChildUp(Element* child) override;
    uint32_t GetNbChildren() override { return 0; }
    Element* GetChild(uint32_t index) override;
    // READ_ONLY when the element's table is not available in a window that is not for search.
    uint32_t GetReadWriteStatus() override;
    // Enables or disables the element's window and button; the label is left alone.
    void CheckReadOnly(bool readOnly) override;
    void OnNameChanged(const MyString& name) override;
    void ConfigureTabOrder(TabOrderTable_t& table) override;
    void OnParentChanged(SizerElement* parent) override { parentSizer = parent; }
    using Element::ChangeEntry;
    // Refreshes (ChangeEntry ()) only for the element's own table and path.
    void ChangeEntry(const RelationPath& path, TableId table) override;
    void OnAddGuiElement(NormalEntryType type, const Configuration::FieldEntry_t& field) override;
    void OnAddSizer(SizerType type) override;
    void OnAddSpecialGuiElement(SpecialEntryType type) override;
    void OnAddTableLinkElement(TableLinkEntryType type, const RelationPath& path, RelationId relation) override;
    // A GUI element handles no one-to-many relation chosen by a selector and takes no default
    // search value unless its family says otherwise.
    bool OneToManyFromSelectorIsHandled(RelationId) override { return false; }
    bool OneToManyFromSelectorIsModified() override { return false; }
    void ResetOneToManyFromSelector(MyArray<RelationId>&, const TableRelation::LinkedTablesInfo_t&) override {}
    bool CanSaveOneToManyFromSelector(bool) override { return true; }
    void SaveOneToManyFromSelector() override {}
    void SetDefaultSearchParameterValue(const Configuration::FieldEntry_t&, const Buffer&) override {}

    // --- after Element's operations ----------------------------------------------------------
    // The record or value the element shows changed: show it again.
    virtual void ChangeEntry() = 0;
    // The label, made on the first request; null for an element with neither window nor sizer.
    virtual wxWindow* GetLabelPtr();
    virtual wxWindow* GetButtonPtr() { return nullptr; }
    virtual TableId GetHandledTableTypeId() const = 0;
    virtual const RelationPath& GetHandledRelationPath() const = 0;

    SizerElement* GetParentSizer() const { return parentSizer; }

protected:
    wxStaticText* label;
    SizerElement* parentSizer;
};

}  // namespace ConfigurableWindow
