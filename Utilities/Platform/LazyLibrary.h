#pragma once

#include <cstdint>

// A shared library linked lazily: the code that calls it links its stubs
// (kyl_lazy_library in LazyLibrary.cmake) instead of the library, and the library is loaded
// by its soname at the first call of any of its functions, so that a process which never
// calls it never loads it. Each exported function gets a hidden stub of its own name, which
// jumps through a slot; the first call through a slot binds it (loading the library when it
// is not loaded yet) and every later call jumps straight into the library.
//
// The stubs cover functions only: code that takes a variable of such a library links the
// library itself. A library that cannot be loaded, or that lacks a function that its stubs
// were made from, ends the process with a message on the standard error, as the dynamic
// loader does at start for a library linked the usual way.

// One library's record, written by the generated stubs.
struct LazyLibrary {
    const char* soname;
    const char* names;         // the functions' names, each ended by a zero
    const uint32_t* offsets;   // of each slot's name in names
    void** slots;
    void* handle;              // set once the library is loaded
};

// Binds one slot and answers the function's address; called by the stubs' common entry.
extern "C" __attribute__((visibility("hidden"))) void* kyl_lazy_library_bind(LazyLibrary* library, uint32_t slot);
