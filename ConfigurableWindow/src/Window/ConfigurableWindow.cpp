#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"

#include <cstdio>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/UserStop.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "ConfigurableWindow/src/Lua/LuaWindowHandles.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/RemovalFailures.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "ConfigurableWindow/src/Window/SavedNotice.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "ConfigurableWindow/src/Window/ServerReturn.h"
#include "Utilities/Base64.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace ConfigurableWindow {

const WindowId ConfigurableWindow::DEFAULT_WINDOW_ID = WindowId::From(-1);

namespace {

// The window types whose construction is under way, outermost first: a nested window of one of
// them would build the same chain again, without end.
MyArray<WindowId>& TypesUnderConstruction()
{
    static MyArray<WindowId> types;
    return types;
}

bool IsUnderConstruction(const WindowId& windowId)
{
    const MyArray<WindowId>& types = TypesUnderConstruction();
    for (uint32_t i = 0; i < types.GetSize(); ++i)
        if (types.GetElement(i) == windowId)
            return true;
    return false;
}

// Lists a window type as under construction for the lifetime of the guard.
class ConstructionGuard {
public:
    explicit ConstructionGuard(const WindowId& windowId) { TypesUnderConstruction().AddElement(windowId); }
    ~ConstructionGuard()
    {
        MyArray<WindowId>& types = TypesUnderConstruction();
        types.RemoveElement(types.GetSize() - 1);
    }
    ConstructionGuard(const ConstructionGuard&) = delete;
    ConstructionGuard& operator=(const ConstructionGuard&) = delete;
};

// The state of the debug dump, for the whole process.
struct HtmlDebugState_t {
    bool fileEmptied = false;
    MyHashTable<WindowId, Bool, &WindowId::HashFunction> dumped{79, 1.0f};
};

HtmlDebugState_t& HtmlDebugState()
{
    static HtmlDebugState_t state;
    return state;
}

MyString Translated(const char* text)
{
    return MyString("%s", KYL_GET_TRANSLATION(text));
}

const char* const kHtmlDebugSection = "HTML_DEBUG";
// The record kept when removed: the window shows a new one instead.
const int32_t kKeptRecordLocalId = 5002;

}  // namespace

ConfigurableWindow::ConfigurableWindow() = default;

ConfigurableWindow* ConfigurableWindow::GetInstance(
    TopLevelWindow* topLevelWindow, bool reloadable, wxWindow* parent, const WindowId& windowId,
    ViewConfigurator* viewConfigurator, const DbId& rootElementId, bool windowEntryGiven, const DbId& windowEntryId,
    const DbId& entryId, const MyArray<TableRelation::LinkedTableInfo_t>& links, const AddCallback_t& addCallback,
    AddCallback_t suppressCallback, ConfigurableWindow* parentWindow, const RelationPath& path,
    const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaults, bool forceDefaultValues)
{
    DbId view = windowEntryId;
    if (Selector::IsStoredId(view) && !view.HasDbSyncFK())
        view = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(view);
    return new ConfigurableWindow(topLevelWindow, reloadable, parent, windowId, viewConfigurator, rootElementId,
                                  windowEntryGiven, view, entryId, links, addCallback, suppressCallback, parentWindow,
                                  path, defaults, forceDefaultValues);
}

ConfigurableWindow::ConfigurableWindow(TopLevelWindow* topLevelWindow, bool reloadable, wxWindow* parent,
                                       const WindowId& windowId, ViewConfigurator* viewConfigurator,
                                       const DbId& rootElementId, bool windowEntryGiven, DbId windowEntryId,
                                       const DbId& entryId, const MyArray<TableRelation::LinkedTableInfo_t>& links,
                                       const AddCallback_t& addCallback, const AddCallback_t& suppressCallback,
                                       ConfigurableWindow* parentWindow, const RelationPath& path,
                                       const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaults,
                                       bool forceDefaultValues)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      windowEntryId(windowEntryId),
      viewConfigurator(viewConfigurator),
      windowEntryGiven(windowEntryGiven),
      windowId(windowId),
      isRoot(parentWindow == nullptr),
      reloadable(reloadable),
      topLevelWindow(topLevelWindow),
      readOnly(topLevelWindow != nullptr && topLevelWindow->GetParentIsReadOnly()),
      parentConfigurableWindow(parentWindow)
{
    try {
        Construct(rootElementId, entryId, links, addCallback, suppressCallback, path, defaults, forceDefaultValues);
    } catch (...) {
        // No destructor runs for a constructor that raises: release here what was built, so
        // that nothing (a callback, a script handle, an element) points at this window.
        Release();
        throw;
    }
}

void ConfigurableWindow::Construct(const DbId& rootElementId, const DbId& entryId,
                                   const MyArray<TableRelation::LinkedTableInfo_t>& links,
                                   const AddCallback_t& addCallback, const AddCallback_t& suppressCallback,
                                   const RelationPath& path,
                                   const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>& defaults,
                                   bool forceDefaultValues)
{
    const DbId givenView = windowEntryId;
    windowEntryId = DbId(DbId::INVALID_ID);
    const bool repeated = IsUnderConstruction(windowId);
    ConstructionGuard guard(windowId);

    const auto types = repeated ? decltype(ConfigurableWindowWindowTypeAccess::GetByWindowId(windowId))()
                                : ConfigurableWindowWindowTypeAccess::GetByWindowId(windowId);
    if (repeated) {
        const MyString text("The window type %d is already being built by a window that holds this one: "
                            "its view is left empty",
                            windowId.Val());
        MyException::Log("ConfigurableWindow", MyException::ERROR, text);
        wxLogWarning("%s", text.GetCString());
    }
    const bool typeUsable =
        types.GetSize() > 0 && (types.GetElement(0).MainTableId == Configuration::INVALID_TABLE_ID ||
                                TableRelation::CheckTableExists(types.GetElement(0).MainTableId));
    if (!typeUsable) {
        mainTableId = Configuration::INVALID_TABLE_ID;
        isForSearch = false;
        windowEntryId = DbId(DbId::NEW_ID);
    } else {
        const auto& type = types.GetElement(0);
        mainTableId = type.MainTableId;
        isForSearch = type.IsForSearch.GetValue();
        if (HasUsableMainTable()) {
            if (!isRoot) {
                if (ConfigurableWindowDataHandlerHelper* parentHelper =
                        parentConfigurableWindow->GetDataHandlerHelper())
                    dataHandlerHelper = std::make_unique<ConfigurableWindowDataHandlerHelper>(
                        parentHelper->GetDataHandler(), path, mainTableId, false);
            } else {
                auto handler = std::make_unique<ConfigurableWindowDataHandler>(
                    mainTableId, entryId, viewConfigurator != nullptr, links, this, addCallback, suppressCallback,
                    defaults);
                dataHandlerHelper = std::make_unique<ConfigurableWindowDataHandlerHelper>(*handler, RelationPath(),
                                                                                          mainTableId, true);
                handler.release();  // the helper owns it now
            }
        }
        if (windowEntryGiven) {
            windowEntryId = givenView;
        } else {
            selector.reset(Selector::Instanciate(this, type.SelectorType,
                                                 type.SelectorId,
                                                 windowId));
            KeepViews();
            windowEntryId = selector->SelectWindowEntry(*this);
        }
        if (windowEntryId == DbId::INVALID_ID)
            windowEntryId = DbId(DbId::NEW_ID);
    }

    if (!repeated)
        DumpHtmlDebug();

    selectedEntryWindow = MakeView(rootElementId);
    sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(selectedEntryWindow->GetWindowPtrForParent(), 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);

    if ((entryId == DbId::NEW_ID || entryId == DbId::INVALID_ID) && mainTableId != Configuration::INVALID_TABLE_ID) {
        DbId selected(DbId::NEW_ID);
        selectedEntryWindow->AutoSelectDisplayedElement(mainTableId, selected);
        if (selected != DbId::NEW_ID)
            ChangeEntry(selected, links);
    }

    if (isRoot) {
        MyArray<RelationId> relations;
        if (ConfigurableWindowDataHandler* handler = GetDataHandler()) {
            relations = handler->GetUnsatisfiedRelations();
            selectedEntryWindow->ResetOneToManyFromSelector(relations, handler->GetLinkedTablesInfo());
        }
        selectedEntryWindow->CheckReadOnly(EffectiveReadOnly(readOnly));
        relationsSatisfied = relations.GetSize() == 0;
    }
    if (forceDefaultValues)
        selectedEntryWindow->ForceDefaultValues();
    // Last, so that a window that failed to build is never listed. The data handler watches the
    // main record's deletion itself and calls OnMainRecordDeleted.
    if (isRoot)
        AddRootWindow(this);
}

void ConfigurableWindow::Release() noexcept
{
    RemoveRootWindow(this);
    ConfigurableWindowModule::Forget(this);
    // The elements may still reach the data handler while they go.
    DestroyChildren();
    selectedEntryWindow = nullptr;
    previousSelectedEntryWindow = nullptr;
    sizer = nullptr;
    selector.reset();
    dataHandlerHelper.reset();
}

ConfigurableWindow::~ConfigurableWindow()
{
    if (valueListCallback != kNoValueListCallback)
        ConfigurableWindowTableContentAccess::UnregisterClassCallback(valueListCallback);
    // Scripts may still hold a handle on this window: it must resolve to nothing from now on.
    ConfigurableWindowModule::Forget(this);
    RemoveRootWindow(this);
    if (isRoot && dataHandlerHelper != nullptr && relationsSatisfied && HasUsableMainTable() &&
        viewConfigurator == nullptr && !isForSearch) {
        // Nobody can be asked any more: a record held by a refused text is given up whole,
        // so that neither the save nor its record accesses' ends write part of it.
        ConfigurableWindowDataHandler& handler = dataHandlerHelper->GetDataHandler();
        handler.HoldRefused();
        // A failed save was rolled back whole; left pending, the record accesses' ends would
        // each write their part of it, the banks that can without those that cannot.
        bool failed = false;
        if (!handler.SaveQuietly()) {
            try {
                failed = handler.HasModifications();
            } catch (...) {
                failed = true;
            }
        }
        if (failed) {
            handler.DiscardChanges();
            try {
                MyException::Log("ConfigurableWindow", MyException::ERROR,
                                 MyString("%s is not stored: its window closed and its save failed; its changes are "
                                          "given up",
                                          handler.RecordForLog().GetCString()));
            } catch (...) {
                // The save's own lines reported it.
            }
        }
    }
    try {
        if (previousSelectedEntryWindow != nullptr) {
            delete previousSelectedEntryWindow;
            previousSelectedEntryWindow = nullptr;
        }
        Cleanup();
    } catch (const std::exception& e) {
        MyException::Log("ConfigurableWindow", MyException::ERROR,
                         MyString("A closing window could not release its view: %s", e.what()));
    } catch (...) {
        MyException::Log("ConfigurableWindow", MyException::ERROR,
                         MyString("%s", "A closing window could not release its view"));
    }
    DestroyChildren();
    selectedEntryWindow = nullptr;
    sizer = nullptr;
    selector.reset();
    dataHandlerHelper.reset();
}

bool ConfigurableWindow::HasUsableMainTable() const
{
    return mainTableId != Configuration::INVALID_TABLE_ID && !TableRelation::GetTableIsVirtual(mainTableId);
}

bool ConfigurableWindow::CanStoreData() const
{
    return HasUsableMainTable();
}

namespace {

// Completes in place the synchronised identity of each row's id (what its element asks when
// it is built).
template <class Rows, class Translate>
void CompleteIds(const Rows& rows, Translate translate)
{
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        translate(rows.GetElement(i).Id);
}

using ValueList = std::tuple<TableId, SubTableId, SubTableIndex>;

// Reads the element rows of every sizer of `view` into the process's sizer cache, their ids
// completed there, so that the view built at a switch reads none of them; adds to
// `valueLists` the table fields its value-list entries show.
void KeepViewRows(const DbId& view, std::set<ValueList>& valueLists)
{
    // Walked without the call stack; a sizer met again (stored rows that loop) is read once.
    std::vector<DbId> pending{DbId(DbId::NEW_ID)};
    std::set<std::pair<int32_t, uint32_t>> read;
    while (!pending.empty()) {
        const DbId sizer = pending.back();
        pending.pop_back();
        if (!read.insert({sizer.GetId(), sizer.GetUserData()}).second)
            continue;
        const auto& sizers = SizerChildrenCache::GetSizerChildren(view, sizer);
        CompleteIds(sizers, &ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK);
        const auto& entries = SizerChildrenCache::GetGuiChildren(view, sizer);
        CompleteIds(entries, &ConfigurableWindowGUIEntryAccess::GetConfigurableWindowGUIEntryFK);
        for (uint32_t i = 0; i < entries.GetSize(); ++i) {
            const auto& entry = entries.GetElement(i);
            if (entry.NormalEntryType == NormalGuiElement::TableType ||
                entry.NormalEntryType == NormalGuiElement::TableSearchType)
                valueLists.insert({entry.FieldTableId, entry.FieldSubTableId, entry.FieldSubTableIndex});
        }
        CompleteIds(SizerChildrenCache::GetSpecialGuiChildren(view, sizer),
                    &ConfigurableWindowGUISpecialEntryAccess::GetConfigurableWindowGUISpecialEntryFK);
        CompleteIds(SizerChildrenCache::GetTableLinkChildren(view, sizer),
                    &ConfigurableWindowTableLinkEntryAccess::GetConfigurableWindowTableLinkEntryFK);
        for (uint32_t i = 0; i < sizers.GetSize(); ++i)
            pending.push_back(sizers.GetElement(i).Id);
    }
}

}  // namespace

void ConfigurableWindow::KeepViews()
{
    keptViews.clear();
    keptChoices.clear();
    viewsKept = false;
    // The designer's views and selectors change while they are shown: read at each switch.
    if (viewConfigurator != nullptr)
        return;
    const auto views = ConfigurableWindowWindowEntryAccess::GetByWindowId(windowId);
    keptViews.reserve(views.GetSize());
    std::set<ValueList> valueLists;
    for (uint32_t i = 0; i < views.GetSize(); ++i) {
        const auto& view = views.GetElement(i);
        ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(view.Id);
        keptViews.emplace_back(view.Id, view.DisplayData);
        KeepViewRows(view.Id, valueLists);
    }
    viewsKept = true;
    // One that cannot be read is left to the entry that shows it.
    for (const ValueList& list : valueLists) {
        try {
            keptChoices.emplace(list, LoadTableChoices(std::get<0>(list), std::get<1>(list), std::get<2>(list)));
        } catch (const MyException& e) {
            MyException::Log("ConfigurableWindow", MyException::ERROR,
                             MyString("The value list of field %d/%d/%u of window type %d could not be read "
                                      "ahead: %s",
                                      static_cast<int>(std::get<0>(list).Val()),
                                      static_cast<int>(std::get<1>(list).Val()),
                                      static_cast<unsigned>(std::get<2>(list).Val()),
                                      static_cast<int>(windowId.Val()), e.GetDescription().GetCString()));
        }
    }
    if (!keptChoices.empty() && valueListCallback == kNoValueListCallback)
        valueListCallback = ConfigurableWindowTableContentAccess::RegisterClassCallback(&DropKeptChoices, this);
    if (selector != nullptr)
        selector->PrepareSwitches(*this);
}

bool ConfigurableWindow::KeptFirstView(const WindowId& type, DbId& first) const
{
    if (!viewsKept || type != windowId)
        return false;
    first = keptViews.empty() ? DbId(DbId::NEW_ID) : keptViews.front().first;
    return true;
}

void ConfigurableWindow::DropKeptChoices(void*, void* self)
{
    static_cast<ConfigurableWindow*>(self)->keptChoices.clear();
}

const MyArray<CacheConfigurableWindowTableContentAccess::GetAllResult_t>*
ConfigurableWindow::KeptChoices(const TableId& table, const SubTableId& subTable, const SubTableIndex& index) const
{
    const auto kept = keptChoices.find({table, subTable, index});
    return kept == keptChoices.end() ? nullptr : &kept->second;
}

SelectedEntryWindow* ConfigurableWindow::MakeView(const DbId& rootElementId)
{
    const Buffer* kept = nullptr;
    for (const auto& view : keptViews) {
        bool same = false;
        try {
            same = windowEntryId != DbId::NEW_ID && windowEntryId != DbId::INVALID_ID && view.first == windowEntryId;
        } catch (const DbId::InvalidData&) {
            // An id with no part to compare: not a kept view.
        }
        if (same) {
            // Completed as the view row's read would have: the elements' rows are found by it.
            if (!windowEntryId.HasNormal())
                windowEntryId.SetNormalId(view.first.GetId(), view.first.GetUserData());
            kept = &view.second;
            break;
        }
    }
    // Scrolling by default only for a window that is not nested in another one.
    return new SelectedEntryWindow(this, viewConfigurator, windowEntryId, rootElementId, this, windowId, isRoot,
                                   topLevelWindow, kept);
}

void ConfigurableWindow::SwitchView(const DbId& view, bool detachOld)
{
    if (previousSelectedEntryWindow != nullptr) {
        delete previousSelectedEntryWindow;
        previousSelectedEntryWindow = nullptr;
    }
    SelectedEntryWindow* old = selectedEntryWindow;
    sizer->Detach(old->GetWindowPtrForParent());
    old->Hide();
    old->Cleanup();
    if (detachOld)
        old->DetachFromParent();
    previousSelectedEntryWindow = old;
    windowEntryId = view;
    selectedEntryWindow = MakeView(DbId(DbId::INVALID_ID));
    sizer->Add(selectedEntryWindow->GetWindowPtrForParent(), 1, wxEXPAND | wxALL, 0);
    sizer->Layout();
}

namespace {

// Within a sizer its sub-sizers first, then the sizer itself.
void LayoutSizerTree(wxSizer* sizer)
{
    for (wxSizerItem* item : sizer->GetChildren())
        if (wxSizer* child = item->GetSizer())
            LayoutSizerTree(child);
    sizer->Layout();
}

// Child windows first, in order, then the window's own sizer.
void LayoutWindowTree(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
        LayoutWindowTree(child);
    if (wxSizer* sizer = window->GetSizer())
        LayoutSizerTree(sizer);
}

}  // namespace

bool ConfigurableWindow::CheckSelectorChange()
{
    if (windowEntryGiven || selector == nullptr)
        return selectedEntryWindow != nullptr && selectedEntryWindow->OnCheckSelectorChange();
    const DbId chosen = selector->SelectWindowEntry(*this);
    if (chosen == windowEntryId) {
        CheckReadOnly();
        return selectedEntryWindow->OnCheckSelectorChange();
    }
    SwitchView(chosen == DbId::INVALID_ID ? DbId(DbId::NEW_ID) : chosen, false);
    if (!isRoot && topLevelWindow != nullptr)
        if (ConfigurableWindow* top = topLevelWindow->GetConfigurableWindow())
            LayoutWindowTree(top);
    CheckReadOnly();
    Refresh(true);
    return true;
}

void ConfigurableWindow::Reload()
{
    if (selector == nullptr || !reloadable)
        return;
    KeepViews();
    const DbId chosen = selector->SelectWindowEntry(*this);
    SwitchView(chosen == DbId::INVALID_ID ? DbId(DbId::NEW_ID) : chosen, true);
    CheckReadOnly();
    Refresh(true);
}

void ConfigurableWindow::Cleanup()
{
    if (cleanedUp)
        return;
    cleanedUp = true;
    if (selectedEntryWindow != nullptr)
        selectedEntryWindow->Cleanup();
}

void ConfigurableWindow::DumpHtmlDebug()
{
    try {
        if (!ConfigurationManager::KeyExists(kHtmlDebugSection, "Enable")) {
            ConfigurationManager::WriteLong(kHtmlDebugSection, "Enable", 0);
            MyString folder;
            if (ConfigurationManager::KeyExists("General", "Data_Dir"))
                folder = ConfigurationManager::ReadString("General", "Data_Dir");
            ConfigurationManager::WriteString(
                kHtmlDebugSection, "Path",
                folder.IsEmpty() ? MyString("HtmlDebug.js") : MyString("%s/HtmlDebug.js", folder.GetCString()));
        }
        // An unreadable switch is off, as when written.
        if (ConfigurationManager::ReadLongOr(kHtmlDebugSection, "Enable", 0) != 1)
            return;
        HtmlDebugState_t& state = HtmlDebugState();
        const MyString path = ConfigurationManager::ReadPath(kHtmlDebugSection, "Path");
        if (!state.fileEmptied) {
            state.fileEmptied = true;
            if (FILE* file = std::fopen(path.GetCString(), "wb"))
                std::fclose(file);
        }
        if (state.dumped.Exists(windowId))
            return;
        state.dumped.Insert(windowId, Bool(true));
        HtmlGeneratorGlobalData_t global;
        HtmlGeneratorGeneratedData_t generated(global);
        SelectedEntryWindow::GenerateHtml(windowId, generated);
        // Only the encoded form is written: the file is loaded as script, and designer texts
        // written as they stand could end the string and run as code.
        if (FILE* file = std::fopen(path.GetCString(), "ab")) {
            const MyString line("Kyl.UI.WINDOW_CACHE[%d]=atob(\"%s\");\n", windowId.Val(),
                                Base64::EncodeStr(generated.json).GetCString());
            std::fwrite(line.GetCString(), 1, line.Size(), file);
            std::fclose(file);
        }
    } catch (const MyException& e) {
        // A debug aid never keeps a window from opening.
        MyException::Log("ConfigurableWindow", MyException::ERROR,
                         MyString("The description of window type %d was not written: %s", windowId.Val(),
                                  e.GetDescription().GetCString()));
    } catch (const std::exception& e) {
        MyException::Log("ConfigurableWindow", MyException::ERROR,
                         MyString("The description of window type %d was not written: %s", windowId.Val(), e.what()));
    }
}

// --- record operations ------------------------------------------------------------------------

void ConfigurableWindow::ChangeEntry(const DbId& entry, const MyArray<TableRelation::LinkedTableInfo_t>& links)
{
    if (!HasUsableMainTable() || dataHandlerHelper == nullptr)
        return;
    ConfigurableWindowDataHandler& handler = dataHandlerHelper->GetDataHandler();
    bool ask;
    // The record left was written by this change: reported once the next one is shown, as the
    // list may not show the one left (its criteria do not find it).
    bool wrote = false;
    if (!relationsSatisfied) {
        ask = handler.HasModifications();
    } else if (viewConfigurator != nullptr || isForSearch) {
        ask = false;
    } else {
        // A failure the save lets out (a read before its transaction) is reported as its
        // writes' are, with the retry; given up, the question below follows as after them.
        bool modified = false;
        ask = !SaveTellingFailures(this, [&] {
            modified = handler.HasModifications();
            return handler.Save(false, false);
        });
        wrote = modified && !ask;
    }
    if (ask) {
        if (!AskToLoseUnsavedChanges(this, handler.GetStoredApart()))
            return;
        // Lost as the question warned: the record left must not write them as it is left.
        handler.DiscardChanges();
    }
    // The next record's read failing (the server away) is reported once, with the retry,
    // instead of leaving the caller's event to the loop's box; nothing is written, and given
    // up the window stays on the record it shows.
    if (!RunTellingFailures(this, [&] { dataHandlerHelper->ChangeEntry(entry, links); })) {
        if (wrote)
            SaySaved();
        return;
    }
    if (savedNotice != nullptr)
        savedNotice->Clear();
    FollowEntry();
    if (wrote)
        SaySaved();
}

MyString ConfigurableWindow::LoseUnsavedChangesText(const MyArray<MyString>& stored)
{
    MyString text = Translated("Certains changements n'ont pas pu etre sauves. Voulez-vous continuer ?\n\nSi vous "
                               "cliquez sur oui, ces changements seront perdus !");
    if (stored.GetSize() == 0)
        return text;
    // What was written apart from the save is not lost: the user is informed which part stays.
    MyString names;
    for (uint32_t i = 0; i < stored.GetSize(); ++i)
        names.Append("%s%s", i == 0 ? "" : ", ", stored.GetElement(i).GetCString());
    text.Append("\n\n%s %s.", Translated("Deja enregistres, ces changements-ci restent :").GetCString(),
                names.GetCString());
    return text;
}

bool ConfigurableWindow::AskToLoseUnsavedChanges(wxWindow* parent, const MyArray<MyString>& stored)
{
    // Return, Escape and the close box keep the changes: only Yes loses them.
    return MyMessageDialog::Box(wxString(LoseUnsavedChangesText(stored)), wxString(Translated("Changement d'entree")),
                                wxYES_NO | wxNO_DEFAULT, parent) == wxYES;
}

void ConfigurableWindow::TellRefusedWrite(wxWindow* parent, const MyException&)
{
    // The refusal's own text names the table and the statement, which say nothing to the user
    // who refused it; the log keeps it.
    MyMessageDialog::Box(wxString(Translated("Les changements n'ont pas ete enregistres : l'operation a ete refusee. "
                                             "Ils restent a enregistrer.")),
                         wxString(Translated("Enregistrement refuse")), wxOK | wxICON_WARNING, parent);
}

namespace {

// Whether trying the same save again may succeed without anything else changing (an
// unknown outcome: the retry first reads whether the rows are stored).
bool MayPassLater(const MyException& failure)
{
    const auto* known = dynamic_cast<const DataBase::Failure*>(&failure);
    if (known == nullptr)
        return false;
    const DataBase::Failure::Kind kind = known->GetKind();
    // A full disk too: its box asks the user to free room and try again; and a statement the
    // server cancelled, which a less busy server may finish.
    return kind == DataBase::Failure::Kind::Busy || kind == DataBase::Failure::Kind::Unreachable ||
           kind == DataBase::Failure::Kind::OutcomeUnknown || kind == DataBase::Failure::Kind::DiskFull ||
           kind == DataBase::Failure::Kind::Cancelled;
}

// The write's COMMIT was sent and its answer lost: it may be stored.
bool OutcomeMayBeStored(const MyException& failure)
{
    const auto* known = dynamic_cast<const DataBase::Failure*>(&failure);
    return known != nullptr && known->GetKind() == DataBase::Failure::Kind::OutcomeUnknown;
}

// What did not happen, after the cause, in each box of a failed write.
const char kSaveOutcome[] = "les changements n'ont pas ete enregistres. Ils restent a enregistrer.";
const char kOperationOutcome[] =
    "l'operation n'a pas pu etre faite. Ce qui n'etait pas enregistre reste a enregistrer.";
const char kSearchOutcome[] = "la recherche n'a pas pu etre faite. Ce qui n'etait pas enregistre reste a enregistrer.";
const char kRemovalOutcome[] = "la fiche n'a pas ete supprimee. Ce qui n'etait pas enregistre reste a enregistrer.";

MyString FailureText(const MyException& failure, const char* outcome)
{
    using Kind = DataBase::Failure::Kind;
    const auto* known = dynamic_cast<const DataBase::Failure*>(&failure);
    const Kind kind = known != nullptr ? known->GetKind() : Kind::Engine;
    if (kind == Kind::Removed)
        return Translated("Cette fiche a ete supprimee par un autre programme : les changements n'ont pas ete "
                          "enregistres. Ils restent affiches.");
    // The server cancels the statement either way; only here is it the user's own stop.
    if (UserStop::Ended(failure))
        return MyString("%s : %s", Translated("Vous avez interrompu l'operation").GetCString(),
                        Translated(outcome).GetCString());
    if (kind == Kind::OutcomeUnknown)
        return Translated("La connexion au serveur a ete perdue pendant l'enregistrement et le serveur ne repond plus : "
                          "on ne sait pas si les changements ont ete enregistres. Ils restent affiches; des que le "
                          "serveur repond, le programme lit ce qui y est enregistre et vous le dit.");
    const DataBase::Failure::Words words = DataBase::Failure::WordsFor(kind);
    MyString text("%s : %s", Translated(words.cause).GetCString(), Translated(outcome).GetCString());
    if (words.hint != nullptr)
        text.Append(" %s", Translated(words.hint).GetCString());
    // The database's own words where they tell the user something: what it refused and why.
    if (kind == Kind::Rejected || kind == Kind::Engine || kind == Kind::InputOutput) {
        const MyString& reason =
            known != nullptr && !known->GetReason().IsEmpty() ? known->GetReason() : failure.GetDescription();
        if (!reason.IsEmpty())
            text.Append("\n\n%s", reason.GetCString());
    }
    return text;
}

}  // namespace

MyString ConfigurableWindow::FailedWriteText(const MyException& failure, bool ofSave)
{
    return FailureText(failure, ofSave ? kSaveOutcome : kOperationOutcome);
}

bool ConfigurableWindow::SayFailedSave(const MyException& failure)
{
    return TellFailedWrite(this, failure, true);
}

MyString ConfigurableWindow::LostSaveOutcomeText(bool stored)
{
    if (stored)
        return Translated("La connexion au serveur est retablie : l'enregistrement interrompu par la coupure a bien "
                          "ete fait. Les changements sont enregistres.");
    return Translated("La connexion au serveur est retablie : l'enregistrement interrompu par la coupure n'a pas ete "
                      "fait. Les changements restent affiches et seront enregistres au prochain enregistrement.");
}

void ConfigurableWindow::SayLostSaveOutcome(bool stored)
{
    wxWindow* parent = GetHandle() != nullptr ? this : nullptr;
    MyMessageDialog::Box(wxString(LostSaveOutcomeText(stored)), wxString(Translated("Connexion retablie")),
                         wxOK | wxICON_INFORMATION, parent);
    if (stored)
        SaySaved();
}

namespace {

bool TellFailure(wxWindow* parent, const MyException& failure, bool canRetry, const char* outcome, const char* title)
{
    ServerReturn::AfterToldFailure(failure);
    const bool retry = canRetry && MayPassLater(failure);
    // A window without its native one (not created, or going) cannot carry a box.
    if (parent != nullptr && parent->GetHandle() == nullptr)
        parent = nullptr;
    const wxString text(FailureText(failure, outcome));
    const wxString caption(Translated(title));
    if (!retry) {
        MyMessageDialog::Box(text, caption, wxOK | wxICON_ERROR, parent);
        return false;
    }
    const bool again = MyMessageDialog::Box(text, caption, wxYES_NO | wxYES_DEFAULT | wxICON_ERROR, parent,
                                            wxString(Translated("Reessayer")), wxString(Translated("Annuler"))) == wxYES;
    if (again)
        ServerReturn::AfterRetryChosen();
    return again;
}

}  // namespace

bool ConfigurableWindow::TellFailedWrite(wxWindow* parent, const MyException& failure, bool canRetry, bool ofSave)
{
    return TellFailure(parent, failure, canRetry, ofSave ? kSaveOutcome : kOperationOutcome,
                       "Enregistrement impossible");
}

bool ConfigurableWindow::TellFailedSearch(wxWindow* parent, const MyException& failure, bool canRetry)
{
    return TellFailure(parent, failure, canRetry, kSearchOutcome, "Recherche impossible");
}

bool ConfigurableWindow::RunTellingFailures(wxWindow* parent, const std::function<void()>& write)
{
    for (;;) {
        try {
            write();
            return true;
        } catch (const PostgresqlDataBase::Refused& refused) {
            TellRefusedWrite(parent, refused);
            return false;
        } catch (const MyException& failure) {
            // A COMMIT whose answer was lost may have applied it: not sent again.
            if (!TellFailedWrite(parent, failure, !OutcomeMayBeStored(failure), false))
                return false;
        }
    }
}

bool SaveTellingFailures(wxWindow* parent, ConfigurableWindow& window, bool force)
{
    return SaveTellingFailures(parent, [&] { return window.Save(force); });
}

bool SaveTellingFailures(wxWindow* parent, const std::function<bool()>& save, bool resendable)
{
    for (;;) {
        try {
            return save();
        } catch (const PostgresqlDataBase::Refused& refused) {
            ConfigurableWindow::TellRefusedWrite(parent, refused);
            return false;
        } catch (const MyException& failure) {
            if (!ConfigurableWindow::TellFailedWrite(parent, failure, resendable || !OutcomeMayBeStored(failure)))
                return false;
        }
    }
}

bool RemoveTellingFailures(wxWindow* parent, const std::function<void()>& remove)
{
    for (;;) {
        try {
            remove();
            return true;
        } catch (const PostgresqlDataBase::Refused&) {
            MyMessageDialog::Box(wxString(Translated("La fiche n'a pas ete supprimee : l'operation a ete refusee.")),
                                 wxString(Translated("Suppression refusee")), wxOK | wxICON_WARNING, parent);
            return false;
        } catch (const MyException& failure) {
            // A COMMIT whose answer was lost may have applied it: not sent again.
            if (!TellFailure(parent, failure, !OutcomeMayBeStored(failure), kRemovalOutcome, "Suppression impossible"))
                return false;
        }
    }
}

void ConfigurableWindow::OnMainRecordDeleted()
{
    if (dataHandlerHelper != nullptr)
        FollowEntry();
}

void ConfigurableWindow::FollowEntry()
{
    ConfigurableWindowDataHandler& handler = dataHandlerHelper->GetDataHandler();
    MyArray<RelationId> relations = handler.GetUnsatisfiedRelations();
    CheckSelectorChange();
    const TableRelation::LinkedTablesInfo_t& info = handler.GetLinkedTablesInfo();
    for (uint32_t i = 0; i < info.tables.GetSize(); ++i)
        selectedEntryWindow->OnTriggerChangeEntry(info.tables.GetElement(i).path, info.tables.GetElement(i).table);
    selectedEntryWindow->ResetOneToManyFromSelector(relations, info);
    relationsSatisfied = relations.GetSize() == 0;
    handler.RefreshStrings();
}

bool ConfigurableWindow::Save(bool force, bool quiet)
{
    if (relationsSatisfied) {
        if (!HasUsableMainTable())
            return false;
        if (viewConfigurator != nullptr || isForSearch)
            return true;
        if (dataHandlerHelper == nullptr)
            return false;
        // Inside a caller's transaction (a script's) nothing is stored before its own end,
        // which may roll everything back: the notice would say what may not stay.
        const bool callersTransaction = ConfigurableWindowTableDataAccess::IsInTransaction();
        ConfigurableWindowDataHandler& handler = dataHandlerHelper->GetDataHandler();
        const bool saved = handler.Save(force, quiet);
        // Reported only where rows were written: a save that sent nothing stores nothing new.
        if (saved && !quiet && !callersTransaction && handler.SaveWroteRows()) {
            // Answered true with nothing written, a new record is still not stored: not reported.
            const DbId shown = dataHandlerHelper->GetDataAccessor(RelationPath(), mainTableId).GetConfigurableWindowData();
            if (shown.GetId() >= 0)
                SaySaved();
        }
        return saved;
    }
    // Search criteria and a designer's layout are never stored: nothing there can be lost.
    if (viewConfigurator != nullptr || isForSearch)
        return true;
    if (force)
        return false;
    return dataHandlerHelper == nullptr || !dataHandlerHelper->GetDataHandler().HasModifications();
}

void ConfigurableWindow::SaySaved()
{
    if (dataHandlerHelper == nullptr)
        return;
    if (savedNotice == nullptr)
        savedNotice = std::make_unique<SavedNotice>(*this);
    const DbId shown = dataHandlerHelper->GetDataAccessor(RelationPath(), mainTableId).GetConfigurableWindowData();
    // Held while the window shows that record unedited and the handler it was saved through.
    ConfigurableWindowDataHandler* handler = &dataHandlerHelper->GetDataHandler();
    savedNotice->Show([this, shown, handler] {
        if (dataHandlerHelper == nullptr || &dataHandlerHelper->GetDataHandler() != handler)
            return false;
        const DbId now = dataHandlerHelper->GetDataAccessor(RelationPath(), mainTableId).GetConfigurableWindowData();
        return now == shown && !handler->HasModifications();
    });
}

bool ConfigurableWindow::ConfirmsShownTexts(bool quiet)
{
    if (viewConfigurator != nullptr || isForSearch || dataHandlerHelper == nullptr || !HasUsableMainTable())
        return true;
    return dataHandlerHelper->GetDataHandler().ConfirmsShownTexts(quiet);
}

void ConfigurableWindow::DiscardChanges()
{
    if (viewConfigurator != nullptr || isForSearch || dataHandlerHelper == nullptr || !HasUsableMainTable())
        return;
    dataHandlerHelper->GetDataHandler().DiscardChanges();
}

void ConfigurableWindow::Remove()
{
    if (viewConfigurator != nullptr || isForSearch || dataHandlerHelper == nullptr)
        return;
    const DbId id = dataHandlerHelper->GetDataAccessor(RelationPath(), mainTableId).GetConfigurableWindowData();
    // A remote record has no local part: it is never the kept one.
    if (id.HasNormal() && id.GetId() == kKeptRecordLocalId && id.GetUserData() == 0) {
        ChangeEntry(DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>());
    } else if (!isRoot) {
        // A nested window (a container's) shares its root's handler, whose main record is the
        // root's: only the record at this window's path goes, and the root reads its own
        // again, which no longer reaches the deleted one.
        if (!(id == DbId::NEW_ID)) {
            TableRelation::DeleteTableEntry(id);
            ConfigurableWindow* root = GetRootConfigurableWindow();
            root->ChangeEntry(root->GetDataAccessor(RelationPath(), root->GetMainTableId()).GetConfigurableWindowData(),
                              MyArray<TableRelation::LinkedTableInfo_t>());
        }
    } else {
        dataHandlerHelper->Remove();
    }
    for (const Callback<DbId>& callback : suppressCallbacks)
        callback(id);
}

void ConfigurableWindow::ShowNewNestedRecord()
{
    if (isRoot || viewConfigurator != nullptr || isForSearch || dataHandlerHelper == nullptr)
        return;
    ConfigurableWindow* root = GetRootConfigurableWindow();
    const RelationPath path = dataHandlerHelper->GetCorrectedRelationPath(RelationPath());
    if (path.GetNbElements() == 0) {
        // A window of the root's own table with no relation between: it shows the root's own
        // record, whose place no link holds, so the new record is the root's own new record.
        if (root != nullptr && root != this)
            root->ChangeEntry(DbId(DbId::NEW_ID), MyArray<TableRelation::LinkedTableInfo_t>());
        return;
    }
    dataHandlerHelper->GetDataHandler().ShowNewRecordAt(path, mainTableId);
    if (root == nullptr || root->dataHandlerHelper == nullptr)
        return;
    // Where the root's record is new too (its own went with the deletion of the one this window
    // showed), the new record here may be the parent it lacked.
    if (!root->relationsSatisfied)
        root->FollowEntry();
    // Its elements were made read-only while no record stood at this path.
    root->CheckReadOnly();
}

void ConfigurableWindow::ResetModificationFlagsOfNewEntriesOnly()
{
    if (dataHandlerHelper != nullptr)
        dataHandlerHelper->ResetModificationFlagsOfNewEntriesOnly();
}

bool ConfigurableWindow::NewEntriesAreModified() const
{
    // A search's texts are criteria and a preview's are the designer's: neither is a record.
    if (isForSearch || viewConfigurator != nullptr)
        return false;
    return dataHandlerHelper != nullptr && dataHandlerHelper->GetDataHandler().NewEntriesAreModified();
}

void ConfigurableWindow::UpdateGui()
{
    CheckSelectorChange();
    if (dataHandlerHelper != nullptr)
        dataHandlerHelper->RefreshStrings();
}

void ConfigurableWindow::RegisterNewCallback(const Callback<bool>& callback)
{
    newCallbacks.push_back(callback);
}

void ConfigurableWindow::RegisterEditCallback(const Callback<EditData_t>& callback)
{
    editCallbacks.push_back(callback);
}

void ConfigurableWindow::RegisterSuppressCallback(const Callback<DbId>& callback)
{
    suppressCallbacks.push_back(callback);
}

void ConfigurableWindow::TriggerNewCallbacks()
{
    for (const Callback<bool>& callback : newCallbacks)
        callback(true);
}

void ConfigurableWindow::TriggerEditCallbacks(const EditData_t& data)
{
    for (const Callback<EditData_t>& callback : editCallbacks) {
        const EditData_t copy = data;
        callback(copy);
    }
}

bool ConfigurableWindow::EffectiveReadOnly(bool inherited) const
{
    return selector != nullptr ? selector->GetReadOnlyStatus(inherited) : inherited;
}

void ConfigurableWindow::CheckReadOnly(bool inherited)
{
    readOnly = inherited;
    CheckReadOnly();
}

void ConfigurableWindow::CheckReadOnly()
{
    if (selectedEntryWindow != nullptr)
        selectedEntryWindow->CheckReadOnly(EffectiveReadOnly(readOnly));
}

// --- questions of the elements and the handler ---------------------------------------------------

void ConfigurableWindow::OnCreationPre()
{
    if (SelectedEntryWindow* view = GetSelectedEntryWindow())
        view->CreationPre();
}

void ConfigurableWindow::OnCreationPost()
{
    if (SelectedEntryWindow* view = GetSelectedEntryWindow())
        view->CreationPost();
}

bool ConfigurableWindow::HasSelectorToChange(const RelationPath& path, TableId table, DbStorageType storage,
                                             SubTableId subTable, SubTableIndex index)
{
    if (!windowEntryGiven && selector != nullptr &&
        selector->CheckChangeTarget(*this, path, table, storage, subTable, index))
        return true;
    SelectedEntryWindow* view = GetSelectedEntryWindow();
    return view != nullptr && view->OnHasSelectorToChange(path, table, storage, subTable, index);
}

void ConfigurableWindow::OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage,
                                          SubTableId subTable, SubTableIndex index)
{
    if (SelectedEntryWindow* view = GetSelectedEntryWindow())
        view->OnTriggerElementChange(path, table, storage, subTable, index);
}

void ConfigurableWindow::OnEdit(const EditData_t& data)
{
    if (selectedEntryWindow != nullptr)
        selectedEntryWindow->OnEdit(data);
}

void ConfigurableWindow::OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows)
{
    lastListResult = rows;
    if (isRoot && dataHandlerHelper != nullptr)
        dataHandlerHelper->GetDataHandler().OnListResultRefreshed();
    if (selectedEntryWindow != nullptr)
        selectedEntryWindow->OnListResultRefreshed(rows);
}

void ConfigurableWindow::AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows)
{
    windows.AddElement(this);
    if (selectedEntryWindow != nullptr)
        selectedEntryWindow->AppendExistingConfigurableWindows(windows);
}

void ConfigurableWindow::AppendSearchResultFilter(const TableId& table, const TableId& sourceTable,
                                                  const RelationPath& path, const DbId& id)
{
    if (selectedEntryWindow != nullptr)
        selectedEntryWindow->AppendSearchResultFilter(table, sourceTable, path, id);
}

namespace {

// One storage kind's family of type-accessor operations.
struct StorageFamily_t {
    SimplifiedIndex (*simplified)(const Configuration::FullIndex_t&);
    SimplifiedIndex (ConfigurableWindowTypeAccess::*min)() const;
    SimplifiedIndex (ConfigurableWindowTypeAccess::*max)() const;
    Bool (ConfigurableWindowTypeAccess::*used)(const SimplifiedIndex&) const;
    FieldType (ConfigurableWindowTypeAccess::*types)(const SimplifiedIndex&) const;
};

const StorageFamily_t* FamilyOf(const DbStorageType& storage)
{
    using T = ConfigurableWindowTypeAccess;
    static const StorageFamily_t families[] = {
        {&T::GetTextEntriesSimplifiedIndex, &T::GetTextEntriesLabelsMinSimplifiedIndex,
         &T::GetTextEntriesLabelsMaxSimplifiedIndex, &T::GetTextEntriesUsed, &T::GetTextEntriesTypes},
        {&T::GetPhoneticTextEntriesSimplifiedIndex, &T::GetPhoneticTextEntriesLabelsMinSimplifiedIndex,
         &T::GetPhoneticTextEntriesLabelsMaxSimplifiedIndex, &T::GetPhoneticTextEntriesUsed,
         &T::GetPhoneticTextEntriesTypes},
        {&T::GetTableEntriesSimplifiedIndex, &T::GetTableEntriesLabelsMinSimplifiedIndex,
         &T::GetTableEntriesLabelsMaxSimplifiedIndex, &T::GetTableEntriesUsed, &T::GetTableEntriesTypes},
        {&T::GetBufferEntriesSimplifiedIndex, &T::GetBufferEntriesLabelsMinSimplifiedIndex,
         &T::GetBufferEntriesLabelsMaxSimplifiedIndex, &T::GetBufferEntriesUsed, &T::GetBufferEntriesTypes},
    };
    const int32_t kind = storage.Val();
    return kind >= 1 && kind <= 4 ? &families[kind - 1] : nullptr;
}

}  // namespace

bool ConfigurableWindow::CheckElementValidity(const RelationPath& path, const TableId& table,
                                              const DbStorageType& storage, const SubTableId& subTable,
                                              const SubTableIndex& index, const MyArray<FieldType>& types)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    if (helper == nullptr || !helper->TableIsHandled(path, table))
        return false;
    const StorageFamily_t* family = FamilyOf(storage);
    if (family == nullptr)
        return false;
    ConfigurableWindowTypeAccess& accessor = helper->GetTypeAccessor(table);
    const SimplifiedIndex simplified = family->simplified(Configuration::FullIndex_t(subTable, index));
    if (simplified.Val() > (accessor.*family->max)().Val() || simplified.Val() < (accessor.*family->min)().Val())
        return false;
    if (!(accessor.*family->used)(simplified).GetValue())
        return false;
    const FieldType type = (accessor.*family->types)(simplified);
    for (uint32_t i = 0; i < types.GetSize(); ++i)
        if (types.GetElement(i) == type)
            return true;
    return false;
}

// --- forwarders -------------------------------------------------------------------------------

bool ConfigurableWindow::RegisterMonitoredFields(const RelationPath& path, TableId table, DbStorageType storage,
                                                 SubTableId subTable)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    return helper != nullptr && helper->RegisterMonitoredFields(path, table, storage, subTable);
}

bool ConfigurableWindow::EnsuresExists(const RelationPath& path, const TableId& table, bool quiet)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    return helper != nullptr && helper->EnsuresExists(path, table, quiet);
}

bool ConfigurableWindow::TableIsHandled(const RelationPath& path, const TableId& table)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    return helper != nullptr && helper->TableIsHandled(path, table);
}

bool ConfigurableWindow::TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    return helper != nullptr && helper->TableIsCurrentlyAvailable(path, table);
}

bool ConfigurableWindow::RegisterSpawnedConfigurableWindow(const WindowId& window)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    return helper != nullptr && helper->RegisterSpawnedConfigurableWindow(window);
}

void ConfigurableWindow::UnregisterSpawnedConfigurableWindow(const WindowId& window)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    if (helper == nullptr)
        throw MyException("ConfigurableWindow", "UnregisterSpawnedConfigurableWindow", "No data handler !");
    helper->UnregisterSpawnedConfigurableWindow(window);
}

void ConfigurableWindow::RegisterConfigurableString(ConfigurableString* string)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    if (helper != nullptr)
        helper->RegisterConfigurableString(string);
}

void ConfigurableWindow::UnRegisterConfigurableString(ConfigurableString* string)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    if (helper != nullptr)
        helper->UnRegisterConfigurableString(string);
}

ConfigurableWindowDataAccess& ConfigurableWindow::GetDataAccessor(const RelationPath& path, const TableId& table)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    if (helper == nullptr)
        throw MyException("ConfigurableWindow", "GetDataAccessor", "No data handler !");
    return helper->GetDataAccessor(path, table);
}

ConfigurableWindowTypeAccess& ConfigurableWindow::GetTypeAccessor(const TableId& table)
{
    ConfigurableWindowDataHandlerHelper* const helper = GetDataHandlerHelper();
    if (helper == nullptr)
        throw MyException("ConfigurableWindow", "GetTypeAccessor", "No data handler !");
    return helper->GetTypeAccessor(table);
}

MyArray<RelationPath> ConfigurableWindow::GetPossibleRelationPaths(TableId table)
{
    MyArray<RelationPath> paths;
    if (dataHandlerHelper == nullptr)
        return paths;
    const auto found = dataHandlerHelper->GetOneToManyDependencyGraph().GetPossiblePaths(mainTableId, table);
    for (uint32_t i = 0; i < found.GetSize(); ++i) {
        MyArray<RelationId> relations;
        for (uint32_t j = 0; j < found.GetElement(i).GetSize(); ++j)
            relations.AddElement(found.GetElement(i).GetElement(j));
        paths.AddElement(RelationPath::FromArray(relations, false));
    }
    return paths;
}

RelationPath ConfigurableWindow::SelectRelationPath(wxWindow* parent, const TableId& table)
{
    const MyArray<RelationPath> paths = GetPossibleRelationPaths(table);
    if (paths.GetSize() == 0)
        return RelationPath::INVALID_RELATION_PATH;
    if (paths.GetSize() == 1)
        return paths.GetElement(0);
    wxArrayString choices;
    for (uint32_t i = 0; i < paths.GetSize(); ++i)
        choices.Add(wxString(TableRelation::GetPathDisplayName(paths.GetElement(i))));
    ChoiceDialog dialog(parent,
                        wxString(Translated("Veuillez-choisir le chemin d'acces a l'element selectionne :")),
                        wxString(Translated("Selection du chemin d'acces")), choices);
    if (dialog.ShowModal() != wxID_OK)
        return RelationPath::INVALID_RELATION_PATH;
    return paths.GetElement(static_cast<uint32_t>(dialog.GetSelection()));
}

// --- accessors ----------------------------------------------------------------------------------

ConfigurableWindow* ConfigurableWindow::GetRootConfigurableWindow()
{
    ConfigurableWindow* window = this;
    while (window->parentConfigurableWindow != nullptr)
        window = window->parentConfigurableWindow;
    return window;
}

ConfigurableWindowDataHandler* ConfigurableWindow::GetDataHandler() const
{
    return dataHandlerHelper != nullptr ? &dataHandlerHelper->GetDataHandler() : nullptr;
}

MyArray<TableId> ConfigurableWindow::GetHandledTables() const
{
    return dataHandlerHelper != nullptr ? dataHandlerHelper->GetHandledTables() : MyArray<TableId>();
}

}  // namespace ConfigurableWindow
