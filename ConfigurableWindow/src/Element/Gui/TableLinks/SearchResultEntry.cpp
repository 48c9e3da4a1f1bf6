#include "ConfigurableWindow/src/Element/Gui/TableLinks/SearchResultEntry.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combo.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ThumbResultBaseElement.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/RemovalFailures.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/QueuedInput.h"

namespace ConfigurableWindow {

namespace {

using SearchRow_t = ViewConfigurator::ParameterEntry_t;

ListResultInterface::ResultCollection* MakeSearchResultList(ListResultInterface& owner, SelectedEntryWindow& window,
                                                            wxWindow* parent, bool menuOnlyWithRelation,
                                                            bool withCheckBoxes)
{
    return new ListResultBaseElement(owner, window, parent, menuOnlyWithRelation, withCheckBoxes);
}

// The thumbnail grid has no menu restriction and no check boxes.
ListResultInterface::ResultCollection* MakeSearchResultThumbs(ListResultInterface& owner, SelectedEntryWindow&,
                                                              wxWindow* parent, bool, bool)
{
    return new ThumbResultBaseElement(parent, owner);
}

// One row of the element's walk: true (and `index` used up) when `index` is on it.
bool TakeSearchResultRow(uint32_t& index)
{
    const bool here = index == 0;
    --index;
    return here;
}

bool TellFailedSearch(const MyException& failure, bool canRetry)
{
    try {
        // Keys pressed while the statement ran were meant for the window, not for the box.
        QueuedInput::DropWaiting();
        return ConfigurableWindow::TellFailedSearch(wxGetActiveWindow(), failure, canRetry);
    } catch (...) {
        return false;  // the hook must not raise: the search is given up
    }
}

}  // namespace

// --- SearchResultEntryBase ------------------------------------------------------------------------

SearchResultEntryBase::SearchResultEntryBase(ViewFactory_t factory, SelectedEntryWindow* window,
                                             ViewConfigurator* configurator, SizerElement* parent, bool flag,
                                             const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                             TableId searched, TableLinkEntryType type, TableId table,
                                             const RelationPath& path, RelationId relation)
    : ListResultInterface(window, configurator, parent, flag, row, searched, path, relation, table, type),
      mainSizer(nullptr), buttonSizer(nullptr), searchButton(nullptr), newButton(nullptr), resultView(nullptr),
      searchedTable(searched), constructed(false), filterActive(false), filterTable(TableId::From(0)),
      filterSourceTable(TableId::From(0)), filterEntry(DbId::NEW_ID), filterCheckBox(nullptr), readOnly(false)
{
    const Buffer& data = row.DisplayData;
    data.ResetSeekPosition();
    ParseParameters_pre(data, searchParameters);

    mainSizer = new wxBoxSizer(wxVERTICAL);
    buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    searchButton = new wxButton(this, wxID_ANY, wxString(TranslatedString("Chercher")));
    newButton = new wxButton(this, wxID_ANY, wxString(TranslatedString("Nouveau")));
    buttonSizer->Add(searchButton, 0, wxALL, 5);
    buttonSizer->Add(newButton, 0, wxALL, 5);
    mainSizer->Add(buttonSizer, 0, wxALIGN_CENTER, 5);
    filterCheckBox = new wxCheckBox(this, wxID_ANY, wxString());
    mainSizer->Add(filterCheckBox, 0, wxALL, 5);
    filterCheckBox->Hide();

    resultView = factory(*this, *window, this, false, searchParameters.multiSelection);
    mainSizer->Add(resultView->GetWindowPtr(), 1, wxEXPAND | wxALL, 5);
    SetSizer(mainSizer);
    Layout();

    searchButton->Bind(wxEVT_BUTTON, &SearchResultEntryBase::OnSearch, this);
    newButton->Bind(wxEVT_BUTTON, &SearchResultEntryBase::OnNew, this);
    // The key reaches the window's panel from whichever field has the focus; a record
    // window's fields are no criteria.
    if (configurator == nullptr && window->GetIsForSearch()) {
        keyedWindow = window->GetWindowPtrForChildren();
        if (keyedWindow == nullptr)
            keyedWindow = window->GetConfigurableWindow();
        if (keyedWindow != nullptr)
            keyedWindow->Bind(wxEVT_CHAR_HOOK, &SearchResultEntryBase::OnFieldKey, this);
    }

    Element::LoadConfiguration(data);

    if (GetViewConfigurator() == nullptr && searchParameters.suppression) {
        Menu menu;
        menu.AddEntry(TranslatedString("Supprimer"), TranslatedString("Supprimer l'entree selectionnee"),
                      Callback<Menu::CallbackData_t>(this, &SearchResultEntryBase::SuppressElement));
        AssignMenu(menu);
    }
    constructed = true;
    resultView->RefreshContent();
}

SearchResultEntryBase::~SearchResultEntryBase()
{
    searchButton->Unbind(wxEVT_BUTTON, &SearchResultEntryBase::OnSearch, this);
    newButton->Unbind(wxEVT_BUTTON, &SearchResultEntryBase::OnNew, this);
    if (keyedWindow != nullptr)
        keyedWindow->Unbind(wxEVT_CHAR_HOOK, &SearchResultEntryBase::OnFieldKey, this);
}

void SearchResultEntryBase::ParseParameters_pre(const Buffer& buffer, Parameters_t& parameters)
{
    parameters.multiSelection = false;
    parameters.filterLabel = MyString();
    if (buffer.GetSize() <= 5) {
        buffer.ResetSeekPosition();
        return;
    }
    const uint32_t start = buffer.GetSeekPosition();
    try {
        uint32_t version = 0;
        buffer >> version;
        if (version == VERSION_NO_LABEL) {
            buffer >> parameters.multiSelection;
            return;
        }
        if (version == VERSION_FILTER_LABEL || version == VERSION_NO_SCRIPT || version == VERSION) {
            buffer >> parameters.multiSelection;
            parameters.filterLabel.Deserialise(buffer);
            return;
        }
    } catch (const MyException&) {
        // a cut prefix: read as no prefix
    }
    (void)start;
    parameters.multiSelection = false;
    parameters.filterLabel = MyString();
    buffer.ResetSeekPosition();
}

void SearchResultEntryBase::ParseParameters_post(const Buffer& buffer, Parameters_t& parameters)
{
    Parameters_t read;
    read.multiSelection = parameters.multiSelection;
    read.filterLabel = parameters.filterLabel;
    try {
        if (buffer.GetRemainingReadSize() != 0) {
            uint32_t version = 0;
            buffer >> version;
            if (version == VERSION_OLDEST || version == VERSION_NO_LABEL || version == VERSION_FILTER_LABEL ||
                version == VERSION_NO_SCRIPT || version == VERSION) {
                buffer >> read.add >> read.suppression >> read.suppressionConfirmation;
                read.suppressionTitle.Deserialise(buffer);
                read.suppressionMessage.Deserialise(buffer);
                if (version == VERSION_NO_SCRIPT || version == VERSION)
                    buffer >> read.cancelIfEmpty;
                if (version == VERSION)
                    read.selectedScript.Deserialise(buffer);
            }
        }
    } catch (const MyException&) {
        // a cut or damaged sub-section: nothing half read is kept
        read = Parameters_t();
        read.multiSelection = parameters.multiSelection;
        read.filterLabel = parameters.filterLabel;
    }
    parameters = read;
}

void SearchResultEntryBase::OnLoadConfiguration(const Buffer& buffer)
{
    ListResultInterface::OnLoadConfiguration(buffer);
    ParseParameters_post(buffer, searchParameters);
    CheckNewButtonDisplay();
}

void SearchResultEntryBase::OnSaveConfiguration(Buffer& buffer)
{
    ListResultInterface::OnSaveConfiguration(buffer);
    buffer << VERSION << searchParameters.add << searchParameters.suppression
           << searchParameters.suppressionConfirmation;
    searchParameters.suppressionTitle.Serialise(buffer);
    searchParameters.suppressionMessage.Serialise(buffer);
    buffer << searchParameters.cancelIfEmpty;
    searchParameters.selectedScript.Serialise(buffer);
}

Buffer SearchResultEntryBase::SaveConfiguration()
{
    Buffer buffer(100u);
    buffer << VERSION << searchParameters.multiSelection;
    searchParameters.filterLabel.Serialise(buffer);
    const Buffer rest = Element::SaveConfiguration();
    buffer.PushPod(rest.GetSize(), rest.GetDataPtr());
    return buffer;
}

void SearchResultEntryBase::CheckNewButtonDisplay()
{
    newButton->Show(searchParameters.add);
    buttonSizer->Layout();
    Layout();
}

MyString SearchResultEntryBase::GetDefaultName()
{
    return MyString(KYL_GET_TRANSLATION("Recherche de %s"), TableRelation::GetTableName(searchedTable).GetCString());
}

void SearchResultEntryBase::CheckReadOnly(bool windowReadOnly)
{
    ListResultInterface::CheckReadOnly(windowReadOnly);
    switch (GetReadWriteStatus()) {
    case READ_WRITE_INHERITED: readOnly = windowReadOnly; break;
    case READ_ONLY: readOnly = true; break;
    case READ_WRITE: readOnly = false; break;
    default: break;
    }
}

MyArray<MyArray<MyString>> SearchResultEntryBase::PerformSearch(SearchCriterions& criterions)
{
    if (!constructed)
        return MyArray<MyArray<MyString>>();
    if (keepingRows)
        return keptRows;
    GetWindow()->GetSearchCriterions(criterions, RelationPath());
    if (filterActive && filterCheckBox->IsChecked()) {
        SearchCriterions::Criterion related(SearchCriterions::IdEquals);
        related.Id = filterEntry;
        criterions.AddCriterion(filterPath, filterSourceTable, Configuration::NoStorageType, SubTableId::From(-1),
                                SubTableIndex::From(-1), related);
    }
    if (searchParameters.cancelIfEmpty && !criterions.HasCriterions())
        return MyArray<MyArray<MyString>>();
    return criterions.PerformSearch(true);
}

void SearchResultEntryBase::NotifyRefreshed()
{
    ConfigurableWindow* configurableWindow = GetWindow()->GetConfigurableWindow();
    if (configurableWindow == nullptr)
        return;
    if (ConfigurableWindow* root = configurableWindow->GetRootConfigurableWindow())
        root->OnListResultRefreshed(resultView->GetResults());
}

void SearchResultEntryBase::Search()
{
    // Never on a date other than the one shown: a refused text says why, the results stay.
    if (!GetWindow()->ConfirmsShownTexts(false))
        return;
    resultView->RefreshContent();
    ShowFollowedRecord();
    NotifyRefreshed();
}

void SearchResultEntryBase::FollowRecordOf(ConfigurableWindow* form)
{
    followed = form;
    if (auto* list = dynamic_cast<ListResultBaseElement*>(resultView))
        list->SetShowsOnClick(form != nullptr && !searchParameters.multiSelection);
    ShowFollowedRecord();
}

void SearchResultEntryBase::ShowFollowedRecord()
{
    if (followed == nullptr)
        return;
    DbId shown(DbId::NEW_ID);
    SelectedEntryWindow* root = followed->GetSelectedEntryWindow();
    if (root == nullptr || !root->GetTableEntry(searchedTable, shown))
        shown = DbId(DbId::NEW_ID);
    resultView->ShowAsCurrent(shown);
}

void SearchResultEntryBase::OnRecordAdded(const DbId& entry)
{
    if (followed == nullptr)
        return;
    // After the save that announced it has ended: the followed window shows the stored record.
    CallAfter([this, entry] {
        DbId shown(DbId::NEW_ID);
        SelectedEntryWindow* root = followed != nullptr ? followed->GetSelectedEntryWindow() : nullptr;
        if (root == nullptr || !root->GetTableEntry(searchedTable, shown) ||
            !(ListResultInterface::ResultCollection::IndexKey(shown) == ListResultInterface::ResultCollection::IndexKey(entry)))
            return;
        // Queued: its failure is the event loop's to report, in a box the program goes on after.
        SearchCriterions::ErrorsUnasked unasked;
        Search();
    });
}

void SearchResultEntryBase::OnShownRecordDeleted(const DbId& id)
{
    if (GetWindow()->ConfirmsShownTexts(true)) {
        resultView->RefreshContent();
        return;
    }
    const DbId deleted = ResultCollection::IndexKey(id);
    const MyArray<MyArray<MyString>>& shown = resultView->GetResults();
    keptRows = MyArray<MyArray<MyString>>();
    for (uint32_t i = 0; i < shown.GetSize(); ++i) {
        const MyArray<MyString>& row = shown.GetElement(i);
        if (row.GetSize() == 0 || !(ResultCollection::IndexKey(SearchCriterions::ExtractID(row.GetElement(0))) == deleted))
            keptRows.AddElement(row);
    }
    keepingRows = true;
    try {
        resultView->RefreshContent();
    } catch (...) {
        keepingRows = false;
        throw;
    }
    keepingRows = false;
    keptRows = MyArray<MyArray<MyString>>();
}

void SearchResultEntryBase::OnSearch(wxCommandEvent&)
{
    Search();
}

void SearchResultEntryBase::OnFieldKey(wxKeyEvent& event)
{
    event.Skip();
    const int key = event.GetKeyCode();
    if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers())
        return;
    // A combo names itself or its text part; its open drop-down takes the key for its own.
    wxObject* source = event.GetEventObject();
    auto* combo = dynamic_cast<wxComboCtrl*>(source);
    if (combo == nullptr) {
        auto* text = dynamic_cast<wxTextCtrl*>(source);
        if (text == nullptr || text->IsMultiLine())
            return;
        combo = dynamic_cast<wxComboCtrl*>(text->GetParent());
    }
    if (combo != nullptr && combo->IsPopupShown())
        return;
    event.Skip(false);
    Search();
}

void SearchResultEntryBase::New()
{
    if (ConfigurableWindow* configurableWindow = GetWindow()->GetConfigurableWindow())
        configurableWindow->TriggerNewCallbacks();
    ShowFollowedRecord();
}

void SearchResultEntryBase::OnNew(wxCommandEvent&)
{
    New();
}

void SearchResultEntryBase::OnItemSelected(const DbId& entry)
{
    ConfigurableWindow* configurableWindow = GetWindow()->GetConfigurableWindow();
    if (!searchParameters.selectedScript.IsEmpty()) {
        LuaManager::PoolHelper helper;
        helper.GetManager().TriggerScript(configurableWindow, this, this,
                                          MyString("entry_id = '%s'\n%s", IdModule::GetLuaRepresentation(entry).GetCString(),
                                                   searchParameters.selectedScript.GetCString()),
                                          Callback<MyString>());
    }
    if (configurableWindow == nullptr)
        return;
    ConfigurableWindow::EditData_t data{MyArray<DbId>(), Buffer(100u)};
    data.ids.AddElement(entry);
    configurableWindow->TriggerEditCallbacks(data);
    // Once the list's own event has ended: the window may have kept its record (a save refused).
    if (followed != nullptr)
        CallAfter([this] { ShowFollowedRecord(); });
}

void SearchResultEntryBase::SuppressElement(const ListResultInterface::Menu::CallbackData_t& data)
{
    if (GetViewConfigurator() != nullptr || !searchParameters.suppression || readOnly)
        return;
    if (searchParameters.suppressionConfirmation) {
        MyArray<TableId> tables;
        tables.AddElement(searchedTable);
        MyArray<ConfigurableString::ParentTableInfo_t> parents;
        parents.AddElement(ConfigurableString::ParentTableInfo_t{searchedTable, data.entryId});
        ConfigurableString title(ConfigurableStringConfiguration::SerialiseConfiguration(searchParameters.suppressionTitle),
                                 nullptr, nullptr, tables, Callback<MyString>());
        ConfigurableString message(
            ConfigurableStringConfiguration::SerialiseConfiguration(searchParameters.suppressionMessage), nullptr,
            nullptr, tables, Callback<MyString>());
        // Yes deletes the records: No is the default.
        if (MyMessageDialog::Box(wxString(message.GetValue(false, parents)), wxString(title.GetValue(false, parents)),
                                 wxYES_NO | wxNO_DEFAULT, this) != wxYES)
            return;
    }
    RemoveTellingFailures(this, [&] { TableRelation::DeleteTableEntry(data.entryId); });
}

void SearchResultEntryBase::GetMultipleSelection(const TableId&, MyArray<DbId>& selection) const
{
    resultView->GetMultipleSelection(selection);
}

void SearchResultEntryBase::AppendSearchResultFilter(const TableId& table, const TableId& sourceTable,
                                                     const RelationPath& path, const DbId& entry)
{
    if (table != GetWindow()->GetMainTableId())
        return;
    filterActive = true;
    filterTable = table;
    filterSourceTable = sourceTable;
    filterPath = path;
    filterEntry = entry;
    filterCheckBox->SetValue(true);
    filterCheckBox->SetLabel(wxString(searchParameters.filterLabel));
    mainSizer->Show(filterCheckBox, true);
    Layout();
    Search();
}

void SearchResultEntryBase::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    ListResultInterface::OnAppendParameters(rows);
    const Parameters_t& p = searchParameters;
    rows.AddElement(SearchRow_t::Boolean(TranslatedString("Annuler recherche si vide"), p.cancelIfEmpty));
    rows.AddElement(SearchRow_t::Boolean(TranslatedString("Multi-selection"), p.multiSelection));
    rows.AddElement(SearchRow_t::Boolean(TranslatedString("Ajout"), p.add));
    rows.AddElement(SearchRow_t::Boolean(TranslatedString("Suppression"), p.suppression));
    if (p.suppression) {
        rows.AddElement(SearchRow_t::Boolean(TranslatedString("Suppression : Confirmation"), p.suppressionConfirmation));
        if (p.suppressionConfirmation) {
            MyArray<FieldSelector::AdditionalTableInfo_t> target;
            target.AddElement(FieldSelector::AdditionalTableInfo_t(TranslatedString("Cible"), searchedTable));
            rows.AddElement(SearchRow_t::ConfigurableString(TranslatedString("Suppression : Confirmation : Titre"),
                                                            p.suppressionTitle, Configuration::INVALID_TABLE_ID, target));
            rows.AddElement(SearchRow_t::ConfigurableString(TranslatedString("Suppression : Confirmation : Message"),
                                                            p.suppressionMessage, Configuration::INVALID_TABLE_ID,
                                                            target));
        }
    }
    rows.AddElement(SearchRow_t::Text(TranslatedString("Filtrage : label"), p.filterLabel));
    rows.AddElement(SearchRow_t::LuaScript(TranslatedString("Scripts : Resultat selectionne"), p.selectedScript,
                                           MyString("-- entry_id : id of selected element\n\n"),
                                           GetWindow()->GetConfigurableWindow(), this, this));
}

void SearchResultEntryBase::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    ListResultInterface::OnSetParameter(index, value);
    Parameters_t& p = searchParameters;
    if (TakeSearchResultRow(index))
        p.cancelIfEmpty = value.flag;
    if (TakeSearchResultRow(index))
        p.multiSelection = value.flag;
    if (TakeSearchResultRow(index)) {
        p.add = value.flag;
        CheckNewButtonDisplay();
    }
    if (TakeSearchResultRow(index))
        p.suppression = value.flag;
    if (p.suppression) {
        if (TakeSearchResultRow(index))
            p.suppressionConfirmation = value.flag;
        if (p.suppressionConfirmation) {
            if (TakeSearchResultRow(index))
                p.suppressionTitle = value.stringEntries;
            if (TakeSearchResultRow(index))
                p.suppressionMessage = value.stringEntries;
        }
    }
    if (TakeSearchResultRow(index))
        p.filterLabel = value.text;
    if (TakeSearchResultRow(index))
        p.selectedScript = value.script;
}

// --- SearchResultEntry ----------------------------------------------------------------------------

TableLinkElement* SearchResultEntry::InstanciateNormal(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableLinkEntryType type)
{
    if (type == TableLinkElement::SearchResultType)
        return new SearchResultEntryBase(&MakeSearchResultList, window, configurator, parent, true, row,
                                         window->GetMainTableId(), type, Configuration::INVALID_TABLE_ID,
                                         Configuration::INVALID_CONFIGURATION_PATH, Configuration::INVALID_RELATION_ID);
    const auto types = ConfigurableWindowRelationTypeAccess::GetByRelationId(row.FieldRelationId);
    const auto& relation = types.GetElement(0);
    return new SearchResultEntryBase(&MakeSearchResultList, window, configurator, parent, true, row,
                                     relation.Table2Id, type, relation.Table1Id, row.FieldRelationPath,
                                     row.FieldRelationId);
}

TableLinkElement* SearchResultEntry::InstanciateThumb(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableLinkEntryType type)
{
    return new SearchResultEntryBase(&MakeSearchResultThumbs, window, configurator, parent, true, row,
                                     window->GetMainTableId(), type, Configuration::INVALID_TABLE_ID,
                                     Configuration::INVALID_CONFIGURATION_PATH, Configuration::INVALID_RELATION_ID);
}

void SearchResultEntry::HtmlGeneratorNormalInternal(const HtmlGeneratorTableLinkElementData_t&,
                                                    HtmlGeneratorGeneratedData_t&, const char*)
{
    // A search screen is not exported: its page gets nothing.
}

void SearchResultEntry::HtmlGeneratorNormal(const HtmlGeneratorTableLinkElementData_t& data,
                                            HtmlGeneratorGeneratedData_t& generated)
{
    HtmlGeneratorNormalInternal(data, generated, "search-result-entry");
}

void SearchResultEntry::HtmlGeneratorThumb(const HtmlGeneratorTableLinkElementData_t&,
                                           HtmlGeneratorGeneratedData_t& generated)
{
    generated.json.Append("{\"type\":\"not-supported-SearchResultEntry\",\"element\":%s,\"config\":{},\"children\":[]}",
                          HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
    generated.html.Append(TranslatedString("<p>non-supporte</p>"));
}

void SearchResultEntry::InstallSearchFailureBox()
{
    SearchCriterions::SetFailureHook(&TellFailedSearch);
}

}  // namespace ConfigurableWindow
