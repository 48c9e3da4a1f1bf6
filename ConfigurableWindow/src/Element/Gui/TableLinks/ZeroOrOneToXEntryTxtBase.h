#pragma once

#include <cstdint>
#include <memory>

#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryBase.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "Utilities/Buffer.h"

class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxCommandEvent;
class wxPanel;

namespace ConfigurableWindow {

// The text form of the one-partner entries: a read-only text showing the partner through a
// configurable display string ("N/A" for none), with a panel of an edit button (opens the
// partner in the edition window) and a "..." button (picks a partner in the selection window,
// else creates one in the creation window; opens the partner instead when the entry may not
// select once linked). The text and the panel are two windows of the parent sizer; only the
// panel takes part in the tab order. Buttons do nothing in design mode.
//
// The concrete entry decides what a pick means (OnTargetWindowChanged). The display string
// and the three target windows are the form's own; the panel and its buttons belong to the
// parent window. GUI thread only.
class ZeroOrOneToXEntryTxtBase : public wxTextCtrl, public virtual ZeroOrOneToXEntryBase {
public:
    using StringEntries_t = MyArray<ConfigurableStringConfiguration::Entry_t>;

    // The section's version words: the one written and the older one (no flag, no edition
    // window).
    static constexpr uint32_t CONFIGURATION_VERSION = 0x00BD133E;
    static constexpr uint32_t OLD_CONFIGURATION_VERSION = 0x72897894;

    // The base's arguments (the most-derived class builds the base), then whether the edit
    // button stays shown whatever the configuration says.
    ZeroOrOneToXEntryTxtBase(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                             const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                             TableId ownTable, TableId targetTable, TableLinkEntryType type, bool optionalLink,
                             bool fixedTarget, const DbId& fixedTargetId, bool keepEditButton);
    ~ZeroOrOneToXEntryTxtBase() override;

    // Reads the form's section from the read position of `buffer` into the out arguments. An
    // empty, foreign, cut or damaged section gives the defaults for all of them (the three
    // windows as a new entry has them for `targetTable`, no display entry, flag true).
    static void ExtractParameters(TableId targetTable, const Buffer& buffer, TargetWindow& selection,
                                  TargetWindow& creation, TargetWindow& edition, StringEntries_t& display,
                                  bool& canSelectIfExists);
    // The form's section in its current layout.
    static void WriteParameters(Buffer& buffer, const TargetWindow& selection, const TargetWindow& creation,
                                const TargetWindow& edition, const StringEntries_t& display, bool canSelectIfExists);

    void OnButtonClickedC(wxCommandEvent& event);
    // The display string's callback: shows `text`.
    void OnUpdateDisplayedField(const MyString& text);

    wxButton* GetChooseButton() const { return chooseButton; }
    wxBitmapButton* GetEditButton() const { return editButton; }
    wxPanel* GetButtonPanel() const { return buttonPanel; }
    bool IsEditButtonShown() const;
    const TargetWindow& GetSelectionTarget() const { return selectionTarget; }
    const TargetWindow& GetCreationTarget() const { return creationTarget; }
    const TargetWindow& GetEditionTarget() const { return editionTarget; }
    const StringEntries_t& GetDisplayConfiguration() const { return displayConfiguration; }
    bool CanSelectIfExists() const { return canSelectIfExists; }
    bool IsReadOnlyEntry() const { return readOnly; }

    // --- element tree ----------------------------------------------------------------------------
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override;
    // The element's status decides the read-only flag; with the edit button shown the choose
    // button is enabled exactly when the entry is writable.
    void CheckReadOnly(bool readOnly) override;
    wxWindow* GetButtonPtr() override;
    void OnChangeTargetWindowDisplay(const DbId& target) override;

    // --- after wxTextCtrl's operations ---------------------------------------------------------
    // `edit`: the edit button, else the choose button.
    virtual void OnButtonClicked(bool edit);

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    static TargetWindow DefaultTarget(const char* name, TableId table, bool forSearch);
    void RebuildDisplayString();
    void ShowEdition();
    void ShowCreation();

    TargetWindow selectionTarget;
    TargetWindow creationTarget;
    TargetWindow editionTarget;
    StringEntries_t displayConfiguration;
    bool canSelectIfExists;
    std::unique_ptr<ConfigurableString> displayString;
    wxPanel* buttonPanel;
    wxBoxSizer* buttonSizer;
    wxButton* chooseButton;
    wxBitmapButton* editButton;
    bool readOnly;
    bool keepEditButton;
    // Null once the toolkit destroyed the button.
    wxWeakRef<wxWindow> boundEdit;
    wxWeakRef<wxWindow> boundChoose;
};

}  // namespace ConfigurableWindow
