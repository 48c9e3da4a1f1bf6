/*
 * Builds parameters in memory and writes subsets to the database for the tests to read back. Store
 * turns a list into bytes and saves a head record, then a text record that carries the head's id.
 * ConfigurableSet sees such a record only when it loads, so a test stores first and then makes the
 * first call that reads. The parameter builders start from an unset parameter and fill the one
 * member that matches their type.
 */
#pragma once

// What the configurable-set tests of both modes share: parameters, declarations and subsets
// stored as the editing dialog stores them, through the facades of the mode in force.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ConfigurableWindow/src/Configuration/ConfigurableSet.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "Utilities/Base64.h"

namespace ConfigurableSetSupport {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::ConfigurableSet;
using ConfigurableWindow::ConfigurableSetEntryId;
using ConfigurableWindow::ConfigurableSetId;
using ConfigurableWindow::ConfigurableSetSubsetId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Parameter = ConfigurableSet::Parameter_t;

inline ConfigurableSetId Set(int32_t s) { return ConfigurableSetId::From(s); }
inline ConfigurableSetSubsetId Subset(int32_t s) { return ConfigurableSetSubsetId::From(s); }
inline ConfigurableSetEntryId Entry(uint32_t e) { return ConfigurableSetEntryId::From(e); }
inline MyArray<uint32_t> Types(std::initializer_list<uint32_t> types)
{
    MyArray<uint32_t> array;
    for (uint32_t t : types)
        array.AddElement(t);
    return array;
}
// Single letters counted up from 'A': a count of 3 gives "A", "B" and "C".
inline MyArray<MyString> Names(uint32_t count)
{
    MyArray<MyString> names;
    for (uint32_t i = 0; i < count; ++i)
        names.AddElement(MyString("%c", 'A' + static_cast<int>(i)));
    return names;
}

inline Parameter TableParameter(int32_t table)
{
    Parameter p = Parameter::Unset(ConfigurableSet::TableParameter);
    p.table = TableId::From(table);
    return p;
}
// The path is empty and the sub-table is always 0, so two field parameters differ only by table
// and index.
inline Parameter FieldParameter(int32_t table, uint32_t index)
{
    Parameter p = Parameter::Unset(ConfigurableSet::FieldParameter);
    p.field = Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, TableId::From(table),
                                          SubTableId::From(0), SubTableIndex::From(index));
    return p;
}
// The first three arguments of the DbId are fixed; entries differ only by the three numbers given.
inline Parameter EntryParameter(int64_t bv, int64_t cid, int32_t ceid)
{
    Parameter p = Parameter::Unset(ConfigurableSet::TableEntryParameter);
    p.tableEntry = DbSyncDbId(DbId(false, -1, 0, bv, cid, ceid));
    return p;
}

// A stored subset, as the editing dialog stores it: a record of table -1020 with five texts
// in sub-table -1. `encoded` replaces the Base64 text of the list when given.
inline DbId Store(int32_t set, int32_t subset, const char* setName, const char* subsetName,
                   const MyArray<Parameter>& list, const char* encoded = nullptr)
{
    Buffer bytes;
    ConfigurableSet::SerialiseList(list, bytes);
    ConfigurableWindowTableDataAccess head;
    head.SetTableId(ConfigurableSet::TABLE_ID);
    // Saved before the text record is filled, because that record takes the id of this one.
    head.Save(true);
    ConfigurableWindowTableDataTextAccessImpl text;
    text.SetTableDataID(head.GetConfigurableWindowTableDataID());
    text.SetTableId(ConfigurableSet::TABLE_ID);
    text.SetSubTableId(SubTableId::From(-1));
    // The position is the sub-table index under which each text is stored: 0 set, 1 subset, 2 set
    // name, 3 subset name, 4 list. The numbers are stored as decimal text.
    const MyString fields[] = {MyString("%d", set), MyString("%d", subset), MyString("%s", setName),
                               MyString("%s", subsetName),
                               encoded ? MyString("%s", encoded) : Base64::Encode(bytes)};
    for (uint32_t i = 0; i < 5; ++i)
        text.SetTextEntries(fields[i], SubTableIndex::From(i));
    text.Save(true);
    return head.GetConfigurableWindowTableDataID();
}
inline MyArray<Parameter> List(std::initializer_list<Parameter> parameters)
{
    MyArray<Parameter> list;
    for (const Parameter& p : parameters)
        list.AddElement(p);
    return list;
}
// Reads through GetParameters, so the types are those of the list after its alignment with a
// declaration.
inline std::vector<uint32_t> TypesOf(int32_t set, int32_t subset)
{
    std::vector<uint32_t> types;
    const auto& list = ConfigurableSet::GetParameters(Set(set), Subset(subset));
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        types.push_back(list.GetElement(i).parameterType);
    return types;
}

}  // namespace ConfigurableSetSupport
