#pragma once

#include <string>
#include <vector>

#include "Utilities/Buffer.h"

namespace ConfigurableWindow {

// The plug-in container's archive form (see PluginManager.h): top-level entries "NAME.so"
// each with its detached signature "NAME.so.sig". Reads only; checks no signature.
class PluginContainer {
public:
    struct Entry_t {
        std::string name;  // "NAME.so"
        Buffer library;
        Buffer signature;
    };

    // The paired entries of `archive`, in archive order, into `entries`. Every entry that
    // cannot be used (in a folder, not a library or signature, a library without signature,
    // a signature without library) gets one sentence in `refused`. A damaged archive (one
    // that names an entry twice among them), or one whose entries unpack past 512 MiB in all
    // (past 16 MiB, past 100 times the archive's size), gives no entry at all: `damage` then
    // says why.
    static void Read(const Buffer& archive, std::vector<Entry_t>& entries, std::vector<std::string>& refused,
                     std::string& damage);
};

}  // namespace ConfigurableWindow
