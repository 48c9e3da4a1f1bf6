// The selection dialog over a real search view (a probe entry reporting the selection), run
// modally for real and ended by its buttons or by the window's edit and new-record requests;
// the creation of a record through a target window; and the chooser of a new relation's parent.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TargetWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace targettest;
using CW::SelectionDialog;
using CW::TargetWindow;
using Presets = MyArray<SelectionDialog::DefaultSearchValue_t>;

// The search view inside the dialog may have buttons of its own, so only direct children count.
// The order found is kept: the tests compare it with the row and take the first and last button as
// its ends.
std::vector<wxButton*> Buttons(wxDialog* dialog)
{
    std::vector<wxButton*> own;
    for (wxButton* button : guitest::All<wxButton>(dialog))
        if (button->GetParent() == dialog)
            own.push_back(button);
    return own;
}

// Finds the button by its translated label, so callers pass the source text whatever the language.
// The event is sent to the button itself and climbs to the dialog as a real click would. It
// returns at once after that, since the click may have ended the dialog; a label that is not found
// fails the test.
void Click(wxDialog* dialog, const char* label)
{
    for (wxButton* button : Buttons(dialog)) {
        if (button->GetLabel().ToStdString() == TranslatedString(label).GetCString()) {
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            button->ProcessWindowEvent(click);
            return;
        }
    }
    ADD_FAILURE() << "no button " << label;
}

// For the selection dialog only: the result of the cast is used directly. It gives access to the
// hosted view's window, whose edit and new-record requests can also end the dialog.
CW::ConfigurableWindow& WindowOf(wxDialog* dialog)
{
    return *dynamic_cast<SelectionDialog*>(dialog)->GetConfigurableWindow();
}

// Plain numbers make the special answers easy to compare: -1 stands for a new record, -2 for the
// invalid id, and stored records have positive ones.
std::vector<int32_t> Ids(const MyArray<DbId>& ids)
{
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < ids.GetSize(); ++i)
        out.push_back(ids.GetElement(i).GetLocalId());
    return out;
}

class SelectionDialogTest : public TargetWindowTest {
protected:
    // The chooser is static state of TableRelation, which ParentChooserTest installs. It is taken
    // out after every test here, so none depends on which one ran before it.
    void TearDown() override
    {
        TableRelation::SetParentChooser(nullptr);
        TargetWindowTest::TearDown();
    }
    // The form of Select without a target window: a new-record request is then always handed back
    // to the caller as an id of -1.
    bool SelectWithPresets(MyArray<DbId>& result, bool canDissociate = true, const Presets& presets = Presets(),
                           const SelectionDialog::FilteringData& filter = SelectionDialog::FilteringData())
    {
        return SelectionDialog::Select(parent, kSearchType, MyString("Choisir"), result, canDissociate, presets,
                                       filter);
    }
    // The form with a target window, in which a new-record request can create the record on the
    // spot. The links are the parents that the new record is to get.
    bool SelectWithTarget(MyArray<DbId>& result, TargetWindow& target, const Links& links = Links())
    {
        return SelectionDialog::Select(parent, kSearchType, MyString("Choisir"), result, true, target, links,
                                       MyArray<CW::ConfigurableString::ParentTableInfo_t>(),
                                       SelectionDialog::FilteringData());
    }
    // A result list holding only the practice's id, to see whether it was replaced.
    MyArray<DbId> Untouched() const
    {
        // The practice is not selected in any of these tests, so finding it afterwards means that
        // the dialog left the list alone.
        MyArray<DbId> ids;
        ids.AddElement(records.practice);
        return ids;
    }
};

TEST_F(SelectionDialogTest, TheDialogHostsTheSearchViewOverItsButtons)
{
    for (bool canDissociate : {true, false}) {
        MyArray<DbId> result;
        ModalScript script;
        // Runs while the dialog is up, so what concerns its windows has to be checked in here. By
        // the time Select returns the dialog has ended.
        script.Run([&](wxDialog* dialog) {
            auto* selection = dynamic_cast<SelectionDialog*>(dialog);
            EXPECT_NE(selection, nullptr);
            EXPECT_EQ(dialog->GetTitle().ToStdString(), "Choisir");
            EXPECT_EQ(S(selection->GetConfigurationName()), "SelectionDialog41");
            // Tab traversal is masked out, so the comparison covers the rest of the style whether
            // or not that flag is set.
            EXPECT_EQ(dialog->GetWindowStyleFlag() & ~wxTAB_TRAVERSAL, 0x20000040);
            std::vector<std::string> labels;
            for (wxButton* button : Buttons(dialog))
                labels.push_back(button->GetLabel().ToStdString());
            std::vector<std::string> expected{S(TranslatedString("OK")), S(TranslatedString("Annuler"))};
            // "Aucun" stands for dropping the present link, so it is offered only where the caller
            // allows dissociation, and then comes last.
            if (canDissociate)
                expected.push_back(S(TranslatedString("Aucun")));
            EXPECT_EQ(labels, expected);
            // The row is centred under the view, which fills the width above it.
            EXPECT_TRUE(guitest::WaitUntil([&] { return dialog->GetClientSize().GetWidth() > 0; }));
            // Positions mean something only once the dialog has been laid out, hence the wait for
            // a client width before reading them.
            const wxRect view = selection->GetConfigurableWindow()->GetRect();
            const wxRect first = Buttons(dialog).front()->GetRect();
            const wxRect last = Buttons(dialog).back()->GetRect();
            EXPECT_EQ(view.GetWidth(), dialog->GetClientSize().GetWidth());
            EXPECT_GE(first.GetTop(), view.GetBottom());
            // Compares the middle of the whole row with the middle of the dialog. In a dialog 600
            // wide, a row from 200 to 399 has its middle at 299 against 300, well within the 6
            // pixels left for borders and rounding.
            EXPECT_NEAR((first.GetLeft() + last.GetRight()) / 2, dialog->GetClientSize().GetWidth() / 2, 6);
            if (canDissociate)
                guitest::SaveScreenshot(*selection->GetConfigurableWindow(), *dialog, "selection-dialog.png");
            // Ends the modal run; until some button or request does so, Select does not return.
            Click(dialog, "Annuler");
        });
        EXPECT_FALSE(SelectWithPresets(result, canDissociate));
    }
}

TEST_F(SelectionDialogTest, PresetsAndFilterReachTheView)
{
    Presets presets;
    for (const char* value : {"Dupont", "Martin"}) {
        SelectionDialog::DefaultSearchValue_t preset;
        // The place comes from the size before the preset is added, so "Dupont" gets text field 0
        // and "Martin" field 1. These are the numbers the probe reports below.
        preset.field = Configuration::FieldEntry_t(RelationPath(), Configuration::TextFieldType, kConsultation, kSub,
                                                   Index(presets.GetSize()));
        preset.value = Buffer(MyString("%s", value));
        presets.AddElement(preset);
    }
    SelectionDialog::FilteringData filter;
    // The other members are filled in as well, but this flag decides whether the filter is passed
    // on at all.
    filter.isActive = true;
    filter.tableId = kConsultation;
    filter.sourceTableId = kPatient;
    filter.relationPath = kToPatient;
    filter.entryId = records.patient;
    MyArray<DbId> result;
    {
        ModalScript script;
        script.Run([](wxDialog* dialog) { Click(dialog, "Annuler"); });
        // The answer does not matter here; what counts is what the probe entry heard before the
        // dialog was cancelled.
        SelectWithPresets(result, false, presets, filter);
    }
    // The filter at construction, the presets before the dialog shows, in order.
    EXPECT_EQ(Probe().heard, (std::vector<std::string>{"filter 3:2:1:" + std::to_string(records.patient.GetLocalId()),
                                                        "preset 0:Dupont", "preset 1:Martin"}));

    // An inactive filter goes nowhere.
    Probe().heard.clear();
    {
        ModalScript script;
        script.Run([](wxDialog* dialog) { Click(dialog, "Annuler"); });
        // Relies on the default arguments, no presets and a filter that is not active, so the
        // probe must hear nothing.
        SelectWithPresets(result);
    }
    EXPECT_TRUE(Probe().heard.empty());
}

TEST_F(SelectionDialogTest, HowTheDialogEndsWithPresets)
{
    const DbId other = StoredRecord(kConsultation, "Visite 2");
    const int32_t first = records.consultation.GetLocalId();
    // The returned flag and the list have to be read together. "Aucun" answers true with the
    // invalid id -2, which tells the caller to unlink, and a new-record request answers true with
    // -1. Both "Annuler" and OK with nothing selected answer false, but only OK empties the list.
    const struct {
        const char* name;
        std::vector<DbId> selection;
        std::function<void(wxDialog*)> end;
        bool chosen;
        std::vector<int32_t> result;
    } cases[] = {
        {"OK with two selected", {records.consultation, other}, [](wxDialog* d) { Click(d, "OK"); }, true,
         {first, other.GetLocalId()}},
        {"OK with nothing selected empties the result", {}, [](wxDialog* d) { Click(d, "OK"); }, false, {}},
        {"Annuler leaves the result", {records.consultation}, [](wxDialog* d) { Click(d, "Annuler"); }, false,
         {records.practice.GetLocalId()}},
        {"Aucun", {records.consultation}, [](wxDialog* d) { Click(d, "Aucun"); }, true, {-2}},
        {"an edit request with ids", {},
         [&](wxDialog* d) {
             // The view has no selection in this case, so the id in the answer can only come from
             // the edit request itself.
             CW::ConfigurableWindow::EditData_t edit;
             edit.ids.AddElement(other);
             WindowOf(d).TriggerEditCallbacks(edit);
         },
         true, {other.GetLocalId()}},
        {"an empty edit request cancels", {},
         [](wxDialog* d) { WindowOf(d).TriggerEditCallbacks(CW::ConfigurableWindow::EditData_t()); }, false,
         {records.practice.GetLocalId()}},
        {"a new-record request", {}, [](wxDialog* d) { WindowOf(d).TriggerNewCallbacks(); }, true, {-1}},
    };
    for (const auto& c : cases) {
        // The probe reports this as the view's selection, so it has to be set before the dialog
        // opens.
        Probe().selection = c.selection;
        // A new list for each case, as some endings replace the content and others must leave it.
        MyArray<DbId> result = Untouched();
        ModalScript script;
        script.Run(c.end);
        EXPECT_EQ(SelectWithPresets(result), c.chosen) << c.name;
        EXPECT_EQ(Ids(result), c.result) << c.name;
    }
}

TEST_F(SelectionDialogTest, HowTheDialogEndsWithATarget)
{
    // Without a usable target: OK with nothing leaves the result, a new-record request hands
    // the creation back to the caller.
    TargetWindow unselected = Target();
    MyArray<DbId> result = Untouched();
    {
        ModalScript script;
        script.Run([](wxDialog* d) { Click(d, "OK"); });
        EXPECT_FALSE(SelectWithTarget(result, unselected));
    }
    // Differs from the form with presets, where the same OK with nothing selected empties the
    // list.
    EXPECT_EQ(Ids(result), std::vector<int32_t>{records.practice.GetLocalId()});
    {
        ModalScript script;
        script.Run([](wxDialog* d) { WindowOf(d).TriggerNewCallbacks(); });
        // True here does not mean that a record exists: the -1 tells the caller to create it.
        EXPECT_TRUE(SelectWithTarget(result, unselected));
    }
    EXPECT_EQ(Ids(result), std::vector<int32_t>{-1});

    // A selected target opens on a new record: the added record is the answer; a cancelled
    // target leaves one invalid id and false.
    TargetWindow target = SelectedTarget(TargetWindow::DIALOG_TYPE);
    Links links;
    // Each entry gives the path from the consultation to its parent, the parent's table and the
    // parent record. The new consultation gets a patient and a doctor this way.
    links.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
    links.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, records.doctor});
    for (bool add : {true, false}) {
        // The steps follow the order in which the dialogs open: first the selection, which is
        // asked for a new record, then the target's own dialog on that record.
        ModalScript script;
        script.Run([](wxDialog* d) { WindowOf(d).TriggerNewCallbacks(); }).Run([add](wxDialog* d) {
            // The name is typed in both rounds, so the cancelled one shows that an edited but
            // unsaved record is not returned.
            Rename(HostOf(d), "Ajoutee");
            HostOf(d).HandleId(add ? wxID_OK : wxID_CANCEL);
        });
        result = Untouched();
        EXPECT_EQ(SelectWithTarget(result, target, links), add) << add;
        // Both outcomes leave exactly one id, and the elements read below depend on it.
        ASSERT_EQ(result.GetSize(), 1u) << add;
        if (add) {
            EXPECT_GT(result.GetElement(0).GetLocalId(), 0);
            EXPECT_EQ(StoredName(result.GetElement(0)), "Ajoutee");
        } else {
            // The invalid id replaces the caller's former content, so after false the list must
            // not be read as an unchanged selection.
            EXPECT_EQ(result.GetElement(0).GetLocalId(), -2);
        }
    }

    // Mended: a frame target got the add callback, which wrote into a result long gone once
    // the frame saved; now nothing is added to the answer.
    TargetWindow frameTarget = SelectedTarget(TargetWindow::FRAME_TYPE);
    {
        ModalScript script;
        script.Run([](wxDialog* d) { WindowOf(d).TriggerNewCallbacks(); });
        // Allocated on its own so that it can be deleted while the frame is still open, as happens
        // when a caller's local list goes out of scope.
        auto* doomed = new MyArray<DbId>(Untouched());
        // A frame is not modal: Select returns while the record is still being edited, so there is
        // no id to give yet and the answer is false.
        EXPECT_FALSE(SelectWithTarget(*doomed, frameTarget, links));
        EXPECT_EQ(Ids(*doomed), std::vector<int32_t>{-2});
        delete doomed;
    }
    // The frame outlives the selection and is not returned by it, so it is looked up among the
    // top-level windows.
    TargetWindow::Frame* frame = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* open = dynamic_cast<TargetWindow::Frame*>(window))
            frame = open;
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Par le cadre");
    // Saves after the list is gone. Nothing tied to the answer may run at this point, or it would
    // write into freed memory.
    EXPECT_TRUE(frame->GetConfigurableWindow()->Save(false));
    // The record itself is still stored; it is just no longer part of the selection's answer.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Par le cadre'"), "1");
}

// --- the parent chooser of new relations ------------------------------------------------------

class ParentChooserTest : public SelectionDialogTest {
protected:
    // The chooser is installed after the base set-up. The record stored in the outside table is
    // what makes a new 1 -> * relation towards it need a parent, since an empty destination would
    // have nothing to link.
    void SetUp() override
    {
        SelectionDialogTest::SetUp();
        SelectionDialog::InstallParentChooser();
        outside = StoredRecord(kOutside, "Dehors");
    }
    // A 1 -> * relation from `from` to the table outside, whose one record needs a parent.
    static TableRelation::Dependency_t ToOutside(const CW::TableId& from)
    {
        // The relation id given here is just a 0; the tests use the one AddDependency returns.
        // `from` is the side that must supply the parent and the outside table is the side with
        // the existing record.
        return TableRelation::Dependency_t{MyString("vers"), MyString("depuis"), CW::RelationId::From(0),
                                           DbId(DbId::NEW_ID), TableRelation::OneToMany, from, kOutside};
    }
    // The refusal's description, or "" when the relation was added.
    static std::string Refusal(const CW::TableId& from)
    {
        // Only the registry's own refusal is turned into a text. Any other exception passes
        // through and fails the test.
        try {
            TableRelation::AddDependency(ToOutside(from));
        } catch (const TableRelation::InvalidDependancy& e) {
            return S(e.GetDescription());
        }
        return "";
    }
    // Meant for ModalScript's Answer: it returns the code the choice dialog is to end with and
    // does not end it itself. A negative index cancels. The offered entries are gathered before
    // that, so they can be examined in either case.
    static int Chosen(wxDialog* dialog, int index, std::vector<std::string>* offered = nullptr)
    {
        auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog);
        EXPECT_NE(choice, nullptr);
        if (choice == nullptr)
            return wxID_CANCEL;
        if (offered != nullptr)
            for (wxListBox* list : guitest::All<wxListBox>(dialog))
                for (unsigned i = 0; i < list->GetCount(); ++i)
                    offered->push_back(list->GetString(i).ToStdString());
        if (index < 0)
            return wxID_CANCEL;
        choice->SetSelection(index);
        return wxID_OK;
    }

    DbId outside;
    // The refusal a caller sees whether no chooser helped, no window was on offer or the user
    // backed out. The tests compare the whole text, so the cause cannot be told apart by it.
    const std::string refused = S(TranslatedString(
        "Vous ne pouvez pas ajouter de relation de type 1->* si des entrees de la table de destination existent deja !"));
};

TEST_F(ParentChooserTest, AChosenParentGetsTheExistingRecords)
{
    // Set before the relation is added, because the selection dialog opens inside AddDependency
    // and OK reads the probe's selection there.
    Probe().selection = {records.consultation};
    std::vector<std::string> offered;
    std::string selectionTitle;
    CW::RelationId relation;
    {
        ModalScript script;
        // Two dialogs follow each other: the choice of a search window, answered with its first
        // entry, then the selection run in that window. The title is copied out as text because
        // the dialog is gone when it is compared.
        script.Answer([&](wxDialog* d) { return Chosen(d, 0, &offered); }).Run([&](wxDialog* d) {
            selectionTitle = d->GetTitle().ToStdString();
            Click(d, "OK");
        });
        relation = TableRelation::AddDependency(ToOutside(kConsultation));
        EXPECT_EQ(script.captions.front(), S(TranslatedString("Ajout d'une relation")));
    }
    // One entry only: among the fixture's windows, a single search window lists the consultations.
    EXPECT_EQ(offered, std::vector<std::string>{"Recherche"});
    EXPECT_EQ(selectionTitle, S(TranslatedString("Selection du parent des entrees existantes")));
    const auto links = ConfigurableWindowRelationDataAccess::GetAll(relation);
    ASSERT_EQ(links.GetSize(), 1u);
    // The links name their records by the synchronised identity: complete the local one.
    DbId from = links.GetElement(0).Table1;
    DbId to = links.GetElement(0).Table2;
    ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(from);
    ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(to);
    // The direction matters as much as the pair: the chosen consultation is the first side, the
    // parent, and the record that already existed is the second.
    EXPECT_EQ(from.GetId(), records.consultation.GetLocalId());
    EXPECT_EQ(to.GetId(), outside.GetLocalId());
}

TEST_F(ParentChooserTest, EveryCancelIsTheRegistrysRefusal)
{
    // The choice of search window cancelled.
    {
        ModalScript script;
        script.Answer([](wxDialog* d) { return Chosen(d, -1); });
        EXPECT_EQ(Refusal(kConsultation), refused);
    }
    // No search window of the doctors: nothing to choose, nothing shown.
    {
        // Distinguishes this refusal from a cancelled choice: the text is the same, but here no
        // dialog may appear at all.
        guitest::NoDialog none;
        EXPECT_EQ(Refusal(kDoctor), refused);
    }
    // The selection cancelled, empty, or asking for a new record (mended: the links would
    // have pointed at no record).
    const std::function<void(wxDialog*)> ends[] = {
        [](wxDialog* d) { Click(d, "Annuler"); },
        [](wxDialog* d) { Click(d, "OK"); },
        [](wxDialog* d) { WindowOf(d).TriggerNewCallbacks(); },
    };
    // Each round chooses a search window first, so the refusal comes from the way the selection
    // ends. The new-record request is the delicate one: Select answers it with true and an id of
    // -1, which must not be taken for a parent.
    for (const auto& end : ends) {
        ModalScript script;
        script.Answer([](wxDialog* d) { return Chosen(d, 0); }).Run(end);
        EXPECT_EQ(Refusal(kConsultation), refused);
    }
    // Counted after all the refusals, so one link left behind by any of them would raise the
    // number.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowRelationData"), "3");  // the fixture's own links
}

}  // namespace
