#pragma once

// Damaged sizer rows as a peer's synchronisation writes them: the SQL that gives a stored sizer
// row (by its local id) another synchronised identity, written straight into the cache.

#include <string>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"

namespace storedsizers {

inline std::string SetIdentity(const DbId& row, int64_t bv, int64_t cid, int32_t ceid)
{
    return "UPDATE ConfigurableWindowGUISizer SET DbSyncFKBackupVersion=" + std::to_string(bv) +
           ", DbSyncFKClientUniqueId=" + std::to_string(cid) + ", DbSyncFKClientEntryId=" + std::to_string(ceid) +
           " WHERE entry_id=" + std::to_string(row.GetId());
}

// The identity of sizer row `from`, given to `row`.
inline std::string CopyIdentity(const DbId& row, const DbId& from)
{
    const DbId local(from.GetId());
    const DbId identity = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(local);
    return SetIdentity(row, identity.GetBackupVersion(), identity.GetClientID(), identity.GetLocalId());
}

}  // namespace storedsizers
