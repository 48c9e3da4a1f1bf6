/*
 * Checks the XML helpers on three points: finding elements in a small shared document, walking
 * very long sibling lists, and parsing text without reading beyond its last byte. The fixture
 * parses DOCUMENT once per test, and results are turned into the id attributes of the elements, so
 * tables of expected ids can describe a search. The input tests need no fixture: they place text
 * directly before an unreadable page, or write a file and load it.
 */
#include "Utilities/Xml/MyTiXmlAccess.h"

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "SystemTestSupport.h"

namespace {

// Elements carry an "id" attribute so that results can be named.
const char* const DOCUMENT =
    "<top id='top'>"
    "  <root id='root' type='b'>"
    "    <record id='r1' type='a'/>"
    "    <!-- a comment between elements -->"
    "    <record id='r2' type='b'>"
    "      <record id='r2.1' type='b'><group id='g' type='b'/></record>"
    "      text"
    "      <Record id='upper' type='b'/>"
    "    </record>"
    "    <record id='r3'/>"
    "    <record id='r4' type='B'/>"
    "    <record id='r5' type=''/>"
    "  </root>"
    "  <root id='second' type='b'><record id='s1' type='b'/></root>"
    "  <record id='sibling' type='b'/>"
    "</top>";

class MyTiXmlAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The length leaves out the terminating zero. If parsing fails, the fatal assertion ends
        // SetUp and the test body does not run, so m_top is not used while null.
        ASSERT_TRUE(MyTiXmlAccess::Parse(m_document, DOCUMENT, std::strlen(DOCUMENT))) << m_document.ErrorDesc();
        m_top = m_document.RootElement();
        // The first of two elements named root. The second one and the record named sibling follow
        // it, which is what the searches with following siblings need.
        m_root = m_top->FirstChildElement("root");
    }

    // A missing element becomes the text "(null)", so a table can expect no match as it expects an
    // id. An element passed here must have an id attribute, as those of DOCUMENT do.
    static std::string Id(const TiXmlElement* element) { return element ? element->Attribute("id") : "(null)"; }

    // Keeps the order of the result, so comparing the lists also checks the order of the walk.
    static std::vector<std::string> Ids(const MyArray<const TiXmlElement*>& elements)
    {
        std::vector<std::string> ids;
        for (uint32_t i = 0; i < elements.GetSize(); ++i)
            ids.push_back(Id(elements.GetElement(i)));
        return ids;
    }

    // Owns the elements that the two pointers below refer to.
    TiXmlDocument m_document;
    const TiXmlElement* m_top = nullptr;
    const TiXmlElement* m_root = nullptr;
};

// Only direct children count: the element group lies three levels below root and is not found.
// Names are compared with case, and a null parent gives null.
TEST_F(MyTiXmlAccessTest, FirstChildByName)
{
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, "record")), "r1");
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, "group")), "(null)");  // only among children
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, "RECORD")), "(null)");
    EXPECT_EQ(MyTiXmlAccess::GetFirstChild(nullptr, "record"), nullptr);
}

// One search among the children of the first root element; expectedId is "(null)" where nothing
// may match.
struct FirstChildCase {
    const char* name;
    const char* attribute;
    const char* value;
    const char* expectedId;
};

// Joins the fixture, which supplies the parsed document, with the parameter, so each case runs as
// a test of its own.
class FirstChildWithAttributeTest : public MyTiXmlAccessTest,
                                    public ::testing::WithParamInterface<FirstChildCase> {};

TEST_P(FirstChildWithAttributeTest, MatchesNameAndAttributeExactly)
{
    const FirstChildCase& c = GetParam();
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, c.name, c.attribute, c.value)), c.expectedId);
}

// For record, type and b the search passes r1, whose type is a, and stops at r2, though r2 is not
// the first record. An attribute that is absent differs from an empty one: type with an empty
// value skips r3 and finds r5, and kind finds nothing.
INSTANTIATE_TEST_SUITE_P(Cases, FirstChildWithAttributeTest, ::testing::Values(
    FirstChildCase{"record", "type", "b", "r2"},
    FirstChildCase{"record", "type", "a", "r1"},
    FirstChildCase{"record", "type", "c", "(null)"},
    FirstChildCase{"record", "type", "B", "r4"},     // values are case-sensitive
    FirstChildCase{"record", "type", "", "r5"},      // r3 has no type: never matches
    FirstChildCase{"record", "kind", "", "(null)"},
    FirstChildCase{"Record", "type", "b", "(null)"}));

TEST_F(MyTiXmlAccessTest, FirstChildWithAttributeOfNullParent)
{
    EXPECT_EQ(MyTiXmlAccess::GetFirstChild(nullptr, "record", "type", "b"), nullptr);
}

struct SearchCase {
    const char* start;  // id of the start element
    const char* name;
    const char* value;
    // Whether the siblings after the start element, with what they contain, are searched as well.
    bool following;
    std::vector<std::string> expectedIds;
};

class AllMatchingTest : public MyTiXmlAccessTest, public ::testing::WithParamInterface<SearchCase> {
protected:
    // Looks through an element and its later siblings, going into the children of each before the
    // next sibling. Ids in DOCUMENT are unique, so the first hit is the wanted element.
    const TiXmlElement* FindById(const TiXmlElement* element, const std::string& id)
    {
        for (; element != nullptr; element = element->NextSiblingElement()) {
            if (Id(element) == id)
                return element;
            if (const TiXmlElement* found = FindById(element->FirstChildElement(), id))
                return found;
        }
        return nullptr;
    }
};

TEST_P(AllMatchingTest, WalksInDocumentOrder)
{
    const SearchCase& c = GetParam();
    const TiXmlElement* start = FindById(m_top, c.start);
    // A mistyped id would give a null start and an empty result, which the case expecting no
    // element would accept.
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Ids(MyTiXmlAccess::GetAllMathingNodes(start, c.name, "type", c.value, c.following)), c.expectedIds);
}

// Matches come in document order with a parent before its children, as r2 before r2.1. The element
// with id upper is left out because its name is Record. Starting at r1 with following siblings
// does not reach s1, which lies under the other root element.
INSTANTIATE_TEST_SUITE_P(Cases, AllMatchingTest, ::testing::Values(
    // Every depth under root, the start itself excluded by its name; root's siblings never.
    SearchCase{"root", "record", "b", false, {"r2", "r2.1"}},
    SearchCase{"root", "root", "b", false, {"root"}},       // the start itself matches
    SearchCase{"root", "group", "b", false, {"g"}},
    SearchCase{"root", "record", "x", false, {}},
    SearchCase{"top", "record", "b", false, {"r2", "r2.1", "s1", "sibling"}},
    // With the following siblings: root's later siblings and their subtrees too.
    SearchCase{"root", "record", "b", true, {"r2", "r2.1", "s1", "sibling"}},
    SearchCase{"root", "root", "b", true, {"root", "second"}},
    SearchCase{"r1", "record", "b", true, {"r2", "r2.1"}},  // never above the start's level
    SearchCase{"r2.1", "record", "b", false, {"r2.1"}},
    SearchCase{"r5", "record", "", true, {"r5"}}));

TEST_F(MyTiXmlAccessTest, NullStartGivesNothing)
{
    EXPECT_EQ(MyTiXmlAccess::GetAllMathingNodes(nullptr, "record", "type", "b", true).GetSize(), 0u);
}

TEST(MyTiXmlAccessLongLists, WalkSiblingsWithoutDeepeningTheStack)
{
    // Enough siblings to exhaust the stack of a walk that recursed once per sibling.
    constexpr int COUNT = 200000;
    std::string text = "<list>";
    // Odd numbers give v and even ones w, so each value occurs 100,000 times and the first item
    // does not match v.
    for (int i = 0; i < COUNT; ++i)
        text += i % 2 ? "<item k='v'/>" : "<item k='w'/>";
    text += "</list>";
    TiXmlDocument document;
    ASSERT_TRUE(MyTiXmlAccess::Parse(document, text.data(), text.size()));
    // The first search runs along the siblings from the first item; the second starts at the
    // parent and goes down into the same list. Both ways must handle its full length.
    const TiXmlElement* first = document.RootElement()->FirstChildElement();
    EXPECT_EQ(MyTiXmlAccess::GetAllMathingNodes(first, "item", "k", "v", true).GetSize(),
              static_cast<uint32_t>(COUNT / 2));
    EXPECT_EQ(MyTiXmlAccess::GetAllMathingNodes(document.RootElement(), "item", "k", "w", false).GetSize(),
              static_cast<uint32_t>(COUNT / 2));
}

// Bytes placed so that the page after their last one cannot be read: reading past their end
// faults at once, whether or not the reading code is instrumented.
class BytesBeforeAGuardPage {
public:
    // Maps two pages and makes the second unreadable. The text is copied so that it ends at the
    // border: 40 bytes with a page of 4,096 start at offset 4,056, and index 40 is already in the
    // unreadable page.
    explicit BytesBeforeAGuardPage(const std::string& bytes) : m_size(bytes.size())
    {
        m_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* map = mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // The text must fit into the first page, since Data counts back from the border by its
        // size. The second page is protected only when the mapping succeeded.
        if (map == MAP_FAILED || bytes.size() > m_page || mprotect(static_cast<char*>(map) + m_page, m_page, PROT_NONE) != 0)
            throw std::runtime_error("no guard page");
        // Must be set before the copy, because Data computes its address from it.
        m_map = static_cast<char*>(map);
        std::memcpy(Data(), bytes.data(), bytes.size());
    }
    ~BytesBeforeAGuardPage() { munmap(m_map, 2 * m_page); }
    // The destructor unmaps the pages, so a copy would unmap the same ones twice.
    BytesBeforeAGuardPage(const BytesBeforeAGuardPage&) = delete;
    BytesBeforeAGuardPage& operator=(const BytesBeforeAGuardPage&) = delete;

    const char* Data() const { return m_map + m_page - m_size; }
    char* Data() { return m_map + m_page - m_size; }

private:
    size_t m_size;
    size_t m_page = 0;
    char* m_map = nullptr;
};

TEST(MyTiXmlAccessInput, TextEndingOnAUtf8LeadByteIsNotReadPastItsEnd)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Where the text can end: in element text, an attribute value, a name, a comment, after
    // the root; on the lead byte of a four-, three- and two-byte sequence.
    const char* const tails[] = {"<a>\xF0", "<a>x\xE2", "<a>\xC3", "<a b='\xF0", "<a \xF0",
                                 "<\xF0", "<!--\xF0", "<a/>\xF0", "\xF0"};
    for (const char* tail : tails) {
        for (const TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8}) {
            // With and without a terminating zero of its own.
            for (const bool terminated : {false, true}) {
                // The zero is built as a string of length one, since a literal holding just a zero
                // byte would append nothing. It counts in the size, so it is the last readable
                // byte.
                const std::string text = declaration + tail + (terminated ? std::string(1, '\0') : "");
                const BytesBeforeAGuardPage bytes(text);
                TiXmlDocument document;
                // For the broken tails the result is not checked: the test is that parsing returns
                // at all, since a read past the text stops the process.
                const bool parsed = MyTiXmlAccess::Parse(document, bytes.Data(), text.size(), encoding);
                // Only "<a/>" is a whole document; what follows it is trailing bytes.
                if (std::strncmp(tail, "<a/>", 4) == 0) {
                    EXPECT_TRUE(parsed) << document.ErrorDesc();
                    ASSERT_NE(document.RootElement(), nullptr);
                    EXPECT_STREQ(document.RootElement()->Value(), "a");
                }
            }
        }
    }
}

TEST(MyTiXmlAccessInput, LoadFileReadsTheFileWithLineEndsMadeLineFeeds)
{
    const testsupport::TemporaryFolder folder;
    {
        // Holds a CR LF and a lone CR inside an attribute, both expected back as one line feed,
        // and ends on a UTF-8 lead byte after the root element, which must not make the load fail.
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a k='x\r\ny\rz'>text</a>\r\n\xF0";
        std::FILE* file = std::fopen((folder / "doc.xml").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    TiXmlDocument document;
    ASSERT_TRUE(MyTiXmlAccess::LoadFile(document, (folder / "doc.xml").c_str())) << document.ErrorDesc();
    // Loading also stores the path as the value of the document.
    EXPECT_EQ(std::string(document.Value()), folder / "doc.xml");
    EXPECT_STREQ(document.RootElement()->Attribute("k"), "x\ny\nz");
    EXPECT_STREQ(document.RootElement()->GetText(), "text");

    // A failed load must leave the document empty, not still holding the tree of the earlier file.
    EXPECT_FALSE(MyTiXmlAccess::LoadFile(document, (folder / "missing.xml").c_str()));
    EXPECT_EQ(document.RootElement(), nullptr);
}

}  // namespace
