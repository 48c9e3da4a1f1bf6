#pragma once

// What the element-tree benchmarks share: a field entry kind and the common element record.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"

namespace elementbench {

using namespace ConfigurableWindow;

inline const NormalEntryType kBenchEntry = NormalEntryType::From(-101);

// A field entry that is a text control, with a button when `withButton` is set at its
// creation; a change of its field counts.
class BenchEntry : public wxTextCtrl, public NormalGuiElement {
public:
    BenchEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row)
        : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY),
          NormalGuiElement(window, configurator, parent, row, true),
          button(withButton ? new wxButton(parent->GetWindowPtrForChildren(), wxID_ANY, "...") : nullptr)
    {
        LoadConfiguration(row.DisplayData);
    }
    static NormalGuiElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent, const Row_t& row)
    {
        return new BenchEntry(window, configurator, parent, row);
    }
    using Element::GetName;
    using GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return parentSizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return this; }
    wxWindow* GetButtonPtr() override { return button; }
    void ChangeEntry() override { ++changes; }
    void OnSetDefaultSearchParameterValue(const Buffer&) override {}
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}

    static inline bool withButton = false;
    static inline uint64_t changes = 0;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
    MyString GetDefaultName() override { return MyString("entry"); }

private:
    wxButton* button;
};

// The common record with a name, margin 2, the label at `labelPosition` and tab order
// `tabOrder`.
inline Buffer Record(const MyString& name, uint32_t labelPosition = Element::NO_LABEL, uint32_t tabOrder = 1)
{
    Buffer buffer(100u);
    buffer << Element::CONFIGURATION_VERSION;
    name.Serialise(buffer);
    buffer << true << uint32_t{1} << uint32_t{1} << uint32_t{2} << labelPosition << uint32_t{0};
    for (int i = 0; i < 4; ++i)
        MyString().Serialise(buffer);
    buffer << int32_t{-1} << int32_t{-1};
    for (int i = 0; i < 3; ++i)
        MyString().Serialise(buffer);
    buffer << tabOrder;
    return buffer;
}

// A window type's view of top-level box sizers of entries, stored through the facades.
struct BoxedView {
    DbId entry;       // the view
    DbId selectorId;  // the type's default selector, which names the view
    std::vector<DbId> sizers;
};

// Stores, in one transaction, the view of window type `window` on `mainTable`: `nbSizers` box
// sizers ("box <s>") of `perSizer` entries ("entry <e>", tab order 1) each, `fill(row, s, e)`
// setting each entry row's kind and field (and its record, if it wants another); then the
// default selector naming it and the type row.
template <class Fill>
BoxedView StoreBoxedView(const WindowId& window, const TableId& mainTable, int32_t nbSizers, int32_t perSizer,
                         Fill&& fill)
{
    BoxedView stored;
    ConfigurableWindowWindowEntryAccess::BeginTransaction();
    ConfigurableWindowWindowEntryAccess view;
    view.SetWindowId(window);
    view.SetDisplayData(Record(MyString("view")));
    view.Save(true);
    stored.entry = view.GetConfigurableWindowWindowEntryID();
    for (int32_t s = 0; s < nbSizers; ++s) {
        ConfigurableWindowGUISizerAccess sizer;
        sizer.SetWindowEntryID(stored.entry);
        sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
        sizer.SetSizerType(SizerType::From(-5));
        sizer.SetDisplayOrder(Int32(s));
        sizer.SetDisplayData(Record(MyString("box %d", static_cast<int>(s))));
        sizer.Save(true);
        stored.sizers.push_back(sizer.GetConfigurableWindowGUISizerID());
        for (int32_t e = 0; e < perSizer; ++e) {
            ConfigurableWindowGUIEntryAccess row;
            row.SetWindowEntryID(stored.entry);
            row.SetParentGUISizerID(stored.sizers.back());
            row.SetFieldRelationPath(RelationPath());
            row.SetFieldSubTableId(SubTableId::From(0));
            row.SetDisplayData(Record(MyString("entry %d", static_cast<int>(e))));
            fill(row, s, e);
            row.SetDisplayOrder(Int32(e));
            row.Save(true);
        }
    }
    SelectorSelection::Data_t selection;
    selection.targetKind = SelectorSelection::Data_t::VIEW_TARGET;
    selection.targetId = stored.entry;
    ConfigurableWindowSelectorAccess selector;
    selector.SetWindowId(window);
    selector.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
    selector.SetOnlineData(DefaultSelector::WrapSelection(selection.Serialise()));
    selector.Save(true);
    stored.selectorId = selector.GetConfigurableWindowSelectorID();
    ConfigurableWindowWindowTypeAccess type;
    type.SetWindowId(window);
    type.SetMainTableId(mainTable);
    type.SetSelectorType(Selector::DEFAULT_SELECTOR_ID);
    type.SetSelectorId(stored.selectorId);
    type.Save(true);
    ConfigurableWindowWindowEntryAccess::CommitTransaction();
    return stored;
}

// The raw counterpart of such a view in `frame`: the panel, the sizers, per entry a hidden
// label and the control `make(panel, s, e)` gives, laid out once. With `backwards`, each
// sizer's labels and controls are made last to first (their tab order) and laid out first to
// last.
template <class Make>
void BuildBoxedControls(wxWindow* frame, int32_t nbSizers, int32_t perSizer, Make&& make, bool backwards = false)
{
    auto* host = new wxPanel(frame, wxID_ANY);
    auto* panel = new wxScrolledWindow(host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxTAB_TRAVERSAL);
    auto* root = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(root);
    std::vector<wxWindow*> controls(static_cast<size_t>(perSizer));
    for (int32_t s = 0; s < nbSizers; ++s) {
        auto* box = new wxBoxSizer(wxVERTICAL);
        for (int32_t n = 0; n < perSizer; ++n) {
            const int32_t e = backwards ? perSizer - 1 - n : n;
            auto* label = new wxStaticText(panel, wxID_ANY, wxString::Format("entry %d", static_cast<int>(e)));
            controls[static_cast<size_t>(e)] = make(panel, s, e);
            label->Show(false);
        }
        for (wxWindow* control : controls)
            box->Add(control, 0, wxALL | wxEXPAND, 2);
        root->Add(box, 0, wxALL | wxEXPAND, 2);
    }
    panel->Freeze();
    panel->Layout();
    root->FitInside(panel);
    panel->Thaw();
}

// The reads a view's tree makes of its definition: per sizer (the top level first) the four
// children queries and one identity completion per child.
inline void ReadDefinitionRows(const DbId& view, const std::vector<DbId>& sizers)
{
    std::vector<DbId> parents{DbId(DbId::NEW_ID)};
    parents.insert(parents.end(), sizers.begin(), sizers.end());
    for (const DbId& parent : parents) {
        const auto children = ConfigurableWindowGUISizerAccess::GetByWindowAndParent(view, parent);
        const auto entries = ConfigurableWindowGUIEntryAccess::GetBySizer(view, parent);
        benchmark::DoNotOptimize(ConfigurableWindowGUISpecialEntryAccess::GetBySizer(view, parent));
        benchmark::DoNotOptimize(ConfigurableWindowTableLinkEntryAccess::GetBySizer(view, parent));
        for (uint32_t i = 0; i < children.GetSize(); ++i)
            benchmark::DoNotOptimize(ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(children.GetElement(i).Id));
        for (uint32_t i = 0; i < entries.GetSize(); ++i)
            benchmark::DoNotOptimize(ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK(entries.GetElement(i).Id));
    }
}

// The reads GetInstance makes before the tree: the window type, its default selector's row and
// selection, the view's identity and record.
inline void ReadTypeSelectorAndView(const WindowId& window, const DbId& selectorId, const DbId& view)
{
    benchmark::DoNotOptimize(ConfigurableWindowWindowTypeAccess::GetByWindowId(window));
    ConfigurableWindowSelectorAccess selector(selectorId);
    benchmark::DoNotOptimize(DefaultSelector::ExtractSelection(selector.GetOnlineData()));
    benchmark::DoNotOptimize(ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(view));
    benchmark::DoNotOptimize(ConfigurableWindowWindowEntryAccess::GetDisplayData(view));
}

}  // namespace elementbench
