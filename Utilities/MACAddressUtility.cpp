#include "Utilities/MACAddressUtility.h"

#include <cstdio>
#include <cstring>

#include "Utilities/Platform/SequentialUuid.h"

namespace {

using Platform::NetworkInterface;

bool IsUniversalUnicast(const std::vector<uint8_t>& address) { return (address[0] & 0x03) == 0; }

uint64_t AsNumber(const std::vector<uint8_t>& address) {
    uint64_t value = 0;
    for (int i = 0; i < 6; ++i)
        value = value << 8 | address[i];
    return value;
}

void WriteAddress(const uint8_t* address, char* text, size_t room) {
    std::snprintf(text, room, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
}

// The greatest candidate of one pass; null when there is none.
template <typename Accept>
const NetworkInterface* BestOf(const std::vector<NetworkInterface>& interfaces, Accept accept) {
    const NetworkInterface* best = nullptr;
    uint64_t bestValue = 0;  // an all-zero address never wins
    for (const NetworkInterface& row : interfaces) {
        if (!accept(row) || !IsUniversalUnicast(row.hardwareAddress))
            continue;
        const uint64_t value = AsNumber(row.hardwareAddress);
        if (value > bestValue) {
            best = &row;
            bestValue = value;
        }
    }
    return best;
}

}  // namespace

int32_t MACAddressUtility::GetMACAddress(unsigned char* address) {
    std::memset(address, 0, 6);
    return GetMACAddressMSW(address);
}

int32_t MACAddressUtility::GetMACAddressMSW(unsigned char* address) {
    uint8_t uuid[16];
    if (Platform::CreateSequentialUuid(uuid) == Platform::UuidStatus::NoAddress)
        return -1;
    std::memcpy(address, uuid + 10, 6);
    return 0;
}

bool FindPhysicalAdapterAddress(const std::vector<NetworkInterface>& interfaces, char* text) {
    const NetworkInterface* found = BestOf(interfaces, [](const NetworkInterface& row) {
        return row.type == Platform::kInterfaceTypeEthernet && row.physicalMedium == Platform::kPhysicalMedium8023 &&
               row.hardwareAddress.size() == 6;
    });
    if (found == nullptr)
        found = BestOf(interfaces, [](const NetworkInterface& row) {
            return row.type == Platform::kInterfaceTypeIeee80211 &&
                   row.physicalMedium == Platform::kPhysicalMediumNative80211 && row.hardwareAddress.size() == 6;
        });
    if (found == nullptr)
        found = BestOf(interfaces, [](const NetworkInterface& row) { return row.hardwareAddress.size() >= 6; });
    if (found == nullptr)
        return false;
    WriteAddress(found->hardwareAddress.data(), text, 50);
    return true;
}

bool FindPhysicalAdapterAddress(char* text) {
    std::vector<NetworkInterface> interfaces;
    if (!Platform::ReadNetworkInterfaces(interfaces))
        return false;
    return FindPhysicalAdapterAddress(interfaces, text);
}

int ListPhysicalAdapterAddresses(const std::vector<NetworkInterface>& interfaces, char (*slots)[100]) {
    int taken = 0;
    uint8_t previous[6] = {};
    for (const NetworkInterface& row : interfaces) {
        if (taken == 10)
            break;
        if (row.hardwareAddress.size() < 6 || !IsUniversalUnicast(row.hardwareAddress))
            continue;
        if (std::memcmp(row.hardwareAddress.data(), previous, 6) == 0)
            continue;
        std::memcpy(previous, row.hardwareAddress.data(), 6);
        WriteAddress(row.hardwareAddress.data(), slots[taken], 50);
        ++taken;
    }
    return taken;
}

int ListPhysicalAdapterAddresses(char (*slots)[100]) {
    std::vector<NetworkInterface> interfaces;
    if (!Platform::ReadNetworkInterfaces(interfaces))
        return 0;
    return ListPhysicalAdapterAddresses(interfaces, slots);
}
