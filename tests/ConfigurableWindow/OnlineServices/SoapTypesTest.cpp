// The generated classes and their registry: defaults, copies, derived classes chosen by
// xsi:type, arrays, deletion by type.
#include "tests/ConfigurableWindow/OnlineServices/SoapTestSupport.h"

#include "kylclientH.h"

#include <gtest/gtest.h>

#include <memory>

using KylSoap::Service_t;
using SoapTest::Context;
using namespace kylclient;

namespace {

class SoapTypesTest : public ::testing::Test {
protected:
    void SetUp() override { KylSoap::UseSettings(SoapTest::TestSettings()); }
};

TEST_F(SoapTypesTest, DefaultsAndTheContextBackPointer)
{
    Context context(Service_t::Client);
    ns3__OnlineServiceInfo info;
    EXPECT_EQ(nullptr, info.soap);
    EXPECT_EQ(0, info.status);
    EXPECT_EQ(nullptr, info.login);
    EXPECT_TRUE(info.computers.empty());

    // soap_default forgets what the pointers referred to and leaves it alone.
    ns3__ComputerInfo computer;
    computer.name = "pc";
    std::string login = "user";
    info.status = 3;
    info.login = &login;
    info.computers.push_back(&computer);
    info.soap_default(context.soap);
    EXPECT_EQ(context.soap, info.soap);
    EXPECT_EQ(0, info.status);
    EXPECT_EQ(nullptr, info.login);
    EXPECT_TRUE(info.computers.empty());
    EXPECT_EQ("user", login);
    EXPECT_EQ("pc", computer.name);

    // Classes without members still bind to their context.
    ns1__ResetGuiParam empty;
    empty.soap_default(context.soap);
    EXPECT_EQ(context.soap, empty.soap);
}

TEST_F(SoapTypesTest, DerivedObjectThroughItsBase)
{
    Context context(Service_t::Client);
    std::unique_ptr<ns3__ClientLoginInfo> login = std::make_unique<ns3__LastApplicationVersionRequestType>();
    auto& derived = static_cast<ns3__LastApplicationVersionRequestType&>(*login);
    derived.client_id = 4;
    derived.computer_git = std::string(200, 'g');  // released through the base pointer (ASan checks)
    derived.application_id = 9;
    EXPECT_EQ(SOAP_TYPE_kylclient_ns3__LastApplicationVersionRequestType, login->soap_type());
    login->soap_default(context.soap);
    EXPECT_EQ(0, derived.client_id);
    EXPECT_EQ("", derived.computer_git);
    EXPECT_EQ(0, derived.application_id);
    EXPECT_EQ(context.soap, derived.soap);
}

TEST_F(SoapTypesTest, CopiesShareTheirPointersAndCopyTheirValues)
{
    Context context(Service_t::Client);
    ns3__ClientLoginInfo login;
    ns3__sendDocumentByMail source;
    source.soap_default(context.soap);
    source.client_login = &login;
    source.to = {"a", "b"};
    source.subject = "s";
    ns3__sendDocumentByMail copy = source;
    EXPECT_EQ(&login, copy.client_login);
    EXPECT_EQ(context.soap, copy.soap);
    source.to.clear();
    source.subject = "t";
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), copy.to);
    EXPECT_EQ("s", copy.subject);
}

TEST_F(SoapTypesTest, InstantiationChoosesTheDerivedClassNamedByXsiType)
{
    struct Case_t {
        const char* type;
        long expected;
        size_t size;
    };
    const Case_t cases[] = {
        {"ns3:ComputerVersion", SOAP_TYPE_kylclient_ns3__ComputerVersion, sizeof(ns3__ComputerVersion)},
        {"ns3:LastApplicationVersionRequestType", SOAP_TYPE_kylclient_ns3__LastApplicationVersionRequestType,
         sizeof(ns3__LastApplicationVersionRequestType)},
        {"ns3:MailInfo", SOAP_TYPE_kylclient_ns3__ClientLoginInfo, sizeof(ns3__ClientLoginInfo)},
        {nullptr, SOAP_TYPE_kylclient_ns3__ClientLoginInfo, sizeof(ns3__ClientLoginInfo)},
    };
    for (const Case_t& test : cases) {
        SCOPED_TRACE(test.type != nullptr ? test.type : "(none)");
        Context context(Service_t::Client);
        // Type names are matched through the prefixes in scope, as while reading.
        soap_set_local_namespaces(context.soap);
        soap_push_namespace(context.soap, "ns3", "urn:test:common");
        size_t size = 0;
        ns3__ClientLoginInfo* object = soap_instantiate_ns3__ClientLoginInfo(context.soap, -1, test.type, nullptr, &size);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(test.expected, object->soap_type());
        EXPECT_EQ(test.size, size);
        EXPECT_EQ(context.soap, object->soap);
        ASSERT_NE(nullptr, context.soap->clist);
        EXPECT_EQ(test.expected, context.soap->clist->type);
        EXPECT_EQ(-1, context.soap->clist->size);
    }
    Context context(Service_t::Client);
    soap_set_local_namespaces(context.soap);
    soap_push_namespace(context.soap, "ns3", "urn:test:common");
    ns3__AdminInfo* admin = soap_instantiate_ns3__AdminInfo(context.soap, -1, "ns3:GetClientsRequest", nullptr, nullptr);
    ASSERT_NE(nullptr, admin);
    EXPECT_EQ(SOAP_TYPE_kylclient_ns3__GetClientsRequest, admin->soap_type());
}

TEST_F(SoapTypesTest, ArraysAndDeletionByType)
{
    Context context(Service_t::Client);
    size_t size = 0;
    ns3__ClientInfo* array = soap_instantiate_ns3__ClientInfo(context.soap, 3, nullptr, nullptr, &size);
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(3 * sizeof(ns3__ClientInfo), size);
    EXPECT_EQ(3, context.soap->clist->size);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(context.soap, array[index].soap);
    ASSERT_NE(nullptr, soap_instantiate_ns3__ClientInfo(context.soap, 0, nullptr, nullptr, &size));
    EXPECT_EQ(0u, size);

    // A date is a string in the registry.
    void* date = kylclient_instantiate(context.soap, SOAP_TYPE_kylclient_xsd__date, nullptr, nullptr, &size);
    ASSERT_NE(nullptr, date);
    EXPECT_EQ("", *static_cast<std::string*>(date));

    // Deletion skips an entry without an object and refuses a type it does not know.
    soap_clist empty{nullptr, nullptr, SOAP_TYPE_kylclient_ns3__ClientInfo, -1, kylclient_fdelete};
    EXPECT_EQ(SOAP_OK, kylclient_fdelete(context.soap, &empty));
    int unknownObject = 0;
    soap_clist unknown{nullptr, &unknownObject, 123456, -1, kylclient_fdelete};
    EXPECT_EQ(SOAP_ERR, kylclient_fdelete(context.soap, &unknown));
    EXPECT_STREQ("true", soap_bool2s(context.soap, true));
    EXPECT_STREQ("false", soap_bool2s(context.soap, false));
    // The context's clean-up releases every registered object (LeakSanitizer checks it).
}

}  // namespace
