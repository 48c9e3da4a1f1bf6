#pragma once

#include <cstdint>

#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/LeafSpecialElement.h"

namespace ConfigurableWindow {

class ConfigurableString;
struct HtmlGeneratorSpecialGuiElementData_t;
class HtmlGeneratorGeneratedData_t;

// A read-only text field showing a configurable string evaluated on the window's records; the
// string's data handler announces every change of a field it shows, and the text follows.
// Its entries are its one parameter ("Texte"); a changed list shows once the element is built
// again. GUI thread only.
//
// Own configuration (after the common section): u32 CONFIGURATION_WORD, then the entries in
// the array form (version 1, count, entries).
class ConfigurableStringElement : public wxTextCtrl, public LeafSpecialElement {
public:
    static inline const SpecialEntryType TYPE = SpecialEntryType::From(-1007);
    static constexpr uint32_t CONFIGURATION_WORD = 913871;

    // Errors of building the string pass to the caller.
    ConfigurableStringElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                              const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                              SpecialEntryType type);
    ~ConfigurableStringElement() override;

    // Registers the kind among the special elements ("Texte configurable", every table). The
    // application object calls it while it is built, before any window is.
    static void Register();
    static SpecialGuiElement* Create(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                     const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                     SpecialEntryType type);
    // "configurable_string_element" JSON with the entries' description.
    static void ExportToJson(const HtmlGeneratorSpecialGuiElementData_t& data, HtmlGeneratorGeneratedData_t& out);

    const MyArray<ConfigurableStringConfiguration::Entry_t>& GetEntries() const { return entries; }

    // --- element operations ---------------------------------------------------------------------
    wxWindow* GetWindowPtrForParent() override { return this; }
    // Deletes the string, which stops following the fields.
    void Cleanup() override;
    // Recomputes and shows the text.
    using LeafSpecialElement::ChangeEntry;
    void ChangeEntry() override;

    // The entries of the own section; empty for an empty, foreign or unreadable one.
    static MyArray<ConfigurableStringConfiguration::Entry_t> ReadEntries(const Buffer& buffer);

    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;

    // The own section alone (after the common one).
    void OnSaveConfiguration(Buffer& buffer) override;

protected:
    void OnLoadConfiguration(const Buffer& buffer) override;
    MyString GetDefaultName() override;

private:
    void OnTextChanged(const MyString& text);

    ConfigurableString* string = nullptr;
    MyArray<ConfigurableStringConfiguration::Entry_t> entries = MyArray<ConfigurableStringConfiguration::Entry_t>(50u);
};

}  // namespace ConfigurableWindow
