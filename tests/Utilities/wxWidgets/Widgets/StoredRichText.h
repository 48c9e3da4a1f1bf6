#pragma once

// Stored formatted texts holding pictures, as any client may have written them, for the tests
// of every path that shows one.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/image.h>

#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

namespace storedrichtext {

// The stored form of a paragraph "avant", then `bytes` as a picture of `imageType`.
inline std::string WithPicture(const std::string& bytes, int imageType)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<richtext version=\"1.0.0.0\" xmlns=\"http://www.wxwidgets.org\">\n"
           "  <paragraphlayout>\n    <paragraph>\n      <text>avant</text>\n"
           "      <image imagetype=\"" +
           std::to_string(imageType) + "\">\n        <data>" + hex +
           "</data>\n      </image>\n    </paragraph>\n  </paragraphlayout>\n</richtext>\n";
}

struct Picture_t {
    std::string name;
    std::string bytes;
    int imageType;
    // Shown by the picture path (brought to its place); else refused.
    bool shown;
};

// The pictures that the toolkit's own readers crash on or take minutes over, each with the
// type a stored form would give it.
inline std::vector<Picture_t> CrashPictures()
{
    std::vector<Picture_t> pictures;
    for (const auto& [name, bytes] : craftedpictures::WholeFormatTricks()) {
        if (name == "a deep IFF without a colour map")
            pictures.push_back({name, bytes, wxBITMAP_TYPE_IFF, false});
    }
    // A grey map whose largest value is 0: the toolkit's reader divides by it.
    pictures.push_back({"a PNM of maxval 0", "P5\n4 4\n0\n" + std::string(16, '\x01'), wxBITMAP_TYPE_PNM, false});
    // Sound, but decoded whole by the toolkit's reader: libtiff reads it into its place.
    pictures.push_back({"a white fax page (G4) of 9999 x 9999", craftedpictures::FaxPage(9999, 9999),
                        wxBITMAP_TYPE_TIFF, true});
    return pictures;
}

// A sound PNG of `width` x `height`: a gradient, which compresses as a scanned page does.
inline std::string SoundPng(int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<uint8_t>(x * 255 / width);
            pixel[1] = static_cast<uint8_t>(y * 255 / height);
            pixel[2] = static_cast<uint8_t>((x + y) % 64);
            pixel[3] = 255;
        }
    }
    // Colour type 2: RGB.
    return craftedpictures::WritePng(width, height, rgba, 2, 8, false);
}

}  // namespace storedrichtext
