/*
 * Shows the records linked through one relation to the record its window handles, and lets the
 * user create, choose, edit and unlink them. The handled record is read from the owning window
 * each time it is needed, and PerformSearch turns it into the criterions of the list. Both ways of
 * adding, a new row's window and the selection dialog, first store the handled record and then
 * meet in the static OnAddCallback, which replaces or writes the link. Class callbacks on
 * relations, category records and table values refresh the list or rebuild the tabs. In the tabbed
 * form currentPage and tabValues tie a page to the value it filters on, so ReconfigureTabs changes
 * them together.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeTransaction.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/TableLinkTypeChoice.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntryDescription.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandler.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Callback.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

namespace {

using Links_t = MyArray<ConfigurableWindowRelationDataAccess::SearchResult_t>;

// Marks a callback number as not registered. The destructor and UnregisterCategoryCallback compare
// with it before unregistering.
constexpr uint32_t kNoCallback = 0xFFFFFFFF;

// A configured Yes/No question: the title and the message evaluated for `parents`. True only
// for Yes.
bool AskConfigured(wxWindow* parent, const XToManyEntry::StringEntries_t& title,
                   const XToManyEntry::StringEntries_t& message, ConfigurableWindow* window,
                   ConfigurableWindowDataHandlerHelper* helper, const MyArray<TableId>& tables,
                   const MyArray<ConfigurableString::ParentTableInfo_t>& parents)
{
    // OnAddCallback passes null for both the window and the helper, so there the two strings have
    // only `tables` and `parents` to draw on.
    ConfigurableString titleString(ConfigurableStringConfiguration::SerialiseConfiguration(title), window, helper,
                                   tables, Callback<MyString>());
    ConfigurableString messageString(ConfigurableStringConfiguration::SerialiseConfiguration(message), window, helper,
                                     tables, Callback<MyString>());
    const MyString caption = titleString.GetValue(false, parents);
    const MyString text = messageString.GetValue(false, parents);
    // Yes replaces or removes a link: No is the default.
    return MyMessageDialog::Box(wxString::FromUTF8(text.GetCString()), wxString::FromUTF8(caption.GetCString()),
                                wxYES_NO | wxNO_DEFAULT, parent) == wxYES;
}

// The caption is given as a translation key and translated here, while the text is shown as
// received: callers translate it first.
void Inform(wxWindow* parent, const char* caption, const MyString& text)
{
    MyMessageDialog::Box(wxString::FromUTF8(text.GetCString()), wxString(TranslatedString(caption)), wxOK, parent);
}

// Called only inside the transaction of OnAddCallback, so a removal stands or falls with the link
// written after it. The user's own removals go through SuppressItem instead.
void RemoveLink(const DbId& link)
{
    ConfigurableWindowRelationDataAccess row(link);
    row.Remove();
}

// Shared by the normal and the tabbed factory. Gives null when the relation has no type row, so
// callers must expect no element.
TableLinkElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                              const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                              TableLinkEntryType type, bool tabbed)
{
    const auto types = ConfigurableWindowRelationTypeAccess::GetByRelationId(row.FieldRelationId);
    if (types.GetSize() == 0)
        return nullptr;
    const auto& first = types.GetElement(0);
    // Table 1 of the relation is the handled side and table 2 the listed one, which is why
    // `firstSide` is true. A relation type other than ManyToMany makes the element single-link:
    // linking a row here then takes the place of the links it has to other records.
    return new XToManyEntry(window, configurator, parent, true, row, true, row.FieldRelationId, first.Table1Id,
                            first.Table2Id, tabbed, type, first.RelationType != TableRelation::ManyToMany, true, true);
}

// The HTML counterpart of the two factories. When the relation cannot be read it returns before
// `generated` has been given to anything, so nothing is added for this element.
void Describe(const HtmlGeneratorTableLinkElementData_t& data, HtmlGeneratorGeneratedData_t& generated, bool tabbed)
{
    XToManyRelation_t relation;
    if (!ReadXToManyRelation(data.id, relation))
        return;
    const XToManyDescriptionInput_t input =
        ReadXToManyDescriptionInput(data.configuration, relation.sourceTable, relation.targetTable, tabbed, generated);
    DescribeXToManyEntry(relation, input.columns, input.settings, tabbed, generated);
}

}  // namespace

// --- creation ----------------------------------------------------------------------------------

XToManyEntry::XToManyEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                           bool flag, const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                           bool showAdd, RelationId relationId, TableId source, TableId target, bool isTabbed,
                           TableLinkEntryType type, bool single, bool firstSide, bool create)
    : ListResultInterface(window, configurator, parent, flag, row, target, row.FieldRelationPath, row.FieldRelationId,
                          source, type),
      relation(relationId), sourceTable(source), targetTable(target), handledOnFirstSide(firstSide),
      tabbed(isTabbed), settings(source, target), tabValues(50u), viewConfigurator(configurator), singleLink(single)
{
    // The parts are stacked in the order they are added: tab bar, list, add button, select button.
    // Only the list has a stretch proportion (1 against 0), so it takes the height the others
    // leave.
    mainSizer = new wxBoxSizer(wxVERTICAL);
    if (tabbed) {
        // One window cannot be the page of several tabs here: the tabs are empty pages over
        // the one list, which stands below the tab bar.
        notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP | wxBORDER_NONE);
        mainSizer->Add(notebook, 0, wxEXPAND | wxALL, 0);
    }
    list = new ListResultBaseElement(*this, *window, this, true, false);
    mainSizer->Add(list, 1, wxEXPAND | wxALL, 0);
    // Without `showAdd` there is no add button, and the methods that use it test the pointer for
    // null. The select button is made in every case and needs no such test.
    if (showAdd) {
        addButton = new wxButton(this, wxID_ANY, wxString::FromUTF8(settings.addLabel.GetCString()));
        mainSizer->Add(addButton, 0, wxEXPAND | wxALL, 0);
    }
    selectButton = new wxButton(this, wxID_ANY, wxString::FromUTF8(settings.selectLabel.GetCString()));
    mainSizer->Add(selectButton, 0, wxEXPAND | wxALL, 0);
    SetSizer(mainSizer);
    Layout();
    if (addButton != nullptr)
        addButton->Bind(wxEVT_BUTTON, &XToManyEntry::OnNewC, this);
    selectButton->Bind(wxEVT_BUTTON, &XToManyEntry::OnSelect, this);
    if (tabbed) {
        notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &XToManyEntry::OnPageChanged, this);
        // Two different changes matter to the tabs: this callback follows the values that give the
        // pages their titles, the category callback follows the records sorted under them.
        valueListCallback = ConfigurableWindowTableContentAccess::RegisterClassCallback(&TabContentTrampoline, this);
        // ReconfigureTabs drops this registration before making its own, so the two never add up.
        if (settings.categoryField.fields.GetSize() == 1)
            RegisterCategoryCallback();
    }
    // The registration keeps the bare `this` pointer. The destructor must take it back, or the
    // next relation change would call into a destroyed element.
    relationCallback = ConfigurableWindowRelationDataAccess::RegisterClassCallback(&ClassTrampoline, this);
    // The configuration is loaded first because Create reads the edit target and the suppression
    // setting from it to build the menu. Virtual calls made from here reach this class's versions,
    // not those of a class deriving from it. With `create` false neither step is run here.
    if (create) {
        LoadConfiguration(row.DisplayData);
        Create();
    }
}

// Undoes the registrations and bindings of the constructor under the same conditions. The child
// windows are destroyed later, by the window base class, when the members of this class are
// already gone: their handlers have to be unbound here.
XToManyEntry::~XToManyEntry()
{
    if (tabbed) {
        UnregisterCategoryCallback();
        if (valueListCallback != kNoCallback)
            ConfigurableWindowTableContentAccess::UnregisterClassCallback(valueListCallback);
        notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &XToManyEntry::OnPageChanged, this);
    }
    if (addButton != nullptr)
        addButton->Unbind(wxEVT_BUTTON, &XToManyEntry::OnNewC, this);
    selectButton->Unbind(wxEVT_BUTTON, &XToManyEntry::OnSelect, this);
    ConfigurableWindowRelationDataAccess::UnregisterClassCallback(relationCallback);
}

TableLinkElement* XToManyEntry::InstanciateNormal(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent,
                                                  const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                  TableLinkEntryType type)
{
    return Instanciate(window, configurator, parent, row, type, false);
}

TableLinkElement* XToManyEntry::InstanciateTabbed(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                  SizerElement* parent,
                                                  const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                  TableLinkEntryType type)
{
    return Instanciate(window, configurator, parent, row, type, true);
}

void XToManyEntry::HtmlGeneratorNormal(const HtmlGeneratorTableLinkElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated)
{
    Describe(data, generated, false);
}

void XToManyEntry::HtmlGeneratorTabbed(const HtmlGeneratorTableLinkElementData_t& data,
                                       HtmlGeneratorGeneratedData_t& generated)
{
    Describe(data, generated, true);
}

bool XToManyEntry::SelectType(wxWindow* parent, TableLinkEntryType& type)
{
    return ChooseListForm(parent, TableLinkElement::NormalXToManyType, TableLinkElement::TabbedXToManyType, type);
}

// Sets the buttons and builds the pop-up menu. A non-null viewConfigurator means the element is
// being designed, and then no menu is assigned. With editing and suppression both set the menu
// reads Editer, separator, Supprimer; with one of them, that entry alone; with neither, the method
// returns before OnAppendMenu is asked.
void XToManyEntry::Create()
{
    CheckNewButtonDisplay();
    CheckSelectButtonDisplay();
    const bool edit = settings.editTarget.IsSelected();
    if (viewConfigurator != nullptr || (!edit && !settings.canSuppress))
        return;
    Menu menu;
    if (edit)
        menu.AddEntry(TranslatedString("Editer"), TranslatedString("Editer l'entree selectionnee"),
                      Callback<Menu::CallbackData_t>(this, &XToManyEntry::OnItemSelected));
    if (edit && settings.canSuppress)
        menu.AddSpacer();
    if (settings.canSuppress)
        menu.AddEntry(TranslatedString("Supprimer"), TranslatedString("Supprimer l'association a l'entree selectionnee"),
                      Callback<Menu::CallbackData_t>(this, &XToManyEntry::OnSuppressAssociation));
    // Called before the menu is assigned, so that what it adds follows the entries above and is
    // part of what the list receives.
    OnAppendMenu(menu);
    GetListPtr()->AssignMenu(menu);
}

// --- settings ------------------------------------------------------------------------------------

void XToManyEntry::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    // The base class's parameters come first, then those of this element. OnSetParameter walks
    // them in the same order, so an entry added or moved here must be matched there.
    ListResultInterface::OnAppendParameters(parameters);
    settings.AppendParameters(parameters, sourceTable, targetTable, singleLink, tabbed);
}

void XToManyEntry::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    // `index` is passed by reference through both handlers: the base class sees it first and the
    // settings work with the value it leaves.
    ListResultInterface::OnSetParameter(index, value);
    // True only when the category field was changed. The tabs are rebuilt just for that, since
    // rebuilding returns to the first page and searches again.
    const bool categoryChanged = settings.SetParameter(index, value, singleLink, tabbed);
    CheckNewButtonDisplay();
    CheckSelectButtonDisplay();
    if (categoryChanged && tabbed)
        ReconfigureTabs();
}

void XToManyEntry::OnLoadConfiguration(const Buffer& buffer)
{
    // The buffer is read in the order OnSaveConfiguration writes it, the base class's part and
    // then the settings. Changing one of the two methods alone makes stored configurations
    // unreadable.
    ListResultInterface::OnLoadConfiguration(buffer);
    settings = ParseParameters(buffer, sourceTable, targetTable, tabbed);
    CheckNewButtonDisplay();
    CheckSelectButtonDisplay();
    // The settings have been replaced as a whole, category included, so the tabs are rebuilt
    // without comparing anything.
    if (tabbed)
        ReconfigureTabs();
}

void XToManyEntry::OnSaveConfiguration(Buffer& buffer)
{
    ListResultInterface::OnSaveConfiguration(buffer);
    settings.Serialise(buffer, tabbed);
}

// Shows the add button only when a window for new entries is chosen. It is hidden through the
// sizer, so the space is given back to the list once the layout has run.
void XToManyEntry::CheckNewButtonDisplay()
{
    if (addButton == nullptr)
        return;
    mainSizer->Show(addButton, settings.addTarget.IsSelected());
    addButton->SetLabel(wxString::FromUTF8(settings.addLabel.GetCString()));
    mainSizer->Layout();
}

// Visible as soon as a selection window is chosen, even if that choice is not valid: OnSelect
// tests validity when the button is pressed and tells the user.
void XToManyEntry::CheckSelectButtonDisplay()
{
    mainSizer->Show(selectButton, settings.selectionTarget.IsSelected());
    selectButton->SetLabel(wxString::FromUTF8(settings.selectLabel.GetCString()));
    mainSizer->Layout();
}

// --- element tree --------------------------------------------------------------------------------

void XToManyEntry::CheckReadOnly(bool requested)
{
    // The element's own status goes before what its parent requests. With `requested` true,
    // READ_WRITE still gives readOnly false, and only the inherited status gives true because of
    // the request. An unknown status leaves readOnly as it was.
    switch (GetReadWriteStatus()) {
    case READ_WRITE_INHERITED: readOnly = requested; break;
    case READ_ONLY: readOnly = true; break;
    case READ_WRITE: readOnly = false; break;
    default: break;
    }
    // Disabling the buttons does not cover the pop-up menu, which is why the operations test
    // readOnly themselves as well.
    if (addButton != nullptr)
        addButton->Enable(!readOnly);
    selectButton->Enable(!readOnly);
}

void XToManyEntry::ConfigureTabOrder(TabOrderTable_t& table)
{
    GuiElement::ConfigureTabOrder(table);
}

MyString XToManyEntry::GetDefaultName()
{
    return TableRelation::GetDependencyFromName(relation);
}

// No record is kept here: the new search asks GetHandledRecord for the one the window holds by
// then.
void XToManyEntry::ChangeEntry()
{
    list->RefreshContent();
}

// Gives NEW_ID when there is no window or the table cannot be reached along the path, which has to
// be tested before the accessor is asked for. Callers take NEW_ID and INVALID_ID alike as "no
// stored record".
DbId XToManyEntry::GetHandledRecord() const
{
    if (ownerWindow == nullptr || !ownerWindow->TableIsCurrentlyAvailable(GetHandledRelationPath(), sourceTable))
        return DbId(DbId::NEW_ID);
    return ownerWindow->GetDataAccessor(GetHandledRelationPath(), sourceTable).GetConfigurableWindowData();
}

// The path of the handled record followed by one step across the relation. The step's flag is the
// opposite of the handled side: false when the handled record is on the first side. PerformSearch
// uses the same step without the path before it.
RelationPath XToManyEntry::LinkPath() const
{
    RelationPath path = GetHandledRelationPath();
    path.AddElement(RelationPathStep_t(relation, !handledOnFirstSide));
    return path;
}

// --- the search ----------------------------------------------------------------------------------

MyArray<MyArray<MyString>> XToManyEntry::PerformSearch(SearchCriterions& criterions)
{
    const DbId handled = GetHandledRecord();
    // A record not stored yet has no links.
    if (handled == DbId::NEW_ID || handled == DbId::INVALID_ID)
        return MyArray<MyArray<MyString>>();
    // Keeps the listed records whose other end over the relation is the handled record. It is
    // added to the criterions received, so those of the caller go on applying.
    RelationPath step;
    step.AddElement(RelationPathStep_t(relation, !handledOnFirstSide));
    SearchCriterions::Criterion linked(SearchCriterions::IdEquals);
    linked.Id = handled;
    criterions.AddCriterion(step, targetTable, Configuration::NoStorageType, SubTableId::From(INT32_MAX),
                            SubTableIndex::Max(), linked);
    // Page 0 is "Tous" and adds no criterion; page n stands for value n - 1, so page 2 filters on
    // tabValues element 1. The upper bound keeps a page number left from a longer list of values
    // from reading past the end.
    if (tabbed && currentPage > 0 && currentPage <= tabValues.GetSize() &&
        settings.categoryField.fields.GetSize() != 0) {
        const auto& value = tabValues.GetElement(currentPage - 1);
        const Configuration::FieldEntry_t& field = settings.categoryField.fields.GetElement(0);
        SearchCriterions::Criterion category(SearchCriterions::IdEquals);
        category.Id = ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(value.Id);
        criterions.AddCriterion(field.path, field.tableId, Configuration::GetFielTypeInfoById(field.type).storageType,
                                field.subTableId, field.subTableIndex, category);
    }
    // Only a wrongly configured search is caught: the user is told which element it is and sees an
    // empty list. Other failures, such as those of the database, go on to the caller. A
    // translation of the message must keep its single %s for the element's name.
    try {
        return criterions.PerformSearch(false);
    } catch (const SearchCriterions::InvalidSearch&) {
        Inform(this, "Probleme de configuration du logiciel",
               MyString(KYL_GET_TRANSLATION("Le resultat de recherche %s contient des parametres de recherche invalides !"),
                        GetElementConfiguration().name.GetCString()));
        return MyArray<MyArray<MyString>>();
    }
}

// The link between the handled record and `entry`, the first one if there are several. The lookup
// wants the table 1 record first, so the two arguments change places with the handled side.
// INVALID_ID means no link, a value OnSuppressAssociation refuses to act on.
DbId XToManyEntry::GetRelationId(const DbId& entry)
{
    const DbId handled = GetHandledRecord();
    const Links_t links = handledOnFirstSide
                              ? ConfigurableWindowRelationDataAccess::GetByTable1Table2(relation, handled, entry)
                              : ConfigurableWindowRelationDataAccess::GetByTable1Table2(relation, entry, handled);
    return links.GetSize() != 0 ? links.GetElement(0).Id : DbId(DbId::INVALID_ID);
}

// --- the operations ------------------------------------------------------------------------------

void XToManyEntry::OnItemSelected(const DbId& entry)
{
    // A click does nothing while the window is being designed or when no edit window is chosen.
    if (viewConfigurator == nullptr && settings.editTarget.IsSelected())
        EditItem(entry);
}

// The menu entry takes the same path as a click, so both obey the same conditions.
void XToManyEntry::OnItemSelected(const Menu::CallbackData_t& data)
{
    OnItemSelected(data.entryId);
}

// A read-only element still opens the entry and passes readOnly on to the window it opens. The add
// callbacks are left empty because the entry is already linked.
void XToManyEntry::EditItem(const DbId& entry)
{
    DbId result(DbId::NEW_ID);
    MyArray<ConfigurableString::ParentTableInfo_t> parents;
    parents.AddElement({sourceTable, GetHandledRecord()});
    settings.editTarget.Show(result, this, readOnly, entry, MyArray<TableRelation::LinkedTableInfo_t>(), parents,
                             TargetWindow::AddCallback_t(), TargetWindow::AddCallback_t(),
                             MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

// Stores the handled record so that a link can name it. True only if it has a real id at the end;
// the callers stop otherwise, since a link to an unsaved record would have nothing to point at.
bool XToManyEntry::SaveHandledRecord()
{
    if (ownerWindow == nullptr || !ownerWindow->TableIsCurrentlyAvailable(GetHandledRelationPath(), sourceTable))
        return false;
    ConfigurableWindowDataAccess& record = ownerWindow->GetDataAccessor(GetHandledRelationPath(), sourceTable);
    // Asked first: the refused entry says why, and nothing raises on a user's path.
    if (!record.SaveGateLets(false))
        return false;
    // Saved alone, before the rest of the window: its changes stay whatever becomes of those.
    // A failure (the server away) is reported as a save's, with the retry; nothing follows it.
    // Through the window's handler, a new record whose COMMIT's answer was lost is read back
    // at the next reconnection or save instead of being inserted again.
    const bool modified = record.IsModified();
    // Read before the save, because a new record receives its id there and would no longer look
    // new afterwards.
    const DbId before = GetHandledRecord();
    // An update can be sent twice with the same result, but an insert sent twice could store two
    // records. That is why the last argument below is the opposite of `inserts`.
    const bool inserts = before == DbId::NEW_ID || before == DbId::INVALID_ID;
    ConfigurableWindow* window = ownerWindow->GetConfigurableWindow();
    ConfigurableWindowDataHandler* handler = window != nullptr ? window->GetDataHandler() : nullptr;
    if (!SaveTellingFailures(
            this,
            [&] {
                // Without a window handler the record saves itself. Gate::Passed states that the
                // gate was already asked above, so it is not asked a second time.
                if (handler != nullptr)
                    handler->SaveApart(record);
                else
                    record.Save(true, false, ConfigurableWindowDataAccess::Gate::Passed);
                return true;
            },
            !inserts))
        return false;
    // A record that had no changes is not noted, since storing it altered nothing the user should
    // hear about.
    if (modified)
        ConfigurableWindowDataHandler::NoteStoredApart(ownerWindow->GetConfigurableWindow(),
                                                       ConfigurableWindowDataHandler::RecordLabel(sourceTable));
    // Asked again rather than taken from `before`: a record that was new has another id by now.
    const DbId handled = GetHandledRecord();
    return !(handled == DbId::NEW_ID || handled == DbId::INVALID_ID);
}

// The read-only test comes first so that a refused click does not store the record. OnNew follows
// only once the record has an id.
void XToManyEntry::OnNewC(wxCommandEvent& event)
{
    (void)event;
    if (readOnly || !SaveHandledRecord())
        return;
    OnNew(GetHandledRecord());
}

// The argument is not used: MakeAddCallback reads the handled record again. The window for the new
// entry opens only if EnsuresExists succeeds, and a failure there is reported and ends the
// operation.
void XToManyEntry::OnNew(const DbId& handled)
{
    (void)handled;
    if (readOnly || viewConfigurator != nullptr || !settings.addTarget.IsSelected())
        return;
    ConfigurableWindow* window = ownerWindow->GetConfigurableWindow();
    if (window != nullptr && SaveTellingFailures(this, [&] {
            return window->EnsuresExists(GetHandledRelationPath(), GetHandledTableTypeId(), false);
        }))
        AddItem();
}

// Collects what the link step needs so that OnAddCallback, a static method, can run without this
// element, even after it is gone. The handled record is fixed at this moment: if the window moves
// to another record meanwhile, the link still goes to the one the user started from. For the same
// reason the parent window is kept as an id and not as a pointer.
XToManyEntry::AddCallback_t XToManyEntry::MakeAddCallback() const
{
    AddCallback_t record;
    record.relation = relation;
    record.handledOnFirstSide = handledOnFirstSide;
    record.handledRecord = GetHandledRecord();
    record.singleLink = singleLink;
    record.confirmReplacement = settings.confirmReplacement;
    record.replacementTitle = settings.replacementTitle;
    record.replacementMessage = settings.replacementMessage;
    record.targetTable = targetTable;
    record.sourceTable = sourceTable;
    record.windowId = GetId();
    return record;
}

void XToManyEntry::AddItem()
{
    const AddCallback_t record = MakeAddCallback();
    // Tells the new entry's window which record the row is to be linked to. If that window writes
    // the link along with the row, OnAddCallback finds it and does not write a second one.
    MyArray<TableRelation::LinkedTableInfo_t> linked;
    linked.AddElement({LinkPath(), sourceTable, record.handledRecord});
    MyArray<ConfigurableString::ParentTableInfo_t> parents;
    parents.AddElement({sourceTable, record.handledRecord});
    // OnAddCallback has two overloads; the type of this pointer picks the one that receives the
    // callback's data.
    void (*step)(const ConfigurableWindowDataHandler::AddCallbackData_t&, AddCallback_t&) = &XToManyEntry::OnAddCallback;
    DbId result(DbId::NEW_ID);
    settings.addTarget.Show(result, this, readOnly, DbId(DbId::NEW_ID), linked, parents,
                            TargetWindow::AddCallback_t(step, record), TargetWindow::AddCallback_t(),
                            MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

// Lets the user pick an existing entry and links it. The handled record is stored before the
// dialog opens, so that the link to come has both ends.
void XToManyEntry::OnSelect(wxCommandEvent& event)
{
    (void)event;
    if (readOnly || viewConfigurator != nullptr)
        return;
    if (!SaveHandledRecord())
        return;
    if (!settings.selectionTarget.IsSelected() || !settings.selectionTarget.IsValid()) {
        Inform(this, "Selection d'une nouvelle entree",
               MyString("%s", KYL_GET_TRANSLATION("La fenetre de selection n'est pas configuree !")));
        return;
    }
    ConfigurableWindow* window = ownerWindow->GetConfigurableWindow();
    // The title is evaluated without parent records, unlike the confirmation questions, so it
    // cannot draw on the handled record through them.
    ConfigurableString titleString(
        ConfigurableStringConfiguration::SerialiseConfiguration(settings.selectionTarget.GetTitle()), window,
        window != nullptr ? window->GetDataHandlerHelper() : nullptr, MyArray<TableId>(), Callback<MyString>());
    const MyString title = titleString.GetValue(false, MyArray<ConfigurableString::ParentTableInfo_t>());
    // Read after SaveHandledRecord, which may have just given the record its id.
    const DbId handled = GetHandledRecord();
    MyArray<TableRelation::LinkedTableInfo_t> linked;
    linked.AddElement({LinkPath(), sourceTable, handled});
    MyArray<ConfigurableString::ParentTableInfo_t> parents;
    parents.AddElement({sourceTable, handled});
    MyArray<DbId> chosen;
    if (!SelectionDialog::Select(this, settings.selectionTarget.GetView(), title, chosen, false,
                                 settings.creationTarget, linked, parents, SelectionDialog::FilteringData()))
        return;
    if (chosen.GetSize() == 0)
        return;
    // One entry is linked per selection: if the dialog returns more, those after the first are
    // ignored.
    const DbId first = chosen.GetElement(0);
    if (first == DbId::INVALID_ID || first == DbId::NEW_ID)
        return;
    LinkChosen(first);
}

// Links an existing row to the handled record at once. True only if the write succeeded and the
// link is there; a No to the replacement question gives false and leaves the row's links as they
// were.
bool XToManyEntry::LinkChosen(const DbId& row)
{
    const AddCallback_t record = MakeAddCallback();
    ConfigurableWindow* window = ownerWindow->GetConfigurableWindow();
    ConfigurableWindowDataHandler* handler = window != nullptr ? window->GetDataHandler() : nullptr;
    // In a transaction of its own; a failure is reported once, as a save's, with the retry
    // unless the COMMIT's answer was lost: its outcome is read at the next reconnection or
    // save (the link step reads the row's links first: written again, it never links twice).
    bool linked = false;
    // `linked` carries the answer of OnAddCallback out of the write, since the write itself
    // returns nothing. The second function handed to WriteApart clears it, so that an earlier true
    // does not stay behind.
    const bool written = SaveTellingFailures(this, [&] {
        const auto write = [&] { linked = OnAddCallback(row, record); };
        if (handler != nullptr)
            handler->WriteApart(write, [&] { linked = false; });
        else
            write();
        return linked;
    }, false);
    // Written at once, apart from the window's save: a later question must not call it lost.
    if (written && linked)
        ConfigurableWindowDataHandler::NoteStoredApart(window, ConfigurableWindowDataHandler::LinksLabel(targetTable));
    return written && linked;
}

// Called with the row a new entry's window has added. The result is dropped here: the row exists
// whether or not the user accepted the link.
void XToManyEntry::OnAddCallback(const ConfigurableWindowDataHandler::AddCallbackData_t& data, AddCallback_t& record)
{
    OnAddCallback(data.entryId, record);
}

// Links `row` to the handled record, first removing its links to other records when the relation
// is single-link. Say the handled record is 5. A single-link row tied to 7 loses that link and
// gets one to 5; tied to both 5 and 7, it only loses 7; tied to 5 alone, nothing is done. Without
// single-link, 7 stays and 5 is added if absent. False means a missing end or a No.
bool XToManyEntry::OnAddCallback(const DbId& row, const AddCallback_t& record)
{
    // A link needs both ends: without them it would name no record.
    const auto none = [](const DbId& id) { return id == DbId::NEW_ID || id == DbId::INVALID_ID; };
    if (none(record.handledRecord) || none(row))
        return false;
    // Looked up from the row's side and not the handled record's: what counts is which records the
    // row already belongs to in this relation.
    const Links_t links = record.handledOnFirstSide
                              ? ConfigurableWindowRelationDataAccess::GetByTable2(record.relation, row)
                              : ConfigurableWindowRelationDataAccess::GetByTable1(record.relation, row);
    // The end of a link that is not the row, reduced to its index key. Both sides of the
    // comparisons go through IndexKey, because the same record can be held in different forms of
    // id.
    const auto otherEndOf = [&](const Links_t& of, uint32_t i) {
        const auto& link = of.GetElement(i);
        return ListResultInterface::ResultCollection::IndexKey(record.handledOnFirstSide ? link.Table1 : link.Table2);
    };
    const DbId handled = ListResultInterface::ResultCollection::IndexKey(record.handledRecord);
    // The link a new row's window wrote with the row (in the row's own save) is kept as it is:
    // neither removed nor written again.
    bool linked = false;
    for (uint32_t i = 0; i < links.GetSize() && !linked; ++i)
        linked = otherEndOf(links, i) == handled;
    // The links to be removed: those of the row to records other than the handled one. It stays
    // empty when the relation allows several links, so then nothing is asked or removed.
    Links_t existing(50u);
    if (record.singleLink)
        for (uint32_t i = 0; i < links.GetSize(); ++i)
            if (!(otherEndOf(links, i) == handled))
                existing.AddElement(links.GetElement(i));
    if (linked && existing.GetSize() == 0)
        return true;
    // Asked before anything is removed: No keeps every link the row has.
    const auto otherEnd = [&](uint32_t i) { return otherEndOf(existing, i); };
    // Ends as the index of the last link to another record, or as the size when there is none,
    // which skips the question. With two links in `existing` it is 1: the user is asked once,
    // about that link, and a Yes removes both.
    uint32_t asked = existing.GetSize();
    for (uint32_t i = existing.GetSize(); i > 0; --i)
        if (!(otherEnd(i - 1) == handled)) {
            asked = i - 1;
            break;
        }
    // With confirmation switched off in the settings, the old links are replaced without a
    // question.
    if (asked < existing.GetSize() && record.confirmReplacement) {
        const auto& last = existing.GetElement(asked);
        // Which table holds the row depends on the handled side. The two ends are sorted out here
        // so that the question names the right record for each table.
        const DbId rowEnd = record.handledOnFirstSide ? last.Table2 : last.Table1;
        const DbId otherEnd = record.handledOnFirstSide ? last.Table1 : last.Table2;
        MyArray<TableId> tables;
        tables.AddElement(record.targetTable);
        tables.AddElement(record.sourceTable);
        MyArray<ConfigurableString::ParentTableInfo_t> parents;
        parents.AddElement({record.targetTable, rowEnd});
        parents.AddElement({record.sourceTable, otherEnd});
        // The window is looked up by id because the element may have been closed since the
        // callback was made; the lookup then gives null.
        if (!AskConfigured(wxWindow::FindWindowById(record.windowId), record.replacementTitle,
                           record.replacementMessage, nullptr, nullptr, tables, parents))
            return false;
    }
    // Removing and writing belong to one transaction, so a failure between them does not leave the
    // row without a link. A transaction is opened only if none is running; otherwise the work
    // joins the current one and is decided with it.
    InFacadeTransactionIf<ConfigurableWindowRelationDataAccess>(
        !ConfigurableWindowRelationDataAccess::IsInTransaction(), "XToManyEntry",
        [&] {
            for (uint32_t i = 0; i < existing.GetSize(); ++i)
                RemoveLink(existing.GetElement(i).Id);
            // The right link was there from the start, so removing the others was the whole task.
            if (linked)
                return;
            ConfigurableWindowRelationDataAccess link(DbId(DbId::NEW_ID));
            link.SetRelationId(record.relation);
            // The handled record goes to the side it occupies in the relation: with
            // handledOnFirstSide true it becomes table 1 and the row table 2. Swapped ends would
            // be missed by the searches above.
            link.SetTable1(record.handledOnFirstSide ? record.handledRecord : row);
            link.SetTable2(record.handledOnFirstSide ? row : record.handledRecord);
            link.Save(true);
        },
        [] {});
    return true;
}

// Removes the link of the selected row after an optional question. The conditions are tested again
// here because the menu is built once, in Create, while readOnly can change later.
void XToManyEntry::OnSuppressAssociation(const Menu::CallbackData_t& data)
{
    if (readOnly || viewConfigurator != nullptr || !settings.canSuppress)
        return;
    // A row shown without a link (gone meanwhile) has nothing to remove.
    if (data.relationId == DbId::INVALID_ID || data.relationId == DbId::NEW_ID)
        return;
    if (settings.confirmSuppression) {
        ConfigurableWindow* window = ownerWindow->GetConfigurableWindow();
        MyArray<TableId> tables;
        tables.AddElement(targetTable);
        MyArray<ConfigurableString::ParentTableInfo_t> parents;
        // The question can use the fields of the entry about to be unlinked; only the target table
        // is offered to it.
        parents.AddElement({targetTable, data.entryId});
        if (!AskConfigured(this, settings.suppressionTitle, settings.suppressionMessage, window,
                           window != nullptr ? window->GetDataHandlerHelper() : nullptr, tables, parents))
            return;
    }
    // Through the window's handler, a removal whose COMMIT's answer was lost is read back at
    // the next reconnection or save; it is not sent again from the box.
    ConfigurableWindow* window = ownerWindow != nullptr ? ownerWindow->GetConfigurableWindow() : nullptr;
    ConfigurableWindowDataHandler* handler = window != nullptr ? window->GetDataHandler() : nullptr;
    ConfigurableWindow::RunTellingFailures(this, [&] {
        const auto remove = [&] { SuppressItem(data.entryId, data.relationId); };
        if (handler != nullptr)
            handler->RemoveApart(remove);
        else
            remove();
    });
}

// Deletes the link and not the entry it leads to. The note that something was stored apart comes
// second, so a deletion that raises an error is not announced as done.
void XToManyEntry::SuppressItem(const DbId& entry, const DbId& link)
{
    (void)entry;
    TableRelation::DeleteRelation(link);
    if (ownerWindow != nullptr)
        ConfigurableWindowDataHandler::NoteStoredApart(ownerWindow->GetConfigurableWindow(),
                                                       ConfigurableWindowDataHandler::LinksLabel(targetTable));
}

// --- refreshes -----------------------------------------------------------------------------------

void XToManyEntry::ClassTrampoline(void* data, void* self)
{
    // The registration takes a plain function and a pointer: `self` is the `this` handed over in
    // the constructor. The two trampolines below work in the same way.
    static_cast<XToManyEntry*>(self)->OnClassCallback(data);
}

void XToManyEntry::CategoryTrampoline(void* data, void* self)
{
    static_cast<XToManyEntry*>(self)->OnCategoryRecordChanged(data);
}

void XToManyEntry::TabContentTrampoline(void* data, void* self)
{
    static_cast<XToManyEntry*>(self)->OnTabTableContentChanged(data);
}

// Reacts to changed relation rows, and searches again only if the handled record is, or was, the
// end on this element's side.
void XToManyEntry::OnClassCallback(const void* data)
{
    const auto& change = *static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data);
    const DbId handled = GetHandledRecord();
    if (handled == DbId::NEW_ID || handled == DbId::INVALID_ID) {
        // A record a rolled-back save had stored is new again: the links its list showed are
        // withdrawn; a record not stored shows none.
        if (change.Kind == 3)
            list->RefreshContent();
        return;
    }
    // Ends come in their synchronised form: compared by local id.
    const auto same = [&](const DbId& end) {
        return ListResultInterface::ResultCollection::IndexKey(end) ==
               ListResultInterface::ResultCollection::IndexKey(handled);
    };
    // Reads the end from the stored link. It is a function so that the lookup is made only in the
    // cases that need it.
    const auto stored = [&] {
        return handledOnFirstSide ? ConfigurableWindowRelationDataAccess::GetTable1(change.Id)
                                  : ConfigurableWindowRelationDataAccess::GetTable2(change.Id);
    };
    // The end as the notification brings it, with the flag telling whether that end was modified.
    const DbId& carried = handledOnFirstSide ? change.Table1 : change.Table2;
    const bool endChanged = handledOnFirstSide ? change.Table1Modified : change.Table2Modified;
    bool refresh = false;
    // Kind 0 relies on the stored link, kind 3 on the carried end. Kind 1 looks at the carried end
    // and, if that end was modified, at the stored one too. The two can then name different
    // records, say 5 and 7, and the lists of both have to refresh as one loses the row and the
    // other gains it.
    switch (change.Kind) {
    case 0: refresh = same(stored()); break;
    case 1: refresh = same(carried) || (endChanged && same(stored())); break;
    case 3: refresh = same(carried); break;
    default: break;
    }
    if (refresh)
        list->RefreshContent();
}

// A record whose category field changed may belong under another tab, so the list is searched
// again. Changes to other fields are ignored here.
void XToManyEntry::OnCategoryRecordChanged(const void* data)
{
    const auto& change = *static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data);
    if (change.kind != 1 || !tabbed || settings.categoryField.fields.GetSize() == 0)
        return;
    const Configuration::FieldEntry_t& field = settings.categoryField.fields.GetElement(0);
    for (uint32_t i = 0; i < change.modifiedFields.GetSize(); ++i) {
        const auto& modified = change.modifiedFields.GetElement(i);
        if (modified.type == field.type && modified.subTableId == field.subTableId &&
            modified.subTableIndex == field.subTableIndex) {
            // One new search covers the whole change, so the remaining fields need no look.
            list->RefreshContent();
            return;
        }
    }
}

// The registration names no table, so values of other lists arrive here too. The tabs are rebuilt
// only if the table, sub-table and index all match the category field; a rebuild also brings the
// user back to the first page.
void XToManyEntry::OnTabTableContentChanged(const void* data)
{
    const auto& change = *static_cast<const ConfigurableWindowTableContentAccess::CallbackData_t*>(data);
    if (settings.categoryField.fields.GetSize() == 0 || (change.Kind != 0 && change.Kind != 1 && change.Kind != 3))
        return;
    const Configuration::FieldEntry_t& field = settings.categoryField.fields.GetElement(0);
    DbId id = change.Id;
    if (ConfigurableWindowTableContentAccess::GetTableId(id) == field.tableId &&
        ConfigurableWindowTableContentAccess::GetSubTableId(id) == field.subTableId &&
        ConfigurableWindowTableContentAccess::GetSubTableIndex(id) == field.subTableIndex)
        ReconfigureTabs();
}

void XToManyEntry::OnPageChanged(wxBookCtrlEvent& event)
{
    // The notebook gives -1 when no page is selected; that is taken as page 0, which shows the
    // entries without a category filter.
    const int page = event.GetSelection();
    currentPage = page < 0 ? 0u : static_cast<uint32_t>(page);
    list->RefreshContent();
}

// --- tabs ----------------------------------------------------------------------------------------

namespace {

// The category field is a used table field of a table reached from the listed one.
bool CategoryIsValid(const Configuration::FieldEntry_t& field, const TableId& listedTable)
{
    // Path and table must both match, since the same table can be reached by several paths.
    const auto linked = TableRelation::GetLinkedTables(listedTable);
    bool reached = false;
    for (uint32_t i = 0; i < linked.GetSize() && !reached; ++i)
        reached = linked.GetElement(i).path == field.path && linked.GetElement(i).table == field.tableId;
    if (!reached || !(field.type == Configuration::TableFieldType))
        return false;
    const auto types = ConfigurableWindowTypeAccess::GetById(field.tableId);
    if (types.GetSize() == 0)
        return false;
    // The field's sub-table position is turned into a single index, which must lie within the
    // table's label range. The range is tested before GetTableEntriesUsed, so that one is asked
    // only about an index that exists.
    const ConfigurableWindowTypeAccess type(types.GetElement(0).Id);
    const SimplifiedIndex index = ConfigurableWindowTypeAccess::GetTableEntriesSimplifiedIndex(
        Configuration::FullIndex_t(field.subTableId, field.subTableIndex));
    return index.Val() >= type.GetTableEntriesLabelsMinSimplifiedIndex().Val() &&
           index.Val() <= type.GetTableEntriesLabelsMaxSimplifiedIndex().Val() &&
           type.GetTableEntriesUsed(index).GetValue();
}

}  // namespace

// Rebuilds the pages from the category field, goes back to the first page, searches again and
// moves the category callback to the new table. Does nothing for the form without tabs, which has
// no notebook.
void XToManyEntry::ReconfigureTabs()
{
    if (!tabbed)
        return;
    // Titles and values run side by side with an offset of one: title 0 is "Tous" and title i + 1
    // belongs to tabValues element i. Three values give four pages. PerformSearch counts on this
    // offset.
    MyArray<MyString> titles;
    titles.AddElement(TranslatedString("Tous"));
    // Emptied first, so that a missing or invalid category leaves "Tous" as the only page and no
    // old value to filter on.
    tabValues = MyArray<CacheConfigurableWindowTableContentAccess::GetAllResult_t>(50u);
    if (settings.categoryField.fields.GetSize() != 0) {
        const Configuration::FieldEntry_t field = settings.categoryField.fields.GetElement(0);
        if (CategoryIsValid(field, targetTable)) {
            tabValues = ConfigurableWindowTableContentAccess::GetAll(field.tableId, field.subTableId, field.subTableIndex);
            for (uint32_t i = 0; i < tabValues.GetSize(); ++i)
                titles.AddElement(tabValues.GetElement(i).Name);
        } else {
            // Only the designer is told, being the one who can choose another field. In normal use
            // the element falls back to the single page without a message.
            if (viewConfigurator != nullptr)
                Inform(this, "Selection du champ de categorie",
                       MyString("%s", KYL_GET_TRANSLATION("Le champ choisi comme categorie n'est pas valide.\n\n"
                                                          "Notez que vous devez selectionner un champ de type table !")));
            // Cleared in the settings themselves, so the search and the callbacks, which test for
            // an empty field list, treat the element as having no category.
            settings.categoryField.fields = MyArray<Configuration::FieldEntry_t>();
            settings.categoryField.names = MyArray<MyString>();
        }
    }
    // Silent while rebuilt: every page change would search again.
    notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &XToManyEntry::OnPageChanged, this);
    notebook->DeleteAllPages();
    // The pages are empty and have no size: they exist for their tabs, and the one list below
    // serves them all.
    for (uint32_t i = 0; i < titles.GetSize(); ++i)
        notebook->AddPage(new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxSize(0, 0)),
                          wxString::FromUTF8(titles.GetElement(i).GetCString()), false);
    mainSizer->Layout();
    // Passing over page 1 makes the return to page 0 an actual change of page. ChangeSelection,
    // unlike SetSelection, sends no page-changed event.
    if (notebook->GetPageCount() >= 2)
        notebook->ChangeSelection(1);
    notebook->ChangeSelection(0);
    notebook->Refresh();
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &XToManyEntry::OnPageChanged, this);
    // Set by hand because no event reported the move to page 0. It has to come before the refresh,
    // whose search reads it.
    currentPage = 0;
    list->RefreshContent();
    // The old registration goes first: RegisterCategoryCallback overwrites the table and the
    // number needed to take it back.
    UnregisterCategoryCallback();
    if (settings.categoryField.fields.GetSize() == 1)
        RegisterCategoryCallback();
}

// Needs a category field to be set and no registration to be active; the callers see to both.
void XToManyEntry::RegisterCategoryCallback()
{
    categoryTable = settings.categoryField.fields.GetElement(0).tableId;
    categoryCallback = ConfigurableWindowDataAccess::RegisterClassCallback(categoryTable, &CategoryTrampoline, this);
}

// Can be called when nothing is registered. The table is the one remembered at registration and
// not the one in the settings, which may already name another category.
void XToManyEntry::UnregisterCategoryCallback()
{
    if (categoryCallback == kNoCallback)
        return;
    ConfigurableWindowDataAccess::UnregisterClassCallback(categoryTable, categoryCallback);
    categoryCallback = kNoCallback;
}

}  // namespace ConfigurableWindow
