/*
 * Checks how an adapter address is picked from an interface table, how addresses are listed, and
 * how one is placed in a time-based UUID. Most tests pass tables built by Ethernet, Wireless and
 * Other, so their results do not depend on the machine. The last test reads the real table and
 * checks relations that should hold whatever adapters are present.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Utilities/MACAddressUtility.h"
#include "Utilities/Platform/NetworkInterfaces.h"
#include "Utilities/Platform/SequentialUuid.h"

namespace {

using Platform::NetworkInterface;

// With physical false the type stays Ethernet but the medium is unspecified, which is how the
// tables below describe a virtual adapter.
NetworkInterface Ethernet(std::vector<uint8_t> address, bool physical = true) {
    return {"eth", Platform::kInterfaceTypeEthernet,
            physical ? Platform::kPhysicalMedium8023 : Platform::kPhysicalMediumUnspecified, std::move(address)};
}
NetworkInterface Wireless(std::vector<uint8_t> address) {
    return {"wlan", Platform::kInterfaceTypeIeee80211, Platform::kPhysicalMediumNative80211, std::move(address)};
}
NetworkInterface Other(std::vector<uint8_t> address) {
    return {"other", Platform::kInterfaceTypeOther, Platform::kPhysicalMediumUnspecified, std::move(address)};
}

// The two lowest bits of the first byte matter: bit 0 marks a group address, bit 1 a local one.
// 0x00, 0xA4 and 0x3C have both clear.
const std::vector<uint8_t> kLow = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
const std::vector<uint8_t> kHigh = {0xA4, 0x00, 0x00, 0x00, 0x00, 0x01};
const std::vector<uint8_t> kWifi = {0x3C, 0x22, 0xFB, 0x01, 0x02, 0x03};
const std::vector<uint8_t> kLocal = {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};      // locally administered
// 0xFD has bit 0 set and bit 1 clear, so a rejection can come from the group bit alone.
const std::vector<uint8_t> kMulticast = {0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // group bit set

struct FindCase {
    const char* what;
    std::vector<NetworkInterface> table;
    const char* expected;  // null: nothing found
};

class FindPhysicalAdapter : public testing::TestWithParam<FindCase> {};

TEST_P(FindPhysicalAdapter, PicksByPassThenGreatestAddress) {
    const FindCase& c = GetParam();
    // A search that finds nothing must leave the caller's buffer as it was, which this text makes
    // visible.
    char text[50] = "untouched";
    const bool found = FindPhysicalAdapterAddress(c.table, text);
    EXPECT_EQ(found, c.expected != nullptr);
    EXPECT_STREQ(text, c.expected != nullptr ? c.expected : "untouched");
}

// Physical Ethernet comes first, then wireless, then whatever is left; greatness decides only
// within a pass. So 00:11:22:33:44:55 beats a wireless address starting with FC. The virtual
// Ethernet address starting with A4 has to wait for the last pass and loses to wireless 3C. An
// address of 8 bytes is cut to its first six.
INSTANTIATE_TEST_SUITE_P(
    Tables, FindPhysicalAdapter,
    testing::Values(
        FindCase{"only wireless", {Wireless(kWifi)}, "3C:22:FB:01:02:03"},
        FindCase{"two Ethernet: the greater", {Ethernet(kLow), Ethernet(kHigh)}, "A4:00:00:00:00:01"},
        FindCase{"Ethernet before a greater wireless", {Wireless({0xFC, 0, 0, 0, 0, 0}), Ethernet(kLow)},
                 "00:11:22:33:44:55"},
        FindCase{"locally administered never", {Ethernet(kLocal), Wireless(kLocal), Other(kLocal)}, nullptr},
        FindCase{"group address never", {Ethernet(kMulticast)}, nullptr},
        FindCase{"locally administered skipped for the next", {Ethernet(kLocal), Ethernet(kLow)}, "00:11:22:33:44:55"},
        FindCase{"virtual Ethernet only in the last pass", {Ethernet(kHigh, false), Wireless(kWifi)},
                 "3C:22:FB:01:02:03"},
        FindCase{"last pass takes any 6 bytes or more", {Other({0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01, 0x02})},
                 "00:AA:BB:CC:DD:EE"},
        FindCase{"short addresses and zeros never", {Other({0x00, 0x01}), Ethernet({0, 0, 0, 0, 0, 0}), Other({})},
                 nullptr},
        FindCase{"empty table", {}, nullptr}));

// Only neighbours are merged, whatever their interface type: kLow three times in a row gives one
// entry, but kLow, kWifi, kLow gives three.
TEST(ListPhysicalAdapters, OneEntryPerRunOfTheSameAddress) {
    const struct {
        const char* what;
        std::vector<NetworkInterface> table;
        std::vector<std::string> expected;
    } cases[] = {
        {"three in a row", {Ethernet(kLow), Ethernet(kLow), Other(kLow)}, {"00:11:22:33:44:55"}},
        {"separated by another", {Ethernet(kLow), Wireless(kWifi), Ethernet(kLow)},
         {"00:11:22:33:44:55", "3C:22:FB:01:02:03", "00:11:22:33:44:55"}},
        {"local, group, short and zero skipped",
         {Ethernet({0, 0, 0, 0, 0, 0}), Ethernet(kLocal), Ethernet(kMulticast), Other({1, 2}), Ethernet(kHigh)},
         {"A4:00:00:00:00:01"}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        char slots[10][100] = {};
        const int count = ListPhysicalAdapterAddresses(c.table, slots);
        // An ASSERT, because the loop below uses count to index expected.
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.what;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(std::string(slots[i]), c.expected[i]) << c.what;
    }

    std::vector<NetworkInterface> many;
    // Twelve different addresses for ten slots: the count stops at 10 and slot 9 holds the address
    // ending in 09, so the first ones in table order are kept.
    for (uint8_t i = 0; i < 12; ++i)
        many.push_back(Ethernet({0x00, 0x10, 0x00, 0x00, 0x00, i}));
    char slots[10][100] = {};
    EXPECT_EQ(ListPhysicalAdapterAddresses(many, slots), 10);
    EXPECT_STREQ(slots[9], "00:10:00:00:00:09");
}

TEST(SequentialUuid, Version1WithTheAdapterInTheNodeField) {
    // The Other row comes earlier and has the greater address, yet the node must be kLow, from the
    // Ethernet row.
    const std::vector<NetworkInterface> table = {
        {"lo", Platform::kInterfaceTypeLoopback, Platform::kPhysicalMediumUnspecified, {}}, Other(kHigh), Ethernet(kLow)};
    uint64_t previous = 0;
    for (int i = 0; i < 1000; ++i) {
        uint8_t uuid[16];
        ASSERT_EQ(Platform::CreateSequentialUuid(table, uuid), Platform::UuidStatus::Ok);
        EXPECT_EQ(uuid[6] >> 4, 1);          // version: time-based
        EXPECT_EQ(uuid[8] & 0xC0, 0x80);     // variant of RFC 4122
        EXPECT_EQ(std::vector<uint8_t>(uuid + 10, uuid + 16), kLow);
        // Puts the 60-bit time together again, highest part first: bytes 6 and 7 without the
        // version bits, then 4 and 5, then 0 to 3.
        const uint64_t time = (static_cast<uint64_t>(uuid[6] & 0x0F) << 56) | static_cast<uint64_t>(uuid[7]) << 48 |
                              static_cast<uint64_t>(uuid[4]) << 40 | static_cast<uint64_t>(uuid[5]) << 32 |
                              static_cast<uint64_t>(uuid[0]) << 24 | static_cast<uint64_t>(uuid[1]) << 16 |
                              static_cast<uint64_t>(uuid[2]) << 8 | uuid[3];
        // Strictly greater, so calls made within one clock tick must still get different times.
        EXPECT_GT(time, previous);
        previous = time;
    }
    uint8_t untouched[16];
    std::memset(untouched, 0x77, sizeof untouched);
    // The Other row has a usable address but does not count here, unlike in the last pass of
    // FindPhysicalAdapterAddress. With the Ethernet address all zeros nothing remains, and the
    // output must stay unwritten.
    EXPECT_EQ(Platform::CreateSequentialUuid({Other(kHigh), Ethernet({0, 0, 0, 0, 0, 0})}, untouched),
              Platform::UuidStatus::NoAddress);
    EXPECT_EQ(untouched[0], 0x77);
}

// On this machine, with its own interface table.
TEST(NetworkInterfaces, ThisMachine) {
    std::vector<NetworkInterface> table;
    ASSERT_TRUE(Platform::ReadNetworkInterfaces(table));
    std::set<std::vector<uint8_t>> addresses;
    for (const NetworkInterface& row : table) {
        if (row.type == Platform::kInterfaceTypeLoopback) {
            EXPECT_TRUE(row.hardwareAddress.empty()) << row.name;
        }
        // Only six-byte addresses are collected, as GetMACAddress fills exactly six bytes.
        if (row.hardwareAddress.size() == 6)
            addresses.insert(row.hardwareAddress);
    }

    unsigned char address[6];
    const int32_t result = MACAddressUtility::GetMACAddress(address);
    // A machine without a suitable adapter is allowed: the result is then -1 and the six bytes are
    // zero.
    if (result == 0) {
        EXPECT_EQ(addresses.count(std::vector<uint8_t>(address, address + 6)), 1u);
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(std::vector<uint8_t>(address, address + 6), std::vector<uint8_t>(6, 0));
    }

    char slots[10][100] = {};
    const int count = ListPhysicalAdapterAddresses(slots);
    // Six pairs of hex digits and five colons make 17 characters.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(std::strlen(slots[i]), 17u);
    char text[50] = "";
    if (FindPhysicalAdapterAddress(text)) {
        EXPECT_EQ(std::strlen(text), 17u);
    }
}

}  // namespace
