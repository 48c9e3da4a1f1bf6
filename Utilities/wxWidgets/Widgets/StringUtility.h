#pragma once

#include <wx/dc.h>
#include <wx/string.h>

#include "Utilities/MyArray.h"

// Text laid out in a box on a device context.
class StringUtility {
public:
    struct FitStringLine_t {
        wxString text;
        long top = 0;  // the sum of the heights of the lines above
    };
    struct FitStringResult_t {
        long width = 0;   // of the widest line
        long height = 0;  // the sum of the line heights
        MyArray<FitStringLine_t> lines;
    };

    // Breaks `text` into lines that fit a box `height` high and `width` wide (height first),
    // measured with the context's current font: each newline starts a paragraph (an empty one
    // takes no space), a line is cut after the last character that fits, not at a word. The
    // fitting stops, keeping the lines made so far, at the first line that is higher than the
    // height left or a paragraph whose first character is wider than the box. Never fails.
    static FitStringResult_t FitStringInBox(const wxString& text, wxDC& dc, long height, long width);
};
