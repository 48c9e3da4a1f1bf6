#include "ConfigurableWindow/src/Application/HelperModes.h"

#include <string>
#include <vector>

#include <wx/string.h>

#include "Utilities/HtmlToPdfConverter.h"

namespace Application {

void RunHelperModes(int argc, char** argv) {
    // The helpers' checks take the toolkit's wide form of the arguments.
    std::vector<std::wstring> texts;
    std::vector<wchar_t*> wide;
    texts.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        texts.push_back(wxString::FromUTF8(argv[i]).ToStdWstring());
    for (std::wstring& text : texts)
        wide.push_back(text.data());
    wide.push_back(nullptr);

    // Each check returns only when the command line is not its helper's.
    HtmlToPdfConverter::IsSubProcess(argc, wide.data());
}

}  // namespace Application
