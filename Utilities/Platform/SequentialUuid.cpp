/*
 * Builds a version 1 UUID from the system clock, a random clock sequence and an adapter's hardware
 * address. The overload without a list reads the interface table and passes it to the other, which
 * picks the node before it touches any shared state. The last time and the clock sequence are
 * process-wide statics behind one mutex; the bytes are laid out after its release, from local
 * copies.
 */
#include "Utilities/Platform/SequentialUuid.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>

namespace Platform {
namespace {

// 100-nanosecond intervals from the Gregorian reform (1582-10-15) to the Unix epoch.
constexpr uint64_t kGregorianToUnix = 0x01B21DD213814000ULL;

// The first match in list order wins. The result points into `interfaces`, so it holds only while
// that vector is unchanged.
const NetworkInterface* PickNode(const std::vector<NetworkInterface>& interfaces) {
    for (const NetworkInterface& row : interfaces) {
        if (row.type != kInterfaceTypeEthernet && row.type != kInterfaceTypeIeee80211)
            continue;
        if (row.hardwareAddress.size() != 6)
            continue;
        if (std::all_of(row.hardwareAddress.begin(), row.hardwareAddress.end(), [](uint8_t b) { return b == 0; }))
            continue;
        return &row;
    }
    return nullptr;
}

}  // namespace

UuidStatus CreateSequentialUuid(const std::vector<NetworkInterface>& interfaces, uint8_t uuid[16]) {
    const NetworkInterface* node = PickNode(interfaces);
    if (node == nullptr)
        return UuidStatus::NoAddress;

    static std::mutex lock;
    static uint64_t lastTime = 0;
    static uint16_t clockSequence = 0;
    static bool seeded = false;

    uint64_t time;
    uint16_t sequence;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Drawn once per process, under the lock; 0x3FFF keeps the 14 bits the UUID has room for.
        if (!seeded) {
            std::random_device device;
            clockSequence = static_cast<uint16_t>(device() & 0x3FFF);
            seeded = true;
        }
        const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
        time = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100) +
               kGregorianToUnix;
        // Within one clock tick, or when the clock went back, keep counting up.
        if (time <= lastTime)
            time = lastTime + 1;
        // Stored after the adjustment, so three calls within tick 1000 give 1000, 1001 and 1002.
        lastTime = time;
        sequence = clockSequence;
    }

    const uint32_t timeLow = static_cast<uint32_t>(time);
    const uint16_t timeMid = static_cast<uint16_t>(time >> 32);
    // The top four bits of the time give way to the version: 0x01EF becomes 0x11EF.
    const uint16_t timeHigh = static_cast<uint16_t>(((time >> 48) & 0x0FFF) | 0x1000);
    uuid[0] = static_cast<uint8_t>(timeLow >> 24);
    uuid[1] = static_cast<uint8_t>(timeLow >> 16);
    uuid[2] = static_cast<uint8_t>(timeLow >> 8);
    uuid[3] = static_cast<uint8_t>(timeLow);
    uuid[4] = static_cast<uint8_t>(timeMid >> 8);
    uuid[5] = static_cast<uint8_t>(timeMid);
    uuid[6] = static_cast<uint8_t>(timeHigh >> 8);
    uuid[7] = static_cast<uint8_t>(timeHigh);
    // The two high bits carry the variant, binary 10: sequence 0x2ABC gives bytes 0xAA and 0xBC.
    uuid[8] = static_cast<uint8_t>(((sequence >> 8) & 0x3F) | 0x80);
    uuid[9] = static_cast<uint8_t>(sequence);
    // Exactly six bytes, which PickNode has checked; a longer address would run past the end of
    // `uuid`.
    std::copy(node->hardwareAddress.begin(), node->hardwareAddress.end(), uuid + 10);
    return UuidStatus::Ok;
}

UuidStatus CreateSequentialUuid(uint8_t uuid[16]) {
    std::vector<NetworkInterface> interfaces;
    ReadNetworkInterfaces(interfaces);
    return CreateSequentialUuid(interfaces, uuid);
}

}  // namespace Platform
