/*
 * Splits text at its newlines into a queue of paragraphs and lays them out from the front, one
 * line a pass. Each pass shortens a prefix of the front paragraph until it fits the width, records
 * it and leaves the rest at the front for the next pass.
 */
#include "Utilities/wxWidgets/Widgets/StringUtility.h"

#include <algorithm>
#include <deque>

StringUtility::FitStringResult_t StringUtility::FitStringInBox(const wxString& text, wxDC& dc,
                                                               long height, long width)
{
    FitStringResult_t result;
    std::deque<wxString> paragraphs;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        paragraphs.push_back(text.substr(start, end == wxString::npos ? wxString::npos : end - start));
        if (end == wxString::npos)
            break;
        start = end + 1;
    }

    long remaining = height;
    long top = 0;
    while (!paragraphs.empty()) {
        wxString& paragraph = paragraphs.front();
        if (paragraph.empty()) {
            paragraphs.pop_front();
            continue;
        }
        // Signed, because the search below counts down past 0 when not even the first character
        // fits.
        long last = static_cast<long>(paragraph.length()) - 1;
        wxCoord lineWidth = 0;
        wxCoord lineHeight = 0;
        for (;;) {
            dc.GetTextExtent(paragraph.Left(static_cast<size_t>(last) + 1), &lineWidth, &lineHeight);
            if (lineHeight > remaining)
                return result;
            if (lineWidth <= width)
                break;
            if (--last < 0)
                return result;
        }
        FitStringLine_t line;
        line.text = paragraph.Left(static_cast<size_t>(last) + 1);
        line.top = top;
        result.lines.AddElement(line);
        top += lineHeight;
        remaining -= lineHeight;
        result.width = std::max<long>(result.width, lineWidth);
        result.height += lineHeight;
        if (static_cast<size_t>(last) + 1 < paragraph.length())
            paragraph = paragraph.Mid(static_cast<size_t>(last) + 1);
        else
            paragraphs.pop_front();
    }
    return result;
}
