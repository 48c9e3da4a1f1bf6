#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

#include <algorithm>

namespace {

// Sums of step x step pixels stay well inside 64 bits at any step.
constexpr uint32_t MAX_STEP = 65536;

}  // namespace

wxSize PicturePlace_t::Target(int64_t width, int64_t height) const
{
    if (Whole() || width <= 0 || height <= 0)
        return wxSize(static_cast<int>(width), static_cast<int>(height));
    if (fit == ImageFit_t::Exactly)
        return size;
    if (width <= size.x && height <= size.y)
        return wxSize(static_cast<int>(width), static_cast<int>(height));
    // The side that overflows most decides; the other keeps at least one pixel.
    if (width * size.y >= height * size.x)
        return wxSize(size.x, static_cast<int>(std::max<int64_t>(1, height * size.x / width)));
    return wxSize(static_cast<int>(std::max<int64_t>(1, width * size.y / height)), size.y);
}

uint32_t PictureRows::Step(uint32_t length, int target, uint32_t margin)
{
    if (target <= 0)
        return 1;
    return std::clamp<uint64_t>(length / (static_cast<uint64_t>(margin) * static_cast<uint32_t>(target)), 1, MAX_STEP);
}

PictureRows::PictureRows(uint32_t width, uint32_t height, const PicturePlace_t& place, bool alpha, bool ordered)
    : m_width(width), m_height(height), m_alpha(alpha), m_ordered(ordered)
{
    const wxSize target = place.Target(width, height);
    // Averaged blocks need no margin; sampled ones keep twice the place for the final scaling.
    const uint32_t margin = ordered ? 1 : 2;
    m_stepX = place.Whole() ? 1 : Step(width, target.x, margin);
    m_stepY = place.Whole() ? 1 : Step(height, target.y, margin);
    const uint32_t keptWidth = (width + m_stepX - 1) / m_stepX, keptHeight = (height + m_stepY - 1) / m_stepY;
    if (width == 0 || height == 0 || keptWidth > INT32_MAX || keptHeight > INT32_MAX)
        return;
    // Not cleared: every kept pixel is written before Take, and pages never written cost
    // nothing when the stream turns out to be damaged.
    if (!m_image.Create(static_cast<int>(keptWidth), static_cast<int>(keptHeight), false))
        return;
    if (alpha)
        m_image.SetAlpha();
    if (m_ordered && (m_stepX > 1 || m_stepY > 1))
        m_sums.assign(static_cast<size_t>(keptWidth) * 4, 0);
}

void PictureRows::Put(uint32_t y, const uint8_t* rgba, uint32_t count, uint32_t x0, uint32_t dx)
{
    if (!m_image.IsOk() || y >= m_height)
        return;
    const size_t keptWidth = static_cast<size_t>(m_image.GetWidth());
    unsigned char* rgb = m_image.GetData();
    unsigned char* alpha = m_alpha ? m_image.GetAlpha() : nullptr;
    if (m_sums.empty()) {
        // Sampled: the first pixel of each block.
        if (y % m_stepY != 0)
            return;
        const size_t row = (y / m_stepY) * keptWidth;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t x = x0 + static_cast<uint64_t>(i) * dx;
            if (x >= m_width)
                break;
            if (x % m_stepX != 0)
                continue;
            const size_t at = row + x / m_stepX;
            std::copy_n(rgba + 4 * static_cast<size_t>(i), 3, rgb + 3 * at);
            if (alpha != nullptr)
                alpha[at] = rgba[4 * static_cast<size_t>(i) + 3];
        }
        return;
    }
    if (y / m_stepY != m_band) {
        FlushBand();
        m_band = y / m_stepY;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t x = x0 + static_cast<uint64_t>(i) * dx;
        if (x >= m_width)
            break;
        const uint8_t* pixel = rgba + 4 * static_cast<size_t>(i);
        const uint64_t a = m_alpha ? pixel[3] : 255;
        uint64_t* sum = &m_sums[4 * (x / m_stepX)];
        sum[0] += pixel[0] * a;
        sum[1] += pixel[1] * a;
        sum[2] += pixel[2] * a;
        sum[3] += a;
    }
    if (y + 1 == m_height)
        FlushBand();
}

void PictureRows::FlushBand()
{
    if (m_band >= static_cast<uint32_t>(m_image.GetHeight()))
        return;
    const size_t keptWidth = static_cast<size_t>(m_image.GetWidth());
    const uint64_t rows = std::min<uint64_t>(m_stepY, m_height - static_cast<uint64_t>(m_band) * m_stepY);
    unsigned char* rgb = m_image.GetData() + 3 * static_cast<size_t>(m_band) * keptWidth;
    unsigned char* alpha = m_alpha ? m_image.GetAlpha() + static_cast<size_t>(m_band) * keptWidth : nullptr;
    for (size_t column = 0; column < keptWidth; ++column) {
        uint64_t* sum = &m_sums[4 * column];
        const uint64_t columns = std::min<uint64_t>(m_stepX, m_width - column * m_stepX);
        for (int c = 0; c < 3; ++c)
            rgb[3 * column + c] = static_cast<unsigned char>(sum[3] == 0 ? 0 : (sum[c] + sum[3] / 2) / sum[3]);
        if (alpha != nullptr)
            alpha[column] = static_cast<unsigned char>((sum[3] + rows * columns / 2) / (rows * columns));
        std::fill_n(sum, 4, 0);
    }
}

wxImage PictureRows::Take()
{
    return std::move(m_image);
}
