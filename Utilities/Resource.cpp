#include "Utilities/Resource.h"

#include <vector>

#include "Utilities/Platform/EmbeddedResources.h"
#include "Utilities/Platform/SystemPath.h"

namespace {

void Fill(const std::vector<uint8_t>& bytes, Buffer& out) {
    Buffer result(100);
    if (!bytes.empty())
        result.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    out = std::move(result);
}

std::string ModulePath(const MyFileSystemAccess::FileName_t& module) {
    return Platform::ToSystemPath(MyFileSystemAccess::GetFullName(module));
}

}  // namespace

Resource::Resource(const MyFileSystemAccess::FileName_t& module) : m_module(module) {}

bool Resource::GetResource(uint32_t number, Buffer& out, const MyString& /*unused*/) const {
    std::vector<uint8_t> bytes;
    if (!Platform::ReadModuleResource(ModulePath(m_module), Platform::kResourceTypeRawData, number, bytes))
        return false;
    Fill(bytes, out);
    return true;
}

bool Resource::LoadResource(uint32_t number, Buffer& out, const MyString& /*unused*/) {
    std::vector<uint8_t> bytes;
    if (!Platform::ReadOwnResource(Platform::kResourceTypeRawData, number, bytes))
        return false;
    Fill(bytes, out);
    return true;
}

bool Resource::PushResource(uint32_t number, const Buffer& data) {
    return Platform::WriteModuleResource(ModulePath(m_module), Platform::kResourceTypeRawData, number,
                                         data.GetDataPtr(), data.GetSize());
}

bool Resource::PushIcon(const Buffer& icon) {
    return Platform::WriteModuleResource(ModulePath(m_module), Platform::kResourceTypeIcon, 1, icon.GetDataPtr(),
                                         icon.GetSize());
}
