// Stored trees that a peer or a patch can damage: sizer rows that would hold themselves, an
// ancestor or a subtree placed before, trees nested or spread past any design, and entries
// under a notebook. Each window still builds and describes the rest, and says what it left out.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ConfigurableWindow/src/Element/Sizer/Notebook.h"
#include "ConfigurableWindow/src/Element/Sizer/StoredTreeWalk.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/ConfigurableWindow/Element/StoredSizerIdentity.h"

namespace {

using namespace elementtest;

const DbId kTop = DbId(DbId::NEW_ID);

// What the window's bound on its elements is set for: the worst stored view opens within it in
// this (sanitized) tree.
constexpr double kOpeningSeconds = 10;

// "a,(b,c)": entries by name, sizers as their children in brackets.
std::string Built(CW::Element& sizer)
{
    std::string text;
    for (uint32_t i = 0; i < sizer.GetNbChildren(); ++i) {
        CW::Element& child = *sizer.GetChild(i);
        text += i > 0 ? "," : "";
        text += child.GetType() == CW::Element::SIZER_ELEMENT ? "(" + Built(child) + ")"
                                                              : std::string(child.GetName().GetCString());
    }
    return text;
}

// The same form read from a description's children.
std::string Described(const nlohmann::json& children)
{
    std::string text;
    for (size_t i = 0; i < children.size(); ++i) {
        const nlohmann::json& child = children[i];
        text += i > 0 ? "," : "";
        if (child.contains("entry"))
            text += child["entry"].get<std::string>();
        else
            text += "(" + Described(child["children"]) + ")";
    }
    return text;
}

// Levels of sizers nested in the first child, down from `sizer`.
uint32_t BuiltDepth(CW::Element& sizer)
{
    uint32_t depth = 0;
    for (CW::Element* at = &sizer; at->GetNbChildren() > 0; at = at->GetChild(0))
        ++depth;
    return depth;
}

uint32_t DescribedDepth(const nlohmann::json& children)
{
    uint32_t depth = 0;
    for (const nlohmann::json* at = &children; !at->empty(); at = &(*at)[0]["children"])
        ++depth;
    return depth;
}

class StoredTrees : public ElementTreeTest {
public:
    // For the stored cases.
    using ElementTreeTest::AddEntry;
    using ElementTreeTest::AddSizer;

protected:
    void SetUp() override
    {
        ElementTreeTest::SetUp();
        viewdef::StoreType(9, "vue", 3);
    }

public:
    // Gives the sizer row the synchronised identity of a peer's row.
    void SetIdentity(const DbId& row, int64_t bv, int64_t cid, int32_t ceid)
    {
        FacadeTest::Run(storedsizers::SetIdentity(row, bv, cid, ceid));
    }
    void CopyIdentity(const DbId& row, const DbId& from) { FacadeTest::Run(storedsizers::CopyIdentity(row, from)); }

protected:
    // The description's JSON, read by a strict parser; the children of the view's frame.
    nlohmann::json DescribedChildren()
    {
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t generated(global);
        try {
            CW::SelectedEntryWindow::GenerateHtml(CW::WindowId::From(9), generated);
        } catch (const MyException& error) {
            ADD_FAILURE() << error.GetClassName().GetCString() << " : " << error.GetFunctionName().GetCString()
                          << " -> " << error.GetDescription().GetCString();
            return nlohmann::json::array();
        }
        const nlohmann::json json = nlohmann::json::parse(std::string(generated.json.GetCString(), generated.json.Size()));
        return json["frames"][0]["children"];
    }

    std::string Logged() { return ReadFileBytes(DataDir() / "exceptions.log"); }
};

struct PlacementCase {
    const char* name;
    void (*store)(StoredTrees& tree);
    const char* tree;
};

// A box holding the entry "in", a second box (inside the first, or after it at the top level)
// given the first one's identity, then the entry "after" at the top level.
void StoreASecondBoxWithTheFirstsIdentity(StoredTrees& t, bool inside)
{
    const DbId first = t.AddSizer(kTop, CW::SizerElement::BoxSizer, 1, Named("first"));
    t.AddEntry(first, 1, Named("in"));
    const DbId second = t.AddSizer(inside ? first : kTop, CW::SizerElement::BoxSizer, 2, Named("second"));
    t.AddEntry(kTop, 3, Named("after"));
    t.CopyIdentity(second, first);
}

class SizerRowPlacement : public StoredTrees, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SizerRowPlacement, ARowThatWouldPlaceASubtreeAgainIsLeftOut)
{
    GetParam().store(*this);
    EXPECT_EQ(Described(DescribedChildren()), GetParam().tree);
    Open();
    EXPECT_EQ(Built(*window), GetParam().tree);
    EXPECT_NE(Logged().find("left out: its identity is the top level's or that of a sizer placed before it"),
              std::string::npos)
        << Logged();
}

INSTANTIATE_TEST_SUITE_P(
    DamagedIdentities, SizerRowPlacement,
    ::testing::Values(
        PlacementCase{"TopLevelsOwn",
                      [](StoredTrees& t) {
                          t.AddEntry(kTop, 1, Named("a"));
                          const DbId self = t.AddSizer(kTop, CW::SizerElement::BoxSizer, 2, Named("self"));
                          t.AddEntry(kTop, 3, Named("b"));
                          t.SetIdentity(self, -1, -1, -1);
                      },
                      "a,b"},
        PlacementCase{"ItsParents", [](StoredTrees& t) { StoreASecondBoxWithTheFirstsIdentity(t, true); },
                      "(in),after"},
        PlacementCase{"AnAncestors",
                      [](StoredTrees& t) {
                          const DbId outer = t.AddSizer(kTop, CW::SizerElement::BoxSizer, 1, Named("outer"));
                          const DbId middle = t.AddSizer(outer, CW::SizerElement::BoxSizer, 1, Named("middle"));
                          t.AddEntry(middle, 1, Named("m"));
                          const DbId inner = t.AddSizer(middle, CW::SizerElement::BoxSizer, 2, Named("inner"));
                          t.CopyIdentity(inner, outer);
                      },
                      "((m))"},
        PlacementCase{"ASiblingsPlacedBefore", [](StoredTrees& t) { StoreASecondBoxWithTheFirstsIdentity(t, false); },
                      "(in),after"}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

struct NestingCase {
    const char* name;
    int32_t kind;
};

class DeepNesting : public StoredTrees, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(DeepNesting, StopsAtTheBoundAndTheWindowOpens)
{
    // 10,000 sizers each in the one before, as a peer would write them.
    const DbId& view = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(entry);
    const std::string owner = std::to_string(view.GetBackupVersion()) + ", " + std::to_string(view.GetClientID()) +
                               ", " + std::to_string(view.GetLocalId());
    FacadeTest::Run("BEGIN");
    for (int32_t level = 1; level <= 10000; ++level) {
        const std::string parent = level == 1 ? "-1, -1, -1" : "7, 8, " + std::to_string(level - 1);
        FacadeTest::Run("INSERT INTO ConfigurableWindowGUISizer (WindowEntryID_BV, WindowEntryID_CID, WindowEntryID_CEID, "
            "SizerType, ParentGUISizerID_BV, ParentGUISizerID_CID, ParentGUISizerID_CEID, DisplayOrder, DisplayData, "
            "DbSyncID, DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, DbSyncFKBackupVersion, "
            "DbSyncFKClientUniqueId, DbSyncFKClientEntryId) VALUES (" + owner + ", " + std::to_string(GetParam().kind) +
            ", " + parent + ", 0, X'', 0, 0, 0, 0, 7, 8, " + std::to_string(level) + ")");
    }
    FacadeTest::Run("COMMIT");
    EXPECT_EQ(DescribedDepth(DescribedChildren()), CW::StoredTreeWalk::kMaxDepth);
    Open();
    EXPECT_EQ(BuiltDepth(*window), CW::StoredTreeWalk::kMaxDepth);
    EXPECT_TRUE(frame->IsShown());
    const std::string logged = "Sizers nested deeper than " + std::to_string(CW::StoredTreeWalk::kMaxDepth) +
                               " levels: their children are left out";
    EXPECT_NE(Logged().find(logged), std::string::npos) << Logged();
}

// Boxes are toolkit sizers only; scrolled panels and notebooks nest a toolkit window a level.
INSTANTIATE_TEST_SUITE_P(Kinds, DeepNesting,
                         ::testing::Values(NestingCase{"Boxes", CW::SizerElement::BoxSizer.Val()},
                                           NestingCase{"ScrolledPanels", CW::SizerElement::NormalSizer.Val()},
                                           NestingCase{"Notebooks", CW::SizerElement::NotebookSizer.Val()}),
                         [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

TEST_F(StoredTrees, AWideSizerKeepsItsFirstChildrenInDisplayOrderAndTheWindowOpens)
{
    // 100,000 spacers at the top level as a peer would write them, the row of identity i at
    // display order 100,000 - i: those kept are the highest identities, last first.
    const DbId& view = ConfigurableWindowWindowEntryAccess::GetConfigurableWindowWindowEntryFK(entry);
    FacadeTest::Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                    "INSERT INTO ConfigurableWindowGUISizer (WindowEntryID_BV, WindowEntryID_CID, WindowEntryID_CEID, "
                    "SizerType, ParentGUISizerID_BV, ParentGUISizerID_CID, ParentGUISizerID_CEID, DisplayOrder, "
                    "DisplayData, DbSyncID, DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified, "
                    "DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId) SELECT " +
                    std::to_string(view.GetBackupVersion()) + ", " + std::to_string(view.GetClientID()) + ", " +
                    std::to_string(view.GetLocalId()) + ", " + std::to_string(CW::SizerElement::SpacerSizer.Val()) +
                    ", -1, -1, -1, 100000 - i, X'', 0, 0, 0, 0, 7, 8, i FROM n");
    const std::string line = "Sizers holding more than " + std::to_string(CW::StoredTreeWalk::kMaxChildren) +
                             " children: the children past the first " +
                             std::to_string(CW::StoredTreeWalk::kMaxChildren) + " are left out";

    EXPECT_EQ(DescribedChildren().size(), CW::StoredTreeWalk::kMaxChildren);
    EXPECT_EQ(Occurrences(Logged(), line), 1u) << Logged();

    Open();
    EXPECT_TRUE(frame->IsShown());
    ASSERT_EQ(window->GetNbChildren(), CW::StoredTreeWalk::kMaxChildren);
    EXPECT_EQ(window->GetChild(0)->GetHandledId().GetLocalId(), 100000);
    EXPECT_EQ(window->GetChild(CW::StoredTreeWalk::kMaxChildren - 1)->GetHandledId().GetLocalId(),
              static_cast<int32_t>(100000 - CW::StoredTreeWalk::kMaxChildren + 1));
    EXPECT_EQ(window->GetWindowPtrForChildren()->GetChildren().GetCount(), CW::StoredTreeWalk::kMaxChildren);
    EXPECT_EQ(Occurrences(Logged(), line), 2u) << Logged();
}

struct ManyBoxesCase {
    int32_t boxes;
    int32_t spacersPerBox;
};

class ManyBoxes : public StoredTrees, public ::testing::WithParamInterface<ManyBoxesCase> {};

// Views of many boxes of many spacers: every element of a window is a child of one toolkit
// window, so the window's bound on its elements, not the sizer's, keeps the opening short. Both
// the window and its description keep the first elements in display order, boxes and spacers
// alike, and the opening stays within the time the bound is set for here.
TEST_P(ManyBoxes, OpenWithinTheBoundsTimeWithTheirFirstElementsInDisplayOrder)
{
    FacadeTest::Run(storedsizers::InsertBoxes(entry, GetParam().boxes));
    FacadeTest::Run(storedsizers::InsertSpacers(entry, GetParam().boxes, GetParam().spacersPerBox));
    // What the walk keeps: each box, then as many of its spacers as the bounds leave.
    std::vector<uint32_t> kept;
    uint32_t left = CW::StoredTreeWalk::kMaxElements;
    for (int32_t b = 0; b < GetParam().boxes && left > 0; ++b) {
        --left;
        kept.push_back(std::min({static_cast<uint32_t>(GetParam().spacersPerBox), CW::StoredTreeWalk::kMaxChildren, left}));
        left -= kept.back();
    }
    const bool past = static_cast<int64_t>(GetParam().boxes) * (GetParam().spacersPerBox + 1) >
                      static_cast<int64_t>(CW::StoredTreeWalk::kMaxElements);
    const std::string line = "Windows holding more than " + std::to_string(CW::StoredTreeWalk::kMaxElements) +
                             " elements: those past the first " + std::to_string(CW::StoredTreeWalk::kMaxElements) +
                             " in display order are left out";

    const nlohmann::json described = DescribedChildren();
    ASSERT_EQ(described.size(), kept.size());
    for (size_t b = 0; b < kept.size(); ++b)
        ASSERT_EQ(described[b]["children"].size(), kept[b]) << "box " << b;
    EXPECT_EQ(Occurrences(Logged(), line), past ? 1u : 0u) << Logged();

    const auto start = std::chrono::steady_clock::now();
    Open();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_LT(seconds, kOpeningSeconds);
    ASSERT_EQ(window->GetNbChildren(), kept.size());
    for (uint32_t b = 0; b < kept.size(); ++b) {
        CW::Element& box = *window->GetChild(b);
        EXPECT_EQ(box.GetHandledId().GetLocalId(), static_cast<int32_t>(b + 1));
        ASSERT_EQ(box.GetNbChildren(), kept[b]) << "box " << b;
        if (kept[b] == 0)
            continue;
        EXPECT_EQ(box.GetChild(0)->GetHandledId().GetLocalId(), GetParam().spacersPerBox);
        EXPECT_EQ(box.GetChild(kept[b] - 1)->GetHandledId().GetLocalId(),
                  static_cast<int32_t>(GetParam().spacersPerBox - kept[b] + 1));
    }
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(Occurrences(Logged(), line), past ? 2u : 0u) << Logged();
}

INSTANTIATE_TEST_SUITE_P(Views, ManyBoxes,
                         ::testing::Values(ManyBoxesCase{10, 1000}, ManyBoxesCase{20, 1000}, ManyBoxesCase{40, 1000},
                                           ManyBoxesCase{100, 1000}, ManyBoxesCase{1000, 1000}),
                         [](const ::testing::TestParamInfo<ManyBoxesCase>& info) {
                             return std::to_string(info.param.boxes) + "x" + std::to_string(info.param.spacersPerBox);
                         });

TEST_F(StoredTrees, AnEntryUnderANotebookIsLeftOutAndThePagesBuild)
{
    const DbId notebook = AddSizer(kTop, CW::SizerElement::NotebookSizer, 1, Named("onglets"));
    const DbId first = AddSizer(notebook, CW::SizerElement::NormalSizer, 1, Named("p1"));
    AddEntry(first, 1, Named("e1"));
    const DbId misplaced = AddEntry(notebook, 2, Named("perdu"));
    const DbId second = AddSizer(notebook, CW::SizerElement::NormalSizer, 3, Named("p2"));
    AddEntry(second, 1, Named("e2"));
    AddEntry(kTop, 2, Named("apres"));
    Open();
    EXPECT_EQ(Built(*window), "((e1),(e2)),apres");
    auto& pages = dynamic_cast<CW::Notebook&>(*window->GetChild(0));
    EXPECT_EQ(pages.GetPageCount(), 2u);
    EXPECT_NE(Logged().find("Entry row " + std::to_string(misplaced.GetId()) + " "), std::string::npos) << Logged();
}

}  // namespace
