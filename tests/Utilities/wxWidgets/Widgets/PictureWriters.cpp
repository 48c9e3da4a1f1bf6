/*
 * Compresses raw samples with libjpeg into memory and returns the JPEG's bytes as a string. The
 * row-wise writer does the work through a one-row buffer that its callback fills from top to
 * bottom; the whole-picture writer only hands it a callback copying from the caller's samples.
 */
#include "tests/Utilities/wxWidgets/Widgets/PictureWriters.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace craftedpictures {

std::string WriteJpegRows(int width, int height, int components, bool progressive, bool fullColour,
                          const std::function<void(int y, uint8_t* row)>& fill)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // 4:2:0 comes from luma factors of 2x2 against 1x1 chroma, so 1x1 here gives 4:4:4; it must
    // follow jpeg_set_defaults, which sets these factors.
    if (fullColour) {
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * static_cast<size_t>(components));
    while (info.next_scanline < info.image_height) {
        fill(static_cast<int>(info.next_scanline), row.data());
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&info);
    // The buffer jpeg_mem_dest allocated belongs to the caller: jpeg_destroy_compress does not
    // free it, and the string above already holds a copy.
    std::free(out);
    return jpeg;
}

std::string WriteJpeg(int width, int height, const std::vector<uint8_t>& samples, int components, bool progressive,
                      bool fullColour)
{
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    return WriteJpegRows(width, height, components, progressive, fullColour, [&](int y, uint8_t* row) {
        // At width 4 with 3 components, row 2 starts at 2 * 12 = 24; `samples` must hold height *
        // rowBytes entries.
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * rowBytes), rowBytes, row);
    });
}

}  // namespace craftedpictures
