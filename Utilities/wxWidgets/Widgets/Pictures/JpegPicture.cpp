#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "Utilities/wxWidgets/Widgets/Pictures/PictureOrientation.h"

namespace {

// Only plain data lives across libjpeg's long jumps, as libjpeg's own example keeps it: the
// frames they leave are libjpeg's and the functions below. The library's structures find
// this one through their `client_data`.
struct JpegRead_t {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    bool cmyk = false;
    uint16_t orientation = 1;
};

JpegRead_t& JpegReadOf(j_common_ptr info)
{
    return *static_cast<JpegRead_t*>(info->client_data);
}

void JpegErrorExit(j_common_ptr info)
{
    JpegRead_t& read = JpegReadOf(info);
    (*info->err->format_message)(info, read.message);
    std::longjmp(read.jump, 1);
}

// Warnings are counted, as libjpeg's own handler counts them, and not shown. Where the data
// stops, libjpeg supplies an end of its own and reads on, filling the missing rows with
// grey: a picture cut short is damaged, and refused.
void JpegWarning(j_common_ptr info, int level)
{
    if (level >= 0)
        return;  // trace messages
    ++info->err->num_warnings;
    if (info->err->msg_code == JWRN_JPEG_EOF)
        (*info->err->error_exit)(info);
}

// Called as the library reads; a damaged progressive picture may repeat scans without end.
void JpegProgress(j_common_ptr info)
{
    JpegRead_t& read = JpegReadOf(info);
    if (read.info.input_scan_number > JPEG_MAX_SCANS) {
        std::snprintf(read.message, sizeof read.message, "more than %d scans", JPEG_MAX_SCANS);
        std::longjmp(read.jump, 1);
    }
}

bool ReadJpegHeader(JpegRead_t& read, const unsigned char* data, size_t size, const PicturePlace_t& place,
                uint64_t maxPixels, long maxMemory)
{
    if (setjmp(read.jump))
        return false;
    jpeg_create_decompress(&read.info);
    // With no backing store, libjpeg refuses what passes it (JERR_NO_BACKING_STORE) before it
    // allocates the coefficients of a multi-scan picture, which it keeps whole.
    read.info.mem->max_memory_to_use = maxMemory;
    read.progress.progress_monitor = JpegProgress;
    read.info.progress = &read.progress;
    jpeg_mem_src(&read.info, data, static_cast<unsigned long>(size));
    // The EXIF block, for the picture's orientation.
    jpeg_save_markers(&read.info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&read.info, TRUE);
    for (jpeg_saved_marker_ptr marker = read.info.marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 && read.orientation == 1)
            read.orientation = JpegExifOrientation(marker->data, marker->data_length);
    }
    const uint64_t width = read.info.image_width, height = read.info.image_height;
    if (width * height > maxPixels) {
        std::snprintf(read.message, sizeof read.message, "more pixels than the limit");
        return false;
    }
    read.cmyk = read.info.jpeg_color_space == JCS_CMYK || read.info.jpeg_color_space == JCS_YCCK;
    read.info.out_color_space = read.cmyk ? JCS_CMYK : JCS_RGB;
    if (!place.Whole()) {
        // The largest reduction that keeps the place's size.
        const wxSize target =
            StoredTarget(place, static_cast<int64_t>(width), static_cast<int64_t>(height), read.orientation);
        for (unsigned denominator : {8u, 4u, 2u}) {
            if ((width + denominator - 1) / denominator >= static_cast<uint64_t>(target.x) &&
                (height + denominator - 1) / denominator >= static_cast<uint64_t>(target.y)) {
                read.info.scale_num = 1;
                read.info.scale_denom = denominator;
                break;
            }
        }
    }
    jpeg_calc_output_dimensions(&read.info);
    return true;
}

// The coefficients libjpeg keeps whole for a picture of several scans, as its header gives
// them: every component's blocks, padded to whole groups of its sampling factors.
uint64_t MultiScanCoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info)))
        return 0;
    uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const uint64_t h = std::max(1, component.h_samp_factor), v = std::max(1, component.v_samp_factor);
        const uint64_t across = (component.width_in_blocks + h - 1) / h * h;
        const uint64_t down = (component.height_in_blocks + v - 1) / v * v;
        bytes += across * down * sizeof(JBLOCK);
    }
    return bytes;
}

// True when the data after the first scan's header is too short for the blocks the header
// announces. A Huffman-coded picture of several scans codes every block of every component in
// the component's first DC scan, with a code of at least one bit: a sound picture of one
// colour, whose other scans are runs of empty blocks, comes within a few bytes of that bound.
// What holds less is the header of a larger picture over another's scans, for which libjpeg
// would keep every announced coefficient. Arithmetic coding has no such bound.
bool ScansTooShort(const jpeg_decompress_struct& info)
{
    if (info.arith_code || !jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info)))
        return false;
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += static_cast<uint64_t>(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return static_cast<uint64_t>(info.src->bytes_in_buffer) * 8 < blocks;
}

bool ReadJpegPixels(JpegRead_t& read, PictureRows& rows, JSAMPLE* line, uint8_t* rgba)
{
    if (setjmp(read.jump))
        return false;
    jpeg_start_decompress(&read.info);
    const JDIMENSION width = read.info.output_width;
    const int components = read.info.output_components;
    while (read.info.output_scanline < read.info.output_height) {
        const JDIMENSION y = read.info.output_scanline;
        JSAMPROW row = line;
        if (jpeg_read_scanlines(&read.info, &row, 1) != 1)
            break;
        for (JDIMENSION x = 0; x < width; ++x) {
            const JSAMPLE* in = line + static_cast<size_t>(x) * components;
            uint8_t* out = rgba + 4 * static_cast<size_t>(x);
            if (read.cmyk) {
                // Adobe's inverted CMYK, rounded as the toolkit's reader rounds it.
                for (int c = 0; c < 3; ++c) {
                    const int ink = 255 - in[3] + in[3] * (255 - in[c]) / 255;
                    out[c] = static_cast<uint8_t>(ink > 255 ? 0 : 255 - ink);
                }
            } else {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
            out[3] = 255;
        }
        rows.Put(y, rgba, width);
    }
    return true;
}

}  // namespace

long JpegProgramMemory(const PicturePlace_t& place)
{
    if (place.Whole())
        return JPEG_PROGRAM_MEMORY + JPEG_MEMORY_PER_DRAWN_PIXEL * LARGEST_DRAWN_PIXELS > JPEG_MAX_MEMORY
                   ? JPEG_MAX_MEMORY
                   : JPEG_PROGRAM_MEMORY + JPEG_MEMORY_PER_DRAWN_PIXEL * LARGEST_DRAWN_PIXELS;
    const uint64_t drawn = static_cast<uint64_t>(place.size.x) * static_cast<uint64_t>(place.size.y);
    const uint64_t bound = static_cast<uint64_t>(JPEG_PROGRAM_MEMORY) +
                           static_cast<uint64_t>(JPEG_MEMORY_PER_DRAWN_PIXEL) * std::min<uint64_t>(drawn, LARGEST_DRAWN_PIXELS);
    return static_cast<long>(std::min<uint64_t>(bound, static_cast<uint64_t>(JPEG_MAX_MEMORY)));
}

PictureRead_t DecodeJpeg(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels)
{
    return DecodeJpegWithin(data, size, place, maxPixels, JpegProgramMemory(place));
}

PictureRead_t DecodeJpegWithin(const unsigned char* data, size_t size, const PicturePlace_t& place, uint64_t maxPixels,
                               long maxMemory, const JpegReserve_t& reserve)
{
    PictureRead_t result;
    JpegRead_t read;
    read.info.err = jpeg_std_error(&read.error);
    // Kept by jpeg_create_decompress, as the error manager is.
    read.info.client_data = &read;
    read.error.error_exit = JpegErrorExit;
    read.error.emit_message = JpegWarning;
    uint64_t coefficients = 0;
    bool ready = ReadJpegHeader(read, data, size, place, maxPixels, maxMemory);
    if (!ready) {
        result.reason = read.message;
    } else if (ScansTooShort(read.info)) {
        result.reason = "the data ends early";
        ready = false;
    } else if (reserve && (coefficients = MultiScanCoefficientBytes(read.info)) > 0) {
        // The picture's own coefficients come on top of the library's other buffers, when the
        // caller has the room for them: for this picture, its rows and what is kept of it.
        const wxSize target = StoredTarget(place, read.info.image_width, read.info.image_height, read.orientation);
        const uint64_t kept =
            static_cast<uint64_t>(std::min<int64_t>(target.x, read.info.output_width)) *
            static_cast<uint64_t>(std::min<int64_t>(target.y, read.info.output_height));
        const uint64_t work = JPEG_WORK_BYTES + JPEG_WORK_BYTES_PER_SAMPLE * read.info.output_width *
                                                    static_cast<uint64_t>(read.info.num_components);
        // Three bytes a kept pixel, twice for a picture turned upright.
        const uint64_t besides = work + kept * 3 * (read.orientation > 1 ? 2 : 1);
        if (coefficients > static_cast<uint64_t>(LONG_MAX - maxMemory) || !reserve(coefficients, besides)) {
            result.reason = "more memory than the reader's limit";
            ready = false;
        } else {
            read.info.mem->max_memory_to_use = maxMemory + static_cast<long>(coefficients);
        }
    }
    if (ready) {
        const uint32_t width = read.info.output_width, height = read.info.output_height;
        result.stored = wxSize(static_cast<int>(read.info.image_width), static_cast<int>(read.info.image_height));
        // The scaled size is the picture's now; the rows bring it the rest of the way to the
        // fit of the stored size.
        PictureRows rows(width, height, StoredTarget(place, result.stored.x, result.stored.y, read.orientation), false,
                         true);
        std::vector<JSAMPLE> line(static_cast<size_t>(width) * static_cast<size_t>(read.info.output_components));
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * 4);
        if (!rows.IsOk())
            result.reason = "no memory for the picture";
        else if (!ReadJpegPixels(read, rows, line.data(), rgba.data())) {
            // Data cut short, as djpeg warns of it.
            result.reason = read.error.msg_code == JWRN_JPEG_EOF ? std::string("damaged data: ") + read.message
                                                                : std::string(read.message);
            // Past the program's bound only: the reader's is JPEG_MAX_MEMORY.
            result.inReader = read.error.msg_code == JERR_NO_BACKING_STORE && maxMemory < JPEG_MAX_MEMORY;
        }
        else if (read.info.output_scanline < read.info.output_height)
            result.reason = "the data ends early";
        else
            result.image = Upright(rows.Take(), read.orientation);
        if (Transposed(read.orientation))
            result.stored = wxSize(result.stored.y, result.stored.x);
    }
    jpeg_destroy_decompress(&read.info);
    return result;
}
