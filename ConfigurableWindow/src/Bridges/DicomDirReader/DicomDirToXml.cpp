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
// Exit status: 0 written; 1 wrong arguments; 2 the DICOMDIR cannot be read (nothing is
// written); 3 the output cannot be written.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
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

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The name of `component` inside `folder` as the disc spells it; the component itself when
// nothing matches.
std::string OnDisc(const fs::path& folder, const std::string& component) {
    std::error_code error;
    if (fs::exists(folder / component, error))
        return component;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (EqualsNoCase(name, component) || EqualsNoCase(name, component + ";1") || EqualsNoCase(name, component + "."))
            return name;
    }
    return component;
}

std::string FilePath(const fs::path& base, const std::string& fileId) {
    std::string path;
    fs::path folder = base;
    size_t start = 0;
    while (start <= fileId.size()) {
        size_t end = fileId.find('\\', start);
        if (end == std::string::npos)
            end = fileId.size();
        const std::string component = Trimmed(fileId.substr(start, end - start));
        if (!component.empty()) {
            const std::string spelt = OnDisc(folder, component);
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

void WriteRecord(std::string& out, DcmDirectoryRecord& record, const fs::path& base, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    OFString type;
    record.findAndGetOFString(DCM_DirectoryRecordType, type);
    out += indent + "<record type=\"" + Escaped(Trimmed(type.c_str())) + "\">\n";
    long openGroup = -1;
    for (unsigned long i = 0; i < record.card(); ++i) {
        DcmElement* element = record.getElement(i);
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
        out += indent + "  <file>" + Escaped(ToUtf8(FilePath(base, fileId.c_str()))) + "</file>\n";
    for (unsigned long i = 0; i < record.cardSub(); ++i)
        if (DcmDirectoryRecord* sub = record.getSub(i))
            WriteRecord(out, *sub, base, depth + 1);
    out += indent + "</record>\n";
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
    DcmDicomDir directory(argv[1]);
    if (directory.error().bad())
        return 2;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DICOMDIR>\n";
    DcmDirectoryRecord& root = directory.getRootRecord();
    for (unsigned long i = 0; i < root.cardSub(); ++i)
        if (DcmDirectoryRecord* record = root.getSub(i))
            WriteRecord(out, *record, dicomdir.parent_path(), 1);
    out += "</DICOMDIR>\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    return file ? 0 : 3;
}
