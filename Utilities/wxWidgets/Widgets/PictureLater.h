#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/event.h>
#include <wx/image.h>

#include "Utilities/Buffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureRows.h"

// A place that shows a stored picture decoded away from the GUI thread, so that no window
// waits for a picture: the place shows its placeholder, asks, and fills when the answer comes.
//
// Pictures are decoded as ImageFromBuffer decodes them, on worker threads: two for the formats
// decoded in the program, one for those read in the picture reader (which serves one picture
// at a time), so that a slow picture of the reader never holds up a PNG, and a second one with
// a reader of its own for the questions of a later turn than the one the first is serving. The answer is given
// on the GUI thread, from the event loop, to the place that asked, unless the place asked
// again, dropped its question or was destroyed first: an answer never reaches a place that is
// gone, and a place never shows an older answer than its last question's.
//
// The questions asked in one turn of the event loop (a window that opens, a list that fills)
// are served in the order asked, and those of a later turn before them: a window opened last
// does not wait for the pictures of the others. A dropped question leaves the queue at once.
// The pool keeps one copy of a picture's bytes for all the questions of it. It hands at most
// 256 MB of distinct pictures to its workers at a time (one larger picture alone): the
// questions past that wait, the newest turn first, until the pictures before them are
// answered. Every question is answered, none refused for the pool's load.
// The pool's workers have picture readers of their own (PictureDecoders.h): a picture decoded
// on the GUI thread (a page, an import) never waits for the pool's.
//
// GUI thread only, objects and functions alike. The place owns its PictureLater, typically as
// a member of the window that shows the picture, so that the window's end drops the question.
class PictureLater {
public:
    // What the place does with the picture: an invalid image (IsOk false) where ImageFromBuffer
    // gives one (undecodable data, a refusal, with its line in the exception log).
    using Show_t = std::function<void(const wxImage&)>;

    PictureLater() = default;
    PictureLater(const PictureLater&) = delete;
    PictureLater& operator=(const PictureLater&) = delete;
    ~PictureLater() { Drop(); }

    // Asks for `bytes` decoded as ImageFromBuffer(bytes, size, fit) does (a size of 0 or less:
    // ImageFromBuffer(bytes)), within "MaxImagePixels" as it reads now; `show` is called once
    // with the picture. Drops the question asked before. Empty bytes are not asked: false, and
    // `show` is never called (the place shows its placeholder).
    bool Ask(const Buffer& bytes, const wxSize& size, ImageFit_t fit, Show_t show);
    // As Ask, with bytes the place shares rather than a copy: the pool holds them, never a
    // copy of its own, while the question waits or is decoded. A place that asks for many
    // large pictures at once (the thumbnails of a list) asks so.
    bool Ask(const std::shared_ptr<const Buffer>& bytes, const wxSize& size, ImageFit_t fit, Show_t show);
    // What the place does with a bounded copy: BoundedPictureCopy's answer (ImageFromBuffer.h),
    // or a refusal of the pool's, its reason set.
    using Made_t = std::function<void(const PictureCopy_t&)>;
    // Asks, as Ask does, for a bounded copy of `bytes` (BoundedPictureCopy within
    // "MaxImagePixels" as it reads now, and `within` where both its sides are above 0), made
    // in the pool's picture reader: `made` is called once with it. Drops the question asked
    // before; false for empty bytes, `made` never called.
    bool AskCopy(const Buffer& bytes, Made_t made, const wxSize& within = wxDefaultSize);
    // As AskCopy, with bytes the place shares, as the shared Ask does.
    bool AskCopy(const std::shared_ptr<const Buffer>& bytes, Made_t made, const wxSize& within = wxDefaultSize);
    // Drops the question: its answer is thrown away, and a picture not yet begun is not decoded.
    void Drop();
    // True while an answer is awaited.
    bool Awaited() const { return m_question != 0; }

    // Ends the workers: the questions not begun are dropped, the pictures being decoded are
    // waited for (within the picture reader's limits), no answer is given after. Called as the
    // application ends, while the toolkit still runs; the toolkit's own end calls it too.
    static void StopWorkers();

    // As Ask, for a place that holds no PictureLater of its own (a tool of a tool bar, a
    // window's icon): `show` is called unless `owner` was destroyed first. False, and `show`
    // never called, for empty bytes.
    static bool AskFor(wxEvtHandler& owner, const Buffer& bytes, const wxSize& size, ImageFit_t fit, Show_t show);
    // As AskFor, with bytes the place shares, as the shared Ask does.
    static bool AskFor(wxEvtHandler& owner, const std::shared_ptr<const Buffer>& bytes, const wxSize& size,
                       ImageFit_t fit, Show_t show);

private:
    friend struct PictureLaterDelivery;
    template <typename Bytes>
    static bool AskForOwner(wxEvtHandler& owner, const Bytes& bytes, const wxSize& size, ImageFit_t fit, Show_t show);
    bool Put(const Buffer& bytes, const std::shared_ptr<const Buffer>& shared, const PicturePlace_t& place, bool copy,
             Show_t show, Made_t made);

    uint64_t m_question = 0;
    // One of the two is set while an answer is awaited.
    Show_t m_show;
    Made_t m_made;
};
