#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxMenu;
class wxMenuBar;
class wxToolBar;
class wxWindow;

namespace ConfigurableWindow {

struct HtmlGeneratorGeneratedData_t;

namespace MenuAndToolBar {

// A node of a configured menu tree: a sub-menu (kind 0), a spacer (1) or an action (2)
// holding a stored action form. A tree is held by its root, a kind-0 node whose own label and
// action are not used. A node owns its children; copies are deep. Only kind-0 nodes show
// their children.
//
// Stored form, at every depth: u32 ACTION_WORD, u32 kind, the label (MyString form), the
// action (Buffer form), u32 child count, then each child's own form wrapped in Buffer form.
class MenuEntry {
public:
    enum Kind_t : uint32_t { SubMenuKind = 0, SpacerKind = 1, ActionKind = 2 };

    MenuEntry();
    MenuEntry(const MenuEntry& other);
    MenuEntry& operator=(const MenuEntry& other);
    // Destroys the children last to first.
    ~MenuEntry();

    // Replaces the children by deep copies of `other`'s; kind, label and action stay.
    void CopyChildren(const MenuEntry& other);

    Buffer Serialise() const;
    // Reads a node from the read position of `source`. An empty buffer, another first word or
    // a bad form of this node's own fields or child wrappers gives a default node; a child
    // whose own bytes are bad becomes a default node and its siblings are read. A tree nested
    // deeper than `MaxStoredDepth` below the root is unreadable as a whole: a default node,
    // logged. Time and memory are linear in the form's size.
    static MenuEntry Deserialise(const Buffer& source);
    // Far beyond any designed menu; bounds the reader's (and the builders') recursion.
    static constexpr uint32_t MaxStoredDepth = 64;

    // Builds the root's children into menus of `menuBar`: a sub-menu with children becomes a
    // menu, an action a menu of one item of its name, a spacer and an empty sub-menu nothing.
    // The items' callbacks go to `window`. A node of unknown kind is left out and logged.
    void ConstructMenu(TopLevelWindow* window, wxMenuBar* menuBar) const;
    // Builds this node into `menu`: a sub-menu with children as a sub-menu, a spacer as a
    // separator, an action as an item.
    void ConstructMenu(TopLevelWindow* window, wxMenu* menu) const;

    // Append a child after asking its name over `parent` (and, for an action, its type and
    // configuration); nothing changes when the user gives up.
    void AddAction(wxWindow* parent);
    void AddSubMenu(wxWindow* parent);
    void AddSpacer();

    // The menu's part of a window's HTML description: menus are not described, so nothing is
    // appended.
    void HtmlGenerator(HtmlGeneratorGeneratedData_t& output) const {}

    uint32_t GetKind() const { return m_kind; }
    void SetKind(uint32_t kind) { m_kind = kind; }
    const MyString& GetLabel() const { return m_label; }
    void SetLabel(const MyString& label) { m_label = label; }
    const Buffer& GetAction() const { return m_action; }
    void SetAction(const Buffer& action) { m_action = action; }

    uint32_t GetChildCount() const { return m_children.GetSize(); }
    MenuEntry& GetChild(uint32_t index) { return *m_children.GetElement(index); }
    const MenuEntry& GetChild(uint32_t index) const { return *m_children.GetElement(index); }
    // Appends a copy of `child` and returns the stored node.
    MenuEntry& AppendChild(const MenuEntry& child);
    // Inserts a copy of `child` at `index` (at the end when `index` is the count).
    MenuEntry& InsertChild(const MenuEntry& child, uint32_t index);
    // Destroys the child at `index`.
    void RemoveChild(uint32_t index);

private:
    void DeleteChildren();
    // Reads `node` in place from the read position of `source`, never past `end`; raises
    // `DeserialiseError` or `Buffer::InvalidIndex` for a bad form of its own fields.
    static void ReadNode(const Buffer& source, uint32_t end, uint32_t depth, MenuEntry& node);

    MyArray<MenuEntry*> m_children;
    uint32_t m_kind = SubMenuKind;
    MyString m_label;
    Buffer m_action{100};
};

// A configured tool bar: a flat list of actions with icons (kind 0) and spacers (kind 1).
// Stored form: u32 ACTION_WORD, u32 entry count, then per entry u32 kind, the label (MyString
// form), the icon id (i32) and the action (Buffer form).
class Toolbar {
public:
    enum Kind_t : uint32_t { ActionKind = 0, SpacerKind = 1 };

    struct Entry_t {
        uint32_t kind = ActionKind;
        // The tool's help text.
        MyString label;
        // -1: no icon; written as -1 for a spacer.
        int32_t iconId = -1;
        Buffer action{100};
    };

    Buffer Serialise() const;
    // An empty buffer, another first word or a bad form give a tool bar with no entries.
    static Toolbar Deserialise(const Buffer& source);

    // Adds the entries as tools of `toolBar` (the caller realises it); the tools' callbacks
    // go to `window`. An entry of unknown kind is left out and logged.
    void ConstructToolbar(TopLevelWindow* window, wxToolBar* toolBar) const;

    // Appends an action after asking its name, its 24x24 icon and its type over `parent`;
    // nothing changes when the user gives up.
    void AddAction(wxWindow* parent);
    void AddSpacer();

    MyArray<Entry_t> entries;
};

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
