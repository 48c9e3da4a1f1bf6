#pragma once

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/CommonTestSupport.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestCertificate.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncTestServer.h"

// What the channel tests stand on: the singleton registry and private per-user folders for the
// whole program (the spool is a temporary file), and the test certificates:
//   Trusted():   for 127.0.0.1 and "localhost", in the trust file;
//   OtherHost(): for "elsewhere.invalid" only, in the trust file too;
//   Untrusted(): for 127.0.0.1 and "localhost", not in the trust file.
namespace SyncTest {

const TestCertificate& Trusted();
const TestCertificate& OtherHost();
const TestCertificate& Untrusted();
// The trust file holding Trusted() and OtherHost().
const std::string& TrustFile();
// A folder of this test process for a test's own files.
std::string WorkFolder();

// Milliseconds since `start`.
inline long long ElapsedMilliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

using ::ExpectRaises;

}  // namespace SyncTest
