// The action registry: stored action forms, the type choice and the editing of actions.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "Utilities/MyHashTable.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"

namespace {

using ConfigurableWindow::ActionHandlerId;
using ConfigurableWindow::MenuAndToolBar::ActionHandlerManager;
using Data = ConfigurableWindow::TopLevelWindow::ActionCallbackData_t;

using ActionRegistryTest = TopLevelWindowTest;

// Runs the callback of `action`; true when a callback ran.
bool Runs(const Buffer& action)
{
    // An earlier run may already be recorded, so the test is that the list grew during this call,
    // not that it is non-empty.
    const size_t before = testactions::Runs().size();
    ActionHandlerManager::GetCallback(action)(Data(nullptr, nullptr, nullptr, DbId()));
    return testactions::Runs().size() > before;
}

Buffer Bytes(std::initializer_list<uint32_t> words)
{
    // The 100 is room to grow, not a length: a Buffer(100) with nothing written serves below as
    // the empty action.
    Buffer bytes(100);
    for (uint32_t word : words)
        bytes << word;
    return bytes;
}

TEST_F(ActionRegistryTest, StoredFormIsWordIdAndHandlerData)
{
    testactions::Register(-5, "Cible", false);
    const Buffer action = testactions::Action(-5, 77);
    // Four 32-bit words, 16 bytes: the action word, the id (-5 is stored as 0xFFFFFFFB), the
    // handler data's byte count of 4, then the data itself, 77.
    EXPECT_EQ(action, Bytes({0x0127A02B, static_cast<uint32_t>(-5), 4, 77}));

    // Decoding starts from the beginning each time, wherever the read position was left.
    EXPECT_TRUE(Runs(action));
    // The read position can move even on a const buffer. Position 4 lies just past the action
    // word, so a decoder that did not rewind would take the id for the word and find no action.
    action.SetSeekPosition(4);
    EXPECT_TRUE(Runs(action));
    EXPECT_EQ(testactions::Runs(), (std::vector<int32_t>{77, 77}));
}

TEST_F(ActionRegistryTest, UndecodableActionsGiveAnEmptyCallbackAndNoUpdate)
{
    // Registered with an editing function, so a false from Update below comes from the bytes and
    // not from a type that cannot be edited.
    testactions::Register(-26, "Script", true);
    const Buffer good = testactions::Action(-26, 1);
    // The count of 2 matches the two bytes that follow, so the outer form is intact; it is the
    // type's own read of a 32-bit number that runs short.
    Buffer cutInsideHandlerData = Bytes({0x0127A02B, static_cast<uint32_t>(-26), 2});
    cutInsideHandlerData.PushPod(2, "ab");
    struct Case {
        const char* name;
        Buffer action;
    } cases[] = {
        {"empty", Buffer(100)},
        {"another word", Bytes({0x0127A02C, static_cast<uint32_t>(-26), 4, 1})},
        {"unknown type", testactions::Action(-27, 1)},
        {"byte count past the end", Bytes({0x0127A02B, static_cast<uint32_t>(-26), 40, 1})},
        {"cut in the id", Bytes({0x0127A02B})},
        {"data too short for the type", cutInsideHandlerData},
    };
    dialoganswers::CountModals modals;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ActionHandlerManager::GetCallback(c.action).IsEmpty());
        const Buffer before = c.action;
        EXPECT_FALSE(ActionHandlerManager::Update(nullptr, c.action));
        EXPECT_EQ(c.action, before);
    }
    // Undecodable actions are refused silently: neither building the callback nor updating may
    // open a dialog.
    EXPECT_EQ(modals.count, 0);
    EXPECT_TRUE(Runs(good));
}

TEST_F(ActionRegistryTest, UpdateRewritesThroughTheEditingFunctionOnly)
{
    testactions::Register(-26, "Script", true);
    testactions::Register(-19, "Html", false);
    Buffer editable = testactions::Action(-26, 5);
    ASSERT_TRUE(ActionHandlerManager::Update(nullptr, editable));
    // The test type's editing function adds 1000 to the stored number, so 5 becomes 1005 while the
    // word, id and count stay the same.
    EXPECT_EQ(editable, testactions::Action(-26, 1005));

    Buffer fixed = testactions::Action(-19, 5);
    const Buffer before = fixed;
    EXPECT_FALSE(ActionHandlerManager::Update(nullptr, fixed));
    EXPECT_EQ(fixed, before);
}

TEST_F(ActionRegistryTest, SecondRegistrationRaisesAndTheFirstStays)
{
    testactions::Register(-3, "Recherche", false);
    using Table = MyHashTable<ActionHandlerId, ActionHandlerManager::ActionHandlerEntry_t, &ActionHandlerId::HashFunction>;
    // The alias keeps the template's commas out of the macro, which would otherwise split them
    // into separate arguments.
    EXPECT_THROW(testactions::Register(-3, "Autre", true), Table::InvalidParameter);
    Buffer action = testactions::Action(-3, 9);
    EXPECT_FALSE(ActionHandlerManager::Update(nullptr, action));  // the first had no editing function
    EXPECT_TRUE(Runs(action));
}

TEST_F(ActionRegistryTest, CreateNewOffersTheTypesInHashOrder)
{
    for (int32_t id : {-1, -2, -3, -4, -5, -6, -7, -8, -9, -1011, -1019, -1026})
        testactions::Register(id, "type " + std::to_string(id), false);
    std::vector<std::string> offered;
    std::string caption;
    // The creation function writes this tag as its handler data, which is how 31 reaches the
    // stored form checked at the end.
    testactions::NextCreation().tag = 31;
    Buffer action(100);
    bool created = false;
    // Item 10 is the eleventh in hash order: -1019.
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action),
                  dialoganswers::Choose(10, &offered, &caption));
    const std::vector<std::string> expected = {"type -9",    "type -8",    "type -7",   "type -6",
                                               "type -5",    "type -4",    "type -3",   "type -2",
                                               "type -1",    "type -1026", "type -1019", "type -1011"};
    // Row 10 is -1019 in registration order too, so it is this comparison of all the labels that
    // pins the order.
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(caption, "Selection d'une action");
    ASSERT_TRUE(created);
    EXPECT_EQ(action, testactions::Action(-1019, 31));
}

TEST_F(ActionRegistryTest, CreateNewLeavesTheActionAloneWhenNothingIsCreated)
{
    Buffer action = testactions::Action(-8, 3);
    const Buffer before = action;
    {
        dialoganswers::CountModals modals;
        EXPECT_FALSE(ActionHandlerManager::CreateNew(nullptr, action));  // no type at all
        EXPECT_EQ(modals.count, 0);
    }
    testactions::Register(-8, "Freres", false);
    // Starts as true so that the false expected below can only come from the call.
    bool created = true;
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action), dialoganswers::Choose(-1));
    EXPECT_FALSE(created);
    // Cancelling the type choice ends the creation before the type's own creation function is
    // reached.
    EXPECT_EQ(testactions::NextCreation().calls, 0);

    // Now the type is chosen but its creation function refuses: it is called once, and the action
    // must still keep its old bytes.
    testactions::NextCreation().accept = false;
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action), dialoganswers::Choose(0));
    EXPECT_FALSE(created);
    EXPECT_EQ(testactions::NextCreation().calls, 1);
    EXPECT_EQ(action, before);
}

}  // namespace
