/*
 * Gives scripts numeric handles to toolkit windows and sizers, plus functions that colour a window
 * and report the system colours. Program code pushes a window or sizer and gets a handle; each
 * later use turns the handle back into a pointer and raises an error if the object is known to be
 * gone. Windows are held through weak references. Sizers have none of their own, so an entry
 * watches the containing window and relies on Forget for a sizer destroyed separately. The handle
 * lists are looked up by module id from the Lua state, so a handle means something only with the
 * state it was pushed for.
 */
#include "ConfigurableWindow/src/Lua/LuaToolkitModules.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include <wx/settings.h>
#include <wx/sizer.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>
#include <wx/window.h>

#include "Utilities/MyStaticInitialisator.h"

namespace ConfigurableWindow {

using A = LuaArguments;

namespace {
const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();

// T selects the MyArray instantiation whose InvalidParameter is thrown, so a dead object is
// reported in the same form as a bad index.
template <class T>
[[noreturn]] void RaiseDestroyed(int32_t handle)
{
    throw typename MyArray<T>::InvalidParameter("GetElement",
                                                MyString("Invalid id : %" PRId32 " (object destroyed)", handle));
}
}  // namespace

class wxWindowModule::Resource : public LuaManager::Ressource {
public:
    void Reset() override { windows.Clear(); }
    MyArray<wxWeakRef<wxWindow>> windows = MyArray<wxWeakRef<wxWindow>>(50);
};

wxWindowModule::Builder::Builder()
{
    // A row's position becomes its colour index, so the order must follow the toolkit's
    // enumeration: wxSYS_COLOUR_HIGHLIGHT is the fourteenth row and gets key 13. A row inserted in
    // the middle would shift the key of each row after it.
    static const char* const rows[][2] = {
        {"wxSYS_COLOUR_SCROLLBAR", "The scrollbar grey area."},
        {"wxSYS_COLOUR_DESKTOP", "The desktop colour."},
        {"wxSYS_COLOUR_ACTIVECAPTION", "Active window caption colour."},
        {"wxSYS_COLOUR_INACTIVECAPTION", "Inactive window caption colour."},
        {"wxSYS_COLOUR_MENU", "Menu background colour."},
        {"wxSYS_COLOUR_WINDOW", "Window background colour."},
        {"wxSYS_COLOUR_WINDOWFRAME", "Window frame colour."},
        {"wxSYS_COLOUR_MENUTEXT", "Colour of the text used in the menus."},
        {"wxSYS_COLOUR_WINDOWTEXT", "Colour of the text used in generic windows."},
        {"wxSYS_COLOUR_CAPTIONTEXT", "Colour of the text used in captions, size boxes and scrollbar arrow boxes."},
        {"wxSYS_COLOUR_ACTIVEBORDER", "Active window border colour."},
        {"wxSYS_COLOUR_INACTIVEBORDER", "Inactive window border colour."},
        {"wxSYS_COLOUR_APPWORKSPACE", "Background colour for MDI applications."},
        {"wxSYS_COLOUR_HIGHLIGHT", "Colour of item(s) selected in a control."},
        {"wxSYS_COLOUR_HIGHLIGHTTEXT", "Colour of the text of item(s) selected in a control."},
        {"wxSYS_COLOUR_BTNFACE", "Face shading colour on push buttons."},
        {"wxSYS_COLOUR_BTNSHADOW", "Edge shading colour on push buttons."},
        {"wxSYS_COLOUR_GRAYTEXT", "Colour of greyed (disabled) text."},
        {"wxSYS_COLOUR_BTNTEXT", "Colour of the text on push buttons."},
        {"wxSYS_COLOUR_INACTIVECAPTIONTEXT", "Colour of the text in active captions."},
        {"wxSYS_COLOUR_BTNHIGHLIGHT", "Highlight colour for buttons."},
        {"wxSYS_COLOUR_3DDKSHADOW", "Dark shadow colour for three-dimensional display elements."},
        {"wxSYS_COLOUR_3DLIGHT", "Light colour for three-dimensional display elements."},
        {"wxSYS_COLOUR_INFOTEXT", "Text colour for tooltip controls."},
        {"wxSYS_COLOUR_INFOBK", "Background colour for tooltip controls."},
        {"wxSYS_COLOUR_LISTBOX", "Background colour for list-like controls."},
        {"wxSYS_COLOUR_HOTLIGHT", "Colour for a hyperlink or hot-tracked item."},
        {"wxSYS_COLOUR_GRADIENTACTIVECAPTION",
         "Right side colour in the color gradient of an active window's title bar."},
    };
    for (int32_t key = 0; key < static_cast<int32_t>(std::size(rows)); ++key)
        m_colours.Insert(key, ColorTypeEntry_t{rows[key][0], rows[key][1]});
}

wxWindowModule::Builder& wxWindowModule::Builder::Get()
{
    return MyStaticInitialisator::GetContainer<Builder>(kBuilderId, "wxWindowModule::Builder");
}

wxWindowModule::wxWindowModule(LuaManager& manager)
    : Module("wxWindow", manager, LuaManager::wxWindowModuleId, new Resource)
{
}

// Each push appends, so the handle is the new last index: 0 for the first window, 1 for the
// second. Pushing the same window twice gives two handles. Entries are not removed singly, which
// keeps the earlier numbers valid until Reset.
int32_t wxWindowModule::PushwxWindow(lua_State* state, wxWindow* window)
{
    auto& windows = static_cast<Resource*>(LuaManager::GetResource(LuaManager::wxWindowModuleId, state))->windows;
    windows.AddElement(wxWeakRef<wxWindow>(window));
    return static_cast<int32_t>(windows.GetSize()) - 1;
}

wxWindow* wxWindowModule::GetwxWindow(lua_State* state, int32_t handle)
{
    auto& windows = static_cast<Resource*>(LuaManager::GetResource(LuaManager::wxWindowModuleId, state))->windows;
    // A negative handle turns into a huge index through the cast (-1 becomes 4294967295), past the
    // end of the list. The weak reference yields null once its window is destroyed, and also when
    // null was pushed.
    wxWindow* window = windows.GetElement(static_cast<uint32_t>(handle)).get();
    if (window == nullptr)
        RaiseDestroyed<wxWindow*>(handle);
    return window;
}

namespace {

// Checks for exactly `count` arguments, all integers. Callers read the arguments straight
// afterwards, so they depend on PrintUsage not returning.
void CheckNumbers(lua_State* state, int count)
{
    if (A::InvalidNbArgs(state, count))
        A::PrintUsage(state, "");
    for (int i = 1; i <= count; ++i)
        if (A::NotInt(state, i))
            A::PrintUsage(state, "");
}

int SetBGColor(lua_State* state)
{
    CheckNumbers(state, 5);
    wxWindow* window = wxWindowModule::GetwxWindow(state, A::GetInt(state, 1));
    // Only the low eight bits of a channel count: 256 becomes 0 and -1 becomes 255.
    const auto byte = [&](int index) { return static_cast<unsigned char>(A::GetInt(state, index) & 0xFF); };
    window->SetBackgroundColour(wxColour(byte(2), byte(3), byte(4), byte(5)));
    // Setting the colour does not repaint by itself; this invalidates the whole window, background
    // included.
    window->Refresh(true, nullptr);
    return 0;
}

// Writes the list to the manager's log and returns nothing to the script. A line reads "   -
// wxSYS_COLOUR_SCROLLBAR (0) : The scrollbar grey area."
int GetSystemCouloursIds(lua_State* state)
{
    CheckNumbers(state, 0);
    const auto& colours = wxWindowModule::Builder::Get().GetColours();
    MyArray<int32_t> keys = colours.GetAllKeys();
    std::vector<int32_t> sorted;
    for (uint32_t i = 0; i < keys.GetSize(); ++i)
        sorted.push_back(keys.GetElement(i));
    // Sorted so that the log runs in index order whatever order the dictionary hands out its keys.
    std::sort(sorted.begin(), sorted.end());
    LuaManager& manager = LuaManager::GetManager(state);
    manager.Log("System colors : \n");
    for (int32_t key : sorted) {
        const auto& entry = colours.Get(key);
        manager.Log(MyString("   - %s (%d) : %s\n", entry.name.GetCString(), key, entry.description.GetCString()));
    }
    return 0;
}

// An index outside the toolkit's enumeration is a usage error, never handed to the toolkit.
int GetSystemCoulour(lua_State* state)
{
    CheckNumbers(state, 1);
    const int32_t index = A::GetInt(state, 1);
    if (index < 0 || index >= wxSYS_COLOUR_MAX)
        A::PrintUsage(state, "");
    // The accepted range is the toolkit's, not the name table's, so an index above 27 that the
    // toolkit knows works although the listing does not show it.
    const wxColour colour = wxSystemSettings::GetColour(static_cast<wxSystemColour>(index));
    A::PushInt(state, colour.Red());
    A::PushInt(state, colour.Green());
    A::PushInt(state, colour.Blue());
    return 3;
}

// Each row holds the script name, the results, the arguments and the function. The two middle
// texts must be kept in step with what the function pushes and checks.
const LuaManager::Module::Export_t kFunctions[] = {
    {"SetBGColor", "", "wx_window_id, red, green, blue, alpha", &SetBGColor},
    {"GetSystemCouloursIds", "", "", &GetSystemCouloursIds},
    {"GetSystemCoulour", "red, green, blue", "system_colour_id", &GetSystemCoulour},
};

}  // namespace

void wxWindowModule::Initialise(lua_State* state) { ExportAll(kFunctions, state); }

// --- Sizers -------------------------------------------------------------------------------

namespace {
struct SizerEntry_t {
    wxSizer* sizer = nullptr;
    wxWeakRef<wxWindow> container;
    // Tells a sizer that was in no window when pushed from one whose window has since died;
    // `container` is null in both cases.
    bool contained = false;
};
}  // namespace

class wxSizerModule::Resource : public LuaTrackedHandleList<SizerEntry_t> {
public:
    ~Resource() override
    {
        for (SizerEntry_t* entry : owned)
            delete entry;
    }
    // The base list lets go of its handles before the entries they point to are deleted; the
    // reverse order would leave it holding dangling pointers in between.
    void Reset() override
    {
        LuaTrackedHandleList<SizerEntry_t>::Reset();
        for (SizerEntry_t* entry : owned)
            delete entry;
        owned.clear();
    }
    // Owns the entries, not the sizers they name: deleting an entry leaves its sizer alone.
    std::vector<SizerEntry_t*> owned;
};

wxSizerModule::wxSizerModule(LuaManager& manager)
    : Module("wxSizer", manager, LuaManager::wxSizerModuleId, new Resource)
{
}

// The sizer must not be null, as it is asked for its window at once. That window is recorded here
// only; a sizer placed in a window later is not followed through it.
int32_t wxSizerModule::PushwxSizer(lua_State* state, wxSizer* sizer)
{
    auto* resource = static_cast<Resource*>(LuaManager::GetResource(LuaManager::wxSizerModuleId, state));
    auto* entry = new SizerEntry_t{sizer, wxWeakRef<wxWindow>(sizer->GetContainingWindow()),
                                   sizer->GetContainingWindow() != nullptr};
    // Recorded as owned first, so that the entry is still freed at reset if Push throws.
    resource->owned.push_back(entry);
    return resource->Push(entry);
}

wxSizer* wxSizerModule::GetwxSizer(lua_State* state, int32_t handle)
{
    auto* resource = static_cast<Resource*>(LuaManager::GetResource(LuaManager::wxSizerModuleId, state));
    SizerEntry_t* entry = resource->GetLive(handle);
    // Dead in two ways: Forget cleared the pointer, or the window it sat in is gone. A sizer
    // pushed outside a window fails only the first test.
    if (entry->sizer == nullptr || (entry->contained && entry->container.get() == nullptr))
        RaiseDestroyed<wxSizer*>(handle);
    return entry->sizer;
}

void wxSizerModule::Forget(const wxSizer* sizer)
{
    // Entries stay (their handles keep their numbers) but no longer name the sizer.
    LuaTrackedHandleList<SizerEntry_t>::ForEach([sizer](SizerEntry_t* entry) {
        // Only the address is compared, so the sizer may already be deleted. Clearing every match
        // covers a sizer pushed several times, and keeps old handles from reaching a new sizer
        // allocated at the same address.
        if (entry != nullptr && entry->sizer == sizer)
            entry->sizer = nullptr;
    });
}

}  // namespace ConfigurableWindow
