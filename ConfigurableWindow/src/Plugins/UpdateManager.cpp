#include "ConfigurableWindow/src/Plugins/UpdateManager.h"

#include <cstdlib>

#include <wx/utils.h>

#include "ConfigurableWindow/src/Application/ServerRequest.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"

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

const ConfigurableWindow::TableId kVersionTable = ConfigurableWindow::TableId::From(-1019);
const ConfigurableWindow::SubTableId kVersionSubTable = ConfigurableWindow::SubTableId::From(0);
const ConfigurableWindow::SubTableIndex kVersionEntry = ConfigurableWindow::SubTableIndex::From(0);

// The empty reference: the record belongs to no record of a table.
DbId NoRecord()
{
    return DbId(false, DbId::NEW_ID, 0, -1, -1, -1);
}

// The version record's row, or NEW_ID when there is none.
DbId FindVersionRecord()
{
    const auto rows = ConfigurableWindowTableDataTextAccess::GetByTableDataID(NoRecord(), kVersionSubTable);
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        if (ConfigurableWindowTableDataTextAccess::GetTableId(rows.GetElement(i).Id) == kVersionTable)
            return rows.GetElement(i).Id;
    return DbId(DbId::NEW_ID);
}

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

uint32_t UpdateManager::GetApplicationVersionId()
{
    const DbId row = FindVersionRecord();
    if (row == DbId::NEW_ID)
        return 1;
    const MyString text = ConfigurableWindowTableDataTextAccess::GetTextEntries(row, kVersionEntry);
    return static_cast<uint32_t>(std::strtoul(text.GetCString(), nullptr, 10));
}

void UpdateManager::SetApplicationVersionId(uint32_t version)
{
    ConfigurableWindowTableDataTextAccess record(FindVersionRecord());
    if (record.GetConfigurableWindowTableDataTextID() == DbId::NEW_ID) {
        record.SetTableDataID(NoRecord());
        record.SetTableId(kVersionTable);
        record.SetSubTableId(kVersionSubTable);
        record.SetTextEntries(MyString("%s", "1"), kVersionEntry);
        record.Save(true);
    }
    const MyString previous = record.GetTextEntries(kVersionEntry);
    record.SetTextEntries(MyString("%lu", static_cast<unsigned long>(version)), kVersionEntry);
    try {
        record.Save(true);
    } catch (...) {
        // Nothing stays pending: a caller that rolls back (the patch) finds the record as it
        // was, and no later flush writes the number after all.
        record.SetTextEntries(previous, kVersionEntry);
        throw;
    }
}
