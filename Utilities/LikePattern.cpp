#include "Utilities/LikePattern.h"

namespace Utilities {

namespace {

inline unsigned char FoldAscii(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

inline bool IsWildcard(char c) { return c == '%' || c == '_'; }

}  // namespace

bool MatchesLikePattern(const char* text, const char* pattern)
{
    // Greedy matching with one back-track point: only the latest '%' run ever needs to be
    // retried, because a later run can absorb anything an earlier one could.
    const char* retryPattern = nullptr;  // pattern just after the latest run holding a '%'
    const char* retryText = nullptr;     // text position the rest was last tried at

    for (;;) {
        if (IsWildcard(*pattern)) {
            bool anyRun = false;
            while (IsWildcard(*pattern)) {
                if (*pattern == '%') {
                    anyRun = true;
                } else {
                    if (*text == '\0')
                        return false;  // less text left can never help a retry either
                    ++text;
                }
                ++pattern;
            }
            if (anyRun) {
                if (*pattern == '\0')
                    return true;
                retryPattern = pattern;
                retryText = text;
            }
            continue;
        }
        if (*pattern == '\0' && *text == '\0')
            return true;
        if (*pattern != '\0' && *text != '\0' && FoldAscii(*pattern) == FoldAscii(*text)) {
            ++pattern;
            ++text;
            continue;
        }
        // Mismatch: let the latest '%' swallow one more character, while one is left.
        if (retryPattern == nullptr || *retryText == '\0')
            return false;
        ++retryText;
        if (*retryText == '\0')
            return false;
        text = retryText;
        pattern = retryPattern;
    }
}

}  // namespace Utilities
