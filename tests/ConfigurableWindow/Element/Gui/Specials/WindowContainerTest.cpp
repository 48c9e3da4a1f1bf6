// The window container on the special elements' world: a card window embedding the window of
// the card's parent record ("Autres", one relation up), its guards against embedding a window
// in itself or twice, the path conversion, its stored form, its description and the
// designer's dialogs.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/TabbedSearchElement.h"
#include "ConfigurableWindow/src/Element/Gui/Specials/WindowContainer.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Element/Gui/Specials/SpecialElementTestSupport.h"
#include "tests/Utilities/TestCatalogue.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"

namespace specialtest {
namespace {

using CW::WindowContainer;
using Row_t = CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t;

// A relation other than the 30 that ToOther() steps along, for paths that must not match the
// container's.
const CW::RelationId kElsewhere = CW::RelationId::From(31);

// Appends the steps in list order, since a path is compared step by step from its front; the bool
// is true for a forward step, false for one taken backwards. ToOther() is the single backward
// step, so the same relation with true makes a different path.
CW::RelationPath Steps(std::initializer_list<std::pair<CW::RelationId, bool>> steps)
{
    CW::RelationPath path;
    for (const auto& [relation, forward] : steps)
        path.AddElement(CW::RelationPathStep_t(relation, forward));
    return path;
}

// The name goes into the common element section, which MakeConfiguration stores behind the target
// and the path; tests with several containers find them again by it.
Buffer ContainerBlob(const CW::WindowId& target, const CW::RelationPath& path, const char* name = "Conteneur")
{
    return WindowContainer::MakeConfiguration(target, path, entrytest::Blob(name));
}

// The text the embedded window's one text entry shows; "-" without one.
std::string EmbeddedText(const WindowContainer& container)
{
    // The same "-" comes back for a container that embeds nothing and for a window with no text
    // entry or several, so a test that must tell these apart checks GetEmbeddedWindow() first.
    if (container.GetEmbeddedWindow() == nullptr)
        return "-";
    const auto entries = guitest::All<CW::TextEntry>(container.GetEmbeddedWindow());
    return entries.size() == 1 ? entries.front()->GetValue().ToStdString() : "-";
}

class WindowContainerTest : public SpecialTest {
protected:
    // The order matters to callers: one test compares the result with the containers' order of
    // creation.
    std::vector<WindowContainer*> Containers() const { return All<WindowContainer>(); }
};

// Records the title of every modal dialog and cancels it.
class RecordTitles : public wxModalDialogHook {
public:
    // wxWidgets keeps a plain pointer to a registered hook, so the destructor has to take it out
    // again; dialogs are caught only while this object lives.
    RecordTitles() { Register(); }
    ~RecordTitles() override { Unregister(); }
    std::vector<std::string> titles;

protected:
    // Any result but wxID_NONE keeps the dialog from being shown and becomes what ShowModal()
    // returns. The title is therefore read here, the one moment the hook sees the dialog.
    int Enter(wxDialog* dialog) override
    {
        titles.push_back(dialog->GetTitle().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// A translation holding '%' is shown as it is: the catalogue's texts are never read as
// formats. A container whose stored record cannot be read asks for its window (the add
// flow's caption) and takes the default name; so does a tabbed search.
TEST_F(WindowContainerTest, TranslatedTextsWithAPercentSignShowAsTheyAre)
{
    // Has to exist before Open(), because the question comes up while the window is being built
    // and would otherwise wait for a user.
    RecordTitles dialogs;
    // Both texts hold a format specifier and a doubled percent sign. Read as a format, "100%%"
    // would shrink to "100%" and %s would ask for an argument that nobody passes, so an unchanged
    // text shows that no formatting took place.
    testcatalogue::InstallCatalogue({{"Ajout d'un conteneur de fenetre", "Ajout %s a 100%%"},
                                     {"Fenetre de recherche tabulee", "Recherche %d%%"}});
    // Nothing is written into either buffer, so neither holds a configuration that can be read.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, Buffer(100u));
    AddSpecial(ordinaryView, CW::SpecialGuiElement::TabbedSearchType, Buffer(100u));
    // Only the outcome is kept here: a failing ASSERT leaves the test at once, and the catalogue
    // has to be removed before that can happen, or later tests would run with these translations.
    const bool opened = Open(entrytest::kOrdinary, card) != nullptr;
    wxTranslations::Set(nullptr);
    ASSERT_TRUE(opened);
    ASSERT_FALSE(dialogs.titles.empty());
    EXPECT_EQ(dialogs.titles.front(), "Ajout %s a 100%%");
    ASSERT_EQ(All<CW::TabbedSearchElement>().size(), 1u);
    // The qualified call asks for the name as Element holds it, whatever a derived class makes of
    // GetName().
    EXPECT_EQ(entrytest::S(All<CW::TabbedSearchElement>().front()->Element::GetName()), "Recherche %d%%");
}

TEST_F(WindowContainerTest, ShowsTheWindowOfTheRecordFoundAlongItsPath)
{
    // The target is the window of the parent's table and the path leads from the card to that
    // parent, so the text expected below belongs to the parent record, not to the card.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, ContainerBlob(kOthers, ToOther()));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    WindowContainer* container = Only<WindowContainer>();
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->GetEmbeddedWindow(), nullptr);
    EXPECT_EQ(container->GetEmbeddedWindow()->GetParent(), container);
    EXPECT_EQ(EmbeddedText(*container), "Cabinet Sud");
    EXPECT_EQ(S(container->GetName()), "Conteneur");
    EXPECT_GT(container->GetSize().GetHeight(), 0);

    MyArray<CW::ConfigurableWindow*> windows;
    // The owner comes first and the embedded window after it; both have to be listed for code that
    // walks all the windows of one tree.
    opened->AppendExistingConfigurableWindows(windows);
    ASSERT_EQ(windows.GetSize(), 2u);
    EXPECT_EQ(windows.GetElement(0), opened);
    EXPECT_EQ(windows.GetElement(1), container->GetEmbeddedWindow());
}

TEST_F(WindowContainerTest, ChangesReachTheEmbeddedWindowOnlyAlongItsPath)
{
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, ContainerBlob(kOthers, ToOther()));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    WindowContainer* container = Only<WindowContainer>();
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->GetEmbeddedWindow(), nullptr);
    // What the entry shows stands apart from the record until a reload shows the record again.
    const auto entries = guitest::All<CW::TextEntry>(container->GetEmbeddedWindow());
    ASSERT_EQ(entries.size(), 1u);
    // The pointer is used across the loop. The one case that reloads the window comes last, and
    // EmbeddedText looks the entry up afresh, so nothing depends on this entry outliving the
    // reload.
    CW::TextEntry* entry = entries.front();

    struct Case {
        CW::RelationPath path;
        std::string shown;
    };
    const std::vector<Case> cases{
        {CW::RelationPath(), "affiche"},                // the card's own record
        {Steps({{kOthersOfCards, true}}), "affiche"},   // the other way round
        {Steps({{kElsewhere, false}}), "affiche"},      // another relation
        {ToOther(), "Cabinet Sud"},                     // the container's record
    };
    // Each round puts "affiche" in the entry, then announces a change. If the text survives, the
    // window was left alone; if "Cabinet Sud" is back, it was reloaded from the record.
    for (const Case& c : cases) {
        entry->ChangeValue("affiche");
        // The table is the same in every case, so the path alone decides whether the change
        // concerns the embedded record.
        container->ChangeEntry(c.path, entrytest::kOtherTable);
        EXPECT_EQ(EmbeddedText(*container), c.shown) << c.path.GetNbElements();
    }
}

// The embedded window of the card's parent record holds a date; a date accepted there, then a
// text refused: the owner's save writes the parent record too, so every path that saves it
// is refused, saying why (but the quiet one), and the parent row never gets the date last
// accepted; mended, the owner's save writes it.
TEST_F(WindowContainerTest, ARefusedDateOfTheEmbeddedRecordRefusesEveryPathOfItsSave)
{
    // Adds a date field to the stored definition of the parent's window; this has to be saved
    // before Open() builds the windows from the definitions.
    ConfigurableWindowGUIEntryAccess entry;
    entry.SetWindowEntryID(othersView);
    entry.SetParentGUISizerID(DbId(DbId::NEW_ID));
    entry.SetNormalEntryType(CW::NormalGuiElement::DateType);
    // The empty path means the field lies on the record the window itself shows. Embedded in the
    // card's window, that is the parent record.
    entry.SetFieldRelationPath(CW::RelationPath());
    entry.SetFieldTableId(entrytest::kOtherTable);
    entry.SetFieldSubTableId(entrytest::kDate.Sub());
    entry.SetFieldSubTableIndex(entrytest::kDate.Index());
    entry.SetFieldType(entrytest::kDate.type);
    entry.SetDisplayOrder(Int32(1));
    Buffer section(100u);
    // The date entry's own section, written in the order it is read: version, kind of default,
    // then a number. It goes behind the common section that Blob() makes from the name.
    section << CW::DateEntry::VERSION << CW::DateEntry::DEFAULT_NONE << uint32_t(0);
    entry.SetDisplayData(entrytest::Blob("Date de l'autre", section));
    entry.Save(true);
    {
        // The date is stored before the window opens, so that the entry loads it; the block ends
        // this accessor's life before the window makes its own.
        ConfigurableWindowDataAccess other(entrytest::kOtherTable, otherRecord, false);
        other.SetTextEntries(MyString("2001-02-03"), entrytest::kDate.Sub(), entrytest::kDate.Index());
        other.Save(true, false);
    }
    // As the database file holds it (the table's one record).
    const auto storedDate = [this] {
        // Asks the database directly instead of an accessor, so a value accepted in memory but
        // never saved cannot pass for a stored one.
        return One("SELECT TextEntries_9 FROM ConfigurableWindowTableDataText WHERE TableId = 4 AND SubTableId = 0");
    };
    ASSERT_EQ(storedDate(), "2001-02-03");
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, ContainerBlob(kOthers, ToOther()));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    WindowContainer* container = Only<WindowContainer>();
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->GetEmbeddedWindow(), nullptr);
    const auto dates = guitest::All<CW::DateEntry>(container->GetEmbeddedWindow());
    ASSERT_EQ(dates.size(), 1u);
    wxTextCtrl* text = dates.front()->GetTextCtrl();
    // Stored as year-month-day and shown as day/month/year: 2001-02-03 appears as 03/02/2001.
    ASSERT_EQ(text->GetValue(), "03/02/2001");
    // WriteText replaces the selection and sends the text events that typing would. 10/10/2010 is
    // a real date and is accepted; 31/02/1990 does not exist and is refused. The record in memory
    // may thus hold a date that is neither the stored one nor the one on screen.
    text->SelectAll();
    text->WriteText("10/10/2010");
    text->SelectAll();
    text->WriteText("31/02/1990");
    ASSERT_TRUE(dates.front()->HoldsRefusedText());

    CW::ConfigurableWindow* embedded = container->GetEmbeddedWindow();
    // Each way is one path to a save of the parent record; "says" tells whether a message box must
    // explain the refusal.
    const struct {
        const char* way;
        bool says;
        std::function<bool()> save;
    } ways[] = {
        {"the owner's save", true, [this] { return opened->Save(true); }},
        {"a save button of the embedded window", true, [embedded] { return embedded->Save(true); }},
        {"the parent record's own save", true,
         [this] {
             // A refusal leaves this call as a SaveRefused exception, so the "return true" below
             // it is reached only if the save went through.
             opened->GetDataAccessor(ToOther(), entrytest::kOtherTable).Save(true, false);
             return true;
         }},
        {"the closing window's quiet save", false, [this] { return opened->GetDataHandler()->SaveQuietly(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Starts as true, so that only a real refusal can turn it to false.
        bool saved = true;
        const auto run = [&] {
            try {
                saved = way.save();
            } catch (const ConfigurableWindowDataAccess::SaveRefused&) {
                // Some paths refuse by returning false, others by throwing; both end up in the one
                // flag checked below.
                saved = false;
            }
            // Whatever the save queued runs here, still inside the dialog check, so a message
            // shown late is counted with the save that caused it.
            guitest::ProcessPendingEvents();
        };
        if (way.says) {
            // The expected message box is answered with OK; the check fails if none appears.
            wxTEST_DIALOG(run(), wxExpectModal<wxMessageDialog>(wxID_OK));
        } else {
            // The guard lives to the end of this block and so covers both the save and the events
            // it queued.
            guitest::NoDialog none;
            run();
        }
        EXPECT_FALSE(saved);
        // The refused text stays for the user to mend, which also gives the next way the same
        // starting state.
        EXPECT_EQ(text->GetValue(), "31/02/1990");
        // Still the date from before the window opened: neither the refused text nor the accepted
        // 2010-10-10 has reached the row.
        EXPECT_EQ(storedDate(), "2001-02-03");
    }

    // Mended where the refusal left the focus, then the focus moved on (to the owner's window).
    text->SelectAll();
    // The same month with a day that exists, so the entry can accept it.
    text->WriteText("28/02/1990");
    {
        guitest::NoDialog none;
        opened->SetFocus();
        // The event is sent by hand and handled at once, so the entry learns that it lost the
        // focus even where the platform delivers no real focus change during a test.
        wxFocusEvent leave(wxEVT_KILL_FOCUS, text->GetId());
        leave.SetEventObject(text);
        text->ProcessWindowEvent(leave);
        guitest::ProcessPendingEvents();
        EXPECT_TRUE(opened->Save(true));
    }
    // The mended date is now in the parent's row, though it was the owner's window that was saved.
    EXPECT_EQ(storedDate(), "1990-02-28");
}

TEST_F(WindowContainerTest, AWindowIsNeverEmbeddedInItselfNorTwiceInOneTree)
{
    // Targets the window that holds it. That one is already part of the tree, so this container
    // must stay without a window even though its configuration can be read.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType,
               ContainerBlob(entrytest::kOrdinary, CW::RelationPath(), "Soi-meme"));
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, ContainerBlob(kOthers, ToOther(), "Premier"));
    // Same target and path as "Premier"; the window is registered by then, so the first container
    // keeps it and this one shows none.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, ContainerBlob(kOthers, ToOther(), "Second"));
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType,
               ContainerBlob(CW::WindowId::From(999), ToOther(), "Inconnu"));
    for (int round = 0; round < 2; ++round) {  // a closed window leaves nothing registered
        ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
        // In order of creation. Refused containers still exist and keep their names; only their
        // embedded window is lacking.
        const std::vector<std::pair<std::string, std::string>> expected{
            {"Soi-meme", "-"}, {"Premier", "Cabinet Sud"}, {"Second", "-"}, {"Inconnu", "-"}};
        std::vector<std::pair<std::string, std::string>> shown;
        // Names and texts are gathered first and compared as one list, which checks number, order
        // and content together.
        for (WindowContainer* container : Containers())
            shown.emplace_back(S(container->GetName()), EmbeddedText(*container));
        EXPECT_EQ(shown, expected) << "round " << round;
    }

    // Detaching unregisters the window; the later destruction does not a second time.
    WindowContainer* first = Named<WindowContainer>("Premier");
    ASSERT_NE(first, nullptr);
    // Gives up the registration of kOthers while the container itself still exists.
    first->DetachFromParent();
    // Registering succeeds only for a window not yet in the tree, so true shows that the detaching
    // freed kOthers. The test now holds the registration, as another container might.
    EXPECT_TRUE(opened->RegisterSpawnedConfigurableWindow(kOthers));
    opened->GetSelectedEntryWindow()->RemoveChild(static_cast<CW::Element*>(first), true);
    // False means the test's registration outlived the container. Had the destruction unregistered
    // kOthers again, this call would succeed and the same window could be embedded twice.
    EXPECT_FALSE(opened->RegisterSpawnedConfigurableWindow(kOthers));
    // Takes back the registration made by hand above, which belongs to no container.
    opened->UnregisterSpawnedConfigurableWindow(kOthers);
}

// The conversion removes the container's own path from the front of the owner's path. What remains
// leads on from the embedded record; a path that does not begin that way has no counterpart there.
TEST_F(WindowContainerTest, PathsOfTheOwnerAreSeenFromTheEmbeddedRecord)
{
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, ContainerBlob(kOthers, ToOther(), "Parent"));
    // Embeds nothing, as its target is unknown, but its empty path can still be used: the
    // conversion needs the configuration, not a window.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType,
               ContainerBlob(CW::WindowId::From(999), CW::RelationPath(), "Racine"));
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    const WindowContainer* parent = Named<WindowContainer>("Parent");
    const WindowContainer* root = Named<WindowContainer>("Racine");
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(root, nullptr);

    // Differs from the empty path: empty means the embedded record itself, invalid means that the
    // path does not pass through it.
    const CW::RelationPath& invalid = CW::RelationPath::INVALID_RELATION_PATH;
    struct Case {
        const WindowContainer* container;
        CW::RelationPath path, expected;
    };
    // For "Parent", relation 30 backwards then 31 forwards loses its first step and leaves 31
    // forwards. For "Racine" there is nothing to remove, so each path comes back unchanged.
    const std::vector<Case> cases{
        {parent, CW::RelationPath(), invalid},
        {parent, ToOther(), CW::RelationPath()},
        {parent, Steps({{kOthersOfCards, false}, {kElsewhere, true}}), Steps({{kElsewhere, true}})},
        {parent, Steps({{kOthersOfCards, true}}), invalid},                            // other direction
        {parent, Steps({{kElsewhere, false}}), invalid},                               // other relation
        {parent, Steps({{kElsewhere, false}, {kOthersOfCards, false}}), invalid},      // not in front
        {root, CW::RelationPath(), CW::RelationPath()},
        {root, Steps({{kOthersOfCards, false}, {kElsewhere, true}}),
         Steps({{kOthersOfCards, false}, {kElsewhere, true}})},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(cases[i].container->ToEmbeddedRelationPath(cases[i].path) == cases[i].expected) << "case " << i;
}

TEST_F(WindowContainerTest, TheStoredFormWrapsTheCommonSectionBehindItsOwn)
{
    const Buffer common = entrytest::Blob("Conteneur");
    const Buffer blob = WindowContainer::MakeConfiguration(kOthers, ToOther(), common);
    // Reading moves a position kept in the buffer, so it is set to the start before the header is
    // taken apart.
    blob.ResetSeekPosition();
    uint32_t ownLength = 0, version = 0;
    int32_t target = 0;
    blob >> ownLength >> version >> target;
    EXPECT_EQ(version, 1923710247u);
    EXPECT_EQ(target, 62);
    // Version and target take four bytes each, which makes 8; the path behind them must add to
    // that.
    EXPECT_GT(ownLength, 8u);
    // Two sections, each behind a four-byte length: the container's own, then the common one.
    EXPECT_EQ(blob.GetSize(), 4 + ownLength + 4 + common.GetSize());

    // Well-formed sections, but with a version one below the expected one, so the parser has to
    // turn it away.
    Buffer foreign(100u);
    {
        Buffer own(100u);
        own << uint32_t{1923710246} << int32_t{62};
        static_cast<const Serialisable&>(own).Serialise(foreign);
        static_cast<const Serialisable&>(common).Serialise(foreign);
    }
    // Right version, target and path, but the data ends where the common section should begin.
    Buffer ownOnly(100u);
    {
        Buffer own(100u);
        own << uint32_t{1923710247} << int32_t{62};
        static_cast<const Serialisable&>(ToOther()).Serialise(own);
        static_cast<const Serialisable&>(own).Serialise(ownOnly);
    }
    struct Case {
        const char* what;
        Buffer blob;
        bool valid;
    };
    const std::vector<Case> cases{
        {"stored", blob, true},
        {"empty", Buffer(100u), false},
        {"foreign version", foreign, false},
        {"cut", entrytest::Cut(blob, 3), false},
        {"no common section", ownOnly, false},
    };
    for (const Case& c : cases) {
        // Parsing gives all or nothing. The blob without a common section holds a readable target
        // 62 and path, yet its result is as invalid as that of an empty buffer.
        const WindowContainer::Configuration_t parsed = WindowContainer::ParseConfiguration(c.blob);
        if (c.valid) {
            EXPECT_EQ(parsed.targetWindow, kOthers) << c.what;
            EXPECT_TRUE(parsed.handledWindowRelationPath == ToOther()) << c.what;
            EXPECT_TRUE(parsed.elementConfiguration == common) << c.what;
        } else {
            EXPECT_EQ(parsed.targetWindow, CW::Configuration::INVALID_WINDOW_ID) << c.what;
            EXPECT_TRUE(parsed.handledWindowRelationPath == CW::RelationPath::INVALID_RELATION_PATH) << c.what;
            EXPECT_EQ(parsed.elementConfiguration.GetSize(), 0u) << c.what;
        }
    }

    // What the element tree stores reads back as it was made.
    const DbId row = AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType, blob);
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    WindowContainer* container = Only<WindowContainer>();
    ASSERT_NE(container, nullptr);
    // Writes over the row the container was loaded from; a new accessor then reads it, so the
    // check sees what was stored and not what the container remembers.
    container->SaveConfigToDb(row, DbId(DbId::NEW_ID), ordinaryView, 0);
    ConfigurableWindowGUISpecialEntryAccess stored(row, false);
    const WindowContainer::Configuration_t again = WindowContainer::ParseConfiguration(stored.GetDisplayData());
    EXPECT_EQ(again.targetWindow, kOthers);
    EXPECT_TRUE(again.handledWindowRelationPath == ToOther());
    EXPECT_EQ(S(CW::Element::ExtractNameFromConfiguration(again.elementConfiguration)), "Conteneur");
}

TEST_F(WindowContainerTest, TheDescriptionNamesTheTargetAndHoldsItsHtml)
{
    // Taken from the program's own conversion, so the expected texts below fix the container's
    // part of the JSON and not the form of the common section.
    const std::string element = S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
        CW::Element::ParseElementConfiguration(entrytest::Blob("Conteneur"))));
    struct Case {
        const char* what;
        Buffer blob;
        std::string json;
        bool hasHtml;
    };
    const std::vector<Case> cases{
        {"parent window", ContainerBlob(kOthers, ToOther()),
         "{\"type\":\"window-container\",\"target_window\":62,\"element\":" + element +
             ",\"config\":{\"handled_window_relation_path\":{\"steps\":[{\"relation_id\":30,\"is_forward\":false}]}},"
             "\"children\":[]}",
         true},
        {"unknown window", ContainerBlob(CW::WindowId::From(999), CW::RelationPath()),
         "{\"type\":\"window-container\",\"target_window\":999,\"element\":" + element +
             ",\"config\":{\"handled_window_relation_path\":{\"steps\":[]}},\"children\":[]}",
         false},
    };
    for (const Case& c : cases) {
        // New for each case, since it carries the path under which fields are being named and one
        // case must not affect the next.
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t generated(global);
        CW::HtmlGeneratorSpecialGuiElementData_t data;
        data.configuration = c.blob;
        WindowContainer::HtmlGenerator(data, generated);
        EXPECT_EQ(S(generated.json), c.json) << c.what;
        // While the target is described, its fields are named along the container's path. That
        // path must be gone again afterwards, or elements described next would be named from the
        // wrong record.
        EXPECT_EQ(global.relationPath.GetNbElements(), 0u) << c.what;
        if (!c.hasHtml) {
            EXPECT_EQ(S(generated.html), "") << c.what;
            continue;
        }
        // The target's own description, its fields named from the owner's record.
        CW::HtmlGeneratorGlobalData_t alone;
        // Sets by hand the path the container should apply, so a direct description of the target
        // must give the same HTML.
        alone.relationPath = ToOther();
        CW::HtmlGeneratorGeneratedData_t direct(alone);
        CW::SelectedEntryWindow::GenerateHtml(kOthers, direct);
        EXPECT_EQ(S(generated.html), S(direct.html)) << c.what;
        // Two empty texts would also be equal; this shows that there is HTML and that its field
        // names carry relation 30 of the path.
        EXPECT_NE(S(generated.html).find("30.0_"), std::string::npos) << c.what;
    }

    // A window holding a container of itself is described once, without end.
    AddSpecial(ordinaryView, CW::SpecialGuiElement::WindowContainerType,
               ContainerBlob(entrytest::kOrdinary, CW::RelationPath()));
    CW::HtmlGeneratorGlobalData_t global;
    CW::HtmlGeneratorGeneratedData_t whole(global);
    // That the call returns at all shows the recursion ends; the check below makes sure the
    // container is still described, with its own window 60 as target.
    CW::SelectedEntryWindow::GenerateHtml(entrytest::kOrdinary, whole);
    EXPECT_NE(S(whole.json).find("\"type\":\"window-container\",\"target_window\":60"), std::string::npos);
}

// A search view of the "Autres" table: no search window type handles it or a table it reaches.
class LonelyView : public CW::SelectedEntryWindow {
public:
    explicit LonelyView(wxWindow* parent) : SelectedEntryWindow(parent, nullptr, nullptr, true) {}
    CW::TableId GetMainTableId() const override { return entrytest::kOtherTable; }
};

TEST_F(WindowContainerTest, TheDesignerChoosesTheWindowThenThePathWhenThereAreSeveral)
{
    ASSERT_NE(Open(entrytest::kOrdinary, card), nullptr);
    CW::SelectedEntryWindow* view = opened->GetSelectedEntryWindow();
    ASSERT_NE(view, nullptr);
    const char* const caption = "Ajout d'un conteneur de fenetre";
    const char* const windowStep = "Veuillez choisir la fenetre a ajouter :";
    // A new row with an empty configuration, as for an element just being added: with no target
    // stored, the designer has to be asked.
    Row_t row;
    row.Id = DbId(DbId::NEW_ID);
    row.SpecialEntryType = CW::SpecialGuiElement::WindowContainerType;
    row.DisplayData = Buffer(100u);

    // Ordinary windows of the tables the card reaches: its own and its parent's, in the
    // definitions' order; one path to the parent's table, so no second question.
    CW::SpecialGuiElement* made = nullptr;
    // The choice counts from zero, so 1 picks "Autre", the window of the parent's table. Only one
    // dialog is expected here, so a question about the path would fail the test.
    wxTEST_DIALOG(made = WindowContainer::Instanciator(view, nullptr, view, row, row.SpecialEntryType),
                  guitest::Choice(caption, windowStep, {"Fiche", "Autre"}, 1));
    auto* container = dynamic_cast<WindowContainer*>(made);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetConfiguration().targetWindow, kOthers);
    EXPECT_TRUE(container->GetConfiguration().handledWindowRelationPath == ToOther());
    EXPECT_EQ(EmbeddedText(*container), "Cabinet Sud");
    // No sizer has taken the container, so the test deletes it, which also frees the registration
    // of kOthers for the next one.
    delete container;

    // A stored configuration asks nothing; Cancel gives no element.
    row.DisplayData = ContainerBlob(kOthers, ToOther());
    // Called without any dialog expectation, because target and path are both read from the row.
    made = WindowContainer::Instanciator(view, nullptr, view, row, row.SpecialEntryType);
    EXPECT_NE(made, nullptr);
    delete dynamic_cast<WindowContainer*>(made);
    // Emptied again, so that the question comes back and can be cancelled; -1 stands for Cancel in
    // the expected choice.
    row.DisplayData = Buffer(100u);
    wxTEST_DIALOG(made = WindowContainer::Instanciator(view, nullptr, view, row, row.SpecialEntryType),
                  guitest::Choice(caption, windowStep, {"Fiche", "Autre"}, -1));
    EXPECT_EQ(made, nullptr);

    // Nothing to embed: the message, no element.
    LonelyView lonely(frame);
    wxTEST_DIALOG(made = WindowContainer::Instanciator(&lonely, nullptr, view, row, row.SpecialEntryType),
                  guitest::Message(caption, "Il n'y a aucune fenetre a ajouter !"));
    EXPECT_EQ(made, nullptr);
}

}  // namespace
}  // namespace specialtest
