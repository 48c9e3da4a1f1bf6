#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/FacadeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/Bool.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

// A reference from a row to a row of another table: three columns <name>_BV, <name>_CID and
// <name>_CEID holding the target's synchronised identity (backup version, client unique id,
// client entry id), never its local id. References are stored and travel as they are; they
// are translated only when a facade reads or writes them, through the target facade's two
// identity translations (both complete their argument in place). A client entry id of -1
// ((1, -1, -1) or (-1, -1, -1)) is the empty reference.
template <class Cache, class Pg>
struct FacadeReference {
    FacadeColumn<Cache, Pg, Int64> bv;
    FacadeColumn<Cache, Pg, Int64> cid;
    FacadeColumn<Cache, Pg, Int32> ceid;
    // The target facade's translations: to its local id, and to its synchronised identity.
    const DbId& (*toLocal)(const DbId& id);
    const DbId& (*toDbSync)(const DbId& id);
    // Its number among the row's references, as the remote row object reads their local ids
    // with the row (PgTableAccess::Row::ReadReference).
    uint32_t slot;
};

// The reference mechanics the generated facades call for their reference columns. Exactly one
// of the two row objects is given (the facade's local or remote one). Every function passes on
// the translations' and the row classes' exceptions.
namespace FacadeReferences {

// The stored triple as an identity with its synchronised part only.
inline DbId SyncOnly(int64_t backupVersion, int64_t clientUniqueId, int32_t clientEntryId)
{
    return DbId(false, DbId::NEW_ID, 0, backupVersion, clientUniqueId, clientEntryId);
}

template <class Cache, class Pg>
DbId Stored(const Cache* cache, const Pg* pg, const FacadeReference<Cache, Pg>& ref)
{
    if (pg)
        return SyncOnly((pg->*ref.bv.pgGet)().GetValue(), (pg->*ref.cid.pgGet)().GetValue(),
                        (pg->*ref.ceid.pgGet)().GetValue());
    return SyncOnly((cache->*ref.bv.get)().GetValue(), (cache->*ref.cid.get)().GetValue(),
                    (cache->*ref.ceid.get)().GetValue());
}

// The stored triple of the row `id` (translated to its local id), by the static getters.
template <class Cache, class Pg>
DbId Stored(const DbId& id, const FacadeReference<Cache, Pg>& ref)
{
    if (IsRemoteDatabase())
        return SyncOnly(ref.bv.pgGetStatic(id, MyString()).GetValue(), ref.cid.pgGetStatic(id, MyString()).GetValue(),
                        ref.ceid.pgGetStatic(id, MyString()).GetValue());
    return SyncOnly(ref.bv.getStatic(id, Cache::DefaultDbPath).GetValue(), ref.cid.getStatic(id, Cache::DefaultDbPath).GetValue(),
                    ref.ceid.getStatic(id, Cache::DefaultDbPath).GetValue());
}

// The instance read: a stored reference equal to `remembered` (DbId equality: the empty
// reference equals the initial NEW_ID) is answered with `remembered` itself, without a query;
// in remote mode one equal to the identity the row's last full read gave a local id is
// answered with that, so that a read after a record loaded (a key's listeners, a script, the
// save) asks the server nothing; any other is translated through the target. What is answered
// is remembered. `remembered` belongs to the facade object and outlives its changes of row.
template <class Cache, class Pg>
DbId Read(const Cache* cache, const Pg* pg, const FacadeReference<Cache, Pg>& ref, DbId& remembered)
{
    DbId value = Stored(cache, pg, ref);
    if (value == remembered)
        return remembered;
    if (pg) {
        const DbId read = pg->ReadReference(ref.slot);
        if (read.HasNormal() && read == value) {
            remembered = read;
            return read;
        }
    }
    ref.toLocal(value);
    remembered = value;
    return value;
}

// The static read of the row `id` (already translated to its local id): always translated
// through the target, nothing remembered.
template <class Cache, class Pg>
DbId ReadOf(const DbId& id, const FacadeReference<Cache, Pg>& ref)
{
    DbId value = Stored(id, ref);
    ref.toLocal(value);
    return value;
}

// Entry `index` of a bank of references; raises MyException (classText + "::", `function`,
// "Invalid index") for any other index.
template <class Entry, uint32_t size>
const Entry& EntryAt(const Entry (&bank)[size], const ConfigurableWindow::SubTableIndex& index, const char* classText,
                     const char* function)
{
    if (index.Val() >= size)
        throw MyException(MyString("%s::", classText), function, "Invalid index");
    return bank[index.Val()];
}

// The reference of the row `id` (translated) for an added row's notification: translated when
// its target is there, else as stored (synchronised part only), since a row may arrive before
// the row it names and the notification must not fail its insert. In remote mode a live row
// object that wrote or read the reference with its local id answers it (a save's new rows
// name their record so), asking the server nothing.
template <class Cache, class Pg>
DbId ReadForRecord(const DbId& id, const FacadeReference<Cache, Pg>& ref)
{
    DbId value = Stored(id, ref);
    if (IsRemoteDatabase() && Pg::KnownReference(id, ref.slot, value, MyString()))
        return value;
    try {
        ref.toLocal(value);
    } catch (const DbTableAccess::InvalidUsage&) {
        // The target is not (yet) there: the stored identity (left as it was) is what there
        // is to tell.
    }
    return value;
}

// Raises `silenced` for the life of the object, and lowers it however the scope is left.
class Silence {
public:
    explicit Silence(bool& flag) : flag(flag) { flag = true; }
    ~Silence() { flag = false; }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    bool& flag;
};

// The write. `silenced` is the facade's temporarily_deactivate_callback: it is up from the
// start and down however this returns. A local row is marked locally modified first; then
// `value` is translated in place by `toDbSync` (the target's), `select()` gives the reference
// (a bank checks its index there, after the translation), and the three columns are
// written so that only the last write that changes a value is heard: the row classes notify a
// write only when the value changes, so a changed reference gives exactly one notification
// and an unchanged one none. A value that came with its local id is then what `remembered()`
// (the instance read's memory of that reference) holds, so that reading back what was written
// asks the target nothing: in remote mode a key's write and its listeners' reads never wait
// on the server.
template <class Cache, class Pg, class Select, class Remembered>
void Write(Cache* cache, Pg* pg, const DbId& value, bool& silenced, const DbId& (*toDbSync)(const DbId&), Select select,
           Remembered remembered)
{
    Silence silence(silenced);
    if (cache)
        cache->SetDbSyncLocallyModified(Bool(true));
    toDbSync(value);
    const FacadeReference<Cache, Pg>& ref = select();
    const DbId stored = Stored(cache, pg, ref);
    const bool sameEntry = value.GetLocalId() == stored.GetLocalId();
    const bool sameClient = sameEntry && value.GetClientID() == stored.GetClientID();
    auto write = [&](const auto& column, const auto& v) {
        if (pg)
            (pg->*column.pgSet)(v);
        else
            (cache->*column.set)(v);
    };
    // Known to the row's other live objects before the last write tells them of the change.
    if (pg)
        pg->KnowReference(ref.slot, value);
    silenced = !sameClient;
    write(ref.bv, Int64(value.GetBackupVersion()));
    silenced = !sameEntry;
    write(ref.cid, Int64(value.GetClientID()));
    silenced = false;
    write(ref.ceid, Int32(value.GetLocalId()));
    if (value.HasNormal())
        remembered() = value;
}

// The default of new rows: `value` translated in place by `toDbSync`, then (`select()`, as for
// Write) the three defaults; nothing marked, nothing silenced.
template <class Cache, class Pg, class Select>
void SetDefault(Cache* cache, Pg* pg, const DbId& value, const DbId& (*toDbSync)(const DbId&), Select select)
{
    toDbSync(value);
    const FacadeReference<Cache, Pg>& ref = select();
    auto set = [&](const auto& column, const auto& v) {
        if (pg)
            (pg->*column.pgSetDefault)(v);
        else
            (cache->*column.setDefault)(v);
    };
    set(ref.bv, Int64(value.GetBackupVersion()));
    set(ref.cid, Int64(value.GetClientID()));
    set(ref.ceid, Int32(value.GetLocalId()));
}

}  // namespace FacadeReferences
