#include "ConfigurableWindow/src/Application/HelperModes.h"

#include <string>
#include <unistd.h>
#include <vector>

#include <wx/string.h>

#include "ConfigurableWindow/src/Application/ProcessHeap.h"
#include "ConfigurableWindow/src/Bridges/JVMSubProcess.h"
#include "Utilities/HtmlToPdfConverter.h"

namespace Application {

void RunHelperModes(int argc, char** argv) {
    TuneProcessHeap();

    // The helpers' checks take the toolkit's wide form of the arguments.
    std::vector<std::wstring> texts;
    std::vector<wchar_t*> wide;
    texts.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        texts.push_back(wxString::FromUTF8(argv[i]).ToStdWstring());
    for (std::wstring& text : texts)
        wide.push_back(text.data());
    wide.push_back(nullptr);

    // The Java helper's main thread only runs an event loop; its connection thread ends the
    // process.
    bool ok = false;
    if (IsJVMSubProcess(argc, wide.data(), ok)) {
        if (!ok)
            ::_exit(1);
        RunJVMSubProcessLoop();
    }
    // Each check returns only when the command line is not its helper's.
    HtmlToPdfConverter::IsSubProcess(argc, wide.data());
}

}  // namespace Application
