/*
 * Shows child sizers as tabs and runs a Lua script when the shown tab changes. The pages array
 * holds the child sizers in display order and tab_names holds the label of the page at the same
 * index, so adding, removing and moving a page keep the two in step. Toolkit page numbers count
 * only pages that have a window, so ToolkitIndex translates an index before a tab is renamed,
 * removed or moved. The configuration is loaded before the children are built, because AddChild
 * takes its labels from it.
 */
#include "ConfigurableWindow/src/Element/Sizer/Notebook.h"

#include <exception>
#include <new>

#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

const char* const kNotebookClass = "ConfigurableWindow::Notebook";

}  // namespace

Notebook::Notebook(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
                   SizerElement* parent, const DbId& id, const DbId& windowEntry, const Buffer& configuration,
                   SizerType type)
    : wxNotebook(parentWindow, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, wxNotebookNameStr),
      SizerElement(window, configurator, parent, id, false, true, false, type), pages(50)
{
    LoadConfiguration(configuration);
    CreateChildren(this, windowEntry, handledId);
    for (uint32_t i = 0; i < pages.GetSize(); ++i)
        pages.GetElement(i)->ReconfigureSizer(false);
    // Bound last, so that a page change raised while the pages are being added does not run the
    // script.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &Notebook::OnTabChanged, this);
}

Notebook::~Notebook()
{
    for (uint32_t i = 0; i < pages.GetSize(); ++i) {
        if (pages.GetElement(i)->GetWindowPtrForParent() == nullptr)
            delete pages.GetElement(i);
    }
}

SizerElement* Notebook::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                     SizerElement* parent, const Row_t& row, SizerType type)
{
    return new (std::nothrow) Notebook(window, configurator, parent->GetWindowPtrForChildren(), parent, row.Id,
                                       row.WindowEntryID, row.DisplayData, type);
}

// --- the record -------------------------------------------------------------------------------

Notebook::Configuration_t Notebook::GetConfiguration(const Buffer& configuration)
{
    // The version number alone takes four bytes. A longer buffer that ends too early raises
    // InvalidIndex in the reads below and ends in the same defaults.
    if (configuration.GetSize() < 4)
        return Configuration_t();
    try {
        uint32_t version = 0;
        configuration >> version;
        if (version != CONFIGURATION_VERSION && version != OLD_CONFIGURATION_VERSION)
            return Configuration_t();
        Configuration_t record;
        configuration >> record.nb_tabs;
        record.tab_names.Deserialise(configuration);
        // The old form ends after the names, so its script stays empty.
        if (version == CONFIGURATION_VERSION)
            record.tab_changed_script.Deserialise(configuration);
        // A record that claims 3 tabs but holds 2 names is dropped whole, because
        // OnAppendParameters indexes the names up to nb_tabs.
        if (record.nb_tabs == record.tab_names.GetSize())
            return record;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    // Values read so far are lost with the local record, so a caller gets either a complete record
    // or the defaults.
    return Configuration_t();
}

void Notebook::OnLoadConfiguration(const Buffer& buffer)
{
    notebook_configuration = GetConfiguration(buffer);
}

void Notebook::OnSaveConfiguration(Buffer& buffer)
{
    // The order must match the reads in GetConfiguration. The current version is written even when
    // the record was read in the old form, so saving converts it.
    buffer << CONFIGURATION_VERSION << notebook_configuration.nb_tabs;
    notebook_configuration.tab_names.Serialise(buffer);
    notebook_configuration.tab_changed_script.Serialise(buffer);
}

void Notebook::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    parameters.AddElement(Row::LuaScript(TranslatedString("Tab Changed Script"),
                                         notebook_configuration.tab_changed_script,
                                         MyString("-- tab_id : id of current tab (first is 0)\n\n"),
                                         window->GetConfigurableWindow(), this, this));
    // The label counts tabs from 1, the array from 0.
    for (uint32_t i = 1; i <= notebook_configuration.nb_tabs; ++i) {
        parameters.AddElement(Row::Text(MyString(KYL_GET_TRANSLATION("Onglet %d"), i),
                                        notebook_configuration.tab_names.GetElement(i - 1)));
    }
}

void Notebook::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    Configuration_t& record = notebook_configuration;
    if (index == 0)
        record.tab_changed_script = value.script;
    // The index is unsigned and counts down past this element's rows. With 3 tabs, 2 becomes 1 and
    // sets the second name, while 5 becomes 4, matches no name and leaves as 1. An index of 0
    // wraps to the largest value here, so it matches no name either.
    index -= 1;
    if (index < record.nb_tabs) {
        record.tab_names.GetElement(index) = value.text;
        // A stored name may have no page yet, and a page without a window has no toolkit tab; the
        // new name is then kept in the record only.
        if (index < pages.GetSize() && pages.GetElement(index)->GetWindowPtrForParent() != nullptr)
            SetPageText(ToolkitIndex(index), wxString(value.text));
    }
    index -= record.nb_tabs;
}

// --- pages ------------------------------------------------------------------------------------

size_t Notebook::ToolkitIndex(uint32_t index) const
{
    size_t windowed = 0;
    // The page itself is not counted. For three pages of which only the middle one has no window,
    // index 2 gives toolkit page 1.
    for (uint32_t i = 0; i < index; ++i) {
        if (pages.GetElement(i)->GetWindowPtrForParent() != nullptr)
            ++windowed;
    }
    return windowed;
}

void Notebook::AddChild(SizerElement* child, bool reconfigure)
{
    (void)reconfigure;
    // The page goes in first, so that GetSize() - 1 below is its own index.
    pages.AddElement(child);
    Configuration_t& record = notebook_configuration;
    // With 2 stored names the first two pages use them, and a third adds its own.
    if (record.nb_tabs < pages.GetSize()) {
        record.nb_tabs += 1;
        record.tab_names.AddElement(child->GetName());
    }
    // Only the first page asks to be selected; -1 means no image. A page without a window keeps
    // its place and name in the arrays but gets no toolkit tab.
    if (wxWindow* page = child->GetWindowPtrForParent())
        AddPage(page, wxString(record.tab_names.GetElement(pages.GetSize() - 1)), pages.GetSize() == 1, -1);
}

void Notebook::AddChild(GuiElement*, bool)
{
    throw MyException(kNotebookClass, "AddChild", "Not supported");
}

void Notebook::RemoveChild(SizerElement* child, bool destroy)
{
    uint32_t i = 0;
    while (i < pages.GetSize() && pages.GetElement(i) != child)
        ++i;
    if (i == pages.GetSize())
        throw MyException(kNotebookClass, "RemoveChild", "Element not found");
    const size_t toolkitPage = ToolkitIndex(i);
    pages.RemoveElement(i);
    // Every page has its name (there are at least as many names as pages).
    notebook_configuration.nb_tabs -= 1;
    notebook_configuration.tab_names.RemoveElement(i);
    wxWindow* page = child->GetWindowPtrForParent();
    // RemovePage takes the tab out without destroying the window, so the child can still live on
    // or be deleted below. It has to come before the delete, or the notebook would still refer to
    // a destroyed page.
    if (page != nullptr)
        RemovePage(toolkitPage);
    if (!destroy) {
        // The page may be hidden because another tab was in front.
        if (page != nullptr)
            page->Show(true);
    } else {
        delete child;
    }
}

void Notebook::RemoveChild(GuiElement*, bool)
{
    throw MyException(kNotebookClass, "RemoveChild", "Not supported");
}

void Notebook::OnMoveChildUp(Element* child)
{
    // Starting at 1 makes the first page count as not found, since there is no place above it.
    uint32_t i = 1;
    while (i < pages.GetSize() && static_cast<Element*>(pages.GetElement(i)) != child)
        ++i;
    if (i >= pages.GetSize())
        throw MyException(kNotebookClass, "OnMoveChildUp", "Element not found");
    // Both positions are taken before the arrays change. When a windowed page moves above one
    // without a window at the top, from is 0 here but would come out as 1 after the swap.
    const size_t from = ToolkitIndex(i);
    const size_t to = ToolkitIndex(i - 1);
    SizerElement* moved = pages.RemoveElement(i);
    pages.InsertElement(moved, i - 1);
    MyArray<MyString>& names = notebook_configuration.tab_names;
    const MyString name = names.RemoveElement(i);
    names.InsertElement(name, i - 1);
    // Passing a page without a window leaves from and to equal, so the tab goes back to the
    // position it had.
    if (wxWindow* page = moved->GetWindowPtrForParent()) {
        RemovePage(from);
        InsertPage(to, page, wxString(name), false, -1);
    }
}

// --- questions passed to the pages ------------------------------------------------------------

void Notebook::ReconfigureSizer(bool layout)
{
    for (uint32_t i = 0; i < pages.GetSize(); ++i)
        pages.GetElement(i)->ReconfigureSizer(layout);
}

void Notebook::Cleanup()
{
    for (uint32_t i = 0; i < pages.GetSize(); ++i)
        pages.GetElement(i)->Cleanup();
}

void Notebook::OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                                SubTableIndex index)
{
    for (uint32_t i = 0; i < pages.GetSize(); ++i)
        pages.GetElement(i)->OnTriggerElementChange(path, table, storage, subTable, index);
}

void Notebook::AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows)
{
    // The page count stands for no selected page; the last loop then takes the pages in plain
    // order. With page 1 of 3 selected, the order is 1, 0, 2.
    uint32_t selected = pages.GetSize();
    const int selection = GetSelection();
    if (selection != wxNOT_FOUND) {
        wxWindow* shown = wxNotebook::GetPage(static_cast<size_t>(selection));
        // The selection is a toolkit index, so the page is found by its window and not by that
        // number.
        for (uint32_t i = 0; i < pages.GetSize(); ++i) {
            if (pages.GetElement(i)->GetWindowPtrForParent() == shown)
                selected = i;
        }
    }
    if (selected < pages.GetSize())
        pages.GetElement(selected)->AppendExistingConfigurableWindows(windows);
    for (uint32_t i = 0; i < pages.GetSize(); ++i) {
        if (i != selected)
            pages.GetElement(i)->AppendExistingConfigurableWindows(windows);
    }
}

void Notebook::OnTabChanged(wxBookCtrlEvent& event)
{
    // Skip lets other handlers receive the event too, even when the script does not run.
    event.Skip();
    // The event climbs the window tree: a nested notebook's change is not this one's.
    if (event.GetEventObject() != static_cast<wxObject*>(static_cast<wxNotebook*>(this)))
        return;
    const MyString& script = notebook_configuration.tab_changed_script;
    if (script.IsEmpty())
        return;
    // Nothing above a toolkit event handler could take the failure: it is reported here and the
    // notebook stays on the tab the user chose.
    try {
        LuaManager::PoolHelper helper;
        // The tab number becomes a line of Lua ahead of the script, such as tab_id = 2. The script
        // is passed as an argument and not as the format, so percent signs in it stay as they are.
        helper.GetManager().TriggerScript(window->GetConfigurableWindow(), this, nullptr,
                                          MyString("tab_id = %d\n%s", event.GetSelection(), script.GetCString()),
                                          Callback<MyString>());
    } catch (const MyException& error) {
        LuaManager::ReportFailure(error, this);
    } catch (const std::exception& error) {
        LuaManager::ReportFailure(MyException("Notebook", "OnTabChanged", MyString("%s", error.what())), this);
    }
}

// --- description ------------------------------------------------------------------------------

void Notebook::HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    // This has to run first: GetConfiguration reads on from the position behind the element's
    // record.
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    const Configuration_t record = GetConfiguration(data.configuration);
    generated.json.Append("{\"type\":\"notebook\",\"element\":%s,\"config\":{\"tab_names\":[",
                          HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
    for (uint32_t i = 0; i < record.tab_names.GetSize(); ++i) {
        if (i > 0)
            generated.json << ",";
        // Encoding keeps quotes and line breaks in a tab name from ending or breaking the JSON
        // string.
        generated.json.Append("\"%s\"", Base64::EncodeStr(record.tab_names.GetElement(i)).GetCString());
    }
    generated.json << "]},\"children\":[";
    // A child that writes nothing carries the record at hand: the notebook's own, or the one
    // the last generator before it left.
    DescribeChildren(data, generated, "Notebook-child", false, [](const HtmlGeneratorGeneratedData_t&) {});
    generated.json << "]}";
}

}  // namespace ConfigurableWindow
