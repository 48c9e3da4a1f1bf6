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
    const MyString text = value.ToDbString(POSTGRESQL_STATEMENT);
    return std::string(text.GetCString(), text.Size());
}

// One column of a remote class, its named members reduced to one shape: values go in as
// sample numbers and come out as statement literals.
template <class Class>
struct RemoteColumnCase {
    std::string name;
    uint32_t index;
    std::string type;
    std::string defaultText;
    std::string sqlType;
    std::function<std::string(const Class&)> get;
    std::function<std::string(const DbId&, const MyString&)> staticGet;
    std::function<void(Class&, int)> set;
    std::function<void(Class&, int)> setDefault;
    std::function<bool(const typename Class::CallbackData_t&)> modified;
    std::function<std::string(const typename Class::CallbackData_t&)> recordValue;
    std::function<std::string(int)> sample;
    // The literal of the value a database text reads as.
    std::function<std::string(const MyString&)> fromText;
    std::function<std::string()> defaultValue;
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
    const std::string defaults(defaultText);
    return RemoteColumnCase<Class>{
        name, index, type, defaultText, sqlType,
        [get](const Class& row) { return PgLiteral<T>(get(row)); },
        [staticGet](const DbId& id, const MyString& db) { return PgLiteral<T>(staticGet(id, db)); },
        [set](Class& row, int k) {
            T value;
            MakeSample(k, value);
            set(row, value);
        },
        [setDefault](Class& row, int k) {
            T value;
            MakeSample(k, value);
            setDefault(row, value);
        },
        modified,
        [recordValue](const typename Class::CallbackData_t& record) { return PgLiteral<T>(recordValue(record)); },
        [](int k) {
            T value;
            MakeSample(k, value);
            return PgLiteral<T>(value);
        },
        [](const MyString& text) {
            T value;
            value.FromDbString(text, POSTGRESQL_STATEMENT);
            return PgLiteral<T>(value);
        },
        [defaults]() {
            T value;
            value.FromDbString(MyString("%s", defaults.c_str()), POSTGRESQL_STATEMENT);
            return PgLiteral<T>(value);
        },
    };
}
