#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A PDF document of A4 portrait pages, each covered by one image stretched to the whole page
// (the scanner's documents). Pages are compressed as they are added; the document is made
// whole by Document().
class ImagePdfWriter {
public:
    // `rgb` holds width * height * 3 bytes, 8-bit RGB, rows top to bottom. False (and no page)
    // when the image is empty or cannot be compressed.
    bool AddPage(int width, int height, const uint8_t* rgb);
    size_t PageCount() const { return m_pages.size(); }
    // The whole document (PDF 1.4).
    std::string Document() const;

private:
    struct Page_t {
        int width;
        int height;
        std::string deflated;
    };
    std::vector<Page_t> m_pages;
};
