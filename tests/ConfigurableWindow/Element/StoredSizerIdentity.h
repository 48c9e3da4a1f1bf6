#pragma once

// Sizer rows as a peer's synchronisation writes them, straight into the cache: the SQL that
// gives a stored sizer row (by its local id) another synchronised identity, and that stores
// views past any design. The bookkeeping columns these rows leave out stay NULL, as the cache
// schema allows (DbSyncDeleted and DbSyncRemovedFromServer among them, read as false).

#include <string>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"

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

namespace detail {

inline std::string Insert(const DbId& view, const std::string& with, const ConfigurableWindow::SizerType& type,
                          const std::string& parentOrderAndIdentity, const std::string& from)
{
    const DbId& owner = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(view);
    return "WITH RECURSIVE " + with +
           " INSERT INTO ConfigurableWindowGUISizer (WindowEntryID_BV, WindowEntryID_CID, WindowEntryID_CEID, "
           "SizerType, ParentGUISizerID_BV, ParentGUISizerID_CID, ParentGUISizerID_CEID, DisplayOrder, "
           "DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, DisplayData, DbSyncID, "
           "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified) SELECT " +
           std::to_string(owner.GetBackupVersion()) + ", " + std::to_string(owner.GetClientID()) + ", " +
           std::to_string(owner.GetLocalId()) + ", " + std::to_string(type.Val()) + ", " + parentOrderAndIdentity +
           ", X'', 0, 0, 0, 0 FROM " + from;
}

inline std::string Count(const char* name, int32_t last)
{
    return std::string(name) + "(" + name + ") AS (SELECT 1 UNION ALL SELECT " + name + " + 1 FROM " + name +
           " WHERE " + name + " < " + std::to_string(last) + ")";
}

}  // namespace detail

// Box sizers b = 1..`boxes` at the top level of the view entry `view` (a local id), of
// identity (7,8,b) at display order b.
inline std::string InsertBoxes(const DbId& view, int32_t boxes)
{
    return detail::Insert(view, detail::Count("b", boxes), ConfigurableWindow::SizerElement::BoxSizer,
                          "-1, -1, -1, b, 7, 8, b", "b");
}

// In each sizer of identity (7,8,b), b = 1..`boxes`, `perBox` spacers i = 1..perBox of
// identity (7,100+b,i) at display order perBox - i: in display order, highest identity first.
inline std::string InsertSpacers(const DbId& view, int32_t boxes, int32_t perBox)
{
    const std::string n = std::to_string(perBox);
    return detail::Insert(view, detail::Count("b", boxes) + ", " + detail::Count("i", perBox),
                          ConfigurableWindow::SizerElement::SpacerSizer, "7, 8, b, " + n + " - i, 7, 100 + b, i",
                          "b, i");
}

// A chain of box sizers l = 1..`levels` of identity (7,8,l), each in the one before, the first
// at the top level of the view entry `view` at display order `order`.
inline std::string InsertChain(const DbId& view, int32_t levels, int32_t order)
{
    return detail::Insert(view, detail::Count("l", levels), ConfigurableWindow::SizerElement::BoxSizer,
                          "CASE WHEN l = 1 THEN -1 ELSE 7 END, CASE WHEN l = 1 THEN -1 ELSE 8 END, "
                          "CASE WHEN l = 1 THEN -1 ELSE l - 1 END, CASE WHEN l = 1 THEN " +
                              std::to_string(order) + " ELSE 0 END, 7, 8, l",
                          "l");
}

}  // namespace storedsizers
