/*
 * Runs real Communication channels over loopback against a scripted SyncTestServer and checks wire
 * bytes, error texts and timing. A test hands the server a script, opens the channel with Open()
 * and drives it while the script plays the other side on two connections: FromClient() carries
 * what the client sends, ToClient() what it receives. Scripts leave their findings in captured
 * variables, which the test reads after server.Finish(), expected to return an empty text. Most
 * scripts end in UntilClientLeaves(), so the channel is closed or destroyed before Finish() is
 * called.
 */
#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"

#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/ConfigurationManager.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/SyncChannelTestSupport.h"

using namespace SyncTest;

namespace {

using CommunicationError = Communication::CommunicationError;

// Settings other than the read time-out keep the values a new Settings_t has, so a test changes
// one thing at a time.
Communication::Settings_t WithTimeout(uint32_t milliseconds)
{
    Communication::Settings_t settings;
    settings.readTimeoutMilliseconds = milliseconds;
    return settings;
}

// The default of ten seconds is far above what loopback traffic needs, so a test that passes no
// settings is not about time-outs. The trust file makes EnterSSL() accept the Trusted()
// certificate and refuse the Untrusted() one.
std::unique_ptr<Communication> Open(const SyncTestServer& server,
                                    const Communication::Settings_t& settings = WithTimeout(10000))
{
    return std::make_unique<Communication>("127.0.0.1", server.Port(), MyString("%s", TrustFile().c_str()),
                                           settings);
}

// Takes whatever the client still sends until it closes.
void UntilClientLeaves(Session& session)
{
    // Goes round while data keeps coming. A close ends the loop, but so does a client that stays
    // silent for the whole default time-out, so returning does not prove that the client closed.
    while (session.FromClient().WaitForEnd(ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS) ==
           ServerConnection::End::kData) {
    }
}

// --- Connection set-up ----------------------------------------------------------------------

// The client echoes the server's 65 challenge bytes exactly, the last one too when it is not
// a zero byte.
TEST(ChannelSetUp, EchoesTheChallengeByteForByte)
{
    SetUpOptions options;
    // 32 + 32 + 1 = 65 bytes. The final "Z" stands where a terminator would, so a client that sent
    // a zero byte of its own there, instead of the one received, would fail the comparison.
    options.challenge = std::string(32, 'a') + std::string(32, '7') + "Z";
    SyncTestServer server(UntilClientLeaves, options);
    // The constructor performs the whole set-up, echo included. Dropping the channel straight away
    // closes the connections, which lets the script's wait end.
    Open(server).reset();
    EXPECT_EQ(server.Finish(), "");
    EXPECT_TRUE(server.SecondConnectionOpened());
    EXPECT_TRUE(server.EchoMatched());
}

// One way for the set-up to go wrong. The length a correct server announces is 64, although 65
// challenge bytes travel, so the cases that fail elsewhere announce 64 and thereby get past the
// length check.
struct SetUpCase {
    const char* name;
    SetUpOptions::Stop stop;
    uint32_t announcedLength;
    bool announceClosedPort;
    const char* description;
};

// googletest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

class ChannelSetUpFailure : public ::testing::TestWithParam<SetUpCase> {};

// Every way the set-up can fail ends the construction with CommunicationError ("ctor", ...);
// a wrong length is refused before the second connection is opened.
TEST_P(ChannelSetUpFailure, RaisesCommunicationError)
{
    const SetUpCase& c = GetParam();
    SetUpOptions options;
    options.stop = c.stop;
    options.announcedLength = c.announcedLength;
    options.announceClosedPort = c.announceClosedPort;
    SyncTestServer server(UntilClientLeaves, options);
    const auto start = std::chrono::steady_clock::now();
    try {
        // With 400 ms the silent server is given up by the read time-out. The bound of 5000 ms
        // below then holds for this case as well as for those where the server closes.
        Open(server, WithTimeout(400));
        ADD_FAILURE() << "no exception";
    } catch (const CommunicationError& error) {
        // The quotation marks are part of the class name that CommunicationError carries. Plain
        // refusals of the channel give Communication without them, as the mode and TLS tests
        // expect, so the two forms must not be unified in one place alone.
        EXPECT_STREQ(error.GetClassName().GetCString(), "\"Communication\"");
        EXPECT_STREQ(error.GetFunctionName().GetCString(), "ctor");
        EXPECT_STREQ(error.GetDescription().GetCString(), c.description);
    }
    EXPECT_LT(ElapsedMilliseconds(start), 5000);
    EXPECT_EQ(server.Finish(), "");
    // Holds for the closed second port too: there the client tries to connect, but nobody accepts.
    EXPECT_FALSE(server.SecondConnectionOpened());
}

// The descriptions name the first item the client failed to read, in the order the set-up sends
// them: port id, connection id, length, challenge. Lengths 63 and 65 sit on either side of the
// accepted 64, so an off-by-one in the check shows in one of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelSetUpFailure,
    ::testing::Values(
        SetUpCase{"Length63", SetUpOptions::Stop::kNone, 63, false, "invalid challenge string size"},
        SetUpCase{"Length65", SetUpOptions::Stop::kNone, 65, false, "invalid challenge string size"},
        SetUpCase{"ClosedAtOnce", SetUpOptions::Stop::kBeforePortId, 64, false, "Could not read challenge port id"},
        SetUpCase{"SilentServer", SetUpOptions::Stop::kSilent, 64, false, "Could not read challenge port id"},
        SetUpCase{"ClosedAfterPortId", SetUpOptions::Stop::kAfterPortId, 64, false,
                  "Could not read challenge connection id"},
        SetUpCase{"ClosedAfterConnectionId", SetUpOptions::Stop::kAfterConnectionId, 64, false,
                  "Could not read challenge string size"},
        SetUpCase{"ClosedAfterLength", SetUpOptions::Stop::kAfterLength, 64, false,
                  "Could not read challenge string content"},
        SetUpCase{"ClosedMidChallenge", SetUpOptions::Stop::kMidChallenge, 64, false,
                  "Could not read challenge string content"},
        SetUpCase{"SecondPortClosed", SetUpOptions::Stop::kNone, 64, true, "Could not connect"}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.name); });

TEST(ChannelSetUp, NoServerListening)
{
    uint16_t port;
    {
        // Binding a listener and letting it go yields a port number that was free a moment ago, so
        // the connection attempt is refused rather than left waiting. The inner scope closes the
        // listener before the channel is built.
        Listener closed;
        port = closed.Port();
    }
    ExpectRaises<CommunicationError>(
        [&] { Communication("127.0.0.1", port, MyString("%s", TrustFile().c_str()), WithTimeout(2000)); }, "ctor",
        "Could not connect");
}

// --- Value forms ------------------------------------------------------------------------------

struct WriteCase {
    // Names the value form in the failure message, since the cases share one connection and one
    // test.
    const char* name;
    // Must send as many bytes as the expected form has. The server cuts the stream by those sizes,
    // so one surplus or missing byte also shifts the cases that follow.
    std::function<void(Communication&)> write;
    std::string bytes;
};

// Each operator<< puts exactly the bytes of its wire form on the outgoing connection.
TEST(ChannelValues, WrittenForms)
{
    // 5000 is 0x1388, hence the length bytes 0x88, 0x13, 0, 0 in the expected form below.
    const std::string longText(5000, 'q');
    // Integers travel with the low byte first, negative ones in two's complement: -2 as int16 is
    // 0xFFFE and goes out as FE FF. A text is a four-byte length without the terminator, then its
    // bytes, then one zero byte, so "abc" takes 4 + 3 + 1 = 8 bytes and an empty text 5.
    const std::vector<WriteCase> cases = {
        {"char", [](Communication& c) { c << 'A'; }, Bytes({0x41})},
        {"unsigned char", [](Communication& c) { c << static_cast<unsigned char>(0xFE); }, Bytes({0xFE})},
        {"int16", [](Communication& c) { c << static_cast<int16_t>(-2); }, Bytes({0xFE, 0xFF})},
        {"uint16", [](Communication& c) { c << static_cast<uint16_t>(0x1234); }, Bytes({0x34, 0x12})},
        {"int32", [](Communication& c) { c << static_cast<int32_t>(-2); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"uint32", [](Communication& c) { c << static_cast<uint32_t>(0x01020304); }, Bytes({4, 3, 2, 1})},
        {"int64", [](Communication& c) { c << static_cast<int64_t>(-2); },
         Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"uint64", [](Communication& c) { c << static_cast<uint64_t>(0x0102030405060708ull); },
         Bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {"true", [](Communication& c) { c << true; }, Bytes({1})},
        {"false", [](Communication& c) { c << false; }, Bytes({0})},
        {"text", [](Communication& c) { c << MyString("abc"); }, Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0})},
        {"empty text", [](Communication& c) { c << MyString(""); }, Bytes({0, 0, 0, 0, 0})},
        {"C text", [](Communication& c) { c << "abc"; }, Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0})},
        {"empty C text", [](Communication& c) { c << ""; }, Bytes({0, 0, 0, 0, 0})},
        // The text's own bytes, without conversion.
        {"Windows-1252 text", [](Communication& c) { c << MyString("\xE9t\xE9"); },
         Bytes({3, 0, 0, 0, 0xE9, 't', 0xE9, 0})},
        {"long text", [&](Communication& c) { c << MyString("%s", longText.c_str()); },
         Bytes({0x88, 0x13, 0, 0}) + longText + Bytes({0})},
    };
    std::vector<std::string> received;
    SyncTestServer server([&](Session& session) {
        // Reads piece by piece in the order the client writes. When several cases fail, the first
        // one reported is the one to look at.
        for (const WriteCase& c : cases)
            received.push_back(session.FromClient().ReadBytes(c.bytes.size()));
        UntilClientLeaves(session);
    });
    {
        // The inner scope destroys the channel before Finish(), because the script stays in
        // UntilClientLeaves() until the connection closes.
        std::unique_ptr<Communication> channel = Open(server);
        for (const WriteCase& c : cases)
            c.write(*channel);
    }
    ASSERT_EQ(server.Finish(), "");
    // Fatal on purpose of the loop below, which indexes received by the positions of cases.
    ASSERT_EQ(received.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(received[i], cases[i].bytes) << cases[i].name;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    // Reads one value with the operator under test and checks it. It has to consume the case's
    // bytes exactly, since the next case continues on the same stream.
    std::function<void(Communication&)> readAndCheck;
};

// How the server hands the same bytes over. The expected values do not depend on it, so a failure
// in one delivery alone points at how partial receives or TLS records are put together.
struct Delivery {
    const char* name;
    bool tls;
    bool byteByByte;  // else each value's bytes in one send
};

// Each operator>> takes exactly its wire form from the incoming connection, however the bytes
// arrive: each value in one piece, or a byte at a time, plain and in TLS (a record per byte).
// A text larger than the connection's receive buffer sits between small values.
TEST(ChannelValues, ReadForms)
{
    // 70000 is 0x00011170, which gives the length bytes 0x70, 0x11, 0x01, 0 used further down.
    const std::string large(70000, 'L');
    // The order matters: the cases are read one after another from a single stream. The 9 after
    // the large text shows that the read stopped exactly behind the text's last byte, neither
    // short of it nor beyond.
    const std::vector<ReadCase> cases = {
        {"char", Bytes({0x41}), [](Communication& c) { char v; c >> v; EXPECT_EQ(v, 'A'); }},
        {"unsigned char", Bytes({0xFE}), [](Communication& c) { unsigned char v; c >> v; EXPECT_EQ(v, 0xFE); }},
        {"int16", Bytes({0xFE, 0xFF}), [](Communication& c) { int16_t v; c >> v; EXPECT_EQ(v, -2); }},
        {"uint16", Bytes({0x34, 0x12}), [](Communication& c) { uint16_t v; c >> v; EXPECT_EQ(v, 0x1234); }},
        {"int32", Bytes({0xFE, 0xFF, 0xFF, 0xFF}), [](Communication& c) { int32_t v; c >> v; EXPECT_EQ(v, -2); }},
        {"uint32", Bytes({4, 3, 2, 1}), [](Communication& c) { uint32_t v; c >> v; EXPECT_EQ(v, 0x01020304u); }},
        {"int64", Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}),
         [](Communication& c) { int64_t v; c >> v; EXPECT_EQ(v, static_cast<int64_t>(0x80FFFFFFFFFFFFFEull)); }},
        {"uint64", Bytes({8, 7, 6, 5, 4, 3, 2, 1}),
         [](Communication& c) { uint64_t v; c >> v; EXPECT_EQ(v, 0x0102030405060708ull); }},
        {"false", Bytes({0}), [](Communication& c) { bool v = true; c >> v; EXPECT_FALSE(v); }},
        {"true", Bytes({1}), [](Communication& c) { bool v = false; c >> v; EXPECT_TRUE(v); }},
        {"7 as bool", Bytes({7}), [](Communication& c) { bool v = false; c >> v; EXPECT_TRUE(v); }},
        {"text", Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0}),
         [](Communication& c) { MyString v; c >> v; EXPECT_TRUE(v == "abc"); }},
        {"empty text", Bytes({0, 0, 0, 0, 0}), [](Communication& c) {
             // Starts with content so that the test shows the read emptying the text, not merely
             // leaving an empty one alone.
             MyString v("old");
             c >> v;
             EXPECT_TRUE(v.IsEmpty());
         }},
        // The byte in the terminator's place ends the text whatever it was.
        {"text with a stray terminator", Bytes({3, 0, 0, 0, 'a', 'b', 'c', 'X'}), [](Communication& c) {
             MyString v;
             c >> v;
             // The size comes from the announced length, and the C string must end there although
             // an 'X' was received in that place.
             EXPECT_EQ(v.Size(), 3u);
             EXPECT_STREQ(v.GetCString(), "abc");
         }},
        {"large text", Bytes({0x70, 0x11, 0x01, 0}) + large + Bytes({0}), [&](Communication& c) {
             MyString v;
             c >> v;
             EXPECT_EQ(std::string(v.GetCString(), v.Size()), large);
         }},
        {"value after the large text", Bytes({9, 0, 0, 0}),
         [](Communication& c) { uint32_t v; c >> v; EXPECT_EQ(v, 9u); }},
    };
    // One context serves the three deliveries; the plain ones leave it unused.
    ServerContext context = MakeServerContext(Trusted());
    for (const Delivery& delivery : {Delivery{"whole", false, false}, Delivery{"byte by byte", false, true},
                                     Delivery{"TLS byte by byte", true, true}}) {
        SCOPED_TRACE(delivery.name);
        SyncTestServer server([&](Session& session) {
            // The handshake has to come before the first value. The client calls EnterSSL() at the
            // matching point, right after opening, and both sides must switch at the same place in
            // the stream.
            if (delivery.tls && !session.EnterTls(context.get()))
                throw ServerError("handshake");
            for (const ReadCase& c : cases) {
                // The large text goes whole: a TLS record per byte would only make it slow.
                if (delivery.byteByByte && c.bytes.size() < 1000)
                    session.ToClient().WriteByteByByte(c.bytes);
                else
                    session.ToClient().WriteBytes(c.bytes);
            }
            UntilClientLeaves(session);
        });
        {
            std::unique_ptr<Communication> channel = Open(server);
            if (delivery.tls)
                channel->EnterSSL();
            for (const ReadCase& c : cases) {
                // Puts the case's name into the messages of the checks made inside its lambda,
                // which do not mention it themselves.
                SCOPED_TRACE(c.name);
                c.readAndCheck(*channel);
            }
        }
        EXPECT_EQ(server.Finish(), "");
    }
}

// One announced length against one limit. A limit of 0 means that the test leaves
// maximumValueLength at its default instead of setting it to zero.
struct LengthCase {
    const char* name;
    uint32_t limit;
    uint32_t announced;
    const char* description;  // null: the text is read
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class ChannelLengthLimit : public ::testing::TestWithParam<LengthCase> {};

// A text longer than the limit is refused from its announced length, before anything is
// allocated for it; one at the limit is read.
TEST_P(ChannelLengthLimit, RefusesAnnouncedLengthsAboveTheLimit)
{
    const LengthCase& c = GetParam();
    SyncTestServer server([&](Session& session) {
        // For a refused length nothing follows the announcement. A client that went on to read the
        // text would wait for bytes that never come and fail with another description than the
        // expected one.
        session.WriteU32(c.announced);
        if (c.description == nullptr)
            session.ToClient().WriteBytes(std::string(c.announced, 'x') + Bytes({0}));
        UntilClientLeaves(session);
    });
    Communication::Settings_t settings = WithTimeout(10000);
    if (c.limit != 0)
        settings.maximumValueLength = c.limit;
    {
        std::unique_ptr<Communication> channel = Open(server, settings);
        // The old content has to survive a refused read, which shows that the target is not
        // cleared or resized before the length has been checked.
        MyString text("untouched");
        if (c.description != nullptr) {
            ExpectRaises<CommunicationError>([&] { *channel >> text; }, "Read", c.description);
            EXPECT_TRUE(text == "untouched");
        } else {
            *channel >> text;
            EXPECT_EQ(text.Size(), c.announced);
        }
    }
    EXPECT_EQ(server.Finish(), "");
}

// The limit itself is allowed: 16 of 16 is read, 17 is refused. In the first case the announced
// 0xFFFFFFFF is 4294967295, the largest length the four bytes can express, against the default
// limit of 268435456, which is 256 MiB.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelLengthLimit,
    ::testing::Values(
        LengthCase{"FourGiBWithTheDefaultLimit", 0, 0xFFFFFFFFu, "Announced length 4294967295 above the limit 268435456"},
        LengthCase{"OneAboveTheLimit", 16, 17, "Announced length 17 above the limit 16"},
        LengthCase{"AtTheLimit", 16, 16, nullptr}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

// --- Lost, silent and closed connections ------------------------------------------------------

struct LossCase {
    // Also becomes the last part of the parameterised test's name, so it has to stay unique and
    // free of spaces.
    const char* name;
    bool tls;
    // What the server sends before the connection goes.
    std::string before;
    // A reset can discard data still in flight, while an orderly close delivers it first. The
    // client must report both the same way.
    bool reset;  // a reset instead of an orderly close
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class ChannelLostConnection : public ::testing::TestWithParam<LossCase> {};

// A connection lost at any point of a read ends it at once with CommunicationError, whatever
// was in flight: the same outcome for every timing.
TEST_P(ChannelLostConnection, ReadFailsWithCommunicationError)
{
    const LossCase& c = GetParam();
    ServerContext context = MakeServerContext(Trusted());
    SyncTestServer server([&](Session& session) {
        if (c.tls && !session.EnterTls(context.get()))
            throw ServerError("handshake");
        if (!c.before.empty())
            session.ToClient().WriteBytes(c.before);
        if (c.reset) {
            // Both connections are reset, so the client cannot find one of them still in order.
            session.ToClient().Reset();
            session.FromClient().Reset();
        } else
            session.Drop();
    });
    // The time-out of 20 seconds lies well above the 5 seconds allowed below. A read that merely
    // ran into its time-out would therefore fail the test, in the elapsed time and in the
    // description.
    std::unique_ptr<Communication> channel = Open(server, WithTimeout(20000));
    if (c.tls)
        channel->EnterSSL();
    const auto start = std::chrono::steady_clock::now();
    try {
        // Two values are read so that the loss can fall into either. Nothing or {1, 0} breaks off
        // in the four bytes of kind. The longer cases deliver kind = 1 and the length 100, then 10
        // of the 101 bytes that the text and its terminator need.
        uint32_t kind;
        MyString text;
        *channel >> kind >> text;
        ADD_FAILURE() << "no exception";
    } catch (const CommunicationError& error) {
        EXPECT_STREQ(error.GetFunctionName().GetCString(), "Read");
        EXPECT_STREQ(error.GetDescription().GetCString(), "Invalid data read");
    }
    EXPECT_LT(ElapsedMilliseconds(start), 5000);
    EXPECT_EQ(server.Finish(), "");
}

// Four break-off points, once plain and once in TLS, with the same expected outcome for all of
// them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelLostConnection,
    ::testing::Values(LossCase{"PlainBeforeAnything", false, "", false},
                      LossCase{"PlainMidValue", false, Bytes({1, 0}), false},
                      LossCase{"PlainMidText", false, Bytes({1, 0, 0, 0, 100, 0, 0, 0}) + "0123456789", false},
                      LossCase{"PlainResetMidText", false, Bytes({1, 0, 0, 0, 100, 0, 0, 0}) + "0123456789", true},
                      LossCase{"TlsBeforeAnything", true, "", false},
                      LossCase{"TlsMidValue", true, Bytes({1, 0}), false},
                      LossCase{"TlsMidText", true, Bytes({1, 0, 0, 0, 100, 0, 0, 0}) + "0123456789", false},
                      LossCase{"TlsResetMidText", true, Bytes({1, 0, 0, 0, 100, 0, 0, 0}) + "0123456789", true}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// Writing to a server that has gone fails with CommunicationError instead of hanging or
// killing the process.
TEST(ChannelLostConnectionWrite, WriteFailsWithCommunicationError)
{
    SyncTestServer server([](Session& session) { session.Drop(); });
    std::unique_ptr<Communication> channel = Open(server);
    // Waiting for the script here makes sure that the server has dropped its connections before
    // the first write.
    EXPECT_EQ(server.Finish(), "");
    // The system may still accept some data for a peer that has gone, so a single write could
    // succeed. Up to 64 blocks of 1 MiB are sent until one of them reports the loss.
    const std::string block(1024 * 1024, 'w');
    ExpectRaises<CommunicationError>(
        [&] {
            for (int i = 0; i < 64; ++i)
                channel->Write(static_cast<uint32_t>(block.size()), block.data());
        },
        "Write", "Invalid data written");
}

// --- Time-outs ---------------------------------------------------------------------------

constexpr uint32_t kTimeout = 300;

// A schedule for the server's four-byte value. Sending 4 bytes completes it and the read must
// succeed; with fewer the server falls silent and the read must time out.
struct SilenceCase {
    const char* name;
    bool tls;
    // Zero means that the server says nothing after the set-up, or after the handshake in TLS.
    int bytesSent;   // of the 4-byte value, one at a time
    int gap;         // milliseconds before each of them
};

// A read waits at most the read time-out since the last byte moved: a peer that goes silent,
// at once or part-way through a value, is dropped that long after its last byte, and one that
// sends slowly but never stays silent that long is read to the end. Plain and in TLS.
TEST(ChannelTimeout, ReadEndsAfterTheTimeoutSinceTheLastByte)
{
    // 300 * 6 / 10 = 180 ms, less than the time-out, while two gaps (360 ms) already exceed it. A
    // time-out counted from the start of the read, instead of from the last byte, would cut off
    // the slow but complete value, which takes 720 ms.
    const int g = static_cast<int>(kTimeout) * 6 / 10;
    const std::vector<SilenceCase> cases = {
        {"PlainSilent", false, 0, 0},          {"TlsSilent", true, 0, 0},
        {"PlainPartOfAValue", false, 2, 0},    {"TlsPartOfAValue", true, 2, 0},
        {"PlainSlowBytes", false, 4, g},       {"TlsSlowBytes", true, 4, g},
        {"PlainSlowBytesThenSilent", false, 2, g}, {"TlsSlowBytesThenSilent", true, 2, g},
    };
    // What one case produced. The worker only collects it and the checks run later in the test's
    // own thread, where SCOPED_TRACE can name the case.
    struct Outcome {
        std::string error;  // "" when the value arrived
        uint32_t value = 0;
        long long elapsed = 0;
        std::string server;
    };
    // The cases wait in parallel, each on its own server.
    std::vector<std::future<Outcome>> running;
    // std::launch::async gives every case a thread of its own. Under the default policy a case
    // might run only when its result is asked for, and the waits would add up. The case is
    // captured by copy, so the worker does not depend on the loop variable.
    for (const SilenceCase& c : cases)
        running.push_back(std::async(std::launch::async, [c] {
            ServerContext context = MakeServerContext(Trusted());
            SyncTestServer server([&](Session& session) {
                if (c.tls && !session.EnterTls(context.get()))
                    throw ServerError("handshake");
                const std::string value = Bytes({1, 2, 3, 4});
                for (int i = 0; i < c.bytesSent; ++i) {
                    // The pause comes before the byte, so the last byte leaves after bytesSent *
                    // gap milliseconds, the figure the check below calculates with.
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.gap));
                    session.ToClient().WriteByteByByte(value.substr(static_cast<size_t>(i), 1));
                }
                UntilClientLeaves(session);
            });
            Outcome outcome;
            {
                std::unique_ptr<Communication> channel = Open(server, WithTimeout(kTimeout));
                if (c.tls)
                    channel->EnterSSL();
                // The clock starts after the set-up and the handshake, so their duration does not
                // count towards the read time-out.
                const auto start = std::chrono::steady_clock::now();
                try {
                    *channel >> outcome.value;
                } catch (const CommunicationError& error) {
                    // Joins function and description, so one comparison with "Read: Read timed
                    // out" covers both.
                    outcome.error = std::string(error.GetFunctionName().GetCString()) + ": " +
                                    error.GetDescription().GetCString();
                }
                // Taken on success and on failure alike, because the slow complete value has an
                // expected duration too.
                outcome.elapsed = ElapsedMilliseconds(start);
            }
            outcome.server = server.Finish();
            return outcome;
        }));
    for (size_t i = 0; i < cases.size(); ++i) {
        const SilenceCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const Outcome outcome = running[i].get();
        EXPECT_EQ(outcome.server, "");
        const long long lastByte = static_cast<long long>(c.bytesSent) * c.gap;
        // A complete value is due with its last byte, an incomplete one a time-out later. Two
        // bytes at gaps of 180 ms give 360 + 300 = 660 ms, accepted from 630 up to but not
        // including 810. Four such bytes give 720 ms, accepted from 690 to below 870.
        const long long expected = c.bytesSent == 4 ? lastByte : lastByte + kTimeout;
        if (c.bytesSent == 4) {
            EXPECT_EQ(outcome.error, "");
            // The bytes 1, 2, 3, 4 arrive with the lowest first, which makes 0x04030201.
            EXPECT_EQ(outcome.value, 0x04030201u);
        } else {
            EXPECT_EQ(outcome.error, "Read: Read timed out");
        }
        // The server may begin its first pause slightly before the client starts its clock, so the
        // measured time can fall a little short of the calculated one.
        EXPECT_GE(outcome.elapsed, expected - 30);
        EXPECT_LT(outcome.elapsed, expected + static_cast<long long>(kTimeout) / 2);
    }
}

// A peer that stops reading makes a write fail the read time-out after the last byte it
// took, plain and in TLS.
TEST(ChannelTimeout, WriteEndsAfterTheTimeoutSinceTheLastByte)
{
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        ServerContext context = MakeServerContext(Trusted());
        // Declared before the server, whose script waits on it. The script holds a shared_future
        // because that can be copied, which keeps the lambda itself copyable.
        std::promise<void> clientDone;
        SyncTestServer server([&, done = clientDone.get_future().share()](Session& session) {
            if (tls && !session.EnterTls(context.get()))
                throw ServerError("handshake");
            done.wait();  // reads nothing until the client has given up
        });
        {
            std::unique_ptr<Communication> channel = Open(server, WithTimeout(kTimeout));
            if (tls)
                channel->EnterSSL();
            // The first blocks can disappear into socket buffers without the peer reading
            // anything. The loop therefore offers up to 512 MiB, so that a write gets stuck long
            // before the blocks run out.
            const std::string block(1024 * 1024, 'w');
            long long failedCall = -1;
            try {
                for (int calls = 0; calls < 512; ++calls) {
                    // Restarted for each call, so failedCall measures the write that got stuck and
                    // not the earlier ones that went through.
                    const auto start = std::chrono::steady_clock::now();
                    try {
                        channel->Write(static_cast<uint32_t>(block.size()), block.data());
                    } catch (const CommunicationError&) {
                        failedCall = ElapsedMilliseconds(start);
                        // Passed on to the outer handler, which checks the error's texts; this
                        // handler is there for the time alone.
                        throw;
                    }
                }
                ADD_FAILURE() << "no exception";
            } catch (const CommunicationError& error) {
                EXPECT_STREQ(error.GetFunctionName().GetCString(), "Write");
                EXPECT_STREQ(error.GetDescription().GetCString(), "Write timed out");
            }
            // With a time-out of 300 ms the stuck call has to last at least 290 and less than 450
            // ms. The lower bound catches a write that gives up early, the upper one a write that
            // starts its wait over again.
            EXPECT_GE(failedCall, static_cast<long long>(kTimeout) - 10);
            EXPECT_LT(failedCall, static_cast<long long>(kTimeout) * 3 / 2);
        }
        // Has to come before Finish(): the script waits for this promise without a limit of its
        // own. It comes after the channel's scope, so the server reads nothing during the whole
        // life of the channel.
        clientDone.set_value();
        EXPECT_EQ(server.Finish(), "");
    }
}

// Close from another thread ends a read blocked on a silent server at once.
TEST(ChannelClose, EndsABlockedReadFromAnotherThread)
{
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        ServerContext context = MakeServerContext(Trusted());
        SyncTestServer server([&](Session& session) {
            if (tls && !session.EnterTls(context.get()))
                throw ServerError("handshake");
            UntilClientLeaves(session);
        });
        // A read time-out of 30 seconds against the 5 seconds allowed below leaves Close() as the
        // explanation for a read that ends in time.
        std::unique_ptr<Communication> channel = Open(server, WithTimeout(30000));
        if (tls)
            channel->EnterSSL();
        std::thread closer([&] {
            // Gives the main thread time to get into the read and block there, which is the
            // situation under test.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            channel->Close();
        });
        const auto start = std::chrono::steady_clock::now();
        uint32_t kind;
        ExpectRaises<CommunicationError>([&] { *channel >> kind; }, "Read", "Invalid data read");
        EXPECT_LT(ElapsedMilliseconds(start), 5000);
        // The thread uses channel by reference, so it is joined before the channel goes out of
        // scope. A std::thread destroyed while still joinable would terminate the program.
        closer.join();
        EXPECT_EQ(server.Finish(), "");
    }
}

// Close ends the channel even when bytes have already been received ahead of the reader.
TEST(ChannelClose, LaterReadsFailWithBytesReceivedAhead)
{
    SyncTestServer server([](Session& session) {
        // Both values go out in one piece, so the second can already lie in the client's receive
        // buffer when the first is read. After Close() that waiting 2 must not be handed out any
        // more.
        session.ToClient().WriteBytes(Bytes({1, 0, 0, 0, 2, 0, 0, 0}));
        UntilClientLeaves(session);
    });
    std::unique_ptr<Communication> channel = Open(server);
    uint32_t value = 0;
    *channel >> value;
    EXPECT_EQ(value, 1u);
    channel->Close();
    ExpectRaises<CommunicationError>([&] { *channel >> value; }, "Read", "Invalid data read");
    channel.reset();
    EXPECT_EQ(server.Finish(), "");
}

// --- Duplicated sending -----------------------------------------------------------------------

// Off at construction. While on, every byte written goes out on the incoming connection too,
// after the outgoing one, whatever the writing mode; off again, only on the outgoing one.
TEST(ChannelDuplicateSend, WritesGoOutOnBothConnectionsWhileOn)
{
    // The 28 bytes are the values 1 and 2, the text "dup" with its length and terminator, then 4,
    // 5 and 6. They cover the writing modes in turn: direct, buffered, through the second thread,
    // and direct again.
    const std::string outgoing = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'd', 'u', 'p', 0, 4, 0, 0, 0, 5, 0, 0, 0,
                                        6, 0, 0, 0});
    // Leaves out the 1 written before duplication was switched on and the 6 written after it was
    // switched off: 28 - 4 - 4 = 20 bytes, starting at offset 4.
    const std::string duplicated = outgoing.substr(4, 20);
    ServerContext context = MakeServerContext(Trusted());
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        std::string fromClient;
        std::string onIncoming;
        // Starts as kData, which neither expected end equals, so a script that never reached its
        // last step cannot pass the check by accident.
        ServerConnection::End incomingEnd = ServerConnection::End::kData;
        SyncTestServer server([&](Session& session) {
            if (tls && !session.EnterTls(context.get()))
                throw ServerError("handshake");
            fromClient = session.FromClient().ReadBytes(outgoing.size());
            onIncoming = session.ToClient().ReadBytes(duplicated.size());
            // After the 20 copied bytes the next event on the incoming connection must be its end.
            // If the final 6 were copied as well, it would show here as data.
            incomingEnd = session.ToClient().WaitForEnd(ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS);
        });
        {
            std::unique_ptr<Communication> channel = Open(server);
            if (tls)
                channel->EnterSSL();
            *channel << static_cast<uint32_t>(1);
            channel->DuplicateSend(true);
            *channel << static_cast<uint32_t>(2) << MyString("dup");
            channel->StartBuffering();
            *channel << static_cast<uint32_t>(4);
            // The flush has to come before StartSecondThreadSending(), which is refused while the
            // channel is still buffering.
            channel->FlushBuffer();
            channel->StartSecondThreadSending();
            // The mode is switched on before this thread starts, since SendFromSecondThread() is
            // refused in any other mode.
            std::future<void> sender = std::async(std::launch::async, [&] { channel->SendFromSecondThread(); });
            *channel << static_cast<uint32_t>(5);
            channel->EndSecondThreadSending();
            // The sender has returned before duplication is switched off, so the 5 has left on
            // both connections by then and cannot miss its copy.
            ASSERT_EQ(sender.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            sender.get();
            channel->DuplicateSend(false);
            *channel << static_cast<uint32_t>(6);
        }
        ASSERT_EQ(server.Finish(), "");
        EXPECT_EQ(fromClient, outgoing);
        EXPECT_EQ(onIncoming, duplicated);
        // A channel in TLS announces its end with a close notification before the connection goes;
        // a plain one has just the close itself.
        EXPECT_EQ(incomingEnd, tls ? ServerConnection::End::kCloseNotify : ServerConnection::End::kClosed);
    }
}

// A read waiting on the incoming connection does not hold up the copies written there: the
// server answers only once it has the copy.
TEST(ChannelDuplicateSend, CopiesGoOutWhileAReadWaits)
{
    ServerContext context = MakeServerContext(Trusted());
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        SyncTestServer server([&](Session& session) {
            if (tls && !session.EnterTls(context.get()))
                throw ServerError("handshake");
            // Lets the client's reader finish its first read, so that the test knows the reader is
            // about to start on the second.
            session.WriteU32(7);
            const uint32_t question = session.ReadU32();
            // The copy is demanded before the answer is sent. If the waiting read blocked the
            // copy, neither side could go on and the client would run into its time-out of 3
            // seconds.
            if (session.ToClient().ReadBytes(4) != Bytes({static_cast<int>(question), 0, 0, 0}))
                throw ServerError("no copy");
            session.WriteU32(question + 1);
            UntilClientLeaves(session);
        });
        {
            std::unique_ptr<Communication> channel = Open(server, WithTimeout(3000));
            if (tls)
                channel->EnterSSL();
            channel->DuplicateSend(true);
            // Separates the two reads: the question is written after the first value has arrived,
            // when the reader is at its second read or just about to enter it.
            std::promise<void> reading;
            std::future<uint32_t> answer = std::async(std::launch::async, [&] {
                uint32_t first = 0;
                uint32_t second = 0;
                *channel >> first;
                reading.set_value();
                *channel >> second;  // waits for the answer
                // Packs both values into one number: the greeting 7 and the answer 41 + 1 = 42
                // give 7 * 100 + 42 = 742.
                return first * 100 + second;
            });
            reading.get_future().wait();
            *channel << static_cast<uint32_t>(41);
            ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
            uint32_t values = 0;
            // get() rethrows whatever the reader raised, a time-out included, so such a failure is
            // reported here and the server is still finished below.
            EXPECT_NO_THROW(values = answer.get());
            EXPECT_EQ(values, 742u);
        }
        EXPECT_EQ(server.Finish(), "");
    }
}

// --- Buffering and second-thread sending ------------------------------------------------------

// Buffered values leave only at FlushBuffer, all of them and in order.
TEST(ChannelBuffering, SendsNothingUntilTheFlush)
{
    // The two promises fix the order across the threads. The server starts to listen once all
    // values have been written, and the client flushes once the server has listened for 200 ms in
    // vain.
    std::promise<void> written;
    std::promise<bool> nothingArrived;
    std::string received;
    SyncTestServer server([&](Session& session) {
        written.get_future().wait();
        nothingArrived.set_value(session.FromClient().WaitForEnd(200) == ServerConnection::End::kTimedOut);
        // 4 bytes for the 11, then 4 + 3 + 1 = 8 for the text and 2 MiB for the block. The direct
        // 0 that follows the flush is not part of this and is taken by UntilClientLeaves().
        received = session.FromClient().ReadBytes(4 + 8 + 2 * 1024 * 1024);
        UntilClientLeaves(session);
    });
    std::future<bool> quiet = nothingArrived.get_future();
    {
        std::unique_ptr<Communication> channel = Open(server);
        channel->StartBuffering();
        *channel << static_cast<uint32_t>(11) << MyString("abc");
        const std::string big(2 * 1024 * 1024, 'b');  // more than one pass
        channel->Write(static_cast<uint32_t>(big.size()), big.data());
        written.set_value();
        // Waits for the server's verdict. Without this wait the flush could fall into the 200 ms
        // and look like a leak from the buffer.
        EXPECT_TRUE(quiet.get());
        // Also ends the buffering, so the next value goes out without another flush.
        channel->FlushBuffer();
        *channel << static_cast<uint32_t>(0);  // direct again
    }
    ASSERT_EQ(server.Finish(), "");
    // The 12 bytes of the small values come first, followed by the block, which shows that the
    // flush keeps the order of writing.
    EXPECT_EQ(received.substr(0, 12), Bytes({11, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0}));
    EXPECT_EQ(received.substr(12), std::string(2 * 1024 * 1024, 'b'));
}

// One forbidden change of mode: before brings the channel into the starting mode, refused is the
// call that must fail, and function is the name its exception has to carry.
struct ModeCase {
    const char* name;
    std::function<void(Communication&)> before;
    std::function<void(Communication&)> refused;
    const char* function;
    std::function<void(Communication&)> stillWorks;  // the mode is unchanged after the refusal
};

// A mode change that does not start from the right mode is refused, and the mode stays.
TEST(ChannelModes, RefusesChangesFromTheWrongMode)
{
    // For the cases that start from direct writing, the mode of a new channel.
    const auto nothing = [](Communication&) {};
    const std::vector<ModeCase> cases = {
        {"FlushWithoutBuffering", nothing, [](Communication& c) { c.FlushBuffer(); }, "FlushBuffer",
         [](Communication& c) { c.StartBuffering(); c.FlushBuffer(); }},
        {"BufferingTwice", [](Communication& c) { c.StartBuffering(); }, [](Communication& c) { c.StartBuffering(); },
         "StartBuffering", [](Communication& c) { c.FlushBuffer(); }},
        {"SecondThreadWhileBuffering", [](Communication& c) { c.StartBuffering(); },
         [](Communication& c) { c.StartSecondThreadSending(); }, "StartSecondThreadSending",
         [](Communication& c) { c.FlushBuffer(); }},
        {"BufferingWhileSecondThread", [](Communication& c) { c.StartSecondThreadSending(); },
         [](Communication& c) { c.StartBuffering(); }, "StartBuffering",
         [](Communication& c) { c.EndSecondThreadSending(); }},
        {"SecondThreadTwice", [](Communication& c) { c.StartSecondThreadSending(); },
         [](Communication& c) { c.StartSecondThreadSending(); }, "StartSecondThreadSending",
         [](Communication& c) { c.EndSecondThreadSending(); }},
        {"EndWithoutSecondThread", nothing, [](Communication& c) { c.EndSecondThreadSending(); },
         "EndSecondThreadSending", [](Communication& c) { c.StartBuffering(); c.FlushBuffer(); }},
        {"SendWithoutSecondThread", nothing, [](Communication& c) { c.SendFromSecondThread(); },
         "SendFromSecondThread", [](Communication& c) { c.StartBuffering(); c.FlushBuffer(); }},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and channel for each case, so the mode left by one case cannot influence
        // the next.
        SyncTestServer server(UntilClientLeaves);
        std::unique_ptr<Communication> channel = Open(server);
        c.before(*channel);
        try {
            c.refused(*channel);
            ADD_FAILURE() << "not refused";
        } catch (const CommunicationError&) {
            // Handled ahead of MyException so that a broken channel is not mistaken for a refused
            // call. A refusal is the caller's mistake and leaves the connection usable.
            ADD_FAILURE() << "a channel failure instead of a refusal";
        } catch (const MyException& error) {
            EXPECT_STREQ(error.GetClassName().GetCString(), "Communication");
            EXPECT_STREQ(error.GetFunctionName().GetCString(), c.function);
            // The text depends on the function called, not on the mode the channel is in:
            // StartBuffering() says "Already buffering" even when second-thread sending is what
            // prevents it.
            const char* expected = std::string(c.function) == "StartBuffering" ? "Already buffering"
                                   : std::string(c.function) == "FlushBuffer" ? "Not buffering"
                                                                              : "Invalid mode";
            EXPECT_STREQ(error.GetDescription().GetCString(), expected);
        }
        // Leaves the starting mode by its proper end, or enters and leaves buffering when there
        // was none. Either would throw if the refused call had altered the mode.
        EXPECT_NO_THROW(c.stillWorks(*channel));
        channel.reset();
        EXPECT_EQ(server.Finish(), "");
    }
}

// Many threads write while one sends: every text arrives whole (its length and bytes never
// split by another thread's), each thread's texts in its order, the values written just
// before the end included, and a write after the end follows all of them.
TEST(ChannelSecondThread, SendsEveryThreadsWritesWhole)
{
    constexpr int kThreads = 4;
    constexpr int kTexts = 150;
    // A text names its thread and its index, so the server can sort it and the test can rebuild
    // it. textOf(2, 13) is "2:13:pppppp", because 13 % 7 = 6, while indexes divisible by 10 get
    // 6000 letters.
    auto textOf = [](int thread, int index) {
        // Some texts above the size sent in one send with their length.
        const size_t padding = index % 10 == 0 ? 6000 : static_cast<size_t>(index % 7);
        return std::to_string(thread) + ":" + std::to_string(index) + ":" + std::string(padding, 'p');
    };
    // The extra place at the end belongs to the single text that the main thread writes after the
    // producers have finished.
    std::vector<std::vector<std::string>> perThread(kThreads + 1);
    uint32_t afterTheEnd = 0;
    SyncTestServer server([&](Session& session) {
        // 4 * 150 + 1 = 601 texts are expected. If another thread's bytes got between a length and
        // its text, the reads from there on would be out of step and the sorting below would fail.
        for (int i = 0; i < kThreads * kTexts + 1; ++i) {
            const std::string text = session.ReadString();
            const size_t colon = text.find(':');
            const int thread = std::stoi(text.substr(0, colon));
            // at() throws for a thread number outside the range, so a garbled text ends the script
            // instead of writing beyond the vector.
            perThread.at(static_cast<size_t>(thread)).push_back(text);
        }
        afterTheEnd = session.ReadU32();
        UntilClientLeaves(session);
    });
    {
        std::unique_ptr<Communication> channel = Open(server);
        // Comes before the sending thread is launched, because SendFromSecondThread() is refused
        // outside this mode.
        channel->StartSecondThreadSending();
        std::future<void> sender = std::async(std::launch::async, [&] { channel->SendFromSecondThread(); });
        std::vector<std::thread> producers;
        for (int t = 0; t < kThreads; ++t)
            producers.emplace_back([&, t] {
                for (int i = 0; i < kTexts; ++i)
                    *channel << MyString("%s", textOf(t, i).c_str());
            });
        // After the joins all 600 texts have been handed over, so the text written next is the
        // last one before the end of the mode.
        for (std::thread& producer : producers)
            producer.join();
        *channel << MyString("%s", textOf(kThreads, 0).c_str());
        // The value after this call is written directly again. It must still arrive behind
        // everything the producers wrote, and the server checks that by reading it last.
        channel->EndSecondThreadSending();
        *channel << static_cast<uint32_t>(0xABCDEF01);
        ASSERT_EQ(sender.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        sender.get();
    }
    ASSERT_EQ(server.Finish(), "");
    for (int t = 0; t < kThreads; ++t) {
        // A fatal check of the number, since the loop below indexes that many texts.
        ASSERT_EQ(perThread[static_cast<size_t>(t)].size(), static_cast<size_t>(kTexts)) << t;
        for (int i = 0; i < kTexts; ++i)
            EXPECT_EQ(perThread[static_cast<size_t>(t)][static_cast<size_t>(i)], textOf(t, i));
    }
    EXPECT_EQ(perThread[kThreads].size(), 1u);
    EXPECT_EQ(afterTheEnd, 0xABCDEF01u);
}

// The end wakes a sender that waits on an empty spool; it returns without sending anything.
TEST(ChannelSecondThread, EndWakesAWaitingSender)
{
    // Starts as kData, the very value that would mean that something had been sent.
    ServerConnection::End seen = ServerConnection::End::kData;
    SyncTestServer server([&](Session& session) {
        seen = session.FromClient().WaitForEnd(ServerConnection::DEFAULT_TIMEOUT_MILLISECONDS);
    });
    {
        std::unique_ptr<Communication> channel = Open(server);
        channel->StartSecondThreadSending();
        std::future<void> sender = std::async(std::launch::async, [&] { channel->SendFromSecondThread(); });
        // Still running after 200 ms: the sender waits on the empty spool instead of returning at
        // once, so the end really has someone to wake.
        EXPECT_EQ(sender.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        channel->EndSecondThreadSending();
        EXPECT_EQ(sender.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        sender.get();
    }
    EXPECT_EQ(server.Finish(), "");
    EXPECT_EQ(seen, ServerConnection::End::kClosed);
}

// Close wakes a sender waiting for data and makes it fail, so a run whose end never comes
// does not leave its sending thread behind.
TEST(ChannelSecondThread, CloseEndsAWaitingSender)
{
    SyncTestServer server(UntilClientLeaves);
    std::unique_ptr<Communication> channel = Open(server);
    channel->StartSecondThreadSending();
    std::future<void> sender = std::async(std::launch::async, [&] { channel->SendFromSecondThread(); });
    // Time for the sender to reach its wait, so that Close() meets a sleeping thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    channel->Close();
    ASSERT_EQ(sender.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // The sender's exception is kept in the future and rethrown by get(). It differs from
    // EndSecondThreadSending(), after which the sender returns normally.
    EXPECT_THROW(sender.get(), CommunicationError);
    channel.reset();
    EXPECT_EQ(server.Finish(), "");
}

// --- TLS ------------------------------------------------------------------------------------

// After EnterSSL both directions carry values through TLS (1.2 or newer), large texts too.
TEST(ChannelTls, CarriesValuesBothWays)
{
    ServerContext context = MakeServerContext(Trusted());
    // Far above the 16 KiB that one TLS record can hold, so the text is spread over many records
    // and its parts have to be put together in both directions.
    const std::string large(3 * 1024 * 1024 + 17, 'L');
    int versions[2] = {0, 0};
    std::string fromClient;
    uint32_t kind = 0;
    SyncTestServer server([&](Session& session) {
        if (!session.EnterTls(context.get()))
            throw ServerError("handshake");
        // The two connections carry separate TLS sessions, so the version is checked on each.
        versions[0] = session.FromClient().TlsVersion();
        versions[1] = session.ToClient().TlsVersion();
        kind = session.ReadU32();
        fromClient = session.ReadString();
        session.WriteString(large);
        session.WriteI64(-5);
        UntilClientLeaves(session);
    });
    MyString answer;
    int64_t value = 0;
    {
        std::unique_ptr<Communication> channel = Open(server);
        channel->EnterSSL();
        *channel << static_cast<uint32_t>(1) << MyString("%s", large.c_str());
        *channel >> answer >> value;
    }
    ASSERT_EQ(server.Finish(), "");
    // The version constants rise with the protocol version, so this comparison accepts TLS 1.2 and
    // 1.3.
    EXPECT_GE(versions[0], TLS1_2_VERSION);
    EXPECT_GE(versions[1], TLS1_2_VERSION);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(fromClient, large);
    EXPECT_EQ(std::string(answer.GetCString(), answer.Size()), large);
    EXPECT_EQ(value, -5);
}

// One way for EnterSSL() to fail. The flags describe what the server does or what happened before;
// channelFailure chooses between the two kinds of exception.
struct NegotiationCase {
    const char* name;
    // A pointer to the function, not the certificate itself, so the certificate is asked for when
    // the test runs and not while the parameters are being set up.
    const TestCertificate& (*certificate)();
    bool twice;                  // EnterSSL once before, successfully
    bool serverSilent;           // the server never answers the handshake
    bool serverDrops;            // the server closes both connections instead
    bool channelFailure;         // CommunicationError rather than the refusal
};

void PrintTo(const NegotiationCase& c, std::ostream* os) { *os << c.name; }

class ChannelTlsFailure : public ::testing::TestWithParam<NegotiationCase> {};

// A negotiation refused (an untrusted server, TLS already on) is the channel's plain
// MyException "Could not negociate ssl"; a server that goes silent or drops the connection
// during the handshake is a channel failure, CommunicationError with the same texts.
TEST_P(ChannelTlsFailure, EnterSSLFails)
{
    const NegotiationCase& c = GetParam();
    ServerContext context = MakeServerContext(c.certificate());
    SyncTestServer server([&](Session& session) {
        if (c.serverDrops) {
            session.Drop();
            return;
        }
        // The result is ignored because a failed handshake is what the untrusted case is about. A
        // silent server skips this step and goes on taking the client's bytes without an answer.
        if (!c.serverSilent)
            session.EnterTls(context.get());
        UntilClientLeaves(session);
    });
    {
        std::unique_ptr<Communication> channel = Open(server, WithTimeout(500));
        // The first call must succeed outside the try block; the second one finds TLS already on
        // and is refused.
        if (c.twice)
            channel->EnterSSL();
        const auto start = std::chrono::steady_clock::now();
        // Function and description are the same for both kinds of failure, so the type caught is
        // what tells them apart, and it is recorded here for the check after the handlers.
        bool channelFailure = false;
        try {
            channel->EnterSSL();
            ADD_FAILURE() << "no exception";
        } catch (const CommunicationError& error) {
            channelFailure = true;
            EXPECT_STREQ(error.GetFunctionName().GetCString(), "EnterSSL");
            EXPECT_STREQ(error.GetDescription().GetCString(), "Could not negociate ssl");
        } catch (const MyException& error) {
            EXPECT_STREQ(error.GetClassName().GetCString(), "Communication");
            EXPECT_STREQ(error.GetFunctionName().GetCString(), "EnterSSL");
            EXPECT_STREQ(error.GetDescription().GetCString(), "Could not negociate ssl");
        }
        EXPECT_EQ(channelFailure, c.channelFailure);
        // A silent server has a lower bound as well: the client has to wait out its time-out of
        // 500 ms, less 10 ms of tolerance, before it gives up.
        if (c.serverSilent) {
            EXPECT_GE(ElapsedMilliseconds(start), 490);
        }
        EXPECT_LT(ElapsedMilliseconds(start), 3000);
    }
    EXPECT_EQ(server.Finish(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelTlsFailure,
    ::testing::Values(NegotiationCase{"UntrustedServer", &Untrusted, false, false, false, false},
                      NegotiationCase{"AlreadyInTls", &Trusted, true, false, false, false},
                      NegotiationCase{"SilentServer", &Trusted, false, true, false, true},
                      NegotiationCase{"ServerDrops", &Trusted, false, false, true, true}),
    [](const ::testing::TestParamInfo<NegotiationCase>& info) { return std::string(info.param.name); });

// Bytes that are no TLS record make every later read fail at once; the read gives up after
// the tolerated failed passes instead of spinning on them.
TEST(ChannelTls, CorruptStreamFailsTheRead)
{
    ServerContext context = MakeServerContext(Trusted());
    SyncTestServer server([&](Session& session) {
        if (!session.EnterTls(context.get()))
            throw ServerError("handshake");
        // Goes out beside the TLS session although both sides have finished the handshake, so the
        // client's next read meets bytes it cannot decode.
        session.ToClient().WriteRaw(std::string(64, '\x17'));
        UntilClientLeaves(session);
    });
    {
        std::unique_ptr<Communication> channel = Open(server);
        channel->EnterSSL();
        uint32_t kind;
        const auto start = std::chrono::steady_clock::now();
        ExpectRaises<CommunicationError>([&] { *channel >> kind; }, "Read", "Invalid data read");
        // The channel's time-out is 10 seconds here, so a read that ends within 3 has given up
        // because of the bytes and not for lack of them.
        EXPECT_LT(ElapsedMilliseconds(start), 3000);
    }
    EXPECT_EQ(server.Finish(), "");
}

// --- Settings -------------------------------------------------------------------------------

// The settings come from section "Synchronisation"; anything but a whole number of at least 1
// gives the default.
TEST(ChannelSettings, ReadFromTheConfiguration)
{
    using Settings = Communication::Settings_t;
    // Has to run before the first WriteString() below, since it checks the result for settings
    // that are not there.
    const Settings absent = Settings::FromConfiguration();
    EXPECT_EQ(absent.readTimeoutMilliseconds, Settings::DEFAULT_READ_TIMEOUT_MILLISECONDS);
    EXPECT_EQ(absent.maximumValueLength, Settings::DEFAULT_MAXIMUM_VALUE_LENGTH);
    EXPECT_EQ(Settings::DEFAULT_READ_TIMEOUT_MILLISECONDS, 180000u);

    // One text written to both settings, with the value expected from each. The defaults differ
    // between the two, so a rejected text needs two expected numbers.
    struct Case {
        const char* text;
        uint32_t timeout;
        uint32_t length;
    };
    for (const Case& c : {Case{"2500", 2500, 2500}, Case{"abc", Settings::DEFAULT_READ_TIMEOUT_MILLISECONDS,
                                                           Settings::DEFAULT_MAXIMUM_VALUE_LENGTH},
                          Case{"0", Settings::DEFAULT_READ_TIMEOUT_MILLISECONDS, Settings::DEFAULT_MAXIMUM_VALUE_LENGTH},
                          Case{"-5", Settings::DEFAULT_READ_TIMEOUT_MILLISECONDS, Settings::DEFAULT_MAXIMUM_VALUE_LENGTH},
                          Case{"", Settings::DEFAULT_READ_TIMEOUT_MILLISECONDS, Settings::DEFAULT_MAXIMUM_VALUE_LENGTH}}) {
        SCOPED_TRACE(c.text);
        ConfigurationManager::WriteString("Synchronisation", "ReadTimeout", c.text);
        ConfigurationManager::WriteString("Synchronisation", "MaxValueLength", c.text);
        // Read anew for each text, so the values written just before must take effect without a
        // restart.
        const Settings read = Settings::FromConfiguration();
        EXPECT_EQ(read.readTimeoutMilliseconds, c.timeout);
        EXPECT_EQ(read.maximumValueLength, c.length);
    }
}

}  // namespace
