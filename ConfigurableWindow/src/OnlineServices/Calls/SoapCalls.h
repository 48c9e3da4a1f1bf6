#pragma once

#include "ConfigurableWindow/src/OnlineServices/Calls/SoapRecords.h"

// The call bodies of the online services, one row per operation: each row names its Info and
// Result records, and its Perform builds the proxy on a new context (SetUpCall), turns the
// Info record into the request, calls the operation's stub and, when it returned SOAP_OK,
// turns the response into the Result record. Perform returns true exactly then; on false the
// record keeps its values, except the fields the row resets before the call. Nothing is kept
// between calls; nothing is logged but setComputerVersion's two lines and the line of a
// response the proxy's guard refuses (ResponseGuard, which fails the call). An unreadable date in
// a response raises MyDate::InvalidFormat after the clean-up. Any thread; `info` and
// `certificateFile` (the CA file of the client and admin services) must not change while the
// call runs, and only the caller's thread touches `result`.
//
// X(service namespace, row and invocator name, Info, Result)
#define KYL_SOAP_CALLS(X)                                                                               \
    X(KylClient, AddMail, KylClient::AddMailInfo_t, KylClient::AddMailResult_t)                         \
    X(KylClient, ApplyPatches, KylClient::ClientInfo_t, KylClient::ApplyPatchStatus_t)                  \
    X(KylClient, GetShallUploadConfig, KylClient::ClientInfo_t, KylClient::ShallUploadConfigResult_t)   \
    X(KylClient, GetComputerTokenFromPassword, KylClient::ClientInfo_t,                                 \
      KylClient::GetComputerTokenFromPasswordResult_t)                                                  \
    X(KylClient, GetLastApplicationVersion, KylClient::ClientInfoWithSwVersionAndApplicationId_t,       \
      KylClient::ApplicationVersionResult_t)                                                            \
    X(KylClient, GetNextPatch, KylClient::ClientInfo_t, KylClient::GetNextPatchStatus_t)                \
    X(KylClient, ListMails, KylClient::ListMailsInfo_t, KylClient::ListMailsResult_t)                   \
    X(KylClient, PublishWarning, KylClient::PublishWarningInfo_t, KylClient::PublishWarningResult_t)    \
    X(KylClient, ResetGui, KylClient::ClientInfo_t, Int32)                                              \
    X(KylClient, SendDocumentByMail, KylClient::SendDocumentByMailInfo_t,                               \
      KylClient::SendDocumentByMailResult_t)                                                            \
    X(KylClient, SetComputerVersion, KylClient::ClientInfoWithSwVersion_t,                              \
      KylClient::SetComputerVersionResult_t)                                                            \
    X(KylClient, SuppressMail, KylClient::SuppressMailInfo_t, KylClient::SuppressMailResult_t)          \
    X(KylClient, UploadConfig, KylClient::UploadConfigInfo_t, KylClient::UploadConfigResult_t)          \
    X(KylClient, UploadInvalidZAzavavMessageInfo, KylClient::UploadInvalidZAzavavMessageInfo_t,         \
      KylClient::UploadInvalidZAzavavMessageResult_t)                                                   \
    X(KylClient, UploadInvalidGensInsResponse, KylClient::UploadInvalidGensInsResponseInfo_t,           \
      KylClient::UploadInvalidGensInsResponseResult_t)                                                  \
    X(KylClient, UploadInvalidRSW, KylClient::UploadInvalidRSWInfo_t, KylClient::UploadInvalidRSWResult_t) \
    X(KylClient, UploadJVMError, KylClient::UploadJVMErrorInfo_t, KylClient::UploadJVMErrorResult_t)    \
    X(KylPublic, GetLastResource, KylPublic::ResourceInfo_t, KylPublic::GetLastResourceResult_t)        \
    X(KylPublic, GetRootCertificate, KylPublic::ClientInfo_t, MyString)                                 \
    X(KylPublic, GetServerCertificate, KylPublic::ClientInfo_t, MyString)                               \
    X(KylPublic, GetLastProgram, KylPublic::ClientInfo_t, KylPublic::GetLastProgramResult_t)            \
    X(KylAdmin, GetClients, KylAdmin::AdminInfo_t, KylAdmin::GetClientsResult)                          \
    X(KylAdmin, GetInvalidZAzavavboxMessages, KylAdmin::AdminInfo_t, KylAdmin::GetInvalidZAzavavboxMessagesResult)

namespace KylSoap::Calls {

#define KYL_SOAP_DECLARE_CALL(Service, Name, InfoType, ResultType)                                      \
    struct Name {                                                                                        \
        using Info = InfoType;                                                                           \
        using Result = ResultType;                                                                       \
        static bool Perform(const Info& info, const MyString& certificateFile, Result* result);         \
    };
KYL_SOAP_CALLS(KYL_SOAP_DECLARE_CALL)
#undef KYL_SOAP_DECLARE_CALL

}  // namespace KylSoap::Calls
