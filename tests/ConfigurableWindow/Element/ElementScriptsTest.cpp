// Scripts around the tree's notifications, run by the real interpreter outside administrator
// mode; a script module records what each script saw.

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Lua/LuaPool.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"

namespace {

using namespace elementtest;
using CW::LuaManager;

// Checks which scripts run around a notification, in which order, and what becomes of the
// interpreters they borrow. A test writes scripts into the records of a small tree, opens the
// window on it and fires a trigger at the root. Scripts and the hooks of the test entries add to
// the same calls list, each line led by the name of its element, so one comparison shows how they
// interleave. Each tree is built before Open, and calls is cleared between triggers that are
// checked apart.
class ElementScripts : public ElementTreeTest {
protected:
    void SetUp() override
    {
        ElementTreeTest::SetUp();
        RegisterTraceModule();
    }

    // A record named `name` whose value-change scripts trace "pre"/"post" with the edition flag.
    static Buffer Traced(const char* name, const char* pre = nullptr)
    {
        Blob blob;
        blob.record.name = MyString("%s", name);
        blob.record.pre_value_change_script =
            MyString("%s", pre != nullptr ? pre : "Trace('pre ' .. tostring(in_element_edition))");
        // tostring is needed because Lua cannot join a boolean to a string.
        blob.record.post_value_change_script = MyString("Trace('post ' .. tostring(in_element_edition))");
        blob.record.pre_entry_change_script = MyString("Trace('entry pre')");
        blob.record.post_entry_change_script = MyString("Trace('entry post')");
        return blob.Write();
    }

    // Sends the field's own path, table, storage type and sub-table, so the notification matches
    // the field and its hook is called.
    void Change(TestEntry& field)
    {
        window->OnTriggerElementChange(field.GetField().path, field.GetField().tableId,
                                       field.GetHandledEntryStorageType(), field.GetField().subTableId,
                                       field.GetField().subTableIndex);
    }

    static uint32_t Managers() { return LuaManager::Pool::Get().GetNbManagers(); }
};

TEST_F(ElementScripts, ValueAndEntryScriptsNestAroundTheHooks)
{
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, Traced("s"));
    AddEntry(box, 0, Traced("e"));
    Open();
    auto& field = *static_cast<TestEntry*>(window->GetChild(0)->GetChild(0));

    Change(field);
    EXPECT_EQ(calls, (std::vector<std::string>{"s:pre false", "e:pre false", "e:ChangeEntry", "e:post false",
                                               "s:post false"}));
    calls.clear();
    // The flag belongs to the element: the entry's scripts now see true, while those of the box
    // around it still see false.
    field.EnterElementEdition();
    Change(field);
    field.LeaveElementEdition();
    EXPECT_EQ(calls, (std::vector<std::string>{"s:pre false", "e:pre true", "e:ChangeEntry", "e:post true",
                                               "s:post false"}));
    calls.clear();
    // A change of another field still runs every script, and reaches no hook.
    window->OnTriggerElementChange(CW::RelationPath(), CW::TableId::From(99), field.GetHandledEntryStorageType(),
                                   CW::SubTableId::From(0), CW::SubTableIndex::From(0));
    EXPECT_EQ(calls, (std::vector<std::string>{"s:pre false", "e:pre false", "e:post false", "s:post false"}));
    calls.clear();
    window->OnTriggerChangeEntry(CW::RelationPath(), TestTable());
    EXPECT_EQ(calls, (std::vector<std::string>{"s:entry pre", "e:entry pre", "e:ChangeEntry", "e:entry post",
                                               "s:entry post"}));
}

TEST_F(ElementScripts, AFailingPreScriptStopsTheTriggerAndGivesTheManagerBack)
{
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, Traced("s"));
    AddEntry(box, 0, Traced("e", "error('boom')"));
    Open();
    auto& field = *static_cast<TestEntry*>(window->GetChild(0)->GetChild(0));
    EXPECT_THROW(Change(field), Lua::ScriptError);
    // The box's pre script had run when the entry's raised. After that neither the hook nor a post
    // script runs, not even the box's.
    EXPECT_EQ(calls, (std::vector<std::string>{"s:pre false"}));
    // Counted after a first failure, when the pool already holds the managers this nesting needs.
    // Had one stayed borrowed, the second run would have had to add another.
    const uint32_t managers = Managers();
    calls.clear();
    EXPECT_THROW(Change(field), Lua::ScriptError);
    EXPECT_EQ(Managers(), managers);  // reused: none stayed borrowed
}

TEST_F(ElementScripts, EmptyScriptsBorrowNoManager)
{
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, Named("s"));
    AddEntry(box, 0, Named("e"));
    Open();
    auto& field = *static_cast<TestEntry*>(window->GetChild(0)->GetChild(0));
    Change(field);
    window->OnTriggerChangeEntry(CW::RelationPath(), TestTable());
    window->CreationPre();
    EXPECT_EQ(calls, (std::vector<std::string>{"e:ChangeEntry", "e:ChangeEntry", "e:OnCreationPre"}));
    // Three triggers passed through the tree without a manager being made, so an empty script is
    // skipped before the pool is asked for one.
    EXPECT_EQ(Managers(), 0u);
}

TEST_F(ElementScripts, ASearchScriptReplacesItsSubtreesCriteria)
{
    Blob searching;
    searching.record.name = MyString("s");
    searching.record.search_criteria_script = MyString("Trace('criteria ' .. search_criterions_id)");
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, searching.Write());
    AddEntry(box, 0, Named("e1"));
    AddEntry(box, 1, Named("e2"));
    const DbId other = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 1, Named("o"));
    AddEntry(other, 0, Named("e3"));
    Open();
    CW::SearchCriterions criterions(TestTable());
    window->GetSearchCriterions(criterions, CW::RelationPath());
    // The two entries under the scripted box are not asked for criteria, since its script stands
    // in for them; the entry under the other box is asked as usual.
    EXPECT_EQ(calls, (std::vector<std::string>{"s:criteria 0", "e3:OnGetSearchCriterions"}));
}

TEST_F(ElementScripts, CreationScriptsRunOnTheRootOnly)
{
    Blob root;
    root.record.name = MyString("root");
    root.record.pre_creation_script = MyString("Trace('creation pre')");
    root.record.post_creation_script = MyString("Trace('creation post')");
    {
        // The root's configuration lives in the row of the view itself, and has to be saved before
        // Open reads it.
        ConfigurableWindowWindowEntryAccess row(entry);
        row.SetDisplayData(root.Write());
        row.Save(true);
    }
    Blob child;
    child.record.name = MyString("s");
    child.record.pre_creation_script = MyString("Trace('never')");
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, child.Write());
    AddEntry(box, 0, Named("e"));
    Open();
    window->CreationPre();
    window->CreationPost();
    // The child's script is not in the list although its record holds one. The root's pre script
    // comes before the hook of the entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"root:creation pre", "e:OnCreationPre", "root:creation post"}));
}

}  // namespace
