// The bridges' test program: a console application of the toolkit, whose event loops deliver
// what worker threads post, with the registry and a private temporary folder of its own for
// the whole run.
#include "tests/Utilities/ConsoleTestApplication.h"
#include "tests/Utilities/SystemTestSupport.h"

KYL_TEST_REGISTRY_ENVIRONMENT();

int main(int argc, char** argv)
{
    return testsupport::RunTestsInConsoleApplication(argc, argv);
}
