#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Resources carried by program files: byte blocks addressed by a type and a number.
//
// Two places hold them. Resources compiled in at build time (CMake:
// kyl_embed_resources(<target> <number> <file> ...), raw-data type) sit in the file's
// "kyl_resources" section. Resources added later to a written file (WriteModuleResource)
// sit in a trailer after the ELF image, which the loader ignores, so the file still runs.
// A resource of the trailer hides one of the same type and number in the section.
namespace Platform {

constexpr uint32_t kResourceTypeIcon = 3;
constexpr uint32_t kResourceTypeRawData = 10;

// A resource of the running program into `out`. False, `out` untouched, when there is none.
bool ReadOwnResource(uint32_t type, uint32_t number, std::vector<uint8_t>& out);

// A resource of the ELF file at `path` (program or shared library; nothing of it is
// loaded or run) into `out`. False, `out` untouched, when the file cannot be read, is not
// an ELF file or holds no such resource.
bool ReadModuleResource(const std::string& path, uint32_t type, uint32_t number, std::vector<uint8_t>& out);

// Adds to the ELF file at `path`, or replaces in it, the resource (type, number), keeping
// its other resources. The complete new file is written beside the old one and renamed
// over it, with the old one's permissions, so a failure leaves the old file as it was.
// False when the file is not an ELF file, cannot be opened for writing (read-only, or a
// program being run) or the new file cannot be written.
bool WriteModuleResource(const std::string& path, uint32_t type, uint32_t number, const uint8_t* data,
                         size_t size);

}  // namespace Platform
