// The text and bitmap action buttons in the card window: a click runs the configured action on
// no record, nothing in the designer; the enabling follows the stored status; the parameter
// rows and the stored section.

#include <string>
#include <vector>

#include <wx/treectrl.h>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Gui/Specials/ActionButton.h"
#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "tests/ConfigurableWindow/Element/Gui/Specials/SpecialElementTestSupport.h"

namespace specialtest {
namespace {

using CW::GenericActionButton;
using CW::TopLevelWindow;
using Row_t = CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t;
// SetUp registers the recording handler under this id and ActionTagged writes the same id into
// each stored action. The two must agree for a press to reach RecordingFactory.
const CW::ActionHandlerId kRecorded = CW::ActionHandlerId::From(-400);

// What the recorded action type received: its handler data's tag and the trigger.
struct Run {
    int32_t tag;
    TopLevelWindow::ActionCallbackData_t data;
};
// Shared by the whole file because RecordRun is a free function with no fixture to write to.
// Entries stay in press order, so a test can tell by index which button ran.
std::vector<Run> runs;

void RecordRun(const TopLevelWindow::ActionCallbackData_t& data, int32_t& tag)
{
    runs.push_back({tag, data});
}
// Reads back exactly what ActionTagged wrote, one int32_t, and binds it to RecordRun. Changing the
// type or order on one side only would garble the tags that the tests compare.
Callback<TopLevelWindow::ActionCallbackData_t> RecordingFactory(const Buffer& handlerData)
{
    int32_t tag = 0;
    handlerData >> tag;
    return Callback<TopLevelWindow::ActionCallbackData_t>(&RecordRun, tag);
}
bool CreateNothing(wxWindow*, Buffer&)
{
    return false;
}

// The stored form of an action: the handler's id together with its own data, here just the tag.
// The 100 is no content size: the tests expect a Buffer(100u) with nothing written to have size 0,
// which stands for "no action".
Buffer ActionTagged(int32_t tag)
{
    Buffer data(100u);
    data << tag;
    return CW::MenuAndToolBar::ActionHandlerManager::MakeStoredForm(kRecorded, data);
}

// Writes the fields in the order ParseParameters expects: version, label, icon, action. The cut
// cases of the last test lean on this order, with the action at the end and the version in the
// first four bytes.
Buffer Section(const char* label, uint32_t icon, const Buffer& action)
{
    Buffer section(100u);
    section << GenericActionButton::VERSION;
    static_cast<const Serialisable&>(MyString("%s", label)).Serialise(section);
    section << icon;
    static_cast<const Serialisable&>(action).Serialise(section);
    return section;
}

// Sends the click straight to the button's handlers and returns once they have run, so the callers
// can check runs on the next line without an event loop. It needs no visible window or mouse.
void Press(wxButton& button)
{
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.ProcessWindowEvent(event);
}

// The protected steps of the text button, for the parameter walk and the stored section.
class OpenTextButton : public CW::TextActionButton {
public:
    using TextActionButton::TextActionButton;
    using GenericActionButton::OnAppendParameters;
    using GenericActionButton::OnSetParameter;
    using Element::SaveConfiguration;
};
class OpenBitmapButton : public CW::BitmapActionButton {
public:
    using BitmapActionButton::BitmapActionButton;
    using GenericActionButton::OnSetParameter;
    using GenericActionButton::OnAppendParameters;
    using Element::SaveConfiguration;
};

class ActionButtonTest : public SpecialTest {
protected:
    // Emptying runs here keeps one test's presses out of the next one's counts; the last test
    // expects no entry at all. The handler is registered before any test opens a window or builds
    // a button.
    void SetUp() override
    {
        SpecialTest::SetUp();
        runs.clear();
        CW::MenuAndToolBar::ActionHandlerManager::RegisterActionHandler(kRecorded, MyString("Enregistree"),
                                                                         &RecordingFactory, &CreateNothing, nullptr);
    }
    // Builds the row in memory only, with a new id and nothing stored, so that a test can
    // construct a button class of its own instead of the one a window would create.
    Row_t RowOf(const CW::SpecialEntryType& type, const Buffer& blob) const
    {
        Row_t row;
        row.Id = DbId(DbId::NEW_ID);
        row.SpecialEntryType = type;
        row.DisplayData = blob;
        return row;
    }
};

// Three buttons are pressed in turn: tags 7 and 8 must arrive in that order, and the third, whose
// action is empty, must add nothing. That gives two runs for three presses.
TEST_F(ActionButtonTest, AClickRunsTheActionOnNoRecordExceptInTheDesigner)
{
    AddSpecial(ordinaryView, CW::SpecialGuiElement::TextActionButtonType,
               entrytest::Blob("Texte", Section("Imprimer", GenericActionButton::NO_ICON, ActionTagged(7))));
    AddSpecial(ordinaryView, CW::SpecialGuiElement::BitmapActionButtonType,
               entrytest::Blob("Image", Section("", 3, ActionTagged(8))));
    AddSpecial(ordinaryView, CW::SpecialGuiElement::TextActionButtonType,
               entrytest::Blob("Sans action", Section("Rien", GenericActionButton::NO_ICON, Buffer(100u))));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    auto* text = Named<CW::TextActionButton>("Texte");
    auto* bitmap = Named<CW::BitmapActionButton>("Image");
    auto* none = Named<CW::TextActionButton>("Sans action");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(text->GetLabel().ToStdString(), "Imprimer");
    EXPECT_TRUE(bitmap->GetBitmap().IsOk());

    Press(*text);
    Press(*bitmap);
    Press(*none);
    // An assertion rather than an expectation, because the lines below index runs[0] and runs[1].
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].tag, 7);
    EXPECT_EQ(runs[1].tag, 8);
    EXPECT_EQ(runs[0].data.configurableWindow, opened);
    EXPECT_EQ(runs[0].data.parentWindow, static_cast<wxWindow*>(text));
    EXPECT_EQ(runs[1].data.parentWindow, static_cast<wxWindow*>(bitmap));
    EXPECT_EQ(runs[0].data.topLevelWindow, static_cast<TopLevelWindow*>(frame));
    // An invalid element id and a new relation id are how the trigger says that no record is
    // meant, although the window is open on a card.
    EXPECT_TRUE(runs[0].data.elementId == DbId(DbId::INVALID_ID));
    EXPECT_TRUE(runs[0].data.relationId == DbId(DbId::NEW_ID));
    Close();

    // The same view is now opened with a configurator, which makes it the designer. The tree
    // belongs to the frame; the configurator lives on the stack and has to outlast the window,
    // hence the Close before the test returns.
    auto* tree = new wxTreeCtrl(frame, wxID_ANY);
    CW::ViewConfigurator configurator(tree);
    opened = CW::ConfigurableWindow::GetInstance(
        frame, false, frame, entrytest::kOrdinary, &configurator, DbId(DbId::NEW_ID), true, ordinaryView,
        DbId(DbId::NEW_ID), MyArray<CW::TableRelation::LinkedTableInfo_t>(), CW::ConfigurableWindow::AddCallback_t(),
        CW::ConfigurableWindow::AddCallback_t(), nullptr, CW::RelationPath(),
        MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    ASSERT_NE(opened, nullptr);
    text = Named<CW::TextActionButton>("Texte");
    ASSERT_NE(text, nullptr);
    Press(*text);
    // runs was not cleared since the first window, so a count still at 2 means that the designer's
    // press ran nothing.
    EXPECT_EQ(runs.size(), 2u);
    Close();
}

TEST_F(ActionButtonTest, TheStoredStatusAloneDecidesTheEnabling)
{
    // The position in this array is the stored status: 0 inherits from the host, 1 is read-only, 2
    // is writable.
    const char* const names[] = {"herite", "lecture", "ecriture"};
    for (uint32_t status = 0; status < 3; ++status)
        AddSpecial(ordinaryView, CW::SpecialGuiElement::TextActionButtonType,
                   entrytest::Blob(names[status], Section("B", GenericActionButton::NO_ICON, Buffer(100u)), status));
    struct Case {
        bool readOnlyHost;
        std::vector<bool> enabled;  // by status 0, 1, 2
    };
    // Only status 0 follows the host: enabled in a writable one, disabled in a read-only one.
    // Status 1 is disabled and status 2 enabled in both. The read-only case comes last, as nothing
    // in the loop switches the host back.
    const std::vector<Case> cases{{false, {true, false, true}}, {true, {false, false, true}}};
    for (const Case& c : cases) {
        if (c.readOnlyHost)
            UseReadOnlyHost();
        // A new card too: the buttons do not ask whether the record can be stored.
        for (const DbId& record : {card, DbId(DbId::NEW_ID)}) {
            ASSERT_NE(Open(entrytest::kOrdinary, record), nullptr);
            std::vector<bool> enabled;
            for (const char* name : names)
                enabled.push_back(Named<CW::TextActionButton>(name)->IsEnabled());
            EXPECT_EQ(enabled, c.enabled) << "read-only host " << c.readOnlyHost;
        }
    }
}

TEST_F(ActionButtonTest, TheRowsShowAndTakeBackLabelIconAndAction)
{
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    CW::SelectedEntryWindow* view = opened->GetSelectedEntryWindow();
    // Both buttons get the same section, label and icon alike, so each one carries a field that
    // its kind does not show. The end of the test checks that this field survives.
    const Buffer blob = entrytest::Blob("B", Section("Avant", 5, Buffer(100u)));
    auto* text = new OpenTextButton(view, nullptr, view, true, RowOf(CW::SpecialGuiElement::TextActionButtonType, blob),
                                    CW::SpecialGuiElement::TextActionButtonType);
    auto* bitmap = new OpenBitmapButton(view, nullptr, view, true,
                                        RowOf(CW::SpecialGuiElement::BitmapActionButtonType, blob),
                                        CW::SpecialGuiElement::BitmapActionButtonType);

    const auto rowsOf = [](auto& button) {
        MyArray<CW::ViewConfigurator::ParameterEntry_t> rows;
        button.OnAppendParameters(rows);
        return rows;
    };
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = rowsOf(*text);
    ASSERT_EQ(rows.GetSize(), 2u);
    EXPECT_EQ(S(rows.GetElement(0).name), "Label");
    EXPECT_EQ(rows.GetElement(0).kind, CW::ViewConfigurator::PARAMETER_TEXT);
    EXPECT_EQ(S(rows.GetElement(0).value.text), "Avant");
    EXPECT_EQ(S(rows.GetElement(1).name), "Action");
    EXPECT_EQ(rows.GetElement(1).kind, CW::ViewConfigurator::PARAMETER_CUSTOM);
    rows = rowsOf(*bitmap);
    ASSERT_EQ(rows.GetSize(), 2u);
    EXPECT_EQ(S(rows.GetElement(0).name), "Icone");
    EXPECT_EQ(rows.GetElement(0).kind, CW::ViewConfigurator::PARAMETER_ICON);
    EXPECT_EQ(rows.GetElement(0).value.iconId, 5);
    EXPECT_EQ(rows.GetElement(0).requestedIconSize, 4u);

    // The action cell's text.
    struct Display {
        MyString value;
        std::string shown;
    };
    for (const Display& d : {Display{MyString(""), "N/A"}, Display{Base64::Encode(Buffer(100u)), "N/A"},
                             Display{Base64::Encode(ActionTagged(1)), "..."}}) {
        // Built anew for each case, since the callback writes its answer into displayText. An
        // empty text and an encoded empty action must read the same, "N/A".
        const CW::CustomSelector::DisplayStringData_t data(d.value);
        rows.GetElement(1).displayCallback(data);
        EXPECT_EQ(S(data.displayText), d.shown);
    }

    // The walk: row 0 the label or icon, row 1 the action; two rows consumed either way.
    CW::ViewConfigurator::ParameterValue_t value;
    // All three members are filled at once, so a row that took the wrong one would show: the text
    // button must ignore icon 9 and keep 5.
    value.text = MyString("Apres");
    value.iconId = 9;
    value.customText = Base64::Encode(ActionTagged(4));
    struct Step {
        uint32_t index;
        std::string label;
        uint32_t icon;
        bool action;
    };
    // The steps build on each other: row 0 sets the label, row 1 adds the action, and index 2 lies
    // past this button's rows and changes nothing.
    const std::vector<Step> textSteps{{0, "Apres", 5, false}, {1, "Apres", 5, true}, {2, "Apres", 5, true}};
    for (const Step& step : textSteps) {
        uint32_t index = step.index;
        text->OnSetParameter(index, value);
        // The index is unsigned and wraps on both sides: 0 becomes 4294967294, 1 becomes
        // 4294967295, and 2 becomes 0, the first row of whatever follows in the walk.
        EXPECT_EQ(index, step.index - 2);
        EXPECT_EQ(S(text->GetParameters().label), step.label);
        EXPECT_EQ(text->GetLabel().ToStdString(), step.label);
        EXPECT_EQ(text->GetParameters().iconId, step.icon);
        EXPECT_EQ(text->GetParameters().action.GetSize() != 0, step.action);
    }
    // Only row 0 is set on the bitmap button, so its action must stay empty even though value
    // carries one.
    uint32_t index = 0;
    bitmap->OnSetParameter(index, value);
    EXPECT_EQ(bitmap->GetParameters().iconId, 9u);
    EXPECT_EQ(S(bitmap->GetParameters().label), "Avant");
    EXPECT_EQ(bitmap->GetParameters().action.GetSize(), 0u);

    // Each kind keeps, in its stored section, the field it does not show.
    const auto ownSection = [](auto& button) {
        const Buffer whole = button.SaveConfiguration();
        // Called for its effect on the read position: it moves past the common section, and
        // ParseParameters goes on from there. Without it the button's own section would be read
        // from the wrong place.
        CW::Element::ParseElementConfiguration(whole);
        return GenericActionButton::ParseParameters(whole);
    };
    const GenericActionButton::Parameters_t fromText = ownSection(*text);
    EXPECT_EQ(S(fromText.label), "Apres");
    EXPECT_EQ(fromText.iconId, 5u);
    EXPECT_TRUE(fromText.action == ActionTagged(4));
    const GenericActionButton::Parameters_t fromBitmap = ownSection(*bitmap);
    EXPECT_EQ(S(fromBitmap.label), "Avant");
    EXPECT_EQ(fromBitmap.iconId, 9u);
    // The test created these two itself and deletes them while the view they were built on is
    // still open.
    delete text;
    delete bitmap;
}

// Reading is all or nothing: a section cut in its action also loses the label and icon that stand
// complete before it.
TEST_F(ActionButtonTest, AnEmptyForeignOrCutSectionGivesTheDefaults)
{
    const Buffer whole = Section("Imprimer", 3, ActionTagged(7));
    Buffer foreign(100u);
    foreign << uint32_t{73137124};
    struct Case {
        const char* what;
        Buffer section;
        bool read;
    };
    // Cut takes the number of bytes to drop from the end. Dropping 2 damages the action; dropping
    // all but 4 leaves the version alone.
    const std::vector<Case> cases{{"whole", whole, true},
                                  {"empty", Buffer(100u), false},
                                  {"foreign", foreign, false},
                                  {"cut in the action", entrytest::Cut(whole, 2), false},
                                  {"version only", entrytest::Cut(whole, whole.GetSize() - 4), false}};
    for (const Case& c : cases) {
        // ParseParameters reads from the current position, so each buffer is rewound first.
        c.section.ResetSeekPosition();
        const GenericActionButton::Parameters_t parsed = GenericActionButton::ParseParameters(c.section);
        EXPECT_EQ(S(parsed.label), c.read ? "Imprimer" : "") << c.what;
        EXPECT_EQ(parsed.iconId, c.read ? 3u : GenericActionButton::NO_ICON) << c.what;
        EXPECT_EQ(parsed.action.GetSize() != 0, c.read) << c.what;
    }

    // A stored row of the common section only: an empty label and no action.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::TextActionButtonType, entrytest::Blob("Commun"));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    auto* button = Named<CW::TextActionButton>("Commun");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetLabel().ToStdString(), "");
    Press(*button);
    EXPECT_TRUE(runs.empty());
}

}  // namespace
}  // namespace specialtest
