/*
 * Starts SOAP calls that need a root certificate file on disk. With a readable file a call starts
 * at once; otherwise it is queued while one download runs, whose callbacks either store the
 * verified certificate and start the queue, or fail every queued call. A caller that waits is held
 * in a nested event loop until its invocator reports its end.
 */
#include "ConfigurableWindow/src/Application/ServerRequest.h"

#include "Utilities/Base64.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/wxWidgets/Widgets/WaitDialog.h"

#include <wx/evtloop.h>

#include <unistd.h>

#include <fstream>
#include <memory>

namespace {

struct WaitState_t {
    wxGUIEventLoop* loop = nullptr;
    bool finished = false;
};

void EndWait(const bool&, WaitState_t*& state)
{
    // Set even when the loop is not running yet: an end that comes before Run() has no loop to
    // leave, and the flag is what then keeps the caller from entering it.
    state->finished = true;
    if (state->loop->IsRunning())
        state->loop->Exit();
}

}  // namespace

ServerRequest::ServerRequest()
    : m_rootCertificate(Callback<MyString>(this, &ServerRequest::OnRootCertificate),
                        Callback<bool>(this, &ServerRequest::OnRootCertificateFailure))
{
}

ServerRequest::~ServerRequest() = default;

bool ServerRequest::IsRootCertificateAvailable() const
{
    return !m_rootCertificateFile.IsEmpty() && ::access(m_rootCertificateFile.GetCString(), R_OK) == 0;
}

void ServerRequest::PerformSoapServerRequest(SoapInvocatorBase* invocator, bool wait, bool dialog,
                                             const MyString& title, const MyString& message, wxWindow* parent)
{
    // Declared before the loop so that it goes last, on exceptions too; a toolkit window is ended
    // by Destroy(), not by delete.
    std::unique_ptr<WaitDialog, void (*)(WaitDialog*)> waitDialog(nullptr, [](WaitDialog* shown) { shown->Destroy(); });
    if (wait && dialog) {
        waitDialog.reset(new WaitDialog(parent, title, message, "SynchronisationManagerWaitDialog", 0));
        waitDialog->Show();
    }
    wxGUIEventLoop loop;
    WaitState_t state{&loop, false};
    if (wait) {
        const Callback<bool> endWait(&EndWait, &state);
        invocator->SetFinishedCallback(&endWait);
    }
    // Detaches the invocator on every way out, exceptions included, since the state its callback
    // writes to lives in this call's frame.
    struct ClearFinished {
        SoapInvocatorBase* invocator;
        bool wait;
        ~ClearFinished()
        {
            if (wait)
                invocator->SetFinishedCallback(nullptr);
        }
    } clearFinished{invocator, wait};

    if (IsRootCertificateAvailable()) {
        invocator->certificateFileName = m_rootCertificateFile;
        if (invocator->TriggerSoapCall() != wxTHREAD_NO_ERROR)
            invocator->FailWithoutCall();
    } else {
        // Queued before the download is triggered: a download that cannot start fails the queue at
        // once, and this call must be in it. The queue holds a bare pointer, so a caller that does
        // not wait must keep the invocator alive.
        m_queued.push_back(invocator);
        TriggerCertificateDownload();
    }
    if (wait && !state.finished)
        loop.Run();
}

void ServerRequest::TriggerCertificateDownload()
{
    if (m_downloadStarted)
        return;
    m_downloadStarted = true;
    m_rootCertificate.info = m_provider ? m_provider() : KylPublic::ClientInfo_t();
    bool started = false;
    try {
        started = m_rootCertificate.TriggerSoapCall() == wxTHREAD_NO_ERROR;
    } catch (const MyException&) {
    }
    // An error code and an exception end alike here.
    if (!started)
        FailQueued();
}

void ServerRequest::OnRootCertificate(const MyString& text)
{
    const MyString certificate = Base64::DecodeStr(text);
    bool written = false;
    MyString trusted;
    // Without a verifier no certificate is accepted, and what is written below is the verifier's
    // output, not the downloaded text.
    if (m_verifier && !certificate.IsEmpty() && m_verifier(certificate, trusted)) {
        try {
            // A new private file (exclusive, mode 0600) in the per-user temporary folder.
            const MyFileSystemAccess::FileName_t file = MyFileSystemAccess::GetTemporaryFileName("pem");
            const MyString path = file.path + "/" + file.name;
            std::ofstream out(path.GetCString(), std::ios::binary | std::ios::trunc);
            out.write(trusted.GetCString(), static_cast<std::streamsize>(trusted.Size()));
            out.close();
            // Tested after close(), so a failed flush, as on a full disk, also counts as not
            // written.
            if (out) {
                m_rootCertificateFile = path;
                written = true;
            }
        } catch (const MyException&) {
        }
    }
    if (!written) {
        FailQueued();
        return;
    }
    // The queue is emptied first, so a request made while these calls start cannot disturb the
    // loop.
    std::vector<SoapInvocatorBase*> queued;
    queued.swap(m_queued);
    for (SoapInvocatorBase* invocator : queued) {
        invocator->certificateFileName = m_rootCertificateFile;
        bool started = false;
        try {
            started = invocator->TriggerSoapCall() == wxTHREAD_NO_ERROR;
        } catch (const MyException&) {
        }
        if (!started)
            invocator->FailWithoutCall();
    }
}

void ServerRequest::OnRootCertificateFailure(const bool&)
{
    FailQueued();
}

void ServerRequest::FailQueued()
{
    // A later request starts a new download.
    m_downloadStarted = false;
    std::vector<SoapInvocatorBase*> queued;
    queued.swap(m_queued);
    for (SoapInvocatorBase* invocator : queued)
        invocator->FailWithoutCall();
}
