#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One directory record of a DICOMDIR made for a test: its type, the index of its parent in
// the record list (-1: the root), an optional referenced file id ("\" between components)
// and further text attributes as (group, element, value).
struct DicomRecord_t {
    std::string type;
    int parent = -1;
    std::string fileId;
    std::vector<std::pair<std::pair<unsigned, unsigned>, std::string>> values;
};

// Writes `records` as the DICOMDIR file `path` with dcmtk: the records in list order, each
// parent's children linked in list order through the directory's offsets. Raises
// std::runtime_error when dcmtk cannot write or read the file back.
void WriteDicomDir(const std::string& path, const std::vector<DicomRecord_t>& records);

}  // namespace testsupport
