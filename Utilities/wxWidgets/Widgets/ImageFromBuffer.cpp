#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"

#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr uint64_t DEFAULT_MAX_PIXELS = 100'000'000;

}  // namespace

uint64_t MaxImagePixels()
{
    try {
        if (ConfigurationManager::KeyExists("General", "MaxImagePixels")) {
            const std::string text = ConfigurationManager::ReadString("General", "MaxImagePixels").GetCString();
            char* end = nullptr;
            const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
            if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && *end == '\0' && value > 0)
                return value;
        }
    } catch (const MyException&) {
        // No readable configuration: the default holds.
    }
    return DEFAULT_MAX_PIXELS;
}

namespace {

wxImage Refused(const std::string& reason)
{
    MyException::Log("Image", MyException::ERROR, MyString("Picture not shown: %s", reason.c_str()));
    return wxImage();
}

// The handler the toolkit would choose for `bytes`, in its own order; null for none. The
// handlers are installed at start-up and only read here, on any thread.
wxImageHandler* ChosenHandler(const Buffer& bytes)
{
    wxMemoryInputStream stream(bytes.GetDataPtr(), bytes.GetSize());
    wxLogNull quiet;
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node != nullptr;
         node = node->GetNext()) {
        wxImageHandler* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->CanRead(stream))
            return handler;
    }
    return nullptr;
}

bool ReaderFormat(int type)
{
    switch (type) {
    case wxBITMAP_TYPE_BMP:
    case wxBITMAP_TYPE_ICO:
    case wxBITMAP_TYPE_CUR:
    case wxBITMAP_TYPE_TGA:
    case wxBITMAP_TYPE_PNM:
    case wxBITMAP_TYPE_PCX:
    case wxBITMAP_TYPE_IFF:
    case wxBITMAP_TYPE_XPM: return true;
    default: return false;
    }
}

// ImageFromBuffer's decoding, for `place`: reduced while read where a library of the format
// reads it, else whole. `stored` is the stored picture's size.
wxImage Decode(const Buffer& bytes, const PicturePlace_t& place, uint64_t limit, wxSize& stored)
{
    if (bytes.GetSize() == 0)
        return wxImage();
    // Undecodable bytes are an invalid image, not a message box.
    wxLogNull quiet;
    wxImageHandler* chosen = ChosenHandler(bytes);
    if (chosen == nullptr)
        return Refused("no image format recognised");
    // Converted from a copy: a conversion caches its bytes in the string, and the handler's own
    // name is read by every thread that decodes.
    const wxString handlerName(chosen->GetName().wc_str());
    const std::string name(handlerName.utf8_str());
    const auto* data = static_cast<const unsigned char*>(bytes.GetDataPtr());
    std::optional<PictureRead_t> read;
    switch (chosen->GetType()) {
    case wxBITMAP_TYPE_PNG: read = DecodePng(data, bytes.GetSize(), place, limit); break;
    case wxBITMAP_TYPE_JPEG:
        read = DecodeJpeg(data, bytes.GetSize(), place, limit);
        if (read->inReader)
            read = DecodeInReader(data, bytes.GetSize(), wxBITMAP_TYPE_JPEG, place, limit);
        break;
    case wxBITMAP_TYPE_GIF: read = DecodeGif(data, bytes.GetSize(), place, limit); break;
    case wxBITMAP_TYPE_TIFF: read = DecodeTiff(data, bytes.GetSize(), place, limit); break;
    default:
        if (ReaderFormat(chosen->GetType()))
            read = DecodeInReader(data, bytes.GetSize(), chosen->GetType(), place, limit);
        break;
    }
    // Animated cursors and handlers added by others are not read.
    if (!read)
        return Refused(name + " whose size cannot be read");
    // Each library, and the reader's limits, bound what it decodes where it reads.
    if (!read->image.IsOk())
        return Refused(name + " that its loader refuses" + (read->reason.empty() ? "" : ": " + read->reason));
    stored = read->stored;
    return read->image;
}

}  // namespace

wxImage ImageFromBuffer(const Buffer& bytes)
{
    return ImageFromBufferWithin(bytes, PicturePlace_t{}, MaxImagePixels());
}

wxImage ImageFromBuffer(const Buffer& bytes, const wxSize& size, ImageFit_t fit)
{
    return ImageFromBufferWithin(bytes, PicturePlace_t{size, fit}, MaxImagePixels());
}

wxImage ImageFromBufferWithin(const Buffer& bytes, const PicturePlace_t& place, uint64_t maxPixels)
{
    wxSize stored;
    if (place.Whole())
        return Decode(bytes, place, maxPixels, stored);
    const wxSize& size = place.size;
    // A place is bounded as a picture is: an enlarged one costs what it is brought to.
    if (bytes.GetSize() > 0 && place.fit == ImageFit_t::Exactly &&
        static_cast<uint64_t>(size.x) * static_cast<uint64_t>(size.y) > maxPixels)
        return Refused("a place of " + std::to_string(size.x) + " x " + std::to_string(size.y) + " pixels, more than " +
                       std::to_string(maxPixels));
    wxImage image = Decode(bytes, place, maxPixels, stored);
    if (!image.IsOk())
        return image;
    // The fit of the stored picture, whatever the reduction kept.
    const wxSize target = place.Target(stored.x, stored.y);
    if (target != image.GetSize())
        image.Rescale(target.x, target.y, wxIMAGE_QUALITY_HIGH);
    return image;
}

wxImage FrameFromBuffer(const Buffer& bytes, uint32_t frame, bool& past)
{
    past = false;
    if (bytes.GetSize() == 0)
        return wxImage();
    const wxImageHandler* chosen = ChosenHandler(bytes);
    if (chosen == nullptr)
        return Refused("no image format recognised");
    const PictureRead_t read = FrameInReader(static_cast<const unsigned char*>(bytes.GetDataPtr()), bytes.GetSize(),
                                             chosen->GetType(), frame, MaxImagePixels());
    past = read.noFrame;
    if (past)
        return wxImage();
    if (!read.image.IsOk())
        return Refused("picture " + std::to_string(frame + 1) + " that its loader refuses" +
                       (read.reason.empty() ? "" : ": " + read.reason));
    return read.image;
}

PictureCopy_t BoundedPictureCopy(const Buffer& bytes, uint64_t maxPixels, const wxSize& within)
{
    PictureCopy_t copy;
    const wxImageHandler* chosen = bytes.GetSize() > 0 ? ChosenHandler(bytes) : nullptr;
    const int type = chosen != nullptr ? chosen->GetType() : wxBITMAP_TYPE_INVALID;
    if (chosen == nullptr)
        copy.reason = "no image format recognised";
    else if (type != wxBITMAP_TYPE_PNG && type != wxBITMAP_TYPE_JPEG && type != wxBITMAP_TYPE_GIF &&
             type != wxBITMAP_TYPE_TIFF && type != wxBITMAP_TYPE_BMP)
        copy.reason = "a format that is not reduced while read";
    else
        copy = CopyInReader(static_cast<const unsigned char*>(bytes.GetDataPtr()), bytes.GetSize(), type, maxPixels, within);
    if (!copy.ok)
        MyException::Log("Image", MyException::ERROR, MyString("Picture not copied: %s", copy.reason.c_str()));
    return copy;
}

bool ReadInPictureReader(const Buffer& bytes)
{
    if (bytes.GetSize() == 0)
        return false;
    const wxImageHandler* chosen = ChosenHandler(bytes);
    // TIFF too: libtiff decodes inside the reader.
    return chosen != nullptr && (ReaderFormat(chosen->GetType()) || chosen->GetType() == wxBITMAP_TYPE_TIFF);
}
