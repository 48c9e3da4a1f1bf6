#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <wx/image.h>

// How a decoded picture is brought to the place it is drawn in.
enum class ImageFit_t {
    // Reduced, keeping its proportions, until it fits in the size; a smaller one as it is.
    Inside,
    // Scaled to exactly the size, as a control of a fixed size shows it.
    Exactly,
};

// The place a picture is decoded for: `size` with both sides above 0, or wxDefaultSize for
// the picture's own size. A place `Inside` may also bound the kept picture's pixels
// (`keptPixels`, 0 for no such bound): a larger fit is reduced further, its proportions kept.
struct PicturePlace_t {
    wxSize size = wxDefaultSize;
    ImageFit_t fit = ImageFit_t::Inside;
    uint64_t keptPixels = 0;

    bool Whole() const { return size.x <= 0 || size.y <= 0; }
    // The size a `width` x `height` picture is shown at in this place.
    wxSize Target(int64_t width, int64_t height) const;
};

// The rows of a `width` x `height` picture, as its format's library delivers them, kept at
// `target` where that is smaller (each side on its own; a side of `target` of 0 or less keeps
// the picture's). Each kept pixel is the average of the block of picture pixels it covers:
// the blocks of a side are its whole run cut as evenly as integers allow, so the kept picture
// has the picture's proportions, and every pixel counts in exactly one block whatever order
// it comes in. Colours are averaged weighted by their opacity, alpha over the whole block.
//
// Rows given in order (`ordered`: Put on rows 0, 1, 2...) need sums for one row of blocks at
// a time; rows in any other order (interlaced pictures) keep sums for every block until Take,
// of 6 to 32 bytes a kept pixel. Either way memory follows the kept size, not the picture's.
// A picture with `alpha` keeps an alpha channel.
class PictureRows {
public:
    PictureRows(uint32_t width, uint32_t height, const wxSize& target, bool alpha, bool ordered);
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    // False when the kept picture could not be allocated.
    bool IsOk() const { return m_image.IsOk(); }

    // `count` RGBA pixels of row `y`, at columns x0, x0 + dx, x0 + 2 dx...; pixels past the
    // picture are ignored. Every pixel is put once.
    void Put(uint32_t y, const uint8_t* rgba, uint32_t count, uint32_t x0 = 0, uint32_t dx = 1);
    // The kept picture, once every pixel was put; the rows object is spent.
    wxImage Take();

private:
    // Per block: the colour premultiplied by alpha, then alpha (pictures with alpha), or the
    // colour alone; as narrow as the largest block allows.
    using Sums_t = std::variant<std::vector<uint16_t>, std::vector<uint32_t>, std::vector<uint64_t>>;

    void FlushBand(uint32_t band);

    uint32_t m_width, m_height;
    uint32_t m_keptWidth = 0, m_keptHeight = 0;
    bool m_alpha, m_ordered;
    bool m_direct = true;                 // one pixel a block: written as it comes
    uint32_t m_band = 0;                  // the row of blocks the sums hold (ordered rows)
    std::vector<uint32_t> m_blockOf;      // picture column -> kept column
    std::vector<uint32_t> m_blockWidth;   // picture columns of each kept column
    Sums_t m_sums;
    wxImage m_image;
};
