#pragma once

// Stored formatted texts holding pictures, as any client may have written them, for the tests
// of every path that shows one.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/image.h>

#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"

namespace storedrichtext {

// The spellings of a picture's data that writers store: the toolkit's own (upper case, on one
// line), lower case, wrapped at 76 columns, and indented with pairs apart (spaces, tabs, CR LF).
// The toolkit's digits in the other forms XML carries text in: one CDATA section, two (split
// inside a byte's pair), the first digits as character references (hexadecimal, decimal), a
// comment and a processing instruction between the digits.
// AsStored: the bytes are the data itself, as stored (data that is no hexadecimal).
enum class Spelling_t { Toolkit, LowerCase, Wrapped, Spaced, Cdata, TwoCdata, References, Comment, AsStored };

inline std::string Hex(const std::string& bytes, Spelling_t spelling = Spelling_t::Toolkit)
{
    if (spelling == Spelling_t::AsStored)
        return bytes;
    if (spelling >= Spelling_t::Cdata) {
        const std::string hex = Hex(bytes);
        const size_t half = hex.size() / 2 | 1;
        switch (spelling) {
        case Spelling_t::Cdata: return "<![CDATA[" + hex + "]]>";
        case Spelling_t::TwoCdata: return "<![CDATA[" + hex.substr(0, half) + "]]>\n<![CDATA[" + hex.substr(half) + "]]>";
        case Spelling_t::References: {
            char references[32];
            std::snprintf(references, sizeof references, "&#x%X;&#%d;", hex[0], hex[1]);
            return references + hex.substr(2);
        }
        default:
            return hex.substr(0, half) + "<!-- a comment -->" + hex.substr(half, 2) + "<?note digits?>" +
                   hex.substr(half + 2);
        }
    }
    const char* const digits = spelling == Spelling_t::LowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (spelling == Spelling_t::Wrapped && i > 0 && i % 38 == 0)
            hex += '\n';
        if (spelling == Spelling_t::Spaced)
            hex += i % 16 == 0 ? "\r\n\t\t" : " ";
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The stored form of one paragraph of `content` (its elements).
inline std::string WithContent(const std::string& content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<richtext version=\"1.0.0.0\" xmlns=\"http://www.wxwidgets.org\">\n"
           "  <paragraphlayout>\n    <paragraph>\n" +
           content + "    </paragraph>\n  </paragraphlayout>\n</richtext>\n";
}

// The element of a picture of `imageType` whose data is `data`.
inline std::string ImageWithData(const std::string& data, int imageType)
{
    return "      <image imagetype=\"" + std::to_string(imageType) + "\">\n        <data>" + data +
           "</data>\n      </image>\n";
}

// The stored form of a paragraph "avant", then a picture of `imageType` whose data is `data`.
inline std::string WithData(const std::string& data, int imageType)
{
    return WithContent("      <text>avant</text>\n" + ImageWithData(data, imageType));
}

// The stored form of a paragraph "avant", then `bytes` as a picture of `imageType`.
inline std::string WithPicture(const std::string& bytes, int imageType, Spelling_t spelling = Spelling_t::Toolkit)
{
    return WithData(Hex(bytes, spelling), imageType);
}

// The element of `bytes` as a picture of `imageType`, its data as the toolkit writes it.
inline std::string ImageElement(const std::string& bytes, int imageType)
{
    return ImageWithData(Hex(bytes), imageType);
}

struct Picture_t {
    std::string name;
    std::string bytes;
    int imageType;
    // Shown by the picture path (brought to its place); else refused.
    bool shown;
    Spelling_t spelling = Spelling_t::Toolkit;
};

// The stored form of `picture`, in its spelling.
inline std::string Form(const Picture_t& picture)
{
    return WithPicture(picture.bytes, picture.imageType, picture.spelling);
}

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
inline std::string SoundPng(int width, int height);

// Pictures whose data is spelt as other writers store it (lower case, wrapped, pairs apart),
// sound and crashing alike, and data that is no hexadecimal at all: read by the program
// itself, never by the toolkit's hexadecimal reader, which asserts on each pair it cannot read.
inline std::vector<Picture_t> OtherSpellings()
{
    std::vector<Picture_t> pictures;
    for (Picture_t crash : CrashPictures()) {
        if (crash.imageType == wxBITMAP_TYPE_TIFF)
            continue;
        crash.name += ", in lower case";
        crash.spelling = Spelling_t::LowerCase;
        pictures.push_back(crash);
        crash.name += " and wrapped";
        crash.spelling = Spelling_t::Wrapped;
        pictures.push_back(crash);
    }
    const std::string png = SoundPng(800, 600);
    pictures.push_back({"a sound PNG of 800 x 600 in lower case", png, wxBITMAP_TYPE_PNG, true, Spelling_t::LowerCase});
    pictures.push_back({"a sound PNG of 800 x 600 wrapped", png, wxBITMAP_TYPE_PNG, true, Spelling_t::Wrapped});
    pictures.push_back({"a sound PNG of 800 x 600, pairs apart", png, wxBITMAP_TYPE_PNG, true, Spelling_t::Spaced});
    pictures.push_back({"a sound PNG of 800 x 600 in a CDATA section", png, wxBITMAP_TYPE_PNG, true, Spelling_t::Cdata});
    pictures.push_back({"a sound PNG of 800 x 600 in two CDATA sections", png, wxBITMAP_TYPE_PNG, true,
                        Spelling_t::TwoCdata});
    pictures.push_back({"a sound PNG of 800 x 600 behind character references", png, wxBITMAP_TYPE_PNG, true,
                        Spelling_t::References});
    pictures.push_back({"a sound PNG of 800 x 600 with a comment inside", png, wxBITMAP_TYPE_PNG, true,
                        Spelling_t::Comment});
    pictures.push_back({"text in place of the data", "pas une image", wxBITMAP_TYPE_PNG, false, Spelling_t::AsStored});
    pictures.push_back({"an entity in the data", "89&amp;50", wxBITMAP_TYPE_PNG, false, Spelling_t::AsStored});
    pictures.push_back({"a reference to a letter past the digits", "89&#x263A;50", wxBITMAP_TYPE_PNG, false,
                        Spelling_t::AsStored});
    pictures.push_back({"hexadecimal then other letters", Hex(png) + "zz", wxBITMAP_TYPE_PNG, false,
                        Spelling_t::AsStored});
    return pictures;
}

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
