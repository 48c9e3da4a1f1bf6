/*
 * A panel lists the chosen fields of the window's main table as check boxes and exports the ticked
 * ones, with the result rows, to a semicolon-separated file. The field selection comes from the
 * stored blob or from the designer, and both ways rebuild the boxes. On export, OnExport collects
 * the ticks, WriteFile takes the text from BuildText and saves it. Field, name, check box and tick
 * are matched by position alone, so these lists must keep the same order.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/CsvGenerator.h"

#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

namespace {

// Appends `text` to `out` as one cell: in double quotes, each double quote inside doubled.
void AppendCsvCell(MyString& out, const MyString& text)
{
    // Every cell is quoted, even an empty one, so a semicolon or line break inside a value does
    // not split it. For example, a"b is written as "a""b".
    out << '"';
    const char* begin = text.GetCString();
    const char* const end = begin + text.Size();
    // Text without a quote, or of size 0, is appended in one go; the loop is needed only when
    // something must be doubled.
    if (std::memchr(begin, '"', text.Size()) == nullptr) {
        out << text;
    } else {
        for (const char* c = begin; c != end; ++c) {
            if (*c == '"')
                out << '"';
            out << *c;
        }
    }
    out << '"';
}

void ShowCsvMessage(const MyString& text)
{
    MyMessageDialog::Box(wxString(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

}  // namespace

CsvGenerator::CsvGenerator(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                           const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                           SpecialEntryType type)
    : wxPanel(parent->GetWindowPtrForChildren(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr),
      LeafSpecialElement(window, configurator, parent, true, row.Id, type, Configuration::INVALID_TABLE_ID)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    checkBoxSizer = new wxBoxSizer(wxVERTICAL);
    outer->Add(checkBoxSizer, 1, wxEXPAND | wxALL, 5);
    auto* button = new wxButton(this, wxID_ANY, wxString(TranslatedString("Exporter")));
    outer->Add(button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    exportButton = button;
    SetSizer(outer);
    button->Bind(wxEVT_BUTTON, &CsvGenerator::OnExport, this);
    // Comes last because loading rebuilds the field list, which adds boxes to checkBoxSizer and
    // lays out the panel.
    LoadConfiguration(row.DisplayData);
}

void CsvGenerator::Register()
{
    ConfigurableWindow::RegisterSpecialGuiHandler(TYPE, MyArray<TableId>(), TranslatedString("Generateur CSV"),
                                                  &CsvGenerator::Create, &CsvGenerator::ExportToJson, true);
}

SpecialGuiElement* CsvGenerator::Create(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                        SizerElement* parent,
                                        const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                        SpecialEntryType type)
{
    return new CsvGenerator(window, configurator, parent, row, type);
}

bool CsvGenerator::ReadSelection(const Buffer& buffer, GridCellFieldsSelector::DatabaseValue_t& selection)
{
    if (buffer.GetRemainingReadSize() == 0)
        return false;
    try {
        uint32_t marker = 0;
        buffer >> marker;
        if (marker != CONFIGURATION_MARKER)
            return false;
        uint32_t version = 0;
        buffer >> version;
        if (version != GridCellFieldsSelector::DatabaseValue_t::SERIALISATION_VERSION)
            return false;
        // This fills the caller's object directly, so a failure partway can leave it half read.
        // After a false result the selection must not be used: OnLoadConfiguration reads into a
        // local for this reason, and ExportToJson returns early.
        selection.DeserialiseContent(buffer);
        return true;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    return false;
}

void CsvGenerator::OnLoadConfiguration(const Buffer& buffer)
{
    GridCellFieldsSelector::DatabaseValue_t read;
    const TableId mainTable = window->GetMainTableId();
    // A selection stored for another table is dropped as well, and the element starts over with an
    // empty one on the window's main table.
    if (ReadSelection(buffer, read) && read.table == mainTable) {
        fields = read;
    } else {
        fields = GridCellFieldsSelector::DatabaseValue_t(mainTable);
    }
    RebuildFieldList();
}

void CsvGenerator::OnSaveConfiguration(Buffer& buffer)
{
    buffer << CONFIGURATION_MARKER;
    fields.Serialise(buffer);
}

void CsvGenerator::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::MultipleFields(
        TranslatedString("Champs de la liste de resultat"), fields, true));
}

void CsvGenerator::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // Index 0 is this element's only row. The decrement below runs in either case, so the index
    // reaches the next reader already reduced by that row.
    if (index == 0) {
        fields = value.fieldSelection;
        RebuildFieldList();
    }
    --index;
}

MyString CsvGenerator::GetDefaultName()
{
    return TranslatedString("Generateur CSV");
}

void CsvGenerator::RebuildFieldList()
{
    for (uint32_t i = 0; i < checkBoxes.GetSize(); ++i) {
        wxCheckBox* box = checkBoxes.GetElement(i);
        // Detach only takes the box out of the sizer; Destroy is what deletes the window. The
        // array still holds the old pointers until it is replaced after the loop.
        checkBoxSizer->Detach(box);
        box->Destroy();
    }
    checkBoxes = MyArray<wxCheckBox*>();
    for (uint32_t i = 0; i < fields.fields.GetSize(); ++i) {
        // The names may be fewer than the fields. The box is still created, with a blank title,
        // since skipping it would shift the ticks of all later fields.
        const MyString title = i < fields.names.GetSize() ? fields.names.GetElement(i) : MyString();
        auto* box = new wxCheckBox(this, wxID_ANY, wxString(title));
        // Every rebuild starts with all fields ticked, so earlier unticking is lost when the
        // selection changes.
        box->SetValue(true);
        checkBoxSizer->Add(box, 0, wxALL, 5);
        checkBoxes.AddElement(box);
    }
    Layout();
}

MyString CsvGenerator::QuoteValue(const MyString& text)
{
    MyString cell;
    AppendCsvCell(cell, text);
    return cell;
}

MyString CsvGenerator::BuildText(const MyArray<bool>& ticked, const MyArray<MyArray<MyString>>& rows) const
{
    const SearchCriterions::Labels_t labels = SearchCriterions::ReadValueLabels(fields.fields);
    SearchCriterions::StoredTemporals temporals;
    // Holds the field positions to write, so the header and each row use the same columns. With
    // fields A, B, C and ticks on, off, on it becomes 0, 2: the header is "A";"C" and a row 1, 2,
    // 3 gives "1";"3". Fields beyond the end of ticked are left out.
    MyArray<uint32_t> shown(fields.fields.GetSize() + 1);
    for (uint32_t i = 0; i < fields.fields.GetSize() && i < ticked.GetSize(); ++i)
        if (ticked.GetElement(i))
            shown.AddElement(i);
    // Written in place, cell after cell: the file of a large list is built in one pass.
    MyString text;
    for (uint32_t k = 0; k < shown.GetSize(); ++k) {
        const uint32_t i = shown.GetElement(k);
        // k counts written columns, not fields, so an unticked first field leaves no leading
        // semicolon.
        if (k > 0)
            text << ';';
        AppendCsvCell(text, i < fields.names.GetSize() ? fields.names.GetElement(i) : MyString::EmptyString);
    }
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        // The break goes before each row, so the text has no trailing line break, and with no rows
        // it is the header alone.
        text << '\n';
        const MyArray<MyString>& row = rows.GetElement(r);
        for (uint32_t k = 0; k < shown.GetSize(); ++k) {
            const uint32_t i = shown.GetElement(k);
            if (k > 0)
                text << ';';
            AppendCsvCell(text,
                          SearchCriterions::GetDisplayableField(row, i, fields.fields.GetElement(i).type, labels, temporals));
        }
    }
    return text;
}

void CsvGenerator::WriteFile(const MyArray<bool>& ticked, const MyString& path) const
{
    // The whole text is built before saving starts, so an error while building leaves the file
    // system untouched.
    const MyString text = BuildText(ticked, resultRows);
    MyFileSystemAccess::SaveFile(Buffer(text), MyFileSystemAccess::GetFileName(path));
}

void CsvGenerator::OnExport(wxCommandEvent&)
{
    if (viewConfigurator != nullptr)
        return;
    MyArray<bool> ticked;
    bool any = false;
    for (uint32_t i = 0; i < checkBoxes.GetSize(); ++i) {
        const bool on = checkBoxes.GetElement(i)->GetValue();
        ticked.AddElement(on);
        any = any || on;
    }
    // Also true when there are no boxes at all, as with an empty selection.
    if (!any) {
        ShowCsvMessage(TranslatedString("Vous devez au moins selectionner un champ pour pouvoir exported un fichier !"));
        return;
    }
    wxFileDialog dialog(this, wxString(TranslatedString("Veuillez choisir le fichier ou exporter les donnees :")),
                        wxEmptyString, wxEmptyString, "*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    try {
        // Saving errors that derive from MyException end as a message here, and the success
        // message is reached only when WriteFile has returned normally.
        WriteFile(ticked, MyString(dialog.GetPath()));
    } catch (const MyException& e) {
        ShowCsvMessage(e.GetDescription());
        return;
    }
    ShowCsvMessage(TranslatedString("Le fichier a ete correctement genere !"));
}

void CsvGenerator::ExportToJson(const HtmlGeneratorSpecialGuiElementData_t& data, HtmlGeneratorGeneratedData_t& out)
{
    const Buffer& buffer = data.configuration;
    buffer.ResetSeekPosition();
    out.elementConfiguration = Element::ParseElementConfiguration(buffer);
    const MyString element = HtmlGeneratorGeneratedData_t::ConvertToJson(out.elementConfiguration);
    GridCellFieldsSelector::DatabaseValue_t selection;
    // An unreadable or empty section still yields a complete JSON node with the common
    // configuration, under a type name that marks it as not supported. Unlike loading, the export
    // does not compare the selection's table with a window's.
    if (!ReadSelection(buffer, selection)) {
        out.json << MyString("{\"type\":\"not-supported-CsvGenerator\",\"element\":%s,\"config\":{},\"children\":[]}",
                             element.GetCString());
        return;
    }
    out.json << MyString("{\"type\":\"CsvGenerator\",\"element\":%s,\"config\":{\"fields\":[", element.GetCString());
    for (uint32_t i = 0; i < selection.fields.GetSize(); ++i) {
        if (i != 0)
            out.json << MyString(",");
        const MyString title = i < selection.names.GetSize() ? selection.names.GetElement(i) : MyString();
        // Titles are free text; in Base64 they hold no quote or backslash that could break the
        // JSON string.
        out.json << MyString("{\"name\":\"%s\",\"field\":\"%s\"}", Base64::EncodeStr(title).GetCString(),
                             out.globalData.ExportField(selection.fields.GetElement(i)).GetCString());
    }
    out.json << MyString("]},\"children\":[]}");
}

}  // namespace ConfigurableWindow
