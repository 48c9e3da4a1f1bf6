// The executors need a running toolkit application whose loops deliver posted work; a
// console application is enough (its loops are what the traits give the executors).
#include "tests/Utilities/ConsoleTestApplication.h"

int main(int argc, char** argv)
{
    return testsupport::RunTestsInConsoleApplication(argc, argv);
}
