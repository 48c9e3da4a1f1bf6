#pragma once

#include <functional>

#include "ConfigurableWindow/src/OnlineServices/Calls/SoapRecords.h"

class ServerRequest;

// The application's updates from the client service. The shell installs the server request
// and the caller identity at start-up; until then every fetch fails. GUI thread only.
class UpdateManager {
public:
    // Who asks: the account and computer of the online-service settings.
    using ClientInfoProvider_t = std::function<KylClient::ClientInfo_t()>;

    // The request the fetches go through (null: none); it must outlive its use here.
    static void SetServerRequest(ServerRequest* request);
    static void SetClientInfoProvider(ClientInfoProvider_t provider);

    // Asks the client service for this client's next patch and waits for the answer in a
    // private event loop, the program's windows disabled meanwhile. Without a server request,
    // when the call fails or the root certificate is refused: status 2, version 0 and an
    // empty patch text.
    static KylClient::GetNextPatchStatus_t GetNextPatch();

    UpdateManager() = delete;
};
