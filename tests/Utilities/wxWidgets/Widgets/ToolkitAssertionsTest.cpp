// The program's handler of the toolkit's failed assertions: a line of the exception log, never
// a box, and the program goes on.

#include "Utilities/wxWidgets/Widgets/ToolkitAssertions.h"

#include <string>

#include <gtest/gtest.h>
#include <wx/debug.h>

#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "tests/Utilities/FilesTestSupport.h"

namespace {

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// One assertion in a loop (a byte at a time of a bad value) is logged a few times, not once a
// byte; another place has lines of its own.
TEST(ToolkitAssertionsTest, AFailedAssertionIsLoggedAndTheProgramGoesOn)
{
    ScratchEnvironment environment;
    const std::string log = environment.Work() + "/exceptions.log";
    MyException::ReconfigureLogFile(MyString("%s", log.c_str()), MyException::DEBUG);
    // The test program's own handler fails the test: set aside while the program's runs.
    const wxAssertHandler_t tests = wxSetAssertHandler(nullptr);
    LogToolkitAssertions();
    for (int i = 0; i < 100; ++i)
        wxFAIL_MSG("a value read a byte at a time");
    wxFAIL_MSG("another place");
    wxSetAssertHandler(tests);
    const std::string text = PathExists(log) ? ReadWholeFile(log) : "";
    EXPECT_EQ(Count(text, "a value read a byte at a time"), 3u) << text;
    EXPECT_EQ(Count(text, "another place"), 1u) << text;
    EXPECT_NE(text.find("Toolkit assertion"), std::string::npos) << text;
}

}  // namespace
