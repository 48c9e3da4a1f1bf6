// The sizer element: children built from the definition through the cache, forwarding,
// removal, deletion callbacks and lookups; the cache on the local cache's facades.

#include <algorithm>

#include <gtest/gtest.h>
#include <wx/log.h>

#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Element/Sizer/SizerChildrenCache.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"

namespace {

using namespace elementtest;

// Checks the sizer element and its children cache against rows that each test writes itself. In
// the tree tests the rows go in first and Open then builds the window from them, so a row added
// later would not be seen by the checks that follow. Results are read back in three ways: the
// child names in order, the shared list of calls that the test entries record, and counts of
// messages in the log. The cache test opens no window and asks the cache directly, so its miss
// counts come from its own queries.
std::vector<std::string> Names(CW::Element& sizer)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < sizer.GetNbChildren(); ++i)
        names.push_back(sizer.GetChild(i)->GetName().GetCString());
    return names;
}

// Counts overlapping matches, as each search restarts one character after the last hit: "aa" is
// found twice in "aaa". Text without a match gives 0.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class SizerElements : public ElementTreeTest {};

TEST_F(SizerElements, ChildrenComeInDisplayOrderWithTheBuiltSortsTies)
{
    const DbId top = DbId(DbId::NEW_ID);
    // The sizer row is written before the entry row but has the higher display order, 2 against 1,
    // so neither insertion order nor grouping by kind could give the expected list.
    AddSizer(top, CW::SizerElement::BoxSizer, 2, Named("sizer"));
    AddEntry(top, 1, Named("entry"));
    AddSpecial(top, 3, Named("special"));
    AddLink(top, 4, Named("link"));
    // No child is built for this entry type. Six rows therefore give five children, and the grid,
    // last by display order, is found at index 4.
    AddEntry(top, 5, Named("unregistered"), CW::NormalEntryType::From(-999));
    AddSizer(top, CW::SizerElement::GidSizer, 9, Named("grid"));
    Open();
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"entry", "sizer", "special", "link", "grid"}));
    EXPECT_NE(dynamic_cast<CW::BoxSizer*>(window->GetChild(4)), nullptr);  // -6 is built as a box
    EXPECT_EQ(window->GetChild(3)->GetType(), CW::Element::TABLE_LINK_ELEMENT);
}

TEST_F(SizerElements, EqualDisplayOrdersComeOutAsTheBuiltSortGivesThem)
{
    // Collected a, b, c with equal keys: b, c, a.
    AddEntry(DbId(DbId::NEW_ID), 7, Named("a"));
    // The expected order is neither insertion order nor its reverse. It pins how the sort treats
    // ties: a stable sort would give a, b, c and fail here, and would reorder the children of
    // stored windows that have equal keys.
    AddEntry(DbId(DbId::NEW_ID), 7, Named("b"));
    AddEntry(DbId(DbId::NEW_ID), 7, Named("c"));
    Open();
    EXPECT_EQ(Names(*window), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(SizerElements, ForwardedQuestionsCombineTheChildrensAnswers)
{
    const DbId top = DbId(DbId::NEW_ID);
    AddEntry(top, 0, Named("f1"));
    AddEntry(top, 1, Named("t2"));
    AddEntry(top, 2, Named("t3"));
    Open();
    // The children answer differently: f1 says false and t2 says true. A question that stops at
    // the first true therefore never reaches t3, while one that needs every child lists all three.
    struct Case {
        const char* what;
        std::function<bool()> ask;
        bool answer;
        std::vector<std::string> asked;
    } cases[] = {
        {"selector change stops at the first true", [&] { return window->OnCheckSelectorChange(); }, true,
         {"f1:OnCheckSelectorChange", "t2:OnCheckSelectorChange"}},
        {"can save asks every child", [&] { return window->CanSaveOneToManyFromSelector(true); }, false,
         {"f1:CanSaveOneToManyFromSelector", "t2:CanSaveOneToManyFromSelector", "t3:CanSaveOneToManyFromSelector"}},
        {"table entry stops at the first true",
         [&] {
             // The id is checked as well as the result, so the value filled in by the answering
             // child has to reach the caller through the forwarding sizer.
             DbId found;
             return window->GetTableEntry(TestTable(), found) && found == DbId(77);
         },
         true, {"f1:GetTableEntry", "t2:GetTableEntry"}},
        {"edit data read the same by every child",
         [&] {
             CW::ConfigurableWindow::EditData_t data;
             // Two numbers are written so that a read position carried over from one child to the
             // next would show: t2 would then start after the 5 that f1 had read. The position
             // must also be back at 0 for the caller.
             data.data << int32_t{5} << int32_t{6};
             window->OnEdit(data);
             return data.data.GetSeekPosition() == 0;
         },
         true, {"f1:OnEdit 5", "t2:OnEdit 5", "t3:OnEdit 5"}},
        {"default search values only in a search window",
         [&] {
             // This window is not a search window, so the value is dropped without asking a child
             // and the expected call list is empty.
             window->SetDefaultSearchParameterValue(static_cast<TestEntry*>(window->GetChild(0))->GetField(),
                                                    Buffer(100u));
             return true;
         },
         true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call list is shared by all cases and by the building of the window, so it is emptied
        // just before each question.
        calls.clear();
        EXPECT_EQ(c.ask(), c.answer);
        EXPECT_EQ(calls, c.asked);
    }
}

TEST_F(SizerElements, LookupsRemovalsAndDeletionCallbacks)
{
    const DbId top = DbId(DbId::NEW_ID);
    const DbId outer = AddSizer(top, CW::SizerElement::BoxSizer, 0, Named("outer"));
    const DbId inner = AddSizer(outer, CW::SizerElement::BoxSizer, 0, Named("inner"));
    const DbId deep = AddEntry(inner, 0, Named("deep"));
    AddEntry(outer, 1, Named("second"));
    Open();
    using E = CW::Element;
    // The entry lies two sizers below the window, so the lookup has to descend through outer and
    // inner. The element type is part of the key: the same id asked for as a special element gives
    // null.
    CW::Element* found = window->GetElementById(E::NORMAL_GUI_ELEMENT, deep);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetName().GetCString(), "deep");
    EXPECT_EQ(window->GetElementById(E::SPECIAL_GUI_ELEMENT, deep), nullptr);
    EXPECT_STREQ(window->GetElementById(E::SIZER_ELEMENT, inner)->GetName().GetCString(), "inner");

    auto* sizer = static_cast<CW::BoxSizer*>(window->GetChild(0));
    // A child of another sizer: "Element not found", nothing destroyed or changed.
    ExpectRaises<MyArray<CW::Element*>::InvalidParameter>([&] { window->RemoveChild(found, true); }, "Find",
                                                          "Element not found");
    // The entry is still in inner, its real parent, although the refused call asked for it to be
    // destroyed.
    EXPECT_EQ(sizer->GetChild(0)->GetNbChildren(), 1u);
    sizer->MoveChildUp(sizer->GetChild(1));
    EXPECT_EQ(Names(*sizer), (std::vector<std::string>{"second", "inner"}));

    static std::vector<int> heard;
    heard.clear();
    // After the move, index 1 is inner, no longer second.
    auto* watched = static_cast<CW::SizerElement*>(sizer->GetChild(1));
    EXPECT_EQ(watched->RegisterDeletionCallback(Callback<bool>([](const bool&) { heard.push_back(0); })), 0u);
    EXPECT_EQ(watched->RegisterDeletionCallback(Callback<bool>([](const bool&) { heard.push_back(1); })), 1u);
    EXPECT_EQ(watched->RegisterDeletionCallback(Callback<bool>([](const bool&) { heard.push_back(2); })), 2u);
    watched->UnregisterDeletionCallback(1);
    // Index 1 was freed by the unregistration and is handed out again, before a new index 3 would
    // be.
    EXPECT_EQ(watched->RegisterDeletionCallback(Callback<bool>([](const bool&) { heard.push_back(3); })), 1u);
    // The element-level removal (the sizer-typed overload is the toolkit side only).
    sizer->RemoveChild(static_cast<CW::Element*>(watched), true);
    // Callbacks run in index order, not in order of registration: the last one registered took
    // index 1, so 3 is heard between 0 and 2.
    EXPECT_EQ(heard, (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(Names(*sizer), (std::vector<std::string>{"second"}));
}

// One query per (window, sizer), empty answers cached, any write through the facades empties
// every pair, read positions back at 0.
TEST_F(SizerElements, TheCacheQueriesEachPairOnce)
{
    // The counts below rely on the cache's log messages, which a lower log level could filter out.
    wxLog::SetLogLevel(wxLOG_Max);
    const DbId top = DbId(DbId::NEW_ID);
    const DbId box = AddSizer(top, CW::SizerElement::BoxSizer, 0, Named("box"));
    using Cache = CW::SizerChildrenCache;
    // The log may already hold misses from earlier work, so only the difference from this count is
    // compared.
    const size_t before = Count(guitest::LoggedText(), "GetSizerChildren: cache miss");
    const auto& first = Cache::GetSizerChildren(entry, top);
    ASSERT_EQ(first.GetSize(), 1u);
    uint32_t word = 0;
    // Reading moves the position in the cached buffer itself. The next request must return the
    // same object with its position back at 0, or a second reader would start after the first
    // word.
    first.GetElement(0).DisplayData >> word;
    const auto& second = Cache::GetSizerChildren(entry, top);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.GetElement(0).DisplayData.GetSeekPosition(), 0u);
    EXPECT_EQ(Cache::GetSizerChildren(entry, box).GetSize(), 0u);
    EXPECT_EQ(Cache::GetSizerChildren(entry, box).GetSize(), 0u);
    // Four requests make two misses, one for top and one for box. The second request for box is a
    // hit even though its answer is empty.
    EXPECT_EQ(Count(guitest::LoggedText(), "GetSizerChildren: cache miss") - before, 2u);
    EXPECT_GE(Count(guitest::LoggedText(), "GetSizerChildren: in cache"), 2u);

    const struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"a sizer row", [&] { AddSizer(box, CW::SizerElement::BoxSizer, 0, Named("x")); }},
        {"an entry row", [&] { AddEntry(box, 0, Named("y")); }},
        {"a special row", [&] { AddSpecial(box, 0, Named("z")); }},
        {"a link row", [&] { AddLink(box, 0, Named("w")); }},
    };
    for (const auto& write : writes) {
        SCOPED_TRACE(write.what);
        // Fills the pair first, so that the miss counted after the write comes from the write
        // having emptied it, not from a pair never asked for.
        Cache::GetGuiChildren(entry, box);
        const size_t misses = Count(guitest::LoggedText(), "GetGuiChildren: cache miss");
        write.write();
        Cache::GetGuiChildren(entry, box);
        EXPECT_EQ(Count(guitest::LoggedText(), "GetGuiChildren: cache miss"), misses + 1);
    }
    // An empty answer for this pair was cached before the loop, so finding the new row shows that
    // the writes emptied the sizer answers too.
    EXPECT_EQ(Cache::GetSizerChildren(entry, box).GetSize(), 1u);
    EXPECT_EQ(Cache::GetSpecialGuiChildren(entry, box).GetSize(), 1u);
    EXPECT_EQ(Cache::GetTableLinkChildren(entry, box).GetSize(), 1u);
}

}  // namespace
