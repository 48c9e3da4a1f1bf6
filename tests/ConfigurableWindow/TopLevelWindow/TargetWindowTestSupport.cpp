/*
 * Fills a test database with two window types whose view holds one text control, builds targets on
 * them and scripts the modal dialogs they open. SetUp registers the control's kind and resets the
 * shared state before it stores the schema, the records and the window types that use that kind.
 * The controls are built by the windows, so a test reaches them through the one state Probe()
 * returns: it sets their answers there and reads back what they heard. ModalScript is a queue
 * filled before the dialogs open, and each dialog takes one step from its front.
 */
#include "tests/ConfigurableWindow/TopLevelWindow/TargetWindowTestSupport.h"

#include <memory>

#include <wx/msgdlg.h>

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace targettest {

// The state is built on the first call and lasts as long as the process, so it outlives a test;
// SetUp assigns a fresh one for that reason.
ProbeState& Probe()
{
    static ProbeState state;
    return state;
}

ProbeEntry::ProbeEntry(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
                       const Row_t& row)
    : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY), NormalGuiElement(window, configurator, parent, row, true)
{
    // Each text change is written to the record's accessor at once, not at a save. The text is
    // passed as an argument to "%s" so that a percent sign in it is not read as a format.
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        Accessor().SetTextEntries(MyString("%s", GetValue().ToStdString().c_str()), GetField().subTableId,
                                  GetField().subTableIndex);
    });
    ChangeEntry();
}

// Matches the factory signature RegisterNormalGuiHandler is given in SetUp. The new control
// belongs to its parent window, as wxWidgets children do.
CW::NormalGuiElement* ProbeEntry::Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                              CW::SizerElement* parent, const Row_t& row)
{
    return new ProbeEntry(window, configurator, parent, row);
}

// The accessor is looked up on each call and not kept, so the entry follows whatever record its
// window has for that path and table.
ConfigurableWindowDataAccess& ProbeEntry::Accessor()
{
    return GetWindow()->GetConfigurableWindow()->GetDataAccessor(GetField().path, GetField().tableId);
}

// A search window, or a table with no record at hand, shows an empty text. ChangeValue sends no
// wxEVT_TEXT, whereas SetValue would, and the bound handler would then write the loaded text
// straight back.
void ProbeEntry::ChangeEntry()
{
    CW::ConfigurableWindow* window = GetWindow()->GetConfigurableWindow();
    if (!window->GetIsForSearch() && window->TableIsCurrentlyAvailable(GetField().path, GetField().tableId))
        ChangeValue(wxString(Accessor().GetTextEntries(GetField().subTableId, GetField().subTableIndex)));
    else
        ChangeValue(wxString());
}

// The explicit size means the bytes need no terminating zero. Bytes "abc" for sub-table index 0
// are noted as "preset 0:abc".
void ProbeEntry::SetDefaultSearchParameterValue(const CW::Configuration::FieldEntry_t& field, const Buffer& value)
{
    Probe().heard.push_back("preset " + std::to_string(field.subTableIndex.Val()) + ":" +
                            std::string(reinterpret_cast<const char*>(value.GetDataPtr()), value.GetSize()));
}

// Ids are appended to what the caller's array already holds; for another table the array is left
// as it was.
void ProbeEntry::GetMultipleSelection(const CW::TableId& table, MyArray<DbId>& selection) const
{
    if (table != kConsultation)
        return;
    for (const DbId& id : Probe().selection)
        selection.AddElement(id);
}

// Of the path only the number of steps is noted, so two different paths of equal length read the
// same. An empty path and local id 12 end the text with ":0:12".
void ProbeEntry::AppendSearchResultFilter(const CW::TableId& table, const CW::TableId& sourceTable,
                                          const CW::RelationPath& path, const DbId& id)
{
    Probe().heard.push_back("filter " + std::to_string(table.Val()) + ":" + std::to_string(sourceTable.Val()) + ":" +
                            std::to_string(path.GetNbElements()) + ":" + std::to_string(id.GetLocalId()));
}

bool ProbeEntry::CanSaveOneToManyFromSelector(bool)
{
    // RAISE has to be handled before the comparison below, which would turn it into a plain
    // refusal.
    if (Probe().save == ProbeState::RAISE)
        throw MyException("ProbeEntry", "CanSaveOneToManyFromSelector", "disque plein");
    return Probe().save == ProbeState::ACCEPT;
}

// Unregistering first keeps later dialogs away from a script that is going. Three steps and two
// dialogs shown give "1 expected dialogs were not shown".
ModalScript::~ModalScript()
{
    Unregister();
    EXPECT_TRUE(steps.empty()) << steps.size() << " expected dialogs were not shown";
}

// Sets one of the step's two functions and leaves the other empty, which is how Enter tells the
// two kinds apart.
ModalScript& ModalScript::Run(std::function<void(wxDialog*)> step)
{
    steps.push_back(Step_t{std::move(step), nullptr});
    return *this;
}

ModalScript& ModalScript::Answer(std::function<int(wxDialog*)> answer)
{
    steps.push_back(Step_t{nullptr, std::move(answer)});
    return *this;
}

// The texts are captured by reference and the style by pointer, so the caller's variables must
// still exist when the dialog opens, not just during this call.
ModalScript& ModalScript::AnswerMessage(int answer, std::string& message, std::string& caption, long* style)
{
    return Answer([answer, &message, &caption, style](wxDialog* dialog) -> int {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        // EXPECT_NE records the failure but does not leave the lambda, hence the separate null
        // test before the box is used.
        EXPECT_NE(box, nullptr) << "not a message box";
        if (box == nullptr)
            return wxID_CANCEL;
        message = box->GetMessage().ToStdString();
        caption = box->GetCaption().ToStdString();
        if (style != nullptr)
            *style = box->GetMessageDialogStyle();
        return answer;
    });
}

// wxWidgets calls this before a modal dialog is shown. wxID_NONE lets it open; another value
// becomes ShowModal's result without it appearing.
int ModalScript::Enter(wxDialog* dialog)
{
    captions.push_back(dialog->GetTitle().ToStdString());
    if (steps.empty()) {
        // Cancelling keeps the test from hanging in a modal loop that no step would end.
        ADD_FAILURE() << "unexpected dialog \"" << dialog->GetTitle().ToStdString() << "\"";
        return wxID_CANCEL;
    }
    // The step leaves the queue before it runs, because it may open a dialog of its own: that one
    // enters here again and must find the next step in front.
    Step_t step = std::move(steps.front());
    steps.pop_front();
    if (step.answer)
        return step.answer(dialog);
    // The dialog has no loop yet, so the step is posted to run inside it. The function is moved
    // into the lambda since `step` is gone by then. The step itself has to bring about the end of
    // the dialog.
    dialog->CallAfter([dialog, run = std::move(step.run)] { run(dialog); });
    return wxID_NONE;
}

void TargetWindowTest::SetUp()
{
    FacadeTest::SetUp();
    UseRemoteDatabase = 0;
    // The registry of element kinds goes with the singletons: every test registers the probe.
    CW::ConfigurableWindow::RegisterNormalGuiHandler(kProbeKind, MyArray<CW::FieldType>(), MyArray<CW::FieldType>(),
                                                     MyString("Sonde"), &ProbeEntry::Instanciate, nullptr);
    Probe() = ProbeState();
    StoreSchema();
    records = StoreLinkedConsultation();
    StoreWindowType(kRecordType, "Fiche", false, 1);
    StoreWindowType(kSearchType, "Recherche", true, 1);
    parent = new wxFrame(nullptr, wxID_ANY, "Parent");
}

void TargetWindowTest::TearDown()
{
    // Frame targets still open go first: their windows save into the database.
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<CW::TargetWindow::Frame*>(window) != nullptr)
            window->Destroy();
    // Pending work is handled while the parent frame and the database are still there.
    guitest::ProcessPendingEvents();
    delete parent;
    FacadeTest::TearDown();
}

// Saves five rows in order of dependency: view, box, entry, selector, type. Each is saved before
// its id is read, as the later rows refer to it.
DbId TargetWindowTest::StoreWindowType(const CW::WindowId& window, const char* name, bool forSearch,
                                       int32_t displayOrder)
{
    ConfigurableWindowWindowEntryAccess view;
    view.SetWindowId(window);
    view.Save(true);
    ConfigurableWindowGUISizerAccess box;
    box.SetWindowEntryID(view.GetConfigurableWindowWindowEntryID());
    box.SetParentGUISizerID(DbId(DbId::NEW_ID));
    box.SetSizerType(CW::SizerType::From(-5));
    box.SetDisplayOrder(Int32(0));
    box.Save(true);
    ConfigurableWindowGUIEntryAccess entry;
    entry.SetWindowEntryID(view.GetConfigurableWindowWindowEntryID());
    entry.SetParentGUISizerID(box.GetConfigurableWindowGUISizerID());
    entry.SetNormalEntryType(kProbeKind);
    entry.SetFieldRelationPath(RelationPath());
    // This is the same field, index 0 of kSub, that Target puts in the title and Rename changes.
    entry.SetFieldTableId(kConsultation);
    entry.SetFieldSubTableId(kSub);
    entry.SetFieldSubTableIndex(Index(0));
    entry.SetFieldType(Configuration::TextFieldType);
    entry.SetDisplayOrder(Int32(0));
    entry.Save(true);

    CW::SelectorSelection::Data_t selection;
    selection.targetKind = CW::SelectorSelection::Data_t::VIEW_TARGET;
    selection.targetId = view.GetConfigurableWindowWindowEntryID();
    selection.readOnlyMode = CW::SelectorSelection::Data_t::INHERITED_MODE;
    ConfigurableWindowSelectorAccess selector;
    selector.SetWindowId(window);
    selector.SetSelectorType(CW::Selector::DEFAULT_SELECTOR_ID);
    // The selection that points at the view is serialised, then wrapped into the form the default
    // selector keeps as its data.
    selector.SetOnlineData(CW::DefaultSelector::WrapSelection(selection.Serialise()));
    selector.Save(true);

    ConfigurableWindowWindowTypeAccess type;
    type.SetWindowId(window);
    type.SetName(MyString("%s", name));
    type.SetIsForSearch(Bool(forSearch));
    type.SetMainTableId(kConsultation);
    type.SetDisplayOrder(Int32(displayOrder));
    type.SetSelectorType(CW::Selector::DEFAULT_SELECTOR_ID);
    type.SetSelectorId(selector.GetConfigurableWindowSelectorID());
    type.Save(true);
    return type.GetConfigurableWindowWindowTypeID();
}

CW::TargetWindow TargetWindowTest::Target(uint32_t type, const CW::WindowId& view)
{
    MyArray<CW::TargetWindow::Entry_t> title;
    // The trailing space separates the fixed text from the field that follows.
    title.AddElement(CW::TargetWindow::Entry_t::OfText(MyString("Consultation ")));
    title.AddElement(CW::TargetWindow::Entry_t::OfField(
        Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, kConsultation, kSub, Index(0))));
    return CW::TargetWindow(MyString("Cible"), kConsultation, false, false,
                            MyArray<CW::FieldSelector::AdditionalTableInfo_t>(), type, view, title);
}

CW::TargetWindow TargetWindowTest::SelectedTarget(uint32_t type, bool closeDisabled)
{
    CW::TargetWindow target = Target(type);
    CW::ViewConfigurator::ParameterValue_t value;
    value.flag = true;
    // Row 0 carries the selected flag and row 3 the disabled close button. The index is set anew
    // before the second call, so nothing rests on what the first leaves in it.
    uint32_t index = 0;
    target.SetParameter(index, value);
    value.flag = closeDisabled;
    index = 3;
    target.SetParameter(index, value);
    return target;
}

// The second callback stays empty even when `add` is given.
CW::TargetWindow::ShowStatus_t TargetWindowTest::Show(CW::TargetWindow& target, const DbId& displayed, DbId& result,
                                                      CW::TargetWindow::AddCallback_t add)
{
    return target.Show(result, parent, false, displayed, Links(), MyArray<CW::ConfigurableString::ParentTableInfo_t>(),
                       std::move(add), CW::TargetWindow::AddCallback_t(), Defaults(), false);
}

// A new accessor is built for each call, apart from the one an open window edits through, so a
// change not yet saved there does not pass for a stored one.
std::string TargetWindowTest::StoredName(const DbId& record)
{
    return NameOf(*std::make_unique<ConfigurableWindowDataAccess>(kConsultation, record, false));
}

}  // namespace targettest
