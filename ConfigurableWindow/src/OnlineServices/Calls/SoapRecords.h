#pragma once

#include "Utilities/Int32.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyString.h"

#include <cstdint>

// The records that callers of the online services fill before a call (Info) and receive after
// it (Result): plain values, copied freely. Texts are Windows-1252 bytes, sent as they are.
namespace KylClient {

// Who calls: the account and the computer. The callers fill it from the online-service
// settings; the calls forward it and never interpret it.
struct ClientInfo_t {
    int32_t clientId = 0;
    MyString computerToken;
    int32_t computerId = 0;
    MyString computerHash;
    MyString password;  // sent by GetComputerTokenFromPassword only
    MyArray<MyString> computerIdentifiers{50};
};

struct ClientInfoWithSwVersion_t : ClientInfo_t {
    int32_t swVersion = 0;
    int32_t swSubVersion = 0;
    MyString gitVersion;
};

struct ClientInfoWithSwVersionAndApplicationId_t : ClientInfoWithSwVersion_t {
    int32_t applicationId = 0;
};

struct AddMailInfo_t : ClientInfo_t {
    MyString type, destinationReference, from, to, replyTo, subject, message;
    MyDate sendDate;
};
struct ListMailsInfo_t : ClientInfo_t {
    MyString type;
};
struct SuppressMailInfo_t : ClientInfo_t {
    int32_t internalId = 0;
};
struct PublishWarningInfo_t : ClientInfo_t {
    MyString subject, content;
};
struct SendDocumentByMailInfo_t : ClientInfo_t {
    MyArray<MyString> to;
    MyString subject, content, document, fromName, returnAddress;
};
struct UploadConfigInfo_t : ClientInfo_t {
    MyString config;
};
struct UploadInvalidZAzavavMessageInfo_t : ClientInfo_t {
    MyString messageId, content;
};
struct UploadInvalidGensInsResponseInfo_t : ClientInfo_t {
    MyString content;
};
struct UploadInvalidRSWInfo_t : ClientInfo_t {
    int32_t pageId = 0;
    MyString content;
};
struct UploadJVMErrorInfo_t : ClientInfo_t {
    MyString jvmName, logContent, errorContent;
};

struct StatusResult_t {
    int32_t status = 0;
};
struct AddMailResult_t : StatusResult_t {
    int32_t internalId = 0;
};
struct ApplyPatchStatus_t : StatusResult_t {
    MyArray<MyString> lockedComputers;
};
struct GetComputerTokenFromPasswordResult_t : StatusResult_t {
    MyString token;
};
struct ApplicationVersionResult_t : StatusResult_t {
    bool shallResetGui = false;
    int32_t lastVersion = 0;
};
struct GetNextPatchStatus_t : StatusResult_t {
    int32_t version = 0;
    MyString patch;
};
struct ShallUploadConfigResult_t : StatusResult_t {
    bool shallUpload = false;
};
struct MailInfo_t {
    int32_t internalId = 0;
    MyString type, destinationReference, from, to, replyTo, subject, message;
    MyDate sendDate;
};
struct ListMailsResult_t : StatusResult_t {
    MyArray<MailInfo_t> mails;
};
struct SetComputerVersionResult_t : StatusResult_t {
    bool hasDebugLevel = false;
    MyString debugLevel;
    bool autoSendDebug = false;
};
struct PublishWarningResult_t : StatusResult_t {};
struct SendDocumentByMailResult_t : StatusResult_t {};
struct SuppressMailResult_t : StatusResult_t {};
struct UploadConfigResult_t : StatusResult_t {};
struct UploadInvalidZAzavavMessageResult_t : StatusResult_t {};
struct UploadInvalidGensInsResponseResult_t : StatusResult_t {};
struct UploadInvalidRSWResult_t : StatusResult_t {};
struct UploadJVMErrorResult_t : StatusResult_t {};

}  // namespace KylClient

namespace KylPublic {

// Who asks; -1 where the caller does not know.
struct ClientInfo_t {
    int32_t clientId = -1;
    int32_t computerId = -1;
    int32_t swVersion = 0;
    int32_t swSubVersion = 0;
    int32_t applicationId = -1;
};
struct ResourceInfo_t : ClientInfo_t {
    MyString resourceName;
    MyString hash;
};
struct GetLastResourceResult_t {
    bool hasNew = false;
    MyString data;
    MyString certificate;
};
struct GetLastProgramResult_t {
    bool hasNew = false;
    MyString url;
    MyString certificate;
};

}  // namespace KylPublic

namespace KylAdmin {

struct AdminInfo_t {
    MyString username;
    MyString password;
};
struct ClientEntry_t {
    int32_t clientId = 0;
    MyString login, name, email, application;
};
struct GetClientsResult {
    MyArray<ClientEntry_t> clients;
};
struct GetInvalidZAzavavboxMessagesResult {
    MyArray<MyString> messages;
    MyArray<MyString> from;
    MyArray<MyDate> dates;
};

}  // namespace KylAdmin
