#pragma once

#include <cstdint>

#include "Utilities/Buffer.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

// The resources of program files (see Platform/EmbeddedResources.h): raw-data resources
// addressed by a number, compiled into a program with the CMake function
// kyl_embed_resources or pushed later into a written copy of it, and the icon. Failures
// show only in the results. Any thread.
class Resource {
public:
    // `module`: the program or shared-library file whose resources are read or written.
    explicit Resource(const MyFileSystemAccess::FileName_t& module);

    // True when the module file holds the raw-data resource `number`; `out` then becomes a
    // new buffer with its bytes. False, `out` untouched, when the file is not a program or
    // library file or has no such resource. Nothing of the file is loaded or run.
    bool GetResource(uint32_t number, Buffer& out, const MyString& unused = MyString::EmptyString) const;
    // The same for the running program; a resource pushed into its file hides the one
    // compiled in.
    static bool LoadResource(uint32_t number, Buffer& out, const MyString& unused = MyString::EmptyString);
    // True when the module file now holds `data` as its raw-data resource `number`; its
    // other resources are kept. False, and the file as it was, when it is not a program or
    // library file, is read-only, is being run, or cannot be rewritten.
    bool PushResource(uint32_t number, const Buffer& data);
    // As PushResource, for the icon resource number 1. Desktops take a program's icon from
    // its .desktop entry, not from the file; the icon is kept for the packaging tools.
    bool PushIcon(const Buffer& icon);

private:
    MyFileSystemAccess::FileName_t m_module;
};
