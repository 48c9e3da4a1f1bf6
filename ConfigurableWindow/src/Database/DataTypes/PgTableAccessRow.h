/*
 * Keeps objects that stand for PostgreSQL rows in step with each other and with the server. A
 * builder per database lists the live objects by row key and tracks pending, refused and kept
 * changes. Setting a column reaches the row's live objects at once, and one UPDATE later serves
 * them all; when the last object leaves a row, its changes are written or kept for a later flush.
 * Inside a transaction the builder also notes what a rollback must put back. Shared state is
 * worked on under the builder's mutex, with an object's semaphore held briefly around its own
 * fields.
 */
#pragma once

// The member templates of PgTableAccess::Row; included by PgTableAccess.h only.

#include <algorithm>
#include <exception>
#include <iterator>

#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"
#include "Utilities/MyStaticInitialisator.h"

// The two macros spell the template header and the qualified class name that each out-of-class
// definition below needs. They are undefined at the end of the header, so they do not reach the
// files that include it.
#define KYL_PG_ROW template <class Derived, class Values_t, class CallbackData_t>
#define KYL_PG_ROW_T PgTableAccess::Row<Derived, Values_t, CallbackData_t>

// --- builder -------------------------------------------------------------------------------

KYL_PG_ROW
KYL_PG_ROW_T::Builder::Builder(const MyString& name) : BuilderBase(name)
{
    // The builder lives in a registry whose teardown destroys it before the flush list (see
    // RequireLists), so the registration never outlives it.
    flushCallbackId = DataBase::RegisterFlushCallback(&Row::FlushCallback, const_cast<MyString*>(&databaseName));
}

// The registered callback was handed a pointer to databaseName, a member of this builder, so the
// registration has to go before that member does.
KYL_PG_ROW
KYL_PG_ROW_T::Builder::~Builder()
{
    try {
        DataBase::UnregisterFlushCallback(flushCallbackId);
    } catch (...) {
        // Nothing may leave a destructor; the flush list is being torn down too.
    }
}

// Appends at the back, so the newest object of a row is last; code that takes back() of a list
// relies on this. The key comes from object->id, which therefore must already be the row's stored
// id.
KYL_PG_ROW
void KYL_PG_ROW_T::Builder::Register(Derived* object)
{
    liveObjects[KeyOf(object->id)].push_back(object);
}

// Looks the row up by object->id, so it has to run before that id is replaced or invalidated. When
// the last object goes, the row's changed mark goes too: a pending change must have been written
// or handed to Keep by then. The refused mark stays, because a kept change of the same row still
// depends on it.
KYL_PG_ROW
void KYL_PG_ROW_T::Builder::Unregister(const Derived* object)
{
    auto it = liveObjects.find(KeyOf(object->id));
    if (it == liveObjects.end())
        return;
    std::vector<Derived*>& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
    if (list.empty()) {
        changed.erase(it->first);
        liveObjects.erase(it);
    }
}

// A removed object's id is already invalid and no longer tells which row it stood on, so all lists
// are searched. Without this, a rollback would put an object that has ended, or moved to another
// row, back on the removed row.
KYL_PG_ROW
void KYL_PG_ROW_T::Builder::ForgetRemoved(const Derived* object)
{
    for (auto it = removedInTransaction.begin(); it != removedInTransaction.end();) {
        std::vector<Derived*>& list = it->second.second;
        list.erase(std::remove(list.begin(), list.end(), object), list.end());
        it = list.empty() ? removedInTransaction.erase(it) : std::next(it);
    }
}

// Gives nullptr rather than an empty list when the row has no live object; Unregister erases a
// list as it empties. The pointer leads into liveObjects, so it must not be used after a call that
// may erase the entry, such as unregistering the row's last object.
KYL_PG_ROW
const std::vector<Derived*>* KYL_PG_ROW_T::Builder::Find(const DbId& rowId) const
{
    if (StateOf(rowId) != State::Stored || liveObjects.empty())
        return nullptr;
    if (rowId.HasNormal()) {
        auto it = liveObjects.find(KeyOf(rowId));
        return it == liveObjects.end() ? nullptr : &it->second;
    }
    // An id with only its synchronised identity: rare, compared as DbId compares.
    for (const auto& entry : liveObjects)
        if (entry.second.back()->id == rowId)
            return &entry.second;
    return nullptr;
}

// Brings memory back in line after the server has undone a transaction. The order matters: removed
// objects return first so that the reload covers them, undone kept changes are dropped, changes
// flushed from before the transaction become pending again, and then the live rows are read anew.
// A row that fails to load does not stop the others; the first failure is raised at the end.
KYL_PG_ROW
void KYL_PG_ROW_T::Builder::ReloadAfterRollback()
{
    MyMutexAutoLock lock(mutex, true);
    std::exception_ptr first;
    // The rows the transaction removed are stored again: their objects stand on them once
    // more, read again below with every live row (a row still gone leaves them removed).
    for (auto& [key, removed] : removedInTransaction)
        for (Derived* object : removed.second) {
            {
                // The id is restored under the semaphore because readers of this object take that
                // same lock.
                SemaphoreHold hold(object->semaphore);
                object->id = removed.first;
            }
            liveObjects[key].push_back(object);
            // A flag of 0 marks a column with a pending change. Remove took the key out of
            // changed, so a revived object that still has such a column needs the mark again, or
            // no flush would save it.
            if (std::find(object->unchanged.begin(), object->unchanged.end(), 0) != object->unchanged.end())
                changed.insert(key);
        }
    removedInTransaction.clear();
    // A write its row's last object made inside the transaction was part of it: undone with
    // it, even where it never reached the server. No object holds the change any more, so
    // nobody can take it back; the caller that gives the work up gives it up whole, and one
    // that runs it again writes it once.
    for (uint64_t key : keptInTransaction)
        if (kept.erase(key) != 0 && liveObjects.count(key) == 0) {
            // With neither a live object nor a kept entry left, the marks would refer to nothing,
            // so they go as well.
            changed.erase(key);
            refused.erase(key);
        }
    keptInTransaction.clear();
    // A change kept from before the transaction was not the transaction's: pending again.
    for (auto& [key, flushed] : flushedInTransaction)
        if (liveObjects.count(key) == 0)
            kept[key] = flushed;
    // lastStored of a kept row may already include what an UPDATE in the undone transaction wrote.
    // storedBefore holds the values from ahead of the first such write, which are the ones the
    // server has again.
    for (auto& [key, keptRow] : kept) {
        auto before = storedBefore.find(key);
        if (before != storedBefore.end())
            keptRow.lastStored = before->second;
    }
    // The loop header does not advance the iterator: a row that is gone is erased and the iterator
    // comes from erase, while the other rows advance at the bottom of the body.
    for (auto it = liveObjects.begin(); it != liveObjects.end();) {
        std::vector<Derived*>& objects = it->second;
        auto before = storedBefore.find(it->first);
        if (before != storedBefore.end())
            for (Derived* object : objects) {
                // Done ahead of the query, so that the catch block below has the right values to
                // show if the read fails.
                SemaphoreHold hold(object->semaphore);
                object->lastStored = before->second;
            }
        try {
            const MyArray<MyArray<DataBase::result_t>> rows = GetDatabase().Execute(PostgresqlDataBase::Read(LoadStatement(objects.back()->id)));
            if (rows.GetSize() == 0) {
                // No such row any more, as after a rollback that undid its INSERT. Its objects
                // turn into removed ones, and the marks and the list go with them, so no later
                // flush sends an UPDATE for it.
                for (Derived* object : objects) {
                    SemaphoreHold hold(object->semaphore);
                    object->id = DbId(DbId::INVALID_ID);
                }
                changed.erase(it->first);
                refused.erase(it->first);
                it = liveObjects.erase(it);
                continue;
            }
            Values_t stored{};
            // Passing no flags keeps ParseRow from marking columns as unchanged; changes still
            // pending in the objects must survive the reload.
            ParseRow(rows.GetElement(0), stored, nullptr);
            const std::vector<DbId> read = ParseReferences(rows.GetElement(0), stored);
            for (Derived* object : objects) {
                SemaphoreHold hold(object->semaphore);
                object->lastStored = stored;
                object->references = read;
                // Columns without a pending change take the server's value, the others keep
                // theirs. With flags {1, 0}, column 0 is overwritten by the value read, while
                // column 1 keeps the object's value and is written by the next save.
                for (uint32_t column = 0; column < kColumns; ++column)
                    if (object->unchanged[column] == 1)
                        Derived::CopyColumn(column, stored, object->values);
            }
        } catch (...) {
            // Written in the transaction undone: what it wrote is stored no more, and a column
            // without a pending change shows what is known stored.
            if (before != storedBefore.end())
                for (Derived* object : objects) {
                    SemaphoreHold hold(object->semaphore);
                    for (uint32_t column = 0; column < kColumns; ++column)
                        if (object->unchanged[column] == 1)
                            Derived::CopyColumn(column, object->lastStored, object->values);
                }
            // Just the first failure is remembered, so the remaining rows are still reloaded
            // before it is raised.
            if (!first)
                first = std::current_exception();
        }
        ++it;
    }
    // A row bound again since its kept change was written: its objects take the change over,
    // as the row's next object takes a kept one.
    for (auto& [key, flushed] : flushedInTransaction) {
        auto live = liveObjects.find(key);
        if (live == liveObjects.end())
            continue;
        for (Derived* object : live->second) {
            SemaphoreHold hold(object->semaphore);
            // The flushed value is taken over where the object has no pending change of its own.
            // Where both changed the same column, the object's value is the newer one and stays.
            for (uint32_t column = 0; column < kColumns; ++column)
                if (flushed.unchanged[column] == 0 && object->unchanged[column] == 1) {
                    Derived::CopyColumn(column, flushed.values, object->values);
                    object->unchanged[column] = 0;
                }
        }
        // The flags were just set to 0, so the row has to be in changed for FlushRows to find it.
        changed.insert(key);
    }
    // The notes are cleared before the remembered failure is raised; otherwise the next rollback
    // would put back values belonging to this transaction.
    flushedInTransaction.clear();
    storedBefore.clear();
    if (first)
        std::rethrow_exception(first);
}

// Drops the notes ReloadAfterRollback works from, so that a later rollback does not put back
// values from an earlier transaction. kept itself is left alone: those changes are still waiting
// to be written, and without a mark in keptInTransaction they survive the next rollback.
KYL_PG_ROW
void KYL_PG_ROW_T::Builder::ForgetStoredBefore()
{
    MyMutexAutoLock lock(mutex, true);
    storedBefore.clear();
    removedInTransaction.clear();
    keptInTransaction.clear();
    flushedInTransaction.clear();
}

KYL_PG_ROW
typename KYL_PG_ROW_T::Builder& KYL_PG_ROW_T::GetBuilder(const MyString& db)
{
    return Derived::GetBuilders().Get(db);
}

// --- construction, destruction, change of row ----------------------------------------------

KYL_PG_ROW
KYL_PG_ROW_T::Row(const DbId& rowId, const MyString& db) : id(rowId), databaseName(db), builder(&GetBuilder(db))
{
    const char* const className = Derived::Statements().className;
    if (StateOf(rowId) == State::Deleted)
        throw InvalidParameter(className, MyString("%s::%s : invalid ID", className, className), 1);
    // Has to come before StartAsNew, which copies the defaults into the values.
    ParseDefaults();
    // The id is completed in both directions before the registry is used, since KeyOf needs the
    // row's normal id. An id that matches no single row raises here, before the object is
    // registered anywhere.
    TranslateToLocal(id, databaseName);
    TranslateToDbSync(id, databaseName);
    try {
        MyMutexAutoLock lock(builder->mutex, true);
        number = ++builder->instanceCounter;
        // An object for a new row is not registered: it has no key yet. Insert registers it once
        // the server has given the id.
        if (StateOf(id) == State::New)
            StartAsNew();
        else
            Attach("problem when copying data from existing element", nullptr);
    } catch (const MyException& e) {
        Trace(e, className, className, " : Unknown error...");
        throw;
    }
}

// Changes to a row never inserted are simply lost with the object. For a stored row, the last
// object writes what is pending, and if that fails or was refused earlier, Keep stores a copy in
// the builder for a later flush or for the row's next object.
KYL_PG_ROW
KYL_PG_ROW_T::~Row()
{
    const char* const className = Derived::Statements().className;
    try {
        if (StateOf(id) == State::Deleted) {
            MyMutexAutoLock lock(builder->mutex, true);
            // The row may have been removed in a transaction that is still open. The builder then
            // holds a pointer to this object for a rollback, and that pointer must not outlive it.
            builder->ForgetRemoved(static_cast<Derived*>(this));
            return;
        }
        if (StateOf(id) != State::Stored)
            return;
        MyMutexAutoLock lock(builder->mutex, true);
        // Other live objects of the row carry the same pending changes, so writing can be left to
        // the last one.
        if (OtherLiveObjects().empty()) {
            // The server has already refused this change, so it is not sent again from here, just
            // kept.
            if (builder->refused.count(KeyOf(id)) != 0) {
                Keep();
            } else {
                try {
                    InternalUpdate();
                } catch (const MyException& e) {
                    Trace(e, className, (MyString("~%s", className)).GetCString(), " : Unknown error...");
                    Keep();
                } catch (...) {
                    Keep();
                }
            }
        }
        // Comes last, because the update and Keep above still need the registration and the id,
        // and because unregistering the last object clears the row's changed mark.
        builder->Unregister(static_cast<Derived*>(this));
    } catch (const MyException& e) {
        Trace(e, className, (MyString("~%s", className)).GetCString(), " : Unknown error...");
    } catch (...) {
        // A destructor lets nothing out.
    }
}

// Copies id, values, flags and last stored values into the builder, so that a pending change
// outlives the object. FlushRows writes the entry later, or Attach hands it to the row's next
// object; an earlier entry for the key is replaced. The mark in keptInTransaction tells a rollback
// to drop the entry, and a stale mark is removed when no transaction is open.
KYL_PG_ROW
void KYL_PG_ROW_T::Keep()
{
    const uint64_t key = KeyOf(id);
    builder->kept[key] = typename Builder::Kept_t{id, values, unchanged, lastStored};
    if (builder->GetDatabase().IsInTransaction())
        builder->keptInTransaction.insert(key);
    else
        builder->keptInTransaction.erase(key);
}

// Gives up the unsaved changes of the row for all its live objects, not just for this one. A new
// row returns to its defaults, a removed one is left as it is, and a stored one is read again from
// the server. If that read fails, the last stored values are shown, the pending marks are cleared
// all the same, and the failure is passed on.
KYL_PG_ROW
void KYL_PG_ROW_T::DiscardChanges()
{
    MyMutexAutoLock lock(builder->mutex, true);
    const State state = StateOf(id);
    if (state == State::New) {
        SemaphoreHold hold(semaphore);
        values = defaults;
        unchanged.fill(1);
        return;
    }
    if (state != State::Stored)
        return;
    // Read into locals, so that a failing load leaves no object half overwritten.
    Values_t stored{};
    Flags_t read{};
    std::vector<DbId> readReferences;
    const uint64_t key = KeyOf(id);
    try {
        InternalLoadFromDatabase(stored, read, readReferences);
    } catch (...) {
        // Given up is given up: left pending, a later save or the objects' ends would write it.
        // What shows instead is what was last known stored.
        if (const std::vector<Derived*>* live = builder->Find(id)) {
            for (Derived* object : *live) {
                SemaphoreHold hold(object->semaphore);
                object->values = object->lastStored;
                object->unchanged.fill(1);
            }
        } else {
            SemaphoreHold hold(semaphore);
            values = lastStored;
            unchanged.fill(1);
        }
        builder->changed.erase(key);
        builder->refused.erase(key);
        builder->kept.erase(key);
        throw;
    }
    if (const std::vector<Derived*>* live = builder->Find(id)) {
        for (Derived* object : *live) {
            SemaphoreHold hold(object->semaphore);
            object->values = stored;
            object->lastStored = stored;
            object->references = readReferences;
            object->unchanged.fill(1);
        }
    } else {
        SemaphoreHold hold(semaphore);
        values = stored;
        lastStored = stored;
        references = readReferences;
        unchanged.fill(1);
    }
    // With the pending marks gone from all three places, neither a flush nor a destructor writes
    // the discarded change.
    builder->changed.erase(key);
    builder->refused.erase(key);
    builder->kept.erase(key);
}

// The default texts go through the same ParseColumn as cells from the server, so SetColumn
// compares a new value with a default that was parsed in the same way.
KYL_PG_ROW
void KYL_PG_ROW_T::ParseDefaults()
{
    for (uint32_t column = 0; column < kColumns; ++column)
        Derived::ParseColumn(column, MyString("%s", Derived::kDefaultTexts[column]), defaults);
}

// All flags are 1, meaning nothing to save: until a column is set to something other than its
// default, InternalSave without force does not insert the row.
KYL_PG_ROW
void KYL_PG_ROW_T::StartAsNew()
{
    SemaphoreHold hold(semaphore);
    values = defaults;
    references.clear();
    unchanged.fill(1);
}

// Fills the object from the first source that has the row: another live object, then a kept
// change, then the database. The first two may hold changes the server has not seen, so reading
// the database ahead of them would show old values. The caller holds the builder's mutex and has
// set the id to a stored row. loadTrace is null when the caller traces load failures itself.
KYL_PG_ROW
void KYL_PG_ROW_T::Attach(const char* copyTrace, const char* loadTrace)
{
    const char* const className = Derived::Statements().className;
    Derived* self = static_cast<Derived*>(this);
    builder->Register(self);
    try {
        const std::vector<Derived*> others = OtherLiveObjects();
        if (!others.empty()) {
            // OtherLiveObjects lists the newest first, so this is the object bound to the row most
            // recently.
            Derived* other = others.front();
            try {
                Values_t copied;
                Values_t copiedStored;
                Flags_t flags;
                std::vector<DbId> copiedReferences;
                {
                    // The other object is copied into locals and its semaphore released before
                    // this object's is taken. The two are not held together, so two threads cannot
                    // block each other by taking them in opposite order.
                    SemaphoreHold hold(other->semaphore);
                    copied = other->values;
                    copiedStored = other->lastStored;
                    flags = other->unchanged;
                    copiedReferences = other->references;
                }
                SemaphoreHold hold(semaphore);
                values = std::move(copied);
                lastStored = std::move(copiedStored);
                unchanged = flags;
                references = std::move(copiedReferences);
            } catch (const MyException& e) {
                Trace(e, className, className, (MyString(" : %s", copyTrace)).GetCString());
                throw;
            }
            return;
        }
        auto keptRow = builder->kept.find(KeyOf(id));
        if (keptRow != builder->kept.end()) {
            // The change moves from the builder to this object: the kept entry is erased and the
            // row is marked changed, so the object's own save now writes it. References are not
            // part of a kept entry and start out empty.
            SemaphoreHold hold(semaphore);
            values = keptRow->second.values;
            unchanged = keptRow->second.unchanged;
            lastStored = keptRow->second.lastStored;
            references.clear();
            builder->kept.erase(keptRow);
            if (std::find(unchanged.begin(), unchanged.end(), 0) != unchanged.end())
                builder->changed.insert(KeyOf(id));
            return;
        }
        try {
            SemaphoreHold hold(semaphore);
            InternalLoadFromDatabase(values, unchanged, references);
            // Fresh from the server, the shown values and the stored ones are the same.
            lastStored = values;
        } catch (const MyException& e) {
            if (loadTrace != nullptr)
                Trace(e, className, Derived::Statements().changeName, (MyString(" : %s", loadTrace)).GetCString());
            throw;
        }
    } catch (...) {
        // When this runs inside the constructor, the destructor will not run, so the registration
        // has to be taken back here or the registry would point at an object that does not exist.
        builder->Unregister(self);
        throw;
    }
}

// Moves the object from its row to another one. The old row is left as the destructor would leave
// it, then the object stands for no row while the target id is completed, and finally it starts as
// new or attaches. After a failure it stays removed; a change that could not be written is kept in
// the builder.
KYL_PG_ROW
void KYL_PG_ROW_T::ChangeRow(const DbId& rowId)
{
    const Statements_t& st = Derived::Statements();
    if (rowId == id)
        return;
    Derived* self = static_cast<Derived*>(this);
    try {
        MyMutexAutoLock lock(builder->mutex, true);
        if (StateOf(id) == State::Stored) {
            if (OtherLiveObjects().empty()) {
                if (builder->refused.count(KeyOf(id)) != 0) {
                    Keep();
                } else {
                    try {
                        InternalUpdate();
                    } catch (...) {
                        // The old row's changes are not lost: the next flush writes them.
                        Keep();
                        // Unregister needs the old id, so the id is invalidated after it.
                        builder->Unregister(self);
                        SemaphoreHold hold(semaphore);
                        id = DbId(DbId::INVALID_ID);
                        throw;
                    }
                }
            }
            // Must precede the id change below: the registry entry is found through the current
            // id, and a later call would search under the wrong key.
            builder->Unregister(self);
        } else if (StateOf(id) == State::Deleted) {
            builder->ForgetRemoved(self);
        }
        // A copy, because the translations below write the missing half of the identity into it.
        DbId target = rowId;
        {
            SemaphoreHold hold(semaphore);
            id = DbId(DbId::INVALID_ID);
        }
        TranslateToLocal(target, databaseName);
        TranslateToDbSync(target, databaseName);
        const State state = StateOf(target);
        {
            SemaphoreHold hold(semaphore);
            id = target;
        }
        // A target that is neither new nor stored takes neither branch: the object keeps that id
        // and stands for no row.
        if (state == State::New) {
            try {
                StartAsNew();
            } catch (const MyException& e) {
                Trace(e, st.className, st.changeName, " : Problem when setting default values to new element");
                throw;
            }
        } else if (state == State::Stored) {
            Attach("problem when copying data from existing element", "Problem when loading from database");
        }
    } catch (const MyException& e) {
        // Left removed: it stands for no row rather than for the wrong one.
        {
            SemaphoreHold hold(semaphore);
            id = DbId(DbId::INVALID_ID);
        }
        Trace(e, st.className, st.changeName, " : Unknown error");
        throw;
    }
}

// Records the full id of the row that a reference slot points to, on this object and on the other
// live objects of its row, so that KnownReference can answer later without a query. A reference
// without a normal id, or a slot beyond referenceCount, is ignored.
KYL_PG_ROW
void KYL_PG_ROW_T::KnowReference(uint32_t slot, const DbId& reference)
{
    if (!reference.HasNormal() || slot >= Derived::Statements().referenceCount)
        return;
    MyMutexAutoLock lock(builder->mutex, true);
    const auto know = [&](Derived* object) {
        SemaphoreHold hold(object->semaphore);
        // The list may be empty, as after StartAsNew or after taking over a kept change. It is
        // grown to the full slot count, with placeholder ids in the slots nobody has resolved yet,
        // so that indexing by slot is valid.
        if (object->references.size() <= slot)
            object->references.resize(Derived::Statements().referenceCount, DbId(false, DbId::NEW_ID, 0, 0, 0, 0));
        object->references[slot] = reference;
    };
    know(static_cast<Derived*>(this));
    for (Derived* other : OtherLiveObjects())
        know(other);
}

// Tries to complete a reference that carries just its synchronised identity from what the live
// objects of the row already know. On success stored is replaced by the known id, which has the
// normal id too; on false it is left untouched and the caller has to find the row in another way.
KYL_PG_ROW
bool KYL_PG_ROW_T::KnownReference(const DbId& rowId, uint32_t slot, DbId& stored, const MyString& db)
{
    if (!rowId.HasNormal() || !stored.HasDbSyncFK())
        return false;
    Builder& b = GetBuilder(db);
    MyMutexAutoLock lock(b.mutex, true);
    const std::vector<Derived*>* live = b.Find(rowId);
    if (live == nullptr)
        return false;
    for (const Derived* object : *live) {
        const DbId known = object->ReadReference(slot);
        // All three parts of the identity must agree. SetColumn changes the columns without
        // touching references, so a slot may still name the row that was referenced before.
        if (known.HasNormal() && known.HasDbSyncFK() && known.GetLocalId() == stored.GetLocalId() &&
            known.GetClientID() == stored.GetClientID() && known.GetBackupVersion() == stored.GetBackupVersion()) {
            stored = known;
            return true;
        }
    }
    return false;
}

// Returns a copy, newest first, so callers can go on while callbacks register or end objects. With
// A, B and C registered in that order, a call on B gives C, then A. The list is empty if the row
// has no other object or is not stored.
KYL_PG_ROW
std::vector<Derived*> KYL_PG_ROW_T::OtherLiveObjects() const
{
    std::vector<Derived*> others;
    const std::vector<Derived*>* live = builder->Find(id);
    if (live == nullptr)
        return others;
    others.reserve(live->size());
    for (auto it = live->rbegin(); it != live->rend(); ++it)
        if (*it != static_cast<const Derived*>(this))
            others.push_back(*it);
    return others;
}

// --- statements ----------------------------------------------------------------------------

KYL_PG_ROW
MyString KYL_PG_ROW_T::LoadStatement(const DbId& rowId)
{
    MyString text("%s", Derived::Statements().load);
    text << rowId.ToDbString(POSTGRESQL_STATEMENT);
    return text;
}

// Builds an UPDATE for the columns whose flag is 0 and returns whether there was one. With flags
// {1, 0, 1, 0} the text sets columns 1 and 3, separated by one comma, and ends with the row's id.
// With all flags at 1 it returns false and leaves text as it was, so no statement must be sent.
KYL_PG_ROW
bool KYL_PG_ROW_T::UpdateStatement(const DbId& rowId, const Values_t& current, const Flags_t& flags, MyString& text)
{
    const Statements_t& st = Derived::Statements();
    bool any = false;
    for (uint32_t column = 0; column < kColumns; ++column) {
        if (flags[column] != 0)
            continue;
        if (!any)
            text = MyString("%s", st.updateHead);
        else
            text << ", ";
        text << '"' << st.columnNames[column] << "\" = ";
        Derived::AppendColumnText(column, current, text);
        any = true;
    }
    if (any)
        text << st.updateTail << rowId.ToDbString(POSTGRESQL_STATEMENT);
    return any;
}

// Parses cells into target by column name. Cells whose name is no column, such as entry_id or the
// extra reference cells, are skipped. If flags are passed, the columns found are set to 1, meaning
// no pending change; those not found keep their flag.
KYL_PG_ROW
void KYL_PG_ROW_T::ParseRow(const MyArray<DataBase::result_t>& cells, Values_t& target, Flags_t* flags)
{
    const MyString* names = Derived::ColumnNames();
    for (uint32_t cell = 0; cell < cells.GetSize(); ++cell) {
        const DataBase::result_t& item = cells.GetElement(cell);
        // Cells come in column order after entry_id; anything else is searched for.
        uint32_t column = cell - 1;
        // Cell 3 is expected to hold column 2, and so on. For cell 0 the subtraction wraps to the
        // largest uint32_t, which names no column. The name is compared even at the expected
        // place, so a different column order costs a search but not a wrong value.
        if (cell == 0 || column >= kColumns || item.name.Compare(names[column], false) != 0) {
            // kColumns is one past the last column and serves as the mark for not found.
            column = kColumns;
            for (uint32_t c = 0; c < kColumns; ++c)
                if (item.name.Compare(names[c], false) == 0) {
                    column = c;
                    break;
                }
            if (column == kColumns)
                continue;
        }
        Derived::ParseColumn(column, item.value, target);
        if (flags != nullptr)
            (*flags)[column] = 1;
    }
}

// Builds one id per reference slot: the synchronised identity comes from the parsed columns, and
// the normal id from an extra cell of the row if that cell holds a value. The result has
// referenceCount entries in slot order, so the slot number can be used as an index.
KYL_PG_ROW
std::vector<DbId> KYL_PG_ROW_T::ParseReferences(const MyArray<DataBase::result_t>& cells, const Values_t& parsed)
{
    const Statements_t& st = Derived::Statements();
    std::vector<DbId> read;
    read.reserve(st.referenceCount);
    for (uint32_t slot = 0; slot < st.referenceCount; ++slot) {
        DbId reference = Derived::ReferenceIdentity(slot, parsed);
        // After entry_id and the columns, in slot order; searched for otherwise.
        const MyString name("%s", st.referenceNames[slot]);
        // With 10 columns, slot 2 is expected at cell 13: one for entry_id, ten for the columns,
        // two for the slots before it. The search below ends with cell equal to the cell count if
        // the name is missing, which the next check treats like an empty value.
        uint32_t cell = 1 + kColumns + slot;
        if (cell >= cells.GetSize() || cells.GetElement(cell).name.Compare(name, false) != 0)
            for (cell = 0; cell < cells.GetSize() && cells.GetElement(cell).name.Compare(name, false) != 0; ++cell) {
            }
        // SQL NULL, the empty text: no single row has the identity.
        if (cell < cells.GetSize() && cells.GetElement(cell).value.Size() > 0)
            reference.SetNormalId(DbId::GetFromDbString(cells.GetElement(cell).value, POSTGRESQL_STATEMENT).GetId(), 0);
        read.push_back(reference);
    }
    return read;
}

// Reads the row named by this object's id. Anything but exactly one row raises before the outputs
// are touched. After a successful read, the flags of the columns found are 1.
KYL_PG_ROW
void KYL_PG_ROW_T::InternalLoadFromDatabase(Values_t& target, Flags_t& flags, std::vector<DbId>& read)
{
    const Statements_t& st = Derived::Statements();
    const MyArray<MyArray<DataBase::result_t>> rows = builder->GetDatabase().Execute(PostgresqlDataBase::Read(LoadStatement(id)));
    if (rows.GetSize() != 1)
        throw InternalError("InternalLoadFromDatabase",
                            MyString("%s::InternalLoadFromDatabase : Unable to read %s data from database",
                                     st.className, st.tableName));
    ParseRow(rows.GetElement(0), target, &flags);
    read = ParseReferences(rows.GetElement(0), target);
}

// Writes the pending columns for an object that is about to leave its row, from the destructor or
// ChangeRow. Unlike InternalSave it leaves the flags and the changed mark as they are: on success
// Unregister clears the mark, and on failure Keep still finds the flags to store.
KYL_PG_ROW
void KYL_PG_ROW_T::InternalUpdate()
{
    MyString text;
    bool any;
    Flags_t written;
    {
        // The text and the matching flags are taken under one hold, so they describe the same
        // state. The semaphore is released before the statement goes to the server.
        SemaphoreHold hold(semaphore);
        any = UpdateStatement(id, values, unchanged, text);
        written = unchanged;
    }
    if (any) {
        ExecuteUpdate(text);
        TakeWritten(written);
    }
}

// Runs after a successful UPDATE and moves the written columns into lastStored of the row's live
// objects. written holds the flags the statement was built from: 0 means the column was in it.
KYL_PG_ROW
void KYL_PG_ROW_T::TakeWritten(const Flags_t& written)
{
    const uint64_t key = KeyOf(id);
    // Just the first write of a row in a transaction is noted. If a column goes from 5 to 6 and
    // then to 7 before the end, storedBefore keeps 5, which is what a rollback brings back. It
    // must be noted before lastStored is updated below.
    if (builder->GetDatabase().IsInTransaction() && builder->storedBefore.count(key) == 0) {
        SemaphoreHold hold(semaphore);
        builder->storedBefore.emplace(key, lastStored);
    }
    // The live objects hold the same values: each takes the written columns from its own.
    const auto take = [&](Row& object) {
        SemaphoreHold hold(object.semaphore);
        for (uint32_t column = 0; column < kColumns; ++column)
            if (written[column] == 0)
                Derived::CopyColumn(column, object.values, object.lastStored);
    };
    if (const std::vector<Derived*>* live = builder->Find(id)) {
        for (Derived* object : *live)
            take(*object);
    } else {
        take(*this);
    }
}

// Sends an UPDATE for this row and makes sure it reached one. A refusal by the server puts the row
// into refused, so that queries, destructors and ChangeRow do not send the same change again; an
// accepted statement clears that mark.
KYL_PG_ROW
void KYL_PG_ROW_T::ExecuteUpdate(const MyString& text)
{
    const uint64_t key = KeyOf(id);
    PostgresqlDataBase& database = builder->GetDatabase();
    int64_t changed;
    try {
        if (database.WantsTransactionId()) {
            // The transaction id is requested in the same statement through RETURNING, so no
            // second query is needed. The number of changed rows is then taken from the rows
            // returned.
            MyString asking = text;
            asking << " RETURNING " << PostgresqlDataBase::kTransactionIdItem;
            const MyArray<MyArray<DataBase::result_t>> rows = database.Execute(asking);
            NoteReturnedTransactionId(rows);
            // One row returned per row written.
            changed = rows.GetSize();
        } else {
            database.Execute(text);
            changed = database.GetLastChangeCount();
        }
    } catch (const PostgresqlDataBase::Refused&) {
        builder->refused.insert(key);
        throw;
    }
    builder->refused.erase(key);
    // Removed by another program: nothing was written, and the changes stay pending.
    if (changed == 0)
        throw DataBase::Failure(Derived::Statements().className, "Save", "Entry has been deleted",
                                DataBase::Failure::Kind::Removed);
}

// Saves the row as its state demands. A removed row raises; a new one is inserted if forced or if
// a column differs from its default; a stored one gets an UPDATE of just the pending columns. The
// saved state covers all live objects of the row, so one call serves them all.
KYL_PG_ROW
void KYL_PG_ROW_T::InternalSave(bool force)
{
    const Statements_t& st = Derived::Statements();
    const State state = StateOf(id);
    if (state == State::Deleted)
        throw DeletedEntry("Save", MyString("%s::Save : Entry has been deleted", st.className));
    if (state == State::New) {
        bool allUnchanged;
        {
            SemaphoreHold hold(semaphore);
            allUnchanged = std::all_of(unchanged.begin(), unchanged.end(), [](uint8_t f) { return f == 1; });
        }
        if (!force && allUnchanged)
            return;
        Insert();
        return;
    }
    MyString text;
    bool any;
    Flags_t written;
    {
        SemaphoreHold hold(semaphore);
        any = UpdateStatement(id, values, unchanged, text);
        written = unchanged;
    }
    if (!any) {
        // Nothing differs from what was stored, so leftover marks are cleared; otherwise each
        // flush would visit the row again.
        builder->changed.erase(KeyOf(id));
        builder->refused.erase(KeyOf(id));
        return;  // every live object of the row is already unchanged
    }
    // The flags and the changed mark are cleared after the UPDATE has succeeded. If it raises,
    // they stay, and the change is still pending for the next save.
    ExecuteUpdate(text);
    TakeWritten(written);
    builder->changed.erase(KeyOf(id));
    if (const std::vector<Derived*>* live = builder->Find(id)) {
        for (Derived* object : *live) {
            SemaphoreHold hold(object->semaphore);
            object->unchanged.fill(1);
        }
    }
}

// Writes all columns, whatever their flags, in column order as the prepared insert text expects.
// It then takes the id the server returns, registers the object under it and tells the callbacks.
KYL_PG_ROW
void KYL_PG_ROW_T::Insert()
{
    const Statements_t& st = Derived::Statements();
    MyString text("%s", st.insert);
    {
        SemaphoreHold hold(semaphore);
        for (uint32_t column = 0; column < kColumns; ++column) {
            if (column != 0)
                text << ", ";
            Derived::AppendColumnText(column, values, text);
        }
    }
    // The new id and the synchronised identity come from the insert itself, as the row holds
    // them after the server's defaults and triggers: another connection's insert, or a
    // trigger's, cannot be taken for it, and no look-up follows.
    text << ") RETURNING \"entry_id\", \"DbSyncFKBackupVersion\", \"DbSyncFKClientUniqueId\", "
            "\"DbSyncFKClientEntryId\"";
    PostgresqlDataBase& database = builder->GetDatabase();
    // Asked once and remembered, so that the statement and the reading of its result agree.
    const bool askTransactionId = database.WantsTransactionId();
    if (askTransactionId)
        text << ", " << PostgresqlDataBase::kTransactionIdItem;
    const MyArray<MyArray<DataBase::result_t>> rows = database.Execute(text);
    if (askTransactionId)
        NoteReturnedTransactionId(rows);
    // The id is accepted if exactly one row came back and its first cell is entry_id with a
    // number; anything else raises, since the object could not be tied to its row.
    if (rows.GetSize() != 1 || rows.GetElement(0).GetSize() == 0 ||
        rows.GetElement(0).GetElement(0).name.Compare(MyString("entry_id"), false) != 0 ||
        !rows.GetElement(0).GetElement(0).value.IsLong())
        throw InternalError("Save", MyString("%s::Save : problem when creating a new %s : unable to retrieve inserted %s ID",
                                             st.className, st.tableName, st.tableName));
    DbId newId;
    newId.FromDbString(rows.GetElement(0).GetElement(0).value, POSTGRESQL_STATEMENT);

    // From here on the row exists: the object is stored whatever fails next, so that no later
    // save inserts it a second time.
    std::exception_ptr failure;
    DbId completed = newId;
    try {
        // If the returned row lacks a complete synchronised identity, it is looked up by the new
        // id. Should that fail, the object falls back to the plain new id, is registered all the
        // same, and the failure is raised after that.
        if (!ReturnedIdentity(rows.GetElement(0), completed))
            TranslateToDbSync(completed, databaseName);
    } catch (...) {
        failure = std::current_exception();
        completed = newId;
    }
    {
        SemaphoreHold hold(semaphore);
        id = completed;
        if (completed.HasDbSyncFK()) {
            // The server may have filled in an identity other than the one sent, so the object's
            // columns take what the row now holds.
            values.DbSyncFKBackupVersion = Int64(completed.GetBackupVersion());
            values.DbSyncFKClientUniqueId = Int64(completed.GetClientID());
            values.DbSyncFKClientEntryId = Int32(completed.GetLocalId());
        }
        lastStored = values;
        unchanged.fill(1);
    }
    // Has to follow the assignment of id, as the registry key is derived from it.
    builder->Register(static_cast<Derived*>(this));
    if (failure)
        std::rethrow_exception(failure);

    CallbackData_t record{};
    // The kinds used in this header: 0 for a row inserted, 1 for a column changed, 2 to ask before
    // a removal, 3 once it is removed, 4 when a removal was vetoed.
    record.Kind = 0;
    record.Id = id;
    instanceCallbacks.TriggerCallbacks(&record, true);
    builder->classCallbacks.TriggerCallbacks(&record, true);
}

// Removes the row in steps: the callbacks are asked and may veto, the DELETE is sent, the row's
// live objects are marked removed, and the callbacks are told the outcome. Memory changes after
// the DELETE has gone through, so a veto or a failure leaves the objects on their row.
KYL_PG_ROW
void KYL_PG_ROW_T::Remove()
{
    const Statements_t& st = Derived::Statements();
    try {
        MyMutexAutoLock lock(builder->mutex, true);
        const State state = StateOf(id);
        if (state != State::Stored)
            throw InvalidParameter("Remove", MyString("%s::Remove : Cannot remove a non-existing entry", st.className), 0);
        // Filled while the object still stands on the row. The copy of the id is what listeners
        // get after the removal, when the objects' own ids are already invalid.
        CallbackData_t record{};
        record.Kind = 2;
        record.Id = id;
        {
            SemaphoreHold hold(semaphore);
            Derived::FillRecordValues(values, record);
        }
        const std::vector<Derived*> others = OtherLiveObjects();
        // Copies: a callback may end an object, or register on it, while the others run.
        std::vector<CallbackHandler> handlers;
        handlers.reserve(others.size());
        for (Derived* other : others)
            handlers.push_back(other->instanceCallbacks);
        CallbackHandler classHandlers = builder->classCallbacks;

        // Kind 2 runs with the mutex taken once more without nesting: a callback that would
        // re-enter the class on this database raises, and so vetoes.
        bool vetoed = false;
        // A database failure that vetoed: raised as itself, so that its words reach the user.
        std::exception_ptr databaseFailure;
        {
            builder->mutex.Get(false);
            // Declared after the mutex was taken, so it releases exactly that one hold, also when
            // a callback raises something that ask does not catch.
            struct Release {
                const MyMutex& mutex;
                ~Release() { mutex.Release(); }
            } release{builder->mutex};
            // A veto does not end the round: the remaining handlers are still asked. If several
            // raise database failures, the first one is kept for the caller.
            const auto ask = [&](CallbackHandler& handler) {
                try {
                    DataBase::TriggerKeepingFailure(handler, &record);
                } catch (const DataBase::Failure&) {
                    vetoed = true;
                    if (databaseFailure == nullptr)
                        databaseFailure = std::current_exception();
                } catch (const CallbackHandler::ExceptionGenerated&) {
                    vetoed = true;
                }
            };
            ask(classHandlers);
            for (CallbackHandler& handler : handlers)
                ask(handler);
        }
        // Tells the outcome to the same copies of the handlers that were asked. An
        // ExceptionGenerated from one is swallowed, so the others still hear and the outcome
        // stands.
        auto notify = [&](uint32_t kind) {
            record.Kind = kind;
            try {
                classHandlers.TriggerCallbacks(&record, true);
            } catch (const CallbackHandler::ExceptionGenerated&) {
            }
            for (CallbackHandler& handler : handlers) {
                try {
                    handler.TriggerCallbacks(&record, true);
                } catch (const CallbackHandler::ExceptionGenerated&) {
                }
            }
        };
        if (vetoed) {
            notify(4);
            if (databaseFailure != nullptr)
                std::rethrow_exception(databaseFailure);
            throw DeletionAborted("Remove", MyString("%s::Remove : Deletion was aborted", st.className));
        }
        // The delete first: a refused or failed DELETE leaves the row and its objects as they were.
        MyString text("%s", st.deleteHead);
        text << id.GetId();
        builder->GetDatabase().Execute(text);
        const uint64_t key = KeyOf(id);
        if (const std::vector<Derived*>* live = builder->Find(id)) {
            // The id and the list of objects are copied just inside a transaction, as that is
            // where a rollback can bring the row back. It has to happen before the ids are
            // invalidated and the list is erased.
            if (builder->GetDatabase().IsInTransaction())
                builder->removedInTransaction[key] = {id, *live};
            for (Derived* object : *live) {
                SemaphoreHold hold(object->semaphore);
                object->id = DbId(DbId::INVALID_ID);
            }
        }
        // From here on the pointer that Find returned above is no longer valid.
        builder->liveObjects.erase(key);
        builder->changed.erase(key);
        builder->refused.erase(key);
        {
            SemaphoreHold hold(semaphore);
            id = DbId(DbId::INVALID_ID);
        }
        // Sent after registry and ids are settled, so a listener that looks at the objects finds
        // them already removed.
        notify(3);
    } catch (const MyException& e) {
        Trace(e, st.className, "Remove", " : Unknown error");
        throw;
    }
}

// --- columns -------------------------------------------------------------------------------

KYL_PG_ROW
template <class T, class Equal>
void KYL_PG_ROW_T::SetColumn(uint32_t column, T Values_t::*member, bool CallbackData_t::*recordFlag,
                             T CallbackData_t::*recordValue, const T& value, const char* operation, Equal equal)
{
    // Sets one column and tells the listeners. For a stored row, the value and the pending flag
    // reach all live objects before the first callback runs, so a callback sees the same state
    // whichever object it reads. The callback order is the other objects, then this one if it
    // tells its own changes, then the class listeners.
    const char* const className = Derived::Statements().className;
    try {
        // Kept apart: an own callback may end this object.
        Builder* const b = builder;
        MyMutexAutoLock lock(b->mutex, true);
        CallbackData_t record{};
        {
            SemaphoreHold hold(semaphore);
            const State state = StateOf(id);
            if (state == State::Deleted)
                throw DeletedEntry(operation, MyString("%s::%s : Entry has been deleted", className, operation));
            if (state == State::New) {
                // Listeners of a new row hear of it just when the value really differs; the
                // assignment below happens either way.
                const bool told = tellsOwnChanges && !equal(values.*member, value);
                // Every value, the changed one's before the change: a new row has none to read.
                if (told)
                    Derived::FillRecordValues(values, record);
                values.*member = value;
                // On a new row the flag compares with the default. If the default is 0, setting 5
                // marks the column as changed, and setting 0 again clears the mark, so an unforced
                // save then inserts nothing.
                unchanged[column] = equal(value, defaults.*member) ? 1 : 0;
                if (!told)
                    return;
                record.Id = id;
            } else {
                // Setting the value a stored row already shows is no change: no pending flag and
                // no callbacks.
                if (equal(values.*member, value))
                    return;
                // The record carries the value from before the change. Moving it out is fine,
                // because the member is assigned anew in the next statement.
                record.*recordValue = std::move(values.*member);
                values.*member = value;
                // On a stored row the flag is not compared with lastStored. Going from 5 to 6 and
                // back to 5 leaves the column pending, and the next save writes 5.
                unchanged[column] = 0;
                record.Id = id;
            }
        }
        record.Kind = 1;
        record.*recordFlag = true;
        // A new row has no other object and no class audience (see TellOwnChanges).
        if (StateOf(record.Id) == State::New) {
            instanceCallbacks.TriggerCallbacks(&record, true);
            return;
        }
        // Marked before any callback runs, so that a flush started from a callback already finds
        // the row.
        b->changed.insert(KeyOf(record.Id));
        const std::vector<Derived*> others = OtherLiveObjects();
        for (Derived* other : others) {
            SemaphoreHold hold(other->semaphore);
            other->values.*member = value;
            other->unchanged[column] = 0;
        }
        // A callback may end or re-point an object: each is asked only while still live here.
        const auto stillOnRow = [&](const Derived* object) {
            // Compares pointers without following them, so it can be asked about an object that a
            // callback has already ended.
            const std::vector<Derived*>* live = b->Find(record.Id);
            return live != nullptr && std::find(live->begin(), live->end(), object) != live->end();
        };
        for (Derived* other : others)
            if (stillOnRow(other))
                other->instanceCallbacks.TriggerCallbacks(&record, true);
        if (stillOnRow(static_cast<Derived*>(this)) && tellsOwnChanges)
            instanceCallbacks.TriggerCallbacks(&record, true);
        // Goes through the local b, since this object may be gone after the callbacks above.
        b->classCallbacks.TriggerCallbacks(&record, true);
    } catch (const MyException& e) {
        Trace(e, className, operation, " : Unknown error");
        throw;
    }
}

// Reads one column of a row without creating an object for it. If the row is live, the newest
// object answers, including changes not yet saved; otherwise a one-column query runs, and anything
// but exactly one row raises.
KYL_PG_ROW
template <class T>
T KYL_PG_ROW_T::ReadColumn(const DbId& rowId, const MyString& db, uint32_t column, T Values_t::*member,
                           const char* operation)
{
    const Statements_t& st = Derived::Statements();
    try {
        Builder& b = GetBuilder(db);
        MyMutexAutoLock lock(b.mutex, true);
        if (const std::vector<Derived*>* live = b.Find(rowId)) {
            Derived* latest = live->back();
            SemaphoreHold hold(latest->semaphore);
            return latest->values.*member;
        }
        MyString text("SELECT \"");
        text << st.columnNames[column] << st.staticGetterTail << rowId.ToDbString(POSTGRESQL_STATEMENT);
        const MyArray<MyArray<DataBase::result_t>> rows = b.GetDatabase().Execute(PostgresqlDataBase::Read(text));
        if (rows.GetSize() != 1)
            throw InternalError(operation, MyString("%s::%s : Unable to read %s data from database", st.className,
                                                    operation, st.tableName));
        T result{};
        const MyArray<DataBase::result_t>& cells = rows.GetElement(0);
        // Matched by name rather than by position, so the result is right even if the statement
        // returns further cells; without a match it stays at its initial value.
        for (uint32_t cell = 0; cell < cells.GetSize(); ++cell)
            if (cells.GetElement(cell).name.Compare(Derived::ColumnNames()[column], false) == 0)
                result.FromDbString(cells.GetElement(cell).value, POSTGRESQL_STATEMENT);
        return result;
    } catch (const MyException& e) {
        Trace(e, st.className, operation, " : Unknown error");
        throw;
    }
}

// --- queries, lookups, translations --------------------------------------------------------

KYL_PG_ROW
template <class Record, class MakeStatement>
MyArray<Record> KYL_PG_ROW_T::RunQuery(const char* operation, const MyString& db, MakeStatement makeStatement,
                                       void (*parse)(const MyString& name, const MyString& text, Record& record),
                                       void (*override)(const Values_t& live, Record& record))
{
    MyArray<Record> result(50);
    try {
        Builder& b = GetBuilder(db);
        MyMutexAutoLock lock(b.mutex, true);
        // Pending changes are written first, so that the server's filters and sorting see them.
        // Refused rows are passed over here, so that one refused change does not make all queries
        // of the class fail.
        FlushRows(b, false);
        const MyString text = makeStatement();
        // DeliverRow gets all it needs through this struct. It points at locals of this call, so
        // it must not be used after ExecuteCb returns.
        QueryRun_t<Record> run{&result, parse, override, &b, operation, {}};
        // Cells are parsed straight into the records, one row at a time.
        b.GetDatabase().ExecuteCb(PostgresqlDataBase::Read(text), &DeliverRow<Record>, &run, &ReserveRows<Record>);
    } catch (const MyException& e) {
        Trace(e, Derived::Statements().className, operation, " : unknown error");
        throw;
    }
    return result;
}

// Turns one row from the server into one record. Cells named entry_id go into the record's Id, the
// others to the query's own parse function, and finally a live object of the row may override what
// was read.
KYL_PG_ROW
template <class Record>
int KYL_PG_ROW_T::DeliverRow(void* userData, int columnCount, const MyString* values, const MyString* names)
{
    QueryRun_t<Record>& run = *static_cast<QueryRun_t<Record>*>(userData);
    // Which columns hold the id is worked out on the first row and reused for the rest, sparing a
    // name comparison per cell.
    if (run.isId.empty()) {
        static const MyString idName("%s", "entry_id");
        run.isId.resize(static_cast<size_t>(columnCount));
        for (int c = 0; c < columnCount; ++c)
            run.isId[c] = names[c].Compare(idName, false) == 0 ? 1 : 0;
    }
    // Built in its slot: a record is a few hundred bytes of inline text, copied for nothing
    // otherwise. Should its construction raise, the slot holds the empty record.
    Record* slot = run.result->AddElementNoConstruct();
    try {
        ::new (slot) Record();
    } catch (...) {
        ::new (slot) Record();
        throw;
    }
    Record& record = *slot;
    for (int c = 0; c < columnCount; ++c) {
        if (run.isId[c] != 0) {
            // The text is read once: FromDbString takes a number as IsLong does and refuses
            // anything else but the empty text and "(null)", which name no row here.
            bool valid = !values[c].IsEmpty() && values[c] != "(null)";
            if (valid) {
                try {
                    record.Id.FromDbString(values[c], POSTGRESQL_STATEMENT);
                } catch (const DbId::InvalidData&) {
                    valid = false;
                }
            }
            if (!valid)
                throw InternalError(run.operation, MyString("%s::%s : Invalid ID retrieved from database",
                                                            Derived::Statements().className, run.operation));
        } else {
            run.parse(names[c], values[c], record);
        }
    }
    // FlushRows may have left a row unwritten because it was refused or is held. The values of the
    // newest live object then replace what the server returned, so the result agrees with what the
    // objects show.
    if (run.override != nullptr) {
        if (const std::vector<Derived*>* live = run.builder->Find(record.Id)) {
            Derived* latest = live->back();
            SemaphoreHold hold(latest->semaphore);
            run.override(latest->values, record);
        }
    }
    return 0;
}

// Replaces the result with an array made for the number of rows announced. This is done just while
// the result is empty, since a replacement would lose records already delivered.
KYL_PG_ROW
template <class Record>
void KYL_PG_ROW_T::ReserveRows(void* userData, int rowCount)
{
    MyArray<Record>& result = *static_cast<QueryRun_t<Record>*>(userData)->result;
    if (result.GetSize() == 0)
        result = MyArray<Record>(static_cast<uint32_t>(rowCount));
}

// Cells with other names are ignored. ReturnedIdentity uses this as well, so the identity is
// parsed alike from a search and from an insert.
KYL_PG_ROW
void KYL_PG_ROW_T::ParseSearchByID(const MyString& name, const MyString& text, SearchByIDResult_t& record)
{
    if (name.Compare(MyString("DbSyncFKBackupVersion"), false) == 0)
        record.DbSyncFKBackupVersion.FromDbString(text, POSTGRESQL_STATEMENT);
    else if (name.Compare(MyString("DbSyncFKClientUniqueId"), false) == 0)
        record.DbSyncFKClientUniqueId.FromDbString(text, POSTGRESQL_STATEMENT);
    else if (name.Compare(MyString("DbSyncFKClientEntryId"), false) == 0)
        record.DbSyncFKClientEntryId.FromDbString(text, POSTGRESQL_STATEMENT);
}

KYL_PG_ROW
void KYL_PG_ROW_T::OverrideSearchByID(const Values_t& live, SearchByIDResult_t& record)
{
    record.DbSyncFKBackupVersion = live.DbSyncFKBackupVersion;
    record.DbSyncFKClientUniqueId = live.DbSyncFKClientUniqueId;
    record.DbSyncFKClientEntryId = live.DbSyncFKClientEntryId;
}

// Adds the normal id to an id that has just its synchronised identity, by searching for the row.
// An id that already has one returns at once; an identity whose local part marks a new or invalid
// row stays as it is, as no row can be found for it. No match, or more than one, raises.
KYL_PG_ROW
void KYL_PG_ROW_T::TranslateToLocal(DbId& target, const MyString& db)
{
    if (target.HasNormal())
        return;
    if (!target.HasDbSyncFK())
        throw DbId::InvalidData("operator==", "Not allowed on invalid type");
    const int32_t clientEntryId = target.GetLocalId();
    if (clientEntryId == DbId::NEW_ID || clientEntryId == DbId::INVALID_ID)
        return;
    const MyArray<SearchByFKIdResult_t> found =
        SearchByFKId(Int64(target.GetBackupVersion()), Int64(target.GetClientID()), Int32(clientEntryId), db);
    if (found.GetSize() != 1)
        throw MyException(Derived::Statements().className, Derived::Statements().idTranslationName, "invalid DB ID");
    target.SetNormalId(found.GetElement(0).Id.GetId(), 0);
}

// Looks in the first row returned for the transaction id and passes it to the database object.
// With no rows, as when an UPDATE matched nothing, there is nothing to note.
KYL_PG_ROW
void KYL_PG_ROW_T::NoteReturnedTransactionId(const MyArray<MyArray<DataBase::result_t>>& rows)
{
    if (rows.GetSize() == 0)
        return;
    const MyArray<DataBase::result_t>& cells = rows.GetElement(0);
    const MyString wanted("%s", PostgresqlDataBase::kTransactionIdColumn);
    for (uint32_t cell = 0; cell < cells.GetSize(); ++cell)
        if (cells.GetElement(cell).name.Compare(wanted, false) == 0)
            builder->GetDatabase().NoteTransactionId(cells.GetElement(cell).value);
}

// Takes the synchronised identity from the row an INSERT returned. It is all or nothing: if one of
// the three cells is missing or empty, the result is false and target is unchanged, so the caller
// can look the identity up instead.
KYL_PG_ROW
bool KYL_PG_ROW_T::ReturnedIdentity(const MyArray<DataBase::result_t>& cells, DbId& target)
{
    static const char* const kNames[] = {"DbSyncFKBackupVersion", "DbSyncFKClientUniqueId", "DbSyncFKClientEntryId"};
    SearchByIDResult_t row;
    for (const char* name : kNames) {
        const MyString wanted("%s", name);
        uint32_t cell = 0;
        while (cell < cells.GetSize() && cells.GetElement(cell).name.Compare(wanted, false) != 0)
            ++cell;
        // SQL NULL (a column a trigger emptied) reads as the empty text: no identity to take.
        if (cell == cells.GetSize() || cells.GetElement(cell).value.Size() == 0)
            return false;
        ParseSearchByID(wanted, cells.GetElement(cell).value, row);
    }
    target.SetDbSyncFK(row.DbSyncFKBackupVersion.GetValue(), row.DbSyncFKClientUniqueId.GetValue(),
                       row.DbSyncFKClientEntryId.GetValue());
    return true;
}

// The counterpart of TranslateToLocal: adds the synchronised identity to an id that has just its
// normal one. New and invalid ids are left alone, and a search that does not give exactly one row
// raises.
KYL_PG_ROW
void KYL_PG_ROW_T::TranslateToDbSync(DbId& target, const MyString& db)
{
    if (target.HasDbSyncFK())
        return;
    if (!target.HasNormal())
        throw DbId::InvalidData("operator==", "Not allowed on invalid type");
    const int32_t localId = target.GetId();
    if (localId == DbId::NEW_ID || localId == DbId::INVALID_ID)
        return;
    const MyArray<SearchByIDResult_t> found = SearchByID(target, db);
    if (found.GetSize() != 1)
        throw MyException(Derived::Statements().className, Derived::Statements().fkTranslationName, "invalid DB ID");
    const SearchByIDResult_t& row = found.GetElement(0);
    target.SetDbSyncFK(row.DbSyncFKBackupVersion.GetValue(), row.DbSyncFKClientUniqueId.GetValue(),
                       row.DbSyncFKClientEntryId.GetValue());
}

// --- flush and transactions ----------------------------------------------------------------

KYL_PG_ROW
void KYL_PG_ROW_T::FlushCallback(void*, void* userData)
{
    // userData is the builder's own databaseName, as registered in its constructor; the builder is
    // found again through it.
    const MyString& name = *static_cast<const MyString*>(userData);
    Builder& b = GetBuilder(name);
    try {
        MyMutexAutoLock lock(b.mutex, true);
        // Unlike the flush before a query, this one sends refused changes again, so their failure
        // reaches whoever asked for the flush.
        FlushRows(b, true);
    } catch (const MyException& e) {
        Trace(e, Derived::Statements().className, "FlushCallback", " : unknown error");
        throw;
    }
}

// Writes pending changes in two passes: first those kept for rows without an object, then those of
// live rows. The first failure ends the run by raising; what was not yet written stays pending.
// refusedToo decides whether changes the server refused earlier are tried again.
KYL_PG_ROW
void KYL_PG_ROW_T::FlushRows(Builder& b, bool refusedToo)
{
    const auto skipped = [&b, refusedToo](uint64_t key) { return !refusedToo && b.refused.count(key) != 0; };
    // The keys are copied first because the loop below erases from kept, which would invalidate
    // the iterator of a direct walk.
    std::vector<uint64_t> keptKeys;
    for (const auto& entry : b.kept)
        if (!skipped(entry.first))
            keptKeys.push_back(entry.first);
    for (uint64_t key : keptKeys) {
        auto keptRow = b.kept.find(key);
        if (keptRow == b.kept.end())
            continue;
        MyString text;
        // An entry without a pending column yields no statement and is just dropped below.
        if (UpdateStatement(keptRow->second.id, keptRow->second.values, keptRow->second.unchanged, text)) {
            try {
                b.GetDatabase().Execute(text);
            } catch (const PostgresqlDataBase::Refused&) {
                b.refused.insert(key);
                throw;
            }
            // A change kept before the transaction but written in it must become pending again on
            // a rollback, so it is noted here. One that was itself kept inside the transaction is
            // undone with it and is not noted.
            if (b.GetDatabase().IsInTransaction() && b.keptInTransaction.count(key) == 0)
                b.flushedInTransaction.emplace(key, keptRow->second);
        }
        // Reached when the statement went through or none was needed; after a failure the entry
        // stays for the next flush.
        b.kept.erase(keptRow);
        b.refused.erase(key);
    }
    // Copied as well, since InternalSave takes the row out of changed while the loop runs.
    const std::vector<uint64_t> keys(b.changed.begin(), b.changed.end());
    DataBase::HeldRowsPass pass;
    for (uint64_t key : keys) {
        if (skipped(key))
            continue;
        auto it = b.liveObjects.find(key);
        if (it != b.liveObjects.end()) {
            // A live row the row hold keeps stays changed, for its own save.
            if (DataBase::HoldsRow(Derived::Statements().tableName, it->second.back()->id))
                continue;
            // One object saves for the whole row: the objects share their pending changes, and
            // InternalSave clears the flags on all of them.
            it->second.back()->InternalSave(false);
        } else {
            b.changed.erase(key);
        }
    }
}

// Calls the given member function of the database object with the builder's mutex held, so row
// work of this class on the same database waits until the call is done. Failures are traced under
// the operation's name and passed on.
KYL_PG_ROW
void KYL_PG_ROW_T::Transaction(const MyString& db, const char* operation, void (PostgresqlDataBase::*call)())
{
    Builder& b = GetBuilder(db);
    try {
        MyMutexAutoLock lock(b.mutex, true);
        (b.GetDatabase().*call)();
    } catch (const MyException& e) {
        Trace(e, Derived::Statements().className, operation, " : Unknown error");
        throw;
    }
}

#undef KYL_PG_ROW
#undef KYL_PG_ROW_T
