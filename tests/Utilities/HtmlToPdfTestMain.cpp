// The HTML to PDF test program. The converter starts the running executable as its helper,
// so this main() serves the helper modes first, as the program's own does.
#include "ConfigurableWindow/src/Application/HelperModes.h"
#include "tests/Utilities/ConsoleTestApplication.h"
#include "tests/Utilities/SystemTestSupport.h"

KYL_TEST_REGISTRY_ENVIRONMENT();

int main(int argc, char** argv)
{
    Application::RunHelperModes(argc, argv);
    return testsupport::RunTestsInConsoleApplication(argc, argv);
}
