#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Interface types, in the numbering of the IANA ifType registry.
constexpr uint32_t kInterfaceTypeOther = 1;
constexpr uint32_t kInterfaceTypeEthernet = 6;
constexpr uint32_t kInterfaceTypeLoopback = 24;
constexpr uint32_t kInterfaceTypeIeee80211 = 71;

// Physical media, in the numbering of NDIS_PHYSICAL_MEDIUM.
constexpr uint32_t kPhysicalMediumUnspecified = 0;
constexpr uint32_t kPhysicalMediumNative80211 = 9;
constexpr uint32_t kPhysicalMedium8023 = 14;

// One row of the system's table of network interfaces.
struct NetworkInterface {
    std::string name;
    uint32_t type = kInterfaceTypeOther;
    uint32_t physicalMedium = kPhysicalMediumUnspecified;
    std::vector<uint8_t> hardwareAddress;
};

// Fills `table` with the interfaces that have a link-layer address, in the system's order.
// An Ethernet-framed link is wireless when the kernel lists it as such (type 71, medium
// 9); otherwise it is Ethernet (type 6), with medium 802.3 only when a device backs it, so
// that bridges, veth pairs and other virtual links do not count as physical adapters. The
// loopback interface (type 24) has no address.
// Returns false, with `table` empty, when the table cannot be read.
bool ReadNetworkInterfaces(std::vector<NetworkInterface>& table);

}  // namespace Platform
