// The plug-in of the run, standing in for the users' directory a practice installs (plug-in -1:
// the current user, symbol 1, and the users' names, symbol 3), so that the history shows who
// made each change; and a "Modules" command that writes the records of the patients' table to
// a workbook of the file its dialog names. It reads them as any plug-in would, through the
// program's exported search, and takes every symbol from the program that loads it.
#include <cstdint>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Bridges/OpenXMLCalc.h"
#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Plugins/PluginInterface.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"

namespace {

namespace CW = ConfigurableWindow;
using namespace ConfigurableWindow;

// The sheet of every record of table `table`: a header row of the field labels, then one row
// per record with the texts a result list shows.
OpenXMLCalc::Sheet_t ReadRecords(const TableId& table, const MyString& name)
{
    const MyArray<Configuration::TypeInfo_t> fields = Configuration::GetAllFieldsOfTAble(table);
    SearchCriterions search(table);
    MyArray<Configuration::FieldEntry_t> entries;
    MyArray<MyString> header;
    for (uint32_t i = 0; i < fields.GetSize(); ++i) {
        const Configuration::TypeInfo_t& field = fields.GetElement(i);
        const DbStorageType storage = Configuration::GetFielTypeInfoById(field.type).storageType;
        if (storage == Configuration::BufferStorageType || storage == Configuration::NoStorageType)
            continue;
        search.AddResult(RelationPath(), table, storage, field.subTableId, field.subTableIndex);
        entries.AddElement(
            Configuration::FieldEntry_t(RelationPath(), field.type, table, field.subTableId, field.subTableIndex));
        header.AddElement(field.label);
    }
    OpenXMLCalc::Sheet_t sheet;
    sheet.name = name;
    sheet.rows.AddElement(header);
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(true);
    const SearchCriterions::Labels_t labels = SearchCriterions::ReadValueLabels(entries);
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        MyArray<MyString> cells;
        for (uint32_t c = 0; c < entries.GetSize(); ++c)
            cells.AddElement(SearchCriterions::GetDisplayableField(rows.GetElement(r), c, entries.GetElement(c).type,
                                                                   labels));
        sheet.rows.AddElement(cells);
    }
    return sheet;
}

void ExportPatients(const CW::TopLevelWindow::ActionCallbackData_t& data)
{
    const wxString caption = wxString::FromUTF8(e2e::names::kExportCommand);
    wxFileDialog dialog(data.parentWindow, caption, wxEmptyString, wxEmptyString, "*.xlsx",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    try {
        const MyString wanted("%s", e2e::names::kPatients);
        const auto tables = ConfigurableWindowTypeAccess::GetAll();
        MyArray<OpenXMLCalc::Sheet_t> sheets;
        for (uint32_t i = 0; i < tables.GetSize(); ++i)
            if (tables.GetElement(i).Name == wanted)
                sheets.AddElement(ReadRecords(tables.GetElement(i).TableId, wanted));
        if (sheets.GetSize() != 1) {
            wxMessageBox("The table " + wxString::FromUTF8(e2e::names::kPatients) + " is not there", caption,
                         wxOK | wxICON_ERROR, data.parentWindow);
            return;
        }
        OpenXMLCalc::SaveToFile(MyFileSystemAccess::GetFileName(MyString(dialog.GetPath())), sheets);
    } catch (const MyException& exception) {
        wxMessageBox(wxString(exception.GetDescription()), caption, wxOK | wxICON_ERROR, data.parentWindow);
    }
}

// The one user of the run, by its synchronised identity (the history compares only that).
DbId CurrentUser()
{
    return DbId(true, 1, 0, 1, 1, 1);
}

void Users(MyArray<MyString>& names, MyArray<DbId>& identities)
{
    names.AddElement(MyString("%s", e2e::names::kUser));
    identities.AddElement(CurrentUser());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ActivatePlugin(int32_t request, CW::PluginId* id,
                                                                      uint32_t* word)
{
    if (request != CW::ACTIVATE_PLUGIN_REQUEST)
        return;
    CW::MainWindow::MenuEntry entry;
    entry.label = MyString("%s", e2e::names::kExportCommand);
    entry.helpText = MyString("%s", e2e::names::kExportCommand);
    entry.orderNumber = 100;
    entry.callback = Callback<CW::TopLevelWindow::ActionCallbackData_t>(&ExportPatients);
    MyArray<CW::MainWindow::MenuEntry> entries(1u);
    entries.AddElement(entry);
    CW::MainWindow::AppendMenuCategory(CW::MainWindow::MainPluginMenuCategory, entries);
    *id = CW::PluginId::From(-1);
    *word = 0;
}

extern "C" __attribute__((visibility("default"))) void* GetPluginSymbol(uint32_t number)
{
    if (number == 1)
        return reinterpret_cast<void*>(&CurrentUser);
    if (number == 3)
        return reinterpret_cast<void*>(&Users);
    return nullptr;
}
