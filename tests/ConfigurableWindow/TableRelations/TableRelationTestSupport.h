/*
 * Writes table types, relation types, records and links through their database facades, so that a
 * test can set up a configuration in a few calls. The row builders save first and then return the
 * DbId read back from the facade, which later calls take as a record, a link end or the row to
 * remove. Plain integers go in and are wrapped by the short conversion helpers. Removals works on
 * the other side: while it lives it listens to the record accesses of the given tables and keeps
 * the order of announced removals for comparison.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"

namespace relations_test {

using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationType;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableRelation;

inline TableId T(int32_t id)
{
    return TableId::From(id);
}
inline RelationId R(int32_t id)
{
    return RelationId::From(id);
}
// Copies by length and not up to a terminator, so a zero byte inside the text is kept.
inline std::string S(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}
inline std::vector<int32_t> Numbers(const MyArray<RelationId>& ids)
{
    std::vector<int32_t> numbers;
    for (uint32_t i = 0; i < ids.GetSize(); ++i)
        numbers.push_back(ids.GetElement(i).Val());
    return numbers;
}

// Rows written through the facades, as the designer's tools and the synchronisation write
// them (whichever mode the program runs in).
inline DbId TableRow(int32_t id, const char* name, int32_t displayOrder = 0)
{
    ConfigurableWindowTableTypeAccess row;
    row.SetTableId(T(id));
    // The name goes in as an argument of "%s", so a percent sign in it is plain text.
    row.SetName(MyString("%s", name));
    row.SetDisplayOrder(Int32(displayOrder));
    row.Save(true);
    return row.GetConfigurableWindowTableTypeID();
}
inline DbId RelationRow(int32_t id, const RelationType& type, int32_t from, int32_t to, const char* fromName = "",
                        const char* toName = "")
{
    ConfigurableWindowRelationTypeAccess row;
    row.SetRelationId(R(id));
    row.SetRelationType(type);
    row.SetTable1Id(T(from));
    row.SetTable2Id(T(to));
    row.SetRelationFromName(MyString("%s", fromName));
    row.SetRelationToName(MyString("%s", toName));
    row.Save(true);
    return row.GetConfigurableWindowRelationTypeID();
}
inline DbId Record(int32_t table)
{
    ConfigurableWindowTableDataAccess head;
    head.SetTableId(T(table));
    head.Save(true);
    return head.GetConfigurableWindowTableDataID();
}
// A quiet link (local mode) is written past the listeners, the registry's link upkeep
// included: links the relation's rules would not leave, as an older database may hold them.
inline DbId Link(int32_t relation, const DbId& from, const DbId& to, bool quiet = false)
{
    ConfigurableWindowRelationDataAccess link(DbId(DbId::NEW_ID), quiet);
    link.SetRelationId(R(relation));
    link.SetTable1(from);
    link.SetTable2(to);
    link.Save(true);
    return link.GetConfigurableWindowRelationDataID();
}
inline void RemoveTableRow(const DbId& row)
{
    ConfigurableWindowTableTypeAccess(row).Remove();
}
inline void RemoveRelationRow(const DbId& row)
{
    ConfigurableWindowRelationTypeAccess(row).Remove();
}
// Describes a relation that has no stored row: the relation id is zero and the row id is NEW_ID.
inline TableRelation::Dependency_t Dependency(const RelationType& type, int32_t from, int32_t to, const char* fromName = "",
                                              const char* toName = "")
{
    return TableRelation::Dependency_t{MyString("%s", fromName), MyString("%s", toName), RelationId::Zero(),
                                       DbId(DbId::NEW_ID), type, T(from), T(to)};
}

// The records a table's record accesses announce as about to be removed (kind 2), in order;
// with `veto`, the removal of that record is refused.
class Removals {
public:
    explicit Removals(std::vector<int32_t> tables) : tables(std::move(tables))
    {
        // The parameter of the same name has been moved from by now, so the loop must read the
        // member. One number is stored per table, at the table's own position.
        for (int32_t table : this->tables)
            numbers.push_back(ConfigurableWindowDataAccess::RegisterClassCallback(T(table), &Heard, this));
    }
    // Pairs tables[i] with numbers[i], which holds because the constructor fills both in the same
    // order. The registration carries this object's address, so the object must stay in place
    // until here.
    ~Removals()
    {
        for (size_t i = 0; i < tables.size(); ++i)
            ConfigurableWindowDataAccess::UnregisterClassCallback(T(tables[i]), numbers[i]);
    }
    std::vector<int32_t> order;
    int32_t veto = -1;

private:
    static void Heard(void* data, void* self)
    {
        const auto& record = *static_cast<const ConfigurableWindowDataAccess::CallbackData_t*>(data);
        auto& removals = *static_cast<Removals*>(self);
        if (record.kind != 2)
            return;
        // The refusal comes before the push, so a vetoed record does not appear in the order.
        if (record.id.GetId() == removals.veto)
            throw MyException("Test", "Veto", "refused");
        removals.order.push_back(record.id.GetId());
    }
    std::vector<int32_t> tables;
    std::vector<uint32_t> numbers;
};

}  // namespace relations_test
