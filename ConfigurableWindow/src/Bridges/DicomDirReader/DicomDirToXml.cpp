// dicomdir-to-xml DICOMDIR OUTPUT
//
// Writes the directory records of a DICOMDIR as the XML that the DICOM bridge reads: nested
// <record type="..."> elements in the directory's own hierarchy; per record, one <group
// groupid="..."> per DICOM group with one <tag tagid="...">value</tag> per attribute (both
// numbers in decimal; no tag for an empty value; multiple values joined with "\"); and, for
// a record that references a file, a <file> child with its path relative to the DICOMDIR's
// folder, components joined with "/" and spelt as found on the disc (discs often show names
// in another case or with a ";1" version suffix). The structural group 4 and binary values
// are left out. Texts are written as UTF-8; values that are not UTF-8 are read as ISO 8859-1.
//
// Only the four levels of the patient, study, series and image hierarchy are written; records
// linked below them are left out, and a record reached twice (offsets that loop or point to
// the same record) is written once, so the output stays proportional to the directory. The
// records are walked by their offsets in one pass, without recursion.
//
// Exit status: 0 written; 1 wrong arguments; 2 the DICOMDIR cannot be read (nothing is
// written); 3 the output cannot be written.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/oflog/oflog.h>

namespace {

namespace fs = std::filesystem;

bool IsUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return false;
        i += length;
    }
    return true;
}

std::string ToUtf8(const std::string& text) {
    if (IsUtf8(text))
        return text;
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Escaped for XML text and attribute values; controls that XML cannot hold are dropped.
std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Trimmed(const std::string& text) {
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The names of the disc's folders as they are spelt there, each folder listed once however
// many records point into it.
class DiscNames {
public:
    // The name of `component` inside `folder` as the disc spells it: the name itself, else one
    // that equals it, or it with ";1" or "." added, in any case; the component itself when
    // nothing matches.
    std::string Spelt(const fs::path& folder, const std::string& component) {
        const Folder_t& names = Listed(folder);
        if (names.exact.count(component) != 0)
            return component;
        for (const std::string& candidate : {component, component + ";1", component + "."}) {
            const auto found = names.folded.find(Lower(candidate));
            if (found != names.folded.end())
                return found->second;
        }
        return component;
    }

private:
    struct Folder_t {
        std::unordered_set<std::string> exact;
        // Folded name -> the first name in listing order that folds to it.
        std::unordered_map<std::string, std::string> folded;
    };

    const Folder_t& Listed(const fs::path& folder) {
        const auto known = folders.find(folder.string());
        if (known != folders.end())
            return known->second;
        Folder_t& names = folders[folder.string()];
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            names.exact.insert(name);
            names.folded.emplace(Lower(name), name);
        }
        return names;
    }

    std::unordered_map<std::string, Folder_t> folders;
};

std::string FilePath(DiscNames& disc, const fs::path& base, const std::string& fileId) {
    std::string path;
    fs::path folder = base;
    size_t start = 0;
    while (start <= fileId.size()) {
        size_t end = fileId.find('\\', start);
        if (end == std::string::npos)
            end = fileId.size();
        const std::string component = Trimmed(fileId.substr(start, end - start));
        if (!component.empty()) {
            const std::string spelt = disc.Spelt(folder, component);
            path += (path.empty() ? "" : "/") + spelt;
            folder /= spelt;
        }
        start = end + 1;
    }
    return path;
}

bool IsBinary(DcmEVR vr) {
    switch (vr) {
    case EVR_OB: case EVR_OW: case EVR_OF: case EVR_OD: case EVR_OL: case EVR_OV: case EVR_UN: case EVR_SQ:
    case EVR_ox: case EVR_px: case EVR_lt: case EVR_na: case EVR_up: case EVR_item: case EVR_metainfo:
    case EVR_dataset: case EVR_fileFormat: case EVR_dicomDir: case EVR_dirRecord: case EVR_pixelSQ:
    case EVR_pixelItem: case EVR_UNKNOWN: case EVR_UNKNOWN2B:
        return true;
    default:
        return false;
    }
}

// The levels written: patient, study, series, image.
constexpr size_t kLevels = 4;

Uint32 OffsetIn(DcmItem& record, const DcmTagKey& tag) {
    Uint32 offset = 0;
    return record.findAndGetUint32(tag, offset).good() ? offset : 0;
}

// The directory's records by their offset in the file; each can be taken once.
class Records {
public:
    explicit Records(DcmSequenceOfItems& sequence) {
        // nextInContainer steps on from the list's current item: one pass over the sequence.
        for (DcmObject* item = sequence.nextInContainer(nullptr); item != nullptr; item = sequence.nextInContainer(item))
            if (auto* record = dynamic_cast<DcmDirectoryRecord*>(item))
                byOffset.emplace(record->getFileOffset(), Entry_t{record, false});
    }

    // The record at `offset`; null for 0, an offset that names no record, or a record taken
    // before.
    DcmDirectoryRecord* Take(Uint32 offset) {
        if (offset == 0)
            return nullptr;
        const auto found = byOffset.find(offset);
        if (found == byOffset.end() || found->second.taken)
            return nullptr;
        found->second.taken = true;
        return found->second.record;
    }

private:
    struct Entry_t {
        DcmDirectoryRecord* record;
        bool taken;
    };
    std::unordered_map<Uint32, Entry_t> byOffset;
};

// The record's opening tag, its attributes and its file; the caller closes it.
void WriteRecordContent(std::string& out, DcmDirectoryRecord& record, DiscNames& disc, const fs::path& base, size_t depth) {
    const std::string indent(depth * 2, ' ');
    OFString type;
    record.findAndGetOFString(DCM_DirectoryRecordType, type);
    out += indent + "<record type=\"" + Escaped(ToUtf8(Trimmed(type.c_str()))) + "\">\n";
    long openGroup = -1;
    for (DcmObject* object = record.nextInContainer(nullptr); object != nullptr; object = record.nextInContainer(object)) {
        auto* element = dynamic_cast<DcmElement*>(object);
        if (element == nullptr)
            continue;
        const DcmTag& tag = element->getTag();
        if (tag.getGTag() == 0x0004 || IsBinary(element->ident()))
            continue;
        OFString value;
        if (element->getOFStringArray(value).bad())
            continue;
        const std::string text = Trimmed(value.c_str());
        if (text.empty())
            continue;
        if (openGroup != tag.getGTag()) {
            if (openGroup >= 0)
                out += indent + "  </group>\n";
            openGroup = tag.getGTag();
            out += indent + "  <group groupid=\"" + std::to_string(openGroup) + "\">\n";
        }
        out += indent + "    <tag tagid=\"" + std::to_string(tag.getETag()) + "\">" + Escaped(ToUtf8(text)) + "</tag>\n";
    }
    if (openGroup >= 0)
        out += indent + "  </group>\n";
    OFString fileId;
    if (record.findAndGetOFStringArray(DCM_ReferencedFileID, fileId).good() && !Trimmed(fileId.c_str()).empty())
        out += indent + "  <file>" + Escaped(ToUtf8(FilePath(disc, base, fileId.c_str()))) + "</file>\n";
}

// The records from the root's first one down to the image level, in directory order.
void WriteHierarchy(std::string& out, DcmDataset& dataset, Records& records, const fs::path& base) {
    DiscNames disc;
    // Per open level, the offset of the next record to write there; the records of all levels
    // but the last are open.
    std::vector<Uint32> next{OffsetIn(dataset, DCM_OffsetOfTheFirstDirectoryRecordOfTheRootDirectoryEntity)};
    while (!next.empty()) {
        DcmDirectoryRecord* record = records.Take(next.back());
        if (record == nullptr) {
            next.pop_back();
            if (!next.empty())
                out += std::string(next.size() * 2, ' ') + "</record>\n";
            continue;
        }
        next.back() = OffsetIn(*record, DCM_OffsetOfTheNextDirectoryRecord);
        const size_t depth = next.size();
        WriteRecordContent(out, *record, disc, base, depth);
        if (depth < kLevels)
            next.push_back(OffsetIn(*record, DCM_OffsetOfReferencedLowerLevelDirectoryEntity));
        else
            out += std::string(depth * 2, ' ') + "</record>\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DICOMDIR OUTPUT\n", argv[0]);
        return 1;
    }
    OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
    const fs::path dicomdir = argv[1];
    std::error_code error;
    if (!fs::is_regular_file(dicomdir, error))
        return 2;
    DcmFileFormat file;
    DcmSequenceOfItems* sequence = nullptr;
    if (file.loadFile(argv[1]).bad() || file.getDataset() == nullptr ||
        file.getDataset()->findAndGetSequence(DCM_DirectoryRecordSequence, sequence).bad() || sequence == nullptr)
        return 2;
    Records records(*sequence);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DICOMDIR>\n";
    WriteHierarchy(out, *file.getDataset(), records, dicomdir.parent_path());
    out += "</DICOMDIR>\n";
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output.write(out.data(), static_cast<std::streamsize>(out.size()));
    output.close();
    return output ? 0 : 3;
}
