// The normal answers of the loopback server: the service operations that the receiving
// sides of the three bindings call. Each answer is fixed, so tests can check what the
// client read; a few echo a request field to show that the request was read.
#include "kyladminH.h"
#include "kylclientH.h"
#include "kylpublicH.h"

namespace {

template <class T>
T* NewValue(struct soap* soap, T value)
{
    T* cell = static_cast<T*>(soap_malloc(soap, sizeof(T)));
    *cell = value;
    return cell;
}

}  // namespace

namespace kylclient {

namespace {

std::string* Text(struct soap* soap, const std::string& value)
{
    std::string* text = soap_new_std__string(soap);
    *text = value;
    return text;
}

}  // namespace

int __ns1__GetComputerTokenFromPassword(struct soap* soap, ns3__GetComputerTokenFromPassword* request,
                                        _ns1__GetComputerTokenFromPasswordResponse* response)
{
    response->status = 0;
    const int client = request != nullptr && request->client_login != nullptr ? request->client_login->client_id : 0;
    response->token = Text(soap, "token-" + std::to_string(client));
    return SOAP_OK;
}

int __ns1__addMail(struct soap* soap, ns3__addMailRequest*, _ns1__addMailResponse* response)
{
    response->status = 0;
    response->internal_id = NewValue(soap, 42);
    return SOAP_OK;
}

int __ns1__applyPatches(struct soap*, ns3__ClientLoginInfo*, _ns1__applyPatchesResponse* response)
{
    response->status = 0;
    response->locked_computers = {"pc-1", "pc-2"};
    return SOAP_OK;
}

int __ns1__changeCloudPassword(struct soap*, _ns1__changeCloudPassword*, _ns1__changeCloudPasswordResponse* response)
{
    response->status = 0;
    return SOAP_OK;
}

int __ns1__checkUploadConfig(struct soap*, ns3__ClientLoginInfo*, _ns1__checkUploadConfigResponse* response)
{
    response->status = 1;
    return SOAP_OK;
}

int __ns1__discoverCloud(struct soap* soap, _ns1__discoverCloud*, _ns1__discoverCloudResponse* response)
{
    response->status = 0;
    response->client_id = NewValue(soap, 7);
    response->url = Text(soap, "https://cloud.example/");
    response->token = Text(soap, "t");
    response->nounce = Text(soap, "n");
    return SOAP_OK;
}

int __ns1__getLastApplicationVersion(struct soap* soap, ns3__LastApplicationVersionRequestType* request,
                                     ns3__LastApplicationVersionResult* response)
{
    response->status = 0;
    response->last_version = NewValue(soap, request != nullptr ? request->application_id + 1 : 0);
    response->shall_reset_gui = NewValue(soap, true);
    return SOAP_OK;
}

int __ns1__getNextPatch(struct soap* soap, ns3__ClientLoginInfo*, _ns1__getNextPatchResponse* response)
{
    response->status = 0;
    response->version = NewValue(soap, 3);
    response->patch = Text(soap, "UEFUQ0g=");
    return SOAP_OK;
}

int __ns1__getOnlineServiceInfo(struct soap* soap, ns3__OnlineServiceInfoRequest*, ns3__OnlineServiceInfo* response)
{
    response->status = 0;
    response->id = NewValue(soap, 7);
    response->name = Text(soap, "Cabinet");
    ns3__ComputerInfo* computer = soap_new_ns3__ComputerInfo(soap);
    computer->name = "pc";
    computer->id = 3;
    computer->is_assigned = true;
    computer->hash = "h";
    response->computers.push_back(computer);
    return SOAP_OK;
}

int __ns1__listMails(struct soap* soap, ns3__listMailsRequest* request, _ns3__listMailsResponse* response)
{
    response->status = 0;
    for (int number = 1; number <= 2; ++number) {
        ns3__InternalMailInfo* mail = soap_new_ns3__InternalMailInfo(soap);
        mail->internal_id = number;
        mail->info = soap_new_ns3__MailInfo(soap);
        mail->info->type = request != nullptr ? request->type : "";
        mail->info->subject = "subject " + std::to_string(number);
        mail->info->send_date = "2026-12-0" + std::to_string(number);
        response->mails.push_back(mail);
    }
    return SOAP_OK;
}

int __ns1__setComputerVersion(struct soap* soap, ns3__ComputerVersion*, _ns1__setComputerVersionResponse* response)
{
    response->status = 0;
    response->debug_level = Text(soap, "2");
    response->auto_send_debug = NewValue(soap, false);
    return SOAP_OK;
}

#define KYL_STATUS_ONLY(operation, Request, Response)                   \
    int __ns1__##operation(struct soap*, Request*, Response* response) \
    {                                                                  \
        response->status = 0;                                          \
        return SOAP_OK;                                                \
    }
KYL_STATUS_ONLY(publishWarning, ns3__publishWarningRequest, _ns1__publishWarningResponse)
KYL_STATUS_ONLY(resetGui, ns3__ClientLoginInfo, _ns1__resetGuiResponse)
KYL_STATUS_ONLY(sendDocumentByMail, ns3__sendDocumentByMail, _ns1__sendDocumentByMailResponse)
KYL_STATUS_ONLY(suppressMail, ns3__suppressMailRequest, _ns1__suppressMailResponse)
KYL_STATUS_ONLY(uploadConfig, ns3__uploadConfigLoginRequest, _ns1__uploadConfigResponse)
KYL_STATUS_ONLY(uploadInvalidZAzavavBoxMessage, ns3__uploadInvalidZAzavavBoxMessageRequest,
                _ns1__uploadInvalidZAzavavBoxMessageResponse)
KYL_STATUS_ONLY(uploadInvalidGensInsResponse, ns3__uploadInvalidGensInsResponse,
                _ns1__uploadInvalidGensInsResponseResponse)
KYL_STATUS_ONLY(uploadInvalidRSW, ns3__uploadInvalidRSW, _ns1__uploadInvalidRSWResponse)
KYL_STATUS_ONLY(uploadJVMError, ns3__uploadJVMErrorRequest, _ns1__uploadJVMErrorResponse)
#undef KYL_STATUS_ONLY

}  // namespace kylclient

namespace kylpublic {

namespace {

std::string* Text(struct soap* soap, const std::string& value)
{
    std::string* text = soap_new_std__string(soap);
    *text = value;
    return text;
}

}  // namespace

int __ns1__getLastProgram(struct soap* soap, ns3__OptionalClientInfo*, ns3__ProgramInfo* response)
{
    response->has_new = true;
    response->url = Text(soap, "https://download.example/setup.exe");
    response->certificate = Text(soap, "program-certificate");
    return SOAP_OK;
}

int __ns1__getLastResource(struct soap* soap, ns3__ResourceRequest* request, ns3__ResourceInfo* response)
{
    response->has_new = true;
    response->data = Text(soap, request != nullptr ? request->resource_name : "");
    response->certificate = Text(soap, "resource-certificate");
    return SOAP_OK;
}

int __ns1__getRootCertificate(struct soap*, ns3__OptionalClientInfo*, ns3__RootCertificateInfo* response)
{
    response->certificate = "root-certificate";
    return SOAP_OK;
}

int __ns1__getServerCertificate(struct soap*, ns3__OptionalClientInfo*, ns3__ServerCertificateInfo* response)
{
    response->certificate = "server-certificate";
    return SOAP_OK;
}

}  // namespace kylpublic

namespace kyladmin {

int __ns1__GetInvalidZAzavavboxMessages(struct soap*, _ns3__GetInvalidZAzavavboxMessages*,
                                        _ns3__GetInvalidZAzavavboxMessagesResponse* response)
{
    response->message = {"m1", "m2"};
    response->from = {"f1"};
    response->date = {"2026-12-01"};
    return SOAP_OK;
}

int __ns1__getClients(struct soap* soap, ns3__GetClientsRequest*, ns3__Clients* response)
{
    for (int number = 1; number <= 2; ++number) {
        ns3__ClientData* client = soap_new_ns3__ClientData(soap);
        client->ClientID = number;
        client->Login = "login" + std::to_string(number);
        client->Name = "Name " + std::to_string(number);
        client->EMail = "c" + std::to_string(number) + "@example.org";
        client->Application = "app";
        response->client.push_back(client);
    }
    return SOAP_OK;
}

}  // namespace kyladmin
