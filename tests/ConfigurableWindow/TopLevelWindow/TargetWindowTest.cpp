// The target window on a real local cache ("Tulvo.db3" from the packaged script), under the test
// command's X server: its stored form byte for byte, its designer rows, Show through a modal
// dialog run for real (ended by HandleId, the close box or Escape) and through a frame, and
// what the two hosts promise (registration names, styles, caption, layout, saving on close).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TargetWindowTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace targettest;
using CW::TargetWindow;
using Parameters = MyArray<CW::ViewConfigurator::ParameterEntry_t>;
using ParamValue = CW::ViewConfigurator::ParameterValue_t;

// Copies the whole buffer, from its data pointer over its full size. StoredFormByteForByte also
// calls it on a buffer that Deserialise has already read, so that comparison relies on reading
// leaving the bytes in place.
std::vector<uint8_t> Bytes(const Buffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetSize());
}

// Appends the bytes one at a time, with no length or header of its own, so a test can hand
// Deserialise a truncated or foreign form exactly as listed.
Buffer FromBytes(const std::vector<uint8_t>& bytes)
{
    Buffer buffer(100u);
    for (uint8_t byte : bytes)
        buffer << byte;
    return buffer;
}

// Starts from an empty buffer on each call, so the result holds one target's form and nothing
// written earlier.
std::vector<uint8_t> Serialised(const TargetWindow& target)
{
    Buffer buffer(100u);
    target.Serialise(buffer);
    return Bytes(buffer);
}

// Version, valid, type, view, selected, empty title array, then the close flag when given.
std::vector<uint8_t> Form(uint32_t version, uint8_t valid, uint8_t type, uint8_t view, uint8_t selected,
                          int closeFlag = -1)
{
    // Integers are laid out low byte first: version 0x00BD172F becomes 2F 17 BD 00. Type and view
    // are one byte plus three zeros, so this helper can only express values up to 255. The
    // selected flag sits at offset 13 and the title array starts at 14 with its own version, 1,
    // then a zero count. That makes 22 bytes before the close flag.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8),
                               static_cast<uint8_t>(version >> 16), static_cast<uint8_t>(version >> 24),
                               valid, type, 0, 0, 0, view, 0, 0, 0, selected, 1, 0, 0, 0, 0, 0, 0, 0};
    // The default of -1 means no flag at all, which gives the 22-byte older form; 0 or more adds a
    // 23rd byte, stored as given so that a value such as 5 can be tried.
    if (closeFlag >= 0)
        bytes.push_back(static_cast<uint8_t>(closeFlag));
    return bytes;
}

// Unwraps the view id for plain comparisons; a target without a view gives 0x7FFFFFFF here.
int32_t ViewOf(const TargetWindow& target)
{
    return target.GetView().Val();
}

// Gives nullptr when the modal dialog is not the target's own host, for instance a message box, so
// the caller has to check it.
TargetWindow::Dialog* DialogOf(wxDialog* dialog)
{
    return dynamic_cast<TargetWindow::Dialog*>(dialog);
}

std::string ProbeText(wxWindow* host)
{
    const auto probes = guitest::All<ProbeEntry>(host);
    return probes.empty() ? "<none>" : probes.front()->GetValue().ToStdString();
}

// --- stored form ------------------------------------------------------------------------------

TEST_F(TargetWindowTest, StoredFormByteForByte)
{
    TargetWindow fresh = Target();
    EXPECT_FALSE(fresh.IsSelected());
    EXPECT_TRUE(fresh.IsValid());
    // Built with type 1 and not selected, so the expected bytes are valid 1, type 1, view 40,
    // selected 0 and a close flag of 0.
    EXPECT_EQ(Serialised(TargetWindow(MyString("Cible"), kConsultation, false, false, {}, 1, kRecordType, {})),
              Form(TargetWindow::VERSION, 1, 1, 40, 0, 0));

    // Each case lists the bytes read, the state they must give and the bytes written back. The
    // last column differs from the first where reading normalises: 0x00BD172E comes back as
    // 0x00BD172F with a close flag of 0, and the flags 7, 2 and 5 all come back as 1.
    const struct {
        const char* name;
        std::vector<uint8_t> stored;
        bool valid, selected, closeDisabled;
        uint32_t type;
        int32_t view;
        std::vector<uint8_t> written;
    } cases[] = {
        {"current form", Form(0x00BD172F, 1, 0, 41, 1, 1), true, true, true, 0, 41, Form(0x00BD172F, 1, 0, 41, 1, 1)},
        {"older form: close button enabled, written with the extra byte", Form(0x00BD172E, 0, 1, 42, 1), false, true,
         false, 1, 42, Form(0x00BD172F, 0, 1, 42, 1, 0)},
        {"any non-zero byte is true", Form(0x00BD172F, 7, 2, 40, 2, 5), true, true, true, 2, 40,
         Form(0x00BD172F, 1, 2, 40, 1, 1)},
    };
    for (const auto& c : cases) {
        // The target starts with type 1 while the cases store 0, 1 and 2, so in the first and
        // third the type read must have come from the bytes.
        TargetWindow target = Target(1);
        target.Deserialise(FromBytes(c.stored));
        EXPECT_EQ(target.IsValid(), c.valid) << c.name;
        EXPECT_EQ(target.IsSelected(), c.selected) << c.name;
        EXPECT_EQ(target.IsCloseButtonDisabled(), c.closeDisabled) << c.name;
        EXPECT_EQ(target.GetType(), c.type) << c.name;
        EXPECT_EQ(ViewOf(target), c.view) << c.name;
        EXPECT_EQ(Serialised(target), c.written) << c.name;
    }

    // A title round-trips inside the form.
    TargetWindow titled = Target();
    Buffer stored(100u);
    titled.Serialise(stored);
    TargetWindow read = Target();
    // The title is emptied first, so the two entries found after reading can only come from the
    // stored bytes.
    read.SetTitle({});
    read.Deserialise(stored);
    ASSERT_EQ(read.GetTitle().GetSize(), 2u);
    EXPECT_EQ(Serialised(read), Bytes(stored));

    // Unreadable forms reset the target silently: not valid, the default type, no view, no
    // title, not selected, close button enabled.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> bad{
        {"empty", {}},
        {"foreign word", Form(0x00BD1730, 1, 0, 41, 1, 1)},
        {"bad title array version", [] {
             auto bytes = Form(0x00BD172F, 1, 0, 41, 1, 1);
             // Offset 14 is the low byte of the title array's version, so this turns 1 into 2 and
             // leaves the rest of the form intact.
             bytes[14] = 2;
             return bytes;
         }()},
    };
    const auto good = Form(0x00BD172F, 1, 0, 41, 1, 1);
    // Tries the 22 proper prefixes of the 23-byte form. The longest lacks just the close flag:
    // that length is accepted under the older version word but must be refused under the current
    // one.
    for (size_t cut = 1; cut < good.size(); ++cut)
        bad.emplace_back("cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut));
    for (const auto& [name, bytes] : bad) {
        TargetWindow target = Target(1);
        // A good form is read first so that the target is valid, selected, of type 0, on view 41
        // and with its close button disabled. A bad form that left any of these as they were would
        // then fail the checks below.
        target.Deserialise(FromBytes(good));
        target.Deserialise(FromBytes(bytes));
        EXPECT_FALSE(target.IsValid()) << name;
        EXPECT_FALSE(target.IsSelected()) << name;
        EXPECT_FALSE(target.IsCloseButtonDisabled()) << name;
        // The type goes back to the 1 given to Target, not to the 0 that the good form had just
        // set.
        EXPECT_EQ(target.GetType(), 1u) << name;
        EXPECT_EQ(ViewOf(target), 0x7FFFFFFF) << name;
        EXPECT_EQ(target.GetTitle().GetSize(), 0u) << name;
    }
}

// --- designer rows ----------------------------------------------------------------------------

TEST_F(TargetWindowTest, ParameterRowsAndTheirValues)
{
    // A second "Fiche" first in display order, and a view deleted locally.
    StoreWindowType(CW::WindowId::From(42), "Fiche", false, 0);
    ConfigurableWindowWindowTypeAccess deleted(StoreWindowType(CW::WindowId::From(43), "Effacee", false, 3));
    // The view must be stored before it can be removed; "Effacee" must then be missing from the
    // choices offered below.
    deleted.Remove();

    // Reduces the rows to their kinds, in order, so that a wrong row, count or order shows up in a
    // single comparison.
    const auto kinds = [](const Parameters& rows) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(rows.GetElement(i).kind);
        return out;
    };
    const auto labels = [](const Parameters& rows) {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < rows.GetSize(); ++i)
            out.push_back(S(rows.GetElement(i).name));
        return out;
    };
    const std::string none = S(TranslatedString("<aucun>"));
    const std::string fresh = S(TranslatedString("<nouveau>"));
    // Builds the expected label by putting the target's name, "Cible", into the translated format,
    // so the comparison holds whatever language is loaded.
    const auto label = [](const char* format) { return S(MyString(KYL_GET_TRANSLATION(format), "Cible")); };

    struct Case {
        const char* name;
        bool selected, forced;
        std::vector<uint32_t> kinds;
        std::vector<std::string> labels;
    };
    // An unselected target shows nothing but its selection row. Selecting it adds four more, and a
    // forced type takes away the blocking row, which moves the later rows up by one: the title is
    // at index 2 normally and at 1 when forced.
    const Case cases[] = {
        {"unselected", false, false, {2}, {"Cible"}},
        {"selected", true, false, {2, 2, 7, 2, 3},
         {"Cible", label("%s : Fenetre bloquante"), label("%s : Titre"), label("%s : Desactiver bouton fermeture"),
          label("%s : Cible")}},
        {"selected, type forced", true, true, {2, 7, 2, 3},
         {"Cible", label("%s : Titre"), label("%s : Desactiver bouton fermeture"), label("%s : Cible")}},
    };
    for (const Case& c : cases) {
        TargetWindow target(MyString("Cible"), kConsultation, false, c.forced, {}, 0, kRecordType, {});
        ParamValue on;
        // Row 0 is the selection itself, so the same call sets the target on or off according to
        // the case.
        on.flag = c.selected;
        uint32_t index = 0;
        EXPECT_TRUE(target.SetParameter(index, on)) << c.name;
        EXPECT_EQ(index, 0xFFFFFFFFu) << c.name;
        Parameters rows;
        target.AppendParameters(rows);
        EXPECT_EQ(kinds(rows), c.kinds) << c.name;
        EXPECT_EQ(labels(rows), c.labels) << c.name;
        // An unselected target has no view row, so there are no choices to look at.
        if (!c.selected)
            continue;
        // The view choice is the last row in both layouts, at index 4 of five rows or 3 of four,
        // so taking it from the end suits both.
        const auto& choice = rows.GetElement(rows.GetSize() - 1);
        std::vector<std::string> offered;
        for (uint32_t i = 0; i < choice.choices.GetSize(); ++i)
            offered.push_back(choice.choices.GetElement(i).ToStdString());
        // Both views named "Fiche" are listed although their names are the same, and the two
        // special entries enclose them. The removed view does not appear.
        EXPECT_EQ(offered, (std::vector<std::string>{none, "Fiche", "Fiche", fresh})) << c.name;
        EXPECT_EQ(S(choice.value.text), "Fiche") << c.name;  // the view 40
        // With a forced type there is no blocking row, and index 1 would be the title.
        if (!c.forced) {
            EXPECT_TRUE(rows.GetElement(1).value.flag) << c.name;  // blocking: type 0
        }
    }

    // Indexes: a row taken gives 0xFFFFFFFF, a row beyond the target's lowers by its rows.
    TargetWindow target = Target();
    ParamValue value;
    value.flag = true;
    uint32_t index = 0;
    target.SetParameter(index, value);
    Parameters rows;
    target.AppendParameters(rows);
    // The selected target has five rows, 0 to 4. Index 5 is therefore left for the next owner as 0
    // and 7 as 2, while 3 is the close button row and is taken.
    const struct {
        uint32_t index;
        bool taken;
        uint32_t after;
    } indexes[] = {{5, false, 0}, {7, false, 2}, {3, true, 0xFFFFFFFF}};
    for (const auto& c : indexes) {
        index = c.index;
        EXPECT_EQ(target.SetParameter(index, value), c.taken) << c.index;
        EXPECT_EQ(index, c.after) << c.index;
    }
    // Set by the index 3 case above, whose value still had its flag on.
    EXPECT_TRUE(target.IsCloseButtonDisabled());
    // Row 1 is the blocking choice: turning it off makes the target a frame, just as the table
    // above showed it on for type 0.
    index = 1;
    value.flag = false;
    target.SetParameter(index, value);
    EXPECT_EQ(target.GetType(), TargetWindow::FRAME_TYPE);
    index = 2;
    // The title given replaces the former entries: a fresh target has two, and one is left
    // afterwards.
    value.stringEntries.AddElement(TargetWindow::Entry_t::OfText(MyString("Titre")));
    target.SetParameter(index, value);
    EXPECT_EQ(target.GetTitle().GetSize(), 1u);

    // The view choice: the first "Fiche" in display order, "<aucun>" invalidates, "<nouveau>"
    // logs and keeps the target.
    value.text = MyString("Fiche");
    index = 4;
    EXPECT_TRUE(target.SetParameter(index, value));
    EXPECT_EQ(ViewOf(target), 42);
    EXPECT_TRUE(target.IsValid());
    value.text = TranslatedString("<nouveau>");
    index = 4;
    // Remembers where the log ends, so the search below starts there and cannot be satisfied by an
    // earlier message.
    const size_t logged = guitest::LoggedText().size();
    EXPECT_TRUE(target.SetParameter(index, value));
    EXPECT_NE(guitest::LoggedText().find("TODO !", logged), std::string::npos);
    EXPECT_EQ(ViewOf(target), 42);
    EXPECT_TRUE(target.IsValid());
    value.text = TranslatedString("<aucun>");
    index = 4;
    target.SetParameter(index, value);
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(ViewOf(target), 0x7FFFFFFF);

    // After a choice an unknown type becomes 0 unless forced; the forced type ignores SetType.
    for (bool forced : {false, true}) {
        // Type 7 is neither the dialog nor the frame. The target is selected first, because an
        // unselected one would not take the view row.
        TargetWindow odd(MyString("Cible"), kConsultation, false, forced, {}, 7, kRecordType, {});
        value.flag = true;
        index = 0;
        odd.SetParameter(index, value);
        odd.AppendParameters(rows);
        value.text = MyString("Fiche");
        // Without the blocking row, the view choice is at 3 instead of 4.
        index = forced ? 3 : 4;
        EXPECT_TRUE(odd.SetParameter(index, value));
        EXPECT_EQ(odd.GetType(), forced ? 7u : 0u) << forced;
        odd.SetType(1);
        EXPECT_EQ(odd.GetType(), forced ? 7u : 1u) << forced;
    }

    // Unselected, every other index only loses 1; type forced, index 1 is the title.
    TargetWindow off = Target();
    // An unselected target has one row, so index 3 becomes 2 for whatever follows it, and the call
    // reports that it took nothing.
    index = 3;
    EXPECT_FALSE(off.SetParameter(index, value));
    EXPECT_EQ(index, 2u);
    TargetWindow forced(MyString("Cible"), kConsultation, false, true, {}, 0, kRecordType, {});
    value.flag = true;
    index = 0;
    forced.SetParameter(index, value);
    index = 1;
    EXPECT_TRUE(forced.SetParameter(index, value));
    // The value still carries the single title entry added earlier, so a size of 1 shows that
    // index 1 went to the title.
    EXPECT_EQ(forced.GetTitle().GetSize(), 1u);
    // Four rows when the type is forced, so index 4 is the first one beyond them and becomes 0.
    index = 4;
    EXPECT_FALSE(forced.SetParameter(index, value));
    EXPECT_EQ(index, 0u);
}

// --- Show -----------------------------------------------------------------------------------------

TEST_F(TargetWindowTest, AnInvalidTargetExplainsAndAnUnknownTypeRaises)
{
    TargetWindow target = Target();
    target.SetIsValid(false);
    std::string message, caption;
    long style = 0;
    // Starts as another id than the one expected, so the INVALID_ID checked below must have been
    // written by Show.
    DbId result(DbId::NEW_ID);
    {
        ModalScript script;
        script.AnswerMessage(wxID_OK, message, caption, &style);
        EXPECT_EQ(Show(target, records.consultation, result), TargetWindow::STATUS_NONE);
    }
    EXPECT_EQ(message, KYL_GET_TRANSLATION("La fenetre cible n'a pas ete correctement configuree.\n\n"
                                           "Veuillez la configurer pour poursuivre."));
    EXPECT_EQ(caption, KYL_GET_TRANSLATION("Ouverture de la fenetre cible"));
    // Masks out icon and other bits to check the buttons alone: OK, with no Cancel and no Yes/No.
    EXPECT_EQ(style & (wxOK | wxCANCEL | wxYES_NO), wxOK);
    EXPECT_TRUE(result == DbId(DbId::INVALID_ID));

    // The target is valid here, so Show gets past the configuration message and reaches the
    // unknown type.
    TargetWindow odd = Target(7);
    guitest::NoDialog none;
    try {
        Show(odd, records.consultation, result);
        // Reached only if Show returns normally; without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(S(e.GetDescription()), "Cannot be called on WindowType target !");
        EXPECT_EQ(S(e.GetClassName()), "ConfigurableWindow::TargetWindow");
        EXPECT_EQ(S(e.GetFunctionName()), "Show");
    }
}

// Plays one modal dialog for each id that ends it without cancelling. The record is saved every
// time, even for wxID_APPLY, whose status is STATUS_NONE; the status only tells the caller which
// way the dialog was left.
TEST_F(TargetWindowTest, TheDialogSavesThenReportsHowItWasLeft)
{
    const struct {
        int id;
        TargetWindow::ShowStatus_t status;
    } cases[] = {{wxID_OK, TargetWindow::STATUS_OK},
                 {wxID_FORWARD, TargetWindow::STATUS_FORWARD},
                 {wxID_BACKWARD, TargetWindow::STATUS_BACKWARD},
                 {wxID_APPLY, TargetWindow::STATUS_NONE}};
    for (const auto& c : cases) {
        // The name contains the id, so the stored name proves that this pass saved and is not left
        // over from the one before.
        const std::string name = "Vue " + std::to_string(c.id);
        TargetWindow target = Target();
        DbId result;
        ModalScript script;
        script.Run([&](wxDialog* dialog) {
            Rename(HostOf(dialog), name.c_str());
            HostOf(dialog).HandleId(c.id);
        });
        EXPECT_EQ(Show(target, records.consultation, result), c.status) << c.id;
        EXPECT_EQ(result.GetLocalId(), records.consultation.GetLocalId()) << c.id;
        EXPECT_EQ(StoredName(records.consultation), name) << c.id;
    }

    // A new record given its links is saved, announced and reported.
    std::vector<int32_t> added;
    TargetWindow target = Target();
    DbId result;
    Links links;
    // The patient is mandatory for a consultation: with these links the new record can be stored,
    // whereas AFailedSaveShowsTheDialogAgainWithItsEdits leaves them out to make the save fail.
    links.AddElement(TableRelation::LinkedTableInfo_t{kToPatient, kPatient, records.patient});
    links.AddElement(TableRelation::LinkedTableInfo_t{kToDoctor, kDoctor, records.doctor});
    {
        ModalScript script;
        script.Run([&](wxDialog* dialog) {
            Rename(HostOf(dialog), "Nouvelle");
            HostOf(dialog).HandleId(wxID_OK);
        });
        auto* calls = new CallbackCalls;
        EXPECT_EQ(target.Show(result, parent, false, DbId(DbId::NEW_ID), links, {}, calls->Make(), AddCallback(),
                              Defaults(), false),
                  TargetWindow::STATUS_OK);
        // The ids are copied out before the recorder is deleted. It can go as soon as Show returns
        // because Show has let go of its callbacks by then, which
        // TheCallbacksAreReleasedBeforeShowReturns checks.
        added = calls->ids;
        delete calls;
    }
    // An assertion, since the checks that follow need a stored record; a positive local id
    // replaces the -1 of a record that was never saved.
    ASSERT_GT(result.GetLocalId(), 0);
    EXPECT_EQ(StoredName(result), "Nouvelle");
    EXPECT_EQ(added, std::vector<int32_t>{result.GetLocalId()});
}

// Cancel must drop the edits of a new record without saving, yet still report the record the
// window held: -1 for a new one, the existing id for a stored one.
TEST_F(TargetWindowTest, CancelForgetsNewRecordsAndReportsTheRecordHeld)
{
    TargetWindow target = Target();
    DbId result;
    {
        ModalScript script;
        script.Run([&](wxDialog* dialog) {
            Rename(HostOf(dialog), "Abandonnee");
            HostOf(dialog).HandleId(wxID_CANCEL);
        });
        EXPECT_EQ(Show(target, DbId(DbId::NEW_ID), result), TargetWindow::STATUS_CANCEL);
    }
    EXPECT_EQ(result.GetLocalId(), -1);
    // Looks for the abandoned text in the table itself, since a new record that was never stored
    // has no id to look up.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Abandonnee'"), "0");

    // The close box and Escape end the dialog as Cancel (mended: they left it to the toolkit).
    for (bool escape : {false, true}) {
        ModalScript script;
        script.Run([escape](wxDialog* dialog) {
            if (!escape) {
                dialog->Close();
                return;
            }
            // Builds the key event by hand and sends it through the dialog's own handlers, so the
            // Escape path runs without a real key press or keyboard focus.
            wxKeyEvent key(wxEVT_CHAR_HOOK);
            key.m_keyCode = WXK_ESCAPE;
            key.SetEventObject(dialog);
            dialog->ProcessWindowEvent(key);
        });
        EXPECT_EQ(Show(target, records.consultation, result), TargetWindow::STATUS_CANCEL) << escape;
        // On the first pass the result still holds the -1 left by the new record above, so the
        // stored id must have been written by this Show.
        EXPECT_EQ(result.GetLocalId(), records.consultation.GetLocalId()) << escape;
    }
}

// Mended: a failed save (false or raised) showed nothing of the failure for the other windows;
// each keeps the dialog open with the edits.
TEST_F(TargetWindowTest, AFailedSaveShowsTheDialogAgainWithItsEdits)
{
    // A new consultation lacks its mandatory patient: OK cannot store it.
    TargetWindow target = Target();
    DbId result;
    std::string shownAgain;
    {
        // Two steps are scripted for a single Show: the first OK fails to save, so the dialog runs
        // again and the second step can look at what it kept.
        ModalScript script;
        script
            .Run([&](wxDialog* dialog) {
                Rename(HostOf(dialog), "Sans patient");
                HostOf(dialog).HandleId(wxID_OK);
            })
            .Run([&](wxDialog* dialog) {
                // Reads the text from the window's data, not from the database, because nothing
                // has been stored at this point.
                shownAgain = S(HostOf(dialog)
                                   .GetConfigurableWindow()
                                   ->GetDataAccessor(RelationPath(), kConsultation)
                                   .GetTextEntries(kSub, Index(0)));
                HostOf(dialog).HandleId(wxID_CANCEL);
            });
        EXPECT_EQ(Show(target, DbId(DbId::NEW_ID), result), TargetWindow::STATUS_CANCEL);
    }
    EXPECT_EQ(shownAgain, "Sans patient");

    // The entries refuse, then raise: the dialog comes back each time until a save succeeds.
    const size_t logged = guitest::LoggedText().size();
    Probe().save = ProbeState::REFUSE;
    int runs = 0;
    {
        ModalScript script;
        // Builds a scripted step that checks the edit survived, sets how the next save behaves,
        // then presses OK. The outcome is captured by value because the parameter is gone by the
        // time the step runs; the rest is captured by reference and outlives the script.
        const auto ok = [&](ProbeState::Save_t next) {
            return [&, next](wxDialog* dialog) {
                ++runs;
                EXPECT_EQ(ProbeText(dialog), "Essai") << runs;
                // Has to be set before HandleId, since the save that follows this OK must already
                // see it.
                Probe().save = next;
                HostOf(dialog).HandleId(wxID_OK);
            };
        };
        script
            .Run([&](wxDialog* dialog) {
                ++runs;
                guitest::All<ProbeEntry>(dialog).front()->SetValue("Essai");
                HostOf(dialog).HandleId(wxID_OK);
            })
            .Run(ok(ProbeState::RAISE))
            .Run(ok(ProbeState::ACCEPT));
        Probe().save = ProbeState::REFUSE;
        EXPECT_EQ(Show(target, records.consultation, result), TargetWindow::STATUS_OK);
    }
    // The first OK is refused, the second raises and the third is accepted. Fewer runs would mean
    // that a failed save had closed the dialog.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(StoredName(records.consultation), "Essai");
    // The raised error must also leave its text in the log, after the position noted before the
    // dialogs.
    EXPECT_NE(guitest::LoggedText().find("disque plein", logged), std::string::npos);
}

// Mended: the windows nested with their own data handler (a tabbed search's) were not saved;
// one that cannot be keeps the dialog open too.
TEST_F(TargetWindowTest, TheNestedWindowsWithTheirOwnHandlerAreSavedToo)
{
    // A second consultation linked to both patient and doctor, so that it can be saved; it is the
    // nested window's record in the first pass.
    const DbId other = StoredRecord(kConsultation, "Visite 2");
    Link(kPatientConsultations, records.patient, other);
    Link(kDoctorConsultations, records.doctor, other);
    for (bool saveable : {true, false}) {
        // This window is created apart from the host and owned by the test. In the second pass it
        // holds a new record without a patient, which cannot be saved.
        CW::ConfigurableWindow* nested = CW::ConfigurableWindow::GetInstance(
            nullptr, false, parent, kRecordType, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
            saveable ? other : DbId(DbId::NEW_ID), Links(), AddCallback(), AddCallback(), nullptr, RelationPath(),
            Defaults(), false);
        nested->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Imbriquee"), kSub, Index(0));
        // Makes the probe present this window as nested in the host, which is why the host counts
        // two windows below.
        Probe().nested = nested;
        TargetWindow target = Target();
        DbId result;
        int runs = 0;
        {
            ModalScript script;
            const auto end = [&](wxDialog* dialog) {
                ++runs;
                EXPECT_EQ(HostOf(dialog).GetAllConfigurableWindows().GetSize(), 2u);
                // The first run presses OK. If the nested record cannot be saved, the dialog
                // returns and the second run has to cancel, or Show would never end.
                HostOf(dialog).HandleId(runs == 1 ? wxID_OK : wxID_CANCEL);
            };
            script.Run(end);
            if (!saveable)
                script.Run(end);
            EXPECT_EQ(Show(target, records.consultation, result),
                      saveable ? TargetWindow::STATUS_OK : TargetWindow::STATUS_CANCEL);
        }
        EXPECT_EQ(runs, saveable ? 1 : 2);
        if (saveable) {
            EXPECT_EQ(StoredName(other), "Imbriquee");
        }
        // The probe must stop pointing at the window before it is deleted. Its modification flags
        // are reset first because destroying a window saves quietly what is still modified, which
        // would touch the records after the checks.
        Probe().nested = nullptr;
        nested->ResetModificationFlagsOfNewEntriesOnly();
        delete nested;
    }
}

// Mended: a dialog ended by the delete button saved the removed record.
TEST_F(TargetWindowTest, ADeletedRecordEndsTheDialogWithNothingSaved)
{
    TargetWindow target = Target();
    DbId result;
    {
        ModalScript script;
        // Once removed the window shows a new record that cannot be saved without its patient:
        // a save would show the dialog again, which the script refuses.
        script.Run([&](wxDialog* dialog) {
            // Follows the order of a real deletion: the record is removed first, then the host is
            // told through RECORD_DELETED_ID.
            HostOf(dialog).GetConfigurableWindow()->Remove();
            HostOf(dialog).HandleId(TargetWindow::RECORD_DELETED_ID);
        });
        EXPECT_EQ(Show(target, records.consultation, result), TargetWindow::STATUS_NONE);
    }
    EXPECT_TRUE(result == DbId(DbId::INVALID_ID));
}

// Uses a shared counter as the callbacks' data, so its use count tells how many copies of the
// callbacks are still alive.
TEST_F(TargetWindowTest, TheCallbacksAreReleasedBeforeShowReturns)
{
    auto counter = std::make_shared<int>(0);
    // The plus sign turns the lambda into a plain function pointer, handed to AddCallback together
    // with the shared counter.
    const auto heard = +[](const CW::ConfigurableWindowDataHandler::AddCallbackData_t&, std::shared_ptr<int>& count) {
        ++*count;
    };
    TargetWindow target = Target();
    DbId result;
    {
        ModalScript script;
        script.Run([&](wxDialog* dialog) {
            // Shows that the callbacks do hold the counter while the dialog runs; otherwise the
            // final count of 1 would prove nothing. The script captures the counter by reference
            // and so adds no use of its own.
            EXPECT_GT(counter.use_count(), 1);
            HostOf(dialog).HandleId(wxID_CANCEL);
        });
        target.Show(result, parent, false, records.consultation, Links(), {}, AddCallback(heard, counter),
                    AddCallback(heard, counter), Defaults(), false);
    }
    EXPECT_EQ(counter.use_count(), 1);
}

// --- the hosts ------------------------------------------------------------------------------------

TEST_F(TargetWindowTest, TheDialogHost)
{
    for (bool closeDisabled : {false, true}) {
        TargetWindow target = SelectedTarget(TargetWindow::DIALOG_TYPE, closeDisabled);
        DbId result;
        ModalScript script;
        script.Run([&](wxDialog* dialog) {
            TargetWindow::Dialog* host = DialogOf(dialog);
            EXPECT_NE(host, nullptr);
            EXPECT_EQ(S(host->GetConfigurationName()), "TargetWindow_Dialog_40");
            // wxTAB_TRAVERSAL is masked out because the toolkit may add it by itself. The two
            // expected values differ by the single bit 0x1000.
            EXPECT_EQ(host->GetWindowStyleFlag() & ~wxTAB_TRAVERSAL, closeDisabled ? 0x20000840 : 0x20001840);
            // Sizes settle through events once the dialog is shown, hence the wait. The width test
            // keeps two empty sizes from passing as equal.
            EXPECT_TRUE(guitest::WaitUntil([&] {
                return host->GetConfigurableWindow()->GetSize() == host->GetClientSize() &&
                       host->GetClientSize().GetWidth() > 0;
            }));
            EXPECT_EQ(host->GetConfigurableWindow()->GetPosition(), wxPoint(0, 0));
            EXPECT_EQ(host->GetTitle().ToStdString(), "Consultation " + StoredName(records.consultation));
            Rename(*host, closeDisabled ? "Changee 2" : "Changee");
            // The caption follows an unsaved edit at once, before anything is written to the
            // database.
            EXPECT_EQ(host->GetTitle().ToStdString(), closeDisabled ? "Consultation Changee 2" : "Consultation Changee");
            const auto windows = host->GetAllConfigurableWindows();
            EXPECT_EQ(windows.GetSize(), 1u);
            EXPECT_EQ(windows.GetElement(0), host->GetConfigurableWindow());
            // Exactly one notice is expected; the list is emptied before each Show so that the
            // second pass does not see the first one's.
            EXPECT_EQ(Probe().heard, std::vector<std::string>{"initialised"});
            // Both SetTitle forms stay callable, and the host's SetIcon does nothing.
            host->SetTitle(wxString("Toolkit"));
            // The cast picks the host interface's SetTitle, which takes a MyString, instead of the
            // toolkit's, which takes a wxString.
            static_cast<CW::TopLevelWindow&>(*host).SetTitle(MyString("Hote"));
            EXPECT_EQ(host->GetTitle().ToStdString(), "Hote");
            static_cast<CW::TopLevelWindow&>(*host).SetIcon(wxBitmap(16, 16));
            if (!closeDisabled)
                guitest::SaveScreenshot(*host->GetConfigurableWindow(), *host, "target-dialog.png");
            host->HandleId(wxID_CANCEL);
        });
        Probe().heard.clear();
        EXPECT_EQ(Show(target, records.consultation, result), TargetWindow::STATUS_CANCEL);
    }
    // The geometry is remembered under the view's name.
    EXPECT_GT(ConfigurationManager::ReadLong(MyString("TargetWindow_Dialog_40"), MyString("XSize")), 0);
}

// Unlike the dialog, the frame outlives Show: the call returns at once with STATUS_NONE and an
// invalid id, and the frame is then found among the open windows and driven from there.
TEST_F(TargetWindowTest, TheFrameHost)
{
    for (bool closeDisabled : {false, true}) {
        TargetWindow target = SelectedTarget(TargetWindow::FRAME_TYPE, closeDisabled);
        // Given another value beforehand, so that the INVALID_ID below must come from Show.
        DbId result(DbId::NEW_ID);
        Probe().heard.clear();
        {
            guitest::NoDialog none;
            EXPECT_EQ(Show(target, records.consultation, result), TargetWindow::STATUS_NONE);
        }
        EXPECT_TRUE(result == DbId(DbId::INVALID_ID));
        TargetWindow::Frame* frame = OpenTargetFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_EQ(S(frame->GetConfigurationName()), "TargetWindow_Frame_40");
        EXPECT_EQ(frame->GetWindowStyleFlag() & ~wxTAB_TRAVERSAL, closeDisabled ? 0x20401E00 : 0x20401E40);
        EXPECT_EQ(frame->GetTitle().ToStdString(), "Consultation " + StoredName(records.consultation));
        // Mended: the frame initialises its elements as the other hosts do.
        EXPECT_EQ(Probe().heard, std::vector<std::string>{"initialised"});
        EXPECT_TRUE(guitest::WaitUntil(
            [&] { return frame->GetConfigurableWindow()->GetSize() == frame->GetClientSize(); }));
        if (!closeDisabled)
            guitest::SaveScreenshot(*frame->GetConfigurableWindow(), *frame, "target-frame.png");
        frame->HandleId(wxID_APPLY);
        // A toolkit frame is destroyed later, from the event loop, so events are processed before
        // each check that it is still there or gone.
        guitest::ProcessPendingEvents();
        EXPECT_EQ(OpenTargetFrame(), frame);  // other ids are ignored
        // The two passes share the work: one closes the frame with OK, the other as the delete
        // button does.
        frame->HandleId(closeDisabled ? TargetWindow::RECORD_DELETED_ID : wxID_OK);
        guitest::ProcessPendingEvents();
        EXPECT_EQ(OpenTargetFrame(), nullptr);
    }

    // Cancel forgets a new record's changes before closing.
    TargetWindow target = Target(TargetWindow::FRAME_TYPE);
    DbId result;
    Show(target, DbId(DbId::NEW_ID), result);
    TargetWindow::Frame* frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    // Makes the new record modified, so there is something for Cancel to forget; the count below
    // proves that it never reached the table.
    Rename(*frame, "Annulee");
    frame->HandleId(wxID_CANCEL);
    guitest::ProcessPendingEvents();
    EXPECT_EQ(OpenTargetFrame(), nullptr);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Annulee'"), "0");
}

// Mended: closing the frame lost what its windows could not save without a word.
TEST_F(TargetWindowTest, ClosingTheFrameSavesAndAsksBeforeLosingChanges)
{
    TargetWindow target = Target(TargetWindow::FRAME_TYPE);
    DbId result;
    // A save that succeeds: no question.
    Show(target, records.consultation, result);
    TargetWindow::Frame* frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Fermee");
    {
        // The renamed record can be saved, so closing must not bring up any dialog.
        guitest::NoDialog none;
        frame->Close();
    }
    guitest::ProcessPendingEvents();
    EXPECT_EQ(OpenTargetFrame(), nullptr);
    EXPECT_EQ(StoredName(records.consultation), "Fermee");

    // A new record without its patient: the question; No keeps the frame, Yes closes it.
    Show(target, DbId(DbId::NEW_ID), result);
    frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Orpheline");
    // The order matters: No leaves the same frame open for the second pass, and Yes then destroys
    // it.
    for (int answer : {wxID_NO, wxID_YES}) {
        std::string message, caption;
        {
            ModalScript script;
            script.AnswerMessage(answer, message, caption);
            frame->Close();
        }
        guitest::ProcessPendingEvents();
        EXPECT_EQ(message, KYL_GET_TRANSLATION("Certains changements n'ont pas pu etre sauves. Voulez-vous continuer ?"
                                               "\n\nSi vous cliquez sur oui, ces changements seront perdus !"));
        EXPECT_EQ(caption, KYL_GET_TRANSLATION("Changement d'entree"));
        EXPECT_EQ(OpenTargetFrame() != nullptr, answer == wxID_NO) << answer;
    }

    // A close that cannot be refused asks nothing.
    Show(target, DbId(DbId::NEW_ID), result);
    frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Forcee");
    {
        guitest::NoDialog none;
        // Passing true forces the close, so the handler cannot veto it and an answer of No would
        // have no effect. The unsaved record is dropped, as the empty count confirms.
        frame->Close(true);
        guitest::ProcessPendingEvents();
    }
    EXPECT_EQ(OpenTargetFrame(), nullptr);
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Forcee'"), "0");

    // Mended: criteria typed into a nested search window (a tabbed search's) asked the
    // question although nothing there is ever stored.
    CW::ConfigurableWindow* search = CW::ConfigurableWindow::GetInstance(
        nullptr, false, parent, kSearchType, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
        DbId(DbId::NEW_ID), Links(), AddCallback(), AddCallback(), nullptr, RelationPath(), Defaults(), false);
    // Gives the search window a modification, without which the close would have had no reason to
    // ask in the first place.
    search->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Critere"), kSub, Index(0));
    Probe().nested = search;
    Show(target, records.consultation, result);
    frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    // Checks that the frame does see the search window; otherwise a close without a question would
    // prove nothing.
    EXPECT_EQ(frame->GetAllConfigurableWindows().GetSize(), 2u);
    {
        guitest::NoDialog none;
        frame->Close();
    }
    guitest::ProcessPendingEvents();
    EXPECT_EQ(OpenTargetFrame(), nullptr);
    // Done once the frame is gone, since the frame lists this window through the probe. The flags
    // are cleared so that the deletion does not try to save the criteria.
    Probe().nested = nullptr;
    search->ResetModificationFlagsOfNewEntriesOnly();
    delete search;
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Critere'"), "0");
}

// Mended: a nested window with its own handler stored its record while the hosted one could
// not be saved, and the question warned that every change would be lost; it names what stays.
TEST_F(TargetWindowTest, TheQuestionNamesTheRecordsOtherWindowsOfTheFrameStored)
{
    const DbId other = StoredRecord(kConsultation, "Visite 2");
    Link(kPatientConsultations, records.patient, other);
    Link(kDoctorConsultations, records.doctor, other);
    const std::string plain = KYL_GET_TRANSLATION(
        "Certains changements n'ont pas pu etre sauves. Voulez-vous continuer ?\n\nSi vous cliquez sur oui, ces "
        "changements seront perdus !");
    // In both passes the hosted record cannot be saved. With the nested one modified, it is stored
    // and the question names it; left unmodified, it adds nothing and the plain question is asked.
    for (bool nestedModified : {true, false}) {
        SCOPED_TRACE(nestedModified);
        CW::ConfigurableWindow* nested = CW::ConfigurableWindow::GetInstance(
            nullptr, false, parent, kRecordType, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), other, Links(),
            AddCallback(), AddCallback(), nullptr, RelationPath(), Defaults(), false);
        if (nestedModified)
            nested->GetDataAccessor(RelationPath(), kConsultation).SetTextEntries(MyString("Imbriquee"), kSub, Index(0));
        Probe().nested = nested;
        TargetWindow target = Target(TargetWindow::FRAME_TYPE);
        DbId result;
        // The hosted record is new without its patient: it cannot be saved.
        Show(target, DbId(DbId::NEW_ID), result);
        TargetWindow::Frame* frame = OpenTargetFrame();
        ASSERT_NE(frame, nullptr);
        Rename(*frame, "Orpheline");
        std::string message, caption;
        {
            ModalScript script;
            // No is answered so that the frame stays, which the pointer comparison below verifies.
            script.AnswerMessage(wxID_NO, message, caption);
            frame->Close();
        }
        guitest::ProcessPendingEvents();
        if (nestedModified) {
            EXPECT_EQ(message, plain + "\n\n" + KYL_GET_TRANSLATION("Deja enregistres, ces changements-ci restent :") +
                                   " fiche \"Consultations\".");
            // The nested record is already written although the answer was No: refusing to close
            // does not undo what was stored.
            EXPECT_EQ(StoredName(other), "Imbriquee");
        } else {
            EXPECT_EQ(message, plain);
            EXPECT_EQ(StoredName(other), "Visite 2");
        }
        ASSERT_EQ(OpenTargetFrame(), frame);
        // Cancel closes the frame without asking again and forgets the orphan record. Only after
        // that is the nested window withdrawn and deleted.
        frame->HandleId(wxID_CANCEL);
        guitest::ProcessPendingEvents();
        Probe().nested = nullptr;
        nested->ResetModificationFlagsOfNewEntriesOnly();
        delete nested;
        // Both passes share this record. The first one renamed it, so the original name is put
        // back for the second, which expects to find "Visite 2" untouched.
        if (nestedModified) {
            ConfigurableWindowDataAccess back(kConsultation, other, false);
            back.SetTextEntries(MyString("Visite 2"), kSub, Index(0));
            back.Save(true, false);
        }
    }
}

// Mended: OK destroyed the frame at once, leaving its records to the windows' quiet
// destructor save, which dropped what could not be saved without a word; it saves and asks as
// the close box does.
TEST_F(TargetWindowTest, OkOnTheFrameSavesAndAsksAsItsCloseBoxDoes)
{
    TargetWindow target = Target(TargetWindow::FRAME_TYPE);
    DbId result;
    Show(target, records.consultation, result);
    TargetWindow::Frame* frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Validee");
    {
        // A record that can be saved must close the frame without a question.
        guitest::NoDialog none;
        frame->HandleId(wxID_OK);
    }
    guitest::ProcessPendingEvents();
    EXPECT_EQ(OpenTargetFrame(), nullptr);
    // The count comes back as text. Exactly one row must hold the new name, so the save happened
    // and did not create a duplicate.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Validee'"), "1");

    // A new record without its patient cannot be saved: the question; No keeps the frame and
    // its edits, Yes closes it with nothing written.
    Show(target, DbId(DbId::NEW_ID), result);
    frame = OpenTargetFrame();
    ASSERT_NE(frame, nullptr);
    Rename(*frame, "Sans patient");
    // OK is pressed twice on the same frame. The second question can only appear if No kept the
    // frame together with its unsaved edit.
    for (int answer : {wxID_NO, wxID_YES}) {
        std::string message, caption;
        {
            ModalScript script;
            script.AnswerMessage(answer, message, caption);
            frame->HandleId(wxID_OK);
        }
        guitest::ProcessPendingEvents();
        EXPECT_EQ(caption, KYL_GET_TRANSLATION("Changement d'entree")) << answer;
        EXPECT_EQ(OpenTargetFrame() != nullptr, answer == wxID_NO) << answer;
    }
    // Checked after Yes has closed the frame: the destruction that follows must not have written
    // the refused record either.
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowTableDataText WHERE TextEntries_0 = 'Sans patient'"), "0");
}

}  // namespace
