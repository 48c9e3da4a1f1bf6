// Reading responses (and, through the dispatch, other elements) from string streams: the
// edge cases of the readers, of skipping and of independent elements, in the runtime's
// default modes.
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"

#include "kyladminH.h"
#include "kylclientH.h"

#include <gtest/gtest.h>

#include <functional>

using KylSoap::Service_t;
using SoapTest::ClientResponse;
using SoapTest::Context;

namespace {

class SoapReadingTest : public ::testing::Test {
protected:
    void SetUp() override { KylSoap::UseSettings(SoapTest::TestSettings()); }
};

// Reads one element the way the call stubs read a response: envelope, body, the element
// through soap_get, then the end of body and envelope.
template <class T>
int ReadElement(Context& context, T& object, const char* tag, const std::string& xml)
{
    struct soap* soap = context.soap;
    context.ReadFrom(xml);
    object.soap_default(soap);
    if (soap_begin_recv(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap) || soap_body_begin_in(soap))
        return soap->error;
    object.soap_get(soap, tag, nullptr);
    if (soap->error)
        return soap->error;
    if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap))
        return soap->error;
    return SOAP_OK;
}

struct PatchCase_t {
    const char* name;
    std::string children;  // inside "ns1:getNextPatchResponse"
    int code;
    int status;
    const int* version;  // null: absent
    const char* patch;   // null: absent
};

TEST_F(SoapReadingTest, ClassReaderTakesChildrenInAnyOrderOnceEachAndSkipsTheUnknown)
{
    static const int twelve = 12, five = 5;
    const PatchCase_t cases[] = {
        {"schema order", "<status>3</status><version>12</version><patch>p</patch>", SOAP_OK, 3, &twelve, "p"},
        {"reverse order", "<patch>p</patch><version>12</version><status>3</status>", SOAP_OK, 3, &twelve, "p"},
        {"first of a doubled member kept", "<status>1</status><status>2</status>", SOAP_OK, 1, nullptr, nullptr},
        {"unknown subtree skipped", "<status>1</status><x a=\"b\"><y><z>t</z></y>text</x><version>5</version>", SOAP_OK,
         1, &five, nullptr},
        // 2.8 matches an unqualified member name only against unqualified children.
        {"prefixed child is another element", "<ns1:status>4</ns1:status>", SOAP_OK, 0, nullptr, nullptr},
        {"absent members keep their defaults", "", SOAP_OK, 0, nullptr, nullptr},
        {"nil leaves the pointer null", "<patch xsi:nil=\"true\"/>", SOAP_OK, 0, nullptr, nullptr},
        {"empty element gives an empty text", "<patch></patch>", SOAP_OK, 0, nullptr, ""},
        {"empty-element tag gives an empty text", "<patch/>", SOAP_OK, 0, nullptr, ""},
        {"blanks around a number", "<version> 12 </version>", SOAP_OK, 0, &twelve, nullptr},
        {"characters after a number", "<version>12a</version>", SOAP_TYPE, 0, nullptr, nullptr},
        {"int with another xsi:type", "<version xsi:type=\"xsd:string\">12</version>", SOAP_TYPE, 0, nullptr, nullptr},
        {"int past 32 bits", "<version>2147483648</version>", SOAP_TYPE, 0, nullptr, nullptr},
        {"mustUnderstand child", "<x SOAP-ENV:mustUnderstand=\"1\">t</x>", SOAP_MUSTUNDERSTAND, 0, nullptr, nullptr},
        {"child in the envelope namespace", "<SOAP-ENV:x>t</SOAP-ENV:x>", SOAP_TAG_MISMATCH, 0, nullptr, nullptr},
        // Outside strict mode 2.8 does not compare the name of an end tag.
        {"end tag of another name", "<status>1</statu>", SOAP_OK, 1, nullptr, nullptr},
        {"malformed end tag", "<status>1</status</ns1:getNextPatchResponse>", SOAP_SYNTAX_ERROR, 1, nullptr, nullptr},
    };
    for (const PatchCase_t& test : cases) {
        SCOPED_TRACE(test.name);
        Context context(Service_t::Client);
        kylclient::_ns1__getNextPatchResponse response;
        const int code = ReadElement(context, response, "ns1:getNextPatchResponse",
                                     ClientResponse("<ns1:getNextPatchResponse>" + test.children + "</ns1:getNextPatchResponse>"));
        EXPECT_EQ(test.code, code);
        if (code != SOAP_OK && test.code != SOAP_SYNTAX_ERROR)
            continue;
        EXPECT_EQ(test.status, response.status);
        ASSERT_EQ(test.version != nullptr, response.version != nullptr);
        if (test.version != nullptr) {
            EXPECT_EQ(*test.version, *response.version);
        }
        ASSERT_EQ(test.patch != nullptr, response.patch != nullptr);
        if (test.patch != nullptr) {
            EXPECT_EQ(test.patch, *response.patch);
        }
    }
}

TEST_F(SoapReadingTest, BooleanTexts)
{
    struct Case_t {
        const char* text;
        int code;
        bool value;
    };
    // "" and "+1" are the runtime's choice (2.8: SOAP_EMPTY and true), pinned here.
    const Case_t cases[] = {
        {"true", SOAP_OK, true}, {"false", SOAP_OK, false}, {"1", SOAP_OK, true},   {"0", SOAP_OK, false},
        {" true ", SOAP_OK, true}, {"", SOAP_EMPTY, false},    {"+1", SOAP_OK, true},  {"TRUE", SOAP_TYPE, false},
        {"yes", SOAP_TYPE, false}, {"2", SOAP_TYPE, false}, {"-1", SOAP_TYPE, false},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(std::string("\"") + test.text + "\"");
        Context context(Service_t::Client);
        kylclient::_ns1__setComputerVersionResponse response;
        const int code = ReadElement(context, response, "ns1:setComputerVersionResponse",
                                     ClientResponse(std::string("<ns1:setComputerVersionResponse><status>0</status><auto_send_debug>") +
                                                    test.text + "</auto_send_debug></ns1:setComputerVersionResponse>"));
        EXPECT_EQ(test.code, code);
        if (code == SOAP_OK) {
            ASSERT_NE(nullptr, response.auto_send_debug);
            EXPECT_EQ(test.value, *response.auto_send_debug);
        }
    }
}

TEST_F(SoapReadingTest, TextArrivesOneBytePerCharacter)
{
    struct Case_t {
        const char* name;
        std::string wire;      // UTF-8 on the wire
        std::string expected;  // the bytes of the string member
    };
    const Case_t cases[] = {
        {"escapes", "a&amp;b&lt;c&gt;d&#xD;&#xA;e", "a&b<c>d\r\ne"},
        {"Latin-1 character", "\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},
        // Above U+00FF the runtime's default string mode keeps the low byte (2.8), pinned.
        {"character above U+00FF", "\xE2\x82\xAC", "\xAC"},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.name);
        Context context(Service_t::Client);
        kylclient::_ns1__getNextPatchResponse response;
        ASSERT_EQ(SOAP_OK, ReadElement(context, response, "ns1:getNextPatchResponse",
                                       ClientResponse("<ns1:getNextPatchResponse><patch>" + test.wire +
                                                      "</patch></ns1:getNextPatchResponse>")));
        ASSERT_NE(nullptr, response.patch);
        EXPECT_EQ(test.expected, *response.patch);
    }
}

TEST_F(SoapReadingTest, VectorsCollectEveryRunAndKeepNilEntries)
{
    {
        Context context(Service_t::Client);
        kylclient::_ns1__applyPatchesResponse response;
        ASSERT_EQ(SOAP_OK, ReadElement(context, response, "ns1:applyPatchesResponse",
                                       ClientResponse("<ns1:applyPatchesResponse><locked_computers>a</locked_computers>"
                                                      "<status>1</status><locked_computers>b</locked_computers>"
                                                      "<locked_computers>c</locked_computers></ns1:applyPatchesResponse>")));
        EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), response.locked_computers);
    }
    {
        Context context(Service_t::Client);
        kylclient::_ns3__listMailsResponse response;
        ASSERT_EQ(SOAP_OK,
                  ReadElement(context, response, "ns3:listMailsResponse",
                              ClientResponse("<ns3:listMailsResponse><ns3:status>0</ns3:status>"
                                             "<ns3:mails><ns3:info><ns3:subject>one</ns3:subject></ns3:info>"
                                             "<ns3:internal_id>1</ns3:internal_id></ns3:mails>"
                                             "<ns3:mails xsi:nil=\"true\"/>"
                                             "<ns3:mails><ns3:internal_id>3</ns3:internal_id></ns3:mails>"
                                             "</ns3:listMailsResponse>")));
        ASSERT_EQ(3u, response.mails.size());
        ASSERT_NE(nullptr, response.mails[0]);
        ASSERT_NE(nullptr, response.mails[0]->info);
        EXPECT_EQ("one", response.mails[0]->info->subject);
        // A mail without "ns3:send_date" reads with an empty date text.
        EXPECT_EQ("", response.mails[0]->info->send_date);
        EXPECT_EQ(nullptr, response.mails[1]);
        ASSERT_NE(nullptr, response.mails[2]);
        EXPECT_EQ(3, response.mails[2]->internal_id);
        // A mail without its "ns3:info" keeps a null pointer.
        EXPECT_EQ(nullptr, response.mails[2]->info);
    }
    {
        Context context(Service_t::Admin);
        kyladmin::_ns3__GetInvalidZAzavavboxMessagesResponse response;
        ASSERT_EQ(SOAP_OK,
                  ReadElement(context, response, "ns3:GetInvalidZAzavavboxMessagesResponse",
                              ClientResponse("<ns3:GetInvalidZAzavavboxMessagesResponse><ns3:message>m1</ns3:message>"
                                             "<ns3:from>f1</ns3:from><ns3:date>2026-13-01</ns3:date>"
                                             "<ns3:message>m2</ns3:message><ns3:message>m3</ns3:message>"
                                             "</ns3:GetInvalidZAzavavboxMessagesResponse>")));
        EXPECT_EQ((std::vector<std::string>{"m1", "m2", "m3"}), response.message);
        EXPECT_EQ((std::vector<std::string>{"f1"}), response.from);
        // A date is kept as received, thirteenth month included.
        EXPECT_EQ((std::vector<std::string>{"2026-13-01"}), response.date);
    }
}

TEST_F(SoapReadingTest, DerivedClassChosenByXsiTypeOnlyWhereTheReaderCreatesTheObject)
{
    Context context(Service_t::Client);
    kylclient::ns3__GetComputerTokenFromPassword request;
    // Another prefix bound to the common namespace names the derived type too; eleven
    // identifiers are accepted outside strict mode.
    std::string identifiers;
    for (int number = 0; number < 11; ++number)
        identifiers += "<ns3:id>i" + std::to_string(number) + "</ns3:id>";
    ASSERT_EQ(SOAP_OK,
              ReadElement(context, request, "ns3:GetComputerTokenFromPassword",
                          ClientResponse("<ns3:GetComputerTokenFromPassword xmlns:other=\"urn:test:common\">"
                                         "<ns3:client_login xsi:type=\"other:LastApplicationVersionRequestType\">"
                                         "<ns3:computer_git>g</ns3:computer_git><ns3:client_id>7</ns3:client_id>"
                                         "<ns3:application_id>9</ns3:application_id>"
                                         "<ns3:computer_identifiers>" + identifiers + "</ns3:computer_identifiers>"
                                         "</ns3:client_login></ns3:GetComputerTokenFromPassword>")));
    ASSERT_NE(nullptr, request.client_login);
    auto* derived = dynamic_cast<kylclient::ns3__LastApplicationVersionRequestType*>(request.client_login);
    ASSERT_NE(nullptr, derived);
    EXPECT_EQ(7, derived->client_id);
    EXPECT_EQ("g", derived->computer_git);
    EXPECT_EQ(9, derived->application_id);
    ASSERT_NE(nullptr, derived->computer_identifiers);
    EXPECT_EQ(11u, derived->computer_identifiers->id.size());

    // The response element itself is read as the response class whatever its xsi:type says.
    kylclient::ns3__LastApplicationVersionResult result;
    ASSERT_EQ(SOAP_OK, ReadElement(context, result, "ns3:GetLastApplicationVersionResult",
                                   ClientResponse("<ns3:GetLastApplicationVersionResult xsi:type=\"ns3:ComputerVersion\">"
                                                  "<ns3:status>1</ns3:status><ns3:computer_git>x</ns3:computer_git>"
                                                  "</ns3:GetLastApplicationVersionResult>")));
    EXPECT_EQ(1, result.status);

    // An xsi:type naming no derived class reads the declared class.
    kylclient::ns3__GetComputerTokenFromPassword plain;
    ASSERT_EQ(SOAP_OK, ReadElement(context, plain, "ns3:GetComputerTokenFromPassword",
                                   ClientResponse("<ns3:GetComputerTokenFromPassword><ns3:client_login xsi:type=\"ns3:MailInfo\">"
                                                  "<ns3:client_id>8</ns3:client_id></ns3:client_login>"
                                                  "</ns3:GetComputerTokenFromPassword>")));
    ASSERT_NE(nullptr, plain.client_login);
    EXPECT_EQ(nullptr, dynamic_cast<kylclient::ns3__ComputerVersion*>(plain.client_login));
    EXPECT_EQ(8, plain.client_login->client_id);
}

struct BodyCase_t {
    const char* name;
    std::string body;  // the whole Body content
    int code;
    const char* patch;  // expected text of "patch", null for none
};

TEST_F(SoapReadingTest, IndependentElementsAfterTheResponse)
{
    const BodyCase_t cases[] = {
        {"only the response", "<ns1:getNextPatchResponse><status>0</status></ns1:getNextPatchResponse>", SOAP_OK, nullptr},
        {"reference resolved by an element after the response",
         "<ns1:getNextPatchResponse><status>0</status><patch href=\"#p1\"/></ns1:getNextPatchResponse>"
         "<text id=\"p1\" xsi:type=\"xsd:string\">late</text>",
         SOAP_OK, "late"},
        {"known type name after the response",
         "<ns1:getNextPatchResponse><status>0</status></ns1:getNextPatchResponse><x xsi:type=\"ns3:MailInfo\"/>", SOAP_OK,
         nullptr},
        {"known element name after the response",
         "<ns1:getNextPatchResponse><status>0</status></ns1:getNextPatchResponse><ns1:getNextPatch><in>i</in></ns1:getNextPatch>",
         SOAP_OK, nullptr},
        {"token element read through the dispatch",
         "<ns1:getNextPatchResponse><status>0</status></ns1:getNextPatchResponse>"
         "<ns1:GetComputerToken><ClientLogin>c</ClientLogin></ns1:GetComputerToken>",
         SOAP_OK, nullptr},
        {"unknown element after the response",
         "<ns1:getNextPatchResponse><status>0</status></ns1:getNextPatchResponse><unknown><x/></unknown>",
         SOAP_TAG_MISMATCH, nullptr},
        {"another element before the response",
         "<ns1:addMailResponse><status>0</status></ns1:addMailResponse>"
         "<ns1:getNextPatchResponse><status>0</status></ns1:getNextPatchResponse>",
         SOAP_TAG_MISMATCH, nullptr},
    };
    for (const BodyCase_t& test : cases) {
        SCOPED_TRACE(test.name);
        Context context(Service_t::Client);
        kylclient::_ns1__getNextPatchResponse response;
        EXPECT_EQ(test.code, ReadElement(context, response, "ns1:getNextPatchResponse", ClientResponse(test.body)));
        if (test.code == SOAP_OK) {
            ASSERT_EQ(test.patch != nullptr, response.patch != nullptr);
            if (test.patch != nullptr) {
                EXPECT_EQ(test.patch, *response.patch);
            }
        }
    }
}

TEST_F(SoapReadingTest, NoIndependentElementIsReadUnderSoap12)
{
    Context context(Service_t::Client);
    kylclient::_ns1__getNextPatchResponse response;
    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:test:client\">"
        "<env:Body><ns1:getNextPatchResponse><status>5</status></ns1:getNextPatchResponse><unknown/></env:Body></env:Envelope>";
    context.ReadFrom(envelope);
    response.soap_default(context.soap);
    ASSERT_EQ(SOAP_OK, soap_begin_recv(context.soap) || soap_envelope_begin_in(context.soap) ||
                           soap_recv_header(context.soap) || soap_body_begin_in(context.soap));
    EXPECT_EQ(2, context.soap->version);
    EXPECT_NE(nullptr, response.soap_get(context.soap, "ns1:getNextPatchResponse", nullptr));
    EXPECT_EQ(SOAP_OK, context.soap->error);
    EXPECT_EQ(5, response.status);
}

TEST_F(SoapReadingTest, BadInputGivesAnErrorCode)
{
    const std::string whole = ClientResponse(
        "<ns3:listMailsResponse><ns3:status>0</ns3:status><ns3:mails><ns3:info><ns3:subject>s</ns3:subject>"
        "</ns3:info><ns3:internal_id>1</ns3:internal_id></ns3:mails></ns3:listMailsResponse>");
    // Every cut of a valid response fails cleanly (the sanitizers watch the rest).
    for (size_t length = 0; length + 1 < whole.size(); length += 7) {
        SCOPED_TRACE(length);
        Context context(Service_t::Client);
        kylclient::_ns3__listMailsResponse response;
        EXPECT_NE(SOAP_OK, ReadElement(context, response, "ns3:listMailsResponse", whole.substr(0, length)));
    }
    const char* garbled[] = {"not xml at all", "<a><b></a></b>", "<?xml version=\"1.0\"?><SOAP-ENV:Envelope>",
                             "\x01\x02\xff\xfe<<<>>>&&&;"};
    for (const char* text : garbled) {
        Context context(Service_t::Client);
        kylclient::_ns3__listMailsResponse response;
        EXPECT_NE(SOAP_OK, ReadElement(context, response, "ns3:listMailsResponse", text));
    }
}

TEST_F(SoapReadingTest, DefaultResetsAReadResponseAndTheContextOwnsWhatReadingCreated)
{
    Context context(Service_t::Client);
    kylclient::_ns1__getNextPatchResponse response;
    ASSERT_EQ(SOAP_OK, ReadElement(context, response, "ns1:getNextPatchResponse",
                                   ClientResponse("<ns1:getNextPatchResponse><status>1</status><version>2</version>"
                                                  "<patch>p</patch></ns1:getNextPatchResponse>")));
    std::string* patch = response.patch;
    response.soap_default(context.soap);
    EXPECT_EQ(0, response.status);
    EXPECT_EQ(nullptr, response.version);
    EXPECT_EQ(nullptr, response.patch);
    EXPECT_EQ(context.soap, response.soap);
    // Still owned by the context, released by its clean-up (LeakSanitizer checks it).
    EXPECT_EQ("p", *patch);

    kylclient::_ns1__getNextPatchResponse fresh;
    EXPECT_EQ(nullptr, fresh.soap);
    EXPECT_EQ(nullptr, fresh.patch);
}

// The program never uses strict mode; these cases only show that the schema's occurrences
// are declared.
TEST_F(SoapReadingTest, OccurrencesAreCheckedInStrictModeOnly)
{
    std::string ten, eleven;
    for (int number = 0; number < 11; ++number)
        (number < 10 ? ten : eleven) += "<ns3:id>i</ns3:id>";
    eleven = ten + eleven;
    struct Case_t {
        const char* name;
        std::string login;  // children of "ns3:client_login"
        int strictCode;
    };
    const Case_t cases[] = {
        {"ten identifiers", "<ns3:client_id>1</ns3:client_id><ns3:computer_identifiers>" + ten + "</ns3:computer_identifiers>",
         SOAP_OK},
        {"eleven identifiers", "<ns3:client_id>1</ns3:client_id><ns3:computer_identifiers>" + eleven + "</ns3:computer_identifiers>",
         SOAP_OCCURS},
        {"no identifier", "<ns3:client_id>1</ns3:client_id><ns3:computer_identifiers></ns3:computer_identifiers>", SOAP_OCCURS},
        {"required member missing", "<ns3:computer_hash>h</ns3:computer_hash>", SOAP_OCCURS},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string xml = ClientResponse("<ns3:GetComputerTokenFromPassword><ns3:client_login>" + test.login +
                                               "</ns3:client_login></ns3:GetComputerTokenFromPassword>");
        for (bool strict : {false, true}) {
            Context context(Service_t::Client);
            if (strict)
                soap_set_imode(context.soap, SOAP_XML_STRICT);
            kylclient::ns3__GetComputerTokenFromPassword request;
            EXPECT_EQ(strict ? test.strictCode : SOAP_OK,
                      ReadElement(context, request, "ns3:GetComputerTokenFromPassword", xml));
        }
    }
}

}  // namespace
