#pragma once

#include <string>

#include <wx/string.h>

#include "Utilities/MyException.h"
#include "Utilities/Platform/ProgramFile.h"

// The program's own libraries loaded at their first use rather than at start, so that the
// start does not load the toolkit libraries only they need. They lie in one folder found from
// the running program's file by a relation the build fixes (bin/ to lib/<project>/, the same in
// the build tree and in an install), and each carries the stamp of the build that made it: one
// that another build made is refused before any of its code runs. GUI thread only.
namespace LateLibrary {

class NotLoaded : public MyException {
public:
    NotLoaded(const MyString& symbol, const wxString& reason)
        : MyException("LateLibrary", symbol, MyString(reason)) {}
};

// The folder of the late libraries, from the running program's file; empty when that file
// cannot be read.
std::string Folder();

// The stamp of this build, which its late libraries carry.
const char* BuildStamp();

// Whether the library file at `path` carries this build's stamp (nothing of it is loaded);
// when not, `error` says why, naming the file and both builds.
bool IsOfThisBuild(const std::string& path, wxString& error);

// The helper program `name` of ours (kyl_add_helper_program), beside the late libraries, open:
// its stamp is read from the open file, which the launchers then start (never its name again).
// Not Ok, with `error` saying why, when it is missing, not executable or made by another build.
// Any thread: it reads only the file system.
Platform::ProgramFile HelperProgram(const char* name, wxString& error);

// The address of `symbol` in `library` (a file name such as "libKylRichText.so"), the library
// loaded first if it is not: null, with `error` saying why, when the library is missing, was
// made by another build, or lacks the symbol. A library is loaded once, after the late
// libraries it needs (which it names in its build), by the toolkit's plug-in loader (which
// starts the toolkit modules it brings), and kept for the life of the process under a name of
// its own; a failed load is remembered with its reason. A program that links the library (the
// tests) finds it loaded.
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

// The entry `name` of `library`, typed by its declaration (in a header that the library's
// definition includes), which is never referenced: the program that calls it does not link the
// library. Raises LateLibrary::NotLoaded.
#define KYL_LATE_ENTRY(library, name) LateLibrary::Get<decltype(name)>(library, #name)
// The same, null (with `error` saying why) instead of raising.
#define KYL_FIND_LATE_ENTRY(library, name, error) \
    reinterpret_cast<decltype(&name)>(LateLibrary::Find(library, #name, error))
