/*
 * Checks that creating a MyException passes its text to the installed line writer, and that a
 * writer that throws, is absent or is called from several threads does not disturb the exception.
 * The fixture installs a writer that appends to a static list, which the tests compare with the
 * exceptions and traces they made. Some tests install another writer; the one found at SetUp is
 * put back at TearDown.
 */
#include "Utilities/MyException.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Collects the exception lines handed to the installed writer.
class MyExceptionLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives each fixture object, so lines of an earlier test have to be dropped
        // here.
        Lines().clear();
        // SetLineWriter hands back the writer it replaces, which TearDown needs to restore it.
        m_previous = MyException::SetLineWriter(&Collect);
    }
    void TearDown() override { MyException::SetLineWriter(m_previous); }

    // The list is static because Collect is installed without an object and could not reach a
    // fixture member.
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Collect(const MyString& text) { Lines().emplace_back(text.GetCString()); }

private:
    MyException::LineWriter m_previous = nullptr;
};

TEST_F(MyExceptionLines, ConstructionWritesTheExceptionText)
{
    const MyException e("Buffer", "ReadData", "invalid read size");
    ASSERT_EQ(Lines(), std::vector<std::string>{"Buffer : ReadData -> invalid read size"});
    EXPECT_EQ(e.GetClassName(), "Buffer");
    EXPECT_EQ(e.GetFunctionName(), "ReadData");
    EXPECT_EQ(e.GetDescription(), "invalid read size");
}

TEST_F(MyExceptionLines, CopyWritesAgainAssignmentDoesNot)
{
    const MyException first("A", "f", "one");
    // Copy construction writes the same line a second time, giving two lines; the next
    // construction makes three, and the assignment leaves it at three.
    MyException copy(first);
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(Lines()[1], "A : f -> one");

    const MyException other("B", "g", "two");
    ASSERT_EQ(Lines().size(), 3u);
    copy = other;
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(copy.GetClassName(), "B");
    EXPECT_EQ(copy.GetDescription(), "two");
}

TEST_F(MyExceptionLines, ThrownByValueIsNotCopied)
{
    try {
        throw MyException("C", "h", "thrown");
    } catch (const MyException& e) {
        EXPECT_EQ(e.GetDescription(), "thrown");
    }
    // A second line would mean the exception was copied on its way to the handler, since copying
    // writes again.
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(MyExceptionLines, TracesWriteTheirOwnTextOnly)
{
    const MyException e("C", "h", "x");
    e.AddDebugInformation("DbVersionAccess::Save : Unknown error");
    // The text goes in as an argument of "%s", so its percent sign is not read as part of a
    // format.
    e.AddDebugInformation(MyString("%s", "100% sure"));
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines()[1], "DbVersionAccess::Save : Unknown error");
    EXPECT_EQ(Lines()[2], "100% sure");
}

TEST_F(MyExceptionLines, TextKeepsPercentSigns)
{
    // The finished description itself contains "%s"; it would be altered if the text were used as
    // a format again on its way to the writer.
    const MyException e("Cls", "Fn", MyString("%s", "50% done %s"));
    EXPECT_EQ(Lines().back(), "Cls : Fn -> 50% done %s");
}

TEST_F(MyExceptionLines, DerivedExceptionsKeepTheirData)
{
    try {
        throw InvalidParameterError("MyFileSystemAccess", "CopyFileW", "bad target", 2);
    } catch (const MyException& e) {
        // Catching by base reference keeps the dynamic type, so the cast succeeds and the index
        // given as the last argument can be read.
        const auto* invalid = dynamic_cast<const InvalidParameterError*>(&e);
        ASSERT_NE(invalid, nullptr);
        EXPECT_EQ(invalid->GetInvalidParameterIndex(), 2u);
    }
    try {
        throw DeserialiseError("MyString", "Deserialise", "Invalid MyString version");
    } catch (const MyException& e) {
        EXPECT_NE(dynamic_cast<const DeserialiseError*>(&e), nullptr);
    }
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "MyFileSystemAccess : CopyFileW -> bad target",
                           "MyString : Deserialise -> Invalid MyString version"}));
}

void Throwing(const MyString&)
{
    throw std::runtime_error("log full");
}

TEST_F(MyExceptionLines, WriterFailureIsSwallowed)
{
    // If the writer's runtime_error left the constructor, the handler below would not match it and
    // the test would fail.
    MyException::SetLineWriter(&Throwing);
    try {
        throw MyException("D", "i", "still raised");
    } catch (const MyException& e) {
        EXPECT_EQ(e.GetDescription(), "still raised");
    }
}

TEST_F(MyExceptionLines, NothingIsWrittenWithoutAWriter)
{
    // The returned pointer shows that the fixture's writer was still the installed one.
    EXPECT_EQ(MyException::SetLineWriter(nullptr), &Collect);
    const MyException e("E", "j", "dropped");
    e.AddDebugInformation("dropped too");
    EXPECT_TRUE(Lines().empty());
}

// Atomic because several threads call the writer at once. Relaxed order is enough: only the total
// counts, and it is read after the joins.
std::atomic<int> g_counted{0};
void Count(const MyString&)
{
    g_counted.fetch_add(1, std::memory_order_relaxed);
}

TEST_F(MyExceptionLines, WriterSeesExceptionsOfEveryThread)
{
    g_counted = 0;
    MyException::SetLineWriter(&Count);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i) {
                const MyException e("Worker", "run", MyString("%d", i));
                (void)e;
            }
        });
    }
    // Joining first makes the count final: 4 threads with 500 exceptions each give 2000.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(g_counted.load(), kThreads * kEach);
}

}  // namespace
