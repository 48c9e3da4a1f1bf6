#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/xml/xml.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/weakref.h>

#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/PictureLater.h"

// What the copies of one picture share: the stored bytes, the question to the path and its
// answer, and the controls that laid the picture out, laid out again when the answer comes.
struct RichTextPicture::Shared {
    enum class State_t { NotAsked, Awaited, Shown, Refused };

    wxRichTextImageBlock stored;
    State_t state = State_t::NotAsked;
    wxImage picture;
    // Counts the answers: an object whose cache was made for an older one makes it again.
    uint64_t answer = 1;
    // The width of the place last asked for, and whether the answer was brought down to it: a
    // view grown wider asks again.
    int askedWidth = 0;
    bool reduced = false;
    std::vector<wxWeakRef<wxRichTextCtrl>> views;
    // Last: dropped first, so that no answer reaches a state being destroyed.
    PictureLater later;
};

wxIMPLEMENT_DYNAMIC_CLASS(RichTextPicture, wxRichTextImage);

namespace {

// The size a picture is laid out at until the path answers, and when it refuses.
constexpr int PLACEHOLDER_SIDE = 32;

// A picture of one pixel, encoded once by the program: what the toolkit's image block holds.
const wxRichTextImageBlock& OnePixel()
{
    static const wxRichTextImageBlock block = [] {
        wxImage image(1, 1);
        image.SetRGB(0, 0, 255, 255, 255);
        wxRichTextImageBlock made;
        made.MakeImageBlockDefaultQuality(image, wxBITMAP_TYPE_PNG);
        return made;
    }();
    return block;
}

// Exchanges the bytes of two blocks, without copying them.
void SwapBlocks(wxRichTextImageBlock& first, wxRichTextImageBlock& second)
{
    unsigned char* data = first.GetData();
    const size_t size = first.GetDataSize();
    const wxBitmapType type = first.GetImageType();
    first.SetData(second.GetData());
    first.SetDataSize(second.GetDataSize());
    first.SetImageType(second.GetImageType());
    second.SetData(data);
    second.SetDataSize(size);
    second.SetImageType(type);
}

// The object's block holds the stored bytes while the toolkit writes it out.
class StoredBytesInPlace {
public:
    StoredBytesInPlace(wxRichTextImageBlock& block, wxRichTextImageBlock& stored) : m_block(block), m_stored(stored)
    {
        SwapBlocks(m_block, m_stored);
    }
    ~StoredBytesInPlace() { SwapBlocks(m_block, m_stored); }
    StoredBytesInPlace(const StoredBytesInPlace&) = delete;
    StoredBytesInPlace& operator=(const StoredBytesInPlace&) = delete;

private:
    wxRichTextImageBlock& m_block;
    wxRichTextImageBlock& m_stored;
};

// A light box in place of a picture not yet shown; crossed for a refused one.
wxBitmap Placeholder(const wxSize& size, bool refused)
{
    wxBitmap bitmap(size.x, size.y);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(wxColour(236, 236, 236)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(170, 170, 170)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (refused) {
        dc.DrawLine(0, 0, size.x, size.y);
        dc.DrawLine(0, size.y - 1, size.x, -1);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// A picture's data taken out of the document being read: its bytes, or none where the data
// is no hexadecimal picture data.
struct Taken_t {
    wxRichTextImageBlock block;
    bool unreadable = false;
};

// The data taken out of the document being read, by their mark's number; set while a
// RichTextXmlHandler reads (GUI thread only).
std::deque<Taken_t>* g_takenOut = nullptr;

// What stands for the bytes of picture N in the document: these bytes, then N in decimal.
constexpr char MARK[] = "\x01kyl-picture\x02";
constexpr size_t MARK_SIZE = sizeof MARK - 1;

constexpr int8_t SPACE = -2;
constexpr int8_t OTHER = -1;

// The value of each hexadecimal digit, of either case; SPACE for white space, OTHER for the
// rest.
const std::array<int8_t, 256>& HexDigits()
{
    static const std::array<int8_t, 256> digits = [] {
        std::array<int8_t, 256> made;
        made.fill(OTHER);
        for (int i = 0; i < 10; ++i)
            made['0' + i] = static_cast<int8_t>(i);
        for (int i = 0; i < 6; ++i) {
            made['A' + i] = static_cast<int8_t>(10 + i);
            made['a' + i] = static_cast<int8_t>(10 + i);
        }
        for (const char space : {' ', '\t', '\n', '\r'})
            made[static_cast<unsigned char>(space)] = SPACE;
        return made;
    }();
    return digits;
}

// Reads picture data as any writer may have stored it: two digits a byte, of either case, with
// white space between them (a tool that wraps or indents the text), fed in pieces. A last lone
// digit is left out, as the toolkit's reader leaves it.
class HexReader {
public:
    // `expected`: the count of characters expected to be fed; more may be.
    explicit HexReader(size_t expected) : m_capacity(expected / 2 + 1), m_bytes(new unsigned char[m_capacity]) {}

    // False for a byte that is neither a digit nor white space.
    bool Feed(const char* text, size_t length)
    {
        const std::array<int8_t, 256>& digits = HexDigits();
        const auto* hex = reinterpret_cast<const unsigned char*>(text);
        for (size_t i = 0; i < length; ++i) {
            const int digit = digits[hex[i]];
            if (digit == SPACE)
                continue;
            if (digit == OTHER)
                return false;
            if (m_high < 0) {
                m_high = digit;
            } else {
                if (m_size == m_capacity)
                    Grow();
                m_bytes[m_size++] = static_cast<unsigned char>((m_high << 4) | digit);
                m_high = -1;
            }
        }
        return true;
    }

    // The bytes read into `block`: empty for data of white space only.
    void Give(wxRichTextImageBlock& block)
    {
        block.Clear();
        if (m_size > 0) {
            block.SetData(m_bytes.release());
            block.SetDataSize(m_size);
        }
    }

private:
    void Grow()
    {
        std::unique_ptr<unsigned char[]> grown(new unsigned char[m_capacity * 2]);
        std::copy_n(m_bytes.get(), m_size, grown.get());
        m_bytes = std::move(grown);
        m_capacity *= 2;
    }

    size_t m_capacity;
    std::unique_ptr<unsigned char[]> m_bytes;
    size_t m_size = 0;
    int m_high = -1;
};

// As HexReader reads them, the digits of `text`. False, with nothing in `block`, for any other
// byte; true with an empty block for data of white space only.
bool ReadHexData(const char* text, size_t length, wxRichTextImageBlock& block)
{
    HexReader reader(length);
    if (!reader.Feed(text, length))
        return false;
    reader.Give(block);
    return true;
}

// The character a character reference (`&#...;` without its `&#` and `;`) stands for, when it
// is one byte; -1 for any other.
int ReferencedByte(const std::string& document, size_t first, size_t last)
{
    const bool hex = first < last && (document[first] == 'x' || document[first] == 'X');
    const size_t digitsFrom = hex ? first + 1 : first;
    if (digitsFrom >= last || last - digitsFrom > 8)
        return -1;
    uint32_t value = 0;
    for (size_t i = digitsFrom; i < last; ++i) {
        const int digit = HexDigits()[static_cast<unsigned char>(document[i])];
        if (digit < 0 || (!hex && digit > 9))
            return -1;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    return value < 0x80 ? static_cast<int>(value) : -1;
}

// Reads the content of a `<data>` element from `first` in one pass, in every form XML carries
// character data in: text, CDATA sections (any number), character references, with comments
// and processing instructions between them. The position of its `</data>`, npos for a document
// that ends first. `readable` false for content that is no hexadecimal data (an entity, a
// reference to another character, an element inside, a byte of no digit).
size_t ReadDataContent(const std::string& document, size_t first, HexReader& reader, bool& readable)
{
    static const std::string close = "</data>";
    readable = true;
    size_t at = first;
    while (at < document.size()) {
        const size_t markup = document.find_first_of("<&", at);
        if (markup == std::string::npos)
            return std::string::npos;
        if (readable && markup > at)
            readable = reader.Feed(document.data() + at, markup - at);
        if (document[markup] == '&') {
            // No reference is longer: a lone '&' is no picture data (nor well-formed XML).
            const size_t semicolon = document.find(';', markup);
            if (semicolon == std::string::npos || semicolon - markup > 12) {
                readable = false;
                at = markup + 1;
                continue;
            }
            int byte = -1;
            if (markup + 1 < semicolon && document[markup + 1] == '#')
                byte = ReferencedByte(document, markup + 2, semicolon);
            const char character = static_cast<char>(byte);
            readable = readable && byte >= 0 && reader.Feed(&character, 1);
            at = semicolon + 1;
            continue;
        }
        if (document.compare(markup, close.size(), close) == 0)
            return markup;
        // A section, a comment or an instruction ends at its own closing; an element at its
        // tag's end (its content is read on as if it were the data's, and refused).
        static const struct {
            const char* open;
            const char* close;
            bool text;
        } forms[] = {{"<![CDATA[", "]]>", true}, {"<!--", "-->", false}, {"<?", "?>", false}};
        bool known = false;
        for (const auto& form : forms) {
            const size_t openSize = std::strlen(form.open);
            if (document.compare(markup, openSize, form.open) != 0)
                continue;
            const size_t end = document.find(form.close, markup + openSize);
            if (end == std::string::npos)
                return std::string::npos;
            if (form.text && readable)
                readable = reader.Feed(document.data() + markup + openSize, end - markup - openSize);
            at = end + std::strlen(form.close);
            known = true;
            break;
        }
        if (known)
            continue;
        const size_t tagEnd = document.find('>', markup);
        if (tagEnd == std::string::npos)
            return std::string::npos;
        readable = false;
        at = tagEnd + 1;
    }
    return std::string::npos;
}

std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

// `document` with the content of each `<image>` element's `<data>` replaced by a mark, what it
// held appended to `taken` in the order of their marks: no picture data reaches the toolkit's
// parser, whatever form it is stored in.
std::string TakePicturesOut(const std::string& document, std::deque<Taken_t>& taken)
{
    static const std::string open = "<data>";
    std::string result;
    result.reserve(std::min<size_t>(document.size(), 1 << 16));
    size_t copied = 0;
    for (size_t image = document.find("<image"); image != std::string::npos; image = document.find("<image", image + 1)) {
        const char after = image + 6 < document.size() ? document[image + 6] : '\0';
        if (after != ' ' && after != '>' && after != '\t' && after != '\n' && after != '\r' && after != '/')
            continue;
        const size_t tagEnd = document.find('>', image);
        const size_t start = tagEnd == std::string::npos ? std::string::npos : document.find(open, tagEnd);
        const size_t next = document.find("<image", image + 1);
        if (start == std::string::npos || (next != std::string::npos && next < start))
            continue;
        const size_t first = start + open.size();
        HexReader reader(std::min(document.size(), document.find("</data>", first)) - first);
        bool readable = true;
        const size_t end = ReadDataContent(document, first, reader, readable);
        if (end == std::string::npos || end == first)
            continue;
        taken.emplace_back();
        Taken_t& read = taken.back();
        read.unreadable = !readable;
        if (readable)
            reader.Give(read.block);
        if (readable && read.block.GetData() == nullptr) {
            taken.pop_back();
            continue;
        }
        result.append(document, copied, first - copied);
        result += ToHex(std::string(MARK, MARK_SIZE) + std::to_string(taken.size() - 1));
        copied = end;
        image = end;
    }
    result.append(document, copied, std::string::npos);
    return result;
}

// The data taken out for the mark `read` holds, moved into `read`; false for other bytes.
bool PutPictureBack(wxRichTextImageBlock& read, bool& unreadable)
{
    if (g_takenOut == nullptr || read.GetData() == nullptr || read.GetDataSize() <= MARK_SIZE ||
        std::memcmp(read.GetData(), MARK, MARK_SIZE) != 0)
        return false;
    const std::string number(reinterpret_cast<const char*>(read.GetData()) + MARK_SIZE, read.GetDataSize() - MARK_SIZE);
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const size_t index = std::stoul(number);
    if (index >= g_takenOut->size())
        return false;
    Taken_t& taken = (*g_takenOut)[index];
    if (taken.block.GetData() == nullptr && !taken.unreadable)
        return false;
    read.Clear();
    read.SetData(taken.block.GetData());
    read.SetDataSize(taken.block.GetDataSize());
    unreadable = taken.unreadable;
    taken.block.SetData(nullptr);
    taken.block.SetDataSize(0);
    taken.unreadable = false;
    return true;
}

// The views to lay out again once the answers already given in this turn of the event loop
// are in: a text of many pictures is laid out once per turn, not once per picture (each
// layout walks the whole buffer). GUI thread only.
struct LayoutsDue_t {
    std::vector<wxWeakRef<wxRichTextCtrl>> views;
    bool queued = false;
};

LayoutsDue_t& LayoutsDue()
{
    static LayoutsDue_t due;
    return due;
}

void LayOutViews()
{
    LayoutsDue_t& due = LayoutsDue();
    std::vector<wxWeakRef<wxRichTextCtrl>> views;
    views.swap(due.views);
    due.queued = false;
    for (const wxWeakRef<wxRichTextCtrl>& view : views) {
        if (!view)
            continue;
        view->GetBuffer().Invalidate(wxRICHTEXT_ALL);
        view->LayoutContent();
        view->Refresh(false);
    }
}

void LayOutLater(const wxWeakRef<wxRichTextCtrl>& view)
{
    if (!view || wxTheApp == nullptr)
        return;
    LayoutsDue_t& due = LayoutsDue();
    if (std::none_of(due.views.begin(), due.views.end(),
                     [&](const wxWeakRef<wxRichTextCtrl>& seen) { return seen.get() == view.get(); }))
        due.views.push_back(view);
    // Queued after the answers already waiting in the event loop, so that they share it.
    if (!due.queued) {
        due.queued = true;
        wxTheApp->CallAfter([] { LayOutViews(); });
    }
}

}  // namespace

RichTextPicture::RichTextPicture() : m_shared(std::make_shared<Shared>())
{
    GetImageBlock() = OnePixel();
}

RichTextPicture::RichTextPicture(const Buffer& bytes, wxBitmapType type) : RichTextPicture()
{
    auto* data = new unsigned char[bytes.GetSize()];
    std::copy_n(static_cast<const unsigned char*>(bytes.GetDataPtr()), bytes.GetSize(), data);
    m_shared->stored.SetData(data);
    m_shared->stored.SetDataSize(bytes.GetSize());
    m_shared->stored.SetImageType(type);
}

RichTextPicture::RichTextPicture(const RichTextPicture& other)
    : wxRichTextImage(other), m_shared(other.m_shared), m_madeFor(other.m_madeFor)
{
}

RichTextPicture::~RichTextPicture() = default;

const wxRichTextImageBlock& RichTextPicture::GetStoredBlock() const
{
    return m_shared->stored;
}

bool RichTextPicture::HasPicture() const
{
    return m_shared->state == Shared::State_t::Shown;
}

bool RichTextPicture::IsRefused() const
{
    return m_shared->state == Shared::State_t::Refused;
}

bool RichTextPicture::ImportFromXML(wxRichTextBuffer* buffer, wxXmlNode* node, wxRichTextXMLHandler* handler,
                                    bool* recurse)
{
    // The attributes and properties as the toolkit reads them. The type and the data are read
    // here: the toolkit's hexadecimal reader asserts on every pair it cannot read, and its
    // warning on a bad type would go to a box. The object's own block keeps its placeholder.
    wxRichTextObject::ImportFromXML(buffer, node, handler, recurse);
    Shared& shared = *m_shared;
    wxBitmapType type = wxBITMAP_TYPE_PNG;
    const wxString typeText = node->GetAttribute("imagetype", wxEmptyString);
    if (!typeText.empty()) {
        const int read = wxAtoi(typeText);
        if (read > 0 && read < wxBITMAP_TYPE_MAX)
            type = static_cast<wxBitmapType>(read);
        else
            MyException::Log("Image", MyException::INFO,
                             MyString("%s", "A formatted text's picture of an unknown type is read as PNG"));
    }
    wxString data;
    for (wxXmlNode* child = node->GetChildren(); child != nullptr; child = child->GetNext()) {
        if (child->GetName() == "data") {
            for (wxXmlNode* text = child->GetChildren(); text != nullptr; text = text->GetNext())
                data = text->GetContent();
        }
    }
    shared.stored.Clear();
    shared.state = Shared::State_t::NotAsked;
    if (data.empty())
        return false;
    const wxScopedCharBuffer digits = data.utf8_str();
    bool unreadable = !ReadHexData(digits.data(), digits.length(), shared.stored);
    if (!unreadable)
        PutPictureBack(shared.stored, unreadable);
    if (unreadable) {
        shared.stored.Clear();
        shared.state = Shared::State_t::Refused;
        MyException::Log("Image", MyException::ERROR,
                         MyString("%s", "Picture not shown: a formatted text's picture data is not hexadecimal"));
    }
    shared.stored.SetImageType(type);
    return true;
}

bool RichTextPicture::ExportXML(wxOutputStream& stream, int indent, wxRichTextXMLHandler* handler)
{
    const StoredBytesInPlace swapped(GetImageBlock(), m_shared->stored);
    return wxRichTextImage::ExportXML(stream, indent, handler);
}

bool RichTextPicture::ExportXML(wxXmlNode* parent, wxRichTextXMLHandler* handler)
{
    const StoredBytesInPlace swapped(GetImageBlock(), m_shared->stored);
    return wxRichTextImage::ExportXML(parent, handler);
}

wxRichTextObject* RichTextPicture::Clone() const
{
    return new RichTextPicture(*this);
}

void RichTextPicture::Ask(wxRichTextDrawingContext& context)
{
    Shared& shared = *m_shared;
    if (wxRichTextBuffer* buffer = context.GetBuffer()) {
        if (wxRichTextCtrl* view = buffer->GetRichTextCtrl()) {
            bool known = false;
            for (const wxWeakRef<wxRichTextCtrl>& seen : shared.views)
                known = known || seen.get() == view;
            if (!known)
                shared.views.emplace_back(view);
        }
    }
    // Decoded no wider than the widest view: the toolkit never draws a picture wider than the
    // text, and a picture decoded to its place costs no scaling on the GUI thread.
    int width = 0;
    for (const wxWeakRef<wxRichTextCtrl>& view : shared.views) {
        if (view)
            width = std::max(width, view->GetClientSize().x);
    }
    width = width > 0 ? std::clamp(width, 100, LARGEST_SHOWN_SIDE) : LARGEST_SHOWN_SIDE;
    const bool wider = shared.state == Shared::State_t::Shown && shared.reduced && width > shared.askedWidth;
    if (shared.state != Shared::State_t::NotAsked && !wider)
        return;
    // The pool shares this copy rather than making its own.
    auto copy = std::make_shared<Buffer>(static_cast<uint32_t>(shared.stored.GetDataSize()));
    if (shared.stored.GetData() != nullptr)
        copy->PushPod(static_cast<uint32_t>(shared.stored.GetDataSize()), shared.stored.GetData());
    const std::shared_ptr<const Buffer> bytes = std::move(copy);
    Shared* const state = &shared;
    // The question belongs to the shared state: its end drops it, so `state` is alive here.
    const bool asked = shared.later.Ask(
        bytes, wxSize(width, LARGEST_SHOWN_SIDE), ImageFit_t::Inside, [state, width](const wxImage& image) {
            // A picture already shown stays when a wider one is refused.
            if (!image.IsOk() && state->state == Shared::State_t::Shown)
                return;
            state->picture = image;
            state->state = image.IsOk() ? Shared::State_t::Shown : Shared::State_t::Refused;
            state->reduced = image.IsOk() && image.GetWidth() >= width;
            ++state->answer;
            // Each view lays its content out again at the answer's size, once for all the
            // answers given in this turn of the event loop.
            for (const wxWeakRef<wxRichTextCtrl>& view : state->views)
                LayOutLater(view);
        });
    shared.askedWidth = width;
    if (!wider)
        shared.state = asked ? Shared::State_t::Awaited : Shared::State_t::Refused;
}

bool RichTextPicture::LoadImageCache(wxDC& dc, wxRichTextDrawingContext& context, wxSize& retImageSize,
                                     bool resetCache, const wxSize& parentSize)
{
    Ask(context);
    const Shared& shared = *m_shared;
    const wxSize natural = shared.state == Shared::State_t::Shown ? shared.picture.GetSize()
                                                                 : wxSize(PLACEHOLDER_SIDE, PLACEHOLDER_SIDE);
    // The toolkit decodes its block only for an object of no size or when asked to start
    // again: the size is the program's, so it never does, and the cache is made again here.
    if (resetCache || m_madeFor != shared.answer || GetOriginalImageSize() != natural) {
        ResetImageCache();
        SetOriginalImageSize(natural);
        m_madeFor = shared.answer;
    }
    return wxRichTextImage::LoadImageCache(dc, context, retImageSize, false, parentSize);
}

bool RichTextPicture::LoadAndScaleImageCache(wxImage& image, const wxSize& sz, wxRichTextDrawingContext& context,
                                             bool& changed)
{
    const wxBitmap& cache = GetImageCache();
    if (cache.IsOk() && cache.GetWidth() == sz.x && cache.GetHeight() == sz.y) {
        changed = false;
        return true;
    }
    changed = true;
    const Shared& shared = *m_shared;
    const wxSize natural = GetOriginalImageSize();
    wxBitmap bitmap;
    if (shared.state == Shared::State_t::Shown) {
        bitmap = sz == shared.picture.GetSize() ? wxBitmap(shared.picture)
                                                : wxBitmap(shared.picture.Scale(sz.x, sz.y, wxIMAGE_QUALITY_HIGH));
    } else {
        bitmap = Placeholder(sz, shared.state == Shared::State_t::Refused);
    }
    // Setting the cache sets the size it was made from to the bitmap's; the picture's stays.
    SetImageCache(bitmap);
    SetOriginalImageSize(natural);
    return true;
}

const wxRichTextImageBlock& StoredImageBlock(wxRichTextImage& image)
{
    if (auto* picture = dynamic_cast<RichTextPicture*>(&image))
        return picture->GetStoredBlock();
    return image.GetImageBlock();
}

bool RichTextXmlHandler::DoLoadFile(wxRichTextBuffer* buffer, wxInputStream& stream)
{
    std::string document;
    char chunk[1 << 16];
    while (stream.CanRead()) {
        stream.Read(chunk, sizeof chunk);
        if (stream.LastRead() == 0)
            break;
        document.append(chunk, stream.LastRead());
    }
    std::deque<Taken_t> taken;
    const std::string shortened = TakePicturesOut(document, taken);
    document.clear();
    document.shrink_to_fit();
    wxMemoryInputStream input(shortened.data(), shortened.size());
    std::deque<Taken_t>* const outer = g_takenOut;
    g_takenOut = &taken;
    bool loaded = false;
    try {
        loaded = wxRichTextXMLHandler::DoLoadFile(buffer, input);
    } catch (...) {
        g_takenOut = outer;
        throw;
    }
    g_takenOut = outer;
    return loaded;
}

wxRichTextObject* RichTextXmlHandler::CreateObjectForXMLName(wxRichTextObject* parent, const wxString& name) const
{
    if (name == "image")
        return new RichTextPicture;
    return wxRichTextXMLHandler::CreateObjectForXMLName(parent, name);
}
