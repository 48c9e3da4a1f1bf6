// Interface header of the client service, read by soapcpp2 only (namespace kylclient).
// The service's own elements (prefix ns1) have unqualified children; the shared types come
// from KylCommonSchema.h. XML names with an underscore are given in back quotes, since
// soapcpp2 reads a single underscore of a C++ name as a hyphen. The location and the action
// base are placeholders that the build replaces by the settings.

//gsoap ns1 service name: client
//gsoap ns1 service namespace: urn:kyl-placeholder-client
//gsoap ns1 service location: @KYL_CLIENT_HOST@
//gsoap ns1 schema namespace: urn:kyl-placeholder-client
//gsoap ns1 schema elementForm: unqualified
//gsoap ns1 schema attributeForm: unqualified

#import "KylCommonSchema.h"

// Elements of the service namespace that its operations send or receive.

class _ns1__changeCloudPassword
{ public:
    std::string token 1;
    std::string old_password `old_password` 1;
    std::string new_password `new_password` 1;
    struct soap* soap;
};

class _ns1__changeCloudPasswordResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__discoverCloud
{ public:
    std::string* account 0;
    std::string login 1;
    std::string password 1;
    std::string* nounce 0;
    std::string* nounce_challenge `nounce_challenge` 0;
    struct soap* soap;
};

class _ns1__discoverCloudResponse
{ public:
    int status 1;
    int* client_id `client_id` 0;
    std::string* url 0;
    std::string* token 0;
    std::string* nounce 0;
    struct soap* soap;
};

class _ns1__GetComputerTokenFromPasswordResponse
{ public:
    int status 1;
    std::string* token 0;
    struct soap* soap;
};

class _ns1__addMailResponse
{ public:
    int status 1;
    int* internal_id `internal_id` 0;
    struct soap* soap;
};

class _ns1__applyPatchesResponse
{ public:
    int status 1;
    std::vector<std::string> locked_computers `locked_computers` 0;
    struct soap* soap;
};

class _ns1__getNextPatchResponse
{ public:
    int status 1;
    int* version 0;
    std::string* patch 0;
    struct soap* soap;
};

class _ns1__setComputerVersionResponse
{ public:
    int status 1;
    std::string* debug_level `debug_level` 0;
    bool* auto_send_debug `auto_send_debug` 0;
    struct soap* soap;
};

class _ns1__checkUploadConfigResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__publishWarningResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__resetGuiResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__sendDocumentByMailResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__suppressMailResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__uploadConfigResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__uploadInvalidZAzavavBoxMessageResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__uploadInvalidGensInsResponseResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__uploadInvalidRSWResponse
{ public:
    int status 1;
    struct soap* soap;
};

class _ns1__uploadJVMErrorResponse
{ public:
    int status 1;
    struct soap* soap;
};

// Elements and types that the schema declares but no operation sends or receives; they
// are read through the element dispatch when a message carries them.

class _ns1__addMail
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__applyPatches
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__checkUploadConfig
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__GetLastApplicationVersion
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__getLastSwVersion
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__getNextPatch
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__getOnlineServiceInfo
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__listMails
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__resetGui
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__sendDocumentByMail
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__setComputerVersion
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__suppressMail
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__uploadConfig
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__uploadInvalidGensInsResponse
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__uploadInvalidRSW
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__uploadJVMError
{ public:
    std::string in 1;
    struct soap* soap;
};

class _ns1__GetLastApplicationVersionResponse
{ public:
    std::string out 1;
    struct soap* soap;
};

class _ns1__getLastSwVersionResponse
{ public:
    std::string out 1;
    struct soap* soap;
};

class _ns1__getOnlineServiceInfoResponse
{ public:
    std::string out 1;
    struct soap* soap;
};

class _ns1__publishWarning
{ public:
    std::string client_login `client_login` 1;
    struct soap* soap;
};

class _ns1__uploadInvalidZAzavavBoxMessage
{ public:
    std::string client_login `client_login` 1;
    struct soap* soap;
};

class _ns1__GetComputerTokenFromPassword
{ public:
    struct soap* soap;
};

class ns1__ResetGuiParam
{ public:
    struct soap* soap;
};

class _ns1__GetComputerToken
{ public:
    std::string ClientLogin 1;
    std::string TokenRequestSecret 1;
    struct soap* soap;
};

class _ns1__GetComputerTokenResponse
{ public:
    int status 1;
    int* client_id `client_id` 0;
    int* computer_id `computer_id` 0;
    std::string* token 0;
    struct soap* soap;
};

// The operations, document/literal: the body holds the request element alone.

//gsoap ns1 service method-style: GetComputerTokenFromPassword document
//gsoap ns1 service method-encoding: GetComputerTokenFromPassword literal
//gsoap ns1 service method-action: GetComputerTokenFromPassword "@KYL_CLIENT_HOST@/GetComputerTokenFromPassword"
int __ns1__GetComputerTokenFromPassword(ns3__GetComputerTokenFromPassword* ns3__GetComputerTokenFromPassword_, _ns1__GetComputerTokenFromPasswordResponse* ns1__GetComputerTokenFromPasswordResponse);

//gsoap ns1 service method-style: addMail document
//gsoap ns1 service method-encoding: addMail literal
//gsoap ns1 service method-action: addMail "@KYL_CLIENT_HOST@/addMail"
int __ns1__addMail(ns3__addMailRequest* ns3__addMail, _ns1__addMailResponse* ns1__addMailResponse);

//gsoap ns1 service method-style: applyPatches document
//gsoap ns1 service method-encoding: applyPatches literal
//gsoap ns1 service method-action: applyPatches "@KYL_CLIENT_HOST@/applyPatches"
int __ns1__applyPatches(ns3__ClientLoginInfo* ns3__ApplyPatchLogin, _ns1__applyPatchesResponse* ns1__applyPatchesResponse);

//gsoap ns1 service method-style: changeCloudPassword document
//gsoap ns1 service method-encoding: changeCloudPassword literal
//gsoap ns1 service method-action: changeCloudPassword "@KYL_CLIENT_HOST@/changeCloudPassword"
int __ns1__changeCloudPassword(_ns1__changeCloudPassword* ns1__changeCloudPassword, _ns1__changeCloudPasswordResponse* ns1__changeCloudPasswordResponse);

//gsoap ns1 service method-style: checkUploadConfig document
//gsoap ns1 service method-encoding: checkUploadConfig literal
//gsoap ns1 service method-action: checkUploadConfig "@KYL_CLIENT_HOST@/checkUploadConfig"
int __ns1__checkUploadConfig(ns3__ClientLoginInfo* ns3__checkUploadConfigLogin, _ns1__checkUploadConfigResponse* ns1__checkUploadConfigResponse);

//gsoap ns1 service method-style: discoverCloud document
//gsoap ns1 service method-encoding: discoverCloud literal
//gsoap ns1 service method-action: discoverCloud "@KYL_CLIENT_HOST@/discoverCloud"
int __ns1__discoverCloud(_ns1__discoverCloud* ns1__discoverCloud, _ns1__discoverCloudResponse* ns1__discoverCloudResponse);

//gsoap ns1 service method-style: getLastApplicationVersion document
//gsoap ns1 service method-encoding: getLastApplicationVersion literal
//gsoap ns1 service method-action: getLastApplicationVersion "@KYL_CLIENT_HOST@/getLastApplicationVersion"
int __ns1__getLastApplicationVersion(ns3__LastApplicationVersionRequestType* ns3__GetLastApplicationVersionRequest, ns3__LastApplicationVersionResult* ns3__GetLastApplicationVersionResult);

//gsoap ns1 service method-style: getNextPatch document
//gsoap ns1 service method-encoding: getNextPatch literal
//gsoap ns1 service method-action: getNextPatch "@KYL_CLIENT_HOST@/getNextPatch"
int __ns1__getNextPatch(ns3__ClientLoginInfo* ns3__GetNextPatchLogin, _ns1__getNextPatchResponse* ns1__getNextPatchResponse);

//gsoap ns1 service method-style: getOnlineServiceInfo document
//gsoap ns1 service method-encoding: getOnlineServiceInfo literal
//gsoap ns1 service method-action: getOnlineServiceInfo "@KYL_CLIENT_HOST@/getOnlineServiceInfo"
int __ns1__getOnlineServiceInfo(ns3__OnlineServiceInfoRequest* ns3__OnlineServiceInfoLogin, ns3__OnlineServiceInfo* ns3__OnlineServiceInfoResponse);

//gsoap ns1 service method-style: listMails document
//gsoap ns1 service method-encoding: listMails literal
//gsoap ns1 service method-action: listMails "@KYL_CLIENT_HOST@/listMails"
int __ns1__listMails(ns3__listMailsRequest* ns3__listMails, _ns3__listMailsResponse* ns3__listMailsResponse);

//gsoap ns1 service method-style: publishWarning document
//gsoap ns1 service method-encoding: publishWarning literal
//gsoap ns1 service method-action: publishWarning "@KYL_CLIENT_HOST@/publishWarning"
int __ns1__publishWarning(ns3__publishWarningRequest* ns3__publishWarning, _ns1__publishWarningResponse* ns1__publishWarningResponse);

//gsoap ns1 service method-style: resetGui document
//gsoap ns1 service method-encoding: resetGui literal
//gsoap ns1 service method-action: resetGui "@KYL_CLIENT_HOST@/resetGui"
int __ns1__resetGui(ns3__ClientLoginInfo* ns3__ResetGuiParam, _ns1__resetGuiResponse* ns1__resetGuiResponse);

//gsoap ns1 service method-style: sendDocumentByMail document
//gsoap ns1 service method-encoding: sendDocumentByMail literal
//gsoap ns1 service method-action: sendDocumentByMail "@KYL_CLIENT_HOST@/sendDocumentByMail"
int __ns1__sendDocumentByMail(ns3__sendDocumentByMail* ns3__sendDocumentByMail_, _ns1__sendDocumentByMailResponse* ns1__sendDocumentByMailResponse);

//gsoap ns1 service method-style: setComputerVersion document
//gsoap ns1 service method-encoding: setComputerVersion literal
//gsoap ns1 service method-action: setComputerVersion "@KYL_CLIENT_HOST@/setComputerVersion"
int __ns1__setComputerVersion(ns3__ComputerVersion* ns3__ComputerVersionRequest, _ns1__setComputerVersionResponse* ns1__setComputerVersionResponse);

//gsoap ns1 service method-style: suppressMail document
//gsoap ns1 service method-encoding: suppressMail literal
//gsoap ns1 service method-action: suppressMail "@KYL_CLIENT_HOST@/suppressMail"
int __ns1__suppressMail(ns3__suppressMailRequest* ns3__suppressMail, _ns1__suppressMailResponse* ns1__suppressMailResponse);

//gsoap ns1 service method-style: uploadConfig document
//gsoap ns1 service method-encoding: uploadConfig literal
//gsoap ns1 service method-action: uploadConfig "@KYL_CLIENT_HOST@/uploadConfig"
int __ns1__uploadConfig(ns3__uploadConfigLoginRequest* ns3__uploadConfigLogin, _ns1__uploadConfigResponse* ns1__uploadConfigResponse);

//gsoap ns1 service method-style: uploadInvalidZAzavavBoxMessage document
//gsoap ns1 service method-encoding: uploadInvalidZAzavavBoxMessage literal
//gsoap ns1 service method-action: uploadInvalidZAzavavBoxMessage "@KYL_CLIENT_HOST@/uploadInvalidZAzavavBoxMessage"
int __ns1__uploadInvalidZAzavavBoxMessage(ns3__uploadInvalidZAzavavBoxMessageRequest* ns3__uploadInvalidZAzavavBoxMessage, _ns1__uploadInvalidZAzavavBoxMessageResponse* ns1__uploadInvalidZAzavavBoxMessageResponse);

//gsoap ns1 service method-style: uploadInvalidGensInsResponse document
//gsoap ns1 service method-encoding: uploadInvalidGensInsResponse literal
//gsoap ns1 service method-action: uploadInvalidGensInsResponse "@KYL_CLIENT_HOST@/uploadInvalidGensInsResponse"
int __ns1__uploadInvalidGensInsResponse(ns3__uploadInvalidGensInsResponse* ns3__uploadInvalidGensInsResponse_, _ns1__uploadInvalidGensInsResponseResponse* ns1__uploadInvalidGensInsResponseResponse);

//gsoap ns1 service method-style: uploadInvalidRSW document
//gsoap ns1 service method-encoding: uploadInvalidRSW literal
//gsoap ns1 service method-action: uploadInvalidRSW "@KYL_CLIENT_HOST@/uploadInvalidRSW"
int __ns1__uploadInvalidRSW(ns3__uploadInvalidRSW* ns3__uploadInvalidRSW_, _ns1__uploadInvalidRSWResponse* ns1__uploadInvalidRSWResponse);

//gsoap ns1 service method-style: uploadJVMError document
//gsoap ns1 service method-encoding: uploadJVMError literal
//gsoap ns1 service method-action: uploadJVMError "@KYL_CLIENT_HOST@/uploadJVMError"
int __ns1__uploadJVMError(ns3__uploadJVMErrorRequest* ns3__uploadJVMError, _ns1__uploadJVMErrorResponse* ns1__uploadJVMErrorResponse);
