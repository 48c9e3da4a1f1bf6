#include "ConfigurableWindow/src/Database/DataBase.h"

#include <atomic>
#include <charconv>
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

const char* const* DataBase::Cells::GetTexts() const
{
    uint32_t length = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        m_texts[i] = GetText(i, length);
    return m_texts.data();
}

bool DataBase::Cells::GetInteger(uint32_t column, int64_t& value) const
{
    uint32_t length = 0;
    const char* text = GetText(column, length);
    return ReadInteger(text, length, value);
}

void DataBase::RowReader::Row(uint32_t, const char* const*) {}

void DataBase::RowReader::ReadRow(const Cells& cells)
{
    Row(cells.GetCount(), cells.GetTexts());
}

namespace {

// The cells of one row of Execute's result.
class ArrayCells : public DataBase::Cells {
public:
    explicit ArrayCells(const MyArray<DataBase::result_t>& row) : Cells(row.GetSize()), m_row(row) {}

    const char* GetText(uint32_t column, uint32_t& length) const override
    {
        const MyString& value = m_row.GetElement(column).value;
        length = static_cast<uint32_t>(std::strlen(value.GetCString()));
        return value.GetCString();
    }

private:
    const MyArray<DataBase::result_t>& m_row;
};

}  // namespace

bool DataBase::ReadInteger(const char* text, uint32_t length, int64_t& value)
{
    int64_t read = 0;
    const std::from_chars_result result = std::from_chars(text, text + length, read);
    if (result.ec != std::errc() || result.ptr != text + length)
        return false;
    value = read;
    return true;
}

void DataBase::ExecuteRows(const MyString& statement, RowReader& reader)
{
    const MyArray<MyArray<result_t>> rows = Execute(statement);
    std::vector<const char*> names;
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
        reader.ReadRow(ArrayCells(row));
    }
}

DataBase::DataBaseFactory& DataBase::GetDefaultFactory()
{
    return MyStaticInitialisator::GetContainer<DataBaseFactory>(kDataBaseFactoryId,
                                                                "DataBase::DataBaseFactory");
}

namespace {

std::atomic<DataBase::RowHold_t> rowHold{nullptr};

}  // namespace

void DataBase::SetRowHold(RowHold_t hold)
{
    rowHold.store(hold);
}

bool DataBase::HoldsRow(const char* table, const DbId& row)
{
    const RowHold_t hold = rowHold.load();
    return hold != nullptr && hold(table, row);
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
