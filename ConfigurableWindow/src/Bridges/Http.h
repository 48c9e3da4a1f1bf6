#pragma once

#include <atomic>
#include <memory>

#include <wx/event.h>
#include <wx/thread.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

// One HTTP or HTTPS POST of form variables at a time, in multipart form-data encoding, on a
// worker thread; the outcome reaches the caller's handler on the GUI thread. An object serves
// any number of posts in sequence over one libcurl handle.
//
// What a post does: the user agent "libcurl-agent/1.0"; no "Expect:" header; a 5-second
// limit on connecting and none on the whole transfer; the server's certificate and name
// always verified (against the given authority file when asked, otherwise the system's);
// redirects are not followed; every option starts again from the library's defaults. Any
// answer the server completes, 4xx and 5xx included, is a success carrying the body.
//
// Everything here (construction, Post, destruction, the handler's calls) belongs to the GUI
// thread, whose event loop delivers the results. The transfers run on one worker thread per
// object, started by the first post and ended by the destructor.
class Http : public wxEvtHandler {
public:
    struct PostVariable_t {
        MyString name;
        MyString value;
    };

    // The caller's side; it must outlive the Http object. Exactly one of the two operations is
    // called per post that runs to its end, on the GUI thread.
    class Handler {
    public:
        virtual void OnHttpSucceed(const Buffer& response) {}
        virtual void OnHttpFailed() {}

    protected:
        ~Handler() = default;
    };

    // Both carry "Curl" as their class name.
    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("Curl", functionName, description) {}
    };
    class InvalidUsage : public MyException {
    public:
        InvalidUsage(const MyString& functionName, const MyString& description)
            : MyException("Curl", functionName, description) {}
    };

    class Thread;
    struct Job;

    // Raises InternalError ("Ctr", "Http handle could not be created").
    explicit Http(Handler& handler);
    // A transfer still running is aborted (within about a second) and waited for; a result
    // not yet handled is dropped: the handler hears nothing of that post.
    ~Http() override;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Starts the post and returns at once. Names and values are sent as their 8-bit bytes,
    // without any character-set conversion, each up to its first zero byte; one form part per
    // variable, in array order, without a content type of its own. `unused1` and `unused2` are
    // carried along and read by nothing. The authority file is used when `useCaFile` is set
    // and `caFile` is not empty.
    // Raises InvalidUsage ("Post", "Concurrent Post cannot be performed") while an earlier
    // post has not been handled (the handler's operations may post again), and InternalError
    // ("Post", "Http thread could not be started") when no worker can run (the object stays
    // free for another post).
    void Post(const MyString& url, const MyString& unused1, const MyString& unused2,
              const MyArray<PostVariable_t>& variables, bool useCaFile, const MyString& caFile);

    // Tests only: while set, no worker thread can be started (as when the system has none
    // left to give).
    static void RefuseWorkerStartsForTests(bool refuse);

private:
    friend class Thread;

    void OnHttpTransferSucceededEvent(wxThreadEvent& event);
    void OnHttpTransferFailedEvent(wxThreadEvent& event);

    void* m_curl;  // CURL*, used by the worker only
    Handler& m_handler;
    Buffer m_response;  // written by the worker during a transfer, read after its event
    // The post under way or whose result is not handled yet; made and dropped on the GUI
    // thread (its texts and array are reference-counted without locks).
    std::unique_ptr<Job> m_job;
    Thread* m_thread = nullptr;
    // Set by the destructor: the worker's transfer stops at its next progress call.
    std::atomic<bool> m_abort{false};
};
