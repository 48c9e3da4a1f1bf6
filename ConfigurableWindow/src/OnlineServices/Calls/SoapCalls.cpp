// The call table: one row per operation of the three services. A row builds its request from
// the Info record, names its proxy method and maps the response into the Result record;
// Exchange does the rest the same way for all of them.
#include "ConfigurableWindow/src/OnlineServices/Calls/SoapCalls.h"

#include "ConfigurableWindow/src/OnlineServices/Calls/SoapProxies.h"
#include "Utilities/DatabaseType.h"
#include "Utilities/MyException.h"

#include <string>

namespace KylSoap::Calls {

namespace {

// A text of a request: the bytes up to the first NUL.
std::string Copy(const MyString& text)
{
    return std::string(text.GetCString());
}

// A text of a response, up to its first NUL.
MyString Text(const std::string& text)
{
    // The "%s" keeps percent signs of the answer as plain characters instead of letting them act
    // as a format.
    return MyString("%s", text.c_str());
}

// Writes a date in the same raw form that Date reads, so both directions of a mail's send date
// agree.
std::string DateText(const MyDate& date)
{
    return Copy(date.ToDbString(POSTGRESQL_RAW));
}

// Raises MyDate::InvalidFormat for a text that is neither empty nor a date.
MyDate Date(const std::string& text)
{
    // Raised inside a response mapping, the error passes through Exchange and leaves Perform,
    // instead of turning into a false result.
    return MyDate::GetFromDbString(Text(text), POSTGRESQL_RAW);
}

// Proxy on a new context, set-up, one stub call, then `map` on the response while the
// context still holds what the stub read. The proxy is built first so that it is destroyed
// last, after the response; both go also when `map` raises.
template <class Proxy, class Request, class Response, class Map>
bool Exchange(Service_t service, const MyString& certificateFile, int (Proxy::*method)(Request*, Response*),
              Request& request, Map map, bool longCall = false)
{
    // Kept in a named string declared before the proxy, because the proxy is given only a pointer
    // to the characters and must find them valid during the call.
    const std::string endpoint = ServiceEndpoint(service);
    Proxy proxy(endpoint.c_str());
    // When the set-up fails, the stub is not called and the result record is not mapped.
    if (!SetUpCall(proxy, service, certificateFile, longCall))
        return false;
    Response response;
    // Any code but SOAP_OK gives false without running `map`. The record then holds what it held
    // before, or what the row set ahead of the call. The false alone does not tell a failed set-up
    // from a failed call.
    if ((proxy.*method)(&request, &response) != SOAP_OK)
        return false;
    // What the response points to belongs to the proxy's context and goes with it, so a mapping
    // has to copy texts and values and keep no pointer.
    map(response);
    return true;
}

// Fixes the service for the client rows and leaves the call an ordinary one, not a long one.
template <class Proxy, class Request, class Response, class Map>
bool ClientExchange(const MyString& certificateFile, int (Proxy::*method)(Request*, Response*), Request& request, Map map)
{
    return Exchange(Service_t::Client, certificateFile, method, request, map);
}

// The login object of the client requests and the storage its pointers reach. The token,
// the computer number and the hash are always sent, empty texts included.
class Login {
public:
    // The pointers in `object` lead to members of this same Login. It must therefore stay alive
    // until the exchange is over, and a copy would point into the original, which is why copying
    // is deleted.
    explicit Login(const KylClient::ClientInfo_t& info) { Fill(object, info); }
    Login(const Login&) = delete;
    Login& operator=(const Login&) = delete;

    // Fills the login fields of `login` (a derived request class included).
    void Fill(kylclient::ns3__ClientLoginInfo& login, const KylClient::ClientInfo_t& info)
    {
        // The storage is set before the addresses are handed out. A second Fill reuses it, so
        // every object filled by one Login shares the same texts; the rows that do this pass the
        // same info both times.
        m_token = Copy(info.computerToken);
        m_hash = Copy(info.computerHash);
        m_computerId = info.computerId;
        // The client id is held by value, while the next three are optional elements, which are
        // sent when their pointer is set.
        login.client_id = info.clientId;
        login.computer_token = &m_token;
        login.computer_id = &m_computerId;
        login.computer_hash = &m_hash;
    }

    kylclient::ns3__ClientLoginInfo object;

private:
    // What the login pointers reach; these members must not move or go before the request has been
    // sent.
    std::string m_token, m_hash;
    int m_computerId = 0;
};

// Sets only the version fields. The login fields that the same request inherits come from
// Login::Fill, so a row with such a request needs both calls. A derived request, as in
// GetLastApplicationVersion, is accepted too.
void FillVersion(kylclient::ns3__ComputerVersion& request, const KylClient::ClientInfoWithSwVersion_t& info)
{
    request.computer_sw_ver = info.swVersion;
    request.computer_sw_sub = info.swSubVersion;
    request.computer_git = Copy(info.gitVersion);
}

// The rows whose answer is a status alone: the request is built by `build` (given the login
// object), the status goes to the record.
template <class Request, class Response, class Build>
bool StatusCall(const KylClient::ClientInfo_t& info, const MyString& certificateFile,
                int (kylclient::client::*method)(Request*, Response*), KylClient::StatusResult_t* result, Build build)
{
    // Lives in this frame until ClientExchange returns, as the request only points to it.
    Login login(info);
    Request request;
    request.client_login = &login.object;
    // Runs before the call and may store pointers in the request. Whatever they reach must belong
    // to the caller's frame, not to the builder's own locals.
    build(request);
    // The status is written only after a successful exchange; when the result is false, the
    // record's status is the one it had before.
    return ClientExchange(certificateFile, method, request,
                          [&](const Response& response) { result->status = response.status; });
}

// The five identification integers of every public request (all sent, -1 included) and "os" 1.
class PublicIdentification {
public:
    // The request receives addresses inside this object, so it has to be a named local that lives
    // until the exchange has ended. A temporary would be gone before the request is sent. Copying
    // is deleted for the same reason as in Login.
    PublicIdentification(kylpublic::ns3__OptionalClientInfo& request, const KylPublic::ClientInfo_t& info)
        : m_values{info.clientId, info.computerId, info.swVersion, info.swSubVersion, info.applicationId}
    {
        // The indexes follow the order of the initialiser: 0 is the client, 1 the computer, 2 and
        // 3 the version and sub-version, 4 the application. A change in one place needs the same
        // change in the other.
        request.client_id = &m_values[0];
        request.computer_id = &m_values[1];
        request.sw_version = &m_values[2];
        request.sw_sub_version = &m_values[3];
        request.application_id = &m_values[4];
        request.os = 1;
    }
    PublicIdentification(const PublicIdentification&) = delete;
    PublicIdentification& operator=(const PublicIdentification&) = delete;

private:
    int m_values[5];
};

// The two certificate operations differ in method and response type, but both responses have a
// `certificate`. The type is deduced from the method pointer, so a row only names its method.
template <class Response>
bool CertificateCall(const KylPublic::ClientInfo_t& info, MyString* result,
                     int (kylpublic::public_::*method)(kylpublic::ns3__OptionalClientInfo*, Response*))
{
    kylpublic::ns3__OptionalClientInfo request;
    PublicIdentification identification(request, info);
    return Exchange(Service_t::Public, MyString(), method, request,
                    [&](const Response& response) { *result = Text(response.certificate); });
}

// An admin request's credentials, in the separate "admin_info" object.
kyladmin::ns3__AdminInfo Credentials(const KylAdmin::AdminInfo_t& info)
{
    // Returned by value: the row keeps it in a local and puts its address in the request, where it
    // must stay valid through the exchange.
    kyladmin::ns3__AdminInfo credentials;
    credentials.username = Copy(info.username);
    credentials.password = Copy(info.password);
    return credentials;
}

}  // namespace

// --- Client service ---------------------------------------------------------------------

bool AddMail::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    Login login(info);
    // Login, mail and request are three locals tied together by pointers; all of them last until
    // the exchange returns.
    kylclient::ns3__MailInfo mail;
    mail.type = Copy(info.type);
    mail.destination_reference = Copy(info.destinationReference);
    mail.from = Copy(info.from);
    mail.to = Copy(info.to);
    mail.reply_to = Copy(info.replyTo);
    mail.subject = Copy(info.subject);
    mail.message = Copy(info.message);
    mail.send_date = DateText(info.sendDate);
    kylclient::ns3__addMailRequest request;
    request.client_login = &login.object;
    request.info = &mail;
    return ClientExchange(certificateFile, &kylclient::client::addMail, request,
                          [&](const kylclient::_ns1__addMailResponse& response) {
                              result->status = response.status;
                              // The id is optional in the answer; -1 stands for an answer without
                              // one.
                              result->internalId = response.internal_id != nullptr ? *response.internal_id : -1;
                          });
}

bool ApplyPatches::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // Emptied before the call, so a failed exchange leaves no computers of an earlier call in the
    // list.
    result->lockedComputers.Clear();
    Login login(info);
    // The operation takes the bare login object as its request, with nothing wrapped around it.
    return ClientExchange(certificateFile, &kylclient::client::applyPatches, login.object,
                          [&](const kylclient::_ns1__applyPatchesResponse& response) {
                              result->status = response.status;
                              for (const std::string& computer : response.locked_computers)
                                  result->lockedComputers.AddElement(Text(computer));
                          });
}

bool GetShallUploadConfig::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    Login login(info);
    return ClientExchange(certificateFile, &kylclient::client::checkUploadConfig, login.object,
                          [&](const kylclient::_ns1__checkUploadConfigResponse& response) {
                              result->status = response.status;
                              // Only status 1 asks for an upload. Status 0, for example, gives
                              // false, as does any other number, and callers can still read the
                              // number itself.
                              result->shallUpload = response.status == 1;
                          });
}

bool GetComputerTokenFromPassword::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // The password goes in place of the token.
    std::string password = Copy(info.password), hash = Copy(info.computerHash);
    // These locals play the part of Login's members. Login is not used because it always sets the
    // token, whereas here the password is set and the token pointer is left alone.
    int computerId = info.computerId;
    kylclient::ns3__ClientLoginInfo login;
    login.client_id = info.clientId;
    login.client_password = &password;
    login.computer_id = &computerId;
    login.computer_hash = &hash;
    kylclient::ns3__GetComputerTokenFromPassword request;
    request.client_login = &login;
    return ClientExchange(certificateFile, &kylclient::client::GetComputerTokenFromPassword, request,
                          [&](const kylclient::_ns1__GetComputerTokenFromPasswordResponse& response) {
                              // With a status other than 0 the token in the record stays
                              // untouched, so callers must look at the status before they use it.
                              result->status = response.status;
                              // A success without a token never hands back the previous one.
                              if (response.status == 0)
                                  result->token = response.token != nullptr ? Text(*response.token) : MyString();
                          });
}

bool GetLastApplicationVersion::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    kylclient::ns3__LastApplicationVersionRequestType request;
    Login login(info);
    // The request itself derives from the login type, so the fields are filled straight into it.
    // `login` is still needed afterwards, as it owns the storage behind the pointers.
    login.Fill(request, info);
    FillVersion(request, info);
    request.application_id = info.applicationId;
    return ClientExchange(certificateFile, &kylclient::client::getLastApplicationVersion, request,
                          [&](const kylclient::ns3__LastApplicationVersionResult& response) {
                              // Which fields are refreshed depends on the status: 0 renews both
                              // the flag and the version, 1 only the flag, and any other value
                              // neither. After status 1, lastVersion is still what the record held
                              // before.
                              result->status = response.status;
                              // Absent values read as their defaults, never as the previous call's.
                              if (response.status == 0 || response.status == 1)
                                  result->shallResetGui = response.shall_reset_gui != nullptr && *response.shall_reset_gui;
                              if (response.status == 0)
                                  result->lastVersion = response.last_version != nullptr ? *response.last_version : 0;
                          });
}

bool GetNextPatch::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // Set ahead of the call, so that a failed exchange leaves status 2, version 0 and an empty
    // patch instead of the previous answer.
    result->status = 2;
    result->version = 0;
    result->patch = MyString();
    Login login(info);
    return ClientExchange(certificateFile, &kylclient::client::getNextPatch, login.object,
                          [&](const kylclient::_ns1__getNextPatchResponse& response) {
                              result->status = response.status;
                              // Version and patch are optional; one that is absent keeps the value
                              // set before the call. An answer with only a status gives version 0
                              // and an empty patch.
                              if (response.version != nullptr)
                                  result->version = *response.version;
                              if (response.patch != nullptr)
                                  result->patch = Text(*response.patch);
                          });
}

bool ListMails::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // Cleared before the call, so the mails are empty after a failed exchange; the admin rows
    // clear theirs only once an answer has come.
    result->mails.Clear();
    Login login(info);
    kylclient::ns3__listMailsRequest request;
    request.client_login = &login.object;
    request.type = Copy(info.type);
    return ClientExchange(certificateFile, &kylclient::client::listMails, request,
                          [&](const kylclient::_ns3__listMailsResponse& response) {
                              result->status = response.status;
                              for (const kylclient::ns3__InternalMailInfo* entry : response.mails) {
                                  // Null entries are skipped, so the list can be shorter than the
                                  // response's.
                                  if (entry == nullptr)
                                      continue;
                                  KylClient::MailInfo_t mail;
                                  // The id belongs to the outer entry, not to "info", so it is
                                  // known even when the texts are absent.
                                  mail.internalId = entry->internal_id;
                                  // An entry without "info" is listed with empty texts and the
                                  // default date.
                                  if (const kylclient::ns3__MailInfo* text = entry->info; text != nullptr) {
                                      mail.type = Text(text->type);
                                      mail.destinationReference = Text(text->destination_reference);
                                      mail.from = Text(text->from);
                                      mail.to = Text(text->to);
                                      mail.replyTo = Text(text->reply_to);
                                      mail.subject = Text(text->subject);
                                      mail.message = Text(text->message);
                                      // A send date that cannot be read raises and ends the whole
                                      // listing; the mails before it are already in the list.
                                      mail.sendDate = Date(text->send_date);
                                  }
                                  result->mails.AddElement(mail);
                              }
                          });
}

bool PublishWarning::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    return StatusCall(info, certificateFile, &kylclient::client::publishWarning, result,
                      [&](kylclient::ns3__publishWarningRequest& request) {
                          request.subject = Copy(info.subject);
                          request.content = Copy(info.content);
                      });
}

bool ResetGui::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    Login login(info);
    // The result here is a plain number, not a record with a status field, so StatusCall does not
    // fit.
    return ClientExchange(certificateFile, &kylclient::client::resetGui, login.object,
                          [&](const kylclient::_ns1__resetGuiResponse& response) { *result = Int32(response.status); });
}

bool SendDocumentByMail::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // The request takes these two by pointer. They are declared outside the builder because
    // StatusCall sends the request after the builder has returned; locals of the builder would be
    // gone by then.
    std::string fromName = Copy(info.fromName), returnAddress = Copy(info.returnAddress);
    return StatusCall(info, certificateFile, &kylclient::client::sendDocumentByMail, result,
                      [&](kylclient::ns3__sendDocumentByMail& request) {
                          // One element per recipient, in the order given; an empty list sends
                          // none.
                          for (uint32_t index = 0; index < info.to.GetSize(); ++index)
                              request.to.push_back(Copy(info.to.GetElement(index)));
                          request.subject = Copy(info.subject);
                          request.content = Copy(info.content);
                          request.document = Copy(info.document);
                          request.from_name = &fromName;
                          request.return_address = &returnAddress;
                      });
}

bool SetComputerVersion::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // The values a caller finds when the exchange fails. The debugLevel text is not reset, so it
    // counts only while hasDebugLevel is true.
    result->status = 0;
    result->hasDebugLevel = false;
    result->autoSendDebug = false;
    kylclient::ns3__ComputerVersion request;
    Login login(info);
    // As with the version query, the login fields go into the request itself and `login` stays
    // alive as their storage. The two fills touch different fields, so their order is free.
    login.Fill(request, info);
    FillVersion(request, info);
    return ClientExchange(certificateFile, &kylclient::client::setComputerVersion, request,
                          [&](const kylclient::_ns1__setComputerVersionResponse& response) {
                              result->status = response.status;
                              // The presence of the element is the information: an empty debug
                              // level still sets hasDebugLevel.
                              if (response.debug_level != nullptr) {
                                  MyException::Log("DEFAULT", MyException::ERROR, "do patch debug");
                                  result->hasDebugLevel = true;
                                  result->debugLevel = Text(*response.debug_level);
                              } else {
                                  MyException::Log("DEFAULT", MyException::ERROR, "dont patch debug");
                              }
                              // An absent element leaves the false set before the call.
                              if (response.auto_send_debug != nullptr)
                                  result->autoSendDebug = *response.auto_send_debug;
                          });
}

bool SuppressMail::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // The id is the one a listed mail carries as internalId.
    return StatusCall(info, certificateFile, &kylclient::client::suppressMail, result,
                      [&](kylclient::ns3__suppressMailRequest& request) { request.internal_id = info.internalId; });
}

bool UploadConfig::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // The builder sets only the config; StatusCall has already put the login in the request.
    return StatusCall(info, certificateFile, &kylclient::client::uploadConfig, result,
                      [&](kylclient::ns3__uploadConfigLoginRequest& request) { request.config = Copy(info.config); });
}

bool UploadInvalidZAzavavMessageInfo::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    return StatusCall(info, certificateFile, &kylclient::client::uploadInvalidZAzavavBoxMessage, result,
                      [&](kylclient::ns3__uploadInvalidZAzavavBoxMessageRequest& request) {
                          request.message_id = Copy(info.messageId);
                          request.content = Copy(info.content);
                      });
}

bool UploadInvalidGensInsResponse::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    return StatusCall(info, certificateFile, &kylclient::client::uploadInvalidGensInsResponse, result,
                      [&](kylclient::ns3__uploadInvalidGensInsResponse& request) { request.content = Copy(info.content); });
}

bool UploadInvalidRSW::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    return StatusCall(info, certificateFile, &kylclient::client::uploadInvalidRSW, result,
                      [&](kylclient::ns3__uploadInvalidRSW& request) {
                          // A number held by value, so it needs neither Copy nor storage outside
                          // the request.
                          request.page_id = info.pageId;
                          request.content = Copy(info.content);
                      });
}

bool UploadJVMError::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    return StatusCall(info, certificateFile, &kylclient::client::uploadJVMError, result,
                      [&](kylclient::ns3__uploadJVMErrorRequest& request) {
                          request.jvm_name = Copy(info.jvmName);
                          request.log_content = Copy(info.logContent);
                          request.error_content = Copy(info.errorContent);
                      });
}

// --- Public service: plain HTTP, no certificate file --------------------------------------

bool GetLastResource::Perform(const Info& info, const MyString&, Result* result)
{
    kylpublic::ns3__ResourceRequest request;
    // The resource request derives from the identification type, so the same helper fills its
    // common part; the lines after it add the resource's own fields.
    PublicIdentification identification(request, info);
    request.resource_name = Copy(info.resourceName);
    request.hash = Copy(info.hash);
    return Exchange(Service_t::Public, MyString(), &kylpublic::public_::getLastResource, request,
                    [&](const kylpublic::ns3__ResourceInfo& response) {
                        // When nothing is new, the mapping stops here and the data and certificate
                        // of the record stay as they were. Callers therefore test hasNew before
                        // they take the texts as an answer to this call.
                        result->hasNew = response.has_new;
                        if (!response.has_new)
                            return;
                        // What is new replaces the old texts entirely, absent elements included.
                        result->data = response.data != nullptr ? Text(*response.data) : MyString();
                        result->certificate = response.certificate != nullptr ? Text(*response.certificate) : MyString();
                    });
}

bool GetRootCertificate::Perform(const Info& info, const MyString&, Result* result)
{
    // The result is the certificate text itself; it is replaced only when the exchange succeeds.
    return CertificateCall(info, result, &kylpublic::public_::getRootCertificate);
}

bool GetServerCertificate::Perform(const Info& info, const MyString&, Result* result)
{
    return CertificateCall(info, result, &kylpublic::public_::getServerCertificate);
}

bool GetLastProgram::Perform(const Info& info, const MyString&, Result* result)
{
    kylpublic::ns3__OptionalClientInfo request;
    PublicIdentification identification(request, info);
    // The last argument asks SetUpCall for a long call; this is the only row that passes it.
    return Exchange(
        Service_t::Public, MyString(), &kylpublic::public_::getLastProgram, request,
        [&](const kylpublic::ns3__ProgramInfo& response) {
            // Same rule as for a resource: without something new, the url and the certificate keep
            // their former texts.
            result->hasNew = response.has_new;
            if (!response.has_new)
                return;
            result->url = response.url != nullptr ? Text(*response.url) : MyString();
            result->certificate = response.certificate != nullptr ? Text(*response.certificate) : MyString();
        },
        true);
}

// --- Admin service: lists replaced only after a successful exchange ------------------------

bool GetClients::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    // A named local, since the request stores its address and reads it during the exchange.
    kyladmin::ns3__AdminInfo credentials = Credentials(info);
    kyladmin::ns3__GetClientsRequest request;  // its own username and password stay empty
    request.admin_info = &credentials;
    return Exchange(Service_t::Admin, certificateFile, &kyladmin::admin::getClients, request,
                    [&](const kyladmin::ns3__Clients& response) {
                        // Cleared inside the mapping, so a failed exchange leaves the previous
                        // clients in place, and repeated calls do not add up.
                        result->clients.Clear();
                        for (const kyladmin::ns3__ClientData* client : response.client) {
                            // Null entries are passed over, as in the mail listing.
                            if (client == nullptr)
                                continue;
                            KylAdmin::ClientEntry_t entry;
                            entry.clientId = client->ClientID;
                            entry.login = Text(client->Login);
                            entry.name = Text(client->Name);
                            entry.email = Text(client->EMail);
                            entry.application = Text(client->Application);
                            result->clients.AddElement(entry);
                        }
                    });
}

bool GetInvalidZAzavavboxMessages::Perform(const Info& info, const MyString& certificateFile, Result* result)
{
    kyladmin::ns3__AdminInfo credentials = Credentials(info);
    kyladmin::_ns3__GetInvalidZAzavavboxMessages request;
    request.admin_info = &credentials;
    return Exchange(Service_t::Admin, certificateFile, &kyladmin::admin::GetInvalidZAzavavboxMessages, request,
                    [&](const kyladmin::_ns3__GetInvalidZAzavavboxMessagesResponse& response) {
                        // The three lists are replaced one after the other, each in the order of
                        // the response. Each gets as many entries as the response has for it, and
                        // nothing here ties their lengths together.
                        result->messages.Clear();
                        for (const std::string& message : response.message)
                            result->messages.AddElement(Text(message));
                        result->from.Clear();
                        for (const std::string& from : response.from)
                            result->from.AddElement(Text(from));
                        // Dates come last, and one that cannot be read raises out of the loop. By
                        // then the messages and senders are the new ones, while the dates stop
                        // before the unreadable one.
                        result->dates.Clear();
                        for (const std::string& date : response.date)
                            result->dates.AddElement(Date(date));
                    });
}

}  // namespace KylSoap::Calls
