// The bridges' test program: a console application of the toolkit, whose event loops deliver
// what worker threads post. Tests that need the registry, settings or the private temporary
// folder make a scratch environment of their own.
#include "tests/Utilities/ConsoleTestApplication.h"

int main(int argc, char** argv)
{
    return testsupport::RunTestsInConsoleApplication(argc, argv);
}
