#pragma once

#include <cstdint>
#include <vector>

#include "Utilities/Platform/NetworkInterfaces.h"

// The hardware address of the computer and of its network adapters. Addresses are written
// as "%02X:%02X:%02X:%02X:%02X:%02X" (17 characters). Failures show only in the results.
class MACAddressUtility {
public:
    MACAddressUtility() = delete;

    // The node field of a new sequential UUID, which holds a network adapter's address, into
    // the six bytes at `address`. 0 on success; -1, with the bytes cleared, when the computer
    // has no network address to use.
    static int32_t GetMACAddress(unsigned char* address);

private:
    static int32_t GetMACAddressMSW(unsigned char* address);
};

// The address of the physical adapter that identifies the computer, written with its zero
// into `text` (at least 50 characters). Three passes over the interface table, each taking
// the numerically greatest universally administered unicast address (first byte's two low
// bits 0, not all zero): Ethernet on 802.3, then wireless on native 802.11, then any
// interface with an address of 6 bytes or more. False, `text` untouched, when none finds one.
bool FindPhysicalAdapterAddress(char* text);
bool FindPhysicalAdapterAddress(const std::vector<Platform::NetworkInterface>& interfaces, char* text);

// The addresses of the adapters, in table order, into up to 10 slots: each interface with an
// address of 6 bytes or more whose first byte has its two low bits 0, skipping one whose
// first six bytes equal those of the interface taken just before (an adapter listed under
// several filter layers). Returns the number written, 0 to 10; 0 when the table cannot be read.
int ListPhysicalAdapterAddresses(char (*slots)[100]);
int ListPhysicalAdapterAddresses(const std::vector<Platform::NetworkInterface>& interfaces, char (*slots)[100]);
