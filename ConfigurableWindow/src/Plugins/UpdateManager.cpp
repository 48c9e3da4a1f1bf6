#include "ConfigurableWindow/src/Plugins/UpdateManager.h"

#include <wx/utils.h>

#include "ConfigurableWindow/src/Application/ServerRequest.h"

namespace {

ServerRequest* g_updateServerRequest = nullptr;

UpdateManager::ClientInfoProvider_t& UpdateClientInfoProvider()
{
    static UpdateManager::ClientInfoProvider_t provider;
    return provider;
}

struct NextPatchAnswer_t {
    KylClient::GetNextPatchStatus_t result;
    bool answered = false;
};

void OnNextPatch(const KylClient::GetNextPatchStatus_t& result, NextPatchAnswer_t*& answer)
{
    answer->result = result;
    answer->answered = true;
}

void OnNextPatchFailure(const bool&) {}

KylClient::GetNextPatchStatus_t FailedFetch()
{
    KylClient::GetNextPatchStatus_t failed;
    failed.status = 2;
    failed.version = 0;
    return failed;
}

}  // namespace

void UpdateManager::SetServerRequest(ServerRequest* request)
{
    g_updateServerRequest = request;
}

void UpdateManager::SetClientInfoProvider(ClientInfoProvider_t provider)
{
    UpdateClientInfoProvider() = std::move(provider);
}

KylClient::GetNextPatchStatus_t UpdateManager::GetNextPatch()
{
    if (g_updateServerRequest == nullptr)
        return FailedFetch();
    NextPatchAnswer_t answer;
    KylClient::GetNextPatch call{Callback<KylClient::GetNextPatchStatus_t>(&OnNextPatch, &answer),
                                 Callback<bool>(&OnNextPatchFailure)};
    if (UpdateClientInfoProvider())
        call.info = UpdateClientInfoProvider()();
    {
        // Nothing else may start while the private loop runs.
        wxWindowDisabler disabler;
        g_updateServerRequest->PerformSoapServerRequest(&call, true, false, MyString(), MyString(), nullptr);
    }
    return answer.answered ? answer.result : FailedFetch();
}
