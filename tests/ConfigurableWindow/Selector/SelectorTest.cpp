// The registry of selector kinds, the default selector and chains of selections, on a
// "Tulvo.db3" made by the packaged script.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/EmbeddedConfiguration.h"
#include "ConfigurableWindow/src/Selector/BooleanSelector.h"
#include "ConfigurableWindow/src/Selector/ConfigParameterSelector.h"
#include "ConfigurableWindow/src/Selector/DateSelector.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/DeviceSelector.h"
#include "ConfigurableWindow/src/Selector/LocalGlobalSelector.h"
#include "ConfigurableWindow/src/Configurator/DesignDialogs.h"
#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "ConfigurableWindow/src/Selector/TableSelector.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealDialogs.h"
#include "tests/Utilities/wxWidgets/RealPointer.h"
#include "Utilities/Translation.h"

namespace CW = ConfigurableWindow;
using CW::Selector;
using CW::SelectorType;
using CW::WindowId;
using Data = CW::SelectorSelection::Data_t;

namespace {

// The window type that StoreView uses by default and that every row from StoreSelector carries.
// The value is visible in expectations: the plug-in kind's description prints "window":9, and the
// loop message in the log is searched for as "window 9". Changing it means changing those strings
// too.
const WindowId kWindow = WindowId::From(9);
// The built-in kinds are numbered 0 down to -7, so a positive number cannot collide with one of
// them. Several expectations spell the 100 out as a literal instead of using this constant.
const SelectorType kTestKind = SelectorType::From(100);

// Answers a single-choice question with entry `index`, or cancels it (-1).
class Choose : public wxExpectModalBase<wxSingleChoiceDialog> {
public:
    // The index counts lines as the dialog lists them, from 0. For the first question of a
    // selection's target, 0 leads to the view questions and 1 to the selector kinds; for the
    // question on kinds, the index follows the registry's order, so 4 is the table kind.
    explicit Choose(int index) : index(index) {}

protected:
    // The testing hook calls this in place of running the dialog, and the value returned becomes
    // the result of ShowModal. No user acts on the dialog, so the selection has to be put into it
    // here.
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        if (index < 0)
            return wxID_CANCEL;
        // This has to come before the return: the caller reads the selection from the dialog once
        // it sees wxID_OK.
        dialog->SetSelection(index);
        return wxID_OK;
    }

private:
    int index;
};

// Runs `act` on a selector editor when it shows, then ends it with `answer`.
class OnEditor : public wxExpectModalBase<CW::SelectorEditor> {
public:
    // The action runs while ShowModal is being answered, so the editor is fully built, its
    // controls can be searched and driven, and its row can be read from the database as it stands
    // before the editor closes. Expectations inside the action may nest further wxTEST_DIALOG
    // blocks for the dialogs the editor opens.
    OnEditor(std::function<void(CW::SelectorEditor*)> act, int answer) : act(std::move(act)), answer(answer) {}

protected:
    int OnInvoked(CW::SelectorEditor* dialog) const override
    {
        // The action comes first and the answer after it, so what the action records is the state
        // before OK or Cancel has had any effect.
        act(dialog);
        return answer;
    }

private:
    std::function<void(CW::SelectorEditor*)> act;
    int answer;
};

// Ends a selector editor with `answer` as soon as it shows.
OnEditor EndEditor(int answer)
{
    // Does nothing to the controls, so a row seen afterwards holds just what creating or opening
    // the editor put there.
    return OnEditor([](CW::SelectorEditor*) {}, answer);
}


// A plug-in kind: the default kind's blob, calls recorded, a field check answered as set.
class TestSelector : public Selector {
public:
    // Make, Create and Describe are registered as plain functions, with no object to record into.
    // The calls are therefore kept in one shared record, which tests read after the selector
    // itself may be gone.
    struct Calls {
        std::vector<wxWindow*> edits;
        std::vector<CW::ConfigurableWindow*> made;
        std::vector<wxWindow*> creations;
        // The answer every TestSelector gives to a field check, read at the moment of the check. A
        // test can thus change it while a chain already holds its selector.
        bool checkAnswer = false;
    };
    // The function-local static lives for the whole process, so what one test records would be
    // seen by the next in the same process. SelectorTest::SetUp replaces it with an empty record
    // for that reason.
    static Calls& Recorded()
    {
        static Calls calls;
        return calls;
    }

    TestSelector(const DbId& id, const WindowId& windowId) : Selector(windowId), row(id) {}

    // The factory given to RegisterInstanciator. It notes the window it receives, which may be
    // null: a selector instantiated for editing gets none, one chained during a selection gets the
    // window being selected for. The caller owns the object returned.
    static Selector* Make(CW::ConfigurableWindow* window, const DbId& id, const WindowId& windowId)
    {
        Recorded().made.push_back(window);
        return new TestSelector(id, windowId);
    }
    static bool Create(wxWindow* parent, DbId& id, const WindowId&)
    {
        // No row is stored for the id handed back. The 77 merely lets the test see that CreateNew
        // passes the creation function's id and its true result through to its caller.
        Recorded().creations.push_back(parent);
        id = DbId(77);
        return true;
    }
    static void Describe(const CW::HtmlGeneratorSelectorGeneratorData_t& data, CW::HtmlGeneratorGeneratedData_t& out)
    {
        // The fragment is appended as a whole JSON object. For window type 9 it gives
        // {"type":"test","window":9}, which is what a default selector pointing to this kind is
        // expected to show in its own place.
        out.json.Append("{\"type\":\"test\",\"window\":%d}", data.windowId.Val());
    }

    bool OnEdit(wxWindow* parent) override
    {
        // Records the parent and opens no dialog, so Selector::Edit on a row of this kind needs no
        // expected dialog around it.
        Recorded().edits.push_back(parent);
        return true;
    }
    void OnSuppress() override {}
    bool OnCheckChangeTarget(CW::ConfigurableWindow&, const CW::RelationPath&, const CW::TableId&,
                             const CW::DbStorageType&, const CW::SubTableId&, const CW::SubTableIndex&) override
    {
        // The field passed in is ignored. A true result therefore tells that the question reached
        // this selector through the chain, not that any field matched.
        return Recorded().checkAnswer;
    }
    SelectorType GetSelectorType() const override { return kTestKind; }
    CW::SelectorSelection::Handler* CreateHandler(CW::ConfigurableWindow&) override
    {
        // Reads the blob through the default kind's unwrapping, so the blobs made by To() serve
        // rows of this kind as well. An ordinary view or selector target can then be given to a
        // plug-in selector in the middle or at the end of a chain.
        return new CW::SelectorSelection::Handler(CW::DefaultSelector::ExtractSelection(row.GetOnlineData()));
    }

private:
    ConfigurableWindowSelectorAccess row;
};

// The base of the tests below. Its helpers store rows directly through the database facades and
// then observe them through Selector's static functions. The tests that use the plug-in kind
// register it themselves, and a number already registered is refused with an exception, so they
// count on a registry that starts without kTestKind.
class SelectorTest : public FacadeTest {
protected:
    // The base SetUp runs first; the record is cleared afterwards so that nothing counted during
    // an earlier test, or during the set-up, is left in it.
    void SetUp() override
    {
        FacadeTest::SetUp();
        TestSelector::Recorded() = TestSelector::Calls();
    }

    // Ids grow with each row stored, and the tests rely on the order of these calls: the view
    // stored first for a window type is the one an empty selection falls back to.
    static DbId StoreView(const WindowId& window = kWindow, const Buffer& displayData = Buffer())
    {
        ConfigurableWindowWindowEntryAccess row;
        row.SetWindowId(window);
        // With no data given the column is not set at all, which is the state of a view stored
        // empty. Such a view is expected to be shown as "Nouvelle vue".
        if (displayData.GetSize() != 0)
            row.SetDisplayData(displayData);
        row.Save(true);
        return row.GetConfigurableWindowWindowEntryID();
    }
    // The type given here is the one in the row. A test may still instantiate the row as another
    // kind, since Selector::Instanciate takes the kind as an argument. The blob goes into
    // OnlineData, so it does not reach the local kind, which reads OfflineData.
    static DbId StoreSelector(const SelectorType& type = Selector::DEFAULT_SELECTOR_ID, const Buffer& blob = Buffer())
    {
        ConfigurableWindowSelectorAccess row;
        row.SetWindowId(kWindow);
        row.SetSelectorType(type);
        row.SetOnlineData(blob);
        row.Save(true);
        return row.GetConfigurableWindowSelectorID();
    }
    // Needed to close a loop: b's blob must hold a's id, so a is stored empty first, then b naming
    // a, and a's blob is written last to name b. It also changes a row behind the back of
    // selectors that were already made from it.
    static void SetBlob(const DbId& selector, const Buffer& blob)
    {
        ConfigurableWindowSelectorAccess row(selector);
        row.SetOnlineData(blob);
        row.Save(true);
    }
    // The default kind's blob holding one selection of `kind` to `target`.
    static Buffer To(uint32_t kind, const DbId& target, uint32_t mode = Data::INHERITED_MODE,
                     const SelectorType& type = Selector::DEFAULT_SELECTOR_ID)
    {
        // The default kind keeps its selection inside a wrapper of its own, while the other
        // built-in kinds take the bare form from Selection(). Passing the bare form to a default
        // row, or this one to a global row, gives the reader the wrong layout.
        return CW::DefaultSelector::WrapSelection(Selection(kind, target, mode, type));
    }
    // One selection's stored form.
    static Buffer Selection(uint32_t kind, const DbId& target, uint32_t mode = Data::INHERITED_MODE,
                            const SelectorType& type = Selector::DEFAULT_SELECTOR_ID)
    {
        // The target's kind number is stored along with its id, because a chained selector is
        // instantiated from the selection. It matters for selector targets alone; for a view the
        // default value passed here has no use.
        Data selection;
        selection.targetKind = kind;
        selection.targetId = target;
        selection.readOnlyMode = mode;
        selection.targetSelectorType = type;
        return selection.Serialise();
    }
    // Instanciate returns an object its caller must delete, hence the unique_ptr. No window is
    // given at construction; the tests pass one later, to SelectWindowEntry or CheckChangeTarget.
    static std::unique_ptr<Selector> Make(const DbId& id, const SelectorType& type = Selector::DEFAULT_SELECTOR_ID)
    {
        return std::unique_ptr<Selector>(Selector::Instanciate(nullptr, type, id, kWindow));
    }
    // Suppression may leave the row in place with DbSyncLocallyDeleted set, so looking for the id
    // alone would not do. Counting under both conditions gives "0" for a flagged row and for a
    // missing one alike, and "1" for a row still in use.
    bool Live(const DbId& selector)
    {
        return One("SELECT COUNT(*) FROM ConfigurableWindowSelector WHERE DbSyncLocallyDeleted = 0 AND entry_id = " +
                   std::to_string(selector.GetId())) == "1";
    }
    // The generated data is built on the global data, which is therefore declared first and
    // outlives it. The result is the JSON text alone, copied into a std::string before both go
    // away.
    std::string Describe(const SelectorType& type, const DbId& id)
    {
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t generated(global);
        Selector::GenerateHtml(CW::HtmlGeneratorSelectorGeneratorData_t(kWindow, type, id), generated);
        return generated.json.GetCString();
    }
    static std::string Exported(const DbId& id) { return CW::HtmlGeneratorExportId(id).GetCString(); }
    // The description of a selection naming `view`.
    static std::string WindowJson(const DbId& view)
    {
        return "{\"type\":\"window\",\"target\":\"" + Exported(view) + "\"}";
    }
    // One row of the description tables. The type is separate from the id, so a row stored as one
    // kind can be described as another, which is how the kinds without a generator are reached.
    struct DescriptionCase {
        const char* name;
        SelectorType type;
        DbId id;
        std::string json;
    };
    // Reads the whole file, so it may hold messages from earlier steps of the same test. The tests
    // search it for a fragment and do not compare it as a whole.
    std::string Log() { return ReadFileBytes(DataDir() / "exceptions.log"); }

    // A plain window without a record, enough for selectors that read no field. SelectorRecordTest
    // has a RecordWindow for those that do.
    CW::ConfigurableWindow window;
};

TEST_F(SelectorTest, TheRegistryHoldsTheBuiltInKindsFirst)
{
    // Both the set and the order matter: the list feeds the question on the kind of a new
    // selector, where tests answer by position. The kinds go from 0 down to -7, so position i
    // holds kind -i.
    const std::vector<std::pair<int32_t, std::string>> builtIn = {
        {0, "Selecteur par defaut"},
        {-1, "Selecteur local"},
        {-2, "Selecteur global"},
        {-3, "Selecteur par date"},
        {-4, "Selecteur par table"},
        {-5, "Selecteur par booleen"},
        {-6, "Selecteur par parametre de configuration"},
        {-7, "Selecteur de peripherique"},
    };
    // Reads the registry afresh at each call, so the same lambda shows it before and after the
    // plug-in is registered.
    auto listed = [] {
        std::vector<std::pair<int32_t, std::string>> kinds;
        const auto available = Selector::GetAvailableSelectors();
        for (uint32_t i = 0; i < available.GetSize(); ++i)
            kinds.emplace_back(available.GetElement(i).type.Val(), available.GetElement(i).name.GetCString());
        return kinds;
    };
    EXPECT_EQ(listed(), builtIn);
    // A kind that is not registered gets the name "Defaut", which differs from the registered name
    // of kind 0, "Selecteur par defaut". The two cases can therefore be told apart in the text.
    EXPECT_STREQ(Selector::GetSelectorTypeName(SelectorType::From(42)).GetCString(), "Defaut");
    EXPECT_STREQ(Selector::GetSelectorTypeName(Selector::CONFIG_PARAMETER_SELECTOR_ID).GetCString(),
                 "Selecteur par parametre de configuration");

    try {
        // The kind number is what must be unique: the name "Autre" is new, yet the call is
        // expected to throw because number -5 is taken. The list compared further down shows that
        // the refused entry left nothing behind.
        Selector::RegisterInstanciator(MyString("Autre"), Selector::BOOLEAN_SELECTOR_ID, &TestSelector::Make, nullptr,
                                       nullptr);
        ADD_FAILURE() << "registered twice";
    } catch (const MyException& error) {  // each dictionary type has its own AlreadyExists
        EXPECT_STREQ(error.GetFunctionName().GetCString(), "Insert");
        EXPECT_STREQ(error.GetDescription().GetCString(), "MyDictionary::Insert : element already exists");
    }
    // The new kind is expected after the eight built-in ones, so the positions of those stay as
    // they were.
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, &TestSelector::Create,
                                   &TestSelector::Describe);
    auto withTest = builtIn;
    withTest.emplace_back(100, "Essai");
    EXPECT_EQ(listed(), withTest);
    // The lookup goes by number and must still find the earlier entries after one was added.
    EXPECT_STREQ(Selector::GetSelectorTypeName(Selector::BOOLEAN_SELECTOR_ID).GetCString(), "Selecteur par booleen");
}

TEST_F(SelectorTest, InstanciationFallsBackToTheDefaultKind)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, nullptr, nullptr);
    // The row is stored as the plug-in kind but is also instantiated below as kind 42 and as the
    // date kind. The expected results follow the type passed to Instanciate and not the type in
    // the row: 42 gives 0, the date kind gives -3.
    const DbId stored = StoreSelector(kTestKind);
    const struct {
        const char* name;
        SelectorType type;
        DbId id;
        int32_t kind;
    } cases[] = {
        {"table kind, new id", Selector::TABLE_SELECTOR_ID, DbId(DbId::NEW_ID), 0},
        {"plug-in kind, invalid id", kTestKind, DbId(DbId::INVALID_ID), 0},
        {"unregistered kind, stored id", SelectorType::From(42), stored, 0},
        {"built-in kind, stored id", Selector::DATE_SELECTOR_ID, stored, -3},
        {"plug-in kind, stored id", kTestKind, stored, 100},
    };
    // A new or invalid id gives the default kind even for a registered type, since there is no row
    // for the other kinds to read. GetSelectorType is asked of the object made, so it tells which
    // class was really chosen.
    for (const auto& c : cases) {
        const std::unique_ptr<Selector> selector(Selector::Instanciate(&window, c.type, c.id, kWindow));
        EXPECT_EQ(selector->GetSelectorType().Val(), c.kind) << c.name;
    }
    // The plug-in kind was handed the window.
    ASSERT_EQ(TestSelector::Recorded().made.size(), 1u);
    EXPECT_EQ(TestSelector::Recorded().made[0], &window);
}

TEST_F(SelectorTest, ADefaultSelectorSelectsItsStoredView)
{
    const DbId first = StoreView();
    const DbId second = StoreView();
    // A view of another window type, present in the table while type 9 is selected for. With it
    // there, a lookup for type 11 must still come back empty further down, as the views belong to
    // types 9 and 10.
    StoreView(WindowId::From(10));
    // The two flags are the mode handed in from outside and the mode expected after the selection.
    // In the rows with a read/write or read-only view they differ, so the stored mode is seen to
    // replace the inherited one; in the others they agree.
    const struct {
        const char* name;
        Buffer blob;
        DbId view;
        bool inheritedReadOnly;
        bool readOnly;
    } cases[] = {
        // Without a target, the window type's first view, in the mode inherited.
        {"empty blob", Buffer(), first, true, true},
        {"another magic", Buffer(MyString("????????")), first, false, false},
        {"no target", To(Data::NO_TARGET, DbId(DbId::INVALID_ID), Data::READ_ONLY_MODE), first, true, true},
        {"view, read/write", To(Data::VIEW_TARGET, second, Data::READ_WRITE_MODE), second, true, false},
        {"view, read-only", To(Data::VIEW_TARGET, second, Data::READ_ONLY_MODE), second, false, true},
        // A view named by its local id alone is stored by its synchronised identity.
        {"view, inherited", To(Data::VIEW_TARGET, DbId(second.GetId(), 0)), second, false, false},
    };
    for (const auto& c : cases) {
        const auto selector = Make(StoreSelector(Selector::DEFAULT_SELECTOR_ID, c.blob));
        // Before SelectWindowEntry no selection has been read, so the inherited mode comes back
        // unchanged. For "view, read/write" the status is true here and false after the selection.
        // The order of the three steps in this loop is what makes both states visible.
        EXPECT_EQ(selector->GetReadOnlyStatus(c.inheritedReadOnly), c.inheritedReadOnly) << c.name;
        const DbId chosen = selector->SelectWindowEntry(window);
        // The chosen id must carry the synchronised identity whatever form the blob named it in,
        // so the comparison with the stored view goes by the local id.
        EXPECT_TRUE(chosen.HasDbSyncFK()) << c.name;
        EXPECT_EQ(chosen.GetLocalId(), c.view.GetId()) << c.name;
        EXPECT_EQ(selector->GetReadOnlyStatus(c.inheritedReadOnly), c.readOnly) << c.name;
    }
    // A window type without views; a selector without a row.
    const std::unique_ptr<Selector> none(Selector::Instanciate(&window, Selector::DEFAULT_SELECTOR_ID,
                                                               DbId(DbId::NEW_ID), WindowId::From(11)));
    // With no view to fall back to, the result is NEW_ID. A caller has to expect that value and
    // not take the result for an existing row.
    EXPECT_TRUE(none->SelectWindowEntry(window) == DbId::NEW_ID);
    EXPECT_FALSE(none->CheckChangeTarget(window, CW::RelationPath(), CW::TableId::From(1), CW::DbStorageType::From(1),
                                         CW::SubTableId::From(0), CW::SubTableIndex::From(0)));
}

TEST_F(SelectorTest, ChainedSelectorsLeadToTheirViewAndTheDeepestModeWins)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, nullptr, nullptr);
    const DbId view = StoreView();
    const DbId other = StoreView();
    // The chain is outer, middle, inner, then the view "other". The target is the second view
    // stored, so falling back to the type's first view would show up as a wrong id. The modes on
    // the way are read/write, inherited and read-only; the last one set is read-only.
    const DbId inner = StoreSelector(kTestKind, To(Data::VIEW_TARGET, other, Data::READ_ONLY_MODE));
    const DbId middle = StoreSelector(Selector::DEFAULT_SELECTOR_ID,
                                      To(Data::SELECTOR_TARGET, inner, Data::INHERITED_MODE, kTestKind));
    const DbId outer = StoreSelector(Selector::DEFAULT_SELECTOR_ID,
                                     To(Data::SELECTOR_TARGET, middle, Data::READ_WRITE_MODE));
    (void)view;
    // Only the outer selector is made here. The other two come from the selections as the chain is
    // walked.
    const auto selector = Make(outer);
    // Before any selection only the kind itself answers.
    TestSelector::Recorded().checkAnswer = true;
    auto check = [&] {
        return selector->CheckChangeTarget(window, CW::RelationPath(), CW::TableId::From(1), CW::DbStorageType::From(1),
                                           CW::SubTableId::From(0), CW::SubTableIndex::From(0));
    };
    // The answer is set to true and yet false is expected: the chain does not exist until
    // SelectWindowEntry has walked it, so the plug-in selector has not been made and cannot be
    // asked.
    EXPECT_FALSE(check());
    EXPECT_EQ(selector->SelectWindowEntry(window).GetLocalId(), other.GetId());
    // False is passed as the inherited mode, so true can come from the inner selection alone:
    // outer says read/write, middle says nothing, inner says read-only.
    EXPECT_TRUE(selector->GetReadOnlyStatus(false));
    // The chained plug-in kind was made on the window, and answers for the chain.
    EXPECT_EQ(TestSelector::Recorded().made, std::vector<CW::ConfigurableWindow*>{&window});
    EXPECT_TRUE(check());
    TestSelector::Recorded().checkAnswer = false;
    EXPECT_FALSE(check());

    // The inner selection inherits: the outer mode holds.
    SetBlob(inner, To(Data::VIEW_TARGET, other));
    EXPECT_EQ(selector->SelectWindowEntry(window).GetLocalId(), other.GetId());
    // Here true is passed in and false expected. Inner and middle both inherit, so the nearest
    // mode above them that is set, the outer read/write, decides.
    EXPECT_FALSE(selector->GetReadOnlyStatus(true));
}

TEST_F(SelectorTest, AChainLeadingBackToOneOfItsSelectorsEndsAsTheEmptySelection)
{
    const DbId first = StoreView();
    const DbId other = StoreView();
    const DbId self = StoreSelector();
    // The shortest loop: a selector that names itself. Its id has to exist before the blob can be
    // written, hence the two steps.
    SetBlob(self, To(Data::SELECTOR_TARGET, self, Data::READ_ONLY_MODE));
    const DbId a = StoreSelector();
    const DbId b = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, a, Data::READ_ONLY_MODE));
    SetBlob(a, To(Data::SELECTOR_TARGET, b, Data::READ_WRITE_MODE));
    (void)other;

    const auto loop = Make(self);
    // A loop ends as if the selection met again were empty, and an empty selection gives the first
    // view of the window type. The second view in the table makes sure that "first" is a choice
    // and not the sole possibility.
    EXPECT_EQ(loop->SelectWindowEntry(window).GetLocalId(), first.GetId());
    // Read-only from the outer selection; the looping one adds nothing.
    EXPECT_TRUE(loop->GetReadOnlyStatus(false));

    const auto two = Make(a);
    // Walks a, then b, then meets a again. The modes are applied in that order, read/write and
    // then read-only, so the last one set before the loop was noticed stays in force.
    EXPECT_EQ(two->SelectWindowEntry(window).GetLocalId(), first.GetId());
    // a: read/write, then b: read-only, then a again: the empty selection, inherited.
    EXPECT_TRUE(two->GetReadOnlyStatus(false));
    // Selecting again is not refused: the walk was left.
    EXPECT_EQ(two->SelectWindowEntry(window).GetLocalId(), first.GetId());

    // Read after all the walks, so one search covers them. The message names the window type and
    // goes to the log; the caller of SelectWindowEntry gets a usable view and no exception.
    const std::string log = Log();
    EXPECT_NE(log.find("The selections of window 9 lead back to selector"), std::string::npos) << log;
    EXPECT_NE(log.find("the empty selection is used"), std::string::npos) << log;
}

TEST_F(SelectorTest, SuppressionFollowsTheChainAndIgnoresNewIds)
{
    // Counts rows without regard to the deleted flag, so the comparison shows that suppressing the
    // two special ids neither adds nor removes a row. Both are harmless no-ops for a caller that
    // has nothing stored yet.
    const int before = std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowSelector"));
    Selector::Suppress(DbId(DbId::NEW_ID), kWindow);
    Selector::Suppress(DbId(DbId::INVALID_ID), kWindow);
    EXPECT_EQ(std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowSelector")), before);

    const DbId view = StoreView();
    const DbId inner = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::VIEW_TARGET, view));
    const DbId outer = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, inner));
    const DbId apart = StoreSelector();
    // Suppressing the outer selector takes the inner one, which the chain owns. The selector that
    // nothing names stays, and so does the view: suppression goes through selector targets but
    // does not delete the views they lead to.
    Selector::Suppress(outer, kWindow);
    EXPECT_FALSE(Live(outer));
    EXPECT_FALSE(Live(inner));
    EXPECT_TRUE(Live(apart));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowWindowEntry WHERE DbSyncLocallyDeleted = 0 AND entry_id = " +
                  std::to_string(view.GetId())),
              "1");

    // A loop: each selector suppressed once.
    const DbId a = StoreSelector();
    const DbId b = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, a));
    SetBlob(a, To(Data::SELECTOR_TARGET, b));
    // Goes to b through a's blob and meets a again through b's. Both rows must be gone at the end,
    // and the second meeting is noted in the log instead of being followed, which would not end.
    Selector::Suppress(a, kWindow);
    EXPECT_FALSE(Live(a));
    EXPECT_FALSE(Live(b));
    EXPECT_NE(Log().find("not suppressed twice"), std::string::npos);
}

TEST_F(SelectorTest, EditingAndCreating)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, &TestSelector::Create, nullptr);
    // Editors show over a real window.
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "selectors"),
                                                             [](wxFrame* f) { f->Destroy(); });
    wxWindow* parent = frame.get();

    // A new id first stores a default row of the window, then edits it in the default kind's
    // editor.
    DbId edited;
    // For a new id the function has to store a row before it can show an editor, and the id of
    // that row comes back through the last argument. The checks after it read the window type and
    // kind from the database, not from the id.
    wxTEST_DIALOG(Selector::Edit(parent, DbId(DbId::NEW_ID), kWindow, true, edited),
                  EndEditor(wxID_OK));
    ASSERT_TRUE(edited.HasNormal());
    EXPECT_TRUE(Live(edited));
    EXPECT_EQ(ConfigurableWindowSelectorAccess::GetWindowId(edited), kWindow);
    EXPECT_EQ(ConfigurableWindowSelectorAccess::GetSelectorType(edited), Selector::DEFAULT_SELECTOR_ID);
    // The plug-in's edit record is still empty, so the default kind's editor was the one that
    // answered.
    EXPECT_TRUE(TestSelector::Recorded().edits.empty());

    // A stored row is edited by the kind its row names, without a window.
    const DbId stored = StoreSelector(kTestKind);
    // The kind is not passed to Edit; it is read from the row. The recorded factory argument is
    // null, as editing has no configurable window to offer.
    Selector::Edit(parent, stored, kWindow, false, edited);
    EXPECT_EQ(edited.GetId(), stored.GetId());
    EXPECT_EQ(TestSelector::Recorded().edits, std::vector<wxWindow*>{parent});
    EXPECT_EQ(TestSelector::Recorded().made, std::vector<CW::ConfigurableWindow*>{nullptr});

    DbId created;
    // With a creation function registered, CreateNew relies on it for both the id and the answer.
    // No editor is expected, so a dialog opened here would not be answered by an expectation.
    EXPECT_TRUE(Selector::CreateNew(parent, kTestKind, kWindow, created));
    EXPECT_EQ(created.GetId(), 77);
    EXPECT_EQ(TestSelector::Recorded().creations, std::vector<wxWindow*>{parent});
    // A kind without a creation function goes through the default kind's editor (cancelled
    // here).
    for (const SelectorType& type : {Selector::DEFAULT_SELECTOR_ID, SelectorType::From(42)}) {
        // Both variables start with values the call must overwrite: 5 must become INVALID_ID and
        // true must become false. Left at their initial values, they would make the checks below
        // fail.
        created = DbId(5);
        bool answer = true;
        wxTEST_DIALOG(answer = Selector::CreateNew(parent, type, kWindow, created),
                      EndEditor(wxID_CANCEL));
        EXPECT_FALSE(answer) << type.Val();
        EXPECT_TRUE(created == DbId::INVALID_ID) << type.Val();
    }
}

TEST_F(SelectorTest, DescriptionsOfSelectors)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, nullptr, &TestSelector::Describe);
    const DbId view = StoreView();
    const DbId toView = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::VIEW_TARGET, view));
    // The selection must name the plug-in type explicitly, because that is what the description is
    // looked up by. With the default argument the target would be treated as a default selector.
    const DbId toTest = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, DbId(StoreSelector(kTestKind)),
                                                                     Data::INHERITED_MODE, kTestKind));
    // A default selector that leads to another default selector is expected to describe as the
    // final view, with no trace of the step between.
    const DbId toDefault = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, toView));
    const DbId toNothing = StoreSelector();
    const DbId a = StoreSelector();
    const DbId b = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, a));
    SetBlob(a, To(Data::SELECTOR_TARGET, b));
    const std::string viewJson = WindowJson(view);
    // The exported form of an id is three numbers, of which the test controls the last. Checking
    // it once here lets the other expectations use Exported() without spelling it out.
    EXPECT_EQ(Exported(view), "7,42," + std::to_string(view.GetId()));

    // The text for a kind without a description is "unknown-" followed by the number, so kind -3
    // gives a double hyphen, "unknown--3". An absent row, an absent target and a loop all come out
    // as null, which keeps the surrounding JSON valid.
    const DescriptionCase cases[] = {
        {"a kind without a generator", Selector::DATE_SELECTOR_ID, toView, "{\"type\":\"unknown--3\"}"},
        {"an unregistered kind", SelectorType::From(42), toView, "{\"type\":\"unknown-42\"}"},
        {"a default selector without a row", Selector::DEFAULT_SELECTOR_ID, DbId(DbId::NEW_ID), "null"},
        {"a view", Selector::DEFAULT_SELECTOR_ID, toView, viewJson},
        {"a plug-in kind", Selector::DEFAULT_SELECTOR_ID, toTest, "{\"type\":\"test\",\"window\":9}"},
        {"a chained default selector", Selector::DEFAULT_SELECTOR_ID, toDefault, viewJson},
        {"no target", Selector::DEFAULT_SELECTOR_ID, toNothing, "null"},
        {"a loop", Selector::DEFAULT_SELECTOR_ID, a, "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(c.type, c.id), c.json) << c.name;
    EXPECT_NE(Log().find("described as null"), std::string::npos);
}

// Every built-in kind is made at its place of the table, on any stored row.
TEST_F(SelectorTest, EachBuiltInKindIsMadeAtItsPlace)
{
    const DbId stored = StoreSelector();
    const auto available = Selector::GetAvailableSelectors();
    // Guards the loop below: with an empty list the loop would check nothing and the test would
    // pass.
    ASSERT_EQ(available.GetSize(), 8u);
    for (uint32_t i = 0; i < available.GetSize(); ++i) {
        const SelectorType type = available.GetElement(i).type;
        // One empty default row serves for all eight kinds, so every built-in kind has to accept
        // an empty blob when it is made. Comparing with the type listed shows that no entry
        // carries another kind's factory.
        EXPECT_EQ(Make(stored, type)->GetSelectorType().Val(), type.Val()) << available.GetElement(i).name.GetCString();
    }
}

// The record fields the kinds read: table 5, text sub-table 0 ("Debut" date, "Fin" optional
// date, "Actif" boolean) and table sub-table 0 ("Statut").
const CW::TableId kTable = CW::TableId::From(5);
CW::Configuration::FieldEntry_t RecordField(const CW::FieldType& type, uint32_t index)
{
    // The relation path is empty, meaning the record shown itself and not one linked to it. Table
    // 5 and sub-table 0 are fixed, so two fields differ by their type, which implies the storage
    // bank, and by their index.
    return CW::Configuration::FieldEntry_t(CW::RelationPath(), type, kTable, CW::SubTableId::From(0),
                                           CW::SubTableIndex::From(index));
}
// The three text fields share one bank and sub-table and differ by index. kStatus has index 0 as
// kStart does, but lies in the table bank, so an index alone does not identify a field.
const CW::Configuration::FieldEntry_t kStart = RecordField(CW::Configuration::DateFieldType, 0);
const CW::Configuration::FieldEntry_t kEnd = RecordField(CW::Configuration::OptionalDateFieldType, 1);
const CW::Configuration::FieldEntry_t kActive = RecordField(CW::Configuration::BoolFieldType, 2);
const CW::Configuration::FieldEntry_t kStatus = RecordField(CW::Configuration::TableFieldType, 0);

// A window showing one record of table 5: it hands the record to the selectors, records the
// fields they register and counts its selector re-checks.
class RecordWindow : public CW::ConfigurableWindow {
public:
    // Hands out the fixture's record for table 5 and leaves other requests, or any request once
    // the record pointer is null, to the real window. The path is not looked at, as the fields
    // used here all lie on the record itself.
    ConfigurableWindowDataAccess& GetDataAccessor(const CW::RelationPath& path, const CW::TableId& table) override
    {
        if (record == nullptr || table != kTable)
            return CW::ConfigurableWindow::GetDataAccessor(path, table);
        return *record;
    }
    // Keeps table, storage and sub-table but not the index, which the call does not carry. The two
    // date fields thus both appear as "5/1/0", and a test tells one field from two by the number
    // of entries. A field of the table bank gives "5/3/0".
    bool RegisterMonitoredFields(const CW::RelationPath&, CW::TableId table, CW::DbStorageType storage,
                                 CW::SubTableId subTable) override
    {
        monitored.push_back(std::to_string(table.Val()) + "/" + std::to_string(storage.Val()) + "/" +
                            std::to_string(subTable.Val()));
        return true;
    }
    // Replaces the window's own re-check, so nothing is selected again unless the test sets
    // onCheck. The counter goes up before the callback runs, and a callback that selects again may
    // replace the very chain that asked for the check.
    bool CheckSelectorChange() override
    {
        ++checks;
        if (onCheck)
            onCheck();
        return true;
    }

    // Borrowed from the fixture, which clears it before it frees the record.
    ConfigurableWindowDataAccess* record = nullptr;
    std::vector<std::string> monitored;
    int checks = 0;
    std::function<void()> onCheck;
};

class SelectorRecordTest : public SelectorTest {
protected:
    // The table type is stored before the record is made, as the record is laid out by it. The
    // views come last and in this order, so "first" is the fallback of type 9; a result of "first"
    // in the tests below means that the empty selection was used.
    void SetUp() override
    {
        SelectorTest::SetUp();
        using namespace ConfiguredTableTypes;
        Store(5, "Consultations", Layout{Bank{0, 1}, Bank{}, Bank{0, 1}, Bank{}},
              {Field{CW::Configuration::TextStorageType, 0, 0, "Debut", CW::Configuration::DateFieldType},
               Field{CW::Configuration::TextStorageType, 0, 1, "Fin", CW::Configuration::OptionalDateFieldType},
               Field{CW::Configuration::TextStorageType, 0, 2, "Actif", CW::Configuration::BoolFieldType},
               Field{CW::Configuration::TableStorageType, 0, 0, "Statut", CW::Configuration::TableFieldType}});
        // A record that has not been saved: its fields have no value until a test sets one.
        record = std::make_unique<ConfigurableWindowDataAccess>(kTable, DbId(DbId::NEW_ID), true);
        shown.record = record.get();
        first = StoreView();
        yes = StoreView();
        no = StoreView();
    }
    // The window is a member too and outlives the record, so its pointer is cleared before the
    // record goes. The database set up by the base class is still needed until then, hence the
    // base TearDown last.
    void TearDown() override
    {
        shown.record = nullptr;
        record.reset();
        SelectorTest::TearDown();
    }
    // The view a selector of `type` on `blob` chooses for the record, as 'first', 'yes' or 'no'.
    std::string Chosen(const SelectorType& type, const Buffer& blob)
    {
        // Stores a new row for each call, so a blob is tested as it is read back from the
        // database. The selector and its chain are gone when the function returns; the fields it
        // registered stay in shown.monitored until the test clears them.
        const std::unique_ptr<Selector> selector(
            Selector::Instanciate(&shown, type, StoreSelector(type, blob), kWindow));
        const int32_t view = selector->SelectWindowEntry(shown).GetLocalId();
        // "?" stands for a view that is none of the three, which makes a wrong id show up as a
        // readable difference.
        return view == first.GetId() ? "first" : view == yes.GetId() ? "yes" : view == no.GetId() ? "no" : "?";
    }
    // Adds one value to the list behind the field kStatus: table 5, sub-table 0, index 0, the same
    // three numbers as in the field. The editors show the values in the order they were stored.
    static DbId StoreStatus(const char* name)
    {
        ConfigurableWindowTableContentAccess entry;
        entry.SetTableId(kTable);
        entry.SetSubTableId(CW::SubTableId::From(0));
        entry.SetSubTableIndex(CW::SubTableIndex::From(0));
        entry.SetName(MyString("%s", name));
        entry.Save(true);
        const DbId id = entry.GetConfigurableWindowTableContentID();
        ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(id);
        return id;
    }
    // The row of window type `type`, on table 5, whose selector is row `selectorId` of `kind`.
    static void StoreWindowType(const WindowId& type, const SelectorType& kind, const DbId& selectorId)
    {
        // Ties a window type to its main table and to its selector. The editors' field questions
        // start from the main table, so tests that press "..." need this row even though they open
        // no configurable window.
        ConfigurableWindowWindowTypeAccess typeRow;
        typeRow.SetWindowId(type);
        typeRow.SetName(MyString("Type"));
        typeRow.SetIsForSearch(Bool(false));
        typeRow.SetMainTableId(kTable);
        typeRow.SetSelectorType(kind);
        typeRow.SetSelectorId(selectorId);
        typeRow.Save(true);
    }
    // A window of a new type `type` on table 5 whose selector is row `selectorId` of `kind`,
    // made by GetInstance for a new record; the selector rows and the yes and no views move to
    // that type.
    CW::ConfigurableWindow* OpenRealWindow(wxFrame* frame, const WindowId& type, const SelectorType& kind,
                                           const DbId& selectorId)
    {
        // Every selector row is moved, so the rows of a chain move together with the one the type
        // names. Ids are collected by the query first, and saving changes only the window type of
        // each row.
        for (const auto& row : Query("SELECT entry_id FROM ConfigurableWindowSelector")) {
            ConfigurableWindowSelectorAccess selector{DbId(std::stoi(row.at(0)))};
            selector.SetWindowId(type);
            selector.Save(true);
        }
        StoreWindowType(type, kind, selectorId);
        // The view "first" is left behind on type 9. In the new type the first view is therefore
        // "yes", and that is what an empty selection gives in a window opened here.
        for (const DbId& view : {yes, no}) {
            ConfigurableWindowWindowEntryAccess entry(view);
            entry.SetWindowId(type);
            entry.Save(true);
        }
        using Window = CW::ConfigurableWindow;
        // Nearly all arguments are empty or neutral: no existing record, no links, no callbacks
        // and no default values. The caller deletes the window it gets, and does so before the
        // frame is released.
        return Window::GetInstance(nullptr, false, frame, type, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
                                   DbId(DbId::NEW_ID), MyArray<CW::TableRelation::LinkedTableInfo_t>(),
                                   Window::AddCallback_t(), Window::AddCallback_t(), nullptr, CW::RelationPath(),
                                   MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    }
    // Writes both dates through their own setters, as the plain and the optional date are
    // different field types. An invalid end date leaves the optional field empty.
    void SetDates(const MyDate& start, const MyDate& end)
    {
        record->SetDateEntries(start, kStart.subTableId, kStart.subTableIndex);
        record->SetOptionalDateEntries(end, kEnd.subTableId, kEnd.subTableIndex);
    }

    RecordWindow shown;
    std::unique_ptr<ConfigurableWindowDataAccess> record;
    DbId first;
    DbId yes;
    DbId no;
};

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer hold after the environment changes. Whether the variable existed is kept
        // apart from its text, so an unset variable can be told from an empty one.
        const char* previous = getenv("TZ");
        had = previous != nullptr;
        kept = had ? previous : "";
        setenv("TZ", zone, 1);
        // The C library keeps the zone it has worked out; without tzset a local time could still
        // be computed in the previous one.
        tzset();
    }
    ~TimeZone()
    {
        // Puts back exactly the state found: the old value if there was one, and otherwise no
        // variable at all. The second tzset makes the restored zone take effect for the tests that
        // follow.
        if (had)
            setenv("TZ", kept.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had = false;
    std::string kept;
};

TEST_F(SelectorRecordTest, DateSelectorsCompareTheRecordsDates)
{
    // Fixes the zone so that the night of 30 to 31 March 2024 and the hour lost that Sunday fall
    // inside the interval tested, on any machine. The object is held to the end of the test, since
    // dates are computed throughout.
    const TimeZone paris("Europe/Paris");
    using D = CW::DateSelector;
    // The kind of an operand is 0 for today, 1 for a date field and 2 for an optional date field;
    // with 0 the field given beside it is not used. The then selection goes to "yes" and the else
    // selection to "no", so the view chosen tells the result of the comparison.
    const auto configured = [&](int32_t op, int32_t kindA, const CW::Configuration::FieldEntry_t& fieldA, int32_t kindB,
                                const CW::Configuration::FieldEntry_t& fieldB, int32_t unit, int32_t count) {
        D::Configuration_t c;
        c.op = op;
        c.dateA.kind = kindA;
        c.dateA.field = fieldA;
        c.dateB.kind = kindB;
        c.dateB.field = fieldB;
        c.unit = unit;
        c.count = count;
        c.thenSelection = Selection(Data::VIEW_TARGET, yes);
        c.elseSelection = Selection(Data::VIEW_TARGET, no);
        return D::ToBlob(c);
    };
    const MyDate empty = MyDate::INVALID_DATE;
    // The last column counts the fields the selector registers with the window. It is 2 when both
    // operands are fields, 1 when the other operand is today or is not used by the operator, as
    // with VALID, and 0 for an empty blob, which compares today with today. The count is what
    // keeps the window from re-checking on a field that has no influence.
    const struct {
        const char* name;
        Buffer blob;
        MyDate start;
        MyDate end;
        std::string view;
        size_t registered;
    } cases[] = {
        // Today is not after today: the else selection, empty here, gives the first view.
        {"new row", Buffer(), MyDate(1, 1, 2024), empty, "first", 0},
        {"start is valid, end never read", configured(D::VALID, 1, kStart, 2, kEnd, 0, 0), MyDate(1, 1, 2024), empty,
         "yes", 1},
        {"empty end is not valid", configured(D::VALID, 2, kEnd, 0, kStart, 0, 0), MyDate(1, 1, 2024), empty, "no", 1},
        {"end after start", configured(D::GREATER, 2, kEnd, 1, kStart, 0, 0), MyDate(1, 1, 2024), MyDate(2, 1, 2024),
         "yes", 2},
        {"start before today", configured(D::LESS, 1, kStart, 0, kEnd, 0, 0), MyDate(1, 1, 2024), empty, "yes", 1},
        // Two calendar days across the spring change, one of them 23 hours long.
        {"two days above one", configured(D::MINUS, 2, kEnd, 1, kStart, D::DAYS, 1), MyDate(30, 3, 2024),
         MyDate(1, 4, 2024), "yes", 2},
        {"two days not above two", configured(D::MINUS, 2, kEnd, 1, kStart, D::DAYS, 2), MyDate(30, 3, 2024),
         MyDate(1, 4, 2024), "no", 2},
        {"425 days, 13.96 months above 13", configured(D::MINUS, 2, kEnd, 1, kStart, D::MONTHS, 13),
         MyDate(1, 1, 2023), MyDate(1, 3, 2024), "yes", 2},
        {"13.96 months not above 14", configured(D::MINUS, 2, kEnd, 1, kStart, D::MONTHS, 14), MyDate(1, 1, 2023),
         MyDate(1, 3, 2024), "no", 2},
        {"1.16 years above 1", configured(D::MINUS, 2, kEnd, 1, kStart, D::YEARS, 1), MyDate(1, 1, 2023),
         MyDate(1, 3, 2024), "yes", 2},
        // The empty optional date (0000-00-00) is no calendar date: false, and the view is chosen.
        {"minus with an empty end", configured(D::MINUS, 2, kEnd, 1, kStart, D::DAYS, -100000), MyDate(1, 1, 2024),
         empty, "no", 2},
    };
    // From 30 March to 1 April is 47 hours in Paris, yet the day cases expect exactly 2: above 1,
    // not above 2. From 1 January 2023 to 1 March 2024 is 365 + 60 = 425 days; over a mean month
    // of about 30.44 days that is 13.96, above 13 but not above 14. The comparison is strict.
    for (const auto& c : cases) {
        SetDates(c.start, c.end);
        // The list grows with each selection, so it is emptied before every case; otherwise the
        // counts would add up.
        shown.monitored.clear();
        EXPECT_EQ(Chosen(Selector::DATE_SELECTOR_ID, c.blob), c.view) << c.name;
        EXPECT_EQ(shown.monitored, std::vector<std::string>(c.registered, "5/1/0")) << c.name;
    }
}

TEST_F(SelectorRecordTest, BooleanAndTableSelectorsReadTheirField)
{
    // Two different targets and no value in the field yet. The first check therefore shows what an
    // unset field does: it goes to the false selection and not to the fallback view, which is kept
    // for a selector without any configuration.
    CW::BooleanSelector::Configuration_t boolean;
    boolean.field = kActive;
    boolean.trueSelection = Selection(Data::VIEW_TARGET, yes);
    boolean.falseSelection = Selection(Data::VIEW_TARGET, no);
    const Buffer booleanBlob = CW::BooleanSelector::ToBlob(boolean);
    // Never written: neither "0" nor "1", which is not true.
    EXPECT_EQ(Chosen(Selector::BOOLEAN_SELECTOR_ID, booleanBlob), "no");
    EXPECT_EQ(shown.monitored, std::vector<std::string>{"5/1/0"});
    record->SetBooleanEntries(Bool(true), kActive.subTableId, kActive.subTableIndex);
    EXPECT_EQ(Chosen(Selector::BOOLEAN_SELECTOR_ID, booleanBlob), "yes");
    record->SetBooleanEntries(Bool(false), kActive.subTableId, kActive.subTableIndex);
    EXPECT_EQ(Chosen(Selector::BOOLEAN_SELECTOR_ID, booleanBlob), "no");
    EXPECT_EQ(Chosen(Selector::BOOLEAN_SELECTOR_ID, Buffer()), "first");

    const DbId open = StoreStatus("Ouvert");
    const DbId closed = StoreStatus("Ferme");
    const DbId waiting = StoreStatus("En attente");
    const DbId selectorId = StoreSelector(Selector::TABLE_SELECTOR_ID);
    {
        // Used directly, without a window, as its editor does. The block ends its life before the
        // row is read again, so what follows depends on the blob stored and not on this object.
        CW::TableSelector editing(nullptr, selectorId, kWindow);
        editing.ChooseField(kStatus);
        Data toYes(Selection(Data::VIEW_TARGET, yes));
        Data toNo(Selection(Data::VIEW_TARGET, no));
        editing.Assign(closed, toNo);
        editing.Assign(open, toNo);
        editing.Assign(closed, toYes);  // replaces the first assignment
        // Three assignments, two entries: a value has at most one entry, and assigning it again
        // changes its selection. "Ferme" went to "no" first and to "yes" last, so "yes" is
        // expected when it is selected below.
        EXPECT_EQ(editing.ReadConfiguration().entries.GetSize(), 2u);
        SetBlob(selectorId, CW::TableSelector::ToBlob(editing.ReadConfiguration()));
    }
    const Buffer tableBlob = ConfigurableWindowSelectorAccess::GetOnlineData(selectorId);
    // An empty blob would make the selector fall back to the first view, and the cases below would
    // then fail without showing why.
    ASSERT_GT(tableBlob.GetSize(), 0u);
    shown.monitored.clear();
    const struct {
        const char* name;
        DbId value;
        std::string view;
    } values[] = {
        {"assigned", closed, "yes"},
        {"assigned too", open, "no"},
        {"never assigned", waiting, "first"},
        // Only the local id: completed with its synchronised identity before matching.
        {"by its local id", DbId(closed.GetId(), 0), "yes"},
    };
    // The record is changed before each selection, and the same blob is stored in a new row each
    // time. The value without an entry falls back to the first view, as a selector without a
    // target does.
    for (const auto& v : values) {
        record->SetTableEntries(v.value, kStatus.subTableId, kStatus.subTableIndex);
        EXPECT_EQ(Chosen(Selector::TABLE_SELECTOR_ID, tableBlob), v.view) << v.name;
    }
    // One registration for each of the four values tried, in the table bank.
    EXPECT_EQ(shown.monitored, std::vector<std::string>(4, "5/3/0"));
}

TEST_F(SelectorRecordTest, LocalGlobalAndDeviceSelectorsKeepTheirSelection)
{
    // One row holds both blobs. The type in the row is the global one, but the lambda below passes
    // the kind itself, so the same row can be read as local and as global in turn.
    const DbId selectorId = StoreSelector(Selector::GLOBAL_SELECTOR_ID, Selection(Data::VIEW_TARGET, yes));
    const auto choose = [&](const SelectorType& type) {
        const std::unique_ptr<Selector> selector(Selector::Instanciate(&shown, type, selectorId, kWindow));
        const int32_t view = selector->SelectWindowEntry(shown).GetLocalId();
        return view == first.GetId() ? "first" : view == yes.GetId() ? "yes" : "no";
    };
    // One row: the global kind reads OnlineData, the local kind OfflineData, empty here.
    EXPECT_STREQ(choose(Selector::GLOBAL_SELECTOR_ID), "yes");
    EXPECT_STREQ(choose(Selector::LOCAL_SELECTOR_ID), "first");
    // The last argument chooses the blob: true for the local one, false for the global one. The
    // object is a temporary, so StoreSelection has to write to the row itself; nothing is left to
    // save later. After each store the other kind is asked again to show that its blob was not
    // touched.
    CW::LocalGlobalSelector(selectorId, kWindow, true).StoreSelection(Data(Selection(Data::VIEW_TARGET, no)));
    EXPECT_STREQ(choose(Selector::LOCAL_SELECTOR_ID), "no");
    EXPECT_STREQ(choose(Selector::GLOBAL_SELECTOR_ID), "yes");
    CW::LocalGlobalSelector(selectorId, kWindow, false).StoreSelection(Data(Selection(Data::VIEW_TARGET, first)));
    EXPECT_STREQ(choose(Selector::GLOBAL_SELECTOR_ID), "first");
    EXPECT_STREQ(choose(Selector::LOCAL_SELECTOR_ID), "no");
    // Saved at once, each in its own blob.
    EXPECT_EQ(Data(ConfigurableWindowSelectorAccess::GetOfflineData(selectorId)).targetId.GetLocalId(), no.GetId());
    EXPECT_EQ(Data(ConfigurableWindowSelectorAccess::GetOnlineData(selectorId)).targetId.GetLocalId(), first.GetId());

    CW::DeviceSelector::Configuration_t device;
    // With the Mac and Web-Cloud places filled and the Windows one empty, the first view is
    // expected: the window does not borrow the selection of another device. Filling the Windows
    // place then decides alone.
    device.macSelection = Selection(Data::VIEW_TARGET, no);
    device.webCloudSelection = Selection(Data::VIEW_TARGET, no);
    EXPECT_EQ(Chosen(Selector::DEVICE_SELECTOR_ID, CW::DeviceSelector::ToBlob(device)), "first");
    device.windowsSelection = Selection(Data::VIEW_TARGET, yes);
    EXPECT_EQ(Chosen(Selector::DEVICE_SELECTOR_ID, CW::DeviceSelector::ToBlob(device)), "yes");
}

TEST_F(SelectorRecordTest, FieldChecks)
{
    CW::DateSelector::Configuration_t date;
    date.op = CW::DateSelector::EQUAL;
    date.dateA.kind = 1;
    date.dateA.field = kStart;
    date.dateB.kind = 2;
    date.dateB.field = kEnd;
    // Copied after both operands were set, so the two configurations differ in the operator only.
    // The date B cases can then show that the same field counts under EQUAL and not under VALID.
    CW::DateSelector::Configuration_t valid = date;
    valid.op = CW::DateSelector::VALID;
    CW::BooleanSelector::Configuration_t boolean;
    boolean.field = kActive;
    CW::TableSelector::Configuration_t table;
    table.field = kStatus;
    const DbId dateId = StoreSelector(Selector::DATE_SELECTOR_ID, CW::DateSelector::ToBlob(date));
    const DbId validId = StoreSelector(Selector::DATE_SELECTOR_ID, CW::DateSelector::ToBlob(valid));
    const DbId booleanId = StoreSelector(Selector::BOOLEAN_SELECTOR_ID, CW::BooleanSelector::ToBlob(boolean));
    const DbId tableId = StoreSelector(Selector::TABLE_SELECTOR_ID, CW::TableSelector::ToBlob(table));
    // A blob of the table kind in a row of the default kind. Read as a default selector it holds
    // no selection of its own, and the field named inside it must not make the window re-check.
    const DbId plain = StoreSelector(Selector::DEFAULT_SELECTOR_ID, CW::TableSelector::ToBlob(table));
    const CW::DbStorageType text = CW::Configuration::TextStorageType;
    const CW::DbStorageType tableBank = CW::Configuration::TableStorageType;
    // The storage is given apart from the field because the type of kStart or kActive would imply
    // the text bank. Pairing a field with the other bank makes sure the bank is part of the
    // comparison: kStatus and kStart share table, sub-table and index.
    const struct {
        const char* name;
        SelectorType type;
        DbId id;
        CW::Configuration::FieldEntry_t field;
        CW::DbStorageType storage;
        bool changes;
    } cases[] = {
        {"date A", Selector::DATE_SELECTOR_ID, dateId, kStart, text, true},
        {"date B", Selector::DATE_SELECTOR_ID, dateId, kEnd, text, true},
        {"date A in another bank", Selector::DATE_SELECTOR_ID, dateId, kStart, tableBank, false},
        {"another field", Selector::DATE_SELECTOR_ID, dateId, kActive, text, false},
        {"date B of 'est valide'", Selector::DATE_SELECTOR_ID, validId, kEnd, text, false},
        {"date A of 'est valide'", Selector::DATE_SELECTOR_ID, validId, kStart, text, true},
        {"boolean", Selector::BOOLEAN_SELECTOR_ID, booleanId, kActive, text, true},
        {"boolean in the table bank", Selector::BOOLEAN_SELECTOR_ID, booleanId, kActive, tableBank, false},
        {"table", Selector::TABLE_SELECTOR_ID, tableId, kStatus, tableBank, true},
        {"table in the text bank", Selector::TABLE_SELECTOR_ID, tableId, kStatus, text, false},
        {"another index of the table bank", Selector::TABLE_SELECTOR_ID, tableId, kEnd, tableBank, false},
        {"a table blob on a default row", Selector::DEFAULT_SELECTOR_ID, plain, kStatus, tableBank, false},
        {"local", Selector::LOCAL_SELECTOR_ID, tableId, kStatus, tableBank, false},
        {"global", Selector::GLOBAL_SELECTOR_ID, tableId, kStatus, tableBank, false},
        {"device", Selector::DEVICE_SELECTOR_ID, tableId, kStatus, tableBank, false},
        // The same first word as the table kind: the row's type reads it as no parameter.
        {"configuration parameter", Selector::CONFIG_PARAMETER_SELECTOR_ID, tableId, kStatus, tableBank, false},
    };
    for (const auto& c : cases) {
        // No SelectWindowEntry comes before the check, so the answer has to come from the
        // selector's own configuration. The kinds that depend on no field, local, global and
        // device, answer false whatever is asked.
        const auto selector = Make(c.id, c.type);
        EXPECT_EQ(selector->CheckChangeTarget(shown, c.field.path, c.field.tableId, c.storage, c.field.subTableId,
                                              c.field.subTableIndex),
                  c.changes)
            << c.name;
    }
}

TEST_F(SelectorRecordTest, SuppressionTakesEveryTargetThenTheRow)
{
    // The chained selectors made for one kind's blob.
    std::vector<DbId> targets;
    // Makes a target row, notes its id and gives back the bare selection that names it. It must be
    // called once per place of a configuration, since two places sharing a row would hide a target
    // that was not suppressed.
    const auto chained = [&] { return Selection(Data::SELECTOR_TARGET, targets.emplace_back(StoreSelector())); };
    // Fills every selection a kind's blob can hold, two for a comparison, three for a device and
    // two entries for the lists. A kind that forgets one of its places when it is suppressed
    // leaves a live row, which the loop below reports with the kind's number.
    const auto kindsBlob = [&](const SelectorType& type) -> Buffer {
        if (type == Selector::DATE_SELECTOR_ID) {
            CW::DateSelector::Configuration_t c;
            c.thenSelection = chained();
            c.elseSelection = chained();
            return CW::DateSelector::ToBlob(c);
        }
        if (type == Selector::BOOLEAN_SELECTOR_ID) {
            CW::BooleanSelector::Configuration_t c;
            c.trueSelection = chained();
            c.falseSelection = chained();
            return CW::BooleanSelector::ToBlob(c);
        }
        if (type == Selector::DEVICE_SELECTOR_ID) {
            CW::DeviceSelector::Configuration_t c;
            c.windowsSelection = chained();
            c.macSelection = chained();
            c.webCloudSelection = chained();
            return CW::DeviceSelector::ToBlob(c);
        }
        if (type == Selector::TABLE_SELECTOR_ID) {
            CW::TableSelector::Configuration_t c;
            c.entries.AddElement(CW::TableSelector::TableEntryInfo_t(StoreStatus("A"), chained()));
            c.entries.AddElement(CW::TableSelector::TableEntryInfo_t(StoreStatus("B"), chained()));
            return CW::TableSelector::ToBlob(c);
        }
        if (type == Selector::CONFIG_PARAMETER_SELECTOR_ID) {
            CW::ConfigParameterSelector::Configuration_t c;
            c.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(0, chained()));
            c.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(1, chained()));
            return CW::ConfigParameterSelector::ToBlob(c);
        }
        return chained();  // local or global: the bare selection
    };
    // The local kind is missing from the list because StoreSelector writes OnlineData, which that
    // kind does not read. It is tested on its own after the loop.
    for (const SelectorType& type :
         {Selector::GLOBAL_SELECTOR_ID, Selector::DATE_SELECTOR_ID, Selector::TABLE_SELECTOR_ID,
          Selector::BOOLEAN_SELECTOR_ID, Selector::CONFIG_PARAMETER_SELECTOR_ID, Selector::DEVICE_SELECTOR_ID}) {
        targets.clear();
        const DbId selector = StoreSelector(type, kindsBlob(type));
        // Without a target the loop over targets would check nothing.
        ASSERT_GE(targets.size(), 1u);
        Selector::Suppress(selector, kWindow);
        EXPECT_FALSE(Live(selector)) << type.Val();
        for (const DbId& target : targets)
            EXPECT_FALSE(Live(target)) << type.Val();
    }
    // The local kind suppresses what its workstation's blob names.
    const DbId local = StoreSelector(Selector::LOCAL_SELECTOR_ID);
    targets.clear();
    // Goes through StoreSelection so that the target lands in the local blob, where suppression
    // has to look for it.
    CW::LocalGlobalSelector(local, kWindow, true).StoreSelection(Data(chained()));
    Selector::Suppress(local, kWindow);
    EXPECT_FALSE(Live(local));
    EXPECT_FALSE(Live(targets.at(0)));
}

TEST_F(SelectorRecordTest, DescriptionsOfTheKinds)
{
    const std::string yesJson = WindowJson(yes);
    const std::string noJson = WindowJson(no);
    CW::TableSelector::Configuration_t table;
    table.field = kStatus;
    const DbId open = StoreStatus("Ouvert");
    const DbId closed = StoreStatus("Ferme");
    // Stored at this point on purpose: the same configuration gets its entries just below, and
    // this row must keep the state without any.
    const DbId emptyTable = StoreSelector(Selector::TABLE_SELECTOR_ID, CW::TableSelector::ToBlob(table));
    table.entries.AddElement(CW::TableSelector::TableEntryInfo_t(open, Selection(Data::VIEW_TARGET, yes)));
    table.entries.AddElement(CW::TableSelector::TableEntryInfo_t(closed, Selection(Data::VIEW_TARGET, no)));
    const DbId twoEntries = StoreSelector(Selector::TABLE_SELECTOR_ID, CW::TableSelector::ToBlob(table));
    CW::HtmlGeneratorGlobalData_t global;
    // Taken from the generator itself, so the expectations check where the field's exported form
    // appears and leave its spelling to ExportField.
    const std::string field = global.ExportField(kStatus).GetCString();

    CW::ConfigParameterSelector::Configuration_t parameter;
    const DbId emptyParameter =
        StoreSelector(Selector::CONFIG_PARAMETER_SELECTOR_ID, CW::ConfigParameterSelector::ToBlob(parameter));
    parameter.category = MyString("Affichage");
    parameter.key = MyString("Mode");
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(0, Selection(Data::VIEW_TARGET, yes)));
    // A negative value shows that the entry is written with its sign, "-2", and as a string.
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(-2, Selection(Data::VIEW_TARGET, no)));
    const DbId twoValues =
        StoreSelector(Selector::CONFIG_PARAMETER_SELECTOR_ID, CW::ConfigParameterSelector::ToBlob(parameter));

    CW::DeviceSelector::Configuration_t device;
    device.windowsSelection = Selection(Data::VIEW_TARGET, yes);
    // As with the table, the configuration is stored once before and once after the Web-Cloud
    // selection is added. The first row must describe as null although it has a selection for
    // Windows.
    const DbId desktopOnly = StoreSelector(Selector::DEVICE_SELECTOR_ID, CW::DeviceSelector::ToBlob(device));
    device.webCloudSelection = Selection(Data::VIEW_TARGET, no);
    const DbId webCloud = StoreSelector(Selector::DEVICE_SELECTOR_ID, CW::DeviceSelector::ToBlob(device));
    // One row for the four kinds that have no generator. They are recognised by the type passed
    // in, so the content of the row has no influence on the text.
    const DbId any = StoreSelector(Selector::GLOBAL_SELECTOR_ID, Selection(Data::VIEW_TARGET, yes));

    // Ids in full: backup version 7, client 42, then the entry.
    EXPECT_EQ(Exported(open), "7,42," + std::to_string(open.GetLocalId()));
    // The entries come out in stored order, and each target is described in place by the same text
    // as a view selected directly. Empty lists and empty texts are still written, so the object
    // has the same members in every case.
    const DescriptionCase cases[] = {
        {"table, no assignment", Selector::TABLE_SELECTOR_ID, emptyTable,
         "{\"type\":\"table-selector\",\"field\":\"" + field + "\",\"entries\":[]}"},
        {"table, two assignments", Selector::TABLE_SELECTOR_ID, twoEntries,
         "{\"type\":\"table-selector\",\"field\":\"" + field + "\",\"entries\":[{\"id\":\"" + Exported(open) +
             "\",\"target\":" + yesJson + "},{\"id\":\"" + Exported(closed) + "\",\"target\":" + noJson + "}]}"},
        {"configuration parameter, empty", Selector::CONFIG_PARAMETER_SELECTOR_ID, emptyParameter,
         "{\"type\":\"config-param-selector\",\"category\":\"\",\"key\":\"\",\"entries\":[]}"},
        {"configuration parameter, two values", Selector::CONFIG_PARAMETER_SELECTOR_ID, twoValues,
         "{\"type\":\"config-param-selector\",\"category\":\"QWZmaWNoYWdl\",\"key\":\"TW9kZQ==\",\"entries\":["
         "{\"entry\":\"0\",\"target\":" +
             yesJson + "},{\"entry\":\"-2\",\"target\":" + noJson + "}]}"},
        // The web description takes the Web-Cloud selection alone; none describes nothing.
        {"device, Web-Cloud", Selector::DEVICE_SELECTOR_ID, webCloud, noJson},
        {"device, desktop only", Selector::DEVICE_SELECTOR_ID, desktopOnly, "null"},
        {"local", Selector::LOCAL_SELECTOR_ID, any, "{\"type\":\"unknown--1\"}"},
        {"global", Selector::GLOBAL_SELECTOR_ID, any, "{\"type\":\"unknown--2\"}"},
        {"date", Selector::DATE_SELECTOR_ID, any, "{\"type\":\"unknown--3\"}"},
        {"boolean", Selector::BOOLEAN_SELECTOR_ID, any, "{\"type\":\"unknown--5\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(c.type, c.id), c.json) << c.name;
}

// The table editor: one selection per value of the field's list, in its order, each assigned
// in the row at once; Cancel at creation removes the new row.
TEST_F(SelectorRecordTest, TableEditorAssignsEachValueAtOnce)
{
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "table"),
                                                             [](wxFrame* f) { f->Destroy(); });
    DbId created(DbId::NEW_ID);
    // A table selector without a field has no list of values, so the editor shows "N/A" and no
    // selection control. Cancelling then has to take away the row that was stored for the editor,
    // and the id comes back invalid.
    wxTEST_DIALOG(EXPECT_FALSE(Selector::CreateNew(frame.get(), Selector::TABLE_SELECTOR_ID, kWindow, created)),
                  OnEditor(
                      [&](CW::SelectorEditor* editor) {
                          EXPECT_EQ(guitest::All<wxTextCtrl>(editor).at(0)->GetValue(), "N/A");
                          EXPECT_TRUE(guitest::All<CW::SelectorSelection>(editor).empty());
                      },
                      wxID_CANCEL));
    EXPECT_TRUE(created == DbId::INVALID_ID);

    StoreStatus("Ouvert");
    const DbId closed = StoreStatus("Ferme");
    const DbId selectorId = StoreSelector(Selector::TABLE_SELECTOR_ID);
    {
        CW::TableSelector editing(nullptr, selectorId, kWindow);
        editing.ChooseField(kStatus);
        // Puts the field in the row before the editor opens, so the editor finds it already chosen
        // and builds one control per value of its list.
        SetBlob(selectorId, CW::TableSelector::ToBlob(editing.ReadConfiguration()));
    }
    std::vector<std::string> labels;
    CW::TableSelector::Configuration_t before;
    DbId edited;
    wxTEST_DIALOG(Selector::Edit(frame.get(), selectorId, kWindow, false, edited),
                  OnEditor(
                      [&](CW::SelectorEditor* editor) {
                          // An existing row is edited in place and each change is already stored,
                          // so there is nothing for a Cancel button to undo and none is shown.
                          EXPECT_EQ(editor->FindWindow(wxID_CANCEL), nullptr);
                          EXPECT_NE(guitest::All<wxTextCtrl>(editor).at(0)->GetValue(), "N/A");
                          for (auto* label : guitest::All<wxStaticText>(editor))
                              labels.push_back(label->GetLabel().ToStdString());
                          const auto selections = guitest::All<CW::SelectorSelection>(editor);
                          ASSERT_EQ(selections.size(), 2u);
                          // The three answers are: a view, not a new one, the first in the list.
                          // The second control belongs to the second value stored, "Ferme".
                          wxTEST_DIALOG(selections[1]->OnChange(), Choose(0),
                                        wxExpectModal<wxMessageDialog>(wxID_NO), Choose(0));
                          // Read while the editor is still open. One entry is expected although
                          // two controls are shown: a value left alone gets no entry.
                          before = CW::TableSelector::ReadConfiguration(
                              ConfigurableWindowSelectorAccess::GetOnlineData(selectorId));
                      },
                      wxID_OK));
    // Tested before the order, because a missing label gives the end of the list and the
    // comparison of positions alone could then pass or mislead.
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Ouvert"), labels.end());
    EXPECT_LT(std::find(labels.begin(), labels.end(), "Ouvert"), std::find(labels.begin(), labels.end(), "Ferme"));
    ASSERT_EQ(before.entries.GetSize(), 1u);
    EXPECT_EQ(Data(CW::TableSelector::SelectionOf(before, closed)).targetKind, Data::VIEW_TARGET);
}

// A real window of a type whose selector of each kind leads to two views: a field changed
// through the window's record access makes it choose again.
TEST_F(SelectorRecordTest, ARealWindowSwitchesViewWhenItsFieldChanges)
{
    // The two values exist before the configurations that name them; the table case later puts the
    // second one in the record.
    const DbId open = StoreStatus("Ouvert");
    const DbId closed = StoreStatus("Ferme");
    CW::BooleanSelector::Configuration_t boolean;
    boolean.field = kActive;
    boolean.trueSelection = Selection(Data::VIEW_TARGET, yes);
    boolean.falseSelection = Selection(Data::VIEW_TARGET, no);
    CW::DateSelector::Configuration_t date;
    date.op = CW::DateSelector::VALID;  // the optional date, once written, is valid
    date.dateA.kind = 2;
    date.dateA.field = kEnd;
    date.thenSelection = Selection(Data::VIEW_TARGET, yes);
    date.elseSelection = Selection(Data::VIEW_TARGET, no);
    CW::TableSelector::Configuration_t table;
    table.field = kStatus;
    table.entries.AddElement(CW::TableSelector::TableEntryInfo_t(open, Selection(Data::VIEW_TARGET, yes)));
    table.entries.AddElement(CW::TableSelector::TableEntryInfo_t(closed, Selection(Data::VIEW_TARGET, no)));
    // Each row gives the view expected when the window opens on an empty record and the one
    // expected after the change. For the boolean and the date an empty field already selects "no".
    // For the table it selects nothing, and the fallback is "yes", since OpenRealWindow leaves the
    // view "first" on another type.
    const struct {
        const char* name;
        SelectorType type;
        Buffer blob;
        std::function<void(ConfigurableWindowDataAccess&)> change;
        DbId before;
        DbId after;
    } kinds[] = {
        {"boolean", Selector::BOOLEAN_SELECTOR_ID, CW::BooleanSelector::ToBlob(boolean),
         [](ConfigurableWindowDataAccess& r) { r.SetBooleanEntries(Bool(true), kActive.subTableId, kActive.subTableIndex); },
         no, yes},
        {"optional date", Selector::DATE_SELECTOR_ID, CW::DateSelector::ToBlob(date),
         [](ConfigurableWindowDataAccess& r) { r.SetOptionalDateEntries(MyDate(4, 5, 2024), kEnd.subTableId, kEnd.subTableIndex); },
         no, yes},
        {"table", Selector::TABLE_SELECTOR_ID, CW::TableSelector::ToBlob(table),
         [&](ConfigurableWindowDataAccess& r) { r.SetTableEntries(closed, kStatus.subTableId, kStatus.subTableIndex); },
         // No value yet: no assignment, the empty selection, the type's first view.
         yes, no},
    };
    // Raised before each use, so the windows are of types 41, 42 and 43. A type has one row and
    // one selector, so each kind gets a type of its own; the two views and the selector rows are
    // moved to it every time.
    int32_t windowType = 40;
    for (const auto& k : kinds) {
        const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, k.name),
                                                                 [](wxFrame* f) { f->Destroy(); });
        CW::ConfigurableWindow* window =
            OpenRealWindow(frame.get(), WindowId::From(++windowType), k.type, StoreSelector(k.type, k.blob));
        ASSERT_NE(window, nullptr) << k.name;
        EXPECT_EQ(window->GetWindowEntryId().GetLocalId(), k.before.GetId()) << k.name;
        // The accessor is asked of the window, because the change has to pass through the record
        // the window watches. Writing to the fixture's own record would reach no window.
        k.change(window->GetDataAccessor(CW::RelationPath(), kTable));
        // The window may choose again only after events have run, so the new view is waited for
        // and not read at once.
        EXPECT_TRUE(guitest::WaitUntil([&] { return window->GetWindowEntryId().GetLocalId() == k.after.GetId(); }))
            << k.name;
        // Deleted while its parent frame still exists; the frame goes at the end of the pass.
        delete window;
    }
}

TEST_F(SelectorRecordTest, ACreatedRowStaysOnlyWhenConfirmed)
{
    for (const bool confirmed : {true, false}) {
        DbId created(DbId::NEW_ID);
        DbId shownOn(DbId::NEW_ID);
        // Create stores the row, lets the callback work on it and keeps or removes it according to
        // the callback's answer. The id seen inside the callback is kept in shownOn, because
        // created becomes invalid when the answer is false and the row could no longer be looked
        // up through it.
        const bool answer =
            CW::SelectorConfiguration::Create(created, kWindow, Selector::BOOLEAN_SELECTOR_ID, [&](const DbId& id) {
                shownOn = id;
                // The editor works on a stored row of the kind.
                EXPECT_TRUE(Live(id));
                EXPECT_EQ(ConfigurableWindowSelectorAccess(id).GetSelectorType().Val(), -5);
                return confirmed;
            });
        // Three things must agree: the value returned, the state of the row and the id given back.
        EXPECT_EQ(answer, confirmed);
        EXPECT_EQ(Live(shownOn), confirmed);
        if (confirmed)
            EXPECT_TRUE(created == shownOn);
        else
            EXPECT_TRUE(created == DbId::INVALID_ID);
    }
}

// A configuration-parameter selector chained under a default one: the parameter's change
// re-checks the window once events run, and that re-check, which replaces the chain (and so
// deletes the selector being notified), runs outside the notification.
TEST_F(SelectorRecordTest, AParameterChangePostsTheWindowsReCheck)
{
    using Embedded = CW::EmbeddedConfiguration;
    // The parameter gets a value before the first selection, so the chain starts from a known
    // entry: 0 leads to "yes".
    Embedded::SetValue(MyString("Affichage"), MyString("Mode"), 0, Embedded::SCOPE_ALL_USERS);
    CW::ConfigParameterSelector::Configuration_t parameter;
    parameter.category = MyString("Affichage");
    parameter.key = MyString("Mode");
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(0, Selection(Data::VIEW_TARGET, yes)));
    // Two entries have the value 1. The first in stored order must win, so "no" is expected and
    // not "first".
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(1, Selection(Data::VIEW_TARGET, no)));
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(1, Selection(Data::VIEW_TARGET, first)));
    const DbId chainedId =
        StoreSelector(Selector::CONFIG_PARAMETER_SELECTOR_ID, CW::ConfigParameterSelector::ToBlob(parameter));
    // Only the outer selector is made here and kept for the whole test. The one that listens to
    // the parameter is made inside the chain when SelectWindowEntry runs.
    const auto top = Make(StoreSelector(Selector::DEFAULT_SELECTOR_ID,
                                        To(Data::SELECTOR_TARGET, chainedId, Data::INHERITED_MODE,
                                           Selector::CONFIG_PARAMETER_SELECTOR_ID)));
    EXPECT_EQ(top->SelectWindowEntry(shown).GetLocalId(), yes.GetId());
    int32_t view = 0;
    // Stands in for what a window does at a re-check: it selects again with the same outer
    // selector. That drops the old chain, with the selector that asked for the re-check in it, and
    // builds a new one.
    shown.onCheck = [&] { view = top->SelectWindowEntry(shown).GetLocalId(); };

    // The listening selector is told of the change during this call. The counter must still be 0
    // right after it: a re-check run at this point would delete the selector while its own code is
    // on the stack.
    Embedded::SetValue(MyString("Affichage"), MyString("Mode"), 1, Embedded::SCOPE_ALL_USERS);
    EXPECT_EQ(shown.checks, 0);  // posted, not run inside the notification
    ASSERT_TRUE(guitest::WaitUntil([&] { return shown.checks > 0; }));
    // Lets anything still waiting run, so that a second re-check for the same change would be
    // counted by the next line.
    guitest::ProcessPendingEvents();
    EXPECT_EQ(shown.checks, 1);
    EXPECT_EQ(view, no.GetId());  // the first entry valued 1
    // The new chain listens too.
    Embedded::SetValue(MyString("Affichage"), MyString("Mode"), 7, Embedded::SCOPE_ALL_USERS);
    ASSERT_TRUE(guitest::WaitUntil([&] { return shown.checks > 1; }));
    EXPECT_EQ(view, first.GetId());  // no entry valued 7: the empty selection
}

// The same chain in a real window: the parameter's change replaces the chain once events ran,
// and the window shows the other view.
TEST_F(SelectorRecordTest, ARealWindowFollowsAChainedParameter)
{
    using Embedded = CW::EmbeddedConfiguration;
    Embedded::SetValue(MyString("Affichage"), MyString("Fenetre"), 0, Embedded::SCOPE_ALL_USERS);
    CW::ConfigParameterSelector::Configuration_t parameter;
    parameter.category = MyString("Affichage");
    parameter.key = MyString("Fenetre");
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(0, Selection(Data::VIEW_TARGET, yes)));
    parameter.entries.AddElement(CW::ConfigParameterSelector::ConfigEntryInfo_t(1, Selection(Data::VIEW_TARGET, no)));
    const DbId chainedId =
        StoreSelector(Selector::CONFIG_PARAMETER_SELECTOR_ID, CW::ConfigParameterSelector::ToBlob(parameter));
    // The outer selector is the one the window type names. The chained row is not mentioned by the
    // type, but OpenRealWindow moves it to type 60 as well.
    const DbId topId = StoreSelector(Selector::DEFAULT_SELECTOR_ID,
                                     To(Data::SELECTOR_TARGET, chainedId, Data::INHERITED_MODE,
                                        Selector::CONFIG_PARAMETER_SELECTOR_ID));
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "parameter"),
                                                             [](wxFrame* f) { f->Destroy(); });
    CW::ConfigurableWindow* window = OpenRealWindow(frame.get(), WindowId::From(60), Selector::DEFAULT_SELECTOR_ID, topId);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWindowEntryId().GetLocalId(), yes.GetId());
    // Here the window's own CheckSelectorChange does the work that onCheck did by hand in the test
    // before. The value goes to 1 and then back to 0, so the second switch depends on the chain
    // built by the first.
    Embedded::SetValue(MyString("Affichage"), MyString("Fenetre"), 1, Embedded::SCOPE_ALL_USERS);
    EXPECT_TRUE(guitest::WaitUntil([&] { return window->GetWindowEntryId().GetLocalId() == no.GetId(); }));
    // The new chain listens too.
    Embedded::SetValue(MyString("Affichage"), MyString("Fenetre"), 0, Embedded::SCOPE_ALL_USERS);
    EXPECT_TRUE(guitest::WaitUntil([&] { return window->GetWindowEntryId().GetLocalId() == yes.GetId(); }));
    // Deleted before the local frame is released, and the listening chain goes with the window.
    delete window;
}

// The view designer's entry points, answered by fakes: each call is recorded.
class FakeDesigner {
public:
    // The functions given to Register hold a pointer to this object, so they must not outlive it.
    // The destructor puts the previous set back for that reason, and a test keeps the object on
    // the stack for as long as panels may call the designer.
    FakeDesigner()
    {
        CW::DesignDialogs_t fakes;
        fakes.createView = [this](wxWindow*, const WindowId&, DbId& id) {
            calls.push_back("create");
            id = made;
            // An invalid id stands for a designer the user cancelled. The id is assigned in both
            // cases; the false result is what tells the caller to drop it.
            return made != DbId::INVALID_ID;
        };
        fakes.copyView = [this](wxWindow*, const WindowId&, const DbId& source, DbId& id) {
            // Notes the source, so a test can tell which view was offered for copying, while the
            // id given back is the same "made" as for a new view.
            calls.push_back("copy " + std::to_string(source.GetId()));
            id = made;
            return true;
        };
        fakes.editView = [this](wxWindow*, const WindowId&, const DbId& id) {
            calls.push_back("edit " + std::to_string(id.GetLocalId()));
        };
        // Register returns what was in place before, which is kept for the destructor. Nested
        // objects would therefore unwind in the right order.
        previous = CW::DesignDialogs::Register(fakes);
    }
    ~FakeDesigner() { CW::DesignDialogs::Register(previous); }

    // Set by the test before it opens the dialogs. Until then every creation counts as cancelled.
    DbId made = DbId(DbId::INVALID_ID);
    std::vector<std::string> calls;

private:
    CW::DesignDialogs_t previous;
};

// Works on the selection control and on the editors that hold it. A panel reports each change
// through a callback into "reported", so the number of entries tells how often something really
// changed and the last one tells what to.
class SelectionPanelTest : public SelectorTest {
protected:
    // The frame the panels and editors show on.
    wxFrame* Host()
    {
        // Made at the first use, so a test that needs no frame shows none.
        if (frame == nullptr)
            frame = new wxFrame(nullptr, wxID_ANY, "selection");
        return frame;
    }
    // A panel on `selection`, reporting into `reported`.
    CW::SelectorSelection* Panel(const Buffer& selection)
    {
        // The frame owns the panel, as for any child window, so the pointer returned is not
        // deleted by the test. The callback appends to a member of the fixture, which is still
        // there when the frame is destroyed.
        return new CW::SelectorSelection(Host(), selection, kWindow,
                                         Callback<Data>(&reported, &std::vector<Data>::push_back));
    }
    void TearDown() override
    {
        // Destroy puts the frame on a list to be deleted once events run. Processing them here
        // makes the frame and its panels go while the fixture and its database are still in place.
        if (frame != nullptr)
            frame->Destroy();
        guitest::ProcessPendingEvents();
        SelectorTest::TearDown();
    }
    // The control shows its target in its one text field. The direct children are enough to find
    // it; "?" would mean that the control holds none.
    static std::string Text(CW::SelectorSelection* panel)
    {
        for (wxWindow* child : panel->GetChildren()) {
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                return text->GetValue().ToStdString();
        }
        return "?";
    }
    // The entry id of the target as stored (a view chosen in a list comes by its local id).
    static int32_t Target(const Data& reported) { return Data(reported.Serialise()).targetId.GetLocalId(); }

    // The newest selector row, as the editors under test see it while they are open.
    DbId NewestSelector()
    {
        // While an editor is creating a selector its id is not yet known to the test, as CreateNew
        // gives it back on return. The row with the highest id is the one just stored, provided no
        // other selector was stored since.
        const auto rows = Query("SELECT entry_id FROM ConfigurableWindowSelector ORDER BY entry_id DESC LIMIT 1");
        return rows.empty() ? DbId(DbId::INVALID_ID) : DbId(std::stoi(rows.at(0).at(0)));
    }
    // Compared as text before and after a cancelled creation. Rows flagged as deleted are left
    // out, so the count goes back to its old value whether the row was removed or flagged.
    std::string LiveRows() { return One("SELECT COUNT(*) FROM ConfigurableWindowSelector WHERE DbSyncLocallyDeleted = 0"); }

    wxFrame* frame = nullptr;
    std::vector<Data> reported;
};

TEST_F(SelectionPanelTest, TheTextNamesTheTarget)
{
    const DbId view = StoreView();
    const DbId boolean = StoreSelector(Selector::BOOLEAN_SELECTOR_ID);
    // In the selector case the selection says date but the row says boolean, and the text must
    // follow the row. The text therefore stays right when the type stored in a selection no longer
    // matches.
    const struct {
        const char* name;
        Buffer selection;
        std::string text;
    } cases[] = {
        {"no target", Buffer(), "N/A"},
        // The kind of the target's row, not the type stored in the selection.
        {"selector", Selection(Data::SELECTOR_TARGET, boolean, 0, Selector::DATE_SELECTOR_ID), "Selecteur par booleen"},
        // A view stored without a record (the ready-made ones) by the name a view is given.
        {"view stored empty", Selection(Data::VIEW_TARGET, view), "Nouvelle vue"},
        {"view", Selection(Data::VIEW_TARGET, StoreView(kWindow, viewdef::ElementRecord("Accueil"))), "Accueil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Panel(c.selection)), c.text) << c.name;
}

// The program's text as its user reads it.
std::string T(const char* text)
{
    // Goes through the translation as the program does, so the expectations hold in whichever
    // language the texts are loaded. UTF-8 keeps accented letters comparable.
    return wxString(TranslatedString(text)).utf8_string();
}

// Chooses the line reading `text` of a single-choice dialog, keeping the lines it offered.
class ChooseLine : public wxExpectModalBase<wxSingleChoiceDialog, ChooseLine> {
public:
    // The text must be the exact line. The list given for the offered lines is borrowed and must
    // live until the dialog has been answered.
    ChooseLine(std::string text, std::vector<std::string>* offered = nullptr)
        : m_text(std::move(text)), m_offered(offered)
    {
    }

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        int chosen = wxNOT_FOUND;
        // Goes through the whole list even after the line was found, so that every line offered is
        // noted. Should the text occur twice, the last one is chosen.
        for (wxListBox* list : guitest::All<wxListBox>(dialog)) {
            for (unsigned i = 0; i < list->GetCount(); ++i) {
                if (m_offered != nullptr)
                    m_offered->push_back(list->GetString(i).utf8_string());
                if (list->GetString(i).utf8_string() == m_text)
                    chosen = static_cast<int>(i);
            }
        }
        // Cancels after reporting the failure, so the code under test comes back from the dialog
        // and the test can end normally.
        if (chosen == wxNOT_FOUND) {
            ADD_FAILURE() << "no line " << m_text;
            return wxID_CANCEL;
        }
        dialog->SetSelection(chosen);
        return wxID_OK;
    }

private:
    std::string m_text;
    std::vector<std::string>* m_offered;
};

// The default selector's editor on screen, as its user meets it: the selection's two small
// buttons name what they do in a tooltip, the magnifier (changing the target) first; the views
// are listed by name (one stored empty, as the ready-made ones are, as "Nouvelle vue"); the
// view chosen shows whole, the editor growing to it.
TEST_F(SelectionPanelTest, TheEditorOnScreenNamesItsButtonsListsTheViewsAndShowsTheChosenOneWhole)
{
    // Stored without a name, and before the named one, so the list is expected to begin with
    // "Nouvelle vue".
    StoreView();
    // Long enough not to fit the control as it first opens, so the editor has to grow for the name
    // to be seen whole.
    const std::string wide = "Vue des rendez-vous du matin et de l'apres-midi";
    StoreView(kWindow, viewdef::ElementRecord(wide.c_str()));
    // Answers dialogs that no step here foresees, so that none keeps the test waiting. Selector
    // editors are left out, because the code below handles them.
    realdialogs::AnswerTheOthers others(
        [](wxDialog* dialog) { return dynamic_cast<CW::SelectorEditor*>(dialog) != nullptr; }, "", wxID_NO);
    std::vector<std::string> tips;
    std::vector<std::string> views;
    std::string shown;
    bool whole = false;
    // Set up before CreateNew is called further down: that call does not return until the editor
    // has closed, so the steps have to be waiting for it already.
    realdialogs::WhenShown<CW::SelectorEditor>(T("Configuration du selecteur"),
                                               [&](CW::SelectorEditor& editor) {
        auto* panel = guitest::All<CW::SelectorSelection>(&editor).at(0);
        std::vector<wxBitmapButton*> buttons = guitest::All<wxBitmapButton>(panel);
        ASSERT_EQ(buttons.size(), 2u);
        // The controls are collected in the order of creation, which need not be the order on
        // screen. Sorting by position makes buttons[0] the one the user sees on the left.
        std::sort(buttons.begin(), buttons.end(), [](wxWindow* a, wxWindow* b) {
            return a->GetScreenPosition().x < b->GetScreenPosition().x;
        });
        for (wxBitmapButton* button : buttons)
            tips.push_back(button->GetToolTipText().utf8_string());
        wxTextCtrl* target = guitest::All<wxTextCtrl>(panel).at(0);
        {
            // The hook holds the expectations by address.
            const ChooseLine kind(T("Vue"));
            const wxExpectModal<wxMessageDialog> existing(wxID_NO);
            const ChooseLine view(wide, &views);
            wxTestingModalHook hook;
            hook.AddExpectation(kind);
            hook.AddExpectation(existing);
            hook.AddExpectation(view);
            // A real click at the middle of the button, so the button has to be visible and
            // enabled where it is drawn. The dialogs that follow are answered by the hook.
            ASSERT_TRUE(realpointer::ClickAt(realpointer::Centre(buttons[0]->GetScreenRect())));
            guitest::WaitUntil([&] { return target->GetValue().utf8_string() == wide; });
            // Reports an expected dialog that did not come. The hook must go out of scope before
            // the editor is ended, so that it no longer takes part in later dialogs.
            hook.CheckUnmetExpectations();
        }
        shown = target->GetValue().utf8_string();
        int width = 0;
        // Measures the text in the control's own font and then adds the control's borders to it.
        // The width is waited for, because the editor's new layout may take some events to arrive.
        target->GetTextExtent(target->GetValue(), &width, nullptr);
        whole = guitest::WaitUntil([&] { return target->GetSize().x >= target->GetSizeFromTextSize(width).x; });
        // Ends the loop that CreateNew is waiting in; the values collected are checked after that
        // call has returned.
        editor.EndModal(wxID_OK);
    });
    DbId created(DbId::NEW_ID);
    EXPECT_TRUE(Selector::CreateNew(Host(), Selector::DEFAULT_SELECTOR_ID, kWindow, created));
    EXPECT_EQ(tips, (std::vector<std::string>{T("Changer la cible"),
                                              T("Editer la cible")}));
    EXPECT_EQ(views, (std::vector<std::string>{"Nouvelle vue", wide}));
    EXPECT_EQ(shown, wide);
    EXPECT_TRUE(whole) << "the chosen view shows cut";
}

TEST_F(SelectionPanelTest, ChangingTheTargetAsksWhatItIs)
{
    // Stands in for the real designer until the end of the test, so that new and copied views come
    // from "made" without a window being drawn.
    FakeDesigner designer;
    // On a view of another window type, read-only.
    auto* panel = Panel(Selection(Data::VIEW_TARGET, StoreView(WindowId::From(10)), Data::READ_ONLY_MODE));
    // Cancelled at the first question: nothing reported.
    wxTEST_DIALOG(panel->OnChange(), Choose(-1));
    EXPECT_TRUE(reported.empty());

    // No view yet: the designer is offered a new one, and declining it changes nothing.
    wxTEST_DIALOG(panel->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_TRUE(reported.empty());
    // The new view is made elsewhere by the fake designer (another window type's row).
    designer.made = StoreView(WindowId::From(10));
    wxTEST_DIALOG(panel->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_YES));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].targetKind, Data::VIEW_TARGET);
    EXPECT_EQ(Target(reported[0]), designer.made.GetId());
    // The panel was made on a read-only selection and the change concerns the target alone.
    EXPECT_EQ(reported[0].readOnlyMode, Data::READ_ONLY_MODE);  // the mode stays

    // Views exist: an existing one, a copy, a new one.
    const DbId second = StoreView();
    wxTEST_DIALOG(panel->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_NO), Choose(0));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(Target(reported[1]), second.GetId());
    // Yes, a new view; Yes, as a copy; then the source from the list. The source is the view of
    // type 9 and the result is the one the designer made.
    wxTEST_DIALOG(panel->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_YES),
                  wxExpectModal<wxMessageDialog>(wxID_YES), Choose(0));
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(Target(reported[2]), designer.made.GetId());
    // Yes to a new view and No to a copy: the designer starts from nothing, and the call is noted
    // as "create" for the second time.
    wxTEST_DIALOG(panel->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_YES),
                  wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(designer.calls, (std::vector<std::string>{"create", "copy " + std::to_string(second.GetId()), "create"}));
    EXPECT_EQ(reported.size(), 4u);
    designer.made = DbId(DbId::INVALID_ID);  // the designer cancels: nothing reported
    wxTEST_DIALOG(panel->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_YES),
                  wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_EQ(reported.size(), 4u);

    // A selector: a new one of the chosen kind, made by its creation function.
    wxTEST_DIALOG(panel->OnChange(), Choose(1), Choose(0), EndEditor(wxID_OK));
    ASSERT_EQ(reported.size(), 5u);
    EXPECT_EQ(reported[4].targetKind, Data::SELECTOR_TARGET);
    EXPECT_EQ(reported[4].targetSelectorType.Val(), 0);
    EXPECT_TRUE(Live(reported[4].targetId));
    EXPECT_EQ(Text(panel), "Selecteur par defaut");
    // A new selector cancelled in its editor leaves the selection as it was.
    wxTEST_DIALOG(panel->OnChange(), Choose(1), Choose(4), EndEditor(wxID_CANCEL));
    EXPECT_EQ(reported.size(), 5u);
}

TEST_F(SelectionPanelTest, EditingNeedsATarget)
{
    FakeDesigner designer;
    // Without a target there is nothing to open, and the user is told so by a message. The
    // designer is not called, as the list checked below holds a single entry.
    wxTEST_DIALOG(Panel(Buffer())->OnEdit(), wxExpectModal<wxMessageDialog>(wxID_OK));
    const DbId view = StoreView();
    Panel(Selection(Data::VIEW_TARGET, view))->OnEdit();
    EXPECT_EQ(designer.calls, std::vector<std::string>{"edit " + std::to_string(view.GetId())});
    const DbId selector = StoreSelector();
    // Editing the target selector changes the row it stands for and not the selection that names
    // it, so nothing is reported, whatever the editor's answer.
    wxTEST_DIALOG(Panel(Selection(Data::SELECTOR_TARGET, selector))->OnEdit(),
                  EndEditor(wxID_OK));
    EXPECT_TRUE(reported.empty());
}

TEST_F(SelectionPanelTest, TheDefaultEditorStoresEachChangeAndCancelRemovesANewRow)
{
    const DbId view = StoreView();
    // The same steps for both answers. What is stored while the editor is open must not depend on
    // how it will be closed; the difference is in whether the row stays.
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        DbId created(DbId::NEW_ID);
        bool confirmed = false;
        std::string storedBeforeClosing;
        wxTEST_DIALOG(confirmed = Selector::CreateNew(Host(), Selector::DEFAULT_SELECTOR_ID, kWindow, created),
                      OnEditor(
                          [&](CW::SelectorEditor* editor) {
                              EXPECT_NE(editor->FindWindow(wxID_CANCEL), nullptr);  // creating: Cancel too
                              auto* panel = guitest::All<CW::SelectorSelection>(editor).at(0);
                              // A nested set of expectations: the outer one has already been
                              // consumed by the editor, and these answer the dialogs the panel
                              // opens on top of it.
                              wxTEST_DIALOG(panel->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_NO),
                                            Choose(0));
                              // The id is not known yet, since CreateNew is still running. The
                              // newest row is the one stored for this editor.
                              const auto rows = Query("SELECT entry_id FROM ConfigurableWindowSelector ORDER BY "
                                                      "entry_id DESC LIMIT 1");
                              const DbId row(std::stoi(rows.at(0).at(0)));
                              const Data stored(CW::DefaultSelector::ExtractSelection(
                                  ConfigurableWindowSelectorAccess::GetOnlineData(row)));
                              storedBeforeClosing = std::to_string(stored.targetId.GetLocalId());
                          },
                          answer));
        EXPECT_EQ(storedBeforeClosing, std::to_string(view.GetId())) << answer;
        EXPECT_EQ(confirmed, answer == wxID_OK);
        if (answer == wxID_OK) {
            // The confirmed row is used as well as inspected: a selector made from it must choose
            // the view that was picked in the editor.
            ASSERT_TRUE(Live(created));
            EXPECT_EQ(Make(created)->SelectWindowEntry(window).GetLocalId(), view.GetId());
            // Editing a stored selector shows OK alone.
            wxTEST_DIALOG(Make(created)->OnEdit(Host()),
                          OnEditor([](CW::SelectorEditor* editor) { EXPECT_EQ(editor->FindWindow(wxID_CANCEL), nullptr); },
                                   wxID_OK));
        } else {
            EXPECT_TRUE(created == DbId::INVALID_ID);
        }
    }
}

// The device editor's three controls, "Windows", "Mac" and "Web-Cloud", each stored at once in
// its own place of the blob; the local and global editors write their own blob.
TEST_F(SelectionPanelTest, DeviceAndLocalEditorsStoreEachControlInItsPlace)
{
    const DbId view = StoreView();
    DbId created(DbId::NEW_ID);
    std::vector<std::string> labels;
    bool confirmed = false;
    wxTEST_DIALOG(confirmed = Selector::CreateNew(Host(), Selector::DEVICE_SELECTOR_ID, kWindow, created),
                  OnEditor(
                      [&](CW::SelectorEditor* editor) {
                          for (auto* label : guitest::All<wxStaticText>(editor))
                              labels.push_back(label->GetLabel().ToStdString());
                          const auto panels = guitest::All<CW::SelectorSelection>(editor);
                          ASSERT_EQ(panels.size(), 3u);
                          // The third control is the Web-Cloud one. Setting just that one shows
                          // that a change does not spill into the other places: the Windows
                          // selection must still be empty afterwards.
                          wxTEST_DIALOG(panels[2]->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_NO),
                                        Choose(0));
                      },
                      wxID_OK));
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(labels, (std::vector<std::string>{"Windows", "Mac", "Web-Cloud"}));
    const auto device = CW::DeviceSelector::ReadConfiguration(ConfigurableWindowSelectorAccess::GetOnlineData(created));
    EXPECT_EQ(device.windowsSelection.GetSize(), 0u);
    EXPECT_EQ(Data(device.webCloudSelection).targetId.GetLocalId(), view.GetId());
    // The row must have been stored as the device kind, not as the default kind that CreateNew
    // uses when a kind has no creation function.
    EXPECT_EQ(ConfigurableWindowSelectorAccess::GetSelectorType(created).Val(), -7);

    // Both editors look alike and hold one control. The check after each looks at both blobs: the
    // one of the kind must name the view and the other must stay empty, in a row of its own for
    // each kind.
    for (const SelectorType& type : {Selector::LOCAL_SELECTOR_ID, Selector::GLOBAL_SELECTOR_ID}) {
        created = DbId(DbId::NEW_ID);
        wxTEST_DIALOG(confirmed = Selector::CreateNew(Host(), type, kWindow, created),
                      OnEditor(
                          [&](CW::SelectorEditor* editor) {
                              wxTEST_DIALOG(guitest::All<CW::SelectorSelection>(editor).at(0)->OnChange(), Choose(0),
                                            wxExpectModal<wxMessageDialog>(wxID_NO), Choose(0));
                          },
                          wxID_OK));
        ASSERT_TRUE(confirmed) << type.Val();
        // Decides which of the two blobs is expected to be filled; the two checks below use it in
        // opposite ways.
        const bool local = type == Selector::LOCAL_SELECTOR_ID;
        const Buffer offline = ConfigurableWindowSelectorAccess::GetOfflineData(created);
        const Buffer online = ConfigurableWindowSelectorAccess::GetOnlineData(created);
        EXPECT_EQ(Data(local ? offline : online).targetId.GetLocalId(), view.GetId()) << type.Val();
        EXPECT_EQ((local ? online : offline).GetSize(), 0u) << type.Val();
    }
}

// Sends a choice's change as the user makes it.
void Pick(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

// The operator and unit choices of a date editor (the selection controls hold choices too).
std::vector<wxChoice*> EditorChoices(wxWindow* editor)
{
    std::vector<wxChoice*> own;
    for (auto* choice : guitest::All<wxChoice>(editor))
        if (choice->GetParent() == editor)
            own.push_back(choice);
    return own;
}

// Calls the handlers directly, so it also works on an editor that is not shown on screen, as under
// the testing hook.
void Click(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// The date editor: the first row shows, left to right, only the controls its operator uses;
// each change is in the row before OK; Cancel at creation removes the row.
TEST_F(SelectionPanelTest, DateEditorShowsWhatItsOperatorUsesAndStoresEachChange)
{
    const DbId view = StoreView();
    // The shown cells of the first row, named by what they are, left to right on screen.
    const auto firstRow = [](CW::SelectorEditor* editor) {
        // The comparison lies in the first wxFlexGridSizer of the editor's sizer, and its first
        // nine items make up one row. Should no grid be found, the list stays empty and the
        // comparison with the expected names fails.
        wxFlexGridSizer* grid = nullptr;
        for (wxSizerItem* item : editor->GetSizer()->GetChildren())
            if (item->GetSizer() != nullptr && (grid = dynamic_cast<wxFlexGridSizer*>(item->GetSizer())) != nullptr)
                break;
        std::vector<std::pair<int, std::string>> cells;
        for (size_t i = 0; grid != nullptr && i < 9; ++i) {
            wxWindow* w = grid->GetItem(i)->GetWindow();
            // Spacers and hidden controls are skipped, so the result depends on what the operator
            // shows. The index is still the place in the grid, which is what tells the operator
            // (2) from the unit and A (1) from B.
            if (w == nullptr || !w->IsShown())
                continue;
            std::string name = dynamic_cast<wxStaticText*>(w) != nullptr ? w->GetLabel().ToStdString()
                               : dynamic_cast<wxChoice*>(w) != nullptr  ? (i == 2 ? "operator" : "unit")
                               : dynamic_cast<wxSpinCtrl*>(w) != nullptr ? "count"
                               : dynamic_cast<CW::SelectorSelection*>(w) != nullptr ? "then"
                               : (i == 1 ? "A" : "B");
            cells.emplace_back(w->GetPosition().x, name);
        }
        std::vector<std::string> names;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                // The items come in grid order, and each must lie further right than the one
                // before. A control that is visible but was not laid out again after a change of
                // operator would be caught here.
                EXPECT_LT(cells[i - 1].first, cells[i].first) << cells[i].second;
            }
            names.push_back(cells[i].second);
        }
        return names;
    };
    const std::vector<std::string> compared{"Si", "A", "operator", "B", "alors", "then"};
    // The operator's number also serves as its position in the choice. VALID takes one operand, so
    // B goes away; MINUS needs the amount and the unit besides B. The last row is used again
    // further down, as operators[4].
    const struct {
        int op;
        std::vector<std::string> shown;
    } operators[] = {
        {CW::DateSelector::GREATER, compared},
        {CW::DateSelector::LESS, compared},
        {CW::DateSelector::EQUAL, compared},
        {CW::DateSelector::VALID, {"Si", "A", "operator", "alors", "then"}},
        {CW::DateSelector::MINUS, {"Si", "A", "operator", "B", "est plus grand que", "count", "unit", "alors", "then"}},
    };
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        const std::string rowsBefore = LiveRows();
        DbId created(DbId::NEW_ID);
        // Starts as the opposite of what is expected, so the check after the dialog cannot pass on
        // a value that was not assigned.
        bool confirmed = answer != wxID_OK;
        CW::DateSelector::Configuration_t before;
        wxTEST_DIALOG(
            confirmed = Selector::CreateNew(Host(), Selector::DATE_SELECTOR_ID, kWindow, created),
            OnEditor(
                [&](CW::SelectorEditor* editor) {
                    EXPECT_NE(editor->FindWindow(wxID_CANCEL), nullptr);
                    EXPECT_FALSE(editor->HasFlag(wxRESIZE_BORDER));
                    const auto choices = EditorChoices(editor);
                    const auto spins = guitest::All<wxSpinCtrl>(editor);
                    ASSERT_EQ(choices.size(), 2u);
                    ASSERT_EQ(spins.size(), 1u);
                    EXPECT_EQ(firstRow(editor), compared);  // a new row: "est plus grand que"
                    // The last operator tried is MINUS and it stays chosen, which is why the
                    // amount and the unit can be set next and why MINUS is expected in the row.
                    for (const auto& o : operators) {
                        Pick(choices[0], o.op);
                        EXPECT_EQ(firstRow(editor), o.shown) << o.op;
                    }
                    // "moins" 14 mois; then the else selection.
                    spins[0]->SetValue(14);
                    wxSpinEvent spin(wxEVT_SPINCTRL, spins[0]->GetId());
                    spin.SetPosition(14);
                    spins[0]->GetEventHandler()->ProcessEvent(spin);
                    Pick(choices[1], CW::DateSelector::MONTHS);
                    const auto selections = guitest::All<CW::SelectorSelection>(editor);
                    ASSERT_EQ(selections.size(), 2u);
                    wxTEST_DIALOG(selections[1]->OnChange(), Choose(0), wxExpectModal<wxMessageDialog>(wxID_NO),
                                  Choose(0));
                    // Read from the row while the editor is open: the operator, the amount, the
                    // unit and the else selection must all be there, in the cancelled pass too.
                    before = CW::DateSelector::ReadConfiguration(
                        ConfigurableWindowSelectorAccess::GetOnlineData(NewestSelector()));
                    if (answer == wxID_OK)
                        dialoganswers::Screenshot(editor, "DateSelectorEditor");
                },
                answer));
        EXPECT_EQ(before.op, CW::DateSelector::MINUS) << answer;
        EXPECT_EQ(before.count, 14) << answer;
        EXPECT_EQ(before.unit, CW::DateSelector::MONTHS) << answer;
        EXPECT_EQ(Data(before.elseSelection).targetId.GetLocalId(), view.GetId()) << answer;
        EXPECT_EQ(before.thenSelection.GetSize(), 0u) << answer;
        EXPECT_EQ(confirmed, answer == wxID_OK);
        if (answer == wxID_OK) {
            ASSERT_TRUE(Live(created));
            EXPECT_EQ(ConfigurableWindowSelectorAccess::GetSelectorType(created), Selector::DATE_SELECTOR_ID);
            // Editing it again shows what is stored, and OK alone.
            DbId edited;
            // Opens the row a second time to see that the controls are filled from it. The first
            // row must show the cells of MINUS at once, without the operator being picked again.
            // Unit position 1 is the months.
            wxTEST_DIALOG(Selector::Edit(Host(), created, kWindow, false, edited),
                          OnEditor(
                              [&](CW::SelectorEditor* editor) {
                                  EXPECT_EQ(editor->FindWindow(wxID_CANCEL), nullptr);
                                  EXPECT_EQ(guitest::All<wxSpinCtrl>(editor).at(0)->GetValue(), 14);
                                  EXPECT_EQ(EditorChoices(editor).at(1)->GetSelection(), 1);
                                  EXPECT_EQ(firstRow(editor), operators[4].shown);
                              },
                              wxID_OK));
        } else {
            EXPECT_TRUE(created == DbId::INVALID_ID);
            // The cancelled pass must leave as many live rows as there were before the editor,
            // although its changes had been stored along the way.
            EXPECT_EQ(LiveRows(), rowsBefore);
        }
    }
}

// The boolean editor: no field yet reads "N/A"; the "Non" selection is in the row before OK;
// Cancel at creation removes the row.
TEST_F(SelectionPanelTest, BooleanEditorStoresEachSelectionAtOnce)
{
    const DbId view = StoreView();
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        const std::string rowsBefore = LiveRows();
        DbId created(DbId::NEW_ID);
        bool confirmed = answer != wxID_OK;
        std::string field;
        CW::BooleanSelector::Configuration_t before;
        wxTEST_DIALOG(confirmed = Selector::CreateNew(Host(), Selector::BOOLEAN_SELECTOR_ID, kWindow, created),
                      OnEditor(
                          [&](CW::SelectorEditor* editor) {
                              // The first text of the editor is the field's, ahead of those inside
                              // the selection controls.
                              field = guitest::All<wxTextCtrl>(editor).at(0)->GetValue().ToStdString();
                              const auto selections = guitest::All<CW::SelectorSelection>(editor);
                              ASSERT_EQ(selections.size(), 2u);
                              // The second control is the one for false. The true selection is
                              // left alone and must still be empty in the row.
                              wxTEST_DIALOG(selections[1]->OnChange(), Choose(0),
                                            wxExpectModal<wxMessageDialog>(wxID_NO), Choose(0));
                              before = CW::BooleanSelector::ReadConfiguration(
                                  ConfigurableWindowSelectorAccess::GetOnlineData(NewestSelector()));
                          },
                          answer));
        EXPECT_EQ(field, "N/A");
        EXPECT_EQ(Data(before.falseSelection).targetId.GetLocalId(), view.GetId()) << answer;
        EXPECT_EQ(before.trueSelection.GetSize(), 0u) << answer;
        EXPECT_EQ(confirmed, answer == wxID_OK);
        if (answer == wxID_OK) {
            ASSERT_TRUE(Live(created));
            EXPECT_EQ(ConfigurableWindowSelectorAccess::GetSelectorType(created), Selector::BOOLEAN_SELECTOR_ID);
        } else {
            EXPECT_TRUE(created == DbId::INVALID_ID);
            EXPECT_EQ(LiveRows(), rowsBefore);
        }
    }
}

// The configuration-parameter editor: "Ajouter" is in the row at once, the category, the key
// and the values typed only on OK; Cancel at creation removes the row.
TEST_F(SelectionPanelTest, ConfigParameterEditorStoresTextsOnlyOnOk)
{
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        const std::string rowsBefore = LiveRows();
        DbId created(DbId::NEW_ID);
        bool confirmed = answer != wxID_OK;
        CW::ConfigParameterSelector::Configuration_t before;
        wxTEST_DIALOG(
            confirmed = Selector::CreateNew(Host(), Selector::CONFIG_PARAMETER_SELECTOR_ID, kWindow, created),
            OnEditor(
                [&](CW::SelectorEditor* editor) {
                    const auto texts = guitest::All<wxTextCtrl>(editor);
                    ASSERT_GE(texts.size(), 2u);
                    // Typed into the controls but not stored: the blob read below, after "Ajouter"
                    // has saved the entries, must still have an empty category.
                    texts[0]->SetValue("Affichage");
                    texts[1]->SetValue("Mode");
                    wxButton* add = nullptr;
                    for (auto* button : guitest::All<wxButton>(editor))
                        if (button->GetLabel() == "Ajouter")
                            add = button;
                    ASSERT_NE(add, nullptr);
                    // Each click adds an entry whose value follows the one before: 0, then 1. Both
                    // must be in the row before OK.
                    Click(add);
                    Click(add);
                    before = CW::ConfigParameterSelector::ReadConfiguration(
                        ConfigurableWindowSelectorAccess::GetOnlineData(NewestSelector()));
                    // Each entry shows its value, editable, beside its selection.
                    std::vector<wxTextCtrl*> values;
                    for (auto* text : guitest::All<wxTextCtrl>(editor))
                        if (dynamic_cast<CW::SelectorSelection*>(text->GetParent()) == nullptr && text != texts[0] &&
                            text != texts[1])
                            values.push_back(text);
                    ASSERT_EQ(values.size(), 2u);
                    EXPECT_EQ(values[0]->GetValue(), "0");
                    EXPECT_EQ(values[1]->GetValue(), "1");
                    // Not a clean number, and typed last. Before OK the row still has the value 1;
                    // on OK the digits at the start are taken, giving 7.
                    values[1]->SetValue("7x");
                },
                answer));
        ASSERT_EQ(before.entries.GetSize(), 2u) << answer;
        EXPECT_EQ(before.entries.GetElement(1).value, 1) << answer;
        EXPECT_TRUE(before.category.IsEmpty()) << answer;
        EXPECT_EQ(confirmed, answer == wxID_OK);
        // With OK everything typed is in the row; with Cancel the row goes, together with the
        // entries stored by the two clicks.
        if (answer == wxID_OK) {
            const auto stored = CW::ConfigParameterSelector::ReadConfiguration(
                ConfigurableWindowSelectorAccess::GetOnlineData(created));
            EXPECT_EQ(stored.category, "Affichage");
            EXPECT_EQ(stored.key, "Mode");
            ASSERT_EQ(stored.entries.GetSize(), 2u);
            EXPECT_EQ(stored.entries.GetElement(0).value, 0);
            EXPECT_EQ(stored.entries.GetElement(1).value, 7);  // leading digits
        } else {
            EXPECT_TRUE(created == DbId::INVALID_ID);
            EXPECT_EQ(LiveRows(), rowsBefore);
        }
    }
}

// What a single-choice dialog offers: "caption|message|row,row,...".
std::string Offered(wxSingleChoiceDialog* dialog)
{
    // Puts the title, the message and the lines into one string, so a whole step of a sequence is
    // compared at once and a difference shows what the user would have read.
    std::string offered = dialog->GetTitle().ToStdString() + "|";
    for (auto* text : guitest::All<wxStaticText>(dialog))
        offered += text->GetLabel().ToStdString();
    offered += "|";
    for (auto* list : guitest::All<wxListBox>(dialog))
        for (unsigned i = 0; i < list->GetCount(); ++i)
            offered += (i > 0 ? "," : "") + list->GetString(i).ToStdString();
    return offered;
}

// Answers the `step`-th single-choice dialog of a sequence with row `answers[step]` (Cancel
// when negative) and notes what it offered; past the answers given, no dialog may come.
class Answer : public wxExpectModalBase<wxSingleChoiceDialog, Answer> {
public:
    // Each object answers one step, so a sequence needs one object per dialog. The answers are
    // copied, while the list of what was offered is shared by pointer between the steps.
    Answer(const std::vector<int>& answers, size_t step, std::vector<std::string>& offered)
        : answers(answers), step(step), offered(&offered)
    {
        // A step without an answer is optional, so the sequence is complete when it does not come.
        // If it does come all the same, OnInvoked reports it and cancels it.
        m_isOptional = step >= answers.size();
    }

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        offered->push_back(Offered(dialog));
        if (step >= answers.size()) {
            ADD_FAILURE() << "unexpected choice " << offered->back();
            return wxID_CANCEL;
        }
        // The offer was noted before this point, so a cancelled dialog still appears in the list
        // the test compares.
        if (answers[step] < 0)
            return wxID_CANCEL;
        dialog->SetSelection(answers[step]);
        return wxID_OK;
    }

private:
    std::vector<int> answers;
    size_t step;
    std::vector<std::string>* offered;
};

// Presses `button` and answers the choices it asks in turn (at most three; -1 cancels one):
// what each dialog shown offered.
std::vector<std::string> Press(wxButton* button, const std::vector<int>& answers)
{
    std::vector<std::string> offered;
    // Three objects for every press, whatever the number of answers: with {0, -1} the first two
    // are used and the third must stay unused. A sequence of more than three questions would need
    // another one here.
    wxTEST_DIALOG(Click(button), Answer(answers, 0, offered), Answer(answers, 1, offered), Answer(answers, 2, offered));
    return offered;
}

// The "..." buttons of an editor, in creation order.
std::vector<wxButton*> FieldButtons(wxWindow* editor)
{
    std::vector<wxButton*> buttons;
    for (auto* button : guitest::All<wxButton>(editor))
        if (button->GetLabel() == "...")
            buttons.push_back(button);
    return buttons;
}

// The read-only text beside a "..." button.
std::string Shown(wxButton* button)
{
    // Looks under the button's own parent, which is what keeps the two operands of a date editor
    // apart, and skips the texts that belong to selection controls.
    for (auto* text : guitest::All<wxTextCtrl>(button->GetParent()))
        if (dynamic_cast<CW::SelectorSelection*>(text->GetParent()) == nullptr)
            return text->GetValue().ToStdString();
    return "?";
}

// The field selector's steps on the window type's main table (table 5, linked to nothing).
const std::string kTableStep = "Ajout d'un champ|Veuillez selectionner la table de l'element a ajouter :|Consultations";
std::string FieldStep(const std::string& fields)
{
    return "Ajout d'un champ|Veuillez selectionner la le champ a ajouter :|" + fields;
}

// The boolean and table editors' "...": the field selector offers only the main table's fields
// of the kind's type; a chosen field is in the row at once (the table kind also drops its
// assignments and suppresses their targets), a choice cancelled at any step changes nothing.
TEST_F(SelectorRecordTest, TheBooleanAndTableEditorsTakeTheFieldChosen)
{
    // The field question starts from the main table of the window type, so the type needs a row.
    // Its selector is left at a new id, as no window is opened.
    StoreWindowType(kWindow, Selector::DEFAULT_SELECTOR_ID, DbId(DbId::NEW_ID));
    const DbId closed = StoreStatus("Ferme");
    StoreStatus("Ouvert");
    CW::BooleanSelector::Configuration_t noBoolean;
    noBoolean.trueSelection = Selection(Data::VIEW_TARGET, yes);
    noBoolean.falseSelection = Selection(Data::VIEW_TARGET, no);
    CW::BooleanSelector::Configuration_t active = noBoolean;
    active.field = kActive;
    CW::TableSelector::Configuration_t noStatus;
    CW::TableSelector::Configuration_t status;
    status.field = kStatus;
    // The blob of a table selector with its field and no assignment, which is the expected state
    // after a field is chosen, whether or not there were assignments before.
    const Buffer bare = CW::TableSelector::ToBlob(status);
    // The assignment leads to a selector and not to a view, because a selector row is something
    // that dropping the assignment has to suppress.
    const auto assigned = [&](const DbId& target) {
        CW::TableSelector::Configuration_t c = status;
        c.entries.AddElement(CW::TableSelector::TableEntryInfo_t(closed, Selection(Data::SELECTOR_TARGET, target)));
        return CW::TableSelector::ToBlob(c);
    };
    const SelectorType boolean = Selector::BOOLEAN_SELECTOR_ID;
    const SelectorType table = Selector::TABLE_SELECTOR_ID;
    const std::string booleanStep = FieldStep("Actif");
    const std::string tableStep = FieldStep("Statut");
    // Two of the buffers may be left empty to mean something computed in the loop: the start with
    // an assigned target, and "after" equal to the start. In the case chosen again the start is
    // the assigned blob and the result is the bare one, so the same field does not count as no
    // change.
    const struct {
        const char* name;
        SelectorType type;
        Buffer start;  // empty: field "Statut" with "Ferme" assigned to a selector made for the case
        std::vector<int> answers;
        std::vector<std::string> offered;
        Buffer after;  // empty: the blob the case started with
        std::string shown;
        size_t selections;  // selection controls after the choice
        bool targetKept;
    } cases[] = {
        {"boolean, table cancelled", boolean, CW::BooleanSelector::ToBlob(noBoolean), {-1}, {kTableStep}, Buffer(),
         "N/A", 2, true},
        {"boolean, field cancelled", boolean, CW::BooleanSelector::ToBlob(noBoolean), {0, -1}, {kTableStep, booleanStep},
         Buffer(), "N/A", 2, true},
        {"boolean, chosen", boolean, CW::BooleanSelector::ToBlob(noBoolean), {0, 0}, {kTableStep, booleanStep},
         CW::BooleanSelector::ToBlob(active), "Consultations:Actif", 2, true},
        {"boolean, its field kept", boolean, CW::BooleanSelector::ToBlob(active), {0, -1}, {kTableStep, booleanStep},
         Buffer(), "Consultations:Actif", 2, true},
        {"table, chosen", table, CW::TableSelector::ToBlob(noStatus), {0, 0}, {kTableStep, tableStep}, bare,
         "Consultations:Statut", 2, true},
        {"table, table cancelled", table, Buffer(), {-1}, {kTableStep}, Buffer(), "Consultations:Statut", 2, true},
        {"table, field cancelled", table, Buffer(), {0, -1}, {kTableStep, tableStep}, Buffer(), "Consultations:Statut",
         2, true},
        // The same field again: the assignment goes, and the selector it named.
        {"table, chosen again", table, Buffer(), {0, 0}, {kTableStep, tableStep}, bare, "Consultations:Statut", 2,
         false},
    };
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "fields"),
                                                             [](wxFrame* f) { f->Destroy(); });
    for (const auto& c : cases) {
        // Made for every case, also those that do not use it. In those the row is expected to be
        // live simply because nothing names it.
        const DbId target = StoreSelector();
        const Buffer start = c.start.GetSize() == 0 ? assigned(target) : c.start;
        const Buffer after = c.after.GetSize() == 0 ? start : c.after;
        const DbId selectorId = StoreSelector(c.type, start);
        std::vector<std::string> offered;
        Buffer beforeOk;
        std::string shown;
        size_t selections = 0;
        DbId edited;
        wxTEST_DIALOG(Selector::Edit(frame.get(), selectorId, kWindow, false, edited),
                      OnEditor(
                          [&](CW::SelectorEditor* editor) {
                              const auto buttons = FieldButtons(editor);
                              ASSERT_EQ(buttons.size(), 1u);
                              offered = Press(buttons[0], c.answers);
                              // Read before the editor is closed, so the comparison shows what the
                              // choice itself stored and not what OK might add.
                              beforeOk = ConfigurableWindowSelectorAccess::GetOnlineData(selectorId);
                              shown = Shown(buttons[0]);
                              selections = guitest::All<CW::SelectorSelection>(editor).size();
                          },
                          wxID_OK));
        EXPECT_EQ(offered, c.offered) << c.name;
        // Compares whole blobs, so the selections that the choice should leave alone are checked
        // along with the field.
        EXPECT_TRUE(beforeOk == after) << c.name;
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(selections, c.selections) << c.name;
        EXPECT_EQ(Live(target), c.targetKept) << c.name;
    }
}

// The date editor's "..." of each operand: the kind of date first ("Date du jour", a date
// field, an optional date field), then for a field the field selector on the main table's
// fields of that type; each choice is in the row at once, a choice cancelled at any step
// changes nothing.
TEST_F(SelectorRecordTest, TheDateEditorTakesTheKindOfDateChosen)
{
    // Needed for the same reason as in the test before: the fields offered are those of the window
    // type's main table.
    StoreWindowType(kWindow, Selector::DEFAULT_SELECTOR_ID, DbId(DbId::NEW_ID));
    const std::string kinds =
        "Selection de la date|Veuillez choisir le type de date :|Date du jour,Champ date,Champ date optionnelle";
    const std::string dateStep = FieldStep("Debut");
    const std::string optionalStep = FieldStep("Fin");
    using Choice = CW::DateSelector::DateChoice_t;
    const auto field = [](int32_t kind, const CW::Configuration::FieldEntry_t& entry) {
        Choice choice;
        choice.kind = kind;
        choice.field = entry;
        return choice;
    };
    // A choice as constructed means today's date, which is also what both operands of the stored
    // configuration start as.
    const Choice today;
    // Kept in step with the row during the test: each step writes its expected operand into it,
    // and the row must then equal it as a whole. LESS is an operator that uses both operands, so
    // both buttons are there.
    CW::DateSelector::Configuration_t stored;
    stored.op = CW::DateSelector::LESS;
    stored.thenSelection = Selection(Data::VIEW_TARGET, yes);
    stored.elseSelection = Selection(Data::VIEW_TARGET, no);
    const DbId selectorId = StoreSelector(Selector::DATE_SELECTOR_ID, CW::DateSelector::ToBlob(stored));
    // In turn, on one editor: what each press of A's or B's "..." leaves.
    const struct {
        const char* name;
        bool a;
        std::vector<int> answers;
        std::vector<std::string> offered;
        Choice expected;  // the operand after the press
        std::string shown;
    } steps[] = {
        {"kind cancelled", true, {-1}, {kinds}, today, "Date du jour"},
        {"date field, table cancelled", true, {1, -1}, {kinds, kTableStep}, today, "Date du jour"},
        {"date field, field cancelled", true, {1, 0, -1}, {kinds, kTableStep, dateStep}, today, "Date du jour"},
        {"date field", true, {1, 0, 0}, {kinds, kTableStep, dateStep}, field(1, kStart), "Debut"},
        {"optional date field", false, {2, 0, 0}, {kinds, kTableStep, optionalStep}, field(2, kEnd), "Fin"},
        {"B's field kept", false, {2, 0, -1}, {kinds, kTableStep, optionalStep}, field(2, kEnd), "Fin"},
        {"B's field kept, kind cancelled", false, {-1}, {kinds}, field(2, kEnd), "Fin"},
        {"A's field kept", true, {1, -1}, {kinds, kTableStep}, field(1, kStart), "Debut"},
        {"today again", true, {0}, {kinds}, today, "Date du jour"},
    };
    const std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "dates"),
                                                             [](wxFrame* f) { f->Destroy(); });
    DbId edited;
    wxTEST_DIALOG(Selector::Edit(frame.get(), selectorId, kWindow, false, edited),
                  OnEditor(
                      [&](CW::SelectorEditor* editor) {
                          const auto buttons = FieldButtons(editor);
                          ASSERT_EQ(buttons.size(), 2u);
                          for (const auto& s : steps) {
                              // The first button belongs to A and the second to B. The buttons
                              // were collected once and must stay valid through all the changes.
                              const std::vector<std::string> offered = Press(buttons[s.a ? 0 : 1], s.answers);
                              EXPECT_EQ(offered, s.offered) << s.name;
                              (s.a ? stored.dateA : stored.dateB) = s.expected;
                              // The whole blob is compared, so a press on one operand that
                              // disturbed the other, the operator or a selection would be seen in
                              // that same step.
                              EXPECT_TRUE(ConfigurableWindowSelectorAccess::GetOnlineData(selectorId) ==
                                          CW::DateSelector::ToBlob(stored))
                                  << s.name;
                              EXPECT_EQ(Shown(buttons[s.a ? 0 : 1]), s.shown) << s.name;
                          }
                      },
                      wxID_OK));
}

}  // namespace
