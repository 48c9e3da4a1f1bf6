#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

namespace testsupport {

// Runs every test case inside a console application of the toolkit: this thread is its main
// (GUI) thread, and the loops its traits make deliver posted events, idle work and timers.
// For a program's main(); returns its exit status.
inline int RunTestsInConsoleApplication(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxAppConsole::SetInstance(new wxAppConsole());
    if (!wxEntryStart(argc, argv) || !wxAppConsole::GetInstance()->CallOnInit())
        return 1;
    const int result = RUN_ALL_TESTS();
    wxAppConsole::GetInstance()->OnExit();
    wxEntryCleanup();
    return result;
}

}  // namespace testsupport
