#include "ConfigurableWindow/src/Plugins/PluginContainer.h"

#include <map>

#include "Utilities/MyZipUtility.h"

namespace ConfigurableWindow {

namespace {

constexpr const char* kLibrarySuffix = ".so";
constexpr const char* kSignatureSuffix = ".so.sig";
// Above this an entry is taken for damage rather than a library.
constexpr uint64_t kLargestEntry = 512u * 1024u * 1024u;

// What all the entries together may unpack to, held in memory: as much as one entry in all,
// and past 16 MiB no more than 100 times the container's size, as a restored backup (a
// library deflates about threefold, a run of zeros a thousandfold).
MyZipUtility::InflateLimit_t ContainerLimit()
{
    MyZipUtility::InflateLimit_t limit;
    limit.totalBytes = kLargestEntry;
    limit.ratio = 100;
    limit.graceBytes = 16u * 1024u * 1024u;
    return limit;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void PluginContainer::Read(const Buffer& archive, std::vector<Entry_t>& entries, std::vector<std::string>& refused,
                           std::string& damage)
{
    std::vector<std::string> order;
    std::map<std::string, Buffer> libraries;
    std::map<std::string, Buffer> signatures;
    try {
        MyZipUtility::ReadEntries(archive, kLargestEntry, ContainerLimit(), [&](const MyZipUtility::EntryInfo_t& entry, Buffer& bytes) {
            const std::string& name = entry.name;
            if (entry.isFolder)
                return true;
            if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
                name[0] == '.') {
                refused.push_back("Plug-in container: the entry " + name + " is not a plain file name");
            } else if (EndsWith(name, kSignatureSuffix)) {
                signatures.emplace(name.substr(0, name.size() - 4), std::move(bytes));
            } else if (EndsWith(name, kLibrarySuffix)) {
                order.push_back(name);
                libraries.emplace(name, std::move(bytes));
            } else {
                refused.push_back("Plug-in container: the entry " + name + " is neither a library nor a signature");
            }
            return true;
        });
    } catch (const MyException& error) {
        damage = std::string(error.GetDescription().GetCString(), error.GetDescription().Size());
    }
    if (!damage.empty())
        return;
    for (const std::string& name : order) {
        const auto signature = signatures.find(name);
        if (signature == signatures.end()) {
            refused.push_back("Plug-in " + name + " refused: it has no signature");
            continue;
        }
        entries.push_back({name, std::move(libraries[name]), std::move(signature->second)});
        signatures.erase(signature);
    }
    for (const auto& orphan : signatures)
        refused.push_back("Plug-in container: the signature " + orphan.first + ".sig has no library");
}

}  // namespace ConfigurableWindow
