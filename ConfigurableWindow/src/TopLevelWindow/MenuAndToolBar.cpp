/*
 * Loads, edits, stores and builds a window's configured menu, a tree of entries that own their
 * heap-allocated children, and its tool bar, a flat list. Deserialise turns a Buffer into entries,
 * the Construct methods turn these into wxWidgets menus and tools and connect each action's
 * callback to the window, and the Add methods extend them, mostly after asking the user. Serialise
 * writes the layout that the readers expect field by field, so the two sides must change together.
 */
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"

#include <memory>

#include <wx/menu.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Element/IconManager.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {

namespace {

// The name of a new entry, asked over `parent`; false when the user gives up.
bool AskName(wxWindow* parent, const char* caption, const char* message, MyString& name)
{
    wxTextEntryDialog dialog(parent, TranslatedString(message), TranslatedString(caption),
                             wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Written only after OK, so a cancelled dialog leaves the caller's string as it was. An empty
    // text confirmed with OK is accepted.
    name = MyString(dialog.GetValue());
    return true;
}

// A stored entry of unknown kind: left out of what is built (one bad entry must not keep a
// window from opening), and logged.
void LogUnknownKind(const char* className, const char* functionName, const char* text, uint32_t kind)
{
    MyException::Log(className, MyException::ERROR,
                     MyString("%s : %s (%lu)", functionName, text, static_cast<unsigned long>(kind)));
}

// Appends `bytes` in Buffer form (byte count, then the bytes).
void WriteWrapped(const Buffer& bytes, Buffer& target)
{
    static_cast<const Serialisable&>(bytes).Serialise(target);
}

}  // namespace

MenuEntry::MenuEntry() = default;

// Copies the whole subtree: each child is cloned through this same constructor, so no two nodes
// share a child.
MenuEntry::MenuEntry(const MenuEntry& other)
    : m_kind(other.m_kind), m_label(other.m_label), m_action(other.m_action)
{
    CopyChildren(other);
}

MenuEntry& MenuEntry::operator=(const MenuEntry& other)
{
    if (this != &other) {
        // Copying comes before deleting because `other` may lie below this node and would go with
        // the old children. From here on only `copy` is read.
        MenuEntry copy(other);
        DeleteChildren();
        m_children = copy.m_children;
        // The children now belong to this node; without emptying the array, the destructor of
        // `copy` would delete them too.
        copy.m_children = MyArray<MenuEntry*>();
        m_kind = copy.m_kind;
        m_label = copy.m_label;
        m_action = copy.m_action;
    }
    return *this;
}

MenuEntry::~MenuEntry()
{
    DeleteChildren();
}

void MenuEntry::DeleteChildren()
{
    // Deleting a child runs its destructor, which deletes its own children in turn, so the whole
    // subtree goes and the array ends empty.
    while (m_children.GetSize() > 0)
        delete m_children.RemoveLast();
}

void MenuEntry::CopyChildren(const MenuEntry& other)
{
    if (this == &other)
        return;
    // Copies first: `other` may be a descendant of this node.
    MyArray<MenuEntry*> copies;
    try {
        for (uint32_t i = 0; i < other.m_children.GetSize(); ++i)
            copies.AddElement(new MenuEntry(*other.m_children.GetElement(i)));
    } catch (...) {
        // When a clone fails partway, those already made are deleted and this node keeps its old
        // children.
        while (copies.GetSize() > 0)
            delete copies.RemoveLast();
        throw;
    }
    DeleteChildren();
    m_children = copies;
}

MenuEntry& MenuEntry::AppendChild(const MenuEntry& child)
{
    return InsertChild(child, m_children.GetSize());
}

// Inserts a clone, never `child` itself, so the caller keeps its object and may even pass this
// node. An index at or past the end appends. The returned reference is to the stored node, which
// stays at its address when the array grows, and is valid until that node is deleted.
MenuEntry& MenuEntry::InsertChild(const MenuEntry& child, uint32_t index)
{
    MenuEntry* copy = new MenuEntry(child);
    try {
        if (index >= m_children.GetSize())
            m_children.AddElement(copy);
        else
            m_children.InsertElement(copy, index);
    } catch (...) {
        delete copy;
        throw;
    }
    return *copy;
}

void MenuEntry::RemoveChild(uint32_t index)
{
    // RemoveElement hands back the pointer taken out of the array; deleting it frees the entry
    // with its whole subtree.
    delete m_children.RemoveElement(index);
}

Buffer MenuEntry::Serialise() const
{
    Buffer form(100);
    form << ActionHandlerManager::ACTION_WORD << m_kind;
    m_label.Serialise(form);
    // Stored as a byte count followed by the bytes, which lets ReadNode check the length before it
    // reads the action.
    static_cast<const Serialisable&>(m_action).Serialise(form);
    form << m_children.GetSize();
    // Each child's complete form goes behind its own byte count, so a reader can step over a child
    // it can't read and still find the next one.
    for (uint32_t i = 0; i < m_children.GetSize(); ++i)
        WriteWrapped(m_children.GetElement(i)->Serialise(), form);
    return form;
}

namespace {

// Raises `InvalidIndex` unless `byteCount` more bytes lie between the read position and `end`,
// so that a node read in place never reads past its own wrapper.
void NeedBytes(const Buffer& source, uint32_t end, uint64_t byteCount)
{
    const uint32_t position = source.GetSeekPosition();
    // The first test keeps the unsigned `end - position` from wrapping round. The count is 64-bit
    // so that a stored length of 0xFFFFFFFF plus 4 stays 4294967299 instead of becoming 3 and
    // passing.
    if (position > end || byteCount > end - position)
        throw Buffer::InvalidIndex("ReadData", "invalid read size");
}

// The 32-bit word `offset` bytes after the read position; the position stays. The bytes must
// have been checked by `NeedBytes`.
uint32_t PeekWord(const Buffer& source, uint32_t offset)
{
    const uint32_t position = source.GetSeekPosition();
    source.SetSeekPosition(position + offset);
    uint32_t word = 0;
    source >> word;
    source.SetSeekPosition(position);
    return word;
}

// A type of its own, so that the handlers around each child in ReadNode let it through and it
// reaches MenuEntry::Deserialise, which drops the whole tree.
struct TooDeep {};

}  // namespace

// Fills `node` from the bytes between the read position and `end`, calling itself for the
// children. Every length is checked against `end` before it is used. On an exception `node` may be
// half filled, so the callers replace it with an empty entry.
void MenuEntry::ReadNode(const Buffer& source, uint32_t end, uint32_t depth, MenuEntry& node)
{
    // Bounds the recursion, so that deeply nested data can't exhaust the stack. The root is at
    // depth 0, so a node at depth MaxStoredDepth is still read.
    if (depth > MaxStoredDepth)
        throw TooDeep{};
    // An empty form is the empty node, as a window without a menu stores it.
    if (source.GetSeekPosition() >= end)
        return;
    NeedBytes(source, end, 4);
    if (!ActionHandlerManager::ReadOpeningWord(source))
        return;
    NeedBytes(source, end, 4);
    source >> node.m_kind;
    // MyString form: version word, byte count, bytes; Buffer form: byte count, bytes.
    NeedBytes(source, end, 8);
    // The label's byte count lies 4 bytes on, behind its version word: a label of 5 bytes needs 8
    // + 5 = 13 bytes here.
    NeedBytes(source, end, 8ull + PeekWord(source, 4));
    node.m_label.Deserialise(source);
    NeedBytes(source, end, 4);
    // The action has no version word, so its byte count is the very next word: 10 bytes of action
    // need 14.
    NeedBytes(source, end, 4ull + PeekWord(source, 0));
    static_cast<Serialisable&>(node.m_action).Deserialise(source);
    NeedBytes(source, end, 4);
    uint32_t count = 0;
    source >> count;
    // A count larger than the data holds doesn't run on: each child uses up at least the 4 bytes
    // of its wrapper, and NeedBytes raises once they run out.
    for (uint32_t i = 0; i < count; ++i) {
        // The wrapper is this node's to read; the bytes inside are the child's own, read where
        // they lie rather than copied.
        NeedBytes(source, end, 4);
        const uint32_t size = PeekWord(source, 0);
        NeedBytes(source, end, 4ull + size);
        // With the wrapper at position 100 and a size of 20, the child's bytes run from 104 up to
        // 124. The check just made keeps this sum within `end`.
        const uint32_t childEnd = source.GetSeekPosition() + 4 + size;
        source.SetSeekPosition(source.GetSeekPosition() + 4);
        auto child = std::make_unique<MenuEntry>();
        try {
            ReadNode(source, childEnd, depth + 1, *child);
        } catch (const DeserialiseError&) {
            // A child that can't be read becomes an empty entry, so its siblings keep their places
            // and the rest of the menu is still loaded.
            child = std::make_unique<MenuEntry>();
        } catch (const Buffer::InvalidIndex&) {
            child = std::make_unique<MenuEntry>();
        }
        // Set whatever the child consumed: it may have stopped early or failed, and the next
        // wrapper starts exactly here.
        source.SetSeekPosition(childEnd);
        // The child is released only once the array holds it; if adding raises, the unique_ptr
        // still deletes it.
        node.m_children.AddElement(child.get());
        child.release();
    }
}

// Reads from the current read position of `source` to its end. Damage in the root's own fields
// gives an empty entry, damage inside a child costs only that child, and too deep a nesting
// discards everything.
MenuEntry MenuEntry::Deserialise(const Buffer& source)
{
    MenuEntry root;
    try {
        ReadNode(source, source.GetSize(), 0, root);
    } catch (const TooDeep&) {
        MyException::Log("MenuAndToolBar::MenuEntry", MyException::ERROR,
                         MyString("Deserialise : menu tree deeper than %u levels, not read",
                                  static_cast<unsigned>(MaxStoredDepth)));
        root = MenuEntry();
    } catch (const DeserialiseError&) {
        root = MenuEntry();
    } catch (const Buffer::InvalidIndex&) {
        root = MenuEntry();
    }
    return root;
}

// Builds the top level of the bar from this node's children; the node's own kind, label and action
// play no part. Deeper levels are left to the wxMenu overload.
void MenuEntry::ConstructMenu(TopLevelWindow* window, wxMenuBar* menuBar) const
{
    for (uint32_t i = 0; i < m_children.GetSize(); ++i) {
        const MenuEntry& child = *m_children.GetElement(i);
        switch (child.m_kind) {
        case SubMenuKind: {
            // A sub-menu without children is left out, so the bar shows no title that opens
            // nothing.
            if (child.m_children.GetSize() == 0)
                break;
            auto* menu = new wxMenu;
            for (uint32_t j = 0; j < child.m_children.GetSize(); ++j)
                child.m_children.GetElement(j)->ConstructMenu(window, menu);
            menuBar->Append(menu, child.m_label);
            break;
        }
        // A menu bar has no separators, so a spacer at this level shows nothing.
        case SpacerKind:
            break;
        // A bar can hold only menus, so an action labelled "Print" becomes a menu "Print" with the
        // single item "Print", and the callback is tied to that item.
        case ActionKind: {
            auto* menu = new wxMenu;
            wxMenuItem* item = menu->Append(wxID_ANY, child.m_label, child.m_label);
            menuBar->Append(menu, child.m_label);
            window->ConnectMenuItemToCallback(item, ActionHandlerManager::GetCallback(child.m_action));
            break;
        }
        default:
            LogUnknownKind("MenuAndToolBar::MenuEntry", "ConstructMenu", "Invalid menu type", child.m_kind);
            break;
        }
    }
}

// Adds this node itself to `menu`, unlike the menu bar overload, which adds only the children.
// Sub-menus are filled by recursion before they are attached, and `menu` then owns them.
void MenuEntry::ConstructMenu(TopLevelWindow* window, wxMenu* menu) const
{
    switch (m_kind) {
    case SubMenuKind: {
        if (m_children.GetSize() == 0)
            return;
        auto* subMenu = new wxMenu;
        for (uint32_t i = 0; i < m_children.GetSize(); ++i)
            m_children.GetElement(i)->ConstructMenu(window, subMenu);
        menu->Append(wxID_ANY, m_label, subMenu, m_label);
        return;
    }
    case SpacerKind:
        menu->AppendSeparator();
        return;
    case ActionKind: {
        // wxID_ANY makes wxWidgets generate the id, so the item must exist before its callback can
        // be connected.
        wxMenuItem* item = menu->Append(wxID_ANY, m_label, m_label);
        window->ConnectMenuItemToCallback(item, ActionHandlerManager::GetCallback(m_action));
        return;
    }
    default:
        LogUnknownKind("MenuAndToolBar::MenuEntry", "ConstructMenu", "Invalid menu type", m_kind);
        return;
    }
}

// Both questions come before the tree is touched, so giving up on the name or on the action leaves
// this node unchanged.
void MenuEntry::AddAction(wxWindow* parent)
{
    MyString name;
    if (!AskName(parent, "Ajout d'une action", "Veuillez entrer le nom de la nouvelle action :", name))
        return;
    Buffer action(100);
    if (!ActionHandlerManager::CreateNew(parent, action))
        return;
    MenuEntry child;
    child.m_kind = ActionKind;
    child.m_label = name;
    child.m_action = action;
    AppendChild(child);
}

void MenuEntry::AddSubMenu(wxWindow* parent)
{
    MyString name;
    if (!AskName(parent, "Ajout d'un sous-menu", "Veuillez entrer le nom du nouveau sous-menu :", name))
        return;
    // The kind is left at the value a new MenuEntry has; the sub-menu has no children yet and so
    // stays out of the built menu until it gets some.
    MenuEntry child;
    child.m_label = name;
    AppendChild(child);
}

void MenuEntry::AddSpacer()
{
    MenuEntry child;
    child.m_kind = SpacerKind;
    AppendChild(child);
}

// Writes the entries one after another without a byte count around each, unlike the children of a
// menu. Spacers are written with all four fields as well, because the reader expects the same
// fields for every kind.
Buffer Toolbar::Serialise() const
{
    Buffer form(100);
    form << ActionHandlerManager::ACTION_WORD << entries.GetSize();
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        form << entry.kind;
        entry.label.Serialise(form);
        form << entry.iconId;
        static_cast<const Serialisable&>(entry.action).Serialise(form);
    }
    return form;
}

// All or nothing: with no length around an entry, the start of the next one can't be found after a
// bad one, so an error discards the entries already read and gives an empty tool bar.
Toolbar Toolbar::Deserialise(const Buffer& source)
{
    Toolbar toolbar;
    try {
        if (!ActionHandlerManager::ReadOpeningWord(source))
            return toolbar;
        uint32_t count = 0;
        source >> count;
        for (uint32_t i = 0; i < count; ++i) {
            Entry_t entry;
            source >> entry.kind;
            entry.label.Deserialise(source);
            source >> entry.iconId;
            static_cast<Serialisable&>(entry.action).Deserialise(source);
            toolbar.entries.AddElement(entry);
        }
        return toolbar;
    } catch (const DeserialiseError&) {
    } catch (const Buffer::InvalidIndex&) {
    }
    return Toolbar();
}

void Toolbar::ConstructToolbar(TopLevelWindow* window, wxToolBar* toolBar) const
{
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        const Entry_t& entry = entries.GetElement(i);
        switch (entry.kind) {
        case ActionKind: {
            // A tool's icon comes when decoded: the window never waits for it.
            std::shared_ptr<int> toolId = std::make_shared<int>(wxID_NONE);
            // The callback needs the tool's id, but the tool can only be added once this call has
            // returned a bitmap. The shared integer bridges the gap: it holds wxID_NONE until the
            // id is known. The tool is looked up again when the icon arrives, and nothing is set
            // if it is no longer in the bar.
            const wxBitmap icon = IconManager::GetIconLater(entry.iconId, *toolBar, [toolBar, toolId](const wxBitmap& shown) {
                if (toolBar->FindById(*toolId) != nullptr)
                    toolBar->SetToolNormalBitmap(*toolId, shown);
            });
            wxToolBarToolBase* tool = toolBar->AddTool(wxID_ANY, TranslatedString("tool"), icon, icon,
                                                       wxITEM_NORMAL, entry.label, entry.label);
            *toolId = tool != nullptr ? tool->GetId() : wxID_NONE;
            // Connected by the tool AddTool returned, since its id was generated there.
            window->ConnectToolBarItemToCallback(tool, ActionHandlerManager::GetCallback(entry.action));
            break;
        }
        case SpacerKind:
            toolBar->AddSeparator();
            break;
        default:
            LogUnknownKind("MenuAndToolBar::Toolbar", "ConstructToolbar", "Invalid entry type", entry.kind);
            break;
        }
    }
}

void Toolbar::AddAction(wxWindow* parent)
{
    MyString name;
    if (!AskName(parent, "Ajout d'une action", "Veuillez entrer le nom de la nouvelle action :", name))
        return;
    // Name, icon and action are all asked for before the list changes, so giving up at any of the
    // three adds nothing.
    int32_t iconId = -1;
    if (!IconManager::SelectIcon(parent, iconId, IconManager::SIZE_24))
        return;
    Buffer action(100);
    if (!ActionHandlerManager::CreateNew(parent, action))
        return;
    Entry_t entry;
    entry.label = name;
    entry.iconId = iconId;
    entry.action = action;
    entries.AddElement(entry);
}

void Toolbar::AddSpacer()
{
    // Only the kind is set; label, icon and action keep their defaults, which ConstructToolbar
    // doesn't look at for a spacer.
    Entry_t entry;
    entry.kind = SpacerKind;
    entries.AddElement(entry);
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
