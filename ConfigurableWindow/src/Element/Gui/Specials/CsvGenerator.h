#pragma once

#include <cstdint>

#include <wx/panel.h>

#include "ConfigurableWindow/src/Configurator/GridCellFieldsSelector.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/LeafSpecialElement.h"

class wxCheckBox;
class wxBoxSizer;

namespace ConfigurableWindow {

struct HtmlGeneratorSpecialGuiElementData_t;
class HtmlGeneratorGeneratedData_t;

// A panel with one check box per chosen field of the window's result list and an "Exporter"
// button writing the rows the list last showed, restricted to the ticked fields, to a
// ";"-separated file: a header of titles, then one line per row, lines joined by a single
// line feed, no byte-order mark. GUI thread only.
//
// Own configuration (after the common section): u32 CONFIGURATION_MARKER, then the field
// selection in its serialised form.
class CsvGenerator : public wxPanel, public LeafSpecialElement {
public:
    static inline const SpecialEntryType TYPE = SpecialEntryType::From(-1015);
    static constexpr uint32_t CONFIGURATION_MARKER = 0x04D79483;

    CsvGenerator(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                 const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row, SpecialEntryType type);

    // Registers the kind among the special elements ("Generateur CSV", every table).
    static void Register();
    static SpecialGuiElement* Create(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                     const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                     SpecialEntryType type);
    // "CsvGenerator" JSON with the fields; "not-supported-CsvGenerator" for a foreign or
    // unreadable own section.
    static void ExportToJson(const HtmlGeneratorSpecialGuiElementData_t& data, HtmlGeneratorGeneratedData_t& out);

    // One cell: the text in double quotes, each double quote inside doubled.
    static MyString QuoteValue(const MyString& text);
    // The whole file for the ticked fields (`ticked` parallel to the selection's fields) and
    // `rows` (column 0 the record id, column i + 1 field i). Value labels are read now; an id
    // missing from them gives an empty cell.
    MyString BuildText(const MyArray<bool>& ticked, const MyArray<MyArray<MyString>>& rows) const;
    // Writes the file of BuildText for the rows the list last showed to `path`. Raises
    // MyException when the text cannot be built or the file written.
    void WriteFile(const MyArray<bool>& ticked, const MyString& path) const;

    // The "Exporter" handler: the selection message when nothing is ticked, else a save dialog
    // and the file. A failure to build or write the file is shown and leaves the program going.
    void OnExport(wxCommandEvent& event);
    // Rebuilds the check boxes (all ticked) from the selection.
    void RebuildFieldList();

    const GridCellFieldsSelector::DatabaseValue_t& GetFieldSelection() const { return fields; }
    const MyArray<wxCheckBox*>& GetCheckBoxes() const { return checkBoxes; }
    wxWindow* GetExportButton() const { return exportButton; }

    // --- element operations ---------------------------------------------------------------------
    wxWindow* GetWindowPtrForParent() override { return this; }
    void OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows) override { resultRows = rows; }

    // The own section alone (after the common one).
    void OnSaveConfiguration(Buffer& buffer) override;

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    MyString GetDefaultName() override;

private:
    // The selection the own section holds; false for an empty, foreign or unreadable one.
    static bool ReadSelection(const Buffer& buffer, GridCellFieldsSelector::DatabaseValue_t& selection);

    GridCellFieldsSelector::DatabaseValue_t fields;
    MyArray<wxCheckBox*> checkBoxes;
    wxBoxSizer* checkBoxSizer = nullptr;
    wxWindow* exportButton = nullptr;
    MyArray<MyArray<MyString>> resultRows;
};

}  // namespace ConfigurableWindow
