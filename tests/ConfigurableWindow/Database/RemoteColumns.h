#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/ConfigurableWindow/Database/GeneratedColumns.h"

// The generated facts of one remote class, specialised per class in its generated
// <Class>Columns.h.
template <class Class>
struct RemoteClass;

// The PostgreSQL statement literal of a value, as the remote classes write it.
template <class T>
std::string PgLiteral(const T& value)
{
    return Literal<T>(value, POSTGRESQL_STATEMENT);
}

// A column of a remote class: literals are PostgreSQL's; it adds the column's SQL type and
// the column's value in a result record.
template <class Class>
struct RemoteColumnCase : TypedColumnCase<Class> {
    std::string sqlType;
    std::function<std::string(const typename Class::CallbackData_t&)> recordValue;
};

// One own query of a remote class, run on a stored row: the empty text when it returns the
// row as stored.
struct RemoteQueryCase {
    std::string name;
    std::function<std::string()> check;
};

template <class Class, class T, class Get, class StaticGet, class Set, class SetDefault, class Modified, class Value>
RemoteColumnCase<Class> MakeRemoteColumnCase(const char* name, uint32_t index, const char* type, const char* defaultText,
                                             const char* sqlType, Get get, StaticGet staticGet, Set set,
                                             SetDefault setDefault, Modified modified, Value recordValue)
{
    return RemoteColumnCase<Class>{
        MakeTypedColumnCase<Class, T>(POSTGRESQL_STATEMENT, name, index, type, defaultText, get, staticGet, set,
                                      setDefault, modified),
        sqlType,
        [recordValue](const typename Class::CallbackData_t& record) { return PgLiteral<T>(recordValue(record)); },
    };
}
