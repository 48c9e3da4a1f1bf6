#include "ConfigurableWindow/src/Database/DataBase.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "Utilities/Callback.h"
#include "Utilities/MyStaticInitialisator.h"

class DataBase::DataBaseFactory : public CallbackHandler {};

namespace {

const uint32_t kDataBaseFactoryId = MyStaticInitialisator::GetUniqueIdentifier();

// The handler has no lock of its own; registrations can come from any thread that builds a
// remote table state while another flushes.
std::recursive_mutex& FlushListLock()
{
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace

void DataBase::ExecuteRows(const MyString& statement, RowReader& reader)
{
    const MyArray<MyArray<result_t>> rows = Execute(statement);
    std::vector<const char*> names;
    std::vector<const char*> values;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyArray<result_t>& row = rows.GetElement(r);
        // The rows of several statements are not told apart: new names start a new statement.
        bool same = r > 0 && names.size() == row.GetSize();
        for (uint32_t i = 0; same && i < row.GetSize(); ++i)
            same = std::strcmp(names[i], row.GetElement(i).name.GetCString()) == 0;
        if (!same) {
            names.clear();
            for (uint32_t i = 0; i < row.GetSize(); ++i)
                names.push_back(row.GetElement(i).name.GetCString());
            reader.Columns(row.GetSize(), names.data());
        }
        values.clear();
        for (uint32_t i = 0; i < row.GetSize(); ++i)
            values.push_back(row.GetElement(i).value.GetCString());
        reader.Row(row.GetSize(), values.data());
    }
}

DataBase::DataBaseFactory& DataBase::GetDefaultFactory()
{
    return MyStaticInitialisator::GetContainer<DataBaseFactory>(kDataBaseFactoryId,
                                                                "DataBase::DataBaseFactory");
}

void DataBase::Flush()
{
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    GetDefaultFactory().TriggerCallbacks(nullptr, false);
}

uint32_t DataBase::RegisterFlushCallback(void (*function)(void* data, void* userData),
                                         void* userData)
{
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    return GetDefaultFactory().RegisterCallback(function, userData);
}

void DataBase::UnregisterFlushCallback(uint32_t number)
{
    std::lock_guard<std::recursive_mutex> guard(FlushListLock());
    GetDefaultFactory().UnregisterCallback(number);
}
