#pragma once

#include "ConfigurableWindow/src/Application/SoapInvocators.h"

#include <functional>
#include <vector>

class wxWindow;

// Runs invocators once the root certificate (the CA file of the client and admin calls) is
// there, fetching it first from the public service when it is not. GUI thread only; the
// invocators handed over must outlive their calls.
class ServerRequest {
public:
    // Accepts or refuses a downloaded root certificate (its decoded text); when it accepts,
    // `trusted` holds what the calls are to trust, the only bytes written to the file.
    using Verifier_t = std::function<bool(const MyString& certificate, MyString& trusted)>;
    // Who asks for the root certificate (-1 where unknown).
    using ClientInfoProvider_t = std::function<KylPublic::ClientInfo_t()>;

    ServerRequest();
    ServerRequest(const ServerRequest&) = delete;
    ServerRequest& operator=(const ServerRequest&) = delete;
    ~ServerRequest();

    // Without a verifier every download is refused.
    void SetCertificateVerifier(Verifier_t verifier) { m_verifier = std::move(verifier); }
    void SetClientInfoProvider(ClientInfoProvider_t provider) { m_provider = std::move(provider); }

    // Triggers `invocator` with the root certificate file as its CA file, or queues it and
    // starts the certificate download. With `wait`, returns only when the call has ended,
    // running a private event loop meanwhile, and with `dialog` also shows a wait dialog
    // ("SynchronisationManagerWaitDialog") with `title` and `message` over `parent`. A
    // failed or refused download fails every queued invocator (failure callback, finished
    // callback with false). Raises "Call already in progress !" as TriggerSoapCall does.
    void PerformSoapServerRequest(SoapInvocatorBase* invocator, bool wait, bool dialog, const MyString& title,
                                  const MyString& message, wxWindow* parent);

    // Starts the root certificate download unless one runs.
    void TriggerCertificateDownload();

    // The root certificate file, empty until a download was accepted.
    const MyString& GetRootCertificateFile() const { return m_rootCertificateFile; }

private:
    void OnRootCertificate(const MyString& text);
    void OnRootCertificateFailure(const bool&);
    void FailQueued();
    bool IsRootCertificateAvailable() const;

    KylPublic::GetRootCertificate m_rootCertificate;
    std::vector<SoapInvocatorBase*> m_queued;
    bool m_downloadStarted = false;
    MyString m_rootCertificateFile;
    Verifier_t m_verifier;
    ClientInfoProvider_t m_provider;
};
