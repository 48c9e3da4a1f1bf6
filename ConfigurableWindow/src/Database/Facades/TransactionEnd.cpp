#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/TransactionStatements.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

namespace TransactionEnd {

// Outside the anonymous namespace: Ending::Lists, which holds it, has external linkage.
struct Effect {
    const void* owner;
    std::function<void()> run;
    // Its place among the effects of the transaction, for its savepoints.
    uint64_t order = 0;
};

// A savepoint of the open transaction: the effects added since have an order from `order` on.
struct Mark {
    std::string name;
    uint64_t order;
};

struct Ending::Lists {
    std::vector<Effect> afterCommit;
    std::vector<Effect> afterRollback;
    std::vector<Mark> marks;
};

namespace {

thread_local bool open = false;
thread_local Ending::Lists current;
// The lists an end took, while it holds them: Forget reaches them too.
thread_local std::vector<Ending::Lists*> taken;
thread_local uint64_t nextOrder = 0;

void RunLogged(const std::function<void()>& effect) noexcept
{
    try {
        effect();
    } catch (const MyException& error) {
        MyException::Log("TransactionEnd", MyException::ERROR,
                         MyString("An effect of a transaction's end failed: %s", error.GetDescription().GetCString()));
    } catch (const std::exception& error) {
        MyException::Log("TransactionEnd", MyException::ERROR,
                         MyString("An effect of a transaction's end failed: %s", error.what()));
    } catch (...) {
        MyException::Log("TransactionEnd", MyException::ERROR, MyString("%s", "An effect of a transaction's end failed"));
    }
}

void RemoveOwned(std::vector<Effect>& effects, const void* owner) noexcept
{
    effects.erase(std::remove_if(effects.begin(), effects.end(),
                                 [owner](const Effect& effect) { return effect.owner == owner; }),
                  effects.end());
}

void Release(Ending::Lists* lists) noexcept
{
    taken.erase(std::remove(taken.begin(), taken.end(), lists), taken.end());
}

// Each effect is taken off before it runs: an effect may make an owner forget (one it
// destroys), and what that owner added does not run.
void RunAll(std::vector<Effect>& effects) noexcept
{
    while (!effects.empty()) {
        const std::function<void()> effect = std::move(effects.front().run);
        effects.erase(effects.begin());
        RunLogged(effect);
    }
}

}  // namespace

bool IsOpen() noexcept
{
    return open;
}

void AfterCommit(const void* owner, std::function<void()> effect)
{
    if (!open) {
        RunLogged(effect);
        return;
    }
    current.afterCommit.push_back(Effect{owner, std::move(effect), nextOrder++});
}

void AfterRollback(const void* owner, std::function<void()> effect)
{
    if (open)
        current.afterRollback.push_back(Effect{owner, std::move(effect), nextOrder++});
}

void Forget(const void* owner) noexcept
{
    RemoveOwned(current.afterCommit, owner);
    RemoveOwned(current.afterRollback, owner);
    for (Ending::Lists* lists : taken) {
        RemoveOwned(lists->afterCommit, owner);
        RemoveOwned(lists->afterRollback, owner);
    }
}

namespace {

// The last savepoint of that name, or the marks' end.
std::vector<Mark>::iterator FindMark(const std::string& name)
{
    for (auto mark = current.marks.end(); mark != current.marks.begin();) {
        --mark;
        if (TransactionStatements::SameName(mark->name, name))
            return mark;
    }
    return current.marks.end();
}

// Moves the effects of `from` added since `order` to the end of `to`.
void TakeSince(std::vector<Effect>& from, uint64_t order, std::vector<Effect>& to)
{
    const auto since = std::stable_partition(from.begin(), from.end(),
                                             [order](const Effect& effect) { return effect.order < order; });
    to.insert(to.end(), std::make_move_iterator(since), std::make_move_iterator(from.end()));
    from.erase(since, from.end());
}

}  // namespace

void Savepoint(const std::string& name)
{
    if (open)
        current.marks.push_back(Mark{name, nextOrder});
}

void RolledBackTo(const std::string& name) noexcept
{
    if (!open)
        return;
    const auto mark = FindMark(name);
    if (mark == current.marks.end())
        return;
    const uint64_t order = mark->order;
    // The savepoint stays, as the engines keep it; those after it are gone.
    current.marks.erase(mark + 1, current.marks.end());
    Ending::Lists undone;
    try {
        TakeSince(current.afterRollback, order, undone.afterRollback);
        TakeSince(current.afterCommit, order, undone.afterCommit);
    } catch (...) {
        MyException::Log("TransactionEnd", MyException::ERROR,
                         MyString("%s", "The effects waiting for a rollback to a savepoint were lost"));
    }
    undone.afterCommit.clear();
    taken.push_back(&undone);
    RunAll(undone.afterRollback);
    Release(&undone);
}

void Released(const std::string& name) noexcept
{
    if (!open)
        return;
    const auto mark = FindMark(name);
    if (mark != current.marks.end())
        current.marks.erase(mark, current.marks.end());
}

void Began() noexcept
{
    open = true;
}

void RolledBack() noexcept
{
    if (!open)
        return;
    Ending ending;
    ending.RolledBack();
}

Ending::Ending() noexcept
{
    if (!open)
        return;
    try {
        lists = std::make_unique<Lists>(std::move(current));
        taken.push_back(lists.get());
    } catch (...) {
        // Out of memory: what waited is lost with the lists, logged.
        lists.reset();
        MyException::Log("TransactionEnd", MyException::ERROR,
                         MyString("%s", "The effects waiting for a transaction's end were lost"));
    }
    current = Lists();
    open = false;
}

Ending::~Ending()
{
    if (lists)
        Release(lists.get());
}

namespace {

// Runs `ran` of the lists an end took and drops the other, then lets them go.
void Finish(std::unique_ptr<Ending::Lists>& lists, std::vector<Effect> Ending::Lists::*ran,
            std::vector<Effect> Ending::Lists::*dropped) noexcept
{
    if (!lists)
        return;
    ((*lists).*dropped).clear();
    RunAll((*lists).*ran);
    Release(lists.get());
    lists.reset();
}

}  // namespace

void Ending::Committed() noexcept
{
    Finish(lists, &Lists::afterCommit, &Lists::afterRollback);
}

void Ending::RolledBack() noexcept
{
    Finish(lists, &Lists::afterRollback, &Lists::afterCommit);
}

void Ending::StillOpen() noexcept
{
    if (!lists)
        return;
    Release(lists.get());
    current = std::move(*lists);
    lists.reset();
    open = true;
}

}  // namespace TransactionEnd
