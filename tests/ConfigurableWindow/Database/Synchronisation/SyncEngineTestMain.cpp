// The engine needs a running toolkit application: its idle events drive the work for the GUI
// thread and its pending events deliver the end of a run. A console application is enough:
// its loops are the kind the engine's traits give it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

int main(int argc, char** argv)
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
