#include "ConfigurableWindow/src/Bridges/OpenXMLCalc.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "Utilities/CodePage.h"
#include "Utilities/Platform/SystemPath.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kStrictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr const char* kStrictRelationships = "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr const char* kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kMarkupCompatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";

// Appends `text` escaped for XML and converted to UTF-8. "&" first, then "<", ">", '"' and
// "'", each replaced by its entity: one pass gives the same result as the replacements in
// turn, since no entity holds a character replaced after it.
void AppendEscaped(std::string& out, const MyString& text) {
    const char* bytes = text.GetCString();
    const uint32_t size = text.Size();
    uint32_t plainStart = 0;
    auto flushPlain = [&](uint32_t end) {
        if (end > plainStart)
            out += CodePage::ToUtf8(std::string_view(bytes + plainStart, end - plainStart));
    };
    for (uint32_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const char* replacement = nullptr;
        switch (c) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = "&quot;"; break;
        case '\'': replacement = "&apos;"; break;
        default:
            // XML 1.0 has no form, not even a character reference, for these.
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                replacement = "?";
            break;
        }
        if (replacement == nullptr)
            continue;
        flushPlain(i);
        out += replacement;
        plainStart = i + 1;
    }
    flushPlain(size);
}

std::string ContentTypes(uint32_t sheetCount) {
    std::string out = kDeclaration;
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings\"/>"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (uint32_t n = 1; n <= sheetCount; ++n)
        out += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(n) +
               ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    out += "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
           "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
           "</Types>";
    return out;
}

std::string PackageRelationships() {
    std::string out = kDeclaration;
    out += std::string("<Relationships xmlns=\"") + kPackageRelationships + "\">"
           "<Relationship Id=\"rId3\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties\" Target=\"docProps/app.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
           "<Relationship Id=\"rId1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
           "</Relationships>";
    return out;
}

std::string ExtendedProperties() {
    std::string out = kDeclaration;
    out += "<Properties xmlns=\"http://purl.oclc.org/ooxml/officeDocument/extendedProperties\" "
           "xmlns:vt=\"http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes\">"
           "<Application>Zorvane</Application><AppVersion>1.0</AppVersion></Properties>";
    return out;
}

std::string CoreProperties() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string out = kDeclaration;
    out += "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<dc:creator>Zorvane</dc:creator><cp:lastModifiedBy>Zorvane</cp:lastModifiedBy>";
    out += std::string("<dcterms:created xsi:type=\"dcterms:W3CDTF\">") + stamp + "Z</dcterms:created>";
    out += std::string("<dcterms:modified xsi:type=\"dcterms:W3CDTF\">") + stamp + "Z</dcterms:modified>";
    out += "</cp:coreProperties>";
    return out;
}

std::string Worksheet(const OpenXMLCalc::Sheet_t& sheet) {
    std::string out = kDeclaration;
    out += std::string("<worksheet xmlns=\"") + kStrictMain + "\" xmlns:r=\"" + kStrictRelationships +
           "\" xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:mc=\"" + kMarkupCompatibility +
           "\" mc:Ignorable=\"x14ac xr xr2 xr3\" "
           "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" "
           "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\" "
           "xmlns:xr2=\"http://schemas.microsoft.com/office/spreadsheetml/2015/revision2\" "
           "xmlns:xr3=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision3\">"
           "<sheetData>";
    const uint32_t rowCount = sheet.rows.GetSize();
    for (uint32_t r = 0; r < rowCount; ++r) {
        const MyArray<MyString>& row = sheet.rows.GetElement(r);
        out += "<row>";
        const uint32_t cellCount = row.GetSize();
        for (uint32_t c = 0; c < cellCount; ++c) {
            out += "<c t=\"str\"><v>";
            AppendEscaped(out, row.GetElement(c));
            out += "</v></c>";
        }
        out += "</row>";
    }
    out += "</sheetData></worksheet>";
    return out;
}

std::string Workbook(const MyArray<OpenXMLCalc::Sheet_t>& sheets) {
    std::string out = kDeclaration;
    out += std::string("<workbook xmlns=\"") + kStrictMain + "\" xmlns:r=\"" + kStrictRelationships +
           "\" xmlns:mc=\"" + kMarkupCompatibility +
           "\" mc:Ignorable=\"x15 xr xr6 xr10 xr2\" "
           "xmlns:x15=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main\" "
           "xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\" "
           "xmlns:xr6=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision6\" "
           "xmlns:xr10=\"http://schemas.microsoft.com/office/spreadsheetml/2016/revision10\" "
           "xmlns:xr2=\"http://schemas.microsoft.com/office/spreadsheetml/2015/revision2\" "
           "conformance=\"strict\"><sheets>";
    for (uint32_t n = 1; n <= sheets.GetSize(); ++n) {
        out += "<sheet name=\"";
        AppendEscaped(out, sheets.GetElement(n - 1).name);
        out += "\" sheetId=\"" + std::to_string(n) + "\" r:id=\"rId" + std::to_string(n) + "\"/>";
    }
    out += "</sheets></workbook>";
    return out;
}

std::string WorkbookRelationships(uint32_t sheetCount) {
    std::string out = kDeclaration;
    out += std::string("<Relationships xmlns=\"") + kPackageRelationships + "\">";
    for (uint32_t n = 1; n <= sheetCount; ++n)
        out += "<Relationship Id=\"rId" + std::to_string(n) +
               "\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet\" Target=\"worksheets/sheet" +
               std::to_string(n) + ".xml\"/>";
    out += "</Relationships>";
    return out;
}

bool WriteEntry(wxZipOutputStream& zip, const std::string& name, const std::string& text) {
    if (!zip.PutNextEntry(new wxZipEntry(wxString::FromUTF8(name), wxDateTime::Now())))
        return false;
    if (!text.empty()) {
        zip.Write(text.data(), text.size());
        if (zip.LastWrite() != text.size())
            return false;
    }
    return zip.IsOk() && zip.CloseEntry();
}

}  // namespace

void OpenXMLCalc::SaveToFile(const MyFileSystemAccess::FileName_t& target, const MyArray<Sheet_t>& sheets) {
    const MyString fullName = MyFileSystemAccess::GetFullName(target);
    const uint32_t sheetCount = sheets.GetSize();
    bool ok = false;
    {
        wxLogNull quiet;
        // The temporary file takes the target's name only on Commit; without it, the
        // destructor discards it and the target stays as it was.
        wxTempFileOutputStream file(wxString::FromUTF8(Platform::ToSystemPath(fullName)));
        if (file.IsOk()) {
            wxZipOutputStream zip(file, -1, wxConvUTF8);
            ok = WriteEntry(zip, "[Content_Types].xml", ContentTypes(sheetCount)) &&
                 WriteEntry(zip, "_rels/.rels", PackageRelationships()) &&
                 WriteEntry(zip, "docProps/app.xml", ExtendedProperties()) &&
                 WriteEntry(zip, "docProps/core.xml", CoreProperties());
            for (uint32_t n = 1; ok && n <= sheetCount; ++n)
                ok = WriteEntry(zip, "xl/worksheets/sheet" + std::to_string(n) + ".xml", Worksheet(sheets.GetElement(n - 1)));
            ok = ok && WriteEntry(zip, "xl/workbook.xml", Workbook(sheets)) &&
                 WriteEntry(zip, "xl/_rels/workbook.xml.rels", WorkbookRelationships(sheetCount));
            ok = zip.Close() && ok;
            ok = ok && file.IsOk() && file.Commit();
        }
        if (!ok)
            file.Discard();
    }
    if (!ok)
        throw MyFileSystemAccess::InternalError("SaveToFile", MyString("Unable to write the file %s", fullName.GetCString()));
}
