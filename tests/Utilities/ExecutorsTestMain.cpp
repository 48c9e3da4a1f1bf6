// The executors need a running toolkit application whose loops deliver posted work; a
// console application is enough (its loops are what the traits give the executors).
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
