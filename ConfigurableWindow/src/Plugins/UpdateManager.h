#pragma once

#include <cstdint>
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

    // The application's version record: the text-field record whose TableId is -1019
    // (SubTableId 0, the empty reference (-1, -1, -1) for its record), the number in its first
    // text entry. Both go through the text-field facade, so they see and make pending rows as
    // any other text does, and pass on its errors.
    // The number read as an unsigned decimal (what is no number reads 0); 1 when there is no
    // such record.
    static uint32_t GetApplicationVersionId();
    // Writes `version` ("%lu") into the record and saves it; a missing record is made first
    // with '1' in its first entry and the other nine empty. When the save fails the number
    // is not left pending: the error passes on and the record keeps its stored number.
    static void SetApplicationVersionId(uint32_t version);

    UpdateManager() = delete;
};
