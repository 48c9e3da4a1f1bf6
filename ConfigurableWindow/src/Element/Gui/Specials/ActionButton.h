#pragma once

#include <cstdint>

#include <wx/bmpbuttn.h>
#include <wx/button.h>

#include "ConfigurableWindow/src/Configurator/CustomSelector.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"

class wxCommandEvent;

namespace ConfigurableWindow {

// A push button in a configured window that runs a configured action of the action registry
// (the kind menus and tool bars run) when clicked outside the designer. It shows no field and
// takes no part in loading, saving, searching or the description. Its enabling follows the
// stored read-write status alone. GUI thread only.
//
// Own section after the common one: u32 VERSION, label (MyString form), u32 icon id, action
// (Buffer form). Both kinds write every field, keeping the one they do not show.
class GenericActionButton : public SpecialGuiElement {
public:
    static constexpr uint32_t VERSION = 73137125;
    static constexpr uint32_t NO_ICON = 0xFFFFFFFF;
    static constexpr uint32_t TEXT_BUTTON = 0;
    static constexpr uint32_t BITMAP_BUTTON = 1;

    struct Parameters_t {
        MyString label;
        Buffer action = Buffer(100u);
        uint32_t iconId = NO_ICON;
    };

    // The own section at the read position; the defaults for an empty, foreign or cut one.
    static Parameters_t ParseParameters(const Buffer& buffer);

    const Parameters_t& GetParameters() const { return parameters; }

    // The action cell: "..." when the Base64 value decodes to an action, "N/A" otherwise.
    void OnDisplayActionCallback(const CustomSelector::DisplayStringData_t& data);
    // Edits the action of the cell, or creates one when it has none that can be edited.
    void OnSelectActionCallback(const CustomSelector::SelectionData_t& data);

    // --- element operations ---------------------------------------------------------------------
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    // The stored status, whatever the record's availability.
    uint32_t GetReadWriteStatus() override { return configuration.read_write_status; }
    void ConfigureTabOrder(TabOrderTable_t&) override {}
    void Cleanup() override {}
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    void ChangeEntry(const RelationPath&, TableId) override {}
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}
    void ChangeEntry() override {}

protected:
    GenericActionButton(uint32_t kind, SelectedEntryWindow* window, ViewConfigurator* configurator,
                        SizerElement* parent, bool extendable, const DbId& id, SpecialEntryType type);

    // Reads the row's blob and shows it, then hears the button's clicks.
    void Start(wxWindow& button, const Buffer& displayData);
    // Shows the label or the icon.
    virtual void ApplyParameters() = 0;

    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

    Parameters_t parameters;
    uint32_t kind;

private:
    // Runs the action, on no record; nothing in the designer.
    void OnButtonClicked(wxCommandEvent& event);
};

// The button with a text label ("Bouton d'action texte").
class TextActionButton : public wxButton, public GenericActionButton {
public:
    TextActionButton(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     bool extendable, const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                     SpecialEntryType type);

    static SpecialGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent,
                                           const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                           SpecialEntryType type);

    using Element::GetName;
    wxWindow* GetWindowPtrForParent() override { return this; }

protected:
    void ApplyParameters() override;
    MyString GetDefaultName() override { return MyString("Bouton Texte"); }
};

// The button with an icon of the icon manager ("Bouton d'action bitmap").
class BitmapActionButton : public wxBitmapButton, public GenericActionButton {
public:
    BitmapActionButton(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                       bool extendable, const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                       SpecialEntryType type);

    static SpecialGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent,
                                           const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                           SpecialEntryType type);

    using Element::GetName;
    wxWindow* GetWindowPtrForParent() override { return this; }

protected:
    // The icon manager's placeholder for an icon it does not hold.
    void ApplyParameters() override;
    MyString GetDefaultName() override { return MyString("Bouton bitmap"); }
};

}  // namespace ConfigurableWindow
