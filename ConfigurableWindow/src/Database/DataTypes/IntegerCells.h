#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"

// The cells of a query result read from SQLite's integers directly, for the value types whose
// FromDbString gives an integer's text form the same value (32-bit, clamped): the text form
// costs two conversions and a parse per cell. Each Read is true with `out` set, or false with
// `out` untouched when the caller must take the text form: a cell that holds no integer, a
// type without a direct form, or a value whose text form means more (the local ids -1 and -2
// of DbId).
namespace IntegerCells {

using RowResult = SQLiteDataBase::PreparedStatement::RowResult;

inline int32_t Clamp32(int64_t number)
{
    return static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
}

template <class T>
inline bool Read(const RowResult&, uint32_t, T&)
{
    return false;
}

inline bool Read(const RowResult& row, uint32_t column, DbId& out)
{
    int64_t number;
    if (!row.GetIntegerArg(column, number))
        return false;
    const int32_t id = Clamp32(number);
    if (id == DbId::NEW_ID || id == DbId::INVALID_ID)
        return false;
    out = DbId(id, 0);
    return true;
}

inline bool Read(const RowResult& row, uint32_t column, Int32& out)
{
    int64_t number;
    if (!row.GetIntegerArg(column, number))
        return false;
    out = Int32(Clamp32(number));
    return true;
}

// The signed identifiers (FieldType keeps its own form: its number carries a flag).
template <class Id>
    requires(std::is_base_of_v<ConfigurableWindow::IdentifierValue<Id, int32_t>, Id> &&
             !std::is_same_v<Id, ConfigurableWindow::FieldType>)
inline bool Read(const RowResult& row, uint32_t column, Id& out)
{
    int64_t number;
    if (!row.GetIntegerArg(column, number))
        return false;
    out = Id::From(Clamp32(number));
    return true;
}

}  // namespace IntegerCells
