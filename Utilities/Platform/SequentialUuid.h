#pragma once

#include <cstdint>
#include <vector>

#include "Utilities/Platform/NetworkInterfaces.h"

namespace Platform {

enum class UuidStatus {
    Ok,
    NoAddress,  // no network adapter has a hardware address to put in the node field
};

// Makes a time-based (version 1, RFC 4122) UUID in `uuid`, fields in network byte order:
// time, clock sequence, then in the last six bytes the node field, which holds the hardware
// address of the first Ethernet or wireless interface of `interfaces` with a non-zero
// 6-byte address. Successive calls in a process give strictly increasing time fields.
// With NoAddress, `uuid` is left untouched. Safe to call from any thread.
UuidStatus CreateSequentialUuid(const std::vector<NetworkInterface>& interfaces, uint8_t uuid[16]);

// The same over the system's interface table.
UuidStatus CreateSequentialUuid(uint8_t uuid[16]);

}  // namespace Platform
