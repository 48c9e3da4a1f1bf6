#include "Utilities/Xml/MyTiXmlAccess.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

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
        m_document.Parse(DOCUMENT);
        ASSERT_FALSE(m_document.Error()) << m_document.ErrorDesc();
        m_top = m_document.RootElement();
        m_root = m_top->FirstChildElement("root");
    }

    static std::string Id(const TiXmlElement* element) { return element ? element->Attribute("id") : "(null)"; }

    static std::vector<std::string> Ids(const MyArray<const TiXmlElement*>& elements)
    {
        std::vector<std::string> ids;
        for (uint32_t i = 0; i < elements.GetSize(); ++i)
            ids.push_back(Id(elements.GetElement(i)));
        return ids;
    }

    TiXmlDocument m_document;
    const TiXmlElement* m_top = nullptr;
    const TiXmlElement* m_root = nullptr;
};

TEST_F(MyTiXmlAccessTest, FirstChildByName)
{
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, "record")), "r1");
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, "group")), "(null)");  // only among children
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, "RECORD")), "(null)");
    EXPECT_EQ(MyTiXmlAccess::GetFirstChild(nullptr, "record"), nullptr);
}

struct FirstChildCase {
    const char* name;
    const char* attribute;
    const char* value;
    const char* expectedId;
};

class FirstChildWithAttributeTest : public MyTiXmlAccessTest,
                                    public ::testing::WithParamInterface<FirstChildCase> {};

TEST_P(FirstChildWithAttributeTest, MatchesNameAndAttributeExactly)
{
    const FirstChildCase& c = GetParam();
    EXPECT_EQ(Id(MyTiXmlAccess::GetFirstChild(m_root, c.name, c.attribute, c.value)), c.expectedId);
}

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
    bool following;
    std::vector<std::string> expectedIds;
};

class AllMatchingTest : public MyTiXmlAccessTest, public ::testing::WithParamInterface<SearchCase> {
protected:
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
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(Ids(MyTiXmlAccess::GetAllMathingNodes(start, c.name, "type", c.value, c.following)), c.expectedIds);
}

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
    for (int i = 0; i < COUNT; ++i)
        text += i % 2 ? "<item k='v'/>" : "<item k='w'/>";
    text += "</list>";
    TiXmlDocument document;
    document.Parse(text.c_str());
    ASSERT_FALSE(document.Error());
    const TiXmlElement* first = document.RootElement()->FirstChildElement();
    EXPECT_EQ(MyTiXmlAccess::GetAllMathingNodes(first, "item", "k", "v", true).GetSize(),
              static_cast<uint32_t>(COUNT / 2));
    EXPECT_EQ(MyTiXmlAccess::GetAllMathingNodes(document.RootElement(), "item", "k", "w", false).GetSize(),
              static_cast<uint32_t>(COUNT / 2));
}

}  // namespace
