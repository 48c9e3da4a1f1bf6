#include "ConfigurableWindow/src/Bridges/Http.h"

#include <condition_variable>
#include <mutex>

#include <curl/curl.h>

namespace {

wxDEFINE_EVENT(HTTP_TRANSFER_SUCCEEDED, wxThreadEvent);
wxDEFINE_EVENT(HTTP_TRANSFER_FAILED, wxThreadEvent);

std::atomic<bool> refuseWorkerStarts{false};

}  // namespace

// What one post needs, copied when it starts. The texts have storage of their own; the
// variables share the caller's array storage, which a change by the caller copies first.
struct Http::Job {
    Job(const MyString& url, const MyString& unused1, const MyString& unused2,
        const MyArray<PostVariable_t>& variables, bool useCaFile, const MyString& caFile)
        : url(url), unused1(unused1), unused2(unused2), variables(variables), useCaFile(useCaFile), caFile(caFile) {
        this->url.DeepCopy();
        this->unused1.DeepCopy();
        this->unused2.DeepCopy();
        this->caFile.DeepCopy();
    }
    MyString url;
    MyString unused1;
    MyString unused2;
    MyArray<PostVariable_t> variables;
    bool useCaFile;
    MyString caFile;
};

// The owner's worker: waits for a job, transfers it over the owner's handle, queues the
// outcome to the owner, and waits again, until asked to quit.
class Http::Thread : public wxThread {
public:
    explicit Thread(Http& owner) : wxThread(wxTHREAD_JOINABLE), m_owner(owner) {}

    // GUI thread; the worker is idle (no job handed over and not yet reported).
    void Start(const Job& job) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &job;
        m_wake.notify_one();
    }
    void Quit() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_wake.notify_one();
    }

protected:
    ExitCode Entry() override {
        for (;;) {
            const Job* job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_quit || m_job != nullptr; });
                if (m_quit)
                    return 0;
                job = m_job;
            }
            const bool succeeded = Transfer(*job);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_job = nullptr;
            }
            m_owner.QueueEvent(new wxThreadEvent(succeeded ? HTTP_TRANSFER_SUCCEEDED : HTTP_TRANSFER_FAILED));
        }
    }

private:
    bool Transfer(const Job& job) {
        CURL* curl = static_cast<CURL*>(m_owner.m_curl);
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, job.url.GetCString());
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl-agent/1.0");
        if (job.useCaFile && !job.caFile.IsEmpty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(curl, CURLOPT_CAINFO, job.caFile.GetCString());
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Thread::ReceiveBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Thread::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Signals would reach the whole program; the resolver runs in a thread of its own.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

        // Without any part the request still goes out as a POST (an empty form).
        curl_mime* form = curl_mime_init(curl);
        for (uint32_t i = 0; i < job.variables.GetSize(); ++i) {
            const PostVariable_t& variable = job.variables.GetElement(i);
            curl_mimepart* part = curl_mime_addpart(form);
            curl_mime_name(part, variable.name.GetCString());
            curl_mime_data(part, variable.value.GetCString(), CURL_ZERO_TERMINATED);
        }
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);

        const CURLcode result = curl_easy_perform(curl);
        // The handle must not keep pointers to what is freed here.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(form);
        curl_slist_free_all(headers);
        return result == CURLE_OK;
    }

    static size_t ReceiveBody(char* data, size_t size, size_t count, void* self) {
        const size_t bytes = size * count;
        if (bytes != 0)
            static_cast<Thread*>(self)->m_owner.m_response.PushPod(static_cast<uint32_t>(bytes), data);
        return bytes;
    }

    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Thread*>(self)->m_owner.m_abort.load() ? 1 : 0;
    }

    Http& m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    const Job* m_job = nullptr;
    bool m_quit = false;
};

Http::Http(Handler& handler) : m_curl(curl_easy_init()), m_handler(handler), m_response(100) {
    if (m_curl == nullptr)
        throw InternalError("Ctr", "Http handle could not be created");
    Bind(HTTP_TRANSFER_SUCCEEDED, &Http::OnHttpTransferSucceededEvent, this);
    Bind(HTTP_TRANSFER_FAILED, &Http::OnHttpTransferFailedEvent, this);
}

Http::~Http() {
    if (m_thread != nullptr) {
        m_abort = true;
        m_thread->Quit();
        m_thread->Wait();
        delete m_thread;
    }
    // The worker's last event, if any, is still queued here: it goes with the event handler.
    DeletePendingEvents();
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

void Http::Post(const MyString& url, const MyString& unused1, const MyString& unused2,
                const MyArray<PostVariable_t>& variables, bool useCaFile, const MyString& caFile) {
    if (m_job)
        throw InvalidUsage("Post", "Concurrent Post cannot be performed");
    if (m_thread == nullptr) {
        auto* thread = new Thread(*this);
        if (refuseWorkerStarts.load() || thread->Create() != wxTHREAD_NO_ERROR || thread->Run() != wxTHREAD_NO_ERROR) {
            // Never ran: deleting it is the only clean-up.
            delete thread;
            throw InternalError("Post", "Http thread could not be started");
        }
        m_thread = thread;
    }
    m_response.ClearContent();
    m_job = std::make_unique<Job>(url, unused1, unused2, variables, useCaFile, caFile);
    m_thread->Start(*m_job);
}

void Http::OnHttpTransferSucceededEvent(wxThreadEvent&) {
    // Freed before the handler runs, so that it may post again.
    m_job.reset();
    m_handler.OnHttpSucceed(m_response);
}

void Http::OnHttpTransferFailedEvent(wxThreadEvent&) {
    m_job.reset();
    m_handler.OnHttpFailed();
}

void Http::RefuseWorkerStartsForTests(bool refuse) { refuseWorkerStarts = refuse; }
