/*
 * Shrinks a picture while it is being decoded, so that the full-size pixels never need to be held.
 * Target works out the size to keep, and PictureRows is built with such a size. Put either copies
 * pixels straight into the image, when nothing is reduced, or adds them to sums per block.
 * FlushBand turns one row of those sums into finished pixels. It runs from Put as ordered rows
 * move on, or from Take for rows in any other order, so Take has to come last.
 */
#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

// The first of `length` picture pixels that falls in block `block` of `kept`: a pixel at p
// is in block p * kept / length.
uint64_t BlockStart(uint64_t block, uint64_t length, uint64_t kept)
{
    // The rounded-up quotient is the exact inverse of that division. With length 10 and kept 4 the
    // starts are 0, 3, 5 and 8, and block 4 gives 10, the end, so the difference of two
    // neighbouring starts is a block's length.
    return (block * length + kept - 1) / kept;
}

// Adds `count` pixels at columns x0, x0 + dx... to the sums of their blocks in `sums`.
template <typename Sum, bool Alpha>
void AddToBlocks(Sum* sums, const uint32_t* blockOf, const uint8_t* rgba, uint32_t count, uint32_t x0, uint32_t dx)
{
    constexpr size_t channels = Alpha ? 4 : 3;
    for (uint32_t i = 0, x = x0; i < count; ++i, x += dx) {
        const uint8_t* pixel = rgba + 4 * static_cast<size_t>(i);
        // Several neighbouring columns share one entry of `blockOf`, so their pixels pile up in
        // the same sum.
        Sum* sum = sums + channels * blockOf[x];
        if constexpr (Alpha) {
            // Premultiplied unrounded: a faint pixel keeps its hue.
            const uint32_t a = pixel[3];
            sum[0] = static_cast<Sum>(sum[0] + pixel[0] * a);
            sum[1] = static_cast<Sum>(sum[1] + pixel[1] * a);
            sum[2] = static_cast<Sum>(sum[2] + pixel[2] * a);
            sum[3] = static_cast<Sum>(sum[3] + a);
        } else {
            sum[0] = static_cast<Sum>(sum[0] + pixel[0]);
            sum[1] = static_cast<Sum>(sum[1] + pixel[1]);
            sum[2] = static_cast<Sum>(sum[2] + pixel[2]);
        }
    }
}

}  // namespace

wxSize PicturePlace_t::Target(int64_t width, int64_t height) const
{
    if (Whole() || width <= 0 || height <= 0)
        return wxSize(static_cast<int>(width), static_cast<int>(height));
    // This may be larger than the picture, and keptPixels plays no part in it. PictureRows still
    // never enlarges, as it caps each side at the picture's own.
    if (fit == ImageFit_t::Exactly)
        return size;
    wxSize fitted;
    if (width <= size.x && height <= size.y)
        fitted = wxSize(static_cast<int>(width), static_cast<int>(height));
    // The side that overflows most decides; the other keeps at least one pixel.
    else if (width * size.y >= height * size.x)
        fitted = wxSize(size.x, static_cast<int>(std::max<int64_t>(1, height * size.x / width)));
    else
        fitted = wxSize(static_cast<int>(std::max<int64_t>(1, width * size.y / height)), size.y);
    // A 4000 x 3000 picture in 800 x 800 is fitted to 800 x 600, or 480000 pixels. With keptPixels
    // at 120000 the factor is sqrt(0.25) = 0.5, which gives 400 x 300.
    const uint64_t pixels = static_cast<uint64_t>(fitted.x) * static_cast<uint64_t>(fitted.y);
    if (keptPixels == 0 || pixels <= keptPixels)
        return fitted;
    // Both sides by the same factor, rounded down until the product fits.
    const double factor = std::sqrt(static_cast<double>(keptPixels) / static_cast<double>(pixels));
    int64_t x = std::max<int64_t>(1, static_cast<int64_t>(fitted.x * factor));
    int64_t y = std::max<int64_t>(1, static_cast<int64_t>(fitted.y * factor));
    while (static_cast<uint64_t>(x) * static_cast<uint64_t>(y) > keptPixels && (x > 1 || y > 1)) {
        if (x * fitted.y >= y * fitted.x)
            x = std::max<int64_t>(1, x - 1);
        else
            y = std::max<int64_t>(1, y - 1);
    }
    return wxSize(static_cast<int>(x), static_cast<int>(y));
}

PictureRows::PictureRows(uint32_t width, uint32_t height, const wxSize& target, bool alpha, bool ordered)
    : m_width(width), m_height(height), m_alpha(alpha), m_ordered(ordered)
{
    // wxImage takes its sides as int. A refused size leaves m_image invalid, so IsOk is false and
    // Put does nothing.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return;
    m_keptWidth = target.x > 0 ? std::min(width, static_cast<uint32_t>(target.x)) : width;
    m_keptHeight = target.y > 0 ? std::min(height, static_cast<uint32_t>(target.y)) : height;
    m_direct = m_keptWidth == width && m_keptHeight == height;
    // Not cleared: every kept pixel is written before Take, and pages never written cost
    // nothing when the stream turns out to be damaged.
    if (!m_image.Create(static_cast<int>(m_keptWidth), static_cast<int>(m_keptHeight), false))
        return;
    if (alpha)
        m_image.SetAlpha();
    if (m_direct)
        return;
    m_blockOf.resize(width);
    m_blockWidth.assign(m_keptWidth, 0);
    for (uint32_t x = 0; x < width; ++x) {
        // The product is taken in 64 bits because two sides near INT32_MAX overflow 32.
        m_blockOf[x] = static_cast<uint32_t>(static_cast<uint64_t>(x) * m_keptWidth / width);
        ++m_blockWidth[m_blockOf[x]];
    }
    // Both quotients are rounded up, since blocks of a side may differ by one: 10 columns kept as
    // 4 give widths 3, 2, 3 and 2, so 3 counts here.
    const uint64_t largestBlock = static_cast<uint64_t>((width + m_keptWidth - 1) / m_keptWidth) *
                                  ((height + m_keptHeight - 1) / m_keptHeight);
    const size_t count =
        static_cast<size_t>(m_keptWidth) * (alpha ? 4 : 3) * (ordered ? 1 : static_cast<size_t>(m_keptHeight));
    // The worst case is a block full of 255s. Without alpha, 16 bits hold blocks of up to 257
    // pixels (257 * 255 = 65535); with alpha a pixel adds up to 65025, so even two need 32 bits.
    const uint64_t largestSum = (alpha ? 255 * 255 : 255) * largestBlock;
    if (largestSum <= UINT16_MAX)
        m_sums.emplace<std::vector<uint16_t>>(count, 0);
    else if (largestSum <= UINT32_MAX)
        m_sums.emplace<std::vector<uint32_t>>(count, 0);
    else
        m_sums.emplace<std::vector<uint64_t>>(count, 0);
}

void PictureRows::Put(uint32_t y, const uint8_t* rgba, uint32_t count, uint32_t x0, uint32_t dx)
{
    if (!m_image.IsOk() || y >= m_height || x0 >= m_width)
        return;
    // Keeps the last column inside the picture: at width 10, x0 1 and dx 4, at most 3 pixels are
    // used, at columns 1, 5 and 9. `dx` must be at least 1, as it divides here.
    count = std::min<uint32_t>(count, (m_width - x0 - 1) / dx + 1);
    if (m_direct) {
        const size_t row = static_cast<size_t>(y) * m_width;
        unsigned char* rgb = m_image.GetData();
        unsigned char* alpha = m_alpha ? m_image.GetAlpha() : nullptr;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = row + x0 + static_cast<size_t>(i) * dx;
            std::copy_n(rgba + 4 * static_cast<size_t>(i), 3, rgb + 3 * at);
            if (alpha != nullptr)
                alpha[at] = rgba[4 * static_cast<size_t>(i) + 3];
        }
        return;
    }
    const uint32_t band = static_cast<uint32_t>(static_cast<uint64_t>(y) * m_keptHeight / m_height);
    // A new band means the previous one is complete, so its sums are written out and cleared
    // before this row is added to them.
    if (m_ordered && band != m_band) {
        FlushBand(m_band);
        m_band = band;
    }
    std::visit(
        [&](auto& sums) {
            using Sum = typename std::decay_t<decltype(sums)>::value_type;
            const size_t channels = m_alpha ? 4 : 3;
            Sum* row = sums.data() + (m_ordered ? 0 : static_cast<size_t>(band) * m_keptWidth * channels);
            if (m_alpha)
                AddToBlocks<Sum, true>(row, m_blockOf.data(), rgba, count, x0, dx);
            else
                AddToBlocks<Sum, false>(row, m_blockOf.data(), rgba, count, x0, dx);
        },
        m_sums);
    // No later row will push out the last band. The flush comes with the first Put on the last
    // row, so ordered rows need that row whole in one call.
    if (m_ordered && y + 1 == m_height)
        FlushBand(m_band);
}

void PictureRows::FlushBand(uint32_t band)
{
    // The divisor is computed from the geometry, not counted as pixels arrive, so a pixel missed
    // or put twice would skew the average. It is never 0, because no kept side exceeds the
    // picture's.
    const uint64_t rows = BlockStart(band + 1, m_height, m_keptHeight) - BlockStart(band, m_height, m_keptHeight);
    unsigned char* rgb = m_image.GetData() + 3 * static_cast<size_t>(band) * m_keptWidth;
    unsigned char* alpha = m_alpha ? m_image.GetAlpha() + static_cast<size_t>(band) * m_keptWidth : nullptr;
    std::visit(
        [&](auto& sums) {
            const size_t channels = m_alpha ? 4 : 3;
            auto* row = sums.data() + (m_ordered ? 0 : static_cast<size_t>(band) * m_keptWidth * channels);
            for (size_t column = 0; column < m_keptWidth; ++column) {
                auto* sum = row + channels * column;
                const uint64_t pixels = rows * m_blockWidth[column];
                if (alpha != nullptr) {
                    // An opaque pixel of red 255 beside a fully transparent one sums to red 65025
                    // and opacity 255: red stays 255, while alpha becomes (255 + 1) / 2 = 128. A
                    // block with no opacity at all is stored as black.
                    const uint64_t opacity = sum[3];
                    for (int c = 0; c < 3; ++c)
                        rgb[3 * column + c] =
                            static_cast<unsigned char>(opacity == 0 ? 0 : (uint64_t{sum[c]} + opacity / 2) / opacity);
                    alpha[column] = static_cast<unsigned char>((opacity + pixels / 2) / pixels);
                } else {
                    for (int c = 0; c < 3; ++c)
                        rgb[3 * column + c] = static_cast<unsigned char>((uint64_t{sum[c]} + pixels / 2) / pixels);
                }
                // Ordered rows reuse this same row of sums for the next band, which must start
                // from zero.
                std::fill_n(sum, channels, 0);
            }
        },
        m_sums);
}

wxImage PictureRows::Take()
{
    // Direct pixels are already in the image, and ordered bands were flushed by Put.
    if (m_image.IsOk() && !m_direct && !m_ordered)
        for (uint32_t band = 0; band < m_keptHeight; ++band)
            FlushBand(band);
    m_sums = Sums_t();
    return std::move(m_image);
}
