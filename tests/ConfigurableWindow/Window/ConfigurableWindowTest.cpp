// The configurable window on a real local cache ("Tulvo.db3" from the packaged script), under
// the test command's X server: window types, their selectors and views (sizer rows written
// directly), records of the data handler's three linked tables, view switches, reloads, the
// read-only state, the change of entry and its question, save and remove, the faults its
// construction and destruction must not have, and the debug dump.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <type_traits>  // <wx/weakref.h> uses it without including it
#include <wx/weakref.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SavedNotice.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/Base64.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

namespace CW = ConfigurableWindow;
using namespace handler_test;
using CW::Selector;
using CW::SelectorType;
using CW::WindowId;
using Data = CW::SelectorSelection::Data_t;

const WindowId kConsultations = WindowId::From(30);
const WindowId kNoTable = WindowId::From(31);
const WindowId kUnknown = WindowId::From(39);
const SelectorType kProbeKind = SelectorType::From(300);
const CW::NormalEntryType kNameEntry = CW::NormalEntryType::From(-201);

// A plug-in field entry: a text control showing its text field, writing what is typed into it.
class NameEntry : public wxTextCtrl, public CW::NormalGuiElement {
public:
    NameEntry(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
              const Row_t& row)
        : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY), NormalGuiElement(window, configurator, parent, row, true)
    {
        Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            Accessor().SetTextEntries(MyString("%s", GetValue().ToStdString().c_str()), GetField().subTableId,
                                      GetField().subTableIndex);
        });
        ChangeEntry();
    }
    static CW::NormalGuiElement* Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                             CW::SizerElement* parent, const Row_t& row)
    {
        return new NameEntry(window, configurator, parent, row);
    }
    using CW::Element::GetName;
    using CW::GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return parentSizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return this; }
    wxWindow* GetButtonPtr() override { return nullptr; }
    void ChangeEntry() override
    {
        CW::ConfigurableWindow* window = GetWindow()->GetConfigurableWindow();
        if (window->TableIsCurrentlyAvailable(GetField().path, GetField().tableId))
            ChangeValue(wxString(Accessor().GetTextEntries(GetField().subTableId, GetField().subTableIndex)));
        else
            ChangeValue(wxString());
    }
    void OnSetDefaultSearchParameterValue(const Buffer&) override {}
    void OnGetSearchCriterions(CW::SearchCriterions&, const CW::RelationPath&) override {}
    void OnTopLevelWindowInitialised() override { heard.push_back("initialised"); }
    void OnListResultRefreshed(const MyArray<MyArray<MyString>>& rows) override
    {
        heard.push_back("list of " + std::to_string(rows.GetSize()));
    }

    // What the name entries were notified of the top-level window and the list results, in order.
    static inline std::vector<std::string> heard;

protected:
    void OnAppendParameters(MyArray<CW::ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const CW::ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
    MyString GetDefaultName() override { return MyString("nom"); }

private:
    ConfigurableWindowDataAccess& Accessor()
    {
        return GetWindow()->GetConfigurableWindow()->GetDataAccessor(GetField().path, GetField().tableId);
    }
};

using HostFrame = toplevelwindowtest::RecordingFrame;

// A plug-in selector kind: selects as the default kind on its row, and can be set to raise or
// to open a window of its own type from inside the selection (as a nested window would).
class ProbeSelector : public Selector {
public:
    struct Plan {
        bool raise = false;
        bool nestSameType = false;
        CW::ConfigurableWindow* nested = nullptr;
    };
    static Plan& Next()
    {
        static Plan plan;
        return plan;
    }
    ProbeSelector(const DbId& id, const WindowId& windowId) : Selector(windowId), row(id), windowId(windowId) {}
    static Selector* Make(CW::ConfigurableWindow*, const DbId& id, const WindowId& windowId)
    {
        return new ProbeSelector(id, windowId);
    }
    bool OnEdit(wxWindow*) override { return false; }
    void OnSuppress() override {}
    bool OnCheckChangeTarget(CW::ConfigurableWindow&, const CW::RelationPath&, const CW::TableId&,
                             const CW::DbStorageType&, const CW::SubTableId&, const CW::SubTableIndex&) override
    {
        return false;
    }
    SelectorType GetSelectorType() const override { return kProbeKind; }
    CW::SelectorSelection::Handler* CreateHandler(CW::ConfigurableWindow& window) override
    {
        Plan& plan = Next();
        if (plan.raise)
            throw MyException("ProbeSelector", "CreateHandler", "refused");
        if (plan.nestSameType) {
            plan.nestSameType = false;
            plan.nested = CW::ConfigurableWindow::GetInstance(
                nullptr, false, &window, windowId, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
                DbId(DbId::NEW_ID), Links(), AddCallback(), AddCallback(), &window, RelationPath(), Defaults(), false);
        }
        return new CW::SelectorSelection::Handler(CW::DefaultSelector::ExtractSelection(row.GetOnlineData()));
    }

private:
    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
};

class ConfigurableWindowTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        UseRemoteDatabase = 0;
        // Every case: the facade's set-up has just emptied the registries.
        Selector::RegisterInstanciator(MyString("Sonde"), kProbeKind, &ProbeSelector::Make, nullptr, nullptr);
        CW::ConfigurableWindow::RegisterNormalGuiHandler(kNameEntry, MyArray<CW::FieldType>(), MyArray<CW::FieldType>(),
                                                         MyString("Nom"), &NameEntry::Instanciate, nullptr);
        ProbeSelector::Next() = ProbeSelector::Plan();
        StoreSchema();
        records = StoreLinkedConsultation();
        patient = records.patient;
        doctor = records.doctor;
        consultation = records.consultation;
        first = StoreView(kConsultations, 2);
        second = StoreView(kConsultations, 3);
        selector = StoreSelector(kConsultations, To(first));
        StoreType(kConsultations, kConsultation, selector);
        StoreType(kNoTable, Configuration::INVALID_TABLE_ID, StoreSelector(kNoTable, Buffer()));
        NewFrame(false);
    }
    void NewFrame(bool readOnly)
    {
        delete frame;
        frame = new HostFrame(readOnly);
        frame->SetSize(wxSize(640, 480));
    }
    void TearDown() override
    {
        delete frame;
        FacadeTest::TearDown();
    }

    // A view of `window` whose top-level rows are `boxes` box sizers (parent: the new-row id).
    static DbId StoreView(const WindowId& window, int boxes)
    {
        ConfigurableWindowWindowEntryAccess row;
        row.SetWindowId(window);
        row.Save(true);
        const DbId view = row.GetConfigurableWindowWindowEntryID();
        for (int i = 0; i < boxes; ++i) {
            ConfigurableWindowGUISizerAccess sizer;
            sizer.SetWindowEntryID(view);
            sizer.SetParentGUISizerID(DbId(DbId::NEW_ID));
            sizer.SetSizerType(CW::SizerType::From(-5));
            sizer.SetDisplayOrder(Int32(i));
            sizer.Save(true);
        }
        return view;
    }
    // A name entry of the patient's (`toPatient`) or the consultation's text 0/0 in the first
    // box of `view`.
    static void StoreNameEntry(const DbId& view, bool toPatient)
    {
        const auto boxes = ConfigurableWindowGUISizerAccess::GetByWindowAndParent(view, DbId(DbId::NEW_ID));
        ConfigurableWindowGUIEntryAccess row;
        row.SetWindowEntryID(view);
        row.SetParentGUISizerID(boxes.GetElement(0).Id);
        row.SetNormalEntryType(kNameEntry);
        row.SetFieldRelationPath(toPatient ? kToPatient : RelationPath());
        row.SetFieldTableId(toPatient ? kPatient : kConsultation);
        row.SetFieldSubTableId(kSub);
        row.SetFieldSubTableIndex(Index(0));
        row.SetFieldType(Configuration::TextFieldType);
        row.SetDisplayOrder(Int32(toPatient ? 1 : 0));
        row.Save(true);
    }
    static DbId StoreSelector(const WindowId& window, const Buffer& blob,
                              const SelectorType& type = Selector::DEFAULT_SELECTOR_ID)
    {
        ConfigurableWindowSelectorAccess row;
        row.SetWindowId(window);
        row.SetSelectorType(type);
        row.SetOnlineData(blob);
        row.Save(true);
        return row.GetConfigurableWindowSelectorID();
    }
    static void SetBlob(const DbId& id, const Buffer& blob)
    {
        ConfigurableWindowSelectorAccess row(id);
        row.SetOnlineData(blob);
        row.Save(true);
    }
    static Buffer To(const DbId& view, uint32_t mode = Data::INHERITED_MODE)
    {
        Data selection;
        selection.targetKind = Data::VIEW_TARGET;
        selection.targetId = view;
        selection.readOnlyMode = mode;
        return CW::DefaultSelector::WrapSelection(selection.Serialise());
    }
    static void StoreType(const WindowId& window, const CW::TableId& table, const DbId& selectorRow,
                          const SelectorType& type = Selector::DEFAULT_SELECTOR_ID, bool forSearch = false)
    {
        ConfigurableWindowWindowTypeAccess row;
        row.SetWindowId(window);
        row.SetName(MyString("Type"));
        row.SetIsForSearch(Bool(forSearch));
        row.SetMainTableId(table);
        row.SetSelectorType(type);
        row.SetSelectorId(selectorRow);
        row.Save(true);
    }

    CW::ConfigurableWindow* Open(const WindowId& window, const DbId& entry, bool reloadable = true,
                                 CW::ViewConfigurator* configurator = nullptr)
    {
        CW::ConfigurableWindow* opened = CW::ConfigurableWindow::GetInstance(
            frame, reloadable, frame, window, configurator, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), entry,
            Links(), AddCallback(), suppressed.Make(), nullptr, RelationPath(), Defaults(), false);
        frame->root = opened;
        return opened;
    }
    static int32_t ViewOf(CW::ConfigurableWindow& window)
    {
        return window.GetWindowEntryId() == DbId::NEW_ID ? -1 : window.GetWindowEntryId().GetLocalId();
    }
    static int32_t RecordOf(CW::ConfigurableWindow& window)
    {
        return Shown(*window.GetDataHandler(), RelationPath(), kConsultation);
    }
    static std::string Name(CW::ConfigurableWindow& window)
    {
        return NameOf(window.GetDataAccessor(RelationPath(), kConsultation));
    }

    LinkedConsultation records;
    DbId patient, doctor, consultation, first, second, selector;
    HostFrame* frame = nullptr;
    CallbackCalls suppressed;
};

// --- construction ---------------------------------------------------------------------------

TEST_F(ConfigurableWindowTest, ConstructionByWindowType)
{
    const struct {
        const char* name;
        WindowId type;
        bool handler, selector, canStore;
        int32_t view;
    } cases[] = {
        {"main table", kConsultations, true, true, true, 0},
        {"no main table: a selector and a view, no data", kNoTable, false, true, false, -1},
        {"no row: nothing but an empty view", kUnknown, false, false, false, -1},
    };
    for (const auto& c : cases) {
        CW::ConfigurableWindow* window = Open(c.type, consultation);
        EXPECT_EQ(window->GetDataHandler() != nullptr, c.handler) << c.name;
        EXPECT_EQ(window->GetSelector() != nullptr, c.selector) << c.name;
        EXPECT_EQ(window->HasSelector(), c.selector) << c.name;
        EXPECT_EQ(window->CanStoreData(), c.canStore) << c.name;
        EXPECT_EQ(ViewOf(*window), c.view == 0 ? first.GetId() : c.view) << c.name;
        ASSERT_NE(window->GetSelectedEntryWindow(), nullptr) << c.name;
        EXPECT_EQ(window->GetSelectedEntryWindow()->GetParent(), window) << c.name;
        EXPECT_EQ(window->GetRootConfigurableWindow(), window) << c.name;
        EXPECT_EQ(window->GetTopLevelWindow(), frame) << c.name;
        window->Destroy();
    }
    // The stored view's sizer tree: its two top-level boxes, in display order.
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    EXPECT_EQ(window->GetSelectedEntryWindow()->GetNbChildren(), 2u);
    EXPECT_EQ(RecordOf(*window), consultation.GetId());
    EXPECT_EQ(Name(*window), "Visite 1");
    EXPECT_TRUE(window->GetRelationsSatisfied());
    EXPECT_EQ(window->GetHandledTables().GetSize(), window->GetDataHandler()->GetHandledTables().GetSize());
    EXPECT_EQ(window->GetMainTableId(), kConsultation);
    ASSERT_TRUE(guitest::ShowAndWait(*frame));
    const wxRect view = window->GetSelectedEntryWindow()->GetRect();
    EXPECT_GT(view.GetWidth(), 0);
    EXPECT_GT(view.GetHeight(), 0);
    wxWindowDC dc(frame);
    wxBitmap shot(frame->GetClientSize());
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, shot.GetWidth(), shot.GetHeight(), &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    shot.SaveFile(wxString(guitest::OutputFolder() + "/configurable-window.png"), wxBITMAP_TYPE_PNG);
}

// Mended: a construction that raised left the window in the root windows and the data
// handler's callbacks registered on freed memory.
TEST_F(ConfigurableWindowTest, AFailedConstructionLeavesNothingRegistered)
{
    const WindowId probed = WindowId::From(32);
    StoreType(probed, kConsultation, StoreSelector(probed, To(first)), kProbeKind);
    ProbeSelector::Next().raise = true;
    EXPECT_THROW(Open(probed, consultation), MyException);
    EXPECT_EQ(frame->GetChildren().GetCount(), 0u);
    // Neither the reload nor a change of the record reaches a dead window (the sanitizer
    // would tell).
    CW::ConfigurableWindow::ReloadAll();
    ConfigurableWindowDataAccess record(kConsultation, consultation, false);
    record.SetTextEntries(MyString("Changee"), kSub, Index(0));
    record.Save(true, false);
    TableRelation::DeleteTableEntry(consultation);
}

// Mended: a window type reached again while it is being built (a nested window of its own
// type) was built again without end.
TEST_F(ConfigurableWindowTest, AWindowTypeIsNotBuiltAgainWithinItsOwnConstruction)
{
    const WindowId probed = WindowId::From(33);
    StoreType(probed, kConsultation, StoreSelector(probed, To(first)), kProbeKind);
    ProbeSelector::Next().nestSameType = true;
    CW::ConfigurableWindow* window = Open(probed, consultation);
    CW::ConfigurableWindow* nested = ProbeSelector::Next().nested;
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetParentConfigurableWindow(), window);
    EXPECT_EQ(nested->GetRootConfigurableWindow(), window);
    EXPECT_EQ(nested->GetSelector(), nullptr);
    EXPECT_EQ(nested->GetDataHandler(), nullptr);
    EXPECT_EQ(ViewOf(*nested), -1);
    EXPECT_EQ(nested->GetSelectedEntryWindow()->GetNbChildren(), 0u);
    EXPECT_NE(guitest::LoggedText().find("already being built"), std::string::npos);
    EXPECT_EQ(ViewOf(*window), first.GetId());
}

// --- views ------------------------------------------------------------------------------------

TEST_F(ConfigurableWindowTest, ViewSwitchesKeepTheReplacedViewUntilTheNext)
{
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    CW::SelectedEntryWindow* initial = window->GetSelectedEntryWindow();
    // Cleared when the view is deleted (a later view may take its address).
    wxWeakRef<wxWindow> initialAlive(initial);
    // The same answer: no switch, the view's own answer.
    EXPECT_FALSE(window->CheckSelectorChange());
    EXPECT_EQ(window->GetSelectedEntryWindow(), initial);
    EXPECT_EQ(window->GetPreviousSelectedEntryWindow(), nullptr);

    SetBlob(selector, To(second));
    EXPECT_TRUE(window->CheckSelectorChange());
    EXPECT_EQ(ViewOf(*window), second.GetId());
    EXPECT_EQ(window->GetPreviousSelectedEntryWindow(), initial);
    EXPECT_FALSE(initial->IsShown());
    EXPECT_EQ(window->GetSelectedEntryWindow()->GetNbChildren(), 3u);
    EXPECT_EQ(window->GetSizer()->GetItemCount(), 1u);

    // The second switch deletes the view the first replaced.
    CW::SelectedEntryWindow* middle = window->GetSelectedEntryWindow();
    SetBlob(selector, To(first));
    EXPECT_TRUE(window->CheckSelectorChange());
    EXPECT_EQ(window->GetPreviousSelectedEntryWindow(), middle);
    EXPECT_EQ(window->GetChildren().GetCount(), 2u);
    EXPECT_EQ(initialAlive.get(), nullptr);
}

TEST_F(ConfigurableWindowTest, ReloadAllRebuildsReloadableRootWindowsWithASelector)
{
    CW::ConfigurableWindow* reloadable = Open(kConsultations, consultation, true);
    CW::ConfigurableWindow* fixed = Open(kConsultations, consultation, false);
    CW::ConfigurableWindow* noData = Open(kNoTable, consultation, true);
    CW::ConfigurableWindow* noSelector = Open(kUnknown, consultation, true);
    const std::vector<CW::ConfigurableWindow*> windows{reloadable, fixed, noData, noSelector};
    std::vector<CW::SelectedEntryWindow*> before;
    for (auto* w : windows)
        before.push_back(w->GetSelectedEntryWindow());
    CW::ConfigurableWindow::ReloadAll();
    // Even on the same view, a reloadable window with a selector builds it again.
    EXPECT_NE(reloadable->GetSelectedEntryWindow(), before[0]);
    EXPECT_EQ(ViewOf(*reloadable), first.GetId());
    EXPECT_EQ(reloadable->GetPreviousSelectedEntryWindow(), before[0]);
    EXPECT_EQ(fixed->GetSelectedEntryWindow(), before[1]);
    EXPECT_NE(noData->GetSelectedEntryWindow(), before[2]);
    EXPECT_EQ(noSelector->GetSelectedEntryWindow(), before[3]);
    // A window destroyed is not reached any more. The view of the first reload is kept as
    // the replaced one, so its address is not free for the new view to take.
    CW::SelectedEntryWindow* reloaded = noData->GetSelectedEntryWindow();
    reloadable->Destroy();
    CW::ConfigurableWindow::ReloadAll();
    EXPECT_NE(noData->GetSelectedEntryWindow(), reloaded);
    EXPECT_EQ(noData->GetPreviousSelectedEntryWindow(), reloaded);
}

TEST_F(ConfigurableWindowTest, ReadOnlyStateFromTheHostAndTheSelection)
{
    StoreNameEntry(first, false);
    StoreNameEntry(second, false);
    NewFrame(true);
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    // Whether the view's entry can be typed into.
    auto editable = [&] {
        const auto entries = guitest::All<NameEntry>(window->GetSelectedEntryWindow());
        return entries.size() == 1 && entries[0]->IsEnabled();
    };
    EXPECT_TRUE(window->GetReadOnly());
    EXPECT_FALSE(editable());
    window->CheckReadOnly(false);
    EXPECT_FALSE(window->GetReadOnly());
    EXPECT_TRUE(editable());
    // The selection's own mode wins over the inherited one, down to the new view's entries.
    SetBlob(selector, To(second, Data::READ_ONLY_MODE));
    EXPECT_TRUE(window->CheckSelectorChange());
    EXPECT_TRUE(window->GetSelector()->GetReadOnlyStatus(false));
    EXPECT_FALSE(window->GetReadOnly());
    EXPECT_EQ(window->GetWindowEntryId().GetId(), second.GetId());
    EXPECT_FALSE(editable());
    window->CheckReadOnly(false);
    EXPECT_FALSE(editable());
}

// --- records ----------------------------------------------------------------------------------

TEST_F(ConfigurableWindowTest, EntriesShowTheRecordAndWriteWhatIsTyped)
{
    StoreNameEntry(first, false);
    StoreNameEntry(first, true);
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    const auto entries = guitest::All<NameEntry>(window);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_TRUE(guitest::ShowAndWait(*frame));
    EXPECT_EQ(entries[0]->GetValue(), "Visite 1");
    EXPECT_EQ(entries[1]->GetValue(), "Dupont");
    // Placed in display order, one under the other.
    EXPECT_LT(entries[0]->GetScreenPosition().y, entries[1]->GetScreenPosition().y);

    const DbId other = StoredRecord(kConsultation, "Visite 2");
    Link(kPatientConsultations, StoredRecord(kPatient, "Durand"), other);
    Link(kDoctorConsultations, doctor, other);
    window->ChangeEntry(other, Links());
    EXPECT_EQ(entries[0]->GetValue(), "Visite 2");
    EXPECT_EQ(entries[1]->GetValue(), "Durand");

    entries[1]->SetValue("Durand-Dupont");  // typed: the event writes it into the record
    EXPECT_TRUE(window->Save(false));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Durand-Dupont'"), "1");
}

TEST_F(ConfigurableWindowTest, ChangeEntrySavesFirstAndAsksOnlyWhenItCannot)
{
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    const DbId other = StoredRecord(kConsultation, "Visite 2");
    Link(kPatientConsultations, patient, other);
    Link(kDoctorConsultations, doctor, other);
    // A modification is saved on the way, without a question (none is expected).
    window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Vue"), kSub, Index(0));
    {
        guitest::NoDialog none;
        window->ChangeEntry(other, Links());
    }
    EXPECT_EQ(RecordOf(*window), other.GetId());
    EXPECT_EQ(NameOf(*std::make_unique<ConfigurableWindowDataAccess>(kConsultation, consultation, false)), "Vue");

    // A new record lacks its patient: a modification cannot be stored, so the user is asked;
    // No keeps everything, Yes goes on and loses it.
    {
        guitest::NoDialog none;
        window->ChangeEntry(DbId(DbId::NEW_ID), Links());
    }
    EXPECT_FALSE(window->GetRelationsSatisfied());
    EXPECT_FALSE(window->Save(true));
    EXPECT_TRUE(window->Save(false));  // nothing modified
    window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Perdue"), kSub, Index(0));
    EXPECT_FALSE(window->Save(false));
    std::string message, caption;
    long style = 0;
    wxTEST_DIALOG(window->ChangeEntry(other, Links()),
                  dialoganswers::Drive<wxMessageDialog>([&](wxMessageDialog* question) {
                      message = question->GetMessage().ToStdString();
                      caption = question->GetCaption().ToStdString();
                      style = question->GetMessageDialogStyle();
                      return wxID_NO;
                  }));
    EXPECT_EQ(message, KYL_GET_TRANSLATION("Certains changements n'ont pas pu etre sauves. Voulez-vous continuer ?"
                                           "\n\nSi vous cliquez sur oui, ces changements seront perdus !"));
    EXPECT_EQ(caption, KYL_GET_TRANSLATION("Changement d'entree"));
    EXPECT_EQ(style & (wxYES_NO | wxOK | wxCANCEL), wxYES_NO);
    // No changes nothing: the record, its unsaved text and the unsatisfied relation stay.
    EXPECT_EQ(RecordOf(*window), -1);
    EXPECT_EQ(Name(*window), "Perdue");
    EXPECT_FALSE(window->GetRelationsSatisfied());
    wxTEST_DIALOG(window->ChangeEntry(other, Links()), wxExpectModal<wxMessageDialog>(wxID_YES));
    EXPECT_EQ(RecordOf(*window), other.GetId());
    EXPECT_TRUE(window->GetRelationsSatisfied());
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Perdue'"), "0");
}

// Mended: a search window on a table whose records need a partner reported what was typed
// into its criteria as changes it could not save, so closing its host asked a false question.
TEST_F(ConfigurableWindowTest, ASearchWindowHoldsNothingToSaveWhateverItsRelations)
{
    const WindowId search = WindowId::From(34);
    StoreType(search, kConsultation, StoreSelector(search, To(StoreView(search, 1))), Selector::DEFAULT_SELECTOR_ID,
              true);
    struct Case {
        const char* what;
        WindowId window;
        bool typed, saved;
    };
    // The record window's typed new record lacks its patient: its failure still stands.
    const std::vector<Case> cases{{"search, untouched", search, false, true},
                                  {"search, criteria typed", search, true, true},
                                  {"record, untouched", kConsultations, false, true},
                                  {"record, typed", kConsultations, true, false}};
    for (const Case& c : cases) {
        CW::ConfigurableWindow* window = Open(c.window, DbId(DbId::NEW_ID));
        ASSERT_FALSE(window->GetRelationsSatisfied()) << c.what;
        if (c.typed)
            window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Cherchee"), kSub, Index(0));
        EXPECT_EQ(window->Save(false), c.saved) << c.what;
        if (c.window == search) {
            EXPECT_TRUE(window->Save(true)) << c.what;
        }
        window->ResetModificationFlagsOfNewEntriesOnly();
        delete window;
        frame->root = nullptr;
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Cherchee'"), "0");
}

TEST_F(ConfigurableWindowTest, SaveAndRemove)
{
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Sauvee"), kSub, Index(0));
    EXPECT_TRUE(window->Save(false));
    EXPECT_EQ(NameOf(*std::make_unique<ConfigurableWindowDataAccess>(kConsultation, consultation, false)), "Sauvee");
    std::vector<int32_t> heard;
    window->RegisterSuppressCallback(Callback<DbId>(
        +[](const DbId& id, std::vector<int32_t>*& out) { out->push_back(id.GetId()); }, &heard));
    {
        guitest::NoDialog none;
        window->Remove();
    }
    EXPECT_EQ(heard, std::vector<int32_t>{consultation.GetId()});
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE entry_id = " +
                  std::to_string(consultation.GetId()) + " AND COALESCE(DbSyncLocallyDeleted, 0) = 0"),
              "0");
    EXPECT_EQ(RecordOf(*window), -1);
    // Without data nothing happens, and the accessors say why.
    CW::ConfigurableWindow* empty = Open(kNoTable, consultation);
    empty->Remove();
    EXPECT_FALSE(empty->Save(false));
    EXPECT_FALSE(empty->EnsuresExists(RelationPath(), kConsultation, true));
    try {
        empty->GetDataAccessor(RelationPath(), kConsultation);
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(S(e.GetDescription()), "No data handler !");
        EXPECT_EQ(S(e.GetFunctionName()), "GetDataAccessor");
    }
}

// Mended: the record shown deleted elsewhere left the window on it.
// Mended: after a save nothing reported the record was stored where no result list showed it (a
// record window alone). Every path of a save, read on the host's title: what a user sees.
TEST_F(ConfigurableWindowTest, ASaveSaysSavedOnTheTitleUntilTheNextEditOrRecord)
{
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    frame->SetTitle(MyString("Hote"));  // the view's own title is empty
    ASSERT_TRUE(guitest::ShowAndWait(*frame));
    const std::string saved = "Hote" + CW::SavedNotice::TitleSuffix().utf8_string();
    EXPECT_EQ(CW::SavedNotice::TitleSuffix().utf8_string(), std::string(" - ") + KYL_GET_TRANSLATION("Enregistre"));
    const auto title = [&] {
        guitest::ProcessPendingEvents();
        return frame->GetTitle().utf8_string();
    };
    const auto type = [&](const char* text) {
        window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString(text), kSub, Index(0));
    };
    const DbId other = StoredRecord(kConsultation, "Visite 2");
    Link(kPatientConsultations, patient, other);
    Link(kDoctorConsultations, doctor, other);

    struct Way {
        const char* what;
        std::function<bool()> save;  // what the path answers
        bool answer;
        bool said;
    };
    const std::vector<Way> ways{
        {"typed, saved", [&] { type("Vue"); return window->Save(false); }, true, true},
        // Mended: reported though the save sent nothing.
        {"forced without a change (the save button)", [&] { return window->Save(true); }, true, false},
        {"typed, saved quietly (a close)", [&] { type("Fermee"); return window->Save(false, true); }, true, false},
        {"typed, saved inside a script's transaction (its end decides what stays)",
         [&] {
             type("Script");
             ConfigurableWindowTableDataAccess::BeginTransaction();
             const bool answer = window->Save(false);
             ConfigurableWindowTableDataAccess::CommitTransaction();
             return answer;
         },
         true, false},
        {"typed, the record changed (saved on the way)",
         [&] {
             type("Partie");
             guitest::NoDialog none;
             window->ChangeEntry(other, Links());
             return true;
         },
         true, true},
        {"the record changed, nothing typed",
         [&] {
             window->ChangeEntry(consultation, Links());
             return true;
         },
         true, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_EQ(title(), "Hote") << "the previous path's notice stayed";
        EXPECT_EQ(way.save(), way.answer);
        EXPECT_EQ(title(), way.said ? saved : "Hote");
        // The next edit takes it away, and the title is the host's again.
        type(way.what);
        EXPECT_EQ(title(), "Hote");
        EXPECT_TRUE(window->Save(false, true));
    }

    // Saved twice: reported once; another record shown takes it away.
    type("Deux fois");
    EXPECT_TRUE(window->Save(true));
    EXPECT_TRUE(window->Save(true));
    EXPECT_EQ(title(), saved);
    window->ChangeEntry(other, Links());
    EXPECT_EQ(title(), "Hote");

    // A title the window's own text sets meanwhile is kept: the notice goes with the old one.
    type("Autre");
    EXPECT_TRUE(window->Save(true));
    frame->SetTitle(MyString("Visite 2"));
    EXPECT_EQ(title(), "Visite 2");
    type("Revue");
    EXPECT_EQ(title(), "Visite 2");

    // A save that fails (a new record without its patient) or stores nothing says nothing.
    EXPECT_TRUE(window->Save(false, true));
    frame->SetTitle(MyString("Hote"));
    {
        guitest::NoDialog none;
        window->ChangeEntry(DbId(DbId::NEW_ID), Links());
    }
    EXPECT_TRUE(window->Save(false));  // nothing typed: nothing stored
    EXPECT_EQ(title(), "Hote");
    type("Perdue");
    EXPECT_FALSE(window->Save(true));
    EXPECT_FALSE(window->Save(false));
    EXPECT_EQ(title(), "Hote");
    window->ResetModificationFlagsOfNewEntriesOnly();

    // A window hidden (another tab shown) says nothing over what shows instead.
    window->ChangeEntry(consultation, Links());
    type("Cachee");
    EXPECT_TRUE(window->Save(true));
    EXPECT_EQ(title(), saved);
    window->Hide();
    EXPECT_EQ(title(), "Hote");
}

// A host with a status line gets the notice there; its title stays.
TEST_F(ConfigurableWindowTest, AHostWithAStatusLineSaysSavedThere)
{
    frame->CreateStatusBar();
    frame->SetStatusText("Pret");
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    frame->SetTitle(MyString("Hote"));
    ASSERT_TRUE(guitest::ShowAndWait(*frame));
    window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Vue"), kSub, Index(0));
    EXPECT_TRUE(window->Save(false));
    guitest::ProcessPendingEvents();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).utf8_string(), KYL_GET_TRANSLATION("Enregistre"));
    EXPECT_EQ(frame->GetTitle().utf8_string(), "Hote");
    window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Revue"), kSub, Index(0));
    guitest::ProcessPendingEvents();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0).utf8_string(), "Pret");
}

TEST_F(ConfigurableWindowTest, TheShownRecordDeletedElsewhereMovesToANewEntry)
{
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    {
        guitest::NoDialog none;
        TableRelation::DeleteTableEntry(consultation);
    }
    EXPECT_EQ(RecordOf(*window), -1);
    EXPECT_FALSE(window->GetRelationsSatisfied());  // a new consultation has no patient yet
    EXPECT_EQ(ViewOf(*window), first.GetId());
}

// Mended: a deletion inside the caller's own transaction (a script's) moved the window off its
// record at once, so that a rollback, which stores the record again, left the window on a new
// one. It moves at the transaction's COMMIT only.
TEST_F(ConfigurableWindowTest, ADeletionInsideTheCallersTransactionMovesTheWindowAtItsCommitOnly)
{
    const auto live = [&](const DbId& record) {
        return One("SELECT COUNT(*) FROM ConfigurableWindowTableData WHERE entry_id = " +
                   std::to_string(record.GetId()) + " AND COALESCE(DbSyncLocallyDeleted, 0) = 0");
    };
    const struct {
        const char* what;
        bool commit;
    } ends[] = {{"rolled back", false}, {"committed", true}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.what);
        const DbId record = StoreLinkedConsultation().consultation;
        CW::ConfigurableWindow* window = Open(kConsultations, record);
        guitest::NoDialog none;
        ConfigurableWindowTableDataAccess::BeginTransaction();
        ConfigurableWindowDataAccess(kConsultation, record, false).Remove(true);
        EXPECT_EQ(RecordOf(*window), record.GetId()) << "moved with the transaction still open";
        if (end.commit)
            ConfigurableWindowTableDataAccess::CommitTransaction();
        else
            ConfigurableWindowTableDataAccess::RollbackTransaction();
        EXPECT_EQ(live(record), end.commit ? "0" : "1");
        EXPECT_EQ(RecordOf(*window), end.commit ? -1 : record.GetId());
    }
}

// Mended: the destructor saved with messages and could raise out of it.
TEST_F(ConfigurableWindowTest, TheDestructorSavesQuietly)
{
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("A la fermeture"), kSub, Index(0));
    {
        guitest::NoDialog none;
        delete window;
    }
    frame->root = nullptr;
    EXPECT_EQ(NameOf(*std::make_unique<ConfigurableWindowDataAccess>(kConsultation, consultation, false)),
              "A la fermeture");

    // A new record without its patient is not stored, and nothing is shown either.
    window = Open(kConsultations, DbId(DbId::NEW_ID));
    window->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Orpheline"), kSub, Index(0));
    {
        guitest::NoDialog none;
        delete window;
    }
    frame->root = nullptr;
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Orpheline'"), "0");
}

TEST_F(ConfigurableWindowTest, CallbacksAndElementQuestions)
{
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    std::vector<std::string> heard;
    window->RegisterNewCallback(Callback<bool>(
        +[](const bool& value, std::vector<std::string>*& out) { out->push_back(value ? "new" : "?"); }, &heard));
    window->RegisterEditCallback(Callback<CW::ConfigurableWindow::EditData_t>(
        +[](const CW::ConfigurableWindow::EditData_t& data, std::vector<std::string>*& out) {
            out->push_back("edit " + std::to_string(data.ids.GetSize()));
        },
        &heard));
    window->TriggerNewCallbacks();
    CW::ConfigurableWindow::EditData_t data;
    data.ids.AddElement(consultation);
    window->TriggerEditCallbacks(data);
    EXPECT_EQ(heard, (std::vector<std::string>{"new", "edit 1"}));

    MyArray<MyArray<MyString>> rows;
    rows.AddElement(MyArray<MyString>());
    window->OnListResultRefreshed(rows);
    EXPECT_EQ(window->GetLastListResultRefresh().GetSize(), 1u);
    // sum and count read the rows the window's list showed last (an id, then the columns).
    auto valueOf = [window](const char* text) {
        CW::MathFormula formula{Buffer()};
        formula.SetFormula(MyString("%s", text));
        return std::string(formula.GetValue(window, *window->GetDataHandlerHelper()).GetCString());
    };
    EXPECT_EQ(valueOf("sum(0)"), "N/A");  // a row without the column
    EXPECT_EQ(valueOf("count()"), "1");
    MyArray<MyArray<MyString>> shown;
    for (const char* cell : {"2", "4,5"}) {
        MyArray<MyString> row;
        row.AddElement(MyString("%s", "id"));
        row.AddElement(MyString("%s", cell));
        shown.AddElement(row);
    }
    window->OnListResultRefreshed(shown);
    EXPECT_EQ(valueOf("sum(0)*10"), "65");
    EXPECT_EQ(valueOf("count()"), "2");

    MyArray<CW::ConfigurableWindow*> all;
    window->AppendExistingConfigurableWindows(all);
    ASSERT_EQ(all.GetSize(), 1u);
    EXPECT_EQ(all.GetElement(0), window);

    // Fields: text 0/0 is a text, text 0/1 a boolean, text 0/9 beyond the labelled range.
    MyArray<CW::FieldType> texts;
    texts.AddElement(Configuration::TextFieldType);
    MyArray<CW::FieldType> history;
    CW::FieldType flagged = Configuration::TextFieldType;
    flagged.SetSaveHistory(true);
    history.AddElement(flagged);
    const auto& T = Configuration::TextStorageType;
    const struct {
        const char* name;
        CW::TableId table;
        CW::DbStorageType storage;
        uint32_t index;
        const MyArray<CW::FieldType>& types;
        bool valid;
    } cases[] = {
        {"text field", kConsultation, T, 0, texts, true},
        {"the history flag is not looked at", kConsultation, T, 0, history, true},
        {"boolean field", kConsultation, T, 1, texts, false},
        {"beyond the labels", kConsultation, T, 9, texts, false},
        {"unknown storage", kConsultation, CW::DbStorageType::From(7), 0, texts, false},
        {"table not handled", kOutside, T, 0, texts, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window->CheckElementValidity(RelationPath(), c.table, c.storage, kSub, Index(c.index), c.types),
                  c.valid)
            << c.name;

    // One path to the patient: no dialog.
    {
        guitest::NoDialog none;
        EXPECT_EQ(window->SelectRelationPath(window, kPatient).GetNbElements(), 1u);
    }
    EXPECT_EQ(window->GetPossibleRelationPaths(kConsultation).GetSize(), 1u);  // the empty path
    EXPECT_EQ(window->SelectRelationPath(window, kOutside), RelationPath::INVALID_RELATION_PATH);
}

// --- debug dump -------------------------------------------------------------------------------

TEST_F(ConfigurableWindowTest, AnInitialisedTopLevelWindowHandsTheRootsLastListToItsView)
{
    StoreNameEntry(first, false);
    CW::ConfigurableWindow* window = Open(kConsultations, consultation);
    MyArray<MyArray<MyString>> rows;
    rows.AddElement(MyArray<MyString>());
    rows.AddElement(MyArray<MyString>());
    window->OnListResultRefreshed(rows);
    // A window nested in the root: its view passes the call on and hands over no list.
    CW::ConfigurableWindow* nested = CW::ConfigurableWindow::GetInstance(
        frame, false, window, kConsultations, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), consultation,
        Links(), AddCallback(), AddCallback(), window, RelationPath(), Defaults(), false);
    ASSERT_NE(nested->GetSelectedEntryWindow(), nullptr);

    const struct {
        const char* name;
        CW::ConfigurableWindow* window;
        std::vector<std::string> heard;
    } cases[] = {
        {"root", window, {"initialised", "list of 2"}},
        {"nested", nested, {"initialised"}},
    };
    for (const auto& c : cases) {
        NameEntry::heard.clear();
        c.window->GetSelectedEntryWindow()->OnTopLevelWindowInitialised();
        EXPECT_EQ(NameEntry::heard, c.heard) << c.name;
    }
    delete nested;
}

TEST_F(ConfigurableWindowTest, TheDebugDumpWritesEachWindowTypeOncePerProcess)
{
    // Absent: the defaults are written and nothing is dumped.
    ASSERT_FALSE(ConfigurationManager::KeyExists("HTML_DEBUG", "Enable"));
    Open(kConsultations, consultation);
    EXPECT_EQ(ConfigurationManager::ReadLong("HTML_DEBUG", "Enable"), 0);
    const std::string dataDir = S(ConfigurationManager::ReadString("General", "Data_Dir"));
    EXPECT_EQ(S(ConfigurationManager::ReadString("HTML_DEBUG", "Path")), dataDir + "/HtmlDebug.js");

    const std::string path = dataDir + "/dump.js";
    {
        std::ofstream old(path);
        old << "old\n";
    }
    ConfigurationManager::WriteLong("HTML_DEBUG", "Enable", 1);
    ConfigurationManager::WriteString("HTML_DEBUG", "Path", MyString("%s", path.c_str()));
    Open(kConsultations, consultation);
    Open(kConsultations, consultation);
    Open(kNoTable, consultation);
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // One line per type, each the Base64 of the type's description.
    auto line = [](const WindowId& type) {
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t described(global);
        CW::SelectedEntryWindow::GenerateHtml(type, described);
        EXPECT_GT(described.json.Size(), 0u);
        return std::string("Kyl.UI.WINDOW_CACHE[") + std::to_string(type.Val()) + "]=atob(\"" +
               S(Base64::EncodeStr(described.json)) + "\");\n";
    };
    EXPECT_EQ(text.str(), line(kConsultations) + line(kNoTable));
}

}  // namespace
