// The tables and relations diagram, opened through its entry point after the design dialogs'
// start-up call, on the target window's world: a "Tulvo.db3" made by the packaged script with
// five tables, three 1 -> * relations, linked records and a search window of the consultations.
// Mouse events go to the canvas at the shapes' positions; the prompts are answered in order.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/ConfiguratorDialogs.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesConfiguratorDialog.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TargetWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/Base64.h"
#include "Utilities/Buffer.h"
#include "Utilities/Translation.h"

namespace tablesdiagram {

using namespace targettest;
using CW::RelationShape;
using CW::TableShape;
namespace Diagram = CW::Diagram;

std::string Source()
{
    // The expected prompt goes through the same translation call as the program's own texts, so
    // the comparisons follow whichever translation is in force.
    return S(TranslatedString("Veuillez cliquer sur la table source de la nouvelle relation"));
}
std::string Destination()
{
    return S(TranslatedString("Veuillez cliquer sur la table destination de la nouvelle relation"));
}
std::string ClickATable()
{
    return S(TranslatedString("Vous devez cliquer sur une table!\n\nL'ajout de la nouvelle relation est annulee."));
}
// The end of a refusal's message.
std::string Cancelled()
{
    // The key starts with the two characters "%s", which stand for the refusal's reason; dropping
    // them leaves a tail that begins with the blank line. A translation must keep "%s" first for
    // this to hold.
    return S(TranslatedString("%s\n\nL'ajout de la nouvelle relation est annulee.")).substr(2);
}

std::string Text(const wxString& text)
{
    // Widget texts and translated texts both pass through MyString and S(), so the two sides of a
    // comparison have had the same conversion.
    return S(MyString(text));
}

Diagram::Canvas& CanvasOf(wxDialog* dialog)
{
    // at() throws when the dialog holds no canvas, so a wrong dialog ends the test there instead
    // of giving an invalid reference.
    return *guitest::All<Diagram::Canvas>(dialog).at(0);
}

std::vector<TableShape*> Boxes(Diagram::Canvas& canvas)
{
    // The manager keeps boxes and lines in one list, and the cast picks out the boxes. The
    // pointers stay owned by the manager, so fetch them again after anything that may delete a
    // shape.
    std::vector<TableShape*> boxes;
    for (const auto& shape : canvas.GetManager().GetShapes())
        if (auto* box = dynamic_cast<TableShape*>(shape.get()))
            boxes.push_back(box);
    return boxes;
}

std::vector<RelationShape*> Lines(Diagram::Canvas& canvas)
{
    // The lines come in the manager's order, which no test relies on: a given line is looked up by
    // its name, and at(0) is used where any line will do.
    std::vector<RelationShape*> lines;
    for (const auto& shape : canvas.GetManager().GetShapes())
        if (auto* line = dynamic_cast<RelationShape*>(shape.get()))
            lines.push_back(line);
    return lines;
}

std::vector<std::string> BoxNames(Diagram::Canvas& canvas)
{
    std::vector<std::string> names;
    for (TableShape* box : Boxes(canvas))
        names.push_back(Text(box->GetNameLabel().GetText()));
    // Sorted because the order of the shapes in the manager is not what is tested; expected lists
    // must therefore be written in alphabetical order.
    std::sort(names.begin(), names.end());
    return names;
}

// "a/b" for every two boxes that overlap.
std::vector<std::string> Overlaps(Diagram::Canvas& canvas)
{
    std::vector<std::string> overlaps;
    const std::vector<TableShape*> boxes = Boxes(canvas);
    // Starting j after i compares each pair once and never a box with itself: 13 boxes make 78
    // comparisons.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (boxes[i]->GetBoundingBox().Intersects(boxes[j]->GetBoundingBox()))
                overlaps.push_back(Text(boxes[i]->GetNameLabel().GetText()) + "/" +
                                   Text(boxes[j]->GetNameLabel().GetText()));
    return overlaps;
}

TableShape* BoxNamed(Diagram::Canvas& canvas, const std::string& name)
{
    // The first box with the name wins. Without one, ADD_FAILURE marks the test failed but does
    // not leave it, so the caller still receives a null pointer.
    for (TableShape* box : Boxes(canvas))
        if (Text(box->GetNameLabel().GetText()) == name)
            return box;
    ADD_FAILURE() << "no box " << name;
    return nullptr;
}

// The line whose origin-side name is `fromName` ("" also finds a relation without names).
RelationShape* LineNamed(Diagram::Canvas& canvas, const std::string& fromName)
{
    // A label reads "origin name /\ndestination name". The separator is part of the searched
    // prefix, so "voit" does not find a line named "voit souvent". With "" the first unnamed line
    // in the manager's order is returned, even when there are several.
    for (RelationShape* line : Lines(canvas))
        // A relation without names carries no label at all.
        if (const std::string label = Text(line->GetNameLabel().GetText());
            label.rfind(fromName + " /\n", 0) == 0 || (fromName.empty() && label.empty()))
            return line;
    ADD_FAILURE() << "no line " << fromName;
    return nullptr;
}

void Mouse(Diagram::Canvas& canvas, wxEventType type, const wxRealPoint& at)
{
    // `at` is in diagram coordinates, as shapes give them; its fractions are dropped and the
    // canvas converts it to device coordinates, so a scrolled canvas is hit at the right place.
    // ProcessEvent runs the handlers before it returns, prompts and menus included, so the caller
    // can check the result on its next line.
    wxMouseEvent event(type);
    event.SetPosition(canvas.ToDevice(wxPoint(static_cast<int>(at.x), static_cast<int>(at.y))));
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    event.SetEventObject(&canvas);
    canvas.GetEventHandler()->ProcessEvent(event);
    // A press is followed by its release at the same point, which makes it a click and leaves no
    // drag pending for the next event. The position is already in device coordinates, so it is not
    // converted a second time. Right clicks and double clicks are sent alone.
    if (type == wxEVT_LEFT_DOWN) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(event.GetPosition());
        canvas.GetEventHandler()->ProcessEvent(up);
    }
}

// Inside the box, off its name.
wxRealPoint InBox(const TableShape& box)
{
    // The position is the box's top left corner: for "Patients" at (350, 50) the click lands on
    // (358, 58).
    return box.GetAbsolutePosition() + wxRealPoint(8, 8);
}

// A point of the line off its labels.
wxRealPoint OnLine(const RelationShape& line)
{
    // Points are tried along the first segment, from a tenth of its length onwards and short of
    // its end. From (0, 0) to (200, 0), the first try is (20, 0) and the next (30, 0). A point
    // counts only if the manager finds the line itself there, so one covered by a label or a box
    // is passed over.
    const auto points = line.GetLinePoints();
    for (double t = 0.1; t < 0.95; t += 0.05) {
        const wxRealPoint at(points[0].x + (points[1].x - points[0].x) * t, points[0].y + (points[1].y - points[0].y) * t);
        if (line.GetManager()->GetShapeAt(at) == &line)
            return at;
    }
    ADD_FAILURE() << "no free point on the line";
    return points[0];
}

wxRealPoint CentreOf(const Diagram::Shape& shape)
{
    // For a shape at (10, 20) measuring 40 by 16 this is (30, 28). It serves to hit labels, which
    // the other two helpers avoid.
    const wxRect2DDouble box = shape.GetBoundingBox();
    return {box.m_x + box.m_width / 2, box.m_y + box.m_height / 2};
}

void Tool(wxDialog* dialog, size_t position)
{
    // The tool is found by its place and the event carries that tool's own id, so the tests know
    // no ids. In these tests place 0 adds a table and place 1 starts a new relation; moving a tool
    // in the bar means changing those numbers.
    wxToolBar* toolbar = guitest::All<wxToolBar>(dialog).at(0);
    wxCommandEvent event(wxEVT_TOOL, toolbar->GetToolByPos(static_cast<int>(position))->GetId());
    event.SetEventObject(toolbar);
    toolbar->ProcessWindowEvent(event);
}

void PressButton(wxDialog* dialog, const char* label)
{
    // `label` is the untranslated key, translated here before it is compared. The function returns
    // right after the click, because the handler may close the dialog that owns the button.
    for (wxButton* button : guitest::All<wxButton>(dialog)) {
        if (Text(button->GetLabel()) == S(TranslatedString(label))) {
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
            return;
        }
    }
    ADD_FAILURE() << "no button " << label;
}

// How a prompt is answered, and what it showed: a message box's text, "choice: a|b|c" for a
// single choice, a text entry's prompt.
struct Answer_t {
    // The defaults make `{}` mean "accept the prompt as it stands".
    int id = wxID_OK;
    // Counted from 0 in the order listed; -1 leaves the dialog's own selection alone.
    int choice = -1;           // for a single choice
    // Null leaves the value the entry opened with, so {wxID_OK, -1, "voit"} types a name while
    // {wxID_OK} confirms the current one.
    const char* text = nullptr;  // for a text entry
};

// Queues one handler per answer, so the answers must be in the order in which the prompts appear.
// It can be called several times on one script, each call adding after what is already queued, and
// mixed with Run for dialogs that need more than an answer.
ModalScript& Answers(ModalScript& script, const std::vector<Answer_t>& answers, std::vector<std::string>& shown)
{
    // The answer is captured by value because callers pass temporary lists that are gone when the
    // prompt appears. `shown` is captured by reference, so it must outlive the modal calls that
    // the script serves.
    for (const Answer_t& answer : answers)
        script.Answer([answer, &shown](wxDialog* dialog) -> int {
            if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
                shown.push_back(Text(box->GetMessage()));
            } else if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog)) {
                // The first entry is preceded by a space and the later ones by a bar, which gives
                // "choice: a|b|c". The list is read from the dialog's list box, so it is what the
                // user would see.
                std::string listed = "choice:";
                for (wxListBox* list : guitest::All<wxListBox>(dialog))
                    for (unsigned i = 0; i < list->GetCount(); ++i)
                        listed += (i ? "|" : " ") + Text(list->GetString(i));
                shown.push_back(listed);
                if (answer.choice >= 0)
                    choice->SetSelection(answer.choice);
            } else if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog)) {
                // The value on opening is recorded, before the answer's text replaces it. A test
                // can thus check which name the prompt offered, as in "entry: soigne".
                shown.push_back("entry: " + Text(entry->GetValue()));
                if (answer.text)
                    entry->SetValue(answer.text);
            } else {
                // A dialog of any other kind is recorded by its title, so an unexpected one shows
                // up in the comparison of `shown`.
                shown.push_back(Text(dialog->GetTitle()));
            }
            return answer.id;
        });
    return script;
}

// Each test starts from stored layouts with known places and from dialogs and a menu presenter
// installed here. These are set through static calls and outlive the fixture object, so whatever
// SetUp installs, TearDown has to take back.
class TablesDiagramTest : public TargetWindowTest {
protected:
    void SetUp() override
    {
        TargetWindowTest::SetUp();
        // Each table in its own place, so lines and labels do not overlap.
        const std::pair<CW::TableId, wxRealPoint> places[] = {
            {kPractice, {50, 50}}, {kPatient, {350, 50}}, {kConsultation, {650, 50}},
            {kDoctor, {650, 350}}, {kOutside, {50, 350}}};
        // The layout text is written by a real box moved to the place, so it has the shape's own
        // format. Boxes 100 wide at 50, 350 and 650 leave 200 between neighbours, room enough for
        // a line that can be clicked beside its labels.
        for (const auto& [table, place] : places) {
            TableShape box;
            box.SetRelativePosition(place);
            TableRelation::SetTableXmlDisplayData(table, box.WriteLayout());
        }
        // Taken before Install, so that TearDown can register again what was there before the
        // test.
        former = CW::DesignDialogs::GetRegistered();
        CW::ConfiguratorDialogs::Install();
        // Stands in for the popup menu, which would wait for a user. It records the menu as
        // "title: item|item", then sends the chosen item's command to the canvas before returning.
        // `chosenItem` is read when the menu opens, so a test sets it before the right click.
        CW::TablesConfiguratorDialog::SetMenuPresenter([this](wxWindow& canvas, wxMenu& menu, const wxPoint&) {
            std::string items;
            for (wxMenuItem* item : menu.GetMenuItems())
                // The title stands first, as an item of its own and a separator.
                if (!item->IsSeparator() && item->GetItemLabelText() != menu.GetTitle())
                    items += (items.empty() ? "" : "|") + Text(item->GetItemLabelText());
            // Recorded before the command is sent, so a menu is noted even when none of its items
            // matches `chosenItem`.
            menus.push_back(Text(menu.GetTitle()) + ": " + items);
            for (wxMenuItem* item : menu.GetMenuItems())
                if (Text(item->GetItemLabelText()) == S(TranslatedString(chosenItem.c_str()))) {
                    wxCommandEvent command(wxEVT_MENU, item->GetId());
                    command.SetEventObject(&menu);
                    canvas.GetEventHandler()->ProcessEvent(command);
                }
        });
    }
    void TearDown() override
    {
        // The presenter captured `this`, so it has to go before the fixture does.
        CW::TablesConfiguratorDialog::SetMenuPresenter(nullptr);
        // The masked list is static too: left in it, the table would be missing from the diagrams
        // of later tests. Done after each test, whether or not it masked the table.
        CW::TablesConfigurator::RemoveFromMaskedTables(kDoctor);
        CW::DesignDialogs::Register(former);
        TargetWindowTest::TearDown();
    }
    // Opens the diagram through its entry point; `body` acts inside it, then OK closes it.
    // The prompts shown meanwhile are answered by `answers` in order.
    void InDiagram(const std::function<void(wxDialog*, Diagram::Canvas&)>& body, const std::vector<Answer_t>& answers = {},
                   std::vector<std::string>* shown = nullptr)
    {
        // Both locals must live until Edit returns, since the queued handlers write into the list
        // while the diagram is open.
        std::vector<std::string> ignored;
        ModalScript script;
        // Queued first because the diagram is the first dialog to open; the answers that follow
        // serve the prompts `body` provokes inside it. An ASSERT in `body` leaves only that
        // lambda, so OK is still pressed and Edit still returns.
        script.Run([&body](wxDialog* dialog) {
            body(dialog, CanvasOf(dialog));
            PressButton(dialog, "OK");
        });
        Answers(script, answers, shown ? *shown : ignored);
        // Returns only once the diagram is closed, so the caller can check what closing has
        // stored.
        CW::TablesConfigurator::Edit(parent);
    }
    static std::string Layout(const CW::TableId& table) { return S(TableRelation::GetTableXmlDisplayData(table)); }
    static std::string Layout(const CW::RelationId& relation)
    {
        return S(TableRelation::GetDependencyXmlDisplayData(relation));
    }
    // The documents of a relation's stored layout.
    static std::vector<std::string> Documents(const CW::RelationId& relation)
    {
        // A stored relation layout is the Base64 text of a serialised array with one XML document
        // per shape: the line, its name label, its origin label and its destination label, in that
        // order. RelationLayout builds the same form for the shape tests.
        MyArray<MyString> documents;
        documents.Deserialise(Base64::Decode(TableRelation::GetDependencyXmlDisplayData(relation)));
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < documents.GetSize(); ++i)
            texts.push_back(S(documents.GetElement(i)));
        return texts;
    }

    // The relations the test added (the fixture's own are 10, 20 and 21).
    static std::vector<CW::RelationId> AddedRelations()
    {
        std::vector<CW::RelationId> added;
        // Read from the stored rows and not from a diagram, so it also works once the dialog is
        // gone. The system relation's negative id is below the limit and is not counted.
        const auto rows = ConfigurableWindowRelationTypeAccess::GetAll();
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            if (rows.GetElement(i).RelationId.Val() > 21)
                added.push_back(rows.GetElement(i).RelationId);
        return added;
    }

    // The design dialogs registered before the test, put back by TearDown.
    CW::DesignDialogs_t former;
    // One entry per context menu opened, in order; a test that opens several diagrams clears it
    // between them.
    std::vector<std::string> menus;
    // The untranslated label of the item to choose in the next menu.
    std::string chosenItem;
};

// With the doctors masked, four of the five boxes and two of the three lines remain. Closing must
// replace the layouts of what is shown, readable or not, and leave those of the masked table and
// its relation as they were.
TEST_F(TablesDiagramTest, MaskedTablesAreLeftOutAndEveryShownLayoutIsWrittenAtClosing)
{
    CW::TablesConfigurator::AppendToMaskedTables(kDoctor);
    // Neither text is a layout that a shape would write, so any write to the masked table or its
    // relation at closing would be noticed below.
    TableRelation::SetTableXmlDisplayData(kDoctor, MyString("<stale/>"));
    TableRelation::SetDependencyXmlDisplayData(kDoctorConsultations, MyString("stale"));
    TableShape stored;
    // Unlike the place SetUp stored, (50, 50), so the check inside the diagram proves that this
    // layout was read.
    stored.SetRelativePosition({746, 555});
    TableRelation::SetTableXmlDisplayData(kPractice, stored.WriteLayout());
    // Mended: unreadable layouts restore nothing, and the diagram still opens.
    TableRelation::SetTableXmlDisplayData(kPatient, MyString("<object><property name=\"size\""));
    // Two kinds of damage: a text that is not Base64, then valid Base64 whose content is no
    // serialised array. Both must get past the opening and be replaced at closing.
    TableRelation::SetDependencyXmlDisplayData(kPatientConsultations, MyString("!!not base64"));
    TableRelation::SetDependencyXmlDisplayData(kPracticePatients, Base64::EncodeStr(MyString("not an array")));

    InDiagram([](wxDialog* dialog, Diagram::Canvas& canvas) {
        EXPECT_EQ(Text(dialog->GetTitle()), S(TranslatedString("Configuration des tables")));
        EXPECT_EQ(BoxNames(canvas), (std::vector<std::string>{"Autres", "Cabinets", "Consultations", "Patients"}));
        EXPECT_EQ(Lines(canvas).size(), 2u);
        EXPECT_EQ(BoxNamed(canvas, "Cabinets")->GetAbsolutePosition(), wxRealPoint(746, 555));
        // The damaged layout breaks off inside the size property, so the box has to keep its
        // default size.
        EXPECT_EQ(BoxNamed(canvas, "Patients")->GetSize(), wxRealPoint(100, 100));
        for (RelationShape* line : Lines(canvas)) {
            EXPECT_EQ(Text(line->GetFromLabel().GetText()), "1");
            EXPECT_EQ(Text(line->GetToLabel().GetText()), "*");
            // No bend point may come out of an unreadable layout. A line between two different
            // tables has none by default, unlike a self relation.
            EXPECT_TRUE(line->GetControlPoints().empty());
        }
        guitest::SaveScreenshot(canvas, *dialog, "tables-diagram.png");
    });

    // Compared as a whole, so a change in the order of the properties, the indentation or the six
    // decimals shows here. The size is written although only the position was set.
    EXPECT_EQ(Layout(kPractice),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<object type=\"TableShape\">\n"
              "  <property name=\"relative_position\" type=\"realpoint\">746.000000,555.000000</property>\n"
              "  <property name=\"size\" type=\"realpoint\">100.000000,100.000000</property>\n"
              "</object>\n");
    // kPatient is among them: its unreadable layout has been replaced by a complete one.
    for (const CW::TableId& table : {kPatient, kConsultation, kOutside})
        EXPECT_NE(Layout(table).find("<object type=\"TableShape\">"), std::string::npos) << table.Val();
    EXPECT_EQ(Layout(kDoctor), "<stale/>");
    EXPECT_EQ(Layout(kDoctorConsultations), "stale");
    for (const CW::RelationId& relation : {kPracticePatients, kPatientConsultations}) {
        const std::vector<std::string> documents = Documents(relation);
        // An ASSERT, because the four documents are indexed next.
        ASSERT_EQ(documents.size(), 4u) << relation.Val();
        EXPECT_NE(documents[0].find("<object type=\"RelationShape\">"), std::string::npos);
        EXPECT_NE(documents[0].find("name=\"control_points\""), std::string::npos);
        // The labels store their position but not their text. The names belong to the relation, so
        // a layout stored earlier cannot bring an old name back.
        for (int i = 1; i < 4; ++i) {
            EXPECT_NE(documents[i].find("<object type=\"wxSFTextShape\">"), std::string::npos) << i;
            EXPECT_NE(documents[i].find("relative_position"), std::string::npos) << i;
            EXPECT_EQ(documents[i].find("<property name=\"text\""), std::string::npos) << i;
        }
    }
}

TEST_F(TablesDiagramTest, ALayoutStoredAtClosingIsWhereTheDiagramReopens)
{
    // The shapes are moved directly, without mouse events, since only storing and reading back
    // matters here. Nothing is saved inside the body: the OK that InDiagram presses does it.
    InDiagram([&](wxDialog* dialog, Diagram::Canvas& canvas) {
        // A new table stands on a free place.
        Tool(dialog, 0);
        TableShape* added = BoxNamed(canvas, S(TranslatedString("Nouvelle table")));
        ASSERT_NE(added, nullptr);
        // Checked before the box is moved, as it concerns the place the tool chose.
        EXPECT_EQ(Overlaps(canvas), std::vector<std::string>());
        added->SetRelativePosition({500, 500});
        TableShape* patients = BoxNamed(canvas, "Patients");
        patients->SetRelativePosition({400, 300});
        // All three relations are unnamed, so this is the first of them; the reopened diagram
        // looks for the bent line without assuming which one it was.
        RelationShape* line = LineNamed(canvas, "");
        line->GetNameLabel().SetRelativePosition({-42, -18});
        line->GetControlPoints().push_back({250, 250});
    });
    // A second dialog, with new shapes built from what the first one stored; no pointer from the
    // first may be used here.
    InDiagram([&](wxDialog*, Diagram::Canvas& canvas) {
        EXPECT_EQ(BoxNamed(canvas, "Patients")->GetAbsolutePosition(), wxRealPoint(400, 300));
        EXPECT_EQ(BoxNamed(canvas, S(TranslatedString("Nouvelle table")))->GetAbsolutePosition(), wxRealPoint(500, 500));
        // The count proves both that the bend was stored and that no other line received it. The
        // loop alone would pass with no bent line at all.
        int bent = 0;
        for (RelationShape* line : Lines(canvas))
            if (!line->GetControlPoints().empty()) {
                ++bent;
                EXPECT_EQ(line->GetControlPoints()[0], wxRealPoint(250, 250));
                EXPECT_EQ(line->GetNameLabel().GetRelativePosition(), wxRealPoint(-42, -18));
            }
        EXPECT_EQ(bent, 1);
    });
}

// Made smaller than its boxes, the diagram shows its scroll bars beside them (GTK's overlay
// bars took no room and showed only under the pointer); made large again, none.
TEST_F(TablesDiagramTest, MadeSmallerItShowsScrollBars)
{
    // The window is resized twice while the dialog is open, and each time the scroll bars are
    // judged by the room they take from the client area.
    InDiagram([&](wxDialog* dialog, Diagram::Canvas& canvas) {
        // The fixture's boxes reach past 650 + a box's width across and 350 + its height down.
        const auto bars = [&] { return canvas.GetSize() - canvas.GetClientSize(); };
        // The thickness is asked of the system, as it depends on the theme.
        const int thickness = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &canvas);
        // Smaller than the boxes' extent in both directions: they reach to 750 across and 450
        // down.
        dialog->SetSize(wxSize(400, 300));
        // The new size takes effect through events, so the bars are waited for. A timeout is not
        // checked here: the expectations that follow fail and give the canvas's size.
        guitest::WaitUntil([&] { return bars().x >= thickness && bars().y >= thickness; }, std::chrono::milliseconds(3000));
        EXPECT_GE(bars().x, thickness) << "no vertical bar in a canvas of " << canvas.GetSize().x << " x "
                                       << canvas.GetSize().y;
        EXPECT_GE(bars().y, thickness) << "no horizontal bar";
        // Scrolled by its bars, it moves the controls it holds without a toolkit critical (GTK's
        // layer moves hidden ones as well, and a hidden widget given a place is one).
        ::testing::internal::CaptureStderr();
        // The events are processed after each step, so that the held controls really move while
        // the error output is still being captured.
        for (int step = 1; step <= 3; ++step) {
            canvas.Scroll(step, step);
            guitest::ProcessPendingEvents();
        }
        // Reading the text ends the capture. It is then written out again so that it still reaches
        // the test's log.
        const std::string said = ::testing::internal::GetCapturedStderr();
        std::fputs(said.c_str(), stderr);
        // GLib marks critical messages this way, whichever library reports them.
        EXPECT_EQ(said.find("-CRITICAL **"), std::string::npos) << said;
        // Back to the origin, so that the enlarged window is judged with nothing scrolled away.
        canvas.Scroll(0, 0);
        dialog->SetSize(wxSize(1250, 1000));
        // Compared with a bar's thickness and not with zero, since a border also makes the client
        // area smaller than the window.
        guitest::WaitUntil([&] { return bars().x < thickness && bars().y < thickness; }, std::chrono::milliseconds(3000));
        EXPECT_LT(bars().x, thickness) << "a vertical bar in a canvas of " << canvas.GetSize().x << " x "
                                       << canvas.GetSize().y;
        EXPECT_LT(bars().y, thickness) << "a horizontal bar";
    });
}

// Free places must be found around boxes whose places are stored, both when the diagram opens and
// when the tool adds tables. "Medecins" and "Autres" keep the places SetUp stored, (650, 350) and
// (50, 350), so the search has to go round those as well.
TEST_F(TablesDiagramTest, TablesWithoutALayoutAreSpreadOverFreePlaces)
{
    // A stored box on the first free place and one on the third; the others have no layout
    // or an unreadable one.
    TableShape first;
    first.SetRelativePosition({20, 20});
    TableRelation::SetTableXmlDisplayData(kPractice, first.WriteLayout());
    TableShape third;
    // Ten lower than the first box: a place counts as taken when boxes would overlap, even if the
    // coordinates differ.
    third.SetRelativePosition({290, 30});
    TableRelation::SetTableXmlDisplayData(kConsultation, third.WriteLayout());
    TableRelation::SetTableXmlDisplayData(kPatient, MyString("<object><property name=\"size\""));
    InDiagram([&](wxDialog* dialog, Diagram::Canvas& canvas) {
        EXPECT_EQ(BoxNamed(canvas, "Cabinets")->GetAbsolutePosition(), wxRealPoint(20, 20));
        EXPECT_EQ(BoxNamed(canvas, "Consultations")->GetAbsolutePosition(), wxRealPoint(290, 30));
        EXPECT_EQ(Overlaps(canvas), std::vector<std::string>());
        // Each click is handled before the next, so every new box has to avoid those added before
        // it.
        for (int added = 0; added < 8; ++added)
            Tool(dialog, 0);
        // The fixture's five and the eight just added.
        EXPECT_EQ(Boxes(canvas).size(), 13u);
        EXPECT_EQ(Overlaps(canvas), std::vector<std::string>());
        // Row by row: the second row has begun, left of the diagram's first view's edge.
        for (TableShape* box : Boxes(canvas))
            EXPECT_LT(box->GetAbsolutePosition().x, 800) << Text(box->GetNameLabel().GetText());
    });
}

// Each case runs a sequence of clicks in a diagram of its own and compares the prompts, the lines
// drawn and the new names. A case that adds a relation has it removed at the end, as the cases
// share one database.
TEST_F(TablesDiagramTest, RelationsAreMadeByClickingTheirTwoTables)
{
    // "+" the add-relation tool, "~" a click on a relation line, a name a click on that table.
    struct Case {
        const char* what;
        std::vector<std::string> clicks;
        // One for each prompt expected, in order; `{}` accepts.
        std::vector<Answer_t> answers;
        std::vector<std::string> shown;
        const char* added;  // the new relation's names, "" when none
    };
    // The position in this list is the number an answer gives: 0 for "0..1 -> *", 1 for "1 -> *",
    // 2 for "* -> *" and 3 for "1 -> 0..1".
    const std::string types = "choice: 0..1 -> *|1 -> *|* -> *|1 -> 0..1";
    // The extra clicks show that the tool has ended. After a line was clicked as source, the click
    // on "Patients" brings no destination prompt; after a relation was made, the second click on
    // "Autres" brings nothing. A click that still counted would add a prompt to `shown`.
    const Case cases[] = {
        {"tool cancelled: a click only selects", {"+", "Patients"}, {{wxID_CANCEL}}, {Source()}, ""},
        {"a line as source", {"+", "~", "Patients"}, {{}, {}}, {Source(), ClickATable()}, ""},
        {"destination prompt cancelled", {"+", "Patients", "Autres"}, {{}, {wxID_CANCEL}}, {Source(), Destination()}, ""},
        {"a line as destination", {"+", "Patients", "~", "Autres"}, {{}, {}, {}},
         {Source(), Destination(), ClickATable()}, ""},
        {"type choice cancelled", {"+", "Patients", "Autres"}, {{}, {}, {wxID_CANCEL}},
         {Source(), Destination(), types}, ""},
        {"0..1 -> * between two tables", {"+", "Cabinets", "Autres", "Autres"}, {{}, {}, {wxID_OK, 0}},
         {Source(), Destination(), types}, "Cabinets -> Autres /\nAutres <- Cabinets"},
        {"a self relation", {"+", "Patients", "Patients"}, {{}, {}, {wxID_OK, 2}}, {Source(), Destination(), types},
         "Patients -> Patients /\nPatients <- Patients"},
        // The model refuses a cycle of 1 -> * relations: its message, nothing drawn.
        {"a refused relation", {"+", "Consultations", "Patients"}, {{}, {}, {wxID_OK, 1}, {}},
         {Source(), Destination(), types, "refused"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        size_t linesBefore = 0;
        std::vector<std::string> added;
        InDiagram(
            [&](wxDialog* dialog, Diagram::Canvas& canvas) {
                linesBefore = Lines(canvas).size();
                for (const std::string& click : c.clicks) {
                    if (click == "+")
                        Tool(dialog, 1);
                    else if (click == "~")
                        Mouse(canvas, wxEVT_LEFT_DOWN, OnLine(*LineNamed(canvas, "")));
                    else
                        Mouse(canvas, wxEVT_LEFT_DOWN, InBox(*BoxNamed(canvas, click)));
                }
                // The fixture's relations are unnamed, so a label that starts with an origin name
                // belongs to the relation just made. Read after the clicks and before the dialog
                // closes, while the shapes exist.
                for (RelationShape* line : Lines(canvas))
                    if (!Text(line->GetNameLabel().GetText()).empty() && Text(line->GetNameLabel().GetText())[0] != ' ')
                        added.push_back(Text(line->GetNameLabel().GetText()));
                // `added` is "" and never null, so its first character tells whether a relation is
                // expected.
                if (*c.added) {
                    EXPECT_EQ(Lines(canvas).size(), linesBefore + 1) << c.what;
                    // LineNamed wants the origin name alone: "Cabinets -> Autres /\nAutres <-
                    // Cabinets" is cut at " /" to "Cabinets -> Autres".
                    RelationShape* line =
                        LineNamed(canvas, std::string(c.added).substr(0, std::string(c.added).find(" /")));
                    ASSERT_NE(line, nullptr);
                    const bool self = std::string(c.what) == "a self relation";
                    EXPECT_EQ(line->IsSelfRelation(), self) << c.what;
                    if (self) {
                        // One bend point 20 to the left of the table.
                        const wxRealPoint table = BoxNamed(canvas, "Patients")->GetAbsolutePosition();
                        ASSERT_EQ(line->GetControlPoints().size(), 1u);
                        // "Patients" stands at (350, 50), so the bend is at (330, 50). Without it,
                        // both ends of the line would be at the same table with nothing to draw
                        // between them.
                        EXPECT_EQ(line->GetControlPoints()[0], table - wxRealPoint(20, 0));
                        EXPECT_EQ(Text(line->GetFromLabel().GetText()), "*");
                    } else {
                        EXPECT_EQ(Text(line->GetFromLabel().GetText()), "0..1");
                        EXPECT_EQ(Text(line->GetToLabel().GetText()), "*");
                    }
                } else {
                    EXPECT_EQ(Lines(canvas).size(), linesBefore) << c.what;
                }
            },
            c.answers, &shown);
        // The reason in a refusal is the model's wording, so a message that ends with the common
        // tail is reduced to "refused". ClickATable ends with the same tail but is an expected
        // text of its own, so it is left as it is.
        for (std::string& text : shown)
            if (text.size() > Cancelled().size() && text.compare(text.size() - Cancelled().size(), Cancelled().size(), Cancelled()) == 0 &&
                text != ClickATable())
                text = "refused";
        EXPECT_EQ(shown, c.shown) << c.what;
        // Compares the full label with both names, and proves that the cases without a relation
        // added none.
        EXPECT_EQ(added, *c.added ? std::vector<std::string>{c.added} : std::vector<std::string>{}) << c.what;
        // Undo an added relation, so every case starts from the same diagram.
        for (const CW::RelationId& relation : AddedRelations())
            TableRelation::SuppressDependency(relation, true);
    }
}

// A record already in the destination table would have no parent under a new "1 -> *" relation, so
// the user must choose one through a search window of the origin table. Without a choice the
// relation is refused.
TEST_F(TablesDiagramTest, AOneToManyOntoATableWithRecordsAsksForTheirParent)
{
    CW::SelectionDialog::InstallParentChooser();
    // The one record that needs a parent; with "Autres" empty there would be nothing to ask.
    StoredRecord(kOutside, "Dehors");
    Probe().selection = {records.consultation};
    const std::string types = "choice: 0..1 -> *|1 -> *|* -> *|1 -> 0..1";
    struct Case {
        const char* what;
        const char* from;
        bool chooseWindow;  // a search window is offered
        int windowAnswer;
        bool added;
    };
    // The fixture has a search window for the consultations and none for the doctors. The third
    // case therefore goes from the type choice straight to the refusal, and its `windowAnswer` is
    // not used.
    const Case cases[] = {
        {"parent chosen", "Consultations", true, wxID_OK, true},
        {"search window choice cancelled", "Consultations", true, wxID_CANCEL, false},
        {"no search window of the from table", "Medecins", false, wxID_OK, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        bool drawn = false;
        ModalScript script;
        // InDiagram is not used, because the script must also handle the selection dialog, which
        // needs a button pressed and not just an answer.
        script.Run([&](wxDialog* dialog) {
            Diagram::Canvas& canvas = CanvasOf(dialog);
            Tool(dialog, 1);
            Mouse(canvas, wxEVT_LEFT_DOWN, InBox(*BoxNamed(canvas, c.from)));
            Mouse(canvas, wxEVT_LEFT_DOWN, InBox(*BoxNamed(canvas, "Autres")));
            // The fixture's three lines and the new one; counted before OK, as the shapes go with
            // the dialog.
            drawn = Lines(canvas).size() == 4;
            PressButton(dialog, "OK");
        });
        // The source prompt, the destination prompt, then "1 -> *" from the list of types. What is
        // queued next must follow the order in which the program asks.
        Answers(script, {{}, {}, {wxID_OK, 1}}, shown);
        if (c.chooseWindow)
            Answers(script, {{c.windowAnswer, 0}}, shown);
        // The last dialog is either the selection window, closed with its OK, or the refusal's
        // message. The selection window adds nothing to `shown`.
        if (c.added)
            script.Run([](wxDialog* selection) { PressButton(selection, "OK"); });
        else
            Answers(script, {{}}, shown);
        CW::TablesConfigurator::Edit(parent);
        EXPECT_EQ(drawn, c.added) << c.what;
        // Three prompts come in every case. The chosen parent makes 3 + 1 + 0 = 4, the cancelled
        // window 3 + 1 + 1 = 5 and the missing window 3 + 0 + 1 = 4.
        EXPECT_EQ(shown.size(), 3u + (c.chooseWindow ? 1 : 0) + (c.added ? 0 : 1)) << c.what;
        if (!c.added) {
            // The model's own message about the records that would need a parent.
            EXPECT_NE(shown.back().find(std::string("la table ") + c.from + " vers la table Autres"), std::string::npos)
                << c.what << ": " << shown.back();
            EXPECT_NE(shown.back().find(Cancelled()), std::string::npos) << c.what;
        }
        for (const CW::RelationId& relation : AddedRelations()) {
            EXPECT_TRUE(c.added) << c.what;
            // One link: the only record of "Autres" with the parent chosen for it.
            EXPECT_EQ(ConfigurableWindowRelationDataAccess::GetAll(relation).GetSize(), 1u) << c.what;
            // Removed so that the next case again starts from three lines, which the count of 4
            // above relies on.
            TableRelation::SuppressDependency(relation, true);
        }
    }
}

// Deletions go through the context menu. Those of a system table or relation are refused with a
// message, the others ask first, and deleting a table also takes its relations.
TEST_F(TablesDiagramTest, DeletionsRefuseSystemIdsAndTakeTheLinesWithTheBox)
{
    ConfiguredTableTypes::Store(-1001, "Systeme", ConfiguredTableTypes::Layout{{0, 1}, {0, 0}, {0, 0}, {0, 0}},
                                {{Configuration::TextStorageType, 0, 0, "Nom", Configuration::TextFieldType}});
    // The row is filled in directly so that the test can give the relation a negative id. It
    // becomes the fourth line and the only one with a name.
    ConfigurableWindowRelationTypeAccess row;
    row.SetRelationId(CW::RelationId::From(-1000));
    row.SetRelationType(TableRelation::OneToMany);
    row.SetTable1Id(CW::TableId::From(-1001));
    row.SetTable2Id(kOutside);
    row.SetRelationFromName(MyString("systeme"));
    row.Save(true);
    TableShape box;
    // A place clear of the fixture's boxes, so that clicks meet one shape only.
    box.SetRelativePosition({350, 350});
    TableRelation::SetTableXmlDisplayData(CW::TableId::From(-1001), box.WriteLayout());

    const std::string tableQuestion = S(TranslatedString(
        "Voulez-vous vraiment supprimer cette table ?\n\nCette operation supprimera toutes les donnees contenues dans "
        "la table ainsi que toutes les relations avec les autres tables.\n\nCette operation ne peut pas etre annulee !"));
    const std::string relationQuestion =
        S(TranslatedString("Voulez-vous vraiment supprimer cette relation ?\n\nCette operation ne peut pas etre annulee !"));
    // Exactly one of `table` and `line` is set. `line` may be "", which means an unnamed relation,
    // so only null marks it as absent.
    struct Case {
        const char* what;
        const char* table;   // right-clicked, or null for the line named below
        const char* line;
        const char* item;
        int answer;
        std::string shown;
        std::string menu;
        std::vector<std::string> boxesAfter;
        size_t linesAfter;
    };
    // In alphabetical order, as BoxNames returns them.
    const std::vector<std::string> all{"Autres", "Cabinets", "Consultations", "Medecins", "Patients", "Systeme"};
    // The order matters, because deletions stay in the database from one case to the next. Four
    // lines become three when "Cabinets" goes with its relation to the patients, then two when one
    // unnamed relation is deleted. A new case has to count from what those before it left.
    const Case cases[] = {
        {"system table", "Systeme", nullptr, "Supprimer la table", wxID_OK,
         S(TranslatedString("Cette table est une table systeme.\n\nVous ne pouvez pas supprimer cette table !")),
         "Table Systeme: " + S(TranslatedString("Editer la table")) + "|Supprimer la table", all, 4},
        {"system relation", nullptr, "systeme", "Supprimer la relation", wxID_OK,
         S(TranslatedString("Cette relation est une relation systeme.\n\nVous ne pouvez pas supprimer cette relation !")),
         "Relation systeme: Supprimer la relation", all, 4},
        {"table kept on No", "Cabinets", nullptr, "Supprimer la table", wxID_NO, tableQuestion,
         "Table Cabinets: " + S(TranslatedString("Editer la table")) + "|Supprimer la table", all, 4},
        {"table and its line", "Cabinets", nullptr, "Supprimer la table", wxID_YES, tableQuestion,
         "Table Cabinets: " + S(TranslatedString("Editer la table")) + "|Supprimer la table",
         {"Autres", "Consultations", "Medecins", "Patients", "Systeme"}, 3},
        {"relation kept on No", nullptr, "", "Supprimer la relation", wxID_NO, relationQuestion,
         "Relation : Supprimer la relation", {"Autres", "Consultations", "Medecins", "Patients", "Systeme"}, 3},
        {"relation", nullptr, "", "Supprimer la relation", wxID_YES, relationQuestion,
         "Relation : Supprimer la relation", {"Autres", "Consultations", "Medecins", "Patients", "Systeme"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> shown;
        menus.clear();
        chosenItem = c.item;
        InDiagram(
            [&](wxDialog*, Diagram::Canvas& canvas) {
                // The menu, its command and the question are all dealt with inside this call, so
                // the boxes and lines can be counted right after it.
                if (c.table)
                    Mouse(canvas, wxEVT_RIGHT_DOWN, InBox(*BoxNamed(canvas, c.table)));
                else
                    Mouse(canvas, wxEVT_RIGHT_DOWN, OnLine(*LineNamed(canvas, c.line)));
                // A label opens no menu.
                Mouse(canvas, wxEVT_RIGHT_DOWN, CentreOf(Lines(canvas).at(0)->GetToLabel()));
                EXPECT_EQ(BoxNames(canvas), c.boxesAfter) << c.what;
                EXPECT_EQ(Lines(canvas).size(), c.linesAfter) << c.what;
            },
            {{c.answer}}, &shown);
        // One prompt exactly: a system table or relation gets its message and is not also asked
        // about.
        EXPECT_EQ(shown, std::vector<std::string>{c.shown}) << c.what;
        // Two right clicks were made but one menu is expected, which shows that the click on the
        // label opened none.
        EXPECT_EQ(menus, std::vector<std::string>{c.menu}) << c.what;
    }
    // The shapes vanishing is not enough: the model must have lost the table and, with it, the
    // relation that was never deleted by itself.
    EXPECT_FALSE(TableRelation::CheckTableExists(kPractice));
    EXPECT_FALSE(TableRelation::CheckDependencyExists(kPracticePatients));
    EXPECT_TRUE(TableRelation::CheckTableExists(CW::TableId::From(-1001)));
}

TEST_F(TablesDiagramTest, ATablesFieldsOpenFromADoubleClickAndFromItsMenu)
{
    std::vector<std::string> titles;
    // Serves both field editors: it notes the title, which names the table, and closes the editor
    // unchanged.
    const auto editor = [&titles](wxDialog* dialog) {
        titles.push_back(Text(dialog->GetTitle()));
        PressButton(dialog, "OK");
    };
    ModalScript script;
    script.Run([this](wxDialog* dialog) {
        Diagram::Canvas& canvas = CanvasOf(dialog);
        Mouse(canvas, wxEVT_LEFT_DCLICK, InBox(*BoxNamed(canvas, "Patients")));
        // A line's double click opens nothing.
        Mouse(canvas, wxEVT_LEFT_DCLICK, OnLine(*Lines(canvas).at(0)));
        // Set just before the right click, since the presenter reads it as the menu opens.
        chosenItem = "Editer la table";
        Mouse(canvas, wxEVT_RIGHT_DOWN, InBox(*BoxNamed(canvas, "Autres")));
        PressButton(dialog, "OK");
    });
    // Two editors for three actions. One opened by the line's double click would come second and
    // put a wrong title in the list.
    script.Run(editor).Run(editor);
    CW::TablesConfigurator::Edit(parent);
    EXPECT_EQ(titles, (std::vector<std::string>{"Edition de la table Patients", "Edition de la table Autres"}));
}

// A table's name is edited on the canvas itself, a relation's two names in two prompts, one after
// the other. Each accepted name is stored at once, so a later cancel does not undo it.
TEST_F(TablesDiagramTest, NamesAreChangedInPlaceAndThroughTheRelationsPrompts)
{
    TableRelation::SetDependencyFromName(kDoctorConsultations, MyString("soigne"));
    TableRelation::SetDependencyToName(kDoctorConsultations, MyString("soigne par"));
    std::vector<std::string> shown;
    InDiagram(
        [&](wxDialog*, Diagram::Canvas& canvas) {
            // The table's name, edited in place.
            Diagram::EditTextShape& name = BoxNamed(canvas, "Autres")->GetNameLabel();
            Mouse(canvas, wxEVT_LEFT_DCLICK, CentreOf(name));
            // An ASSERT, since the text editor is used next.
            ASSERT_TRUE(canvas.IsEditing());
            // ChangeValue sends no text event; the Enter event sent next is what commits the name.
            canvas.GetTextEditor()->ChangeValue("Divers");
            wxCommandEvent enter(wxEVT_TEXT_ENTER, canvas.GetTextEditor()->GetId());
            canvas.GetTextEditor()->GetEventHandler()->ProcessEvent(enter);
            // Checked with the diagram still open: the rename does not wait for closing, unlike
            // the layouts.
            EXPECT_EQ(S(TableRelation::GetTableName(kOutside)), "Divers");

            RelationShape* line = LineNamed(canvas, "soigne");
            // The first prompt cancelled: nothing changes, the second is not shown.
            Mouse(canvas, wxEVT_LEFT_DCLICK, CentreOf(line->GetNameLabel()));
            // The first answered, the second cancelled: the first name is kept.
            Mouse(canvas, wxEVT_LEFT_DCLICK, CentreOf(line->GetNameLabel()));
            // The label is redrawn from the names now in force: the first one new, the second
            // unchanged.
            EXPECT_EQ(Text(line->GetNameLabel().GetText()), "voit /\nsoigne par");
        },
        {{wxID_CANCEL}, {wxID_OK, -1, "voit"}, {wxID_CANCEL}}, &shown);
    // The second entry still offers "soigne", which proves that the cancelled first prompt changed
    // nothing. Two double clicks make three prompts because only the second got as far as the
    // destination name.
    EXPECT_EQ(shown, (std::vector<std::string>{"entry: soigne", "entry: soigne", "entry: soigne par"}));
    EXPECT_EQ(S(TableRelation::GetDependencyFromName(kDoctorConsultations)), "voit");
    EXPECT_EQ(S(TableRelation::GetDependencyToName(kDoctorConsultations)), "soigne par");
    // A renamed table keeps its layout: the name is not part of it.
    EXPECT_EQ(Layout(kOutside).find("Divers"), std::string::npos);
}

TEST_F(TablesDiagramTest, ALayoutThatCannotBeWrittenIsShownAtClosingAndTheDestructorStaysQuiet)
{
    // Differs from what the box writes, so closing has something to store and a failed write
    // leaves a recognisable text.
    TableRelation::SetTableXmlDisplayData(kPractice, MyString("<before/>"));
    const std::string stored = "SELECT XmlDisplayData FROM ConfigurableWindowTableType WHERE TableId = 1";
    std::vector<std::string> shown;
    {
        ModalScript script;
        // The triggers are created once the diagram is open, so they can hit only what is written
        // from then on. Both kinds are blocked, so the write fails whether the row is updated or
        // inserted.
        script.Run([this](wxDialog* dialog) {
            for (const char* change : {"UPDATE", "INSERT"})
                Run(std::string("CREATE TRIGGER NoLayout") + change + " BEFORE " + change +
                    " ON ConfigurableWindowTableType BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
            PressButton(dialog, "OK");
        });
        // One message at closing; the destructor's second try shows none.
        Answers(script, {{}}, shown);
        CW::TablesConfigurator::Edit(parent);
    }
    // Dropped before the next diagram, whose closing has to succeed.
    for (const char* change : {"UPDATE", "INSERT"})
        Run(std::string("DROP TRIGGER NoLayout") + change);
    ASSERT_EQ(shown.size(), 1u);
    // The message is compared as a prefix: the reason takes the place of the last "%s", filled
    // here with "", and is left out of the comparison. One table and no relation are counted, as
    // the triggers stand on the table types only.
    EXPECT_EQ(shown[0].rfind(S(MyString(KYL_GET_TRANSLATION("La disposition de %u table(s) et %u relation(s) n'a pas "
                                                            "pu etre enregistree :\n\n%s"),
                                        1u, 0u, "")),
                             0),
              0u)
        << shown[0];
    // The aborted statement left the former layout whole.
    EXPECT_EQ(One(stored), "<before/>");
    // The next closing writes it.
    InDiagram([](wxDialog*, Diagram::Canvas&) {});
    EXPECT_NE(One(stored).find("TableShape"), std::string::npos);
}

// --- the relation shape's stored layout ---------------------------------------------------------

// An encoded relation layout of the given documents.
MyString RelationLayout(const std::vector<MyString>& documents)
{
    // The documents go in as given, valid or not and in any number, so that tests can build
    // layouts that closing would not write.
    MyArray<MyString> array;
    for (const MyString& document : documents)
        array.AddElement(document);
    Buffer buffer(100);
    array.Serialise(buffer);
    return Base64::Encode(buffer);
}

// A layout may hold fewer documents than the line has parts: what is there is applied and the rest
// keeps its position. An empty text counts as read and changes nothing, except that a self
// relation gets its bend point.
TEST(TablesDiagramShapesTest, ARelationLayoutRestoresTheDocumentsItHolds)
{
    RelationShape source(nullptr, false);
    source.GetControlPoints() = {{5, 6}};
    source.GetNameLabel().SetRelativePosition({-42, -18});
    source.GetFromLabel().SetRelativePosition({-2, 12});
    source.GetToLabel().SetRelativePosition({-4, -30});
    // In stored order: line, name label, origin label, destination label. Two surplus documents
    // follow, the last of them not XML. A case uses the first `documents` of them.
    const std::vector<MyString> documents{source.WriteLayout(), source.GetNameLabel().WriteLayout(),
                                          source.GetFromLabel().WriteLayout(), source.GetToLabel().WriteLayout(),
                                          MyString("extra"), MyString("<not xml")};
    const wxRealPoint untouched(0, 0);
    struct Case {
        size_t documents;
        bool self;
        bool read;
        std::vector<wxRealPoint> bends;
        wxRealPoint name, from, to;
    };
    const wxRealPoint beside(80, 200);  // 20 to the left of the origin table at (100, 200)
    const Case cases[] = {
        {0, false, true, {}, untouched, untouched, untouched},
        {1, false, true, {{5, 6}}, untouched, untouched, untouched},
        {2, false, true, {{5, 6}}, {-42, -18}, untouched, untouched},
        {4, false, true, {{5, 6}}, {-42, -18}, {-2, 12}, {-4, -30}},
        // More than four: the rest is ignored, unreadable or not.
        {6, false, true, {{5, 6}}, {-42, -18}, {-2, 12}, {-4, -30}},
        // A self relation keeps its stored bend point, and gets one beside its table without.
        {4, true, true, {{5, 6}}, {-42, -18}, {-2, 12}, {-4, -30}},
        {0, true, true, {beside}, untouched, untouched, untouched},
    };
    for (const Case& c : cases) {
        RelationShape line(nullptr, c.self);
        // The labels are moved to a known place first, so that one whose document is missing can
        // be recognised as untouched.
        for (Diagram::Shape* label : {static_cast<Diagram::Shape*>(&line.GetNameLabel()),
                                      static_cast<Diagram::Shape*>(&line.GetFromLabel()),
                                      static_cast<Diagram::Shape*>(&line.GetToLabel())})
            label->SetRelativePosition(untouched);
        const std::vector<MyString> held(documents.begin(), documents.begin() + static_cast<long>(c.documents));
        // (100, 200) is the origin table's position. It matters only for a self relation without a
        // stored bend, which gets (100 - 20, 200).
        EXPECT_EQ(line.ReadRelationLayout(c.documents ? RelationLayout(held) : MyString(""), {100, 200}), c.read)
            << c.documents;
        EXPECT_EQ(line.GetControlPoints(), c.bends) << c.documents << " " << c.self;
        EXPECT_EQ(line.GetNameLabel().GetRelativePosition(), c.name) << c.documents;
        EXPECT_EQ(line.GetFromLabel().GetRelativePosition(), c.from) << c.documents;
        EXPECT_EQ(line.GetToLabel().GetRelativePosition(), c.to) << c.documents;
    }
}

// Reading is all or nothing: one bad document and none of the others is applied, even those before
// it that were readable.
TEST(TablesDiagramShapesTest, AnUnreadableRelationLayoutRestoresNothing)
{
    RelationShape source(nullptr, false);
    source.GetControlPoints() = {{5, 6}};
    source.GetNameLabel().SetRelativePosition({-42, -18});
    MyArray<MyString> wrongVersion;
    Buffer buffer(100);
    wrongVersion.Serialise(buffer);
    const char* const texts[] = {"!!!", "AAAA", "bm90IGFuIGFycmF5"};
    std::vector<MyString> damaged{MyString(texts[0]), MyString(texts[1]), MyString(texts[2]),
                                  // The name label's document is not XML: the line's is not applied either.
                                  RelationLayout({source.WriteLayout(), MyString("<object><property")}),
                                  RelationLayout({source.WriteLayout(), source.GetNameLabel().WriteLayout(),
                                                  MyString("<object><property name=\"relative_position\" "
                                                           "type=\"realpoint\">x,y</property></object>")})};
    for (const MyString& text : damaged) {
        RelationShape line(nullptr, true);
        // Neither the default nor the stored (-42, -18), so a partly applied layout would show.
        line.GetNameLabel().SetRelativePosition({1, 1});
        EXPECT_FALSE(line.ReadRelationLayout(text, {100, 200})) << S(text);
        EXPECT_EQ(line.GetNameLabel().GetRelativePosition(), wxRealPoint(1, 1)) << S(text);
        // Only the self relation's bend point beside its table.
        EXPECT_EQ(line.GetControlPoints(), std::vector<wxRealPoint>{wxRealPoint(80, 200)}) << S(text);
    }
}

TEST(TablesDiagramShapesTest, AnUnknownRelationTypeKeepsTheEndLabels)
{
    RelationShape line(nullptr, false);
    // The order matters: 7 is no known type and has to leave the labels of the type before it, so
    // it comes right after 3 and expects the same "1" and "0..1".
    const std::pair<int, std::pair<const char*, const char*>> types[] = {
        {0, {"0..1", "*"}}, {1, {"1", "*"}}, {2, {"*", "*"}}, {3, {"1", "0..1"}}, {7, {"1", "0..1"}}};
    for (const auto& [type, labels] : types) {
        line.SetEndLabels(CW::RelationType::From(type));
        EXPECT_EQ(Text(line.GetFromLabel().GetText()), labels.first) << type;
        EXPECT_EQ(Text(line.GetToLabel().GetText()), labels.second) << type;
    }
    // Changing the labels' text several times leaves their colour alone.
    EXPECT_EQ(line.GetFromLabel().GetTextColour(), *wxRED);
}

}  // namespace tablesdiagram
