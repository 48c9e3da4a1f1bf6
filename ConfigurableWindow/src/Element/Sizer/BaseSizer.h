#pragma once

#include <vector>

#include "ConfigurableWindow/src/Element/SizerElement.h"

namespace ConfigurableWindow {

// The sizer kinds that lay out an ordered list of children in one toolkit sizer. The list
// order is the display order; each kind's ReconfigureSizer empties its toolkit sizer and adds
// the children again in that order. The records are owned here, the elements are not, and a
// base sizer is never copied.
class BaseSizer : public SizerElement {
public:
    // A child record: a GUI element or a nested sizer element.
    class Elt {
    public:
        explicit Elt(bool isSizer) : is_sizer(isSizer) {}
        virtual ~Elt() = default;
        virtual Element* GetElement() = 0;
        bool is_sizer;
    };
    class Gui : public Elt {
    public:
        explicit Gui(GuiElement* element) : Elt(false), element(element) {}
        Element* GetElement() override;
        GuiElement* element;
    };
    class Sizer : public Elt {
    public:
        explicit Sizer(SizerElement* element) : Elt(true), element(element) {}
        Element* GetElement() override { return element; }
        SizerElement* element;
    };

    BaseSizer(const BaseSizer&) = delete;
    BaseSizer& operator=(const BaseSizer&) = delete;
    ~BaseSizer() override;

    void Cleanup() override;
    void OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                          SubTableIndex index) override;
    using SizerElement::AddChild;
    using SizerElement::RemoveChild;
    void AddChild(SizerElement* child, bool reconfigure) override;
    void AddChild(GuiElement* child, bool reconfigure) override;
    // Detach the child's windows from their toolkit parent (they stay alive unless `destroy`);
    // a child without its record raises "Should never occur..." and nothing changes.
    void RemoveChild(SizerElement* child, bool destroy) override;
    void RemoveChild(GuiElement* child, bool destroy) override;
    void OnMoveChildUp(Element* child) override;
    void OnParentChanged(SizerElement* parent) override { parent_sizer = parent; }
    void ReconfigureSizer(bool layout) override = 0;

    uint32_t GetNbRecords() const { return children.GetSize(); }

protected:
    BaseSizer(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
              SizerElement* parent, const DbId& id, SizerType type, bool flag);

    MyArray<Elt*> children;
    SizerElement* parent_sizer;

    // The first steps of every reconfiguration: the nested sizers are reconfigured (without
    // layout), then every item of `toolkit` is detached (windows and sizers stay alive; the
    // label lines the last layout made are deleted).
    void ReconfigureNestedAndDetachAll(wxSizer& toolkit);
    // A new line of `label` and `control` (LabelLine) for the caller to add to its toolkit
    // sizer, which owns it; the next ReconfigureNestedAndDetachAll removes it.
    wxSizer* MakeLabelLine(int orientation, wxWindow* label, wxWindow* control, bool stretchAlong, bool stretchAcross,
                           int border);

    // Called once child `index` changed places with child `index - 1`, and once child `index`
    // left the list (before the layout that follows): a kind whose stored marks name children
    // by their place ("Rangee N : extensible") moves each mark along with its child.
    virtual void OnChildMovedUp(uint32_t index) { (void)index; }
    virtual void OnChildRemoved(uint32_t index) { (void)index; }
    // For those kinds: the marks of `places` (each with its entry of `proportions`) that name
    // `index` and `index - 1` trade places; a removed child's mark goes and the places after
    // it close up.
    static void SwapPlaces(MyArray<int32_t>& places, uint32_t index);
    static void DropPlace(MyArray<int32_t>& places, MyArray<int32_t>& proportions, uint32_t index);

private:
    // Takes `record` (deleted when it cannot be stored).
    void AddRecord(Elt* record, bool reconfigure);

    // The label lines the last layout added (owned by the toolkit sizer), known by address.
    std::vector<const wxSizer*> labelLines;
};

}  // namespace ConfigurableWindow
