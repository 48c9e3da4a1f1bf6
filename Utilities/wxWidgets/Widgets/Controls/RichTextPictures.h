#pragma once

#include <cstdint>
#include <memory>

#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextxml.h>

#include "Utilities/Buffer.h"

// A formatted text's pictures, shown as every other stored picture is: decoded by the
// program's picture path (PictureLater, ImageFromBuffer's bounds and the picture reader),
// away from the GUI thread, never by the toolkit's image handlers.
//
// A picture read from a stored form keeps the stored bytes and their type aside, exactly as
// read, and writes them back as they were: what is stored and what other clients read stays
// the same for an unchanged picture. The toolkit's own image block of the object holds a
// placeholder of one pixel that the program made, so that no code of the toolkit that decodes
// the block (layout, scaling, copies) ever reads stored bytes. The object is laid out with a
// placeholder box until the path answers, then at the answer's size (the views are laid out
// once for all the answers of one turn of the event loop, so that a text of many pictures
// costs one layout per turn, not one per picture): the stored picture
// brought inside LARGEST_SHOWN_SIDE and no wider than the widest view that lays it out (a view
// grown wider asks again). A refused picture keeps a marked box, its reason in the exception
// log. Copies of the object (undo, copy and paste inside the program) share the stored bytes
// and the answer.
//
// GUI thread only.
class RichTextPicture : public wxRichTextImage {
public:
    RichTextPicture();
    // A picture whose stored form is `bytes` of `type` (a pasted one).
    RichTextPicture(const Buffer& bytes, wxBitmapType type);
    RichTextPicture(const RichTextPicture& other);
    RichTextPicture& operator=(const RichTextPicture&) = delete;
    ~RichTextPicture() override;

    // The stored bytes and their type, as read or pasted.
    const wxRichTextImageBlock& GetStoredBlock() const;
    // True once the path answered with a picture, false while awaited or when refused.
    bool HasPicture() const;
    // True once the path refused the picture.
    bool IsRefused() const;

    bool ImportFromXML(wxRichTextBuffer* buffer, wxXmlNode* node, wxRichTextXMLHandler* handler,
                       bool* recurse) override;
    bool ExportXML(wxOutputStream& stream, int indent, wxRichTextXMLHandler* handler) override;
    bool ExportXML(wxXmlNode* parent, wxRichTextXMLHandler* handler) override;
    wxRichTextObject* Clone() const override;
    bool LoadImageCache(wxDC& dc, wxRichTextDrawingContext& context, wxSize& retImageSize,
                        bool resetCache = false, const wxSize& parentSize = wxDefaultSize) override;
    bool LoadAndScaleImageCache(wxImage& image, const wxSize& sz, wxRichTextDrawingContext& context,
                                bool& changed) override;
    // The toolkit's properties dialog would decode the block: not offered.
    bool CanEditProperties() const override { return false; }

    struct Shared;

private:
    void Ask(wxRichTextDrawingContext& context);

    std::shared_ptr<Shared> m_shared;
    // The answer the image cache was made for.
    uint64_t m_madeFor = 0;

    wxDECLARE_DYNAMIC_CLASS(RichTextPicture);
};

// The stored bytes of `image`: a RichTextPicture's stored block, else the image's own block.
const wxRichTextImageBlock& StoredImageBlock(wxRichTextImage& image);

// The toolkit's XML reader and writer with the program's pictures: every `<image>` element,
// nested ones included, becomes a RichTextPicture. Registered as the "XML" handler by
// RichTextControl::Initialise, so that stored forms, pasted rich text and dragged rich text
// all read pictures this way.
//
// A picture's hexadecimal bytes are taken out of the document before the toolkit parses it
// (its XML reader appends character data piece by piece, which costs the square of a large
// picture's size) and decoded here in one pass; the toolkit reads a short mark in their place,
// which the picture exchanges for them. The data is read as any writer may store it:
// hexadecimal digits of either case, white space or line breaks between them, as text, in
// CDATA sections (any number) or as character references, with comments and processing
// instructions between them. Data that is not hexadecimal (an entity, an element inside) is
// no picture: the object shows the refused mark, one line goes to the
// exception log, and it is written back without data. No stored data reaches the toolkit's
// own hexadecimal reader, which asserts on what it cannot read.
class RichTextXmlHandler : public wxRichTextXMLHandler {
public:
    RichTextXmlHandler() : wxRichTextXMLHandler("XML", "xml", wxRICHTEXT_TYPE_XML) {}
    wxRichTextObject* CreateObjectForXMLName(wxRichTextObject* parent, const wxString& name) const override;

protected:
    bool DoLoadFile(wxRichTextBuffer* buffer, wxInputStream& stream) override;
};
