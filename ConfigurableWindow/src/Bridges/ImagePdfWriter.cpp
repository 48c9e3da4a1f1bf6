/*
 * Builds a PDF in memory, one full-page image per page. AddPage deflates the pixels at once and
 * keeps only the compressed bytes; Document then writes the objects one after another, noting
 * where each begins, and ends with the cross-reference table made from those offsets. Document
 * changes nothing in the writer, so pages can still be added after it.
 */
#include "ConfigurableWindow/src/Bridges/ImagePdfWriter.h"

#include <cstdio>

#include <zlib.h>

namespace {

// A4 in points: 210 x 297 mm.
constexpr const char* kPageWidth = "595.28";
constexpr const char* kPageHeight = "841.89";

}  // namespace

bool ImagePdfWriter::AddPage(int width, int height, const uint8_t* rgb) {
    if (width <= 0 || height <= 0 || rgb == nullptr)
        return false;
    // Each factor is widened before multiplying: 30000 x 30000 x 3 is 2.7 billion, more than a
    // 32-bit int holds.
    const uLong size = static_cast<uLong>(width) * static_cast<uLong>(height) * 3;
    uLongf deflatedSize = compressBound(size);
    std::string deflated(deflatedSize, '\0');
    // compressBound gave the worst-case size, so the buffer cannot be too small; on return
    // deflatedSize holds the length really used.
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize, rgb, size, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    deflated.resize(deflatedSize);
    m_pages.push_back({width, height, std::move(deflated)});
    return true;
}

std::string ImagePdfWriter::Document() const {
    // Objects: 1 the catalogue, 2 the page tree, then per page its page, contents and image.
    const size_t objectCount = 2 + 3 * m_pages.size();
    std::vector<size_t> offsets(objectCount + 1, 0);
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    auto begin = [&](size_t number) {
        // Taken before the header is appended, because a cross-reference entry must point at the
        // first digit of "N 0 obj".
        offsets[number] = out.size();
        out += std::to_string(number) + " 0 obj\n";
    };
    begin(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(2);
    out += "<< /Type /Pages /Kids [";
    for (size_t i = 0; i < m_pages.size(); ++i)
        out += (i == 0 ? "" : " ") + std::to_string(3 + 3 * i) + " 0 R";
    out += "] /Count " + std::to_string(m_pages.size()) + " >>\nendobj\n";
    // A PDF image fills a unit square, which this matrix scales to the page; the proportions of
    // the image are not kept.
    const std::string contents = std::string("q ") + kPageWidth + " 0 0 " + kPageHeight + " 0 0 cm /Im0 Do Q\n";
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const size_t page = 3 + 3 * i;
        const Page_t& image = m_pages[i];
        begin(page);
        out += std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + kPageWidth + " " + kPageHeight +
               "] /Resources << /XObject << /Im0 " + std::to_string(page + 2) + " 0 R >> >> /Contents " +
               std::to_string(page + 1) + " 0 R >>\nendobj\n";
        begin(page + 1);
        out += "<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents + "endstream\nendobj\n";
        begin(page + 2);
        out += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " +
               std::to_string(image.height) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
               std::to_string(image.deflated.size()) + " >>\nstream\n";
        out += image.deflated;
        out += "\nendstream\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objectCount + 1) + "\n0000000000 65535 f \n";
    for (size_t number = 1; number <= objectCount; ++number) {
        char line[24];
        // Entries must be exactly 20 bytes, line end included: object 1, behind the 15-byte
        // header, gives "0000000015 00000 n " and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[number]);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objectCount + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}
