#include "Utilities/wxWidgets/Widgets/ToolkitAssertions.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <wx/debug.h>
#include <wx/string.h>

#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

namespace {

// An assertion repeated in a loop (one a byte of a bad value) is logged this many times a place.
constexpr int LOGGED_A_PLACE = 3;
// Past this many places, no new one is counted: the log stays bounded.
constexpr size_t COUNTED_PLACES = 256;

void LogAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, int> seen;
    // An assertion raised while one is logged (by the log's own code) is dropped.
    static thread_local bool logging = false;
    if (logging)
        return;
    {
        const std::lock_guard<std::mutex> guard(lock);
        const std::pair<std::string, int> place(file.utf8_string(), line);
        auto found = seen.find(place);
        if (found == seen.end()) {
            if (seen.size() >= COUNTED_PLACES)
                return;
            found = seen.emplace(place, 0).first;
        }
        if (++found->second > LOGGED_A_PLACE)
            return;
    }
    logging = true;
    try {
        MyException::Log("Toolkit", MyException::ERROR,
                         MyString("Toolkit assertion \"%s\" failed in %s (%s:%d): %s",
                                  static_cast<const char*>(condition.utf8_str()),
                                  static_cast<const char*>(function.utf8_str()),
                                  static_cast<const char*>(file.utf8_str()), line,
                                  static_cast<const char*>(message.utf8_str())));
    } catch (...) {
        // A log that cannot be written loses the line, never the program.
    }
    logging = false;
}

}  // namespace

void LogToolkitAssertions()
{
    wxSetAssertHandler(&LogAssertion);
}
