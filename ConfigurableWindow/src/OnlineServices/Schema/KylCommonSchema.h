// Interface header of the types that the client, public and admin services share (prefix ns3).
// It is read by soapcpp2 only, never by the C++ compiler: each service's header imports it,
// so the three bindings carry the same classes generated from this one description.
//
// Conventions, kept throughout:
// - members in schema order, named by the local part of their element;
// - a required simple value is held by value (minOccurs 1), an optional one by pointer
//   (minOccurs 0); a complex member is always a pointer, its occurrence written out;
// - repeated members are std::vector, with their bounds where the schema has any;
// - every child element is qualified with ns3; XML names with an underscore are given in
//   back quotes, since soapcpp2 reads a single underscore of a C++ name as a hyphen.
// The namespace URI below is a placeholder: the program installs its namespace tables from
// the settings at run time.

#import "stlvector.h"

//gsoap ns3 schema namespace: urn:kyl-placeholder-common
//gsoap ns3 schema elementForm: qualified
//gsoap ns3 schema attributeForm: unqualified

// xsd:date travels as the text it holds; it is never parsed here.
typedef std::string xsd__date;

// Identification and account.

class ns3__OptionalClientInfo
{ public:
    int* client_id `client_id` 0;
    int* computer_id `computer_id` 0;
    int* sw_version `sw_version` 0;
    int* sw_sub_version `sw_sub_version` 0;
    int* application_id `application_id` 0;
    int os 1;
    struct soap* soap;
};

class ns3__ResourceRequest : public ns3__OptionalClientInfo
{ public:
    std::string resource_name `resource_name` 1;
    std::string hash 1;
};

class ns3__ServerCertificateInfo
{ public:
    std::string certificate 1;
    struct soap* soap;
};

class ns3__RootCertificateInfo
{ public:
    std::string certificate 1;
    struct soap* soap;
};

class ns3__ProgramInfo
{ public:
    bool has_new `has_new` 1;
    std::string* url 0;
    std::string* certificate 0;
    struct soap* soap;
};

class ns3__ResourceInfo
{ public:
    bool has_new `has_new` 1;
    std::string* data 0;
    std::string* certificate 0;
    struct soap* soap;
};

class ns3__ComputerIdentifier
{ public:
    std::vector<std::string> id 1:10;
    struct soap* soap;
};

class ns3__ClientLoginInfo
{ public:
    int client_id `client_id` 1;
    std::string* client_password `client_password` 0;
    std::string* computer_token `computer_token` 0;
    int* computer_id `computer_id` 0;
    std::string* computer_hash `computer_hash` 0;
    ns3__ComputerIdentifier* computer_identifiers `computer_identifiers` 0;
    struct soap* soap;
};

class ns3__ComputerVersion : public ns3__ClientLoginInfo
{ public:
    int computer_sw_ver `computer_sw_ver` 1;
    int computer_sw_sub `computer_sw_sub` 1;
    std::string computer_git `computer_git` 1;
};

class ns3__LastApplicationVersionRequestType : public ns3__ComputerVersion
{ public:
    int application_id `application_id` 1;
};

class ns3__AdminInfo
{ public:
    std::string username 1;
    std::string password 1;
    struct soap* soap;
};

class ns3__GetClientsRequest : public ns3__AdminInfo
{ public:
    ns3__AdminInfo* admin_info `admin_info` 1;
};

class ns3__ClientInfo
{ public:
    std::string client_id `client_id` 1;
    std::string name 1;
    int application_id `application_id` 1;
    struct soap* soap;
};

class ns3__ClientData
{ public:
    int ClientID 1;
    std::string Login 1;
    std::string Name 1;
    std::string EMail 1;
    std::string Application 1;
    struct soap* soap;
};

class ns3__Clients
{ public:
    std::vector<ns3__ClientData*> client 0;
    struct soap* soap;
};

class ns3__ComputerInfo
{ public:
    std::string name 1;
    int id 1;
    bool is_assigned `is_assigned` 1;
    std::string hash 1;
    struct soap* soap;
};

class ns3__OnlineServiceInfo
{ public:
    int status 1;
    int* id 0;
    std::string* login 0;
    std::string* password 0;
    std::string* name 0;
    xsd__date* subscription_date `subscription_date` 0;
    xsd__date* expiration_date `expiration_date` 0;
    std::vector<ns3__ComputerInfo*> computers 0;
    int* default_polling `default_polling` 0;
    int* application_id `application_id` 0;
    struct soap* soap;
};

class ns3__OnlineServiceInfoRequest
{ public:
    int* client_id `client_id` 0;
    std::string* client_login `client_login` 0;
    std::string* password 0;
    std::string* token 0;
    struct soap* soap;
};

class ns3__GetComputerTokenFromPassword
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    struct soap* soap;
};

// Mail and documents.

class ns3__MailInfo
{ public:
    std::string type 1;
    std::string destination_reference `destination_reference` 1;
    std::string from 1;
    std::string to 1;
    std::string reply_to `reply_to` 1;
    std::string subject 1;
    std::string message 1;
    xsd__date send_date `send_date` 1;
    struct soap* soap;
};

class ns3__InternalMailInfo
{ public:
    ns3__MailInfo* info 1;
    int internal_id `internal_id` 1;
    struct soap* soap;
};

class ns3__addMailRequest
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    ns3__MailInfo* info 1;
    struct soap* soap;
};

class ns3__listMailsRequest
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    std::string type 1;
    std::string* destination_reference `destination_reference` 0;
    struct soap* soap;
};

class _ns3__listMailsResponse
{ public:
    int status 1;
    std::vector<ns3__InternalMailInfo*> mails 0;
    struct soap* soap;
};

class ns3__suppressMailRequest
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    int internal_id `internal_id` 1;
    struct soap* soap;
};

class ns3__sendDocumentByMail
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    std::vector<std::string> to 1;
    std::string subject 1;
    std::string content 1;
    std::string document 1;
    std::string* from_name `from_name` 0;
    std::string* return_address `return_address` 0;
    struct soap* soap;
};

// Versions, patches and resources.

class ns3__LastSwVersion
{ public:
    int status 1;
    int* major 0;
    int* minor 0;
    std::string* url 0;
    std::string* certificate 0;
    struct soap* soap;
};

class ns3__LastApplicationVersionResult
{ public:
    int status 1;
    int* last_version `last_version` 0;
    bool* shall_reset_gui `shall_reset_gui` 0;
    struct soap* soap;
};

// Diagnostic uploads and warnings.

class ns3__publishWarningRequest
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    std::string subject 1;
    std::string content 1;
    struct soap* soap;
};

class ns3__uploadConfigLoginRequest
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    std::string config 1;
    struct soap* soap;
};

class ns3__uploadInvalidZAzavavBoxMessageRequest
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    std::string message_id `message_id` 1;
    std::string content 1;
    struct soap* soap;
};

class ns3__uploadInvalidGensInsResponse
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    std::string content 1;
    struct soap* soap;
};

class ns3__uploadInvalidRSW
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    int page_id `page_id` 1;
    std::string content 1;
    struct soap* soap;
};

class ns3__uploadJVMErrorRequest
{ public:
    ns3__ClientLoginInfo* client_login `client_login` 1;
    std::string jvm_name `jvm_name` 1;
    std::string log_content `log_content` 1;
    std::string error_content `error_content` 1;
    struct soap* soap;
};

// Administration.

class _ns3__GetInvalidZAzavavboxMessages
{ public:
    ns3__AdminInfo* admin_info `admin_info` 1;
    struct soap* soap;
};

class _ns3__GetInvalidZAzavavboxMessagesResponse
{ public:
    std::vector<std::string> message 0;
    std::vector<std::string> from 0;
    std::vector<xsd__date> date 0;
    struct soap* soap;
};
