// The spacer: an empty one-by-one window without children that takes room in its sizer, its
// refusals, its stored record and its description.

#include <functional>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "ConfigurableWindow/src/Element/Sizer/Spacer.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace elementtest;

// Checks the spacer in four settings: made by hand, loaded and saved as a row, laid out between
// two entries, and described as JSON and HTML. The first test calls the factory directly to reach
// functions that a normal window does not call on a spacer, then adds one as a designer would. The
// others start from a stored row or a written record and compare what comes out with the common
// element record, as a spacer adds nothing of its own to it. The layout test needs a stretched
// window, since only spare height makes the spacer grow.
class Spacers : public ElementTreeTest {};

TEST_F(Spacers, AnEmptyOneByOneWindowThatRefusesChildren)
{
    Open();
    // The row exists only in memory. The spacer made from it does not join the window's children,
    // so the test deletes it itself, and the window later counts just the one that the designer
    // adds.
    ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t row;
    row.Id = DbId(DbId::NEW_ID);
    row.DisplayData = Buffer(100u);
    CW::SizerElement* spacer =
        CW::Spacer::Instanciator(window, configurator, window, row, CW::SizerElement::SpacerSizer);
    ASSERT_NE(spacer, nullptr);
    wxWindow* own = spacer->GetWindowPtrForParent();
    ASSERT_NE(own, nullptr);
    // One toolkit window serves both roles, although no child is ever accepted into it.
    EXPECT_EQ(own, spacer->GetWindowPtrForChildren());
    EXPECT_EQ(own->GetParent(), window->GetWindowPtrForChildren());
    EXPECT_EQ(own->GetSize(), wxSize(1, 1));
    EXPECT_TRUE(own->GetChildren().IsEmpty());
    EXPECT_EQ(spacer->GetNbChildren(), 0u);
    EXPECT_EQ(spacer->GetSizerPtrForParent(), nullptr);
    EXPECT_STREQ(spacer->GetName().GetCString(), "Espaceur");
    EXPECT_FALSE(spacer->CanHaveGuiChildren() || spacer->CanHaveSizerChildrenWithWindow() ||
                 spacer->CanHaveSizerChildrenWithSizer());

    // The casts select the overload, one for sizers and one for other elements. A null element is
    // enough for the latter, because the call has to be refused whatever it is given.
    struct Case {
        const char* function;
        std::function<void()> act;
    } cases[] = {
        {"AddChild", [&] { spacer->AddChild(static_cast<CW::SizerElement*>(window), false); }},
        {"AddChild", [&] { spacer->AddChild(static_cast<CW::GuiElement*>(nullptr), false); }},
        {"RemoveChild", [&] { spacer->RemoveChild(static_cast<CW::SizerElement*>(window), false); }},
        {"RemoveChild", [&] { spacer->RemoveChild(static_cast<CW::GuiElement*>(nullptr), true); }},
        {"OnMoveChildUp", [&] { spacer->OnMoveChildUp(window); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ExpectRefused(c.act, "ConfigurableWindow::Spacer", c.function, "Should never be called");
    }

    // A designer's addition under a spacer is refused before it reaches those.
    std::vector<std::string> messages;
    // The hook answers the modal message box, which would otherwise wait for a user and block the
    // run, and keeps its text for the comparison below.
    wxTEST_DIALOG(spacer->OnAddSizer(CW::SizerElement::NormalSizer), dialoganswers::Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, (std::vector<std::string>{"Ce type d'element ne peut pas etre ajoute !"}));
    EXPECT_EQ(spacer->GetNbChildren(), 0u);
    delete spacer;

    // A designer places one in a box.
    window->OnAddSizer(CW::SizerElement::SpacerSizer);
    ASSERT_EQ(window->GetNbChildren(), 1u);
    EXPECT_NE(dynamic_cast<CW::Spacer*>(window->GetChild(0)), nullptr);
}

// The common rows only, the own ones changing nothing, and nothing stored after the record.
TEST_F(Spacers, OnlyTheElementsRecordAndParameters)
{
    AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::SpacerSizer, 0, Named("gap"));
    Open(true);
    auto* spacer = dynamic_cast<CW::Spacer*>(window->GetChild(0));
    ASSERT_NE(spacer, nullptr);
    // With no rows of its own, the number of common parameters is also the first index past the
    // end, which the call below uses.
    EXPECT_EQ(spacer->GetParameters().GetSize(), spacer->GetNbCommonParameters());
    CW::ViewConfigurator::ParameterValue_t value;
    // Text, number and flag are all filled in, so a change would show whichever of them was read.
    value.text = MyString("ignored");
    value.number = 9;
    value.flag = true;
    spacer->SetParameter(spacer->GetNbCommonParameters(), value);

    const DbId saved = spacer->SaveConfigToDb(DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), entry, 0);
    const Buffer data = ConfigurableWindowGUISizerAccess::GetDisplayData(saved);
    bool ok = false;
    const auto record = CW::Element::ParseElementConfiguration(data, ok);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(record.name.GetCString(), "gap");
    // Parsing the common record has consumed the whole buffer, so no spacer data follows it. The
    // size check then compares it with a record that holds just the name, which would also reveal
    // a stored "ignored".
    EXPECT_EQ(data.GetSeekPosition(), data.GetSize());
    EXPECT_EQ(data.GetSize(), Named("gap").GetSize());
}

TEST_F(Spacers, AFlexibleSpacerInAVerticalBoxTakesTheFreeHeight)
{
    const DbId box = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::BoxSizer, 0, BoxBlob("box", 8, {1}, {1}));
    AddEntry(box, 0, Named("above", CW::Element::NO_LABEL));
    AddSizer(box, CW::SizerElement::SpacerSizer, 1, Named("gap"));
    AddEntry(box, 2, Named("below", CW::Element::NO_LABEL));
    OpenStretched();
    CW::Element& sizer = *window->GetChild(0);
    auto& above = static_cast<TestEntry&>(*sizer.GetChild(0));
    // The window starts at one pixel high and grows when the layout runs, so its height is waited
    // for before any position is compared. Reading the positions earlier could catch the sizes
    // from before the layout.
    wxWindow* gap = sizer.GetChild(1)->GetWindowPtrForParent();
    auto& below = static_cast<TestEntry&>(*sizer.GetChild(2));
    const int margin = static_cast<int>(sizer.GetChild(1)->GetMargin());
    // Between the first entry's button and the second entry there is nothing but the spacer
    // and the margins around it.
    ASSERT_TRUE(guitest::WaitUntil([&] { return gap->GetSize().GetHeight() > 5 * above.GetSize().GetHeight(); }));
    // GetBottom gives the last row inside the rectangle, hence the + 1. A button at y 10 with
    // height 20 has its bottom at 29, so with a margin of 5 the gap starts at 29 + 1 + 10 = 40:
    // one margin below the button and one above the gap.
    EXPECT_EQ(gap->GetPosition().y, above.button->GetRect().GetBottom() + 1 + 2 * margin);
    EXPECT_EQ(below.GetPosition().y, gap->GetRect().GetBottom() + 1 + 2 * margin);
    // The box fills the window, and its last item ends at the margins.
    EXPECT_EQ(window->GetClientSize().GetHeight() - (below.button->GetRect().GetBottom() + 1), 2 * margin);
    // The spacer is stretched across the column as well, instead of keeping its own width of one
    // pixel.
    EXPECT_EQ(gap->GetSize().GetWidth(), above.GetSize().GetWidth());
}

TEST_F(Spacers, DescribedAsAnEmptySpacerWithItsRecord)
{
    Blob blob;
    blob.record.name = MyString("gap");
    // Columns and rows get different values, so that swapping the two would be noticed at the end.
    blob.record.nb_cols = 2;
    blob.record.nb_rows = 3;
    CW::HtmlGeneratorGlobalData_t global;
    CW::HtmlGeneratorGeneratedData_t generated(global);
    CW::HtmlGeneratorSizerElementData_t data;
    data.configuration = blob.Write();
    CW::Spacer::HtmlGenerator(data, generated);
    // The expected element part comes from the same converter, so this test fixes what surrounds
    // the record, with its empty config and children, and not the record's own format.
    const MyString element = CW::HtmlGeneratorGeneratedData_t::ConvertToJson(blob.record);
    EXPECT_EQ(std::string(generated.json.GetCString()),
              "{\"type\":\"spacer\",\"element\":" + std::string(element.GetCString()) +
                  ",\"config\":{},\"children\":[]}");
    EXPECT_STREQ(generated.html.GetCString(), "<div/>");
    // The record read from the configuration is also handed back to the caller, beside the
    // generated text.
    EXPECT_EQ(generated.elementConfiguration.nb_cols, 2u);
    EXPECT_EQ(generated.elementConfiguration.nb_rows, 3u);
}

}  // namespace
