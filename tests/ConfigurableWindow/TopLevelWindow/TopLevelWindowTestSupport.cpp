/*
 * Backs the test action types with state shared by the whole process: creating an action reads
 * NextCreation, running one appends to Runs, and the fixture's SetUp resets both so that one
 * test's values do not reach the next.
 */
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"

#include "Utilities/MyString.h"

namespace testactions {

using ConfigurableWindow::ActionHandlerId;
using ConfigurableWindow::MenuAndToolBar::ActionHandlerManager;
using Data = ConfigurableWindow::TopLevelWindow::ActionCallbackData_t;

std::vector<int32_t>& Runs()
{
    static std::vector<int32_t> runs;
    return runs;
}

Creation_t& NextCreation()
{
    static Creation_t creation;
    return creation;
}

namespace {

void Run(const Data&, int32_t& tag)
{
    Runs().push_back(tag);
}

Callback<Data> Factory(const Buffer& data)
{
    int32_t tag = 0;
    data >> tag;
    return Callback<Data>(&Run, tag);
}

bool Create(wxWindow*, Buffer& data)
{
    // Counted before the accept check, so a refused creation still shows in calls though it writes
    // no tag.
    ++NextCreation().calls;
    if (!NextCreation().accept)
        return false;
    data << NextCreation().tag;
    return true;
}

bool Edit(wxWindow*, Buffer& data)
{
    int32_t tag = 0;
    data >> tag;
    Buffer edited(100);
    // The sum is taken before the write, and the new buffer then replaces the old content: tag 5
    // becomes 1005 alone.
    edited << tag + 1000;
    data = edited;
    return true;
}

}  // namespace

void Register(int32_t id, const std::string& name, bool editable)
{
    // The name goes through "%s" so that a percent sign in it is not read as a format.
    ActionHandlerManager::RegisterActionHandler(ActionHandlerId::From(id), MyString("%s", name.c_str()), &Factory,
                                                &Create, editable ? &Edit : nullptr);
}

Buffer Action(int32_t id, int32_t tag)
{
    Buffer data(100);
    data << tag;
    return ActionHandlerManager::MakeStoredForm(ActionHandlerId::From(id), data);
}

}  // namespace testactions

void TopLevelWindowTest::SetUp()
{
    FacadeTest::SetUp();
    testactions::Runs().clear();
    // Back to accepting, with tag 0 and no calls counted.
    testactions::NextCreation() = testactions::Creation_t();
}
