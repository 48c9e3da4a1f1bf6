/*
 * Shows HTML pages that Lua scripts produce, inside a web view that is also a window element.
 * RunPageScript is the common path: it pushes the handles and an empty result string, runs the
 * script behind a prelude of assignments, and loads what the string then holds. The init,
 * change-entry and element-changed scripts go through it, while the url-clicked script has its own
 * run because it returns a decision and no page. Other elements' code can reach the view through
 * SetHtml, which sends a small request buffer that UserAction decodes.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/HtmlWindowElement.h"

#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Lua/LuaRelationModules.h"
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Lua/LuaValueModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Int32.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// The names listed in these headers must stay those that the preludes below assign, since the
// script's writer relies on them.
const char* const kPageScriptHeader =
    "-- configurable_window_id\n-- parent_element_id\n-- parent_window_id\n"
    "-- result_str_id : id of the string in which result html str shall be stored\n\n";
const char* const kElementChangedHeader =
    "-- configurable_window_id\n-- parent_element_id\n-- parent_window_id\n"
    "-- result_str_id : id of the string in which result html str shall be stored\n"
    "-- relation_path_id : id of relation path of changed element\n\n"
    "-- table_id : table id of changed element\n-- storage_type : storage type of changed element\n"
    "-- sub_table_id : sub table id of changed element\n-- sub_table_index : sub table index of changed element\n\n";
const char* const kUrlClickedHeader =
    "-- url\n-- shall_block_str_id : id of the string in which shall block result shall be stored. "
    "(1 means blocked, 0 means no blocked)\n\n";

}  // namespace

HtmlWindowElement::HtmlWindowElement(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                     SizerElement* parent, bool isGuiElement, const Row_t& row, SpecialEntryType type)
    : HtmlCtrl(parent->GetWindowPtrForChildren(), -1),
      SpecialGuiElement(window, configurator, parent, isGuiElement, row.Id, type, Configuration::INVALID_TABLE_ID)
{
    // Loading also runs the init script, so the control must already be built at this point; the
    // base class HtmlCtrl is.
    LoadConfiguration(row.DisplayData);
}

HtmlWindowElement::~HtmlWindowElement() = default;

SpecialGuiElement* HtmlWindowElement::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                   SizerElement* parent, const Row_t& row, SpecialEntryType type)
{
    return new HtmlWindowElement(window, configurator, parent, true, row, type);
}

void HtmlWindowElement::HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                                      HtmlGeneratorGeneratedData_t& generated)
{
    data.configuration.ResetSeekPosition();
    DescribeAsNotSupported(data.configuration, generated, "HtmlWindowElement");
}

bool HtmlWindowElement::SetHtml(Element* element, const MyString& html)
{
    if (element == nullptr)
        return false;
    // UserAction reads the request in this order, the code and then the page.
    Buffer request(100u);
    Int32(SET_HTML_ACTION).Serialise(request);
    html.Serialise(request);
    try {
        const Buffer reply = element->UserAction(request);
        // An empty reply is how an element says that it did not take the page.
        if (reply.GetSize() == 0)
            return false;
        reply.ResetSeekPosition();
        uint8_t taken = 0;
        reply >> taken;
        return taken != 0;
    } catch (const Buffer::InvalidIndex&) {
        // A reply or request that ends too early counts as a refusal and does not reach the caller
        // as an exception.
        return false;
    } catch (const DeserialiseError&) {
        return false;
    }
}

HtmlWindowElement::Scripts_t HtmlWindowElement::ParseScripts(const Buffer& buffer)
{
    // Both layouts are accepted, and the one found is handed to the lambda as version.
    return ReadOwnSection(buffer, {VERSION, VERSION_WITHOUT_URL_SCRIPT}, Scripts_t{},
                          [](const Buffer& in, uint32_t version) {
                              Scripts_t read;
                              read.init.Deserialise(in);
                              read.elementChanged.Deserialise(in);
                              read.changeEntry.Deserialise(in);
                              // The older layout ends after three scripts, so reading a fourth
                              // would run past its data. The url-clicked script then stays empty,
                              // which lets navigation through.
                              if (version == VERSION)
                                  read.urlClicked.Deserialise(in);
                              return read;
                          });
}

Buffer HtmlWindowElement::UserAction(const Buffer& request)
{
    request.ResetSeekPosition();
    Int32 code;
    code.Deserialise(request);
    MyString text;
    text.Deserialise(request);
    Buffer reply(100u);
    // Another code leaves the reply empty, which SetHtml reads as false.
    if (code.GetValue() == SET_HTML_ACTION) {
        ShowPage(text);
        reply << uint8_t{1};
    }
    return reply;
}

// --- scripts ----------------------------------------------------------------------------------

template <class Prelude>
void HtmlWindowElement::RunPageScript(const MyString& script, Prelude&& prelude)
{
    // Leaving here keeps the page now shown and borrows no interpreter.
    if (script.IsEmpty())
        return;
    LuaManager::PoolHelper helper;
    LuaManager& manager = helper.GetManager();
    lua_State* state = manager.GetState();
    ConfigurableWindow* owner = window->GetConfigurableWindow();
    // The script answers by filling this string. One that never writes to it leaves it empty, and
    // an empty page is then loaded.
    const int32_t resultId = StringModule::PushStringValue(state, MyString());
    const int32_t windowId = ConfigurableWindowModule::PushConfigurableWindow(state, owner);
    const int32_t elementId = ElementModule::PushElement(state, static_cast<Element*>(this));
    const int32_t viewId = wxWindowModule::PushwxWindow(state, static_cast<wxWindow*>(this));
    // The prelude is called while the interpreter is held, so it may push further values of its
    // own, as OnElementChanged does with the path.
    manager.TriggerScript(owner, this, nullptr, prelude(state, windowId, elementId, viewId, resultId),
                          Callback<MyString>());
    // A copy: the reference is valid only until the next push to the list.
    const MyString page = StringModule::GetStringValue(state, resultId);
    ShowPage(page);
}

void HtmlWindowElement::RunInitScript()
{
    // The script text goes last, after the assignments it uses. With r = 4, for example, the line
    // result_str_id = 4 has run before the script's first line.
    RunPageScript(scripts.init, [this](lua_State*, int32_t w, int32_t e, int32_t v, int32_t r) {
        return MyString("configurable_window_id = %d\nparent_element_id = %d\nparent_window_id = %d\n"
                        "result_str_id = %d\n%s",
                        w, e, v, r, scripts.init.GetCString());
    });
}

void HtmlWindowElement::ChangeEntry(const RelationPath& path, TableId)
{
    // A path with elements leads to a related record; the script is meant for the main one, whose
    // path is empty.
    if (path.GetNbElements() != 0)
        return;
    RunPageScript(scripts.changeEntry, [this](lua_State*, int32_t w, int32_t e, int32_t v, int32_t r) {
        return MyString("configurable_window_id = %d\nparent_element_id = %d\nparent_window_id = %d\n"
                        "result_str_id = %d\n%s",
                        w, e, v, r, scripts.changeEntry.GetCString());
    });
}

void HtmlWindowElement::OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage,
                                         SubTableId subTable, SubTableIndex index)
{
    RunPageScript(scripts.elementChanged, [&](lua_State* state, int32_t w, int32_t e, int32_t v, int32_t r) {
        // Pushed here and not by RunPageScript, because this is the one page script that receives
        // a path.
        const int32_t pathId = RelationPathModule::PushRelationPath(state, path);
        return MyString("configurable_window_id = %d\nparent_element_id = %d\nparent_window_id = %d\n"
                        "result_str_id = %d\nrelation_path_id = %d\ntable_id = %d\nstorage_type = %d\n"
                        "sub_table_id = %d\nsub_table_index = %d\n%s",
                        w, e, v, r, pathId, static_cast<int>(table.Val()), static_cast<int>(storage.Val()),
                        static_cast<int>(subTable.Val()), static_cast<int>(index.Val()),
                        scripts.elementChanged.GetCString());
    });
}

bool HtmlWindowElement::BlockNavigation(const wxString& url)
{
    if (scripts.urlClicked.IsEmpty())
        return false;
    LuaManager::PoolHelper helper;
    LuaManager& manager = helper.GetManager();
    lua_State* state = manager.GetState();
    // The answer starts as "0", so a script that does not touch it lets the navigation go on.
    const int32_t blockId = StringModule::PushStringValue(state, MyString("0"));
    // The URL is data: a literal, so that quotes, backslashes and line breaks in it never
    // end the assignment and run as code.
    MyString text("url = ");
    text << Lua::ToStringLiteral(MyString(url)) << MyString("\nshall_block_str_id = %d\n", blockId)
         << scripts.urlClicked;
    manager.TriggerScript(window->GetConfigurableWindow(), this, nullptr, text, Callback<MyString>());
    // The string is read as a number: "1" blocks, "0" and negative values do not.
    return StringModule::GetStringValue(state, blockId).GetLong() > 0;
}

void HtmlWindowElement::ShowPage(const MyString& html)
{
    LoadPage(html);
    Enable(true);
}

// --- configuration ----------------------------------------------------------------------------

void HtmlWindowElement::OnLoadConfiguration(const Buffer& buffer)
{
    // Stored before the init script runs, because RunInitScript reads this member. If that script
    // fails, all four scripts remain loaded and can still be edited and saved.
    scripts = ParseScripts(buffer);
    // A stored script that fails must not stop the window from building: the view keeps its
    // empty page (the exception went to the exception log when it was made).
    try {
        RunInitScript();
    } catch (const MyException&) {
    }
}

void HtmlWindowElement::OnSaveConfiguration(Buffer& buffer)
{
    // The current marker is written whatever was loaded, so a section read in the three-script
    // layout is saved with four, the last one empty.
    buffer << VERSION;
    scripts.init.Serialise(buffer);
    scripts.elementChanged.Serialise(buffer);
    scripts.changeEntry.Serialise(buffer);
    scripts.urlClicked.Serialise(buffer);
}

void HtmlWindowElement::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    ConfigurableWindow* owner = window->GetConfigurableWindow();
    Element* self = this;
    wxWindow* view = this;
    // The order of these four rows is the order in which OnSetParameter walks the scripts.
    parameters.AddElement(Row::LuaScript(TranslatedString("Init script"), scripts.init, MyString(kPageScriptHeader),
                                         owner, self, view));
    parameters.AddElement(Row::LuaScript(TranslatedString("OnElementChanged script"), scripts.elementChanged,
                                         MyString(kElementChangedHeader), owner, self, view));
    parameters.AddElement(Row::LuaScript(TranslatedString("ChangeEntry script"), scripts.changeEntry,
                                         MyString(kPageScriptHeader), owner, self, view));
    parameters.AddElement(Row::LuaScript(TranslatedString("On url clicked script"), scripts.urlClicked,
                                         MyString(kUrlClickedHeader), owner, self, view));
}

void HtmlWindowElement::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    ParameterWalk walk(index);
    // The loop goes on after a match, so each of the four rows is counted in the walk.
    for (MyString* script : {&scripts.init, &scripts.elementChanged, &scripts.changeEntry, &scripts.urlClicked})
        if (walk.Take())
            *script = value.script;
}

}  // namespace ConfigurableWindow
