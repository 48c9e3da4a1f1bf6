#include "Utilities/wxWidgets/Widgets/PictureLater.h"

#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <wx/event.h>
#include <wx/module.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int PROGRAM_WORKERS = 2;

// What a worker reads: its own copy of the bytes, and the limit read on the GUI thread.
struct Job_t {
    uint64_t question = 0;
    Buffer bytes;
    PicturePlace_t place;
    uint64_t maxPixels = 0;
    // Set on the GUI thread when the question is dropped: a worker skips what it has not begun.
    std::shared_ptr<std::atomic<bool>> dropped;
};

// The worker's picture reaches the GUI thread inside this; the GUI thread takes the image out,
// so that the worker's last reference, wherever it ends, never touches the image's shared
// data (the toolkit counts its references without atomics).
struct Decoded_t {
    uint64_t question = 0;
    wxImage image;
};

void Deliver(const std::shared_ptr<Decoded_t>& answer);

class Workers {
public:
    Workers() : m_sink(new wxEvtHandler)
    {
        // The reader's client is built first, so that it outlives the workers that use it.
        PictureReaderProcess();
        m_threads.emplace_back([this] { Run(true); });
        for (int i = 0; i < PROGRAM_WORKERS; ++i)
            m_threads.emplace_back([this] { Run(false); });
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    ~Workers()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            m_program.clear();
            m_reader.clear();
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
        // The answers posted and not yet given go with it.
        delete m_sink;
    }

    void Add(Job_t job)
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_program.push_back(std::move(job));
        }
        m_wake.notify_all();
    }

private:
    // A worker of the picture reader's lane, or of the program's: the program's workers look
    // at each picture's format first and hand the reader's on, so that they wait for no reader.
    void Run(bool readerLane)
    {
        std::deque<Job_t>& lane = readerLane ? m_reader : m_program;
        for (;;) {
            Job_t job;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_wake.wait(guard, [&] { return m_stopping || !lane.empty(); });
                if (m_stopping)
                    return;
                job = std::move(lane.front());
                lane.pop_front();
            }
            if (job.dropped->load())
                continue;
            if (!readerLane && ReadInPictureReader(job.bytes)) {
                {
                    const std::lock_guard<std::mutex> guard(m_lock);
                    m_reader.push_back(std::move(job));
                }
                m_wake.notify_all();
                continue;
            }
            auto answer = std::make_shared<Decoded_t>();
            answer->question = job.question;
            answer->image = ImageFromBufferWithin(job.bytes, job.place, job.maxPixels);
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_stopping)
                return;
            if (!job.dropped->load())
                m_sink->CallAfter([answer] { Deliver(answer); });
        }
    }

    // Created and destroyed on the GUI thread; the workers only queue calls on it.
    wxEvtHandler* m_sink;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job_t> m_program, m_reader;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// GUI thread only, as everything below.
struct Waiting_t {
    PictureLater* place = nullptr;
    std::shared_ptr<std::atomic<bool>> dropped;
};
std::unordered_map<uint64_t, Waiting_t>& Questions()
{
    static std::unordered_map<uint64_t, Waiting_t> questions;
    return questions;
}
uint64_t g_lastQuestion = 0;
// The questions of places that hold no PictureLater, each with a weak reference to its owner
// (made and read on the GUI thread only).
struct Owned_t {
    wxWeakRef<wxEvtHandler> owner;
    PictureLater picture;
};
std::unordered_map<Owned_t*, std::unique_ptr<Owned_t>>& OwnedQuestions()
{
    static std::unordered_map<Owned_t*, std::unique_ptr<Owned_t>> owned;
    return owned;
}
std::unique_ptr<Workers> g_workers;
bool g_ended = false;

// Ends the workers with the toolkit, before the image handlers they read go.
class PictureLaterModule : public wxModule {
public:
    PictureLaterModule() { AddDependency("wxImageModule"); }
    bool OnInit() override { return true; }
    void OnExit() override { PictureLater::StopWorkers(); }

private:
    wxDECLARE_DYNAMIC_CLASS(PictureLaterModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(PictureLaterModule, wxModule);

}  // namespace

struct PictureLaterDelivery {
    static void Give(const std::shared_ptr<Decoded_t>& answer)
    {
        const wxImage image = answer->image;
        answer->image = wxImage();
        auto found = Questions().find(answer->question);
        if (found == Questions().end())
            return;
        PictureLater* place = found->second.place;
        Questions().erase(found);
        place->m_question = 0;
        // The place may ask again from `show`.
        const PictureLater::Show_t show = std::move(place->m_show);
        place->m_show = nullptr;
        show(image);
    }
};

namespace {

void Deliver(const std::shared_ptr<Decoded_t>& answer)
{
    PictureLaterDelivery::Give(answer);
}

}  // namespace

bool PictureLater::Ask(const Buffer& bytes, const wxSize& size, ImageFit_t fit, Show_t show)
{
    Drop();
    if (bytes.GetSize() == 0 || g_ended)
        return false;
    if (!g_workers)
        g_workers = std::make_unique<Workers>();
    Job_t job;
    job.question = ++g_lastQuestion;
    job.bytes = bytes;
    job.place = PicturePlace_t{size, fit};
    job.maxPixels = MaxImagePixels();
    job.dropped = std::make_shared<std::atomic<bool>>(false);
    Questions()[job.question] = Waiting_t{this, job.dropped};
    m_question = job.question;
    m_show = std::move(show);
    g_workers->Add(std::move(job));
    return true;
}

void PictureLater::Drop()
{
    if (m_question == 0)
        return;
    auto found = Questions().find(m_question);
    if (found != Questions().end()) {
        found->second.dropped->store(true);
        Questions().erase(found);
    }
    m_question = 0;
    m_show = nullptr;
}

bool PictureLater::AskFor(wxEvtHandler& owner, const Buffer& bytes, const wxSize& size, ImageFit_t fit, Show_t show)
{
    auto owned = std::make_unique<Owned_t>();
    Owned_t* const key = owned.get();
    owned->owner = &owner;
    const bool asked = owned->picture.Ask(bytes, size, fit, [key, show = std::move(show)](const wxImage& image) {
        // Taken out before `show` runs: it may ask again.
        std::unique_ptr<Owned_t> done = std::move(OwnedQuestions()[key]);
        OwnedQuestions().erase(key);
        if (done && done->owner)
            show(image);
    });
    if (asked)
        OwnedQuestions()[key] = std::move(owned);
    return asked;
}

void PictureLater::StopWorkers()
{
    g_ended = true;
    g_workers.reset();
    OwnedQuestions().clear();
}
