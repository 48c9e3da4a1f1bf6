// The menu and tool-bar model: stored forms, building into toolkit menus and tool bars, and the
// add operations.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Element/IconManagerDlg.h"
#include "ConfigurableWindow/src/TopLevelWindow/MenuAndToolBar.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"

namespace {

using ConfigurableWindow::IconManager;
using ConfigurableWindow::MenuAndToolBar::MenuEntry;
using ConfigurableWindow::MenuAndToolBar::Toolbar;

// The default action is a buffer with no bytes written, so Describe prints no size for it.
// Children are appended in the order given, and nested calls build a whole tree in one expression.
MenuEntry Node(uint32_t kind, const char* label, std::initializer_list<MenuEntry> children = {},
               const Buffer& action = Buffer(100))
{
    MenuEntry node;
    node.SetKind(kind);
    node.SetLabel(MyString("%s", label));
    node.SetAction(action);
    for (const MenuEntry& child : children)
        node.AppendChild(child);
    return node;
}

// kind:label(action size)[children]
std::string Describe(const MenuEntry& node)
{
    // An empty default node gives "0:", and an unlabelled action with 16 stored bytes gives
    // "2:(16)". Only the size of the action is printed, so tests that care about its contents
    // compare them separately.
    std::string text = std::to_string(node.GetKind()) + ":" + node.GetLabel().GetCString();
    if (node.GetAction().GetSize() > 0)
        text += "(" + std::to_string(node.GetAction().GetSize()) + ")";
    if (node.GetChildCount() > 0) {
        text += "[";
        for (uint32_t i = 0; i < node.GetChildCount(); ++i)
            text += (i > 0 ? " " : "") + Describe(node.GetChild(i));
        text += "]";
    }
    return text;
}

// Item texts of a menu: "-" for a separator, sub-menus in brackets.
std::string Describe(const wxMenu* menu)
{
    std::string text;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        if (!text.empty())
            text += " ";
        // Separators are handled before the label is read, since they have no text of their own to
        // show.
        if (item->IsSeparator()) {
            text += "-";
            continue;
        }
        // The label text comes without mnemonic marks and accelerators, so the expected strings
        // hold plain labels.
        text += item->GetItemLabelText().ToStdString();
        if (item->IsSubMenu())
            text += "[" + Describe(item->GetSubMenu()) + "]";
    }
    return text;
}

// Menus are parted by " | " and their items stand in braces, as in "Seul{Seul} | Fin{-}".
std::string Describe(const wxMenuBar& bar)
{
    std::string text;
    for (size_t i = 0; i < bar.GetMenuCount(); ++i)
        text += (i > 0 ? " | " : "") + bar.GetMenuLabelText(i).ToStdString() + "{" + Describe(bar.GetMenu(i)) + "}";
    return text;
}

// Writes the bytes as one wrapped unit, the way a node stores its action and each child. The cast
// selects the Serialise declared by Serialisable, which appends to a target.
void Wrap(const Buffer& bytes, Buffer& target)
{
    static_cast<const Serialisable&>(bytes).Serialise(target);
}

std::string LogFile(const std::filesystem::path& dataDir)
{
    return ReadFileBytes(dataDir / "exceptions.log");
}

// One stored tree of every kind and depth.
MenuEntry SampleTree()
{
    return Node(0, "", {Node(0, "Fichier", {Node(2, "Ouvrir", {}, testactions::Action(-1, 1)), Node(1, ""),
                                            Node(0, "Plus", {Node(2, "Fond", {}, testactions::Action(-1, 2))})}),
                        Node(2, "Seul", {}, testactions::Action(-1, 3)), Node(1, "")});
}

using MenuModelTest = TopLevelWindowTest;

// Comparing the descriptions shows that the structure survives. Comparing the bytes of a second
// serialisation also covers what Describe leaves out, such as the action contents.
TEST_F(MenuModelTest, MenuTreeRoundTripsAtEveryDepth)
{
    const MenuEntry tree = SampleTree();
    const Buffer form = tree.Serialise();
    const MenuEntry read = MenuEntry::Deserialise(form);
    EXPECT_EQ(Describe(read), Describe(tree));
    EXPECT_EQ(read.Serialise(), form);

    // Every node opens with the action word; a child is a wrapped unit.
    uint32_t word = 0;
    // Reading goes on from the buffer's seek position, so it is set back to the start to get the
    // first word.
    form.ResetSeekPosition();
    form >> word;
    EXPECT_EQ(word, 0x0127A02Bu);
}

TEST_F(MenuModelTest, AnUnreadableTreeIsAnEmptyRoot)
{
    const Buffer form = SampleTree().Serialise();
    std::vector<std::pair<std::string, Buffer>> cases = {{"empty", Buffer(100)}};
    Buffer otherWord(100);
    otherWord << uint32_t{0x0127A02C};
    // Everything after the first 4 bytes is the valid sample, so the changed word is the only
    // reason to refuse it.
    otherWord.PushPod(form.GetSize() - 4, form.GetDataPtr() + 4);
    cases.push_back({"another word", otherWord});
    // Tries every proper prefix, from 1 byte to one byte short of the whole. A cut anywhere, even
    // deep inside a nested child, must give the empty root and never a partly read tree.
    for (uint32_t size = 1; size < form.GetSize(); ++size) {
        Buffer cut(100);
        cut.PushPod(size, form.GetDataPtr());
        cases.push_back({"cut at " + std::to_string(size), cut});
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const MenuEntry read = MenuEntry::Deserialise(bytes);
        EXPECT_EQ(Describe(read), "0:");
    }
}

TEST_F(MenuModelTest, ABadChildBecomesADefaultNodeAndItsSiblingsAreRead)
{
    // The wrapped bytes of the middle child: another word, or a sub-menu promising a child it
    // does not hold.
    Buffer otherWord(100);
    otherWord << uint32_t{0x1234};
    // The last 6 bytes are taken off, which falls inside the only child: the count of 1 is still
    // there, but the child's bytes end too early.
    Buffer promised = Node(0, "Promis", {Node(1, "")}).Serialise();
    Buffer cut(100);
    cut.PushPod(promised.GetSize() - 6, promised.GetDataPtr());
    for (const Buffer& middle : {otherWord, cut}) {
        Buffer form(100);
        // The root is written by hand, field by field: word, kind 0, empty label, empty action,
        // child count 3, then the wrapped children. This order has to follow the stored form of a
        // node.
        form << uint32_t{0x0127A02B} << uint32_t{0};
        MyString().Serialise(form);
        Wrap(Buffer(100), form);
        form << uint32_t{3};
        Wrap(Node(2, "Avant").Serialise(), form);
        Wrap(middle, form);
        Wrap(Node(0, "Apres", {Node(1, "")}).Serialise(), form);
        // The middle child turns into "0:", and "Apres" is still read with its own child. The
        // wrapping makes this possible, since the size of a unit tells where the next one starts
        // even if its contents are bad.
        EXPECT_EQ(Describe(MenuEntry::Deserialise(form)), "0:[2:Avant 0: 0:Apres[1:]]");
    }
}

// The form of a chain of `depth` sub-menus below the root, each holding the next, written in
// one pass (nesting serialised children would copy the rest at every level).
Buffer Chain(uint32_t depth)
{
    // Gathered outside a Buffer, which grows by the size of each write.
    const Buffer leaf = Node(0, "").Serialise();
    const auto* bytes = reinterpret_cast<const char*>(leaf.GetDataPtr());
    std::string form;
    for (uint32_t level = 0; level < depth; ++level) {
        // The last 4 bytes of a leaf are its child count, 0. They are left out here so that a
        // count of 1 can take their place.
        form.append(bytes, leaf.GetSize() - 4);
        // After the count comes the size of the wrapped child. Each level adds the leaf size plus
        // 4 bytes, and the innermost leaf adds its own size. With a leaf of L bytes and depth 2,
        // level 0 writes (L + 4) + L and level 1 writes L.
        for (uint32_t word : {1u, (depth - level - 1) * (leaf.GetSize() + 4) + leaf.GetSize()})
            form.append(reinterpret_cast<const char*>(&word), 4);
    }
    form.append(bytes, leaf.GetSize());
    Buffer wrapped(static_cast<uint32_t>(form.size()));
    wrapped.PushPod(static_cast<uint32_t>(form.size()), form.data());
    return wrapped;
}

// Follows the first child down, which is enough for a chain where each node has at most one. A
// root without children has depth 0, the value a refused tree gives. The loop avoids recursion, so
// the depth costs no stack.
uint32_t Depth(const MenuEntry& root)
{
    uint32_t depth = 0;
    for (const MenuEntry* node = &root; node->GetChildCount() > 0; node = &node->GetChild(0))
        ++depth;
    return depth;
}

TEST_F(MenuModelTest, ATreeDeeperThanTheBoundIsRefusedWhole)
{
    // At the bound of 64 the tree is read in full; at 65 nothing is read, rather than the first 64
    // levels. The depth of 300000 is far past the bound, where a reader that descended level by
    // level could run out of stack.
    const struct {
        uint32_t depth;
        uint32_t read;
    } cases[] = {{3, 3}, {MenuEntry::MaxStoredDepth, MenuEntry::MaxStoredDepth}, {MenuEntry::MaxStoredDepth + 1, 0},
                 {300000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const Buffer form = Chain(c.depth);
        const MenuEntry read = MenuEntry::Deserialise(form);
        EXPECT_EQ(Depth(read), c.read);
        // A refused tree reads as an empty root, whose form differs from the chain, so the bytes
        // are compared only when something was read.
        if (c.read > 0) {
            EXPECT_EQ(read.Serialise(), form);
        }
    }
    const std::string log = LogFile(DataDir());
    EXPECT_NE(log.find("menu tree deeper than 64 levels, not read"), std::string::npos) << log;
}

// A window without a menu stores an empty form: it reads as the empty menu, and quietly.
TEST_F(MenuModelTest, AnEmptyFormIsTheEmptyMenuAndLogsNothing)
{
    // The result is compared as bytes with a newly made entry, and the log must not hold the error
    // that reading past the end would leave.
    const MenuEntry read = MenuEntry::Deserialise(Buffer(100));
    EXPECT_EQ(read.Serialise(), MenuEntry().Serialise());
    const std::string log = LogFile(DataDir());
    EXPECT_EQ(log.find("InvalidIndex"), std::string::npos) << log;
}

// The three entries cover a positive icon id, a spacer and a negative icon id with an empty
// action. The spacer comes back as kind 1, beside kind 0 for a tool with an action.
TEST_F(MenuModelTest, ToolBarRoundTripsAndAnUnreadableOneIsEmpty)
{
    Toolbar toolbar;
    toolbar.entries.AddElement(Toolbar::Entry_t{0, MyString("Ouvrir"), 42, testactions::Action(-1, 1)});
    toolbar.AddSpacer();
    toolbar.entries.AddElement(Toolbar::Entry_t{0, MyString("Fermer"), -7, Buffer(100)});
    const Buffer form = toolbar.Serialise();
    const Toolbar read = Toolbar::Deserialise(form);
    ASSERT_EQ(read.entries.GetSize(), 3u);
    EXPECT_EQ(read.entries.GetElement(0).iconId, 42);
    EXPECT_EQ(read.entries.GetElement(0).action, testactions::Action(-1, 1));
    EXPECT_EQ(read.entries.GetElement(1).kind, 1u);
    EXPECT_EQ(read.entries.GetElement(2).iconId, -7);
    EXPECT_EQ(std::string(read.entries.GetElement(2).label.GetCString()), "Fermer");
    EXPECT_EQ(read.Serialise(), form);

    // Every cut, size 0 included, gives no entries at all, even where the first ones were still
    // complete.
    for (uint32_t size = 0; size < form.GetSize(); ++size) {
        Buffer cut(100);
        cut.PushPod(size, form.GetDataPtr());
        EXPECT_EQ(Toolbar::Deserialise(cut).entries.GetSize(), 0u) << "cut at " << size;
    }
}

TEST_F(MenuModelTest, BuildingAMenuBar)
{
    testactions::Register(-1, "Test", false);
    // The tree mixes what is built with what is left out. The empty sub-menus "Vide" and "Rien",
    // the top-level spacer, the unknown kinds 7 and 9, and "Dessous" under an action all vanish.
    // The lone action "Seul" becomes a menu holding itself, and "Fin" stays because a spacer
    // counts as content.
    const MenuEntry tree = Node(
        0, "",
        {Node(0, "Vide"), Node(1, ""), Node(2, "Seul", {}, testactions::Action(-1, 3)),
         Node(0, "Fichier",
              {Node(2, "Ouvrir", {}, testactions::Action(-1, 1)), Node(1, ""), Node(0, "Rien"),
               Node(0, "Plus", {Node(2, "Fond", {}, testactions::Action(-1, 2))}), Node(7, "Inconnu"),
               Node(2, "Casse", {}, Buffer(100)), Node(2, "Cache", {Node(2, "Dessous")})}),
         Node(9, "Inconnu"), Node(0, "Fin", {Node(1, "")})});
    RecordingHost host;
    wxMenuBar bar;
    tree.ConstructMenu(&host, &bar);
    EXPECT_EQ(Describe(bar), "Seul{Seul} | Fichier{Ouvrir - Plus[Fond] Casse Cache} | Fin{-}");
    // The five items are Seul, Ouvrir, Fond, Casse and Cache, in the order they are built, depth
    // first. Separators and sub-menu items are not handed to the host.
    ASSERT_EQ(host.menuItems.size(), 5u);
    // The label is also set as the help text of the item.
    EXPECT_EQ(host.menuItems[0]->GetHelp(), "Seul");
    for (size_t i = 0; i < host.menuItems.size(); ++i)
        host.RunMenuItem(i);
    // "Casse" has no stored action: its item exists and does nothing.
    EXPECT_EQ(testactions::Runs(), (std::vector<int32_t>{3, 1, 2}));
    const std::string log = LogFile(DataDir());
    EXPECT_NE(log.find("Invalid menu type (7)"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid menu type (9)"), std::string::npos) << log;
}

TEST_F(MenuModelTest, BuildingAToolBar)
{
    testactions::Register(-1, "Test", false);
    Toolbar toolbar;
    // Three entries: a tool whose icon id is not known, a spacer, and one of kind 2, which a tool
    // bar does not build and reports in the log.
    toolbar.entries.AddElement(Toolbar::Entry_t{0, MyString("Ouvrir"), 12345, testactions::Action(-1, 8)});
    toolbar.AddSpacer();
    toolbar.entries.AddElement(Toolbar::Entry_t{2, MyString("Menu"), -1, Buffer(100)});
    auto* frame = new wxFrame(nullptr, wxID_ANY, "barre");
    wxToolBar* bar = frame->CreateToolBar();
    RecordingHost host;
    toolbar.ConstructToolbar(&host, bar);
    // The toolkit needs this call after tools have been added, before the bar is complete.
    bar->Realize();
    // The bar counts the separator as a tool, while the host receives only the real one; the entry
    // of kind 2 is in neither count.
    ASSERT_EQ(bar->GetToolsCount(), 2u);
    ASSERT_EQ(host.tools.size(), 1u);
    const wxToolBarToolBase* tool = host.tools[0];
    EXPECT_EQ(tool->GetShortHelp(), "Ouvrir");
    EXPECT_EQ(tool->GetLongHelp(), "Ouvrir");
    EXPECT_EQ(tool->GetLabel(), "tool");
    // No icon has that id: the placeholder.
    EXPECT_EQ(tool->GetNormalBitmap().GetWidth(), 16);
    EXPECT_TRUE(bar->GetToolByPos(1)->IsSeparator());
    // The callback is called directly, in place of a click, and must run the stored action with
    // tag 8.
    host.toolCallbacks[0](RecordingHost::Data(nullptr, nullptr, &host, DbId()));
    EXPECT_EQ(testactions::Runs(), (std::vector<int32_t>{8}));
    EXPECT_NE(LogFile(DataDir()).find("Invalid entry type (2)"), std::string::npos);
    // A top-level window is destroyed through the toolkit and not with delete. The tool bar goes
    // with it, so the tool pointers kept by the host must not be used after this.
    frame->Destroy();
}

TEST_F(MenuModelTest, AddOperationsAskAndAppend)
{
    testactions::Register(-1, "Test", false);
    // Set once for the whole test: the menu action and the tool-bar action created below both
    // carry tag 4.
    testactions::NextCreation().tag = 4;
    MenuEntry root;
    // Of the four asking calls only two leave an entry. "Annule" is typed but cancelled, and
    // "Refus" gets its label but no action. An empty label is accepted, which gives the "2:" entry
    // without a name; its action takes 16 bytes.
    wxTEST_DIALOG(root.AddSubMenu(nullptr), dialoganswers::Type("Fichier"));
    wxTEST_DIALOG(root.AddSubMenu(nullptr), dialoganswers::Type("Annule", false));
    wxTEST_DIALOG(root.AddAction(nullptr), dialoganswers::Type(""), dialoganswers::Choose(0));
    wxTEST_DIALOG(root.AddAction(nullptr), dialoganswers::Type("Refus"), dialoganswers::Choose(-1));
    root.AddSpacer();
    EXPECT_EQ(Describe(root), "0:[0:Fichier 2:(16) 1:]");
    EXPECT_EQ(root.GetChild(1).GetAction(), testactions::Action(-1, 4));

    Toolbar toolbar;
    // Closes the icon dialog with OK without picking an icon, which is stored as icon id -1 and
    // does not stop the addition.
    const auto pickNoIcon = wxExpectDismissableModal<IconManager::IconManagerDlg>(wxID_OK);
    wxTEST_DIALOG(toolbar.AddAction(nullptr), dialoganswers::Type("Outil"), pickNoIcon, dialoganswers::Choose(0));
    // Cancelling the icon dialog ends the addition at once: no answer for choosing an action is
    // listed, since that question is not reached.
    wxTEST_DIALOG(toolbar.AddAction(nullptr), dialoganswers::Type("Sans"),
                  wxExpectDismissableModal<IconManager::IconManagerDlg>(wxID_CANCEL));
    ASSERT_EQ(toolbar.entries.GetSize(), 1u);
    EXPECT_EQ(std::string(toolbar.entries.GetElement(0).label.GetCString()), "Outil");
    EXPECT_EQ(toolbar.entries.GetElement(0).iconId, -1);
    EXPECT_EQ(toolbar.entries.GetElement(0).action, testactions::Action(-1, 4));
}

}  // namespace
