#include "Utilities/wxWidgets/Widgets/PictureWait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/WaitDialog.h"

namespace {

// How often the event loop looks whether the picture came.
constexpr int POLL_MS = 20;

struct Decoding_t {
    std::mutex lock;
    std::condition_variable came;
    std::atomic<bool> done{false};
    // Written by the worker before `done`, read by the GUI thread after the worker is joined.
    wxImage image;
};

}  // namespace

wxImage ImageFromBufferWaiting(const Buffer& bytes, const wxSize& size, ImageFit_t fit, wxWindow* parent)
{
    const uint64_t maxPixels = MaxImagePixels();
    const PicturePlace_t place{size, fit};
    Decoding_t decoding;
    std::thread worker([&] {
        decoding.image = ImageFromBufferWithin(bytes, place, maxPixels);
        const std::lock_guard<std::mutex> guard(decoding.lock);
        decoding.done.store(true);
        decoding.came.notify_all();
    });
    {
        std::unique_lock<std::mutex> guard(decoding.lock);
        decoding.came.wait_for(guard, std::chrono::milliseconds(PICTURE_WAIT_QUIET_MS),
                               [&] { return decoding.done.load(); });
    }
    if (!decoding.done.load()) {
        // Ended here, as a modal dialog is: a deferred end could come after the registry it
        // stores its geometry in.
        WaitDialog dialog(parent, TranslatedString("Preparation des images"),
                          TranslatedString("Veuillez patienter ..."), "PictureWaitDialog", PICTURE_WAIT_SHOWN_AFTER_MS - PICTURE_WAIT_QUIET_MS);
        // As a modal dialog would: the windows take no input while the picture is awaited.
        const wxWindowDisabler disabled(&dialog);
        wxGUIEventLoop loop;
        wxTimer poll;
        poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (decoding.done.load())
                loop.Exit();
        });
        poll.Start(POLL_MS, wxTIMER_CONTINUOUS);
        if (!decoding.done.load())
            loop.Run();
        poll.Stop();
    }
    worker.join();
    return decoding.image;
}
