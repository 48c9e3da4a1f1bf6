// The engine needs a running toolkit application: its idle events drive the work for the GUI
// thread and its pending events deliver the end of a run. A console application is enough:
// its loops are the kind the engine's traits give it.
#include "tests/Utilities/ConsoleTestApplication.h"

int main(int argc, char** argv)
{
    return testsupport::RunTestsInConsoleApplication(argc, argv);
}
