// The formatted text entry on the card table: showing a stored record writes nothing (the
// control raises its change event on loading), typing and the label's editor are written
// once, the editor only while the control is editable, defaults for new records only, no
// criterion in a search window, the own section, the designer's rows and default-value
// dialog, and the description texts.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/hyperlink.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/FormattedTextEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/CraftedPictures.h"
#include "tests/Utilities/wxWidgets/Widgets/ManyPictures.h"
#include "tests/Utilities/wxWidgets/Widgets/StoredRichText.h"

namespace {

using namespace entrytest;
using CW::FormattedTextEntry;
using CW::NormalGuiElement;

// Builds the type's own section: a 4-byte version word, a 4-byte mode, then the default text. The
// default goes in for the current version only, so Section(1, "abc", some other version) is 8
// bytes long and "abc" is dropped.
Buffer Section(int32_t mode, const MyString& defaultValue = MyString(),
               uint32_t version = FormattedTextEntry::VERSION)
{
    Buffer section(100u);
    section << version << mode;
    if (version == FormattedTextEntry::VERSION)
        defaultValue.Serialise(section);
    return section;
}

// Texts are turned into the stored form and back by scratch controls, so the tests hold no markup
// of their own and compare plain text wherever the exact form doesn't matter. Both helpers need
// `frame` to exist, since it is the scratch control's parent.
class FormattedTextEntryTest : public EntryTest {
protected:
    // The stored form of formatted text holding `text`, as a control writes it.
    MyString Formatted(const char* text)
    {
        auto* scratch = new RichTextControl(frame);
        scratch->WriteText(wxString::FromUTF8(text));
        // The form is copied out before Destroy(), after which the control can't be read.
        // Destroy() also takes the control off the frame, so that it isn't found among the
        // window's own controls.
        const MyString form = scratch->Get().ToString();
        scratch->Destroy();
        return form;
    }
    // The plain text that a stored form holds.
    std::string PlainText(const MyString& form)
    {
        auto* scratch = new RichTextControl(frame);
        scratch->Set(Buffer(form));
        const std::string text = scratch->GetValue().utf8_string();
        scratch->Destroy();
        return text;
    }
    // Reads the record the open window works on, unsaved typing included. What has reached the
    // database is read with StoredText instead, so a test can tell a change in the record from a
    // saved one.
    MyString RecordText() { return Record().GetTextEntries(kFormatted.Sub(), kFormatted.Index()); }
    DbId CardWithText(const MyString& form)
    {
        // The record is saved before any window opens on it, so the text reaches an entry as
        // stored data and not as something entered. The id is read after Save(), the access having
        // been made with NEW_ID.
        ConfigurableWindowDataAccess record(kCards, DbId(DbId::NEW_ID), false);
        record.SetTextEntries(form, kFormatted.Sub(), kFormatted.Index());
        record.Save(true, false);
        return record.GetConfigurableWindowData();
    }
    // Hands the link its event directly, without the pointer. ProcessEvent runs the handlers
    // before it returns, so an editor opened by the click is modal inside this call and callers
    // must have its answer ready. It returns void because ASSERT_NE needs that.
    static void ClickLabel(FormattedTextEntry& entry)
    {
        auto* link = dynamic_cast<wxHyperlinkCtrl*>(entry.GetLabelPtr());
        ASSERT_NE(link, nullptr);
        wxHyperlinkEvent event(link, link->GetId(), link->GetURL());
        link->GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(FormattedTextEntryTest, AStoredRecordIsShownWithoutBeingWrittenAndTypingIsWrittenOnce)
{
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", Section(0)));
    // The same type on the plain text field: one entry is expected below although two rows are
    // added.
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kName, Blob("sur texte", Section(0)));
    // A form the control reads but would write otherwise, as other versions may have left it:
    // a write-back on showing would change the record.
    const MyString hello("%s\n\n", Formatted("Bonjour").GetCString());
    // The two newlines added to the form are what the byte comparison after the reload relies on:
    // a form written again by the control would differ, even with the same plain text.
    const DbId stored = CardWithText(hello);
    ASSERT_NE(Open(kOrdinary, stored), nullptr);
    FormattedTextEntry* entry = Only<FormattedTextEntry>();
    ASSERT_NE(entry, nullptr) << "a text field takes no formatted entry";
    EXPECT_EQ(entry->GetValue(), "Bonjour");
    EXPECT_EQ(entry->GetMinSize().y, 50);
    EXPECT_EQ(entry->GetButtonPtr(), nullptr);
    auto* link = dynamic_cast<wxHyperlinkCtrl*>(entry->GetLabelPtr());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLabel(), "Formate");
    EXPECT_FALSE(Record().IsModified());
    // Loads the record into the entries again while the window is open, the second moment at which
    // the control's change event could be mistaken for typing.
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_FALSE(Record().IsModified()) << "a reload writes nothing either";
    EXPECT_TRUE(RecordText() == hello);

    entry->SetInsertionPointEnd();
    entry->WriteText(" tout le monde");
    EXPECT_TRUE(Record().IsModified());
    EXPECT_EQ(PlainText(RecordText()), "Bonjour tout le monde");
    EXPECT_EQ(entry->GetInsertionPoint(), entry->GetLastPosition()) << "the typing entry is not reloaded";
    // `link` was fetched before the renaming, so this also checks that the existing label control
    // is changed in place.
    entry->OnNameChanged(MyString("Resume"));
    EXPECT_EQ(link->GetLabel(), "Resume");
    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(PlainText(MyString(StoredText(kFormatted, stored).c_str())), "Bonjour tout le monde");
    dialoganswers::Screenshot(frame, "formatted-text-entry");
}

// Stored texts holding a picture that the toolkit's readers crash on or take minutes over, as
// another client, a synchronisation or a restore may leave them, and a large sound photo: the
// window opens at once and answers a real key while the picture decodes away from it, the
// picture comes or is refused, memory stays bounded and nothing is written back.
TEST_F(FormattedTextEntryTest, StoredPicturesLeaveTheWindowAnsweringKeys)
{
    // The key is typed into this ordinary text entry, beside the one holding the picture, so an
    // answer shows that the window as a whole is free and not just the picture's control.
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("nom"));
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", Section(0)));
    std::vector<storedrichtext::Picture_t> pictures = storedrichtext::CrashPictures();
    pictures.push_back({"a sound PNG of 4000 x 3000", storedrichtext::SoundPng(4000, 3000), wxBITMAP_TYPE_PNG, true});
    for (const storedrichtext::Picture_t& spelt : storedrichtext::OtherSpellings())
        pictures.push_back(spelt);
    // The first window pays for what every window shares (the reader started).
    ASSERT_NE(Open(kOrdinary, CardWithText(Formatted("Bonjour"))), nullptr);
    for (const storedrichtext::Picture_t& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const std::string form = storedrichtext::Form(picture);
        // The length is passed along with the bytes, as the stored text is compared with the whole
        // of `form` at the end of the turn.
        const DbId stored = CardWithText(MyString::OfBytes(form.data(), static_cast<uint32_t>(form.size())));
        // Declared outside the measured lambda because the checks after it need the picture. It
        // points into the entry's buffer, so it may be used only until Close().
        RichTextPicture* shown = nullptr;
        const craftedpictures::Cost_t cost = craftedpictures::Measure([&] {
            ASSERT_NE(Open(kOrdinary, stored), nullptr);
            FormattedTextEntry* entry = Only<FormattedTextEntry>();
            wxTextCtrl* name = Only<CW::TextEntry>();
            ASSERT_NE(entry, nullptr);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(entry->GetValue().Left(5), "avant");
            // The buffer's children are paragraphs and the pictures are among a paragraph's
            // children, hence two levels. The first picture met is kept, and a child that isn't a
            // paragraph gives an empty inner loop.
            for (auto node = entry->GetBuffer().GetChildren().GetFirst(); node; node = node->GetNext()) {
                auto* paragraph = dynamic_cast<wxRichTextParagraph*>(node->GetData());
                for (auto child = paragraph ? paragraph->GetChildren().GetFirst() : nullptr; child;
                     child = child->GetNext())
                    shown = shown ? shown : dynamic_cast<RichTextPicture*>(child->GetData());
            }
            ASSERT_NE(shown, nullptr);
            // Bare Xvfb has no window manager: the keyboard goes where the pointer is.
            wxUIActionSimulator keys;
            keys.MouseMove(name->GetScreenRect().GetPosition() + wxPoint(5, 5));
            name->SetFocus();
            // The key must wait for the focus to arrive: sent earlier, it could go to another
            // control and the test would fail for a reason that has nothing to do with decoding.
            ASSERT_TRUE(guitest::WaitUntil([&] { return wxWindow::FindFocus() == name; }));
            keys.Char('k');
            // The window answers within a few ms; 500 ms holds on a loaded test machine.
            EXPECT_TRUE(guitest::WaitUntil([&] { return name->GetValue().EndsWith("k"); },
                                           std::chrono::milliseconds(500)))
                << name->GetValue();
            // Either outcome ends the wait, so a wrong one is reported at once by the check on
            // picture.shown below and doesn't use up the 60 seconds.
            EXPECT_TRUE(guitest::WaitUntil([&] { return shown->HasPicture() || shown->IsRefused(); },
                                           std::chrono::milliseconds(60000)));
        });
        // An ASSERT inside the lambda leaves the lambda only. Without this second check the test
        // would go on and dereference a null picture.
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->HasPicture(), picture.shown);
        // A sound picture's decoding allocates and frees row after row, which a sanitized
        // build keeps in quarantine: its bound holds where memory says something.
        const int64_t bound = picture.shown && picture.imageType == wxBITMAP_TYPE_PNG && craftedpictures::Sanitized()
                                  ? 0
                                  : 100ll << 20;
        craftedpictures::ExpectBounded(cost, {picture.name, picture.bytes, {bound, 0}});
        // Closing first lets the comparison see anything written while the window closes. `shown`
        // must not be used from here on.
        Close();
        EXPECT_EQ(StoredText(kFormatted, stored), form) << "the picture is stored as it was";
    }
}

// A stored text of many small pictures in the entry: a key typed into it while the pictures
// come is answered at once, and each picture comes at its size.
TEST_F(FormattedTextEntryTest, AKeyTypedWhileManyPicturesComeIsAnswered)
{
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", Section(0)));
    for (const int count : storedrichtext::MANY_PICTURES) {
        SCOPED_TRACE(count);
        const std::string form = storedrichtext::ManyPictures(count);
        ASSERT_NE(Open(kOrdinary, CardWithText(MyString::OfBytes(form.data(), static_cast<uint32_t>(form.size())))),
                  nullptr);
        FormattedTextEntry* entry = Only<FormattedTextEntry>();
        ASSERT_NE(entry, nullptr);
        // With the caret at 0 the key becomes the first character, which is what the StartsWith
        // condition below looks for. The entry holding the pictures is also the one typed into.
        entry->SetInsertionPoint(0);
        storedrichtext::ExpectAKeyAnsweredWhilePicturesCome(*entry, count, *entry, 'k', [&] {
            return entry->GetValue().StartsWith("k");
        });
        Close();
    }
}

TEST_F(FormattedTextEntryTest, TheLabelOpensTheEditorOnlyWhileTheControlIsEditable)
{
    const char* const names[] = {"suit la fenetre", "lecture seule", "modifiable"};
    // In the same order as `names` and as the `editable` columns below; the three arrays are read
    // with one index.
    const uint32_t statuses[] = {CW::Element::READ_WRITE_INHERITED, CW::Element::READ_ONLY, CW::Element::READ_WRITE};
    for (uint32_t i = 0; i < 3; ++i)
        AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob(names[i], Section(0), statuses[i]));
    const DbId stored = CardWithText(Formatted("Bonjour"));
    // An inheriting entry follows the window (false, then true), a read-only one never takes
    // edits, and a read-write one does even in a read-only window. The writable window must stay
    // last: the editor steps after the loop use the window it leaves open, and its first entry is
    // the inheriting one.
    const struct {
        bool windowReadOnly;
        bool editable[3];
    } cases[] = {{true, {false, false, true}}, {false, {true, false, true}}};
    for (const auto& c : cases) {
        // The read-only state is given to the frame when it is built, so each case needs a new
        // frame. The window is closed before its host is deleted.
        Close();
        delete frame;
        frame = new HostFrame(c.windowReadOnly);
        frame->SetSize(wxSize(800, 900));
        ASSERT_NE(Open(kOrdinary, stored), nullptr);
        const std::vector<FormattedTextEntry*> entries = All<FormattedTextEntry>();
        ASSERT_EQ(entries.size(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            FormattedTextEntry& entry = *entries[i];
            const std::string what = std::string(names[i]) + (c.windowReadOnly ? ", fenetre en lecture seule" : "");
            EXPECT_EQ(entry.IsEditable(), c.editable[i]) << what;
            EXPECT_TRUE(entry.IsEnabled()) << what << ": editability, not the enabled state";
            EXPECT_TRUE(entry.GetLabelPtr()->IsEnabled()) << what;
            // A click on an editable entry would open the modal editor, for which no answer is
            // prepared in this loop.
            if (c.editable[i])
                continue;
            dialoganswers::CountModals modals;
            ClickLabel(entry);
            EXPECT_EQ(modals.count, 0) << what;
        }
        EXPECT_FALSE(Record().IsModified());
    }

    // The editor closed without a change writes nothing; a change is written, and reaches the
    // other entries of the field.
    FormattedTextEntry& entry = *All<FormattedTextEntry>().front();
    std::string title;
    // The title is only noted inside the dialog and checked after it has closed. The value
    // returned by the function is the button the dialog ends with.
    wxTEST_DIALOG(ClickLabel(entry), dialoganswers::Drive<RegisteringDialog>([&](RegisteringDialog* dialog) {
                      title = dialog->GetTitle().utf8_string();
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(title, "Edition de suit la fenetre");
    EXPECT_FALSE(Record().IsModified());
    // OK alone isn't enough to write: text is typed first, at the end, so "Bonjour" becomes
    // "Bonjour a tous". The checks then follow it to the clicked entry, to the record and to the
    // last entry, which shows the same field.
    wxTEST_DIALOG(ClickLabel(entry), dialoganswers::Drive<RegisteringDialog>([](RegisteringDialog* dialog) {
                      for (RichTextControl* editor : guitest::All<RichTextControl>(dialog)) {
                          editor->SetInsertionPointEnd();
                          editor->WriteText(" a tous");
                      }
                      return wxID_OK;
                  }));
    EXPECT_EQ(entry.GetValue(), "Bonjour a tous");
    EXPECT_EQ(PlainText(RecordText()), "Bonjour a tous");
    EXPECT_EQ(All<FormattedTextEntry>().back()->GetValue(), "Bonjour a tous");
}

TEST_F(FormattedTextEntryTest, TheDefaultGoesIntoNewRecordsOnlyAndNeverOverAnEnteredValue)
{
    const MyString preset = Formatted("Par defaut");
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", Section(1, preset)));
    ASSERT_NE(Open(kOrdinary, DbId(DbId::NEW_ID)), nullptr);
    FormattedTextEntry* entry = Only<FormattedTextEntry>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetValue(), "Par defaut");
    EXPECT_EQ(PlainText(RecordText()), "Par defaut");
    EXPECT_FALSE(Record().IsModified()) << "the default alone is no change";

    entry->SetInsertionPointEnd();
    entry->WriteText(" et plus");
    // A reload after typing is where the default could be put in a second time. The entry is
    // fetched anew afterwards, and must still hold "Par defaut et plus".
    opened->GetSelectedEntryWindow()->OnTriggerChangeEntry(CW::RelationPath(), kCards);
    EXPECT_EQ(Only<FormattedTextEntry>()->GetValue(), "Par defaut et plus");
    EXPECT_TRUE(Record().IsModified());
    ASSERT_TRUE(opened->Save(false));
    // The record was opened with NEW_ID, so its id is taken from the access after the save.
    EXPECT_EQ(PlainText(MyString(StoredText(kFormatted, Record().GetConfigurableWindowData()).c_str())),
              "Par defaut et plus");

    // A stored record keeps its empty field; asking for the defaults writes them.
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    // The pointer from the first window is no longer good once another has been opened, so it is
    // fetched again.
    entry = Only<FormattedTextEntry>();
    EXPECT_EQ(entry->GetValue(), "");
    EXPECT_TRUE(RecordText().IsEmpty());
    EXPECT_FALSE(Record().IsModified());
    entry->ForceDefaultValues();
    // Compared as the stored form and not as plain text: the configured default must reach the
    // record unchanged, without being rewritten by the control.
    EXPECT_EQ(RecordText(), preset);
    EXPECT_EQ(entry->GetValue(), "Par defaut");
}

TEST_F(FormattedTextEntryTest, AnUnreadableStoredTextOrDefaultShowsNothingAndTheWindowStillBuilds)
{
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", Section(0)));
    // The second entry shares the field but has a default that is no stored form. It must neither
    // show that default nor put it into a new record.
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted,
             Blob("mauvais defaut", Section(0, MyString("pas une forme"))));
    const DbId damaged = CardWithText(MyString("<richtext><pas fini"));
    // The new record comes last because the check after the loop reads the record of the window
    // still open. With the order reversed it would read the damaged card's text.
    for (const DbId& record : {damaged, DbId(DbId::NEW_ID)}) {
        ASSERT_NE(Open(kOrdinary, record), nullptr);
        const std::vector<FormattedTextEntry*> entries = All<FormattedTextEntry>();
        ASSERT_EQ(entries.size(), 2u);
        for (FormattedTextEntry* entry : entries)
            EXPECT_EQ(entry->GetValue(), "") << S(entry->GetName());
        EXPECT_FALSE(Record().IsModified());
    }
    EXPECT_TRUE(RecordText().IsEmpty()) << "no default for a new record";
    Close();
    // The damaged text must still be in the database after two windows have opened and closed:
    // being unable to show it is no reason to empty it.
    EXPECT_EQ(StoredText(kFormatted, damaged), "<richtext><pas fini");
}

TEST_F(FormattedTextEntryTest, ASearchWindowHoldingOneGetsNoCriterionFromIt)
{
    AddEntry(kSearch, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", Section(0)));
    AddEntry(kSearch, NormalGuiElement::TextType, kName, Blob("nom", Buffer(100u)));
    ASSERT_NE(Open(kSearch, DbId(DbId::NEW_ID)), nullptr);
    FormattedTextEntry* entry = Only<FormattedTextEntry>();
    ASSERT_NE(entry, nullptr);
    entry->WriteText("Bonjour");
    Buffer value(100u);
    // The preset value arrives as a serialised string, so the form is serialised into the buffer
    // first. It replaces "Bonjour", typed just before, and doesn't append to it.
    Formatted("Bonsoir").Serialise(value);
    entry->OnSetDefaultSearchParameterValue(value);
    EXPECT_EQ(entry->GetValue(), "Bonsoir");
    Buffer plain(100u);
    MyString("pas une forme").Serialise(plain);
    entry->OnSetDefaultSearchParameterValue(plain);
    EXPECT_EQ(entry->GetValue(), "") << "an unreadable value shows nothing";
    // Checked after both typing and presetting, since either could have left a criterion behind.
    EXPECT_FALSE(Criteria().HasCriterions());
    EXPECT_EQ(Found(), std::vector<int32_t>{card.GetId()}) << "the search still runs";
}

TEST_F(FormattedTextEntryTest, TheOwnSectionIsStoredByteForByteAndReadWithItsDefaults)
{
    const MyString preset = Formatted("Par defaut");
    const Buffer blob = Blob("Formate", Section(1, preset));
    const DbId row = AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, blob);
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    // Saves into the row the entry was read from, so the comparison covers the whole trip: parsed
    // when the window was built, then written again from the parsed values.
    Only<FormattedTextEntry>()->SaveConfigToDb(row, viewdef::kTop, ordinaryView, 0);
    EXPECT_TRUE(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData() == blob);

    // Copies all but the last `drop` bytes. Dropping 2 from the section holding "abc" cuts inside
    // the default text, while the version and the mode stay whole.
    const auto cut = [](const Buffer& whole, uint32_t drop) {
        Buffer part(100u);
        part.PushPod(whole.GetSize() - drop, whole.GetDataPtr());
        return part;
    };
    // Position 8 is the version word and the mode, 4 the version word alone. In the cut case the
    // mode 1 could be read, yet 0 is expected: a section that can't be read to its end gives the
    // defaults for all its values.
    const struct {
        const char* what;
        Buffer section;
        int32_t mode;
        const char* defaultValue;
        int64_t position;  // the read position afterwards; -1: the whole section read, -2: not checked
    } cases[] = {
        {"nothing after the common part", Buffer(100u), 0, "", 0},
        {"the older version: the mode only",
         Section(1, MyString(), FormattedTextEntry::VERSION_WITHOUT_DEFAULT), 1, "", 8},
        {"current", Section(1, MyString("abc")), 1, "abc", -1},
        {"another version: its word stays read", Section(1, MyString("abc"), 12937215), 0, "", 4},
        {"cut in the default", cut(Section(1, MyString("abc")), 2), 0, "", -2},
    };
    for (const auto& c : cases) {
        // Parsing moves the section's read position, although the section is const here, so each
        // case is parsed once and its position looked at afterwards.
        const FormattedTextEntry::Parameters_t read = FormattedTextEntry::ParseParameters(c.section);
        EXPECT_EQ(read.mode, c.mode) << c.what;
        EXPECT_EQ(S(read.defaultValue), c.defaultValue) << c.what;
        if (c.position != -2) {
            EXPECT_EQ(c.section.GetSeekPosition(), c.position == -1 ? c.section.GetSize() : c.position) << c.what;
        }
    }
}

TEST_F(FormattedTextEntryTest, TheDesignersRowsAndTheDefaultValueDialog)
{
    AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", Section(1)));
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    FormattedTextEntry* entry = Only<FormattedTextEntry>();
    // The type's own rows follow the common ones, so own row i has the index common + i, both in
    // the list and for SetParameter: the mode at common, the default value at common + 1.
    const uint32_t common = entry->GetNbCommonParameters();
    MyArray<CW::ViewConfigurator::ParameterEntry_t> rows = entry->GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 2);
    // `modes` and `preset` refer to elements of `rows`, which must therefore live to the end of
    // the test: the callbacks of `preset` are called in its last steps.
    const auto& modes = rows.GetElement(common);
    EXPECT_EQ(modes.kind, CW::ViewConfigurator::PARAMETER_CHOICE);
    EXPECT_EQ(S(modes.name), "Type d'editeur :");
    ASSERT_EQ(modes.choices.GetSize(), 2u);
    EXPECT_EQ(modes.choices.GetElement(0), "Mode complet");
    EXPECT_EQ(modes.choices.GetElement(1), "Mode simplifie");
    EXPECT_EQ(S(modes.value.text), "Mode simplifie");
    const auto& preset = rows.GetElement(common + 1);
    EXPECT_EQ(preset.kind, CW::ViewConfigurator::PARAMETER_CUSTOM);
    EXPECT_EQ(S(preset.name), "Valeur par defaut : ");

    // The text is matched exactly, case included, and anything else means mode 0. "mode simplifie"
    // comes right after "Mode simplifie", so its 0 shows the mode being reset from 1 and not just
    // left alone.
    for (const auto& [text, mode] : std::vector<std::pair<const char*, int32_t>>{
             {"Mode complet", 0}, {"Mode simplifie", 1}, {"mode simplifie", 0}, {"autre", 0}}) {
        CW::ViewConfigurator::ParameterValue_t value;
        value.text = MyString(text);
        entry->SetParameter(common, value);
        EXPECT_EQ(entry->GetEntryParameters().mode, mode) << text;
    }
    CW::ViewConfigurator::ParameterValue_t value;
    // The custom text is kept as given: "<forme>" is no readable form and is still returned
    // unchanged.
    value.customText = MyString("<forme>");
    entry->SetParameter(common + 1, value);
    EXPECT_EQ(S(entry->GetEntryParameters().defaultValue), "<forme>");

    // The grid's text of the default value.
    for (const auto& [stored, shown] : std::vector<std::pair<const char*, const char*>>{{"x", "..."}, {"", "N/A"}}) {
        // The callback gives its answer through `displayText`, which it can set although `display`
        // is const. The grid never shows the markup: "..." stands for any default, "N/A" for an
        // empty one.
        const CW::CustomSelector::DisplayStringData_t display{MyString(stored)};
        preset.displayCallback(display);
        EXPECT_EQ(S(display.displayText), shown) << stored;
    }

    // The dialog: cancelled, or OK without a change, chooses nothing; OK after a change does.
    const MyString before = Formatted("Avant");
    // Runs the dialog once on "Avant" and returns whether a value was chosen, with the plain text
    // of that value. An empty `typed` leaves the editor untouched, and a choice not made leaves
    // the value at "Avant".
    const auto select = [&](int answer, const char* typed) {
        const CW::CustomSelector::SelectionData_t selection(frame, before);
        wxTEST_DIALOG(preset.selectionCallback(selection),
                      dialoganswers::Drive<FormattedTextEntry::DefaultValueEditor>(
                          [&](FormattedTextEntry::DefaultValueEditor* dialog) {
                              EXPECT_EQ(dialog->GetTitle(), "Edition de la valeur par defaut");
                              EXPECT_EQ(dialog->GetEditor()->GetValue(), "Avant");
                              if (*typed != '\0') {
                                  dialog->GetEditor()->SetInsertionPointEnd();
                                  dialog->GetEditor()->WriteText(typed);
                              }
                              return answer;
                          }));
        return std::make_pair(selection.chosen, PlainText(selection.value));
    };
    EXPECT_EQ(select(wxID_CANCEL, " et apres"), std::make_pair(false, std::string("Avant")));
    EXPECT_EQ(select(wxID_OK, ""), std::make_pair(false, std::string("Avant")));
    EXPECT_EQ(select(wxID_OK, " et apres"), std::make_pair(true, std::string("Avant et apres")));
}

TEST_F(FormattedTextEntryTest, TheDescriptionIsATextAreaWithTheModeAndTheDefault)
{
    const DbId full = AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted,
                               Blob("Resume <b>", Section(0)));
    const DbId simplified = AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted,
                                     Blob("Bref", Section(1, MyString("<p a='1'>\"x\"</p>"))));
    CW::HtmlGeneratorGlobalData_t global;
    global.currentWindowHtmlId = MyString("view_2");
    // Shared by both descriptions, so their order counts: the first takes 7 and the second 8,
    // which leaves 9 for whatever is described next.
    global.nextHtmlId = 7;
    const Description one = DescribeEntry(&FormattedTextEntry::HtmlGenerator, full, global);
    const Description two = DescribeEntry(&FormattedTextEntry::HtmlGenerator, simplified, global);
    // The expected "element" part is converted from the stored row itself, so the comparisons
    // below depend only on what this type adds around it.
    const auto element = [](const DbId& row) {
        return S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
            CW::Element::ParseElementConfiguration(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData())));
    };
    EXPECT_EQ(one.json, "{\"type\":\"formatted-text\",\"element\":" + element(full) +
                            ",\"config\":{\"mode\":0,\"default_value\":\"\",\"field\":\"_-4,3,0,7\"},\"children\":[]}");
    // The markup in the name is escaped for HTML, "<b>" becoming "&lt;b&gt;", and the label's
    // `for` carries the same number as the text area's id.
    EXPECT_EQ(one.label, "<label for='input_7'>Resume &lt;b&gt;</label>");
    EXPECT_TRUE(one.hasLabel);
    EXPECT_EQ(one.html, "<textarea id='input_7' writable='1' window='view_2' class='field formatted_text_entry' "
                        "field='_-4,3,0,7' value='' default_value='' db_value='' "
                        "value_type='formatted-text'></textarea>");
    // Inside the JSON the default's double quotes are escaped and its single quotes and angle
    // brackets stay as they are: "x" in quotes comes out with a backslash before each quote.
    EXPECT_EQ(two.json, "{\"type\":\"formatted-text\",\"element\":" + element(simplified) +
                            ",\"config\":{\"mode\":1,\"default_value\":\"<p a='1'>\\\"x\\\"</p>\",\"field\":"
                            "\"_-4,3,0,7\"},\"children\":[]}");
    EXPECT_EQ(two.label, "<label for='input_8'>Bref</label>");
    EXPECT_EQ(global.nextHtmlId, 9u);
}

}  // namespace
