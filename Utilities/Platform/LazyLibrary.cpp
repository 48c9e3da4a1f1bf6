#include "Utilities/Platform/LazyLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

[[noreturn]] void Fail(const char* what, const char* soname, const char* name)
{
    const char* reason = dlerror();
    std::fprintf(stderr, "%s %s%s%s: %s\n", what, soname, name[0] != '\0' ? ", " : "", name,
                 reason != nullptr ? reason : "unknown error");
    std::abort();
}

}  // namespace

void* kyl_lazy_library_bind(LazyLibrary* library, uint32_t slot)
{
    // First calls are few and may come from several threads at once. No library's
    // initialisation calls back through a stub of its own, so the lock is never taken twice.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (library->handle == nullptr) {
        // Global, as a library linked the usual way: libraries loaded later may bind to it.
        library->handle = dlopen(library->soname, RTLD_LAZY | RTLD_GLOBAL);
        if (library->handle == nullptr)
            Fail("Cannot load", library->soname, "");
    }
    const char* name = library->names + library->offsets[slot];
    void* function = dlsym(library->handle, name);
    if (function == nullptr)
        Fail("Cannot bind", library->soname, name);
    __atomic_store_n(&library->slots[slot], function, __ATOMIC_RELEASE);
    return function;
}
