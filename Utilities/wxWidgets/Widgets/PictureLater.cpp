#include "Utilities/wxWidgets/Widgets/PictureLater.h"


#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureDecoders.h"

#include <wx/event.h>
#include <wx/module.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int PROGRAM_WORKERS = 2;
// The bytes of the distinct pictures handed to the workers and not yet answered, past which
// later questions wait for room: a picture's bytes are held while it is decoded, and a copy
// the pool made is held until then.
constexpr uint64_t QUEUED_BYTES = 256ull << 20;

// What a worker reads: the bytes, one copy for every question of the same picture, and the
// limit read on the GUI thread.
struct Job_t {
    uint64_t question = 0;
    // Questions asked in one turn of the event loop share a batch; a newer batch is served
    // first, each in the order asked.
    uint64_t batch = 0;
    std::shared_ptr<const Buffer> bytes;
    PicturePlace_t place;
    uint64_t maxPixels = 0;
    // Set on the GUI thread when the question is dropped: a worker skips what it has not begun.
    std::shared_ptr<std::atomic<bool>> dropped;
    // A bounded copy (AskCopy) rather than a picture.
    bool copy = false;
};

// The worker's picture reaches the GUI thread inside this; the GUI thread takes the image out,
// so that the worker's last reference, wherever it ends, never touches the image's shared
// data (the toolkit counts its references without atomics).
struct Decoded_t {
    uint64_t question = 0;
    wxImage image;
    // The answer of a bounded copy; null for a question refused before it was served.
    std::shared_ptr<PictureCopy_t> copy;
};

void Deliver(const std::shared_ptr<Decoded_t>& answer);

// Questions by batch, the newest batch served first.
class Lane {
public:
    bool Empty() const { return m_batches.empty(); }
    // In the order asked, whichever worker hands it on first.
    void Push(Job_t job)
    {
        std::deque<Job_t>& jobs = m_batches[job.batch];
        auto at = jobs.end();
        while (at != jobs.begin() && std::prev(at)->question > job.question)
            --at;
        jobs.insert(at, std::move(job));
    }
    Job_t Take()
    {
        auto newest = std::prev(m_batches.end());
        Job_t job = std::move(newest->second.front());
        newest->second.pop_front();
        if (newest->second.empty())
            m_batches.erase(newest);
        return job;
    }
    // The question Take would take; the lane must not be empty.
    const Job_t& Next() const { return m_batches.rbegin()->second.front(); }
    uint64_t NewestBatch() const { return m_batches.empty() ? 0 : m_batches.rbegin()->first; }
    // Takes `question` out, if it waits here, into `out` when given.
    bool Remove(uint64_t question, uint64_t batch, Job_t* out = nullptr)
    {
        auto found = m_batches.find(batch);
        if (found == m_batches.end())
            return false;
        std::deque<Job_t>& jobs = found->second;
        for (auto job = jobs.begin(); job != jobs.end(); ++job)
            if (job->question == question) {
                if (out != nullptr)
                    *out = std::move(*job);
                jobs.erase(job);
                if (jobs.empty())
                    m_batches.erase(found);
                return true;
            }
        return false;
    }
    void Clear() { m_batches.clear(); }

private:
    std::map<uint64_t, std::deque<Job_t>> m_batches;
};

class Workers {
public:
    Workers() : m_sink(new wxEvtHandler)
    {
        // The readers' client is built first, so that it outlives the workers that use it.
        PictureReaderProcess();
        m_threads.emplace_back([this] { Run(true, false); });
        m_threads.emplace_back([this] { Run(true, true); });
        for (int i = 0; i < PROGRAM_WORKERS; ++i)
            m_threads.emplace_back([this] { Run(false, false); });
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    ~Workers()
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            m_program.Clear();
            m_reader.Clear();
            m_waiting.Clear();
        }
        m_wake.notify_all();
        // A picture in the pool's reader is not waited for: a stopped reader would hold the end.
        AbandonPoolPictureReader();
        for (std::thread& thread : m_threads)
            thread.join();
        // The answers posted and not yet given go with it.
        delete m_sink;
    }

    // The batch of a question asked now. GUI thread.
    uint64_t Batch()
    {
        if (!m_batchOpen) {
            ++m_batch;
            m_batchOpen = true;
            m_sink->CallAfter([this] { m_batchOpen = false; });
        }
        return m_batch;
    }

    // Queues `job`, for the workers when its picture has room within QUEUED_BYTES, else to
    // wait until the pictures before it are answered. A picture larger than the bound alone is
    // handed on once the workers hold no other.
    void Add(Job_t job)
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_waiting.Push(std::move(job));
            AdmitLocked();
        }
        m_wake.notify_all();
    }

    // Takes a dropped question out of the queue with its bytes. GUI thread.
    void Remove(uint64_t question, uint64_t batch)
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_waiting.Remove(question, batch))
                return;
            // The one in a lane holds its room; one being decoded gives it back when done.
            Job_t out;
            if (!m_program.Remove(question, batch, &out) && !m_reader.Remove(question, batch, &out))
                return;
            DoneLocked(out);
            AdmitLocked();
        }
        m_wake.notify_all();
    }

    // One copy of `bytes` for every question of the same picture while any waits or is being
    // decoded: `given` where there is none yet and it is set, else one the pool makes. GUI
    // thread.
    std::shared_ptr<const Buffer> Shared(const Buffer& bytes, const std::shared_ptr<const Buffer>& given = nullptr)
    {
        const uint64_t key = Sample(bytes);
        auto found = m_copies.equal_range(key);
        for (auto copy = found.first; copy != found.second;) {
            std::shared_ptr<const Buffer> held = copy->second.lock();
            if (!held) {
                copy = m_copies.erase(copy);
                continue;
            }
            if (held->GetSize() == bytes.GetSize() &&
                std::memcmp(held->GetDataPtr(), bytes.GetDataPtr(), bytes.GetSize()) == 0)
                return held;
            ++copy;
        }
        const std::shared_ptr<const Buffer> made = given ? given : std::make_shared<const Buffer>(bytes);
        m_copies.emplace(key, made);
        // Those no longer held go, now and then, so that the map follows what is held.
        if (m_copies.size() > 2 * m_lastSweep + 64) {
            for (auto copy = m_copies.begin(); copy != m_copies.end();)
                copy = copy->second.expired() ? m_copies.erase(copy) : std::next(copy);
            m_lastSweep = m_copies.size();
        }
        return made;
    }

    wxEvtHandler& Sink() { return *m_sink; }

private:
    // Hands the waiting questions on, the newest turn first, while their pictures have room.
    // Under m_lock.
    void AdmitLocked()
    {
        while (!m_waiting.Empty()) {
            const Job_t& next = m_waiting.Next();
            const auto held = m_admitted.find(next.bytes.get());
            const uint64_t size = next.bytes->GetSize();
            if (held == m_admitted.end() && m_admittedBytes > 0 && m_admittedBytes + size > QUEUED_BYTES)
                return;
            Job_t job = m_waiting.Take();
            if (held == m_admitted.end()) {
                m_admitted.emplace(job.bytes.get(), Admitted_t{1, size});
                m_admittedBytes += size;
            } else {
                ++held->second.questions;
            }
            m_program.Push(std::move(job));
        }
    }

    // `job` is answered, or dropped: its picture's room is given back with its last question.
    // Under m_lock.
    void DoneLocked(const Job_t& job)
    {
        const auto held = m_admitted.find(job.bytes.get());
        if (held == m_admitted.end())
            return;
        if (--held->second.questions == 0) {
            m_admittedBytes -= held->second.bytes;
            m_admitted.erase(held);
        }
    }

    // Gives back the room of a question a worker is done with, and hands on what waits for it.
    void Done(const Job_t& job)
    {
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            DoneLocked(job);
            AdmitLocked();
        }
        m_wake.notify_all();
    }

    // A key of `bytes` from their size and a few hundred of them, spread over the whole: equal
    // pictures have equal keys, and the bytes are compared in full on a match.
    static uint64_t Sample(const Buffer& bytes)
    {
        const uint8_t* data = bytes.GetDataPtr();
        const uint64_t size = bytes.GetSize();
        uint64_t key = 1469598103934665603ull ^ size;
        const uint64_t step = std::max<uint64_t>(1, size / 512);
        for (uint64_t at = 0; at < size; at += step)
            key = (key ^ data[at]) * 1099511628211ull;
        for (uint64_t at = size > 64 ? size - 64 : 0; at < size; ++at)
            key = (key ^ data[at]) * 1099511628211ull;
        return key;
    }

    // A worker of the picture reader's lane, or of the program's: the program's workers look
    // at each picture's format first and hand the reader's on, so that they wait for no reader.
    // The reader's lane has a second worker with a reader of its own, for the questions of a
    // later turn than the one the first is serving: a small picture of a window opened last
    // waits for none of the slow pictures of another. All use the pool's readers (a JPEG may
    // need one), never the GUI thread's.
    void Run(bool readerLane, bool second)
    {
        const PoolPictureReader poolReader(second);
        Lane& lane = readerLane ? m_reader : m_program;
        const auto ready = [&] {
            if (lane.Empty())
                return false;
            return !second || (m_firstBusy && lane.NewestBatch() > m_firstBatch);
        };
        for (;;) {
            Job_t job;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_wake.wait(guard, [&] { return m_stopping || ready(); });
                if (m_stopping)
                    return;
                job = lane.Take();
                if (readerLane && !second) {
                    m_firstBusy = true;
                    m_firstBatch = job.batch;
                }
            }
            // The second worker may serve what comes after this one's batch.
            if (readerLane && !second)
                m_wake.notify_all();
            Serve(std::move(job), readerLane);
            if (readerLane && !second) {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_firstBusy = false;
            }
            if (m_stopping)
                return;
        }
    }

    void Serve(Job_t job, bool readerLane)
    {
        if (job.dropped->load()) {
            Done(job);
            return;
        }
        // A copy is made in the picture reader whatever its format.
        if (!readerLane && (job.copy || ReadInPictureReader(*job.bytes))) {
            {
                const std::lock_guard<std::mutex> guard(m_lock);
                m_reader.Push(std::move(job));
            }
            m_wake.notify_all();
            return;
        }
        auto answer = std::make_shared<Decoded_t>();
        answer->question = job.question;
        if (job.copy)
            answer->copy = std::make_shared<PictureCopy_t>(BoundedPictureCopy(*job.bytes, job.maxPixels, job.place.size));
        else
            answer->image = ImageFromBufferWithin(*job.bytes, job.place, job.maxPixels);
        Done(job);
        job.bytes.reset();
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_stopping && !job.dropped->load())
            m_sink->CallAfter([answer] { Deliver(answer); });
    }

    // Created and destroyed on the GUI thread; the workers only queue calls on it.
    wxEvtHandler* m_sink;
    std::mutex m_lock;
    std::condition_variable m_wake;
    Lane m_program, m_reader;
    // Under m_lock: the questions waiting for room, and the pictures handed to the lanes and
    // not yet done, by their bytes, with their count of questions.
    Lane m_waiting;
    struct Admitted_t {
        uint32_t questions = 0;
        uint64_t bytes = 0;
    };
    std::unordered_map<const Buffer*, Admitted_t> m_admitted;
    uint64_t m_admittedBytes = 0;
    // Under m_lock: the batch the reader lane's first worker is serving.
    bool m_firstBusy = false;
    uint64_t m_firstBatch = 0;
    std::atomic<bool> m_stopping{false};
    std::vector<std::thread> m_threads;
    // GUI thread only.
    uint64_t m_batch = 0;
    bool m_batchOpen = false;
    std::unordered_multimap<uint64_t, std::weak_ptr<const Buffer>> m_copies;
    size_t m_lastSweep = 0;
};

// GUI thread only, as everything below.
struct Waiting_t {
    PictureLater* place = nullptr;
    std::shared_ptr<std::atomic<bool>> dropped;
    uint64_t batch = 0;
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
// The answer to the owned question `key`: `show`, unless its owner went meanwhile. Made here,
// not in the member template, whose closure would hold a type of this file only.
PictureLater::Show_t AnswerOwned(Owned_t* key, PictureLater::Show_t show)
{
    return [key, show = std::move(show)](const wxImage& image) {
        // Taken out before `show` runs: it may ask again.
        std::unique_ptr<Owned_t> done = std::move(OwnedQuestions()[key]);
        OwnedQuestions().erase(key);
        if (done && done->owner)
            show(image);
    };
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
        // The place may ask again from `show` or `made`.
        const PictureLater::Show_t show = std::move(place->m_show);
        const PictureLater::Made_t made = std::move(place->m_made);
        place->m_show = nullptr;
        place->m_made = nullptr;
        if (made) {
            PictureCopy_t copy;
            if (answer->copy)
                copy = *answer->copy;
            else
                copy.reason = "no answer from the picture reader";
            answer->copy.reset();
            made(copy);
        } else if (show) {
            show(image);
        }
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
    return Put(bytes, nullptr, PicturePlace_t{size, fit}, false, std::move(show), nullptr);
}

bool PictureLater::Ask(const std::shared_ptr<const Buffer>& bytes, const wxSize& size, ImageFit_t fit, Show_t show)
{
    if (!bytes) {
        Drop();
        return false;
    }
    return Put(*bytes, bytes, PicturePlace_t{size, fit}, false, std::move(show), nullptr);
}

bool PictureLater::AskCopy(const Buffer& bytes, Made_t made, const wxSize& within)
{
    return Put(bytes, nullptr, PicturePlace_t{within}, true, nullptr, std::move(made));
}

bool PictureLater::Put(const Buffer& bytes, const std::shared_ptr<const Buffer>& shared, const PicturePlace_t& place,
                       bool copy, Show_t show, Made_t made)
{
    Drop();
    if (bytes.GetSize() == 0 || g_ended)
        return false;
    if (!g_workers)
        g_workers = std::make_unique<Workers>();
    Job_t job;
    job.question = ++g_lastQuestion;
    job.batch = g_workers->Batch();
    job.bytes = g_workers->Shared(bytes, shared);
    job.place = place;
    job.maxPixels = MaxImagePixels();
    job.dropped = std::make_shared<std::atomic<bool>>(false);
    job.copy = copy;
    Questions()[job.question] = Waiting_t{this, job.dropped, job.batch};
    m_question = job.question;
    m_show = std::move(show);
    m_made = std::move(made);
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
        // Its bytes go with it, unless another question holds them.
        if (g_workers)
            g_workers->Remove(m_question, found->second.batch);
        Questions().erase(found);
    }
    m_question = 0;
    m_show = nullptr;
    m_made = nullptr;
}

bool PictureLater::AskCopy(const std::shared_ptr<const Buffer>& bytes, Made_t made, const wxSize& within)
{
    if (!bytes) {
        Drop();
        return false;
    }
    return Put(*bytes, bytes, PicturePlace_t{within}, true, nullptr, std::move(made));
}

template <typename Bytes>
bool PictureLater::AskForOwner(wxEvtHandler& owner, const Bytes& bytes, const wxSize& size, ImageFit_t fit, Show_t show)
{
    auto owned = std::make_unique<Owned_t>();
    Owned_t* const key = owned.get();
    owned->owner = &owner;
    const bool asked = owned->picture.Ask(bytes, size, fit, AnswerOwned(key, std::move(show)));
    if (asked)
        OwnedQuestions()[key] = std::move(owned);
    return asked;
}

bool PictureLater::AskFor(wxEvtHandler& owner, const Buffer& bytes, const wxSize& size, ImageFit_t fit, Show_t show)
{
    return AskForOwner(owner, bytes, size, fit, std::move(show));
}

bool PictureLater::AskFor(wxEvtHandler& owner, const std::shared_ptr<const Buffer>& bytes, const wxSize& size,
                          ImageFit_t fit, Show_t show)
{
    return AskForOwner(owner, bytes, size, fit, std::move(show));
}

void PictureLater::StopWorkers()
{
    g_ended = true;
    g_workers.reset();
    OwnedQuestions().clear();
}
