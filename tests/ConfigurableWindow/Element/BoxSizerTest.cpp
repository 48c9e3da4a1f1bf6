// GUI elements and box sizers on screen: the items a reconfiguration puts into the toolkit
// sizer, layout, tab chain, read-only states, saving, moving an element to another sizer, and
// the JSON and HTML descriptions.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/stattext.h>

#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "Utilities/wxWidgets/Widgets/WindowGeometry.h"

namespace {

using namespace elementtest;
using E = CW::Element;

// Builds the stored settings of one entry row. Settings not passed in keep what Blob starts with.
// Entries made without a tab order share 1, so their place in the chain then depends on their
// order as children.
Buffer Entry(const char* name, uint32_t labelPosition, bool extendable, uint32_t margin, uint32_t tabOrder = 1)
{
    Blob blob;
    // The name is an argument of the format and not the format itself, so a percent sign in it
    // stays plain text.
    blob.record.name = MyString("%s", name);
    blob.record.label_position = static_cast<E::LabelPosition_t>(labelPosition);
    blob.record.extendable = extendable;
    blob.record.margin = margin;
    blob.record.tab_order = tabOrder;
    return blob.Write();
}

// The proportion test counts this text in the log, so it must match the logged wording. If one
// changes without the other, the count no longer rises by one and the test fails.
const char kProportionLine[] = "Box sizer proportions below 0 or above 10000 read as the nearest of the two";

// Adds the log's content and typed access to child entries to the shared fixture. The tests write
// their rows with AddSizer, AddEntry, AddSpecial and AddLink first and call Open afterwards,
// because `window` and its elements are built from what is stored by then.
class BoxSizers : public ElementTreeTest {
protected:
    // Reads the whole file again at each call. What earlier windows logged is still in it, so a
    // caller compares the counts taken before and after its own step.
    std::string Logged() { return ReadFileBytes(DataDir() / "exceptions.log"); }

    // The cast is unchecked: child `i` must exist and be a TestEntry. For a place that holds a
    // sizer, a special entry or a link, use GetChild directly.
    TestEntry& Field(CW::Element& sizer, uint32_t i) { return *static_cast<TestEntry*>(sizer.GetChild(i)); }
};

TEST_F(BoxSizers, ReconfigurationAddsEachChildsWindowsWithItsSettings)
{
    // 4 is wxHORIZONTAL, and 8 elsewhere in these tests is wxVERTICAL. The two lists pair up:
    // child 0 is flexible, with proportion 2.
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, BoxBlob("b", 4, {0}, {2}));
    AddEntry(box, 0, Entry("e1", E::LABEL_LEFT, true, 3));
    AddEntry(box, 1, Entry("e2", E::NO_LABEL, false, 7));
    Open();
    auto* sizer = static_cast<CW::BoxSizer*>(window->GetChild(0));
    wxSizer* toolkit = sizer->GetSizerPtrForParent();
    TestEntry& e1 = Field(*sizer, 0);
    TestEntry& e2 = Field(*sizer, 1);
    // One line per toolkit item, in the order they are added: label, control, button. e1 gives
    // three items and e2, having no label, gives two. The flexible proportion 2 and wxEXPAND go to
    // the control alone, while the margin (3 or 7) becomes the border of each item of its entry.
    struct Item {
        wxWindow* window;
        int proportion;
        int flags;
        int border;
    } expected[] = {
        {e1.GetLabelPtr(), 0, wxALL, 3}, {&e1, 2, wxALL | wxEXPAND, 3}, {e1.button, 0, wxALL, 3},
        {&e2, 0, wxALL, 7},              {e2.button, 0, wxALL, 7},
    };
    // Stops here on a wrong count, since GetItem returns null past the last item and the loop
    // reads through its result.
    ASSERT_EQ(toolkit->GetItemCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const wxSizerItem* item = toolkit->GetItem(i);
        EXPECT_EQ(item->GetWindow(), expected[i].window);
        EXPECT_EQ(item->GetProportion(), expected[i].proportion);
        EXPECT_EQ(item->GetFlag(), expected[i].flags);
        EXPECT_EQ(item->GetBorder(), expected[i].border);
    }
    EXPECT_EQ(static_cast<wxBoxSizer*>(toolkit)->GetOrientation(), wxHORIZONTAL);
    EXPECT_TRUE(e1.GetLabelPtr()->IsShown());
    // e2 has a label window even with NO_LABEL, but no sizer item places it. It therefore has to
    // stay hidden, or it would show at a position no layout gave it.
    EXPECT_FALSE(e2.GetLabelPtr()->IsShown());
    EXPECT_EQ(e1.GetLabelPtr(), e1.GetLabelPtr());  // made once
    EXPECT_STREQ(static_cast<wxStaticText*>(e1.GetLabelPtr())->GetLabel().utf8_str().data(), "e1");
}

TEST_F(BoxSizers, AFlexibleChildTakesTheFreeSpaceAndTheTabChainFollowsTheOrders)
{
    // Child 1 alone is flexible in this vertical box, so the height left over by the others goes
    // to it.
    const DbId outer = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, BoxBlob("outer", 8, {1}, {1}));
    AddEntry(outer, 0, Entry("fixed", E::NO_LABEL, true, 2, 3));
    AddEntry(outer, 1, Entry("flexible", E::NO_LABEL, true, 2, 1));
    const DbId inner = AddSizer(outer, CW::SizerElement::StaticBoxSizer, 2, BoxBlob("a <b>", 4, {}, {}));
    AddEntry(inner, 0, Entry("inner", E::LABEL_LEFT, false, 2, 2));
    OpenStretched();
    auto* sizer = static_cast<CW::BoxSizer*>(window->GetChild(0));
    TestEntry& fixed = Field(*sizer, 0);
    TestEntry& flexible = Field(*sizer, 1);
    // The frame's stretched size may arrive only after some events, so the test waits for it.
    // Being over three times as high as the fixed entry shows that the free space was handed out,
    // and the position checks below need that finished layout.
    ASSERT_TRUE(guitest::WaitUntil([&] { return flexible.GetSize().GetHeight() > 3 * fixed.GetSize().GetHeight(); }));
    // Position follows the display order, not the tab order: the entry with tab order 3 stands
    // above the one with tab order 1.
    EXPECT_LT(fixed.GetPosition().y, flexible.GetPosition().y);
    EXPECT_EQ(fixed.GetSize().GetWidth(), flexible.GetSize().GetWidth());  // both expand across

    // Tab orders 3 and 1 chain as 1, 3, each control before its button; the inner entry (2) is
    // ordered only among the children of its window-less frame, so it stays behind them.
    TestEntry& innerEntry = Field(*sizer->GetChild(2), 0);
    // The toolkit walks a window's child list when Tab is pressed, so the order of GetChildren is
    // the tab chain. Labels and the static box are filtered out, as their place in the list does
    // not matter here.
    std::vector<wxWindow*> chain;
    for (wxWindow* child : window->GetChildren()) {
        if (dynamic_cast<TestEntry*>(child) != nullptr || dynamic_cast<wxButton*>(child) != nullptr)
            chain.push_back(child);
    }
    EXPECT_EQ(chain, (std::vector<wxWindow*>{&flexible, flexible.button, &fixed, fixed.button, &innerEntry,
                                             innerEntry.button}));
    auto* frameSizer = static_cast<CW::StaticBoxSizer*>(sizer->GetChild(2));
    // The frame's title shows the name as it is stored. Escaping belongs to the HTML description
    // only.
    EXPECT_STREQ(frameSizer->GetStaticBox()->GetLabel().utf8_str().data(), "a <b>");

    SaveScreenshot("nested-boxes.png");
}

TEST_F(BoxSizers, ALongTabChainKeepsTheOrdersThenTheChildOrder)
{
    // Orders 3, 1, 2, 3, 1, 2: the chain is 2, 5 (order 1), 3, 6 (order 2), 1, 4 (order 3),
    // each control before its button, among the labels that stay behind.
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, BoxBlob("b", 2, {}, {}));
    // Each order occurs twice, so the test also shows that equal orders keep the order of the
    // children, which a sort that is not stable could lose.
    const uint32_t orders[] = {3, 1, 2, 3, 1, 2};
    for (uint32_t i = 0; i < std::size(orders); ++i)
        AddEntry(box, static_cast<int32_t>(i), Entry("e", E::LABEL_LEFT, false, 1, orders[i]));
    Open();
    auto* sizer = window->GetChild(0);
    std::vector<wxWindow*> expected;
    // Child indices counted from 0: orders[1] and orders[4] are 1, orders[2] and orders[5] are 2,
    // orders[0] and orders[3] are 3.
    for (uint32_t i : {1u, 4u, 2u, 5u, 0u, 3u}) {
        expected.push_back(&Field(*sizer, i));
        expected.push_back(Field(*sizer, i).button);
    }
    std::vector<wxWindow*> chain;
    for (wxWindow* child : window->GetChildren()) {
        if (dynamic_cast<TestEntry*>(child) != nullptr || dynamic_cast<wxButton*>(child) != nullptr)
            chain.push_back(child);
    }
    EXPECT_EQ(chain, expected);
}

TEST_F(BoxSizers, ReadOnlyStatesAndTheirHandedDownFlag)
{
    // With NEW_ID as the parent sizer the entry hangs directly under the window, which is why
    // Field is called on the window itself below.
    AddEntry(DbId(DbId::NEW_ID), 0, Entry("e", E::LABEL_LEFT, true, 1));
    Open();
    TestEntry& e = Field(*window, 0);
    // Makes sure the label exists before the states change, so that the check in the loop is about
    // a label that went through all of them.
    e.GetLabelPtr();
    // The texts the parameter accepts, placed so that the index is the status number. They must
    // stay the same as the element's own choices, letter for letter.
    const char* choices[] = {"Herite", "Lecture seule", "Lecture/Ecriture"};
    // Status 0 follows the flag handed down by the window, 1 is disabled whatever the flag says,
    // and 2 is enabled whatever the flag says.
    struct Case {
        uint32_t status;
        bool readOnly;
        bool enabled;
    } cases[] = {{0, false, true}, {0, true, false}, {1, false, false}, {1, true, false}, {2, false, true}, {2, true, true}};
    for (const Case& c : cases) {
        // Puts both inputs into one number for the failure message: status 2 with the flag set
        // reads 21.
        SCOPED_TRACE(c.status * 10 + c.readOnly);
        CW::ViewConfigurator::ParameterValue_t value;
        value.text = MyString("%s", choices[c.status]);
        // 8 is the position of the read/write choice among the entry's parameters. A parameter
        // added before it shifts this number.
        e.SetParameter(8, value);
        EXPECT_EQ(e.GetReadWriteStatus(), c.status);
        // The call on the window passes the flag down to the entry and applies the result to its
        // controls, so it has to come after the status change and before the checks.
        window->CheckReadOnly(c.readOnly);
        EXPECT_EQ(e.IsEnabled(), c.enabled);
        EXPECT_EQ(e.button->IsEnabled(), c.enabled);
        // The label stays enabled in all six cases; only the control and its button follow the
        // state.
        EXPECT_TRUE(e.GetLabelPtr()->IsEnabled());
    }
    // The loop leaves the entry at status 2, read/write. Once the table its field belongs to is
    // the window's unavailable one, the entry reports READ_ONLY all the same, so this rule
    // outranks its own setting.
    window->unavailable = TestTable();
    EXPECT_EQ(e.GetReadWriteStatus(), E::READ_ONLY);
}

TEST_F(BoxSizers, EachFamilySavesItsRowThroughItsFacade)
{
    const DbId top = DbId(DbId::NEW_ID);
    // One sizer holds a normal entry, a special entry and a link, so that each of the four kinds
    // of row is saved and then read back through its own access class.
    const DbId box = AddSizer(top, CW::SizerElement::WrapSizer, 0, BoxBlob("w", 8, {}, {}));
    AddEntry(box, 0, Entry("e", E::LABEL_LEFT, true, 1));
    AddSpecial(box, 1, Named("s"));
    AddLink(box, 2, Named("l"));
    Open();
    CW::Element& sizer = *window->GetChild(0);
    const DbId parent(4242);
    // NEW_ID as the first argument asks for a new row instead of overwriting the loaded one, hence
    // the different id below. The display order comes from the last argument, so the copy has 6
    // where the original had 0.
    const DbId savedSizer = sizer.SaveConfigToDb(DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), entry, 6);
    EXPECT_NE(savedSizer.GetId(), box.GetId());
    EXPECT_EQ(ConfigurableWindowGUISizerAccess::GetSizerType(savedSizer), CW::SizerElement::WrapSizer);
    EXPECT_EQ(ConfigurableWindowGUISizerAccess::GetDisplayOrder(savedSizer).GetValue(), 6);
    EXPECT_EQ(E::ExtractNameFromConfiguration(ConfigurableWindowGUISizerAccess::GetDisplayData(savedSizer)),
              MyString("w"));

    // The children take the new sizer's id as their parent, so the sizer has to be saved before
    // them.
    const DbId field = sizer.GetChild(0)->SaveConfigToDb(DbId(DbId::NEW_ID), savedSizer, entry, 3);
    EXPECT_EQ(ConfigurableWindowGUIEntryAccess::GetDisplayOrder(field).GetValue(), 3);
    EXPECT_EQ(ConfigurableWindowGUIEntryAccess::GetNormalEntryType(field), kTestEntry);
    EXPECT_EQ(ConfigurableWindowGUIEntryAccess::GetFieldTableId(field), TestTable());
    EXPECT_EQ(ConfigurableWindowGUIEntryAccess::GetParentGUISizerID(field).GetId(), savedSizer.GetId());

    const DbId special = sizer.GetChild(1)->SaveConfigToDb(DbId(DbId::NEW_ID), savedSizer, entry, 4);
    EXPECT_EQ(ConfigurableWindowGUISpecialEntryAccess::GetSpecialEntryType(special), kTestSpecial);
    EXPECT_EQ(ConfigurableWindowGUISpecialEntryAccess::GetDisplayOrder(special).GetValue(), 4);

    const DbId link = sizer.GetChild(2)->SaveConfigToDb(DbId(DbId::NEW_ID), savedSizer, entry, 5);
    // This 5 is the relation the link element carries itself. The 5 on the next line is the
    // display order passed to the call.
    EXPECT_EQ(ConfigurableWindowTableLinkEntryAccess::GetFieldRelationId(link), CW::RelationId::From(5));
    EXPECT_EQ(ConfigurableWindowTableLinkEntryAccess::GetDisplayOrder(link).GetValue(), 5);
    EXPECT_EQ(ConfigurableWindowTableLinkEntryAccess::GetTableLinkEntryType(link), kTestLink);

    // Saved rows are queued for deletion; new ones are not.
    sizer.MarkNodeForDeletion();
    sizer.GetChild(0)->MarkNodeForDeletion();
    // The window keeps one deletion list per kind of row: the sizer lands in the first and the
    // entry in the second, one each.
    EXPECT_EQ(window->GetSizersForDeletion().GetSize(), 1u);
    EXPECT_EQ(window->GetNormalGuiElementsForDeletion().GetSize(), 1u);
    (void)parent;
}

// Removed without destruction, moved under another panel, the former panel destroyed: the
// element, its label and its button live on in the new one.
TEST_F(BoxSizers, AnElementOutlivesTheSizerItLeft)
{
    const DbId top = DbId(DbId::NEW_ID);
    const DbId first = AddSizer(top, CW::SizerElement::NormalSizer, 0, BoxBlob("first", 8, {}, {}));
    AddEntry(first, 0, Entry("moved", E::LABEL_LEFT, true, 1));
    AddSizer(top, CW::SizerElement::NormalSizer, 1, BoxBlob("second", 8, {}, {}));
    Open(true);
    auto* from = static_cast<CW::SizerElement*>(window->GetChild(0));
    auto* to = static_cast<CW::SizerElement*>(window->GetChild(1));
    CW::Element* moved = from->GetChild(0);
    auto& field = static_cast<TestEntry&>(*moved);
    // Taken before the move, so that the checks below are about this very label window and not one
    // made afresh under the new panel.
    wxWindow* label = field.GetLabelPtr();
    // False takes the element out of the list without destroying it. The order of the three calls
    // matters: a toolkit window destroys its child windows with it, so the entry, label and button
    // must be under the new panel before the old one goes.
    from->RemoveChild(moved, false);
    to->ReparentChild(moved);
    window->RemoveChild(static_cast<CW::Element*>(from), true);
    // `from` is destroyed by now and must not be used again; `to` has become the window's only
    // child.
    EXPECT_EQ(window->GetNbChildren(), 1u);
    EXPECT_EQ(to->GetNbChildren(), 1u);
    EXPECT_EQ(field.GetParent(), to->GetWindowPtrForChildren());
    EXPECT_EQ(label->GetParent(), to->GetWindowPtrForChildren());
    EXPECT_EQ(field.button->GetParent(), to->GetWindowPtrForChildren());
    EXPECT_STREQ(tree->GetItemText(tree->GetRootItem()).utf8_str().data(), "view");
}

// In design mode every element has a node under its parent's, in the children's order, named
// as the element and pointing back to it; renaming the element renames its node.
TEST_F(BoxSizers, TheConfiguratorsTreeFollowsTheElementTreeNodeByNode)
{
    const DbId top = DbId(DbId::NEW_ID);
    const DbId first = AddSizer(top, CW::SizerElement::BoxSizer, 0, BoxBlob("first", 8, {}, {}));
    // Stored in the reverse of their display orders, so the expected "e1,e2" shows that the orders
    // decide and not the sequence of the rows.
    AddEntry(first, 1, Named("e2"));
    AddEntry(first, 0, Named("e1"));
    // An entry of an unknown type gets neither an element nor a node, so "first" ends with two
    // children. The sizer of an unknown kind below does keep its place and its name.
    AddEntry(first, 2, Named("skipped"), CW::NormalEntryType::From(-999));
    const DbId second = AddSizer(top, CW::SizerElement::StaticBoxSizer, 1, BoxBlob("second", 4, {}, {}));
    AddSpecial(second, 0, Named("s"));
    AddSizer(second, CW::SizerType::From(-998), 1, BoxBlob("unknown kind", 8, {}, {}));
    AddLink(second, 2, Named("l"));
    Open(true);

    // "name(children)" of the tree items, each item's data checked against the element at the
    // same place.
    std::function<std::string(const wxTreeItemId&, CW::Element*)> outline = [&](const wxTreeItemId& item,
                                                                                 CW::Element* element) {
        // The link is checked both ways: the node's data points to the element at the same place,
        // and the element holds that same data.
        auto* data = static_cast<CW::ViewConfigurator::NodeData*>(tree->GetItemData(item));
        EXPECT_NE(data, nullptr);
        if (data != nullptr) {
            EXPECT_EQ(data->GetElement(), element);
            EXPECT_EQ(element->GetNodeData(), data);
        }
        std::string text = tree->GetItemText(item).utf8_str().data();
        // A node without children gives its bare name. If the element did have children, the text
        // would lack its parentheses and differ from the expected outline.
        if (tree->GetChildrenCount(item, false) == 0)
            return text;
        EXPECT_EQ(tree->GetChildrenCount(item, false), element->GetNbChildren()) << text;
        text += "(";
        wxTreeItemIdValue cookie;
        uint32_t i = 0;
        for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
             child = tree->GetNextChild(item, cookie), ++i) {
            // Keeps GetChild within its range when the tree has more nodes than the element has
            // children; the comparison above has already reported the difference.
            if (i >= element->GetNbChildren())
                break;
            text += (i > 0 ? "," : "") + outline(child, element->GetChild(i));
        }
        return text + ")";
    };
    CW::Element* root = window;
    EXPECT_EQ(outline(tree->GetRootItem(), root), "view(first(e1,e2),second(s,unknown kind,l))");

    CW::Element& renamed = *static_cast<CW::SizerElement*>(window->GetChild(1))->GetChild(2);
    CW::ViewConfigurator::ParameterValue_t value;
    value.text = MyString("link");
    // Parameter 0 is the element's name. Only the node of the renamed link may change in the
    // second outline.
    renamed.SetParameter(0, value);
    EXPECT_EQ(outline(tree->GetRootItem(), root), "view(first(e1,e2),second(s,unknown kind,link))");
}

TEST_F(BoxSizers, DescriptionsAsWholeTexts)
{
    const DbId top = DbId(DbId::NEW_ID);
    const DbId vertical = AddSizer(top, CW::SizerElement::BoxSizer, 0, BoxBlob("v", 8, {1}, {2}));
    AddEntry(vertical, 0, Named("e1"));
    AddEntry(vertical, 1, Named("e2"));
    // The unknown type is described differently in the two outputs: the JSON gets a
    // "not-supported" object as third child, while the HTML gets nothing for it.
    AddEntry(vertical, 2, Named("x"), CW::NormalEntryType::From(-999));
    const DbId framed = AddSizer(top, CW::SizerElement::StaticBoxSizer, 1, BoxBlob("a<b>&c", 4, {}, {}));
    AddEntry(framed, 0, Named("e3"));
    const DbId wrap = AddSizer(top, CW::SizerElement::WrapSizer, 2, BoxBlob("w", 8, {}, {}));
    AddEntry(wrap, 0, Named("e4"));

    // Expected JSON of an element with default settings. The name is given in base64, whose
    // characters include no quote or backslash, so it fits into the JSON string without escaping.
    auto element = [](const char* base64, int labelPosition = 0) {
        return std::string("{\"extendable\":true,\"nb_cols\":1,\"nb_rows\":1,\"margin\":5,\"label_position\":") +
               std::to_string(labelPosition) + ",\"read_write_status\":0,\"tab_order\":1, \"name\":\"" + base64 +
               "\", \"switch_posthook_script\":\"\"}";
    };
    const std::string cell = "<td style='height:100%;width:100%;'>\n";
    // What separates two children of a vertical box: it closes the cell and its row and opens the
    // next ones. A horizontal box stays in the same row and only starts a new cell.
    const std::string row = "</td></tr>\n<tr style='height:100%;width:100%;'>" + cell;

    const auto [json, html] = Describe(vertical, &CW::BoxSizer::HtmlGenerator);
    EXPECT_EQ(json, "{\"type\":\"box_sizer\",\"element\":" + element("dg==") +
                        ",\"config\":{\"orientation\":8,\"flexible_rows\":[1],\"flexible_rows_prop\":[2]},\"children\":["
                        "{\"entry\":\"e1\"},{\"entry\":\"e2\"},{\"type\":\"not-supported-BaseBoxSizer\",\"element\":" +
                        element("ZTI=", 1) + ",\"config\":{},\"children\":[]}]}");
    // The separator follows each child written, the last one included, so the table ends with an
    // empty cell: e1, separator, e2, separator, end.
    EXPECT_EQ(html, "<table class='base_box_sizer box_sizer' style='height:100%;width:100%;'><tr "
                    "style='height:100%;width:100%;'>" + cell + "<input name='e1'/>" + row + "<input name='e2'/>" +
                        row + "</td></tr></table>\n");

    const auto [framedJson, framedHtml] = Describe(framed, &CW::StaticBoxSizer::HtmlGenerator);
    // The name becomes the heading, with its angle brackets and ampersand escaped so that a
    // browser shows them instead of reading a tag.
    EXPECT_EQ(framedHtml, "<div class='fieldset'><h1><span>a&lt;b&gt;&amp;c</span></h1><table class='base_box_sizer "
                          "static_box_sizer' style='height:100%;width:100%;'><tr style='height:100%;width:100%;'>" +
                              cell + "<input name='e3'/></td>\n" + cell + "</td></tr></table>\n</div>");
    EXPECT_NE(framedJson.find("\"orientation\":4"), std::string::npos);

    const auto [wrapJson, wrapHtml] = Describe(wrap, &CW::WrapSizer::HtmlGenerator);
    // A wrap sizer has no description of its own: its stored child e4 is missing from the JSON,
    // and the HTML is a fixed placeholder.
    EXPECT_EQ(wrapJson, "{\"type\":\"not-supported-WrapSizer\",\"element\":" + element("dw==") +
                            ",\"config\":{},\"children\":[]}");
    EXPECT_EQ(wrapHtml, "<p>non-supporte</p>");
    // Escaping a text that is already escaped changes it again, so each text must pass through the
    // function exactly once.
    EXPECT_STREQ(CW::HtmlGeneratorEscape(MyString("&lt;")).GetCString(), "&amp;lt;");
}

// Stored proportions a peer or a patch wrote, which the toolkit's box would divide by: their
// sum 0, or past the int range back to 0. Each is read within 0 .. kMaxProportion, in the build
// and in the designer's grid, with one log line, and the box gets its room.
struct ProportionCase {
    const char* what;
    // One value per child, by child index. `read` must have the same length, since the loops below
    // pair the two with the same entries.
    std::vector<int32_t> stored;
    std::vector<int32_t> read;
};

TEST_F(BoxSizers, StoredProportionsOutsideTheirRangeAreReadAtItsBoundsAndTheBoxIsLaidOut)
{
    // Four of these add up to 4 * 2^30 = 2^32, which leaves 0 in 32 bits.
    constexpr int32_t big = 1 << 30;
    constexpr int32_t max = CW::BaseBoxSizer::kMaxProportion;
    const ProportionCase cases[] = {
        {"a negative one and its opposite", {-1, 1}, {0, 1}},
        {"a sum wrapping to 0", {big, big, big, big}, {max, max, max, max}},
    };
    for (const ProportionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a window entry of its own, so that its box is the window's only child and
        // GetChild(0) finds it.
        entry = NewWindowEntry();
        // Names each child, 0 to n - 1, as flexible; that pairs each stored proportion with one
        // child.
        std::vector<int32_t> rows;
        for (size_t i = 0; i < c.stored.size(); ++i)
            rows.push_back(static_cast<int32_t>(i));
        const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, BoxBlob("b", 8, rows, c.stored));
        for (size_t i = 0; i < c.stored.size(); ++i)
            AddEntry(box, static_cast<int32_t>(i), Entry("e", E::NO_LABEL, true, 2));
        // The root lets the box stretch down the window; opened for the designer.
        ConfigurableWindowWindowEntryAccess view(entry);
        view.SetDisplayData(viewdef::ViewBlob("view", CW::SelectedEntryWindow::Config_t(), 8, {0}, {1}));
        // The root's settings have to be stored before Open, which builds the window from them.
        view.Save(true);
        const size_t loggedBefore = Occurrences(Logged(), kProportionLine);
        Open(true);
        window->SetMinSize(wxSize(800, 560));
        // Lays the frame out at once, so that the heights below are final without waiting for
        // events.
        frame->Layout();
        auto* sizer = static_cast<CW::BoxSizer*>(window->GetChild(0));
        for (size_t i = 0; i < c.read.size(); ++i) {
            SCOPED_TRACE(i);
            const wxSizerItem* item = sizer->GetSizerPtrForParent()->GetItem(&Field(*sizer, static_cast<uint32_t>(i)));
            // GetItem finds the entry's own window among the sizer's items and returns null when
            // it is not there, which would crash the next check.
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetProportion(), c.read[i]);
            // A child whose proportion is read as 0 gets no share of the free height but still
            // keeps its minimum, so its height is above 0 as well.
            EXPECT_GT(Field(*sizer, static_cast<uint32_t>(i)).GetSize().GetHeight(), 0);
        }
        // The grid: the common rows, "Horizontal", one row per child, then the proportions.
        const auto grid = sizer->GetParameters();
        // With two children and c common rows, the proportions start at c + 1 + 2 = c + 3 and the
        // grid has c + 5 rows. With four children they start at c + 5, of c + 9.
        const uint32_t first = sizer->GetNbCommonParameters() + 1 + static_cast<uint32_t>(c.read.size());
        ASSERT_EQ(grid.GetSize(), first + c.read.size());
        for (size_t i = 0; i < c.read.size(); ++i)
            EXPECT_EQ(grid.GetElement(first + static_cast<uint32_t>(i)).value.number, c.read[i]);
        // One line for the whole box, although the second case has four values out of range and
        // both the build and the grid read them.
        EXPECT_EQ(Occurrences(Logged(), kProportionLine), loggedBefore + 1) << Logged();
        // The next case opens its own frame and configurator, so this pair is destroyed first. The
        // pointers are set to null so that nothing later deletes them a second time.
        delete frame;
        frame = nullptr;
        delete configurator;
        configurator = nullptr;
    }
}

// The view's panel holds its children's windows in display order.
TEST_F(BoxSizers, TheViewsPanelHoldsItsChildrenInDisplayOrder)
{
    // The orders run 2, 1, 0, so the row stored first is the one shown last.
    for (int32_t i = 0; i < 3; ++i)
        AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::SpacerSizer, 2 - i, Buffer(100u));
    Open();
    wxWindow* panel = window->GetWindowPtrForChildren();
    // The exact count shows that the panel holds nothing else, and it keeps Item(i) below within
    // the list.
    ASSERT_EQ(panel->GetChildren().GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        wxWindow* own = window->GetChild(i)->GetWindowPtrForParent();
        EXPECT_EQ(panel->GetChildren().Item(i)->GetData(), own);
        EXPECT_EQ(own->GetParent(), panel);
    }
}

// A scrolled panel asks for the room its content needs, within the display's work area: a
// short one its content, a taller one than the area the area's height, in every layout pass
// of one event (the area read once for it) and after it (read again).
TEST_F(BoxSizers, AScrolledPanelAsksItsContentWithinTheWorkArea)
{
    const DbId top = DbId(DbId::NEW_ID);
    const DbId shortPanel = AddSizer(top, CW::SizerElement::NormalSizer, 0, BoxBlob("short", wxVERTICAL, {}, {}));
    AddEntry(shortPanel, 0, Entry("one", E::NO_LABEL, false, 2));
    const DbId tallPanel = AddSizer(top, CW::SizerElement::NormalSizer, 1, BoxBlob("tall", wxVERTICAL, {}, {}));
    // Enough rows to exceed the height of the work area; the assertion on the tall panel's content
    // below confirms it for the display in use.
    for (int32_t i = 0; i < 80; ++i)
        AddEntry(tallPanel, i, Entry("row", E::NO_LABEL, false, 4));
    Open();
    const wxRect area = wxDisplay(0u).GetClientArea();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "within one event" : "after it");
        for (uint32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "short" : "tall");
            auto* panel = dynamic_cast<CW::NormalSizer*>(window->GetChild(i));
            ASSERT_NE(panel, nullptr);
            panel->ActivateScrolling();
            // The toolkit keeps a window's best size once it is computed. Without this call the
            // second pass could get the first pass's answer instead of a new computation.
            panel->InvalidateBestSize();
            const wxSize content = panel->GetSizer()->GetMinSize();
            const wxSize best = panel->GetBestSize();
            if (i == 0) {
                // A precondition rather than the result under test: the content must really fit
                // into the area for this branch to mean anything. The tall branch asserts the
                // opposite.
                ASSERT_LT(content.y, area.height);
                // At least the content's height and not exactly that, since the panel may ask for
                // more than its sizer does.
                EXPECT_GE(best.y, content.y);
            } else {
                ASSERT_GT(content.y, area.height);
                EXPECT_EQ(best.y, area.height);
            }
            EXPECT_EQ(WindowGeometry::ClientAreaOf(*panel), area);
        }
        // Runs what was queued during the first pass, which ends the span in which one reading of
        // the area is shared.
        wxTheApp->ProcessPendingEvents();
    }
}

}  // namespace
