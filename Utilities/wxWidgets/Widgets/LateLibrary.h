#pragma once

#include <wx/string.h>

#include "Utilities/MyException.h"

// The program's own libraries loaded at their first use rather than at start, so that the
// start does not load the toolkit libraries only they need. They are built into one directory
// of the build tree, the program's own.
namespace LateLibrary {

class NotLoaded : public MyException {
public:
    NotLoaded(const MyString& symbol, const wxString& reason)
        : MyException("LateLibrary", symbol, MyString(reason)) {}
};

// The address of `symbol` in `library` (a file name such as "libKylRichText.so"), the library
// loaded first if it is not: null, with `error` saying why, when either cannot be found. A
// library is loaded once and kept for the life of the process; the toolkit modules it brings
// are started when it is loaded, as at the program's start, and stopped at the program's end.
void* Find(const char* library, const char* symbol, wxString& error);

// The function `symbol` of `library`, of type `Function`. Raises NotLoaded when it cannot be
// found.
template <typename Function>
Function* Get(const char* library, const char* symbol)
{
    wxString error;
    void* found = Find(library, symbol, error);
    if (found == nullptr)
        throw NotLoaded(symbol, error);
    return reinterpret_cast<Function*>(found);
}

}  // namespace LateLibrary

// The entry `name` of `library`, typed by its declaration, which is never referenced: the
// program that calls it does not link the library.
#define KYL_LATE_ENTRY(library, name) LateLibrary::Get<decltype(name)>(library, #name)
