#pragma once

#include <cstdint>

// What the program sends the command guard (ChildGroup.h) for one command, on the guard's
// request socket: this record, with the descriptors in one SCM_RIGHTS message (the streams and
// the folder the record names, in that order), then `textBytes` of text: the command, then each
// variable of its environment, each ended by a zero. Once the shell ended, the guard writes its
// GuardReport on the same socket; the socket closed before it means the guard was lost.
namespace Platform {

inline constexpr uint32_t kGuardRequestMagic = 0x4B594C43;
// Bits of GuardRequest::passed.
inline constexpr uint32_t kPassedInput = 1;
inline constexpr uint32_t kPassedOutput = 2;
inline constexpr uint32_t kPassedError = 4;
inline constexpr uint32_t kPassedFolder = 8;
// The three streams and the folder.
inline constexpr int kMostPassed = 4;

struct GuardRequest {
    uint32_t magic = kGuardRequestMagic;
    // The descriptors sent (kPassed...): a stream not sent is closed in the
    // command, and without a folder the command starts in the guard's.
    uint32_t passed = 0;
    // Bit n - 1 for signal n: ignored in the command (every other one at its default), and
    // blocked there.
    uint64_t ignored = 0;
    uint64_t blocked = 0;
    uint32_t textBytes = 0;
    uint32_t variables = 0;
    // The program's number of the command, which its report carries.
    uint64_t id = 0;
};

// The end of a command's shell: its wait status and an error number (why, when the status is -1).
struct GuardReport {
    uint64_t id = 0;
    int32_t status = 0;
    int32_t error = 0;
};

}  // namespace Platform
