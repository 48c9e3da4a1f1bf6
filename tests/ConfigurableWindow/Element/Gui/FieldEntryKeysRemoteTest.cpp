// Keys and clicks in every field entry of a record window in remote mode, the relay in front of
// the server holding every answer: each is taken at once, sends nothing, and the record holds
// it; the save stores it once the server answers again, read back with SQL.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Element/Gui/BooleanEntry.h"
#include "ConfigurableWindow/src/Element/Gui/DateEntry.h"
#include "ConfigurableWindow/src/Element/Gui/FormattedTextEntry.h"
#include "ConfigurableWindow/src/Element/Gui/HourEntry.h"
#include "ConfigurableWindow/src/Element/Gui/ImageEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NumberEntry.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TextEntry.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Database/SilentServer.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/ListResultTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/SearchResultTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace entrytest;
using CW::NormalGuiElement;

// A window in a frame of its own beside the one a case types into, closed with the case.
struct FrameBeside {
    HostFrame* frame = new HostFrame(false);
    std::unique_ptr<CW::ConfigurableWindow> window;
    FrameBeside() = default;
    FrameBeside(const FrameBeside&) = delete;
    FrameBeside& operator=(const FrameBeside&) = delete;
    // Opens `view` on `record` in the frame and shows it; false when it could not.
    bool Open(const CW::WindowId& view, const DbId& record)
    {
        window.reset(CW::ConfigurableWindow::GetInstance(
            frame, false, frame, view, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), record,
            MyArray<CW::TableRelation::LinkedTableInfo_t>(), CW::ConfigurableWindow::AddCallback_t(),
            CW::ConfigurableWindow::AddCallback_t(), nullptr, CW::RelationPath(),
            MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false));
        if (window == nullptr)
            return false;
        frame->root = window.get();
        frame->Layout();
        return guitest::ShowAndWait(*frame);
    }
    ~FrameBeside()
    {
        frame->root = nullptr;
        window.reset();
        frame->Destroy();
        guitest::ProcessPendingEvents();
    }
};

class RemoteEntryKeysTest : public RemoteModeTest, public EntryWorld {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        proxy = std::make_unique<LoopbackProxy>(suite->server.host.c_str(), suite->server.port);
        StartRegistry(false, proxy->Port());
        StartWorld();
    }
    void TearDown() override
    {
        StopWorld();
        proxy.reset();
        RemoteModeTest::TearDown();
    }

    // The stored value of `slot` of the card, read with SQL (a value list's choice as its id).
    std::string Stored(const Slot& slot)
    {
        const char* table = slot.bank == Configuration::PhoneticTextStorageType ? "PhoneticText"
                            : slot.bank == Configuration::TableStorageType      ? "Table"
                            : slot.bank == Configuration::BufferStorageType     ? "Buffer"
                                                                                : "Text";
        const std::string column = std::string(table) + "Entries_" + std::to_string(slot.index);
        const std::string value = slot.bank == Configuration::BufferStorageType
                                      ? "length(\"" + column + "\")::text"
                                  : slot.bank == Configuration::TableStorageType ? "\"" + column + "_CEID\"::text"
                                                                                  : "\"" + column + "\"";
        return One("SELECT " + value + " FROM \"ConfigurableWindowTableData" + table +
                   "\" WHERE \"TableDataID_CEID\" = " + std::to_string(card.GetLocalId()) +
                   " AND \"SubTableId\" = " + std::to_string(slot.subTable));
    }
    // What the opened window's record holds in `slot`, as Stored reads it.
    std::string Held(const Slot& slot)
    {
        if (slot.bank == Configuration::PhoneticTextStorageType)
            return S(Record().GetPhoneticTextEntries(slot.Sub(), slot.Index()));
        if (slot.bank == Configuration::TableStorageType)
            return std::to_string(Record().GetTableEntries(slot.Sub(), slot.Index()).GetLocalId());
        if (slot.bank == Configuration::BufferStorageType)
            return std::to_string(Record().GetBufferEntries(slot.Sub(), slot.Index()).GetSize());
        return S(Record().GetTextEntries(slot.Sub(), slot.Index()));
    }

    std::unique_ptr<LoopbackProxy> proxy;
};

// Focus on `control` (or a window inside it), shown to the toolkit as taken.
bool Focus(wxWindow& control)
{
    control.SetFocus();
    return guitest::WaitUntil([&] {
        const wxWindow* focus = wxWindow::FindFocus();
        return focus != nullptr && (focus == &control || control.IsDescendant(const_cast<wxWindow*>(focus)) ||
                                    focus->IsDescendant(&control));
    });
}

// Types 28/02/1990 over the whole text of the date entry `name` and leaves it by Tab; false
// without such an entry or its focus.
bool DateTypedAndLeftByTab(RemoteEntryKeysTest& test, const char* name)
{
    CW::DateEntry* date = test.Named<CW::DateEntry>(name);
    if (date == nullptr || !Focus(*date->GetTextCtrl()))
        return false;
    date->GetTextCtrl()->SelectAll();
    wxUIActionSimulator keys;
    keys.Text("28/02/1990");
    keys.Char(WXK_TAB);
    return true;
}

TEST_F(RemoteEntryKeysTest, EveryFieldKindTakesItsKeyWithTheServerSilentAndTheSaveStoresIt)
{
    const auto section = [](uint32_t version, uint32_t value) {
        Buffer buffer(100u);
        buffer << version << value;
        return buffer;
    };
    // The entries, one per kind (two on the integer field: its text and its spin control), and
    // what one key or click in each does.
    struct Case {
        const char* name;
        CW::NormalEntryType type;
        Slot slot;
        Buffer section;
        // Sends the key or the click; returns the value the record must then hold.
        std::function<std::string(RemoteEntryKeysTest&)> act;
    };
    const auto typed = [](const char* name, int key) {
        return [name, key](RemoteEntryKeysTest& test) {
            wxTextCtrl* text = test.Named<CW::TextEntry>(name);
            if (text == nullptr || !Focus(*text))
                return std::string("<no entry ") + name + ">";
            text->SetInsertionPointEnd();
            const std::string wanted = text->GetValue().utf8_string() + static_cast<char>(key);
            wxUIActionSimulator().Char(key);
            return wanted;
        };
    };
    const auto dated = [](const char* name) {
        return [name](RemoteEntryKeysTest& test) {
            return DateTypedAndLeftByTab(test, name) ? std::string("1990-02-28")
                                                     : std::string("<no date entry ") + name + ">";
        };
    };
    const std::string png = (data / "un.png").string();
    const std::vector<Case> cases{
        {"Nom", NormalGuiElement::TextType, kName, Buffer(100u), typed("Nom", 'x')},
        {"Ville", NormalGuiElement::TextType, kCity, Buffer(100u), typed("Ville", 'x')},
        {"Notes", NormalGuiElement::MultiLineTextType, kNotes, Buffer(100u), typed("Notes", 'x')},
        {"Courriel", NormalGuiElement::EMailType, kEMail, Buffer(100u), typed("Courriel", 'x')},
        {"Telephone", NormalGuiElement::PhoneNrType, kPhone, Buffer(100u), typed("Telephone", '8')},
        {"Fax", NormalGuiElement::FaxNrType, kFax, Buffer(100u), typed("Fax", '8')},
        {"Nombre", NormalGuiElement::IntegerType, kInteger, Buffer(100u), typed("Nombre", '7')},
        {"Decimal", NormalGuiElement::FloatType, kFloat, Buffer(100u), typed("Decimal", '5')},
        {"Compteur", NormalGuiElement::SpinCtrlType, kInteger, Buffer(100u),
         [](RemoteEntryKeysTest& test) {
             CW::NumberEntry* spin = test.Named<CW::NumberEntry>("Compteur");
             if (spin == nullptr || !Focus(*spin))
                 return std::string("<no spin control>");
             wxUIActionSimulator().Char(WXK_UP);
             return std::string("<changed>");
         }},
        {"Actif", NormalGuiElement::BooleanType, kBool, Buffer(100u),
         [](RemoteEntryKeysTest& test) {
             CW::BooleanEntry* box = test.Named<CW::BooleanEntry>("Actif");
             if (box == nullptr || !Focus(*box))
                 return std::string("<no check box>");
             wxUIActionSimulator().Char(' ');
             return std::string("0");
         }},
        {"Bit 1", NormalGuiElement::BitwiseBooleanType, kBits, section(CW::BitwiseBooleanEntry::VERSION, 1),
         [](RemoteEntryKeysTest& test) {
             CW::BitwiseBooleanEntry* box = test.Named<CW::BitwiseBooleanEntry>("Bit 1");
             if (box == nullptr || !Focus(*box))
                 return std::string("<no bit box>");
             wxUIActionSimulator().Char(' ');
             return std::string("11");  // 9 with bit 1
         }},
        {"Date", NormalGuiElement::DateType, kDate, Buffer(100u), dated("Date")},
        {"Date optionnelle", NormalGuiElement::OptionalDateType, kOptionalDate, Buffer(100u),
         dated("Date optionnelle")},
        {"Heure", NormalGuiElement::HourType, kHour, Buffer(100u),
         [](RemoteEntryKeysTest& test) {
             CW::HourEntry* hour = test.Named<CW::HourEntry>("Heure");
             if (hour == nullptr || !Focus(*hour))
                 return std::string("<no hour entry>");
             wxUIActionSimulator().Char(WXK_UP);
             return std::string("<changed>");
         }},
        {"Sexe", NormalGuiElement::TableType, kSex, Buffer(100u),
         [](RemoteEntryKeysTest& test) {
             CW::TableEntry* list = test.Named<CW::TableEntry>("Sexe");
             if (list == nullptr)
                 return std::string("<no value list>");
             // A pick in the list as the toolkit reports it: the selection, then its event.
             list->SetSelection(0);
             wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
             event.SetEventObject(list);
             event.SetInt(0);
             list->ProcessWindowEvent(event);
             return std::to_string(test.female.GetLocalId());
         }},
        {"Formate", NormalGuiElement::FormattedTextType, kFormatted, Buffer(100u),
         [](RemoteEntryKeysTest& test) {
             CW::FormattedTextEntry* text = test.Named<CW::FormattedTextEntry>("Formate");
             if (text == nullptr || !Focus(*text))
                 return std::string("<no formatted text entry>");
             wxUIActionSimulator().Char('x');
             return std::string("<changed>");
         }},
        {"Photo", NormalGuiElement::ImageType, kPhoto, Buffer(100u),
         [png](RemoteEntryKeysTest& test) {
             CW::ImageEntry* image = test.Named<CW::ImageEntry>("Photo");
             auto* target = image != nullptr ? dynamic_cast<CW::ImageEntry::DropTarget*>(image->GetDropTarget())
                                             : nullptr;
             if (target == nullptr)
                 return std::string("<no image entry>");
             wxArrayString files;
             files.Add(wxString::FromUTF8(png));
             guitest::NoDialog quiet;
             target->OnDropFiles(1, 1, files);
             return std::string("<changed>");
         }},
    };
    ASSERT_TRUE(wxImage(30, 20).SaveFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    for (const Case& c : cases)
        AddEntry(kOrdinary, c.type, c.slot, Blob(c.name, c.section));
    ASSERT_NE(Open(kOrdinary, card), nullptr);

    std::map<std::string, std::pair<Slot, std::string>> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Held(c.slot);
        ClearStatements();
        auto silence = std::make_unique<SilentServer>(*proxy);
        const auto start = std::chrono::steady_clock::now();
        std::string wanted = c.act(*this);
        const bool held = guitest::WaitUntil(
            [&] { return wanted == "<changed>" ? Held(c.slot) != before : Held(c.slot) == wanted; },
            std::chrono::seconds(3));
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const bool silentThrough = !silence->Answered();
        silence.reset();
        const std::vector<std::string> sent = Statements();
        std::printf("%-18s %zu statements, %lld ms\n", c.name, sent.size(), static_cast<long long>(took.count()));
        EXPECT_TRUE(held && silentThrough) << "wanted " << wanted << ", held " << Held(c.slot) << " (before " << before
                                           << "), before the server answered " << silentThrough << ", "
                                           << took.count() << " ms";
        EXPECT_TRUE(sent.empty()) << testing::PrintToString(sent);
        expected[c.slot.label] = {c.slot, Held(c.slot)};
    }

    ASSERT_TRUE(opened->Save(false));
    for (const auto& [label, stored] : expected) {
        const auto& [slot, value] = stored;
        SCOPED_TRACE(label);
        EXPECT_EQ(Stored(slot), value);
    }
}


// A value-list value the view shows nowhere, loaded with the record while the server answered,
// read after a key with the server silent by what reads a record's values outside its entries
// (a script or a listener through the record access, a list through the value readers): read
// at once with no statement, the local id of the row the server holds.
TEST_F(RemoteEntryKeysTest, AValueListValueLoadedWithTheRecordIsReadWithTheServerSilent)
{
    struct Case {
        const char* reader;
        std::function<std::string(RemoteEntryKeysTest&)> read;
    };
    const std::vector<Case> cases{
        {"record access",
         [](RemoteEntryKeysTest& test) {
             return std::to_string(test.Record().GetTableEntries(kSex.Sub(), kSex.Index()).GetId());
         }},
        {"value reader",
         [](RemoteEntryKeysTest& test) {
             return S(ConfigurableWindowDataAccess::GetTableValue(kCards, test.card, kSex.Sub(), kSex.Index()));
         }},
    };
    // The row the server holds for the card's value: its local id, by the stored identity.
    const auto storedRow = [this] {
        return One("SELECT c.entry_id::text FROM \"ConfigurableWindowTableContent\" c JOIN "
                   "\"ConfigurableWindowTableDataTable\" t ON c.\"DbSyncFKBackupVersion\" = t.\"TableEntries_0_BV\" "
                   "AND c.\"DbSyncFKClientUniqueId\" = t.\"TableEntries_0_CID\" "
                   "AND c.\"DbSyncFKClientEntryId\" = t.\"TableEntries_0_CEID\" WHERE t.\"TableDataID_CEID\" = " +
                   std::to_string(card.GetLocalId()) + " AND t.\"SubTableId\" = 0");
    };
    ASSERT_EQ(storedRow(), std::to_string(male.GetId()));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("Nom"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        ASSERT_NE(Open(kOrdinary, card), nullptr);
        wxTextCtrl* text = Named<CW::TextEntry>("Nom");
        ASSERT_TRUE(text != nullptr && Focus(*text));
        text->SetInsertionPointEnd();
        const std::string typed = S(Record().GetTextEntries(kName.Sub(), kName.Index())) + "x";
        ClearStatements();
        auto silence = std::make_unique<SilentServer>(*proxy);
        const auto start = std::chrono::steady_clock::now();
        wxUIActionSimulator().Char('x');
        const bool held = guitest::WaitUntil(
            [&] { return S(Record().GetTextEntries(kName.Sub(), kName.Index())) == typed; }, std::chrono::seconds(3));
        const std::string read = c.read(*this);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const bool silentThrough = !silence->Answered();
        silence.reset();
        const std::vector<std::string> sent = Statements();
        std::printf("%-14s %zu statements, %lld ms\n", c.reader, sent.size(), static_cast<long long>(took.count()));
        EXPECT_TRUE(held && silentThrough) << "before the server answered " << silentThrough << ", " << took.count()
                                           << " ms";
        EXPECT_TRUE(sent.empty()) << testing::PrintToString(sent);
        EXPECT_EQ(read, std::to_string(male.GetId()));

        ASSERT_TRUE(opened->Save(false));
        EXPECT_EQ(StoredText(kName, card), typed);
        EXPECT_EQ(storedRow(), read);
    }
}

// A pick in one window's value list with the server silent, another window open on the same
// record beside it: that window's record reads the picked value at once with no statement (its
// entry hears the change in the pick's own event), the local id of the row the server holds
// once the first window's save has stored it.
TEST_F(RemoteEntryKeysTest, APickIsReadByAnotherWindowOnTheRecordWithTheServerSilent)
{
    AddEntry(kOrdinary, NormalGuiElement::TableType, kSex, Blob("Sexe"));
    FrameBeside beside;
    ASSERT_TRUE(beside.Open(kOrdinary, card));
    ConfigurableWindowDataAccess& otherRecord = beside.window->GetDataAccessor(CW::RelationPath(), kCards);
    ASSERT_EQ(otherRecord.GetTableEntries(kSex.Sub(), kSex.Index()).GetLocalId(), male.GetLocalId());
    ASSERT_NE(Open(kOrdinary, card), nullptr);
    CW::TableEntry* list = Named<CW::TableEntry>("Sexe");
    ASSERT_NE(list, nullptr);

    ClearStatements();
    auto silence = std::make_unique<SilentServer>(*proxy);
    const auto start = std::chrono::steady_clock::now();
    // "Femme", as the toolkit reports a pick: the selection, then its event.
    list->SetSelection(0);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(0);
    list->ProcessWindowEvent(event);
    const std::string read = std::to_string(otherRecord.GetTableEntries(kSex.Sub(), kSex.Index()).GetLocalId());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const bool silentThrough = !silence->Answered();
    silence.reset();
    const std::vector<std::string> sent = Statements();
    EXPECT_TRUE(silentThrough) << took.count() << " ms";
    EXPECT_TRUE(sent.empty()) << testing::PrintToString(sent);
    EXPECT_EQ(read, std::to_string(female.GetLocalId()));

    ASSERT_TRUE(opened->Save(false));
    EXPECT_EQ(Stored(kSex), read);
}

// The card's window beside a search window whose result list shows the card's name, city and
// date, as a station shows a list and the record it opened: keys typed in the listed fields,
// a move to the next field by the mouse and by Tab, a date typed and left. The list shows each
// change as it is typed and nothing is sent to the server; the window's save then sends only
// its writes, and the rows read back with SQL hold what was typed.
TEST_F(RemoteEntryKeysTest, KeysInAListedFieldWithTheListBesideSendNothing)
{
    AddEntry(kSearch, NormalGuiElement::TextType, kName, Blob("nom", searchresulttest::TextSection()));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kName, Blob("Nom"));
    AddEntry(kOrdinary, NormalGuiElement::TextType, kCity, Blob("Ville"));
    AddEntry(kOrdinary, NormalGuiElement::DateType, kDate, Blob("Date"));
    listresulttest::SectionShape shape;
    shape.columns = {kName, kCity, kDate};
    searchresulttest::StoreSearchResult(searchView, searchresulttest::DisplayData(searchresulttest::Stored(),
                                                                                  listresulttest::Section(shape)));
    FrameBeside beside;
    ASSERT_TRUE(beside.Open(kSearch, DbId(DbId::NEW_ID)));
    std::vector<searchresulttest::Entry*> lists = guitest::All<searchresulttest::Entry>(beside.window.get());
    ASSERT_EQ(lists.size(), 1u);
    searchresulttest::Entry& list = *lists.front();
    searchresulttest::Press(*list.GetSearchButton());
    ASSERT_EQ(searchresulttest::ShownIds(list), std::vector<int64_t>{card.GetId()});
    // The card's line as the list shows it: its name, city and date columns.
    const auto shown = [&list] {
        const auto& row = list.GetListPtr()->GetResults().GetElement(0);
        std::vector<std::string> cells;
        for (uint32_t c = 1; c < row.GetSize(); ++c)
            cells.push_back(S(row.GetElement(c)));
        return cells;
    };
    ASSERT_NE(Open(kOrdinary, card), nullptr);

    struct Step {
        const char* what;
        std::function<bool(RemoteEntryKeysTest&)> act;
        const Slot& slot;
        std::string wanted;
    };
    const auto typeInto = [](const char* name, const char* keys) {
        return [name, keys](RemoteEntryKeysTest& test) {
            wxTextCtrl* text = test.Named<CW::TextEntry>(name);
            if (text == nullptr || !Focus(*text))
                return false;
            text->SetInsertionPointEnd();
            wxUIActionSimulator().Text(keys);
            return true;
        };
    };
    const std::string name = Held(kName), city = Held(kCity);
    const std::vector<Step> steps{
        {"keys in Nom", typeInto("Nom", "xyz"), kName, name + "xyz"},
        {"a click into Ville and keys", typeInto("Ville", "ab"), kCity, city + "ab"},
        {"Tab back to Nom and a key",
         [](RemoteEntryKeysTest& test) {
             wxUIActionSimulator keys;
             keys.Char(WXK_TAB, wxMOD_SHIFT);
             wxTextCtrl* text = test.Named<CW::TextEntry>("Nom");
             if (text == nullptr || !guitest::WaitUntil([text] { return wxWindow::FindFocus() == text; }))
                 return false;
             text->SetInsertionPointEnd();
             keys.Char('w');
             return true;
         },
         kName, name + "xyzw"},
        {"a date typed and left by Tab",
         [](RemoteEntryKeysTest& test) { return DateTypedAndLeftByTab(test, "Date"); },
         kDate, "1990-02-28"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ClearStatements();
        ASSERT_TRUE(step.act(*this));
        EXPECT_TRUE(guitest::WaitUntil([&] { return Held(step.slot) == step.wanted; }, std::chrono::seconds(3)))
            << "held " << Held(step.slot);
        guitest::ProcessPendingEvents();
        const std::vector<std::string> sent = Statements();
        std::printf("%-30s %zu statements\n", step.what, sent.size());
        EXPECT_TRUE(sent.empty()) << testing::PrintToString(sent);
    }
    EXPECT_EQ(shown(), (std::vector<std::string>{name + "xyzw", city + "ab", Held(kDate)}));

    // The edit's save: its transaction and one UPDATE per bank row written, nothing read.
    ClearStatements();
    ASSERT_TRUE(opened->Save(false));
    const std::vector<std::string> saved = Statements();
    std::printf("the edit's save: %zu statements\n", saved.size());
    EXPECT_LE(saved.size(), 4u) << testing::PrintToString(saved);
    for (const std::string& statement : saved)
        EXPECT_NE(statement.rfind("SELECT", 0), 0u) << statement;
    EXPECT_EQ(Stored(kName), name + "xyzw");
    EXPECT_EQ(Stored(kCity), city + "ab");
    EXPECT_EQ(Stored(kDate), "1990-02-28");
}

// A card's window whose choice lists the records of another table by name and date, beside a
// window on one of them, as a station edits a record another window lists: keys typed into its
// name, a click into another field and keys, its date typed and left by Tab, its name typed
// over so that it sorts last. The choice shows each edit as it is typed, still on the card's
// partner, and nothing is sent to the server; the record's save stores what was typed, read
// back with SQL, a key given up shows the stored name again, and a record stored is listed.
TEST_F(RemoteEntryKeysTest, KeysInAFieldOfARecordAChoiceListsSendNothing)
{
    using Entry_t = CW::ConfigurableStringConfiguration::Entry_t;
    const CW::RelationId manager = CW::RelationId::From(74);
    const CW::WindowId targetWindow = CW::WindowId::From(64);
    ConfigurableWindowRelationTypeAccess relation;
    relation.SetRelationId(manager);
    relation.SetRelationType(CW::TableRelation::OneToMany);
    relation.SetTable1Id(kOtherTable);
    relation.SetTable2Id(kCards);
    relation.Save(true);
    const auto storeTarget = [](const char* name) {
        ConfigurableWindowDataAccess record(kOtherTable, DbId(DbId::NEW_ID), false);
        record.SetTextEntries(MyString("%s", name), kName.Sub(), kName.Index());
        record.SetTextEntries(MyString("2024-03-05"), kDate.Sub(), kDate.Index());
        record.Save(true, false);
        return record.GetConfigurableWindowData();
    };
    storeTarget("Alpha");
    const DbId bravo = storeTarget("Bravo");
    storeTarget("Charlie");
    ConfigurableWindowRelationDataAccess link;
    link.SetRelationId(manager);
    link.SetTable1(bravo);
    link.SetTable2(card);
    link.Save(true);
    // The choice on the card: each target's name, a space and its date.
    const auto of = [](const Slot& slot) {
        return Entry_t::OfField(Configuration::FieldEntry_t(CW::RelationPath(), slot.Type(), kOtherTable, slot.Sub(),
                                                            slot.Index()));
    };
    MyArray<Entry_t> display(50u);
    display.AddElement(of(kName));
    display.AddElement(Entry_t::OfText(MyString(" ")));
    display.AddElement(of(kDate));
    Buffer section(100u);
    section << CW::ZeroOrOneToXEntryChoiceBase::CONFIGURATION_VERSION;
    display.Serialise(section);
    ConfigurableWindowTableLinkEntryAccess row;
    row.SetWindowEntryID(ordinaryView);
    row.SetParentGUISizerID(DbId(DbId::NEW_ID));
    row.SetTableLinkEntryType(CW::TableLinkElement::OneToXChoiceType);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldRelationId(manager);
    row.SetDisplayOrder(Int32(100));
    row.SetDisplayData(Blob("Responsable", section));
    row.Save(true);
    // A record window on the targets.
    const DbId targetView = viewdef::StoreView(targetWindow.Val(), viewdef::ViewBlob("Vue", CW::SelectedEntryWindow::Config_t()));
    StoreWindowType(targetWindow, "Autre", false, targetView, kOtherTable);
    int32_t order = 0;
    for (const auto& [type, slot, name] : {std::tuple{NormalGuiElement::TextType, kName, "Nom"},
                                           std::tuple{NormalGuiElement::TextType, kCity, "Ville"},
                                           std::tuple{NormalGuiElement::DateType, kDate, "Date"}}) {
        ConfigurableWindowGUIEntryAccess entry;
        entry.SetWindowEntryID(targetView);
        entry.SetParentGUISizerID(DbId(DbId::NEW_ID));
        entry.SetNormalEntryType(type);
        entry.SetFieldRelationPath(CW::RelationPath());
        entry.SetFieldTableId(kOtherTable);
        entry.SetFieldSubTableId(slot.Sub());
        entry.SetFieldSubTableIndex(slot.Index());
        entry.SetFieldType(slot.type);
        entry.SetDisplayOrder(Int32(order++));
        entry.SetDisplayData(Blob(name));
        entry.Save(true);
    }

    FrameBeside beside;
    ASSERT_TRUE(beside.Open(kOrdinary, card));
    const std::vector<CW::OneToXEntry::OneToXEntryChoice*> choices =
        guitest::All<CW::OneToXEntry::OneToXEntryChoice>(beside.window.get());
    ASSERT_EQ(choices.size(), 1u);
    CW::OneToXEntry::OneToXEntryChoice& choice = *choices.front();
    // The items, and the one selected as "*<item>" when it is Bravo.
    const auto shown = [&choice, &bravo] {
        std::vector<std::string> items;
        for (unsigned i = 0; i < choice.GetCount(); ++i) {
            const bool partner = static_cast<int>(i) == choice.GetSelection() &&
                                 choice.GetListIdentities().GetElement(i).GetId() == bravo.GetId();
            items.push_back((partner ? "*" : "") + choice.GetString(i).utf8_string());
        }
        return items;
    };
    ASSERT_EQ(shown(), (std::vector<std::string>{"Alpha 05-03-2024", "*Bravo 05-03-2024", "Charlie 05-03-2024"}));
    ASSERT_NE(Open(targetWindow, bravo), nullptr);

    const auto typeInto = [](const char* name, const char* keys, bool over) {
        return [name, keys, over](RemoteEntryKeysTest& test) {
            wxTextCtrl* text = test.Named<CW::TextEntry>(name);
            if (text == nullptr || !Focus(*text))
                return false;
            if (over)
                text->SelectAll();
            else
                text->SetInsertionPointEnd();
            wxUIActionSimulator().Text(keys);
            return true;
        };
    };
    struct Step {
        const char* what;
        std::function<bool(RemoteEntryKeysTest&)> act;
        std::vector<std::string> wanted;
    };
    const std::vector<Step> steps{
        {"keys in Nom", typeInto("Nom", "xyz", false),
         {"Alpha 05-03-2024", "*Bravoxyz 05-03-2024", "Charlie 05-03-2024"}},
        {"a click into Ville and keys", typeInto("Ville", "ab", false),
         {"Alpha 05-03-2024", "*Bravoxyz 05-03-2024", "Charlie 05-03-2024"}},
        {"a date typed and left by Tab",
         [](RemoteEntryKeysTest& test) { return DateTypedAndLeftByTab(test, "Date"); },
         {"Alpha 05-03-2024", "*Bravoxyz 28-02-1990", "Charlie 05-03-2024"}},
        {"Nom typed over", typeInto("Nom", "Zulu", true),
         {"Alpha 05-03-2024", "Charlie 05-03-2024", "*Zulu 28-02-1990"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ClearStatements();
        ASSERT_TRUE(step.act(*this));
        EXPECT_TRUE(guitest::WaitUntil([&] { return shown() == step.wanted; }, std::chrono::seconds(3)))
            << testing::PrintToString(shown());
        guitest::ProcessPendingEvents();
        const std::vector<std::string> sent = Statements();
        std::printf("%-30s %zu statements\n", step.what, sent.size());
        EXPECT_TRUE(sent.empty()) << testing::PrintToString(sent);
    }

    ASSERT_TRUE(opened->Save(false));
    guitest::ProcessPendingEvents();
    const auto stored = [&bravo, this](const Slot& slot) {
        return One("SELECT \"TextEntries_" + std::to_string(slot.index) +
                   "\" FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                   std::to_string(bravo.GetLocalId()) + " AND \"SubTableId\" = " + std::to_string(slot.subTable));
    };
    EXPECT_EQ(stored(kName), "Zulu");
    EXPECT_EQ(stored(kDate), "1990-02-28");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha 05-03-2024", "Charlie 05-03-2024", "*Zulu 28-02-1990"}));
    // A key given up: the choice shows the stored name again.
    ClearStatements();
    ASSERT_TRUE(typeInto("Nom", "q", false)(*this));
    EXPECT_TRUE(guitest::WaitUntil([&] { return shown().back() == "*Zuluq 28-02-1990"; }, std::chrono::seconds(3)))
        << testing::PrintToString(shown());
    EXPECT_EQ(Statements(), std::vector<std::string>());
    opened->GetDataAccessor(CW::RelationPath(), kOtherTable).DiscardChanges();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha 05-03-2024", "Charlie 05-03-2024", "*Zulu 28-02-1990"}));
    // A record stored is listed: the choice searches its table again.
    storeTarget("Delta");
    EXPECT_EQ(shown(), (std::vector<std::string>{"Alpha 05-03-2024", "Charlie 05-03-2024", "Delta 05-03-2024",
                                                 "*Zulu 28-02-1990"}));
}

}  // namespace
