// The links of records along the relations: deleting a record with what depends on it,
// deleting a link, and keeping the links within their relation's rules as they are written.

#include <unordered_set>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configuration/TableRelationBuilder.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeReference.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"

namespace ConfigurableWindow {

struct TableRelation::RemovedLinks {
    std::unordered_set<int32_t> ids;
    // The local ids of the records the deletion has reached. Nothing keeps a link's ends
    // within its relation's tables, so a link may lead back to one of them: it is not
    // followed again.
    std::unordered_set<int32_t> records;
};

namespace {

using Links = MyArray<ConfigurableWindowRelationDataAccess::SearchResult_t>;

bool Contains(const MyArray<DbId>& links, const DbId& link)
{
    for (uint32_t i = 0; i < links.GetSize(); ++i)
        if (links.GetElement(i).GetId() == link.GetId())
            return true;
    return false;
}

void RemoveLink(const DbId& link)
{
    ConfigurableWindowRelationDataAccess row(link);
    row.Remove();
}

// Writes the rows a deletion marked that another row object still holds (a window showing
// the record, say), so that they are inside the transaction: committed with it, or undone by
// its rollback instead of surviving it as pending changes.
void WritePendingRows()
{
    ConfigurableWindowRelationDataAccess::FlushAll();
    ConfigurableWindowTableDataAccess::FlushAll();
    ConfigurableWindowTableDataTextAccess::FlushAll();
    ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
    ConfigurableWindowTableDataBufferAccess::FlushAll();
    ConfigurableWindowTableDataTableAccess::FlushAll();
}

// One deletion in its transaction, the pending rows written before it ends either way. The
// live changes of `record` (the record removed, when the caller knows it) are given up first;
// a failure gives every live record its changes back.
template <class Work>
void InDeletionTransaction(const DbId& record, Work&& work)
{
    ConfigurableWindowDataAccess::RemoveGivingUpLiveChanges(record, [&] {
        InTransaction<ConfigurableWindowTableDataAccess>(
            [&] {
                try {
                    work();
                } catch (...) {
                    try {
                        WritePendingRows();
                    } catch (...) {
                        // The deletion's own failure is the one to report.
                    }
                    throw;
                }
                WritePendingRows();
            },
            [] {});
    });
}

// The ends of link `id` as its row holds them now, in synchronised form: they need not name
// records present here (a synchronisation may bring a link before its records).
void StoredEnds(const DbId& id, DbId& from, DbId& to)
{
    const auto end = [](const Int64& bv, const Int64& cid, const Int32& ceid) {
        return FacadeReferences::SyncOnly(bv.GetValue(), cid.GetValue(), ceid.GetValue());
    };
    if (IsRemoteDatabase()) {
        using Pg = PgConfigurableWindowRelationDataAccess;
        const MyString db;
        from = end(Pg::GetTable1_BV(id, db), Pg::GetTable1_CID(id, db), Pg::GetTable1_CEID(id, db));
        to = end(Pg::GetTable2_BV(id, db), Pg::GetTable2_CID(id, db), Pg::GetTable2_CEID(id, db));
        return;
    }
    using Cache = CacheConfigurableWindowRelationDataAccess;
    const MyString& db = Cache::DefaultDbPath;
    from = end(Cache::GetTable1_BV(id, db), Cache::GetTable1_CID(id, db), Cache::GetTable1_CEID(id, db));
    to = end(Cache::GetTable2_BV(id, db), Cache::GetTable2_CID(id, db), Cache::GetTable2_CEID(id, db));
}

// Removes every link of `links` but `kept`; false (nothing removed) when `kept` is not among
// them, as when it was removed before this upkeep ran.
bool KeepOnly(const Links& links, const DbId& kept)
{
    bool found = false;
    for (uint32_t i = 0; i < links.GetSize() && !found; ++i)
        found = links.GetElement(i).Id.GetId() == kept.GetId();
    if (!found)
        return false;
    for (uint32_t i = 0; i < links.GetSize(); ++i)
        if (links.GetElement(i).Id.GetId() != kept.GetId())
            RemoveLink(links.GetElement(i).Id);
    return true;
}

}  // namespace

void TableRelation::DeleteTableEntryInternal(const DbId& record, const MyArray<DbId>& leaveAlone, RemovedLinks& removed)
{
    if (!removed.records.insert(ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(record).GetId()).second)
        return;
    Builder& builder = GetInstance();
    const auto isLeftAlone = [&](const DbId& link) {
        return Contains(leaveAlone, link) || removed.ids.count(link.GetId()) != 0;
    };
    const auto remove = [&](const DbId& link) {
        RemoveLink(link);
        removed.ids.insert(link.GetId());
    };

    const Links from = ConfigurableWindowRelationDataAccess::GetAllByTable1(record);
    for (uint32_t i = 0; i < from.GetSize(); ++i) {
        const auto& link = from.GetElement(i);
        // A link removed since it was read (by a dependant reached through another link).
        if (isLeftAlone(link.Id))
            continue;
        const RelationType type = builder.GetRelation(link.RelationId).type;
        if (Builder::IsOneToManyFamily(type)) {
            MyArray<DbId> only(1);
            only.AddElement(link.Id);
            DeleteTableEntryInternal(link.Table2, only, removed);
        } else if (type != ZeroOrOneToMany && type != ManyToMany) {
            throw MyException("TableRelation", "DeleteTableEntryInternal", "Unknown relation type");
        }
        remove(link.Id);
    }
    const Links to = ConfigurableWindowRelationDataAccess::GetAllByTable2(record);
    for (uint32_t i = 0; i < to.GetSize(); ++i)
        if (!isLeftAlone(to.GetElement(i).Id))
            remove(to.GetElement(i).Id);

    ConfigurableWindowDataAccess access(ConfigurableWindowTableDataAccess::GetTableId(record), record, false);
    access.Remove(true);
}

void TableRelation::DeleteTableEntry(const DbId& record)
{
    if (record == DbId::NEW_ID || record == DbId::INVALID_ID)
        return;
    InDeletionTransaction(record, [&] {
        RemovedLinks removed;
        DeleteTableEntryInternal(record, MyArray<DbId>(), removed);
    });
}

void TableRelation::DeleteRelation(const DbId& link)
{
    InDeletionTransaction(DbId(DbId::INVALID_ID), [&] {
        ConfigurableWindowRelationDataAccess row(link);
        const DbId id = row.GetConfigurableWindowRelationDataID();
        const RelationType type = GetInstance().GetRelation(row.GetRelationId()).type;
        if (Builder::IsOneToManyFamily(type)) {
            MyArray<DbId> only(1);
            only.AddElement(id);
            RemovedLinks removed;
            DeleteTableEntryInternal(row.GetTable2(), only, removed);
        } else if (type != ZeroOrOneToMany && type != ManyToMany) {
            throw MyException("TableRelation", "DeleteRelation", "Unknown relation type");
        }
        row.Remove();
    });
}

void TableRelation::Builder::OnRelationData(void* data, void* builder)
{
    const auto& record = *static_cast<const ConfigurableWindowRelationDataAccess::CallbackData_t*>(data);
    static_cast<Builder*>(builder)->RelationDataChanged(record.Kind, record.Id);
}

void TableRelation::Builder::RelationDataChanged(uint32_t kind, const DbId& rowId)
{
    if (kind != 0 && kind != 1)
        return;
    // The notified row is the one kept: it is the link just written, whatever order the
    // synchronised identities or an unordered remote query give the others. Its relation and
    // ends are read from the row, since a change record carries the previous values.
    const DbId id = rowId;
    const RelationId relation = ConfigurableWindowRelationDataAccess::GetRelationId(id);
    DbId from;
    DbId to;
    StoredEnds(id, from, to);
    if (!KeepOnly(ConfigurableWindowRelationDataAccess::GetByAll(relation, from, to), id))
        return;
    typename decltype(relations)::Node** node = nullptr;
    if (!relations.Find(relation, node))
        return;
    const RelationType type = (*node)->value.type;
    if (type == TableRelation::OneToMany || type == TableRelation::ZeroOrOneToMany || type == TableRelation::OneToZeroOrOne)
        KeepOnly(ConfigurableWindowRelationDataAccess::GetByTable2(relation, to), id);
    if (type == TableRelation::OneToZeroOrOne)
        KeepOnly(ConfigurableWindowRelationDataAccess::GetByTable1(relation, from), id);
}

}  // namespace ConfigurableWindow
