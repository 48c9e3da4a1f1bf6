/*
 * Runs a configured Lua script each time a date arrives in a calendar panel that is itself a
 * window element. Dates come by two routes, the start of the top-level window and the panel's pick
 * callback, and both end in OnDateChanged, which puts handles and the day in front of the script
 * text. That script string is the state this class adds: loading, the parameter row and saving all
 * work on it.
 */
#include "ConfigurableWindow/src/Element/Gui/Specials/DateSelectionElement.h"

#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"
#include "ConfigurableWindow/src/Lua/LuaManager.h"
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/DateUtility.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

DateSelection::DateSelection(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                             bool isGuiElement, const Row_t& row, SpecialEntryType type)
    : ::DateSelection(parent->GetWindowPtrForChildren(), nullptr, 0, nullptr),
      SpecialGuiElement(window, configurator, parent, isGuiElement, row.Id, type, Configuration::INVALID_TABLE_ID)
{
    LoadConfiguration(row.DisplayData);
    // Panel and element are one object: the registration lasts as long as both.
    RegisterCallback(&DateSelection::OnPick, this);
}

SpecialGuiElement* DateSelection::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent, const Row_t& row, SpecialEntryType type)
{
    return new DateSelection(window, configurator, parent, true, row, type);
}

void DateSelection::HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                                  HtmlGeneratorGeneratedData_t& generated)
{
    // The read position lives in the buffer, so an earlier reader may have left it past the start.
    data.configuration.ResetSeekPosition();
    DescribeAsNotSupported(data.configuration, generated, "DateSelection");
}

MyString DateSelection::ParseScript(const Buffer& buffer)
{
    // The empty string is the fallback result. The lambda ignores the version because VERSION, the
    // one accepted, has a single layout.
    return ReadOwnSection(buffer, {VERSION}, MyString(), [](const Buffer& in, uint32_t) {
        MyString read;
        read.Deserialise(in);
        return read;
    });
}

void DateSelection::OnTopLevelWindowInitialised()
{
    OnDateChanged(DateUtility::GetCurrentDate());
}

void DateSelection::OnPick(void* data, void* self)
{
    // The class has two bases, so self must be cast back to exactly the pointer type that was
    // registered; a base type could give a shifted address.
    static_cast<DateSelection*>(self)->OnDateChanged(static_cast<DatePick_t*>(data)->pickedDate);
}

void DateSelection::OnDateChanged(const MyDate& date)
{
    if (script.IsEmpty())
        return;
    // The interpreter is borrowed for this scope. The ids pushed below mean something in this
    // state only, so pushing and running must use the same helper.
    LuaManager::PoolHelper helper;
    LuaManager& manager = helper.GetManager();
    lua_State* state = manager.GetState();
    ConfigurableWindow* owner = window->GetConfigurableWindow();
    const MyString day = DateModule::GetLuaRepresentation(date);
    const int32_t panelId = wxWindowModule::PushwxWindow(state, static_cast<wxWindow*>(this));
    const int32_t elementId = ElementModule::PushElement(state, static_cast<Element*>(this));
    const int32_t windowId = ConfigurableWindowModule::PushConfigurableWindow(state, owner);
    // The assignments come before the script text so that the script finds them set: day 5 of
    // month 3 gives a selected_date that begins with 05-03-.
    manager.TriggerScript(owner, this, nullptr,
                          MyString("configurable_window_id = %d\nparent_element_id = %d\nparent_window_id = %d\n"
                                   "selected_date = '%s'\n%s",
                                   windowId, elementId, panelId, day.GetCString(), script.GetCString()),
                          Callback<MyString>());
}

void DateSelection::OnLoadConfiguration(const Buffer& buffer)
{
    script = ParseScript(buffer);
}

void DateSelection::OnSaveConfiguration(Buffer& buffer)
{
    // ParseScript expects this order: the marker first, then the script.
    buffer << VERSION;
    script.Serialise(buffer);
}

void DateSelection::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::LuaScript(
        TranslatedString("Date Changed Script"), script,
        MyString("-- configurable_window_id\n-- parent_element_id\n-- parent_window_id\n"
                 "-- selected_date : date that the user has just selected\n\n"),
        window->GetConfigurableWindow(), static_cast<Element*>(this), GetWindowPtrForParent()));
}

void DateSelection::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    ParameterWalk walk(index);
    // One Take answers the one row that OnAppendParameters adds; a new row there needs its own
    // Take here, in the same order.
    if (walk.Take())
        script = value.script;
}

}  // namespace ConfigurableWindow
