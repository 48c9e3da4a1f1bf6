#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/RelationPath.h"

// The values the facade tests write and compare.

// `bytes` as a Buffer, every byte kept (NUL and high bytes too).
inline Buffer Bytes(const std::string& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

inline std::string BytesOf(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize());
}

// A relation path of (relation, forward) steps, in order.
inline ConfigurableWindow::RelationPath PathOf(std::initializer_list<std::pair<int32_t, bool>> steps)
{
    ConfigurableWindow::RelationPath path;
    for (const auto& [relation, forward] : steps)
        path.AddElement(ConfigurableWindow::RelationPathStep_t(ConfigurableWindow::RelationId::From(relation), forward));
    return path;
}

// The local ids of query results, in their order.
template <class Rows>
std::vector<int32_t> IdsOf(const Rows& rows)
{
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        ids.push_back(rows.GetElement(i).Id.GetId());
    return ids;
}

// A reference by its synchronised identity alone (no local id).
inline DbId SyncOnly(int64_t backupVersion, int64_t clientUniqueId, int32_t clientEntryId)
{
    return DbId(false, DbId::NEW_ID, 0, backupVersion, clientUniqueId, clientEntryId);
}
