// The bridges' test program. Its main thread is the toolkit's main thread (wxBase), with the
// registry and a private temporary folder of its own for the whole run.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "tests/Utilities/SystemTestSupport.h"

KYL_TEST_REGISTRY_ENVIRONMENT();

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
