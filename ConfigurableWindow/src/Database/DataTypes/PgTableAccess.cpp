/*
 * Keeps one shared list of builders, which each builder joins in its constructor and leaves in its
 * destructor, so that the end of a transaction can reach the builders of one database by name.
 * Both walks over that list copy the matching pointers under its lock, then call the builders'
 * virtual methods once the lock is released. The rest sorts row ids into states by their local
 * part and words the trace lines added to exceptions.
 */
#include "ConfigurableWindow/src/Database/DataTypes/PgTableAccess.h"

#include <algorithm>
#include <exception>

#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {
const uint32_t kBuilderListId = MyStaticInitialisator::GetUniqueIdentifier();
const MyString kBuilderListName("%s", "PgTableAccess::BuilderList");
// The product name under which the remote databases are registered.
const MyString kProductName("%s", "Tulvo");

}  // namespace

// The pointers are not owned; `lock` guards the vector only, not the builders it points to.
struct PgTableAccess::BuilderBase::BuilderList {
    std::mutex lock;
    std::vector<BuilderBase*> builders;
};

PgTableAccess::State PgTableAccess::StateOf(const DbId& id)
{
    // The order of the tests matters: an id with normal part 42 whose synchronised local id is
    // still NEW_ID gives Stored, where the reverse order would give New.
    int32_t local;
    if (id.HasNormal())
        local = id.GetId();
    else if (id.HasDbSyncFK())
        local = id.GetLocalId();
    else
        throw DbId::InvalidData("operator==", "Not allowed on invalid type");
    if (local == DbId::NEW_ID)
        return State::New;
    if (local == DbId::INVALID_ID)
        return State::Deleted;
    return State::Stored;
}

// `ending` is used in the last case only and follows the operation directly, so it brings its own
// separator: " : Unknown error" gives "Class::Save : Unknown error".
void PgTableAccess::Trace(const MyException& e, const char* className, const char* operation, const char* ending)
{
    // A user's No is an answer, not an unknown error: its trace says what it is, as a failure
    // whose kind the engine knows names that kind.
    if (dynamic_cast<const PostgresqlDataBase::Refused*>(&e) != nullptr)
        e.AddDebugInformation(MyString("%s::%s : Refused by the user", className, operation));
    else if (const auto* failure = dynamic_cast<const DataBase::Failure*>(&e))
        e.AddDebugInformation(
            MyString("%s::%s : %s", className, operation, DataBase::Failure::WordsFor(failure->GetKind()).logged));
    else
        e.AddDebugInformation(MyString("%s::%s%s", className, operation, ending));
}

PgTableAccess::BuilderBase::BuilderList& PgTableAccess::BuilderBase::GetBuilderList()
{
    return MyStaticInitialisator::GetContainer<BuilderList>(kBuilderListId, kBuilderListName);
}

void PgTableAccess::BuilderBase::RequireLists()
{
    DataBase::RequireFlushList();
    GetBuilderList();
}

PgTableAccess::BuilderBase::BuilderBase(const MyString& databaseName) : databaseName(databaseName)
{
    BuilderList& list = GetBuilderList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.builders.push_back(this);
}

PgTableAccess::BuilderBase::~BuilderBase()
{
    if (!MyStaticInitialisator::IsAvailable())
        return;
    // An exception leaving a destructor would end the program, so a failure to reach or lock the
    // list stops here.
    try {
        BuilderList& list = GetBuilderList();
        std::lock_guard<std::mutex> guard(list.lock);
        list.builders.erase(std::remove(list.builders.begin(), list.builders.end(), this), list.builders.end());
    } catch (...) {
        // The list is gone with the registry; nothing to leave.
    }
}

PostgresqlDataBase& PgTableAccess::BuilderBase::GetDatabase()
{
    // When GetInstance raises, the pointer stays null and the next call tries again.
    if (database == nullptr)
        database = &PostgresqlDataBase::GetInstance(kProductName, databaseName);
    return *database;
}

void PgTableAccess::ResynchroniseAfterRollback(const MyString& databaseName)
{
    // The list's mutex is not recursive: a builder made or destroyed during a reload locks it
    // again, which would deadlock if this walk still held it.
    std::vector<BuilderBase*> concerned;
    {
        BuilderBase::BuilderList& list = BuilderBase::GetBuilderList();
        std::lock_guard<std::mutex> guard(list.lock);
        for (BuilderBase* builder : list.builders)
            if (builder->databaseName == databaseName)
                concerned.push_back(builder);
    }
    std::exception_ptr first;
    for (BuilderBase* builder : concerned) {
        try {
            builder->ReloadAfterRollback();
        } catch (...) {
            // With three builders of which the second and third fail, all three are visited and
            // only the second's exception is raised.
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void PgTableAccess::SettleTransaction(const MyString& databaseName) noexcept
{
    try {
        std::vector<BuilderBase*> concerned;
        {
            BuilderBase::BuilderList& list = BuilderBase::GetBuilderList();
            std::lock_guard<std::mutex> guard(list.lock);
            for (BuilderBase* builder : list.builders)
                if (builder->databaseName == databaseName)
                    concerned.push_back(builder);
        }
        for (BuilderBase* builder : concerned)
            builder->ForgetStoredBefore();
    } catch (...) {
        // Only a rollback reads what is kept, and it reads the rows again first.
    }
}
