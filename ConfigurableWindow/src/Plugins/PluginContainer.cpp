#include "ConfigurableWindow/src/Plugins/PluginContainer.h"

#include <map>
#include <memory>

#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace ConfigurableWindow {

namespace {

constexpr const char* kLibrarySuffix = ".so";
constexpr const char* kSignatureSuffix = ".so.sig";
// Above this an entry is taken for damage rather than a library.
constexpr uint64_t kLargestEntry = 512u * 1024u * 1024u;

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool ReadEntry(wxZipInputStream& zip, Buffer& out)
{
    Buffer bytes(4096u);
    uint8_t block[65536];
    uint64_t total = 0;
    for (;;) {
        zip.Read(block, sizeof(block));
        const size_t got = zip.LastRead();
        if (got > 0) {
            total += got;
            if (total > kLargestEntry)
                return false;
            bytes.PushPod(static_cast<uint32_t>(got), block);
        }
        if (zip.Eof())
            break;
        if (got == 0 || !zip.IsOk())
            return false;
    }
    out = std::move(bytes);
    return true;
}

}  // namespace

void PluginContainer::Read(const Buffer& archive, std::vector<Entry_t>& entries, std::vector<std::string>& refused,
                           std::string& damage)
{
    wxMemoryInputStream memory(archive.GetDataPtr(), archive.GetSize());
    wxZipInputStream zip(memory);
    std::vector<std::string> order;
    std::map<std::string, Buffer> libraries;
    std::map<std::string, Buffer> signatures;
    std::map<std::string, bool> seen;
    for (;;) {
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        if (!entry) {
            if (!zip.Eof() && archive.GetSize() > 0)
                damage = "the archive cannot be read further";
            break;
        }
        if (entry->IsDir())
            continue;
        const std::string name(entry->GetInternalName().utf8_str());
        Buffer bytes;
        if (!ReadEntry(zip, bytes)) {
            damage = "the entry " + name + " cannot be read";
            break;
        }
        if (seen[name]) {
            refused.push_back("Plug-in container: the entry " + name + " is repeated; the first one is used");
            continue;
        }
        seen[name] = true;
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name[0] == '.') {
            refused.push_back("Plug-in container: the entry " + name + " is not a plain file name");
        } else if (EndsWith(name, kSignatureSuffix)) {
            signatures.emplace(name.substr(0, name.size() - 4), std::move(bytes));
        } else if (EndsWith(name, kLibrarySuffix)) {
            order.push_back(name);
            libraries.emplace(name, std::move(bytes));
        } else {
            refused.push_back("Plug-in container: the entry " + name + " is neither a library nor a signature");
        }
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
