/*
 * Holds the root of a window's tree of elements: a box sizer that also carries the view's menu,
 * toolbar, title, icon and scrolling. GetConfiguration and WriteConfiguration turn that record
 * into bytes and back, and loading, saving and describing share them. The elements below ask the
 * root for accessors, tables and the search state, and it passes the questions to the
 * ConfigurableWindow it may have. The rest edits the view's settings, removes the rows of
 * suppressed elements and writes the JSON and HTML description of a window type, one frame per
 * stored view.
 */
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/LocalCacheReadScope.h"
#include "ConfigurableWindow/src/Element/ConfigurableString.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/Element/Sizer/ChildDescriptions.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredSubtree.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuEditor.h"
#include "ConfigurableWindow/src/TopLevelWindow/ToolBarEditor.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Base64.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

constexpr const char* kClassName = "ConfigurableWindow";

// The cast picks the Serialisable form of Serialise, which writes the bytes as one value inside
// `target`. ReadNested takes that value back out, so the two must change together.
void WriteNested(Buffer& target, const Buffer& bytes)
{
    static_cast<const Serialisable&>(bytes).Serialise(target);
}

Buffer ReadNested(const Buffer& source)
{
    Buffer bytes(100u);
    static_cast<Serialisable&>(bytes).Deserialise(source);
    return bytes;
}

// The window types being described now, outermost first: a window nested in its own view
// (directly or through others) is described once.
std::vector<int32_t>& Describing()
{
    static std::vector<int32_t> types;
    return types;
}

// Puts a window type on the Describing() list for the lifetime of the object. With 5 showing 8 and
// 8 showing 5 again, the third object finds 5 in [5, 8], reports a loop and leaves the list alone.
// Objects must go in the reverse order of their creation, since the destructor takes off the last
// entry; a copy would take off one too many, so copying is barred.
class DescribingType {
public:
    explicit DescribingType(const WindowId& id) : m_id(id.Val())
    {
        for (int32_t on : Describing())
            m_loops = m_loops || on == m_id;
        if (!m_loops)
            Describing().push_back(m_id);
    }
    DescribingType(const DescribingType&) = delete;
    DescribingType& operator=(const DescribingType&) = delete;
    ~DescribingType()
    {
        if (!m_loops)
            Describing().pop_back();
    }
    bool Loops() const { return m_loops; }

private:
    int32_t m_id;
    bool m_loops = false;
};

// Removes (soft delete) the rows of `ids`, then empties it; a failure leaves it as it was. A
// row already marked deleted counts as removed: a removal whose write failed keeps its marks
// pending after the rollback, and they are written with the next transaction.
template <class Access>
void RemoveRows(MyArray<DbId>& ids)
{
    for (uint32_t i = 0; i < ids.GetSize(); ++i) {
        try {
            Access row(ids.GetElement(i));
            row.Remove();
        } catch (const DbTableAccess::InvalidUsage& error) {
            // An InvalidUsage naming ChangeEntry stands for a row already marked deleted. Another
            // one goes on to the caller before Clear is reached, so the list is still whole for a
            // new attempt.
            if (error.GetFunctionName() != MyString("ChangeEntry"))
                throw;
        }
    }
    ids.Clear();
}

// The scrolling choices of the designer, translated on first use.
const MyArray<wxString>& ScrollingChoices()
{
    // The position of a text is the value stored in `config.scrolling`, so the order must stay
    // that of SCROLLING_DEFAULT, SCROLLING_ON and SCROLLING_OFF.
    static const MyArray<wxString> choices = [] {
        MyArray<wxString> texts(3);
        texts.AddElement(wxString(TranslatedString("Defaut")));
        texts.AddElement(wxString(TranslatedString("Oui")));
        texts.AddElement(wxString(TranslatedString("Non")));
        return texts;
    }();
    return choices;
}

}  // namespace

// The toolbar is created at once because EditToolBar uses the pointer without testing it.
SelectedEntryWindow::Config_t::Config_t()
    : toolbar(std::make_shared<MenuAndToolBar::Toolbar>()), title(50)
{
}

// Builds the view of a window from its stored record, or from `keptDisplay` when the caller
// already has the bytes, which saves reading the row. Without a `configurableWindow` it stops
// before loading anything, and the methods below allow for that null pointer. Without a
// `topLevelWindow` the elements are built but no icon or title is set, and `titleString` stays
// null.
SelectedEntryWindow::SelectedEntryWindow(ConfigurableWindow* configurableWindow, ViewConfigurator* configurator,
                                         const DbId& windowEntry, const DbId& rootElementId, wxWindow* parent,
                                         const WindowId& windowId, bool defaultScrolling,
                                         TopLevelWindow* topLevelWindow, const Buffer* keptDisplay)
    : NormalSizer(this, configurator, parent, nullptr, rootElementId, SizerElement::BoxSizer, true),
      windowId(windowId), m_deletedEntries(50), m_deletedSpecials(50), m_deletedSizers(50), m_deletedLinks(50),
      m_configurableWindow(configurableWindow), topLevelWindow(topLevelWindow), m_isForSearch(false)
{
    if (configurableWindow == nullptr)
        return;
    Buffer display(100u);
    if (keptDisplay != nullptr) {
        display = *keptDisplay;
    } else {
        ConfigurableWindowWindowEntryAccess row{DbId(DbId::NEW_ID)};
        row.SetDefaultWindowId(Configuration::INVALID_WINDOW_ID);
        row.ChangeEntry(windowEntry);
        display = row.GetDisplayData();
    }
    // Loading comes first: the scrolling, icon and title used below are read from the `config` it
    // fills.
    NormalSizer::Create(windowEntry, DbId(DbId::NEW_ID), display);
    // A stored SCROLLING_ON or SCROLLING_OFF wins over the caller; with another value
    // `defaultScrolling` decides. A view stored with SCROLLING_ON scrolls even when
    // `defaultScrolling` is false.
    if (config.scrolling == SCROLLING_ON || (config.scrolling != SCROLLING_OFF && defaultScrolling))
        ActivateScrolling();
    ReconfigureSizer(false);
    ConfigureTabOrder();
    if (topLevelWindow == nullptr)
        return;
    // The icon comes when decoded: the window never waits for it, and one closed before is
    // not touched.
    if (config.iconId != NO_ICON) {
        TopLevelWindow* host = topLevelWindow;
        // A host that is a toolkit window is followed too, should it go before this window.
        const wxWeakRef<wxEvtHandler> hostWindow(dynamic_cast<wxEvtHandler*>(host));
        // Tells a host that has gone from one that was never an event handler: the weak reference
        // is empty in both cases, but only the first must stop the icon from being set.
        const bool followed = hostWindow.get() != nullptr;
        host->SetIcon(IconManager::GetIconLater(static_cast<int32_t>(config.iconId), *configurableWindow,
                                                [host, hostWindow, followed](const wxBitmap& icon) {
                                                    if (!followed || hostWindow)
                                                        host->SetIcon(icon);
                                                }));
    }
    // The string gets a serialised copy of the title and reports later values through
    // OnUpdateTitle; the first value is set directly below. It is registered with the window, so
    // it must be unregistered before it is deleted, as DeleteTitleString does.
    titleString = new ConfigurableString(ConfigurableStringConfiguration::SerialiseConfiguration(config.title),
                                         configurableWindow, configurableWindow->GetDataHandlerHelper(),
                                         MyArray<TableId>(), Callback<MyString>(this, &SelectedEntryWindow::OnUpdateTitle));
    configurableWindow->RegisterConfigurableString(titleString);
    topLevelWindow->SetTitle(titleString->GetValue(false, MyArray<ConfigurableString::ParentTableInfo_t>()));
}

// Makes a view with no record behind it: the window id is invalid and nothing is read here. Build
// fills it afterwards from a configuration the caller supplies.
SelectedEntryWindow::SelectedEntryWindow(wxWindow* parent, ConfigurableWindow* configurableWindow,
                                         ViewConfigurator* configurator, bool isForSearch)
    : NormalSizer(this, configurator, parent, nullptr, DbId(DbId::NEW_ID), SizerElement::NormalSizer, true),
      windowId(Configuration::INVALID_WINDOW_ID), m_deletedEntries(50), m_deletedSpecials(50), m_deletedSizers(50),
      m_deletedLinks(50), m_configurableWindow(configurableWindow), m_isForSearch(isForSearch)
{
}

// Reads the name out of the stored bytes without building the view. An empty name gives the
// default one, passed through "%s" so that it is never taken for a format itself.
MyString SelectedEntryWindow::GetViewName(const Buffer& displayData)
{
    const MyString name = ExtractNameFromConfiguration(displayData);
    return name.IsEmpty() ? MyString("%s", kDefaultName) : name;
}

SelectedEntryWindow::~SelectedEntryWindow()
{
    // The children's windows may still ask the view (and its title) while they go.
    DestroyChildren();
    DeleteTitleString();
}

// May run twice, from DetachFromParent and then from the destructor, so the pointer is set to null
// at the end. Unregistering comes before the delete, or the window would keep a pointer to a
// string that is gone.
void SelectedEntryWindow::DeleteTitleString()
{
    if (titleString == nullptr)
        return;
    if (m_configurableWindow != nullptr)
        m_configurableWindow->UnRegisterConfigurableString(titleString);
    delete titleString;
    titleString = nullptr;
}

void SelectedEntryWindow::OnUpdateTitle(const MyString& title)
{
    if (topLevelWindow != nullptr)
        topLevelWindow->SetTitle(title);
}

// The same loading, sizer and tab order steps as in the first constructor, in the same order, but
// without applying scrolling, icon or title. The tab order comes last because it needs the
// children that Create made.
void SelectedEntryWindow::Build(const DbId& windowEntry, const Buffer& configuration)
{
    Create(windowEntry, DbId(DbId::NEW_ID), configuration);
    ReconfigureSizer(false);
    ConfigureTabOrder();
}

// --- the view record ----------------------------------------------------------------------

void SelectedEntryWindow::GetConfiguration(const Buffer& buffer, Config_t& config,
                                           BaseBoxSizer::Configuration_t& sizer)
{
    // Defaults go into both results first, so that each early return below still leaves a usable
    // view with a menu, a non-null toolbar and a box.
    config = Config_t();
    config.menu = MenuAndToolBar::MenuEntry::Deserialise(Buffer(100u));
    config.toolbar = std::make_shared<MenuAndToolBar::Toolbar>(MenuAndToolBar::Toolbar::Deserialise(Buffer(100u)));
    sizer = BaseBoxSizer::GetConfiguration(Buffer(100u));
    // Too short to hold the four bytes of the version number, as an empty record is. Reading
    // starts at the buffer's current position, which lies past the element record when the caller
    // has parsed that before.
    if (buffer.GetRemainingReadSize() < 4)
        return;
    uint32_t version = 0;
    buffer >> version;
    // The layout of an unknown version cannot be guessed, so such a record reads as the defaults.
    if (version != VERSION && version != VERSION_WITHOUT_TITLE && version != VERSION_WITHOUT_SCROLLING)
        return;
    try {
        // The order is menu, toolbar, title and icon, box, scrolling. VERSION_WITHOUT_TITLE goes
        // from the toolbar straight to the box, and VERSION_WITHOUT_SCROLLING ends after the box.
        // Menu, toolbar and box are nested values, taken out whole and parsed apart from the bytes
        // around them.
        const Buffer menu = ReadNested(buffer);
        const Buffer toolbar = ReadNested(buffer);
        if (version != VERSION_WITHOUT_TITLE) {
            config.title.Deserialise(buffer);
            buffer >> config.iconId;
        }
        const Buffer box = ReadNested(buffer);
        config.menu = MenuAndToolBar::MenuEntry::Deserialise(menu);
        config.toolbar = std::make_shared<MenuAndToolBar::Toolbar>(MenuAndToolBar::Toolbar::Deserialise(toolbar));
        sizer = BaseBoxSizer::GetConfiguration(box);
        if (version == VERSION)
            buffer >> config.scrolling;
    } catch (const Buffer::InvalidIndex&) {
        // A record cut short keeps what was read before the cut, the rest at the defaults.
    }
}

void SelectedEntryWindow::WriteConfiguration(Buffer& buffer, const Config_t& config, const Buffer& sizer)
{
    const Buffer menu = config.menu.Serialise();
    const Buffer toolbar = config.toolbar != nullptr ? config.toolbar->Serialise() : MenuAndToolBar::Toolbar().Serialise();
    // The current version is written whatever was read, so a record in an older layout takes the
    // new one when it is next saved. The order of the writes is the one GetConfiguration reads; a
    // new field needs a new version number there and here.
    buffer << VERSION;
    WriteNested(buffer, menu);
    WriteNested(buffer, toolbar);
    config.title.Serialise(buffer);
    buffer << config.iconId;
    WriteNested(buffer, sizer);
    buffer << config.scrolling;
}

void SelectedEntryWindow::OnLoadConfiguration(const Buffer& buffer)
{
    GetConfiguration(buffer, config, box_configuration);
}

void SelectedEntryWindow::OnSaveConfiguration(Buffer& buffer)
{
    // The box writes into a buffer of its own, because its bytes are stored as one nested value
    // between the icon and the scrolling.
    Buffer sizer(100u);
    BaseBoxSizer::OnSaveConfiguration(sizer);
    WriteConfiguration(buffer, config, sizer);
}

// --- the window side ----------------------------------------------------------------------

void SelectedEntryWindow::Reconfigure()
{
    ReconfigureSizer(false);
    if (wxBoxSizer* box = GetBoxSizer())
        box->Layout();
    ConfigureTabOrder();
}

void SelectedEntryWindow::ConfigureTabOrder()
{
    TabOrderTable_t table(79, 1.0f);
    ConfigureTabOrder(table);
}

// Makes the removals of the designer real in the database: first the rows on the four lists, then
// what is stored below the removed sizers. The lists are emptied by RemoveRows one after the
// other, so the identities needed for the second part are collected before it runs.
void SelectedEntryWindow::CleanupSuppressedElements()
{
    // Each removed sizer's identity and view, read before the rows go: a remote removal takes
    // the row whole.
    std::vector<std::pair<DbId, DbId>> removedSizers;
    for (uint32_t i = 0; i < m_deletedSizers.GetSize(); ++i) {
        const DbId& row = m_deletedSizers.GetElement(i);
        removedSizers.emplace_back(ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(DbId(row)),
                                   ConfigurableWindowGUISizerAccess::GetWindowEntryID(DbId(row)));
    }
    RemoveRows<ConfigurableWindowGUIEntryAccess>(m_deletedEntries);
    RemoveRows<ConfigurableWindowGUISpecialEntryAccess>(m_deletedSpecials);
    RemoveRows<ConfigurableWindowGUISizerAccess>(m_deletedSizers);
    RemoveRows<ConfigurableWindowTableLinkEntryAccess>(m_deletedLinks);
    if (removedSizers.empty())
        return;
    // What a build left out under a removed sizer (past a bound, or under a refused row) is
    // still stored; it goes too, but the rows under a sizer this view keeps stay with it.
    PlacedSizers placed;
    // Walks the living tree with an explicit stack, starting at this view, to note the identity of
    // each sizer still in use. Children of other types are neither noted nor entered.
    std::vector<Element*> pending{this};
    while (!pending.empty()) {
        Element* element = pending.back();
        pending.pop_back();
        for (uint32_t c = 0; c < element->GetNbChildren(); ++c) {
            Element* child = element->GetChild(c);
            if (child->GetType() != SIZER_ELEMENT)
                continue;
            const DbId row = child->GetHandledId();
            // A sizer with a negative id has no stored row whose identity could be looked up. It
            // is still walked, since a stored sizer may lie below it.
            if (row.GetId() >= 0)
                placed.Place(ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(row));
            pending.push_back(child);
        }
    }
    for (const auto& [sizer, view] : removedSizers)
        if (placed.Place(sizer))
            RemoveStoredRowsBelow(view, sizer, placed);
}

// An accessor is returned by reference, so there is no empty answer to give and a view without a
// window raises, here and in GetDataAccessor. The questions further down answer false, an empty
// array or an invalid id in that case.
ConfigurableWindowTypeAccess& SelectedEntryWindow::GetTypeAccessor(const TableId& table)
{
    if (m_configurableWindow == nullptr)
        throw MyException(kClassName, "GetTypeAccessor", "No data handler !");
    return m_configurableWindow->GetTypeAccessor(table);
}

ConfigurableWindowDataAccess& SelectedEntryWindow::GetDataAccessor(const RelationPath& path, const TableId& table)
{
    if (m_configurableWindow == nullptr)
        throw MyException(kClassName, "GetDataAccessor", "No data handler !");
    return m_configurableWindow->GetDataAccessor(path, table);
}

bool SelectedEntryWindow::TableIsCurrentlyAvailable(const RelationPath& path, const TableId& table)
{
    ConfigurableWindowDataHandlerHelper* helper =
        m_configurableWindow != nullptr ? m_configurableWindow->GetDataHandlerHelper() : nullptr;
    return helper != nullptr && helper->TableIsCurrentlyAvailable(path, table);
}

WindowId SelectedEntryWindow::GetConfigurableWindowTypeID()
{
    // The window's own type comes before the `windowId` held by the view, which serves when there
    // is no window.
    return m_configurableWindow != nullptr ? m_configurableWindow->GetConfigurableWindowTypeID() : windowId;
}

MyArray<TableId> SelectedEntryWindow::GetHandledTables()
{
    ConfigurableWindowDataHandlerHelper* helper =
        m_configurableWindow != nullptr ? m_configurableWindow->GetDataHandlerHelper() : nullptr;
    if (helper == nullptr)
        return MyArray<TableId>(50);
    return helper->GetHandledTables();
}

bool SelectedEntryWindow::GetIsForSearch() const
{
    // Either source is enough: the flag given at construction serves a view without a window, the
    // window's answer the others.
    return m_isForSearch || (m_configurableWindow != nullptr && m_configurableWindow->GetIsForSearch());
}

TableId SelectedEntryWindow::GetMainTableId() const
{
    return m_configurableWindow != nullptr ? m_configurableWindow->GetMainTableId() : Configuration::INVALID_TABLE_ID;
}

void SelectedEntryWindow::TriggerEditCallbacks(const ConfigurableWindow::EditData_t& data)
{
    if (m_configurableWindow != nullptr)
        m_configurableWindow->TriggerEditCallbacks(data);
}

void SelectedEntryWindow::EditMenu()
{
    // The editor works on a serialised copy, so `config.menu` keeps its value when Edit answers
    // false.
    Buffer menu = config.menu.Serialise();
    if (MenuEditor::Edit(this, menu)) {
        menu.ResetSeekPosition();
        config.menu = MenuAndToolBar::MenuEntry::Deserialise(menu);
    }
}

void SelectedEntryWindow::EditToolBar()
{
    Buffer toolbar = config.toolbar->Serialise();
    if (ToolBarEditor::Edit(this, toolbar)) {
        // Reading must start again at the first byte, wherever the editor left the position.
        toolbar.ResetSeekPosition();
        // A new toolbar replaces the pointer instead of changing the shared object, so another
        // holder of the old one sees no change.
        config.toolbar = std::make_shared<MenuAndToolBar::Toolbar>(MenuAndToolBar::Toolbar::Deserialise(toolbar));
    }
}

void SelectedEntryWindow::EditIcon()
{
    int32_t icon = static_cast<int32_t>(config.iconId);
    if (IconManager::SelectIcon(this, icon, 0))
        config.iconId = static_cast<uint32_t>(icon);
}

void SelectedEntryWindow::EditLabel()
{
    // Passes `config.title` itself, not a copy as the menu and toolbar editors get. A
    // `titleString` made earlier was built from the serialised title and is not renewed here.
    ConfigurableStringDialog::Edit(this, TranslatedString("Edition du titre de la fenetre"), config.title,
                                   GetMainTableId(), MyArray<FieldSelector::AdditionalTableInfo_t>());
}

// --- the element side ---------------------------------------------------------------------

DbId SelectedEntryWindow::SaveConfigToDb(const DbId&, const DbId&, const DbId&, uint32_t)
{
    // Every column of the row is set here: the row is written without being read first.
    return ConfigurableWindowWindowEntryAccess::WriteRow(handledId, [&](ConfigurableWindowWindowEntryAccess& row) {
        row.SetWindowId(windowId);
        // Takes in the element's own record and, through OnSaveConfiguration, the menu, toolbar,
        // title, icon, box and scrolling.
        row.SetDisplayData(SaveConfiguration());
    });
}

// The view is the root and sits in no sizer it could be taken out of, so a call is a mistake in
// the caller and raises.
void SelectedEntryWindow::MarkNodeForDeletion()
{
    throw MyException(kClassName, "MarkNodeForDeletion", "Should not be called on this element type");
}

void SelectedEntryWindow::CheckReadOnly(bool readOnly)
{
    // The fields of a search view hold criteria, not a record, so they stay editable whatever the
    // caller asks.
    SizerElement::CheckReadOnly(GetIsForSearch() ? false : readOnly);
}

void SelectedEntryWindow::DetachFromParent()
{
    SizerElement::DetachFromParent();
    // Once detached, the view must not change the title of the top-level window any more; the
    // destructor then finds nothing left to delete.
    DeleteTitleString();
}

bool SelectedEntryWindow::GetTableEntry(const TableId& table, DbId& entry)
{
    // The main table's entry is the record the window shows, found at the empty relation path.
    // Other tables, and a view without a window, go to the general search of SizerElement.
    if (m_configurableWindow != nullptr && table == GetMainTableId()) {
        entry = GetDataAccessor(RelationPath(), table).GetConfigurableWindowData();
        return true;
    }
    return SizerElement::GetTableEntry(table, entry);
}

void SelectedEntryWindow::OnTopLevelWindowInitialised()
{
    SizerElement::OnTopLevelWindowInitialised();
    // Tells the window's elements of the last list refresh again, now that the top-level window is
    // ready. A window nested in another one is left out.
    if (m_configurableWindow != nullptr && m_configurableWindow->GetParentConfigurableWindow() == nullptr)
        m_configurableWindow->OnListResultRefreshed(m_configurableWindow->GetLastListResultRefresh());
}

void SelectedEntryWindow::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    const MyArray<wxString>& choices = ScrollingChoices();
    // A stored value beyond the list shows as the first choice: 7 is out of range for three texts
    // and gives 0, "Defaut". The stored value itself is not changed by this.
    const uint32_t chosen = config.scrolling < choices.GetSize() ? config.scrolling : 0;
    // Scrolling is added before the box's own parameters and so has index 0, which OnSetParameter
    // relies on.
    parameters.AddElement(ViewConfigurator::ParameterEntry_t::Choice(
        TranslatedString("Scrolling active :"), choices, MyString(choices.GetElement(chosen))));
    BaseBoxSizer::OnAppendParameters(parameters);
}

void SelectedEntryWindow::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    if (index == 0) {
        const MyArray<wxString>& choices = ScrollingChoices();
        // The choice comes back as its translated text and is turned into its position in the
        // list. A text that matches none leaves the default.
        config.scrolling = SCROLLING_DEFAULT;
        for (uint32_t i = 0; i < choices.GetSize(); ++i) {
            if (MyString(choices.GetElement(i)) == value.text) {
                config.scrolling = i;
                break;
            }
        }
    }
    // The box counts its parameters from 0, so the view's one is taken off: index 1 becomes the
    // box's 0. Index 0, handled above, wraps round to 4294967295, far past the box's own
    // parameters.
    index -= 1;
    BaseBoxSizer::OnSetParameter(index, value);
}

// --- the description ----------------------------------------------------------------------

void SelectedEntryWindow::GenerateHtml(const WindowId& windowId, HtmlGeneratorGeneratedData_t& generated)
{
    // The description's hundreds of lookups in one read of the local cache, not one each.
    const LocalCacheReadScope reading;
    // `windowId` must name a stored window type, whose row is element 0. `type` refers into
    // `types`, which therefore has to live until the end of the method.
    const auto types = ConfigurableWindowWindowTypeAccess::GetByWindowId(windowId);
    const auto& type = types.GetElement(0);

    const DescribingType describing(windowId);
    // Checked before anything is appended, so that a loop still yields one complete JSON object
    // where the enclosing description expects a value.
    if (describing.Loops()) {
        MyException::Log(kClassName, MyException::ERROR,
                         MyString("Window %d is nested in its own view: described as an empty view", windowId.Val()));
        generated.json << "{\"type\":\"selected-entry-window\",\"selector\":null,\"frames\":[]}";
        return;
    }

    const HtmlGeneratorSelectorGeneratorData_t selectorData(windowId, type.SelectorType, type.SelectorId);
    // The selector gets global and generated data of its own, so its HTML and its counters stay
    // out of the view's. Its JSON alone is copied over.
    HtmlGeneratorGlobalData_t global;
    global.tableId = type.MainTableId;
    // The children describe themselves through the caller's global data, so that needs this
    // window's main table too.
    generated.globalData.tableId = type.MainTableId;
    HtmlGeneratorGeneratedData_t selector(global);
    Selector::GenerateHtml(selectorData, selector);
    generated.json.Append("{\"type\":\"selected-entry-window\",\"selector\":%s,\"frames\":[",
                          selector.json.GetCString());

    // Base64 contains no quote or backslash, so the name can go between JSON quotes without
    // escaping.
    const MyString name = Base64::EncodeStr(type.Name);
    const auto frames = ConfigurableWindowWindowEntryAccess::GetByWindowId(windowId);
    for (uint32_t f = 0; f < frames.GetSize(); ++f) {
        const auto& frame = frames.GetElement(f);
        if (f > 0)
            generated.json << ",";
        bool ok = false;
        // The element record comes first in DisplayData, and GetConfiguration reads on from where
        // this parsing stopped. The two calls must keep this order.
        generated.elementConfiguration = Element::ParseElementConfiguration(frame.DisplayData, ok);
        Config_t config;
        BaseBoxSizer::Configuration_t box;
        // After an unreadable element record the view record reads as empty.
        if (ok)
            GetConfiguration(frame.DisplayData, config, box);
        else
            GetConfiguration(Buffer(100u), config, box);
        // The description names a frame by its synchronised identity, not by its row id;
        // `frame.Id` is used below just to find the children.
        const DbId identity = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(frame.Id);
        generated.json.Append(
            "{\"id\":\"%s\",\"element\":%s,\"config\":{\"is_for_search\":%s,\"window_id\":%d,\"table_id\":%d,"
            "\"name\":\"%s\",\"menu\":",
            HtmlGeneratorExportId(identity).GetCString(),
            HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString(),
            type.IsForSearch.GetValue() ? "true" : "false", windowId.Val(), type.MainTableId.Val(), name.GetCString());
        // Menus are not described: the key still needs a value.
        const uint32_t beforeMenu = generated.json.Size();
        config.menu.HtmlGenerator(generated);
        if (generated.json.Size() == beforeMenu)
            generated.json << "null";
        // The title goes through `global`, not `generated.globalData`, which may carry the
        // relation path of an enclosing description. The title's field keys thus do not take on
        // that path.
        generated.json.Append(",\"title\":%s,\"orientation\":%d,\"flexible_rows\":%s,\"flexible_rows_prop\":%s},"
                              "\"children\":[",
                              global.ExportStringConfiguration(config.title).GetCString(), box.orientation,
                              HtmlGeneratorGeneratedData_t::ConvertToJson(box.flexible_rows).GetCString(),
                              HtmlGeneratorGeneratedData_t::ConvertToJson(box.flexible_rows_prop).GetCString());
        // Each frame opens the table its children's cells and its closing tags belong to.
        generated.html << "<table class='base_box_sizer selected_entry_window' style='height:100%;width:100%;'><tr "
                          "style='height:100%;width:100%;'><td style='height:100%;width:100%;'>\n";
        HtmlGeneratorSizerElementData_t children;
        // `id` keeps its NEW_ID default: what is asked for are the children lying directly in the
        // frame, not those of a stored sizer.
        children.windowEntryId = frame.Id;
        // Each frame a walk of its own: a view described inside another places its rows anew.
        const StoredTreeWalk::Fresh walk(StoredTreeWalk::DescriptionOwner());
        DescribeBoxChildren(children, generated, box.orientation);
        generated.json << "]}";
        generated.html << "</td></tr></table>\n";
    }
    // Closes the frames and the object opened before the loop. A window type without views ends as
    // "frames":[].
    generated.json << "]}";
}

}  // namespace ConfigurableWindow
