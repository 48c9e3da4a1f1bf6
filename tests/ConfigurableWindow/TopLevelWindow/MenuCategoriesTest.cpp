// The main window's menu categories: the five lists and their merge.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"

namespace {

using ConfigurableWindow::MainWindow;
using Entry = MainWindow::MenuEntry;

// The label goes in as an argument of "%s", so a percent sign in it stays plain text. subMenu
// keeps its default, which the expected texts need to be zero: Describe adds brackets for any
// other value.
Entry Command(uint32_t order, const char* label)
{
    Entry entry;
    entry.orderNumber = order;
    entry.label = MyString("%s", label);
    return entry;
}

// The flag value 1 is the one that takes part in merging; a case below sets 2 on the result to
// show the difference. Children are stored in the order given, unsorted.
Entry SubMenu(uint32_t order, const char* label, std::initializer_list<Entry> children)
{
    Entry entry = Command(order, label);
    entry.subMenu = 1;
    for (const Entry& child : children)
        entry.subEntries.AddElement(child);
    return entry;
}

MyArray<Entry> List(std::initializer_list<Entry> entries)
{
    MyArray<Entry> list;
    for (const Entry& entry : entries)
        list.AddElement(entry);
    return list;
}

// "label" per entry, sub-entries in brackets, help text after '/' when it is set.
std::string Describe(const MyArray<Entry>& list)
{
    // The list is printed in its own order, without sorting, so the text shows the order the merge
    // produced. Brackets follow the flag and not the children: an empty sub-menu would show as
    // "[]".
    std::string text;
    for (uint32_t i = 0; i < list.GetSize(); ++i) {
        const Entry& entry = list.GetElement(i);
        if (!text.empty())
            text += " ";
        text += entry.label.GetCString();
        if (!entry.helpText.IsEmpty())
            text += std::string("/") + entry.helpText.GetCString();
        if (entry.subMenu != 0)
            text += "[" + Describe(entry.subEntries) + "]";
    }
    return text;
}

// The categories are static state of MainWindow, shared by every test in the process. They are
// cleared on both sides of a test, so that entries neither come in from an earlier test nor leak
// into a later one.
class MenuCategoriesTest : public ::testing::Test {
protected:
    void SetUp() override { MainWindow::ResetMenuCategories(); }
    void TearDown() override { MainWindow::ResetMenuCategories(); }
};

TEST_F(MenuCategoriesTest, MergeOrdersAndJoinsEntries)
{
    // helpA and helpB have the same order number and label. Only the help text tells them apart,
    // so it alone can show which was registered first.
    Entry helpA = Command(100, "B");
    helpA.helpText = MyString("first");
    Entry helpB = Command(100, "B");
    helpB.helpText = MyString("second");
    // In the first case 50 puts y first, then Z and b tie at 100 and upper case Z sorts before b,
    // then z follows at 200. In the nested case "In" has order 1 in one registration and 5 in the
    // other; its place after b (order 2) fits the 5.
    struct Case {
        const char* name;
        std::vector<MyArray<Entry>> registrations;
        const char* expected;
    } cases[] = {
        {"by order number, then byte-wise label (upper case first)",
         {List({Command(200, "z"), Command(100, "b")}), List({Command(100, "Z"), Command(50, "y")})},
         "y Z b z"},
        {"order numbers compared unsigned", {List({Command(0xFFFFFFFF, "last"), Command(1, "first")})}, "first last"},
        {"equal order and label keep registration order", {List({helpA}), List({helpB})}, "B/first B/second"},
        {"sub-menus of one label merge by the same rules",
         {List({SubMenu(10, "Outils", {Command(2, "b"), SubMenu(1, "In", {Command(1, "x")})})}),
          List({SubMenu(99, "Outils", {Command(1, "a"), SubMenu(5, "In", {Command(1, "w")})})})},
         "Outils[a b In[w x]]"},
        {"a command named like a sub-menu disappears into it",
         {List({SubMenu(10, "Outils", {Command(1, "a")})}), List({Command(1, "Outils")})},
         "Outils[a]"},
        {"a sub-menu flag other than 1 does not merge",
         {List({[] {
              // The flag is changed after building, since SubMenu sets it to 1. With 2 the entry
              // still prints brackets but stays apart from the "Outils" of the second
              // registration.
              Entry e = SubMenu(10, "Outils", {Command(1, "a")});
              e.subMenu = 2;
              return e;
          }()}),
          List({SubMenu(10, "Outils", {Command(1, "b")})})},
         "Outils[a] Outils[b]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case has to clear the lists itself, or it
        // would merge with the entries of the case before.
        MainWindow::ResetMenuCategories();
        // Each inner list is a separate registration, so the cases cover merging across calls as
        // well as within one list.
        for (const MyArray<Entry>& registration : c.registrations)
            MainWindow::AppendMenuCategory(MainWindow::ConfigMenuCategory, registration);
        EXPECT_EQ(Describe(MainWindow::GetMenuCategory(MainWindow::ConfigMenuCategory)), c.expected);
    }
}

TEST_F(MenuCategoriesTest, EachCategoryHasItsListAndHigherValuesGoToTheRoot)
{
    // The numbers are cast to the enumeration to reach values past the named categories: 4 and 7
    // both land in the root list. All entries have order 1, so "root4 root7" follows from the
    // labels.
    const struct {
        uint32_t category;
        const char* label;
    } registrations[] = {{0, "config"}, {1, "main"}, {2, "plugins"}, {3, "help"}, {4, "root4"}, {7, "root7"}};
    for (const auto& r : registrations)
        MainWindow::AppendMenuCategory(static_cast<MainWindow::MenuCategory_t>(r.category), List({Command(1, r.label)}));
    EXPECT_EQ(Describe(MainWindow::GetMenuCategory(MainWindow::ConfigMenuCategory)), "config");
    EXPECT_EQ(Describe(MainWindow::GetMenuCategory(MainWindow::MainPluginMenuCategory)), "main");
    EXPECT_EQ(Describe(MainWindow::GetMenuCategory(MainWindow::PluginsMenuCategory)), "plugins");
    EXPECT_EQ(Describe(MainWindow::GetMenuCategory(MainWindow::HelpMenuCategory)), "help");
    EXPECT_EQ(Describe(MainWindow::GetMenuCategory(MainWindow::RootMenuCategory)), "root4 root7");
    // The addresses are compared, not the contents: an out-of-range category must give the root
    // list itself and not an equal copy.
    EXPECT_EQ(&MainWindow::GetMenuCategory(static_cast<MainWindow::MenuCategory_t>(9)),
              &MainWindow::GetMenuCategory(MainWindow::RootMenuCategory));
}

}  // namespace
