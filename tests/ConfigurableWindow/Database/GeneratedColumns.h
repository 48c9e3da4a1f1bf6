#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DatabaseType.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyString.h"
#include "Utilities/MyTimestamp.h"
#include "Utilities/RelationPath.h"

// Distinct values of each column type, for tests that run over every column of every
// generated class. Sample 1 and sample 2 differ from each other and from the type's
// description default; MyString and Buffer samples carry a quote, so that literals are
// escaped on the way.
inline void MakeSample(int k, MyString& value) { value = MyString("it's sample %d", k); }
inline void MakeSample(int k, Int32& value) { value = Int32(-100 - k); }
inline void MakeSample(int k, Int64& value) { value = Int64(5000000000LL + k); }
inline void MakeSample(int k, Bool& value) { value = Bool(k % 2 == 1); }
inline void MakeSample(int k, DbId& value) { value = DbId(40 + k); }
inline void MakeSample(int k, MyTimestamp& value)
{
    value = MyTimestamp(MyDate(static_cast<uint8_t>(10 + k), 3, 2024), MyHour(12, static_cast<uint8_t>(k), 30));
}
inline void MakeSample(int k, Buffer& value)
{
    value.ClearContent();
    const uint8_t bytes[] = {0x00, static_cast<uint8_t>(k), 0xFF, '\''};
    value.PushPod(sizeof bytes, bytes);
}
template <class Derived, class Number, Number MaxNumber>
void MakeSample(int k, ConfigurableWindow::ConfigurationId<Derived, Number, MaxNumber>& value)
{
    value = Derived::From(static_cast<Number>(7 + k));
}
// Field types with the save-history flag packed in, so that the raw number travels whole.
inline void MakeSample(int k, ConfigurableWindow::FieldType& value)
{
    value = ConfigurableWindow::FieldType::FromRaw(1000000001 + 7 + k);
}

// Relation paths of two steps, the second one followed backward.
inline void MakeSample(int k, ConfigurableWindow::RelationPath& value)
{
    value = ConfigurableWindow::RelationPath();
    value.AddElement(ConfigurableWindow::RelationPathStep_t(ConfigurableWindow::RelationId::From(7 + k), true));
    value.AddElement(ConfigurableWindow::RelationPathStep_t(ConfigurableWindow::RelationId::From(-k), false));
}

// The statement literal of a value in one database's dialect.
template <class T>
std::string Literal(const T& value, DatabaseType_t dialect = SQLITE_STATEMENT)
{
    const MyString text = value.ToDbString(dialect);
    return std::string(text.GetCString(), text.Size());
}

// One column of a generated class, with its named members reduced to one shape: values go
// in as sample numbers and come out as statement literals of the layer's dialect. Each
// layer's case adds its own facts.
template <class Class>
struct TypedColumnCase {
    std::string name;
    uint32_t index;
    std::string type;
    std::string defaultText;
    std::function<std::string(const Class&)> get;
    // Called with the id and the layer's second argument (the cache's key, the remote database name).
    std::function<std::string(const DbId&, const MyString&)> staticGet;
    std::function<void(Class&, int)> set;
    std::function<void(Class&, int)> setDefault;
    std::function<bool(const typename Class::CallbackData_t&)> modified;
    // The literal of sample k.
    std::function<std::string(int)> sample;
    // The literal of the value a database text reads as (FromDbString of the column type).
    std::function<std::string(const MyString&)> fromText;
    // The literal of the value the column's default text reads as.
    std::function<std::string()> defaultValue;
};

template <class Class, class T, class Get, class StaticGet, class Set, class SetDefault, class Modified>
TypedColumnCase<Class> MakeTypedColumnCase(DatabaseType_t dialect, const char* name, uint32_t index,
                                           const char* type, const char* defaultText, Get get,
                                           StaticGet staticGet, Set set, SetDefault setDefault,
                                           Modified modified)
{
    const std::string defaults(defaultText);
    return TypedColumnCase<Class>{
        name,
        index,
        type,
        defaultText,
        [get, dialect](const Class& row) { return Literal<T>(get(row), dialect); },
        [staticGet, dialect](const DbId& id, const MyString& second) {
            return Literal<T>(staticGet(id, second), dialect);
        },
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
        [dialect](int k) {
            T value;
            MakeSample(k, value);
            return Literal<T>(value, dialect);
        },
        [dialect](const MyString& text) {
            T value;
            value.FromDbString(text, dialect);
            return Literal<T>(value, dialect);
        },
        [defaults, dialect]() {
            T value;
            value.FromDbString(MyString("%s", defaults.c_str()), dialect);
            return Literal<T>(value, dialect);
        },
    };
}

// A column of a local cache class: literals are SQLite's.
template <class Class>
struct ColumnCase : TypedColumnCase<Class> {
    bool blob;
};

template <class Class, class T, class Get, class StaticGet, class Set, class SetDefault, class Modified>
ColumnCase<Class> MakeColumnCase(const char* name, uint32_t index, const char* type, const char* defaultText,
                                 bool blob, Get get, StaticGet staticGet, Set set, SetDefault setDefault,
                                 Modified modified)
{
    return ColumnCase<Class>{
        MakeTypedColumnCase<Class, T>(SQLITE_STATEMENT, name, index, type, defaultText, get, staticGet, set,
                                      setDefault, modified),
        blob,
    };
}

// Specialised for every generated class by its generated <Class>Columns.h.
template <class Class>
struct GeneratedClass;
