#pragma once

#include "Utilities/MyArray.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

// Writes workbooks of text cells as xlsx packages (ISO/IEC 29500 Strict, one worksheet part
// per sheet, no shared strings, no styles, no cell references). Every cell is a text cell:
// numbers and dates stay the text the caller gave. Stateless; any thread.
class OpenXMLCalc {
public:
    struct Sheet_t {
        MyString name;
        // Top to bottom; each row left to right. Rows may differ in length or be empty.
        MyArray<MyArray<MyString>> rows;
    };

    OpenXMLCalc() = delete;

    // Writes the package to `target` (sheet N of the file is sheets[N-1]). Texts are
    // Windows-1252 and are written as UTF-8 with the XML entities escaped; a character that
    // XML 1.0 cannot hold (a control character other than tab, line feed and carriage
    // return) is written as "?". The data go to a temporary file beside the target, which
    // replaces the target only once it is complete: on failure an existing target is left
    // as it was and MyFileSystemAccess::InternalError ("SaveToFile",
    // "Unable to write the file %s") is raised.
    static void SaveToFile(const MyFileSystemAccess::FileName_t& target, const MyArray<Sheet_t>& sheets);
};
