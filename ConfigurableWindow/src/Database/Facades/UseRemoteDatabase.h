#pragma once

#include <cstdint>

// The process-wide remote-mode flag: 1 means the facades work on the PostgreSQL database,
// any other value on the local cache. 0 at start; the application shell sets it before any
// facade exists (a remote launch, an import from an online account) and nothing changes it
// afterwards, so it is read without a lock. A facade reads it once at construction (the
// object keeps its mode) and again in every static member.
extern int32_t UseRemoteDatabase;

// Whether the flag says remote mode.
inline bool IsRemoteDatabase()
{
    return UseRemoteDatabase == 1;
}
