#include "Utilities/Platform/NetworkInterfaces.h"

#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_packet.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace Platform {
namespace {

bool SysfsEntryExists(const std::string& interfaceName, const char* entry) {
    // Interface names come from the kernel and never hold '/'.
    const std::string path = "/sys/class/net/" + interfaceName + "/" + entry;
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

void Classify(unsigned short hardwareType, NetworkInterface& row) {
    switch (hardwareType) {
    case ARPHRD_ETHER:
        if (SysfsEntryExists(row.name, "wireless") || SysfsEntryExists(row.name, "phy80211")) {
            row.type = kInterfaceTypeIeee80211;
            row.physicalMedium = kPhysicalMediumNative80211;
        } else {
            row.type = kInterfaceTypeEthernet;
            row.physicalMedium =
                SysfsEntryExists(row.name, "device") ? kPhysicalMedium8023 : kPhysicalMediumUnspecified;
        }
        break;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
        row.type = kInterfaceTypeIeee80211;
        break;
    case ARPHRD_LOOPBACK:
        // Its all-zero link address is no adapter's address; the system table of the
        // original platform lists the loopback without one.
        row.type = kInterfaceTypeLoopback;
        row.hardwareAddress.clear();
        break;
    default:
        row.type = kInterfaceTypeOther;
        break;
    }
}

}  // namespace

bool ReadNetworkInterfaces(std::vector<NetworkInterface>& table) {
    table.clear();
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    for (const struct ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET || entry->ifa_name == nullptr)
            continue;
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        NetworkInterface row;
        row.name = entry->ifa_name;
        const size_t length = link->sll_halen <= sizeof(link->sll_addr) ? link->sll_halen : sizeof(link->sll_addr);
        row.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        Classify(link->sll_hatype, row);
        table.push_back(std::move(row));
    }
    ::freeifaddrs(list);
    return true;
}

}  // namespace Platform
