#pragma once

#include <cstdint>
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
// the picture's own size.
struct PicturePlace_t {
    wxSize size = wxDefaultSize;
    ImageFit_t fit = ImageFit_t::Inside;

    bool Whole() const { return size.x <= 0 || size.y <= 0; }
    // The size a `width` x `height` picture is shown at in this place.
    wxSize Target(int64_t width, int64_t height) const;
};

// The rows of a `width` x `height` picture, as its format's library delivers them, kept at
// a few times the size they are shown at in `place`: whole rows and columns are folded
// together by integer steps, so memory follows the place and not the picture. Rows given in
// order (Put on rows 0, 1, 2...) are averaged in blocks of one step, kept at once to twice
// the place; rows in any other order (interlaced pictures) keep the first pixel of each
// block, at two to four times the place, for the final scaling to smooth. Colours are
// averaged weighted by their opacity. A picture with `alpha` keeps an alpha channel.
class PictureRows {
public:
    PictureRows(uint32_t width, uint32_t height, const PicturePlace_t& place, bool alpha, bool ordered);
    PictureRows(const PictureRows&) = delete;
    PictureRows& operator=(const PictureRows&) = delete;

    // False when the kept picture could not be allocated.
    bool IsOk() const { return m_image.IsOk(); }
    // The whole step that leaves `length` at least `margin` times `target` (1 for no target).
    static uint32_t Step(uint32_t length, int target, uint32_t margin);

    // `count` RGBA pixels of row `y`, at columns x0, x0 + dx, x0 + 2 dx...; rows past the
    // picture are ignored.
    void Put(uint32_t y, const uint8_t* rgba, uint32_t count, uint32_t x0 = 0, uint32_t dx = 1);
    // The kept picture, once every row was put; the rows object is spent.
    wxImage Take();

private:
    void FlushBand();

    uint32_t m_width, m_height, m_stepX, m_stepY;
    bool m_alpha, m_ordered;
    uint32_t m_band = 0;            // the kept row the sums hold
    std::vector<uint64_t> m_sums;  // per kept column: r*a, g*a, b*a, a (ordered rows only)
    wxImage m_image;
};
