#pragma once

// Pictures written by their format's own library, for the tests and the benchmarks alike: a
// source of its own, on the library alone, that the benchmarks compile in.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace craftedpictures {

// A JPEG written by libjpeg of `width` x `height` pixels of `components` samples each (grey,
// RGB or CMYK, which libjpeg marks as Adobe's), progressive when asked; colours sampled 4:2:0
// as libjpeg does by default, or 4:4:4 (`fullColour`).
std::string WriteJpeg(int width, int height, const std::vector<uint8_t>& samples, int components, bool progressive,
                      bool fullColour = false);
// As WriteJpeg, of rows `fill` writes one at a time (row `y`, `width` x `components`
// samples), so that no picture is held whole.
std::string WriteJpegRows(int width, int height, int components, bool progressive, bool fullColour,
                          const std::function<void(int y, uint8_t* row)>& fill);

}  // namespace craftedpictures
