/*
 * Converts the command line to wide strings and, if it asks for the JVM helper, runs that helper's
 * loop or exits when its check fails.
 */
#include "ConfigurableWindow/src/Bridges/HelperProcesses.h"

#include <string>
#include <unistd.h>
#include <vector>

#include <wx/string.h>

#include "ConfigurableWindow/src/Bridges/JVMSubProcess.h"

void DispatchHelperProcesses(int argc, char** argv)
{
    // The helpers' checks take the toolkit's wide form of the arguments.
    std::vector<std::wstring> texts;
    std::vector<wchar_t*> wide;
    for (int i = 0; i < argc; ++i)
        texts.push_back(wxString::FromUTF8(argv[i]).ToStdWstring());
    // Pointers are taken only once the list is complete, because growing it could move the
    // strings.
    for (std::wstring& text : texts)
        wide.push_back(text.data());
    wide.push_back(nullptr);

    bool ok = false;
    if (IsJVMSubProcess(argc, wide.data(), ok)) {
        if (!ok)
            ::_exit(1);
        RunJVMSubProcessLoop();
    }
}
