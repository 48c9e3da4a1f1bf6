/*
 * Shows the partner as read-only text and changes it through a panel with an edit and a choose
 * button. The stored section supplies three target windows (selection, creation, edition), the
 * display string and a flag; OnLoadConfiguration reads them, builds the string and decides whether
 * the edit button stays. The string sends its text back through OnUpdateDisplayedField. A click
 * has the window's record stored first and then opens edition, selection or creation; a selected
 * record goes through Pick, while the other two windows leave the current target as it is.
 */
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryTxtBase.h"

#include <cstring>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/TopLevelWindow/SelectionDialog.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// Reads one target window and checks that its stored form was whole: the window's own reader
// resets a cut or damaged form without a word, which would leave the rest of the section read
// from the wrong place. Raises Buffer::InvalidIndex for such a form.
void ReadWholeTarget(const Buffer& source, TargetWindow& target)
{
    // The version is only peeked at: the position goes back to the start because Deserialise reads
    // the word itself.
    const uint32_t start = source.GetSeekPosition();
    uint32_t version = 0;
    source >> version;
    source.SetSeekPosition(start);
    target.Deserialise(source);
    const uint32_t consumed = source.GetSeekPosition() - start;
    // The target is written out again to learn how long its stored form should be and what it
    // should hold. If that gives 60 bytes, a current form must have consumed 60 and an older one
    // 59.
    Buffer again(100u);
    target.Serialise(again);
    // The older form lacks the close-button byte; both begin with their version word.
    const uint32_t expected = version == TargetWindow::OLD_VERSION ? again.GetSize() - 1 : again.GetSize();
    // The length tests precede memcmp, so the comparison cannot run past the source's end. It
    // skips the 4 bytes of the version word, which may differ between the forms: for an expected
    // length of 59 it compares 55 bytes.
    const bool whole = (version == TargetWindow::VERSION || version == TargetWindow::OLD_VERSION) &&
                       consumed == expected && start + consumed <= source.GetSize() &&
                       std::memcmp(source.GetDataPtr() + start + 4, again.GetDataPtr() + 4, expected - 4) == 0;
    // Raised as the type that ExtractParameters already catches for a damaged section, so both
    // cases end in the defaults.
    if (!whole)
        throw Buffer::InvalidIndex("ReadData", "invalid read size");
}

}  // namespace

// Serves the constructor and ExtractParameters alike, so an entry with an unusable section has the
// same targets as a newly built one. No window is assigned yet.
TargetWindow ZeroOrOneToXEntryTxtBase::DefaultTarget(const char* name, TableId table, bool forSearch)
{
    return TargetWindow(TranslatedString(name), table, forSearch, true, MyArray<FieldSelector::AdditionalTableInfo_t>(),
                        TargetWindow::DIALOG_TYPE, Configuration::INVALID_WINDOW_ID, StringEntries_t());
}

ZeroOrOneToXEntryTxtBase::ZeroOrOneToXEntryTxtBase(
    SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableId own, TableId target,
    TableLinkEntryType type, bool optional, bool fixed, const DbId& fixedId, bool keepEdit)
    : ZeroOrOneToXEntryBase(window, configurator, parent, row, own, target, type, optional, fixed, fixedId),
      wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_READONLY),
      selectionTarget(DefaultTarget("Selection", target, true)),
      creationTarget(DefaultTarget("Creation", target, false)),
      editionTarget(DefaultTarget("Edition", target, false)), canSelectIfExists(true), buttonPanel(nullptr),
      buttonSizer(nullptr), chooseButton(nullptr), editButton(nullptr), readOnly(false), keepEditButton(keepEdit)
{
    SetValue("N/A");
    // A fixed entry stops here, with the panel, the sizer and both buttons left null; the methods
    // that use them test for that.
    if (fixed)
        return;
    // The panel is a child of the parent's window and not of this text control, so it can be
    // destroyed before or after the entry.
    buttonPanel = new wxPanel(parent->GetWindowPtrForChildren());
    buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    editButton = new wxBitmapButton(buttonPanel, wxID_ANY,
                                    wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_BUTTON, wxSize(16, 16)));
    chooseButton = new wxButton(buttonPanel, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    buttonSizer->Add(editButton, 0, wxEXPAND | wxALL, 0);
    buttonSizer->Add(chooseButton, 0, wxALL, 0);
    buttonPanel->SetSizer(buttonSizer);
    // Both buttons share one handler, which tells them apart by the event's object.
    editButton->Bind(wxEVT_BUTTON, &ZeroOrOneToXEntryTxtBase::OnButtonClickedC, this);
    chooseButton->Bind(wxEVT_BUTTON, &ZeroOrOneToXEntryTxtBase::OnButtonClickedC, this);
    // The destructor goes through these references and not through the plain pointers, because
    // they read as null once a button has been destroyed.
    boundEdit = editButton;
    boundChoose = chooseButton;
}

ZeroOrOneToXEntryTxtBase::~ZeroOrOneToXEntryTxtBase()
{
    // The string tells its handler goodbye while the entry is whole.
    displayString.reset();
    // The buttons belong to the parent window, which may have destroyed them already; those
    // still there must not call the entry any more.
    for (wxWindow* button : {boundEdit.get(), boundChoose.get()})
        if (button != nullptr)
            button->Unbind(wxEVT_BUTTON, &ZeroOrOneToXEntryTxtBase::OnButtonClickedC, this);
}

wxWindow* ZeroOrOneToXEntryTxtBase::GetWindowPtrForParent()
{
    return fixedTarget ? nullptr : this;
}

wxWindow* ZeroOrOneToXEntryTxtBase::GetButtonPtr()
{
    return buttonPanel;
}

// Asks the sizer, which is where OnLoadConfiguration hides the button; false for a fixed entry,
// which has no sizer.
bool ZeroOrOneToXEntryTxtBase::IsEditButtonShown() const
{
    return buttonSizer != nullptr && buttonSizer->IsShown(editButton);
}

// --- stored section ------------------------------------------------------------------------------

void ZeroOrOneToXEntryTxtBase::ExtractParameters(TableId table, const Buffer& buffer, TargetWindow& selection,
                                                 TargetWindow& creation, TargetWindow& edition,
                                                 StringEntries_t& display, bool& canSelect)
{
    // The outputs get the defaults before anything is read, so an empty section, a foreign version
    // or an exception leaves a complete set and no values from an earlier load.
    TargetWindow readSelection = DefaultTarget("Selection", table, true);
    TargetWindow readCreation = DefaultTarget("Creation", table, false);
    TargetWindow readEdition = DefaultTarget("Edition", table, false);
    selection = readSelection;
    creation = readCreation;
    edition = readEdition;
    display = StringEntries_t();
    canSelect = true;
    if (buffer.GetRemainingReadSize() == 0)
        return;
    try {
        // Read into locals: a section cut anywhere leaves nothing half read.
        uint32_t version = 0;
        buffer >> version;
        if (version != CONFIGURATION_VERSION && version != OLD_CONFIGURATION_VERSION)
            return;
        StringEntries_t readDisplay;
        bool readFlag = true;
        // The order of these reads is the stored layout and must match WriteParameters: selection,
        // creation, display string, flag, edition.
        ReadWholeTarget(buffer, readSelection);
        ReadWholeTarget(buffer, readCreation);
        readDisplay.Deserialise(buffer);
        // The older version ends after the display string; its flag then stays true and its
        // edition target stays the default.
        if (version == CONFIGURATION_VERSION) {
            uint8_t flag = 0;
            buffer >> flag;
            readFlag = flag > 0;
            ReadWholeTarget(buffer, readEdition);
        }
        // Copied only after the last read has succeeded, so the five values come from one whole
        // section or are all defaults.
        selection = readSelection;
        creation = readCreation;
        edition = readEdition;
        display = readDisplay;
        canSelect = readFlag;
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
}

void ZeroOrOneToXEntryTxtBase::WriteParameters(Buffer& buffer, const TargetWindow& selection,
                                               const TargetWindow& creation, const TargetWindow& edition,
                                               const StringEntries_t& display, bool canSelect)
{
    // The current version is written whatever was loaded, so saving an entry read from the older
    // form stores it with its flag and edition target.
    buffer << CONFIGURATION_VERSION;
    selection.Serialise(buffer);
    creation.Serialise(buffer);
    display.Serialise(buffer);
    buffer << static_cast<uint8_t>(canSelect ? 1 : 0);
    edition.Serialise(buffer);
}

void ZeroOrOneToXEntryTxtBase::OnLoadConfiguration(const Buffer& buffer)
{
    ExtractParameters(targetTable, buffer, selectionTarget, creationTarget, editionTarget, displayConfiguration,
                      canSelectIfExists);
    // Follows the extraction, since the string is built from the display configuration just read.
    RebuildDisplayString();
    if (buttonPanel == nullptr)
        return;
    // The edit button is worth showing only when the choose button cannot do its work. With
    // canSelectIfExists true and a usable edition window there are two distinct actions and both
    // buttons stay; with it false, the choose button itself opens the edition of a linked partner.
    const bool editionUsable = editionTarget.IsSelected() && editionTarget.IsValid();
    if (!keepEditButton && !(canSelectIfExists && editionUsable))
        buttonSizer->Show(editButton, false);
    // Laid out again so that a hidden button leaves no gap in the panel.
    buttonPanel->Layout();
}

void ZeroOrOneToXEntryTxtBase::OnSaveConfiguration(Buffer& buffer)
{
    WriteParameters(buffer, selectionTarget, creationTarget, editionTarget, displayConfiguration, canSelectIfExists);
}

void ZeroOrOneToXEntryTxtBase::RebuildDisplayString()
{
    // The old string goes first, so that two strings never report to this entry at the same time.
    displayString.reset();
    ConfigurableWindow* owner = ownerWindow->GetConfigurableWindow();
    MyArray<TableId> parents;
    // The target table is declared as a parent for an optional link, and
    // OnChangeTargetWindowDisplay supplies the partner for it under the same condition. The two
    // must stay in step.
    if (optionalLink)
        parents.AddElement(targetTable);
    // The string takes a serialised copy of the configuration, so a later change of
    // displayConfiguration shows only after another rebuild. Without an owner window it gets no
    // data handler.
    displayString = std::make_unique<ConfigurableString>(
        ConfigurableStringConfiguration::SerialiseConfiguration(displayConfiguration), owner,
        owner != nullptr ? owner->GetDataHandlerHelper() : nullptr, parents,
        Callback<MyString>(this, &ZeroOrOneToXEntryTxtBase::OnUpdateDisplayedField));
}

// --- designer rows ------------------------------------------------------------------------------

void ZeroOrOneToXEntryTxtBase::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    if (fixedTarget)
        return;
    selectionTarget.AppendParameters(parameters);
    creationTarget.AppendParameters(parameters);
    editionTarget.AppendParameters(parameters);
    // The flag and then the string follow the rows of the three targets; OnSetParameter counts on
    // this order.
    parameters.AddElement(Row::Boolean(TranslatedString("Peut selectionner si exists : "), canSelectIfExists));
    MyArray<FieldSelector::AdditionalTableInfo_t> additional;
    if (optionalLink)
        additional.AddElement(FieldSelector::AdditionalTableInfo_t(MyString("Cible"), targetTable));
    parameters.AddElement(Row::ConfigurableString(TranslatedString("Valeur affichee"), displayConfiguration,
                                                  ownerWindow->GetMainTableId(), additional));
}

void ZeroOrOneToXEntryTxtBase::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    if (fixedTarget)
        return;
    // Each target handles its own rows and lowers the index past them, in the order in which the
    // rows were added. What remains is 0 for the flag and 1 for the display string.
    selectionTarget.SetParameter(index, value);
    creationTarget.SetParameter(index, value);
    editionTarget.SetParameter(index, value);
    if (index == 0) {
        canSelectIfExists = value.flag;
    } else if (index == 1) {
        displayConfiguration = value.stringEntries;
        RebuildDisplayString();
    }
    // Takes off this entry's own two rows: 5 leaves as 3 for the next owner. The values handled
    // here wrap, 0 to 4294967294 and 1 to 4294967295, so they match no later row.
    index -= 2;
}

// --- display ---------------------------------------------------------------------------------------

void ZeroOrOneToXEntryTxtBase::OnChangeTargetWindowDisplay(const DbId& target)
{
    // NEW_ID means that no partner has been found yet, so the text stays as it is.
    if (target == DbId::NEW_ID)
        return;
    MyArray<ConfigurableString::ParentTableInfo_t> parents;
    if (target == DbId::INVALID_ID) {
        if (displayString != nullptr) {
            // The string gets NEW_ID in place of the partner, so it does not keep showing fields
            // of the previous one.
            if (optionalLink)
                parents.AddElement({targetTable, DbId(DbId::NEW_ID)});
            displayString->Update(true, parents);
        }
        // Set after Update, which may deliver a text of its own through OnUpdateDisplayedField and
        // would otherwise overwrite "N/A".
        SetValue(wxString(TranslatedString("N/A")));
        return;
    }
    if (displayString != nullptr) {
        // Without an optional link no partner is passed, and the string is refreshed from the
        // window's own data handler.
        if (optionalLink)
            parents.AddElement({targetTable, target});
        displayString->Update(true, parents);
    }
}

void ZeroOrOneToXEntryTxtBase::OnUpdateDisplayedField(const MyString& text)
{
    SetValue(wxString(text));
}

void ZeroOrOneToXEntryTxtBase::CheckReadOnly(bool parentReadOnly)
{
    // The entry's own status wins over the parent's; only the inherited status follows it. Under a
    // read-only parent, READ_WRITE still gives false.
    switch (GetReadWriteStatus()) {
    case READ_WRITE_INHERITED: readOnly = parentReadOnly; break;
    case READ_ONLY: readOnly = true; break;
    case READ_WRITE: readOnly = false; break;
    default: break;
    }
    // While the edit button is hidden the choose button keeps its state, since it may then be the
    // only way to open the partner's edition. Choosing another partner is stopped in
    // OnButtonClicked.
    if (chooseButton != nullptr && editButton != nullptr && IsEditButtonShown())
        chooseButton->Enable(!readOnly);
}

// --- buttons ---------------------------------------------------------------------------------------

void ZeroOrOneToXEntryTxtBase::OnButtonClickedC(wxCommandEvent& event)
{
    if (viewConfigurator != nullptr)
        return;
    OnButtonClicked(editButton != nullptr && event.GetEventObject() == editButton);
}

void ZeroOrOneToXEntryTxtBase::OnButtonClicked(bool edit)
{
    if (viewConfigurator != nullptr)
        return;
    // The record has to exist before a partner can be linked to it; without an owner window, or
    // when the save is given up, no window opens.
    ConfigurableWindow* owner = ownerWindow->GetConfigurableWindow();
    // The record stored first, its failure reported as a save's (with the retry).
    if (owner == nullptr || !SaveTellingFailures(GetWindowPtrForParent(), [&] {
            return owner->EnsuresExists(GetHandledRelationPath(), ownTable, false);
        }))
        return;
    const bool linked = IsStored(currentTarget);
    const bool editionUsable = editionTarget.IsSelected() && editionTarget.IsValid();
    // The choose button counts as an edit when a partner is linked and canSelectIfExists is false.
    // An edit click without a partner, or without a usable edition window, does nothing and does
    // not go on to the selection.
    if (edit || (linked && !canSelectIfExists)) {
        if (linked && editionUsable)
            ShowEdition();
        return;
    }
    // Placed after the edition branch, so a read-only entry can still open its partner;
    // ShowEdition passes the read-only state on.
    if (readOnly)
        return;
    // Selection has precedence, and its dialog is given the creation target too. The creation
    // window is opened directly only when no selection window is usable.
    if (selectionTarget.IsSelected() && selectionTarget.IsValid()) {
        MyArray<DbId> chosen;
        if (!SelectionDialog::Select(GetWindowPtrForParent(), selectionTarget.GetView(),
                                     TranslatedString("Selection d'un element"), chosen, optionalLink, creationTarget,
                                     MyArray<TableRelation::LinkedTableInfo_t>(),
                                     MyArray<ConfigurableString::ParentTableInfo_t>(),
                                     SelectionDialog::FilteringData()))
            return;
        // A new record asked for while no creation window could make one: nothing was chosen.
        if (chosen.GetSize() == 0 || chosen.GetElement(0) == DbId::NEW_ID)
            return;
        // INVALID_ID is not held back by the test above, so a choice of no partner reaches Pick
        // like a record does and ends as "N/A".
        Pick(chosen.GetElement(0));
    } else if (creationTarget.IsSelected() && creationTarget.IsValid()) {
        ShowCreation();
    } else {
        wxMessageDialog box(GetWindowPtrForParent(),
                            wxString(TranslatedString(
                                "Aucune fenetre de recherche ou de creation n'est configuree pour ce champ !")),
                            wxString(TranslatedString("Selection d'un element")), wxOK);
        box.ShowModal();
    }
}

// Opens the current partner, which the caller has checked to be a stored record. `result` is not
// read afterwards, so currentTarget does not change here.
void ZeroOrOneToXEntryTxtBase::ShowEdition()
{
    DbId result(DbId::NEW_ID);
    editionTarget.Show(result, this, readOnly, currentTarget, MyArray<TableRelation::LinkedTableInfo_t>(),
                       MyArray<ConfigurableString::ParentTableInfo_t>(), TargetWindow::AddCallback_t(),
                       TargetWindow::AddCallback_t(), MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(),
                       false);
}

void ZeroOrOneToXEntryTxtBase::ShowCreation()
{
    // The new record is linked to the window's record through the entry's relation.
    TableRelation::LinkedTableInfo_t link;
    // A single step made of the relation and its direction: the flag is true when the relation's
    // to-table is the own table. For a relation from A to B, an entry whose own table is B passes
    // true and one whose own table is A passes false.
    link.path.AddElement(RelationPathStep_t(relation, TableRelation::GetDependencyToTable(relation) == ownTable));
    link.table = ownTable;
    // OnButtonClicked has already made sure that the window's record exists, so CurrentRecord
    // names a record the new one can be linked to.
    link.entry = ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(CurrentRecord());
    MyArray<TableRelation::LinkedTableInfo_t> links;
    links.AddElement(link);
    DbId result(DbId::NEW_ID);
    // NEW_ID asks the window for a new record, and the link goes along with the request. `result`
    // is not read afterwards, so this method does not itself make the new record the current
    // target.
    creationTarget.Show(result, this, readOnly, DbId(DbId::NEW_ID), links,
                        MyArray<ConfigurableString::ParentTableInfo_t>(), TargetWindow::AddCallback_t(),
                        TargetWindow::AddCallback_t(), MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(),
                        false);
}

}  // namespace ConfigurableWindow
