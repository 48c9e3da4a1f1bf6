// The history viewer under the test command's X server, on a real local cache ("Tulvo.db3"
// from the packaged script with a configured table type of flagged fields) and the real
// history file, filled through its generated row classes. Lists are driven by selecting items.

#include <chrono>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/uiaction.h>
#include <wx/richtext/richtextbuffer.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/History/HistoryManagerCache.h"
#include "ConfigurableWindow/src/History/HistoryViewer.h"
#include "ConfigurableWindow/src/Plugins/PluginManager.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/ManyPictures.h"
#include "tests/Utilities/wxWidgets/Widgets/StoredRichText.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::HistoryViewer;
using ConfigurableWindow::PluginId;
using ConfigurableWindow::PluginManager;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfiguredTableTypes::WithHistory;
using Strings = std::vector<std::string>;

// The byte count goes along with the text and nothing is decoded here: the phonetic case below
// passes the single byte 0xE8 and expects the viewer to show the UTF-8 pair 0xC3 0xA8.
MyString Str(const std::string& text)
{
    return MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size()));
}
// Gives UTF-8 whatever the locale, so the expected strings in the cases are written as UTF-8
// bytes.
std::string Std(const wxString& text)
{
    return std::string(text.utf8_str());
}

// SetUp stores a type row for both: 50 has fields that keep a history, 51 a single field that
// keeps none. The case that needs a table without a type row uses 77.
const TableId kTable = TableId::From(50);
const TableId kPlain = TableId::From(51);
// The record whose history is shown; it need not be loaded.
const DbId kRecord(true, 5, 0, 7, 42, 5);

// Fills the three numbers that a history row stores for a user or a chosen value, and leaves the
// leading parts false and zero, unlike kRecord.
DbId SyncId(int64_t bv, int64_t cid, int32_t ceid)
{
    return DbId(false, 0, 0, bv, cid, ceid);
}
// The three differ only in their last number, so a user is found only if that one is compared too.
// kStranger is missing from the directory that Users() fills.
const DbId kMartin = SyncId(3, 5, 9);
const DbId kLeroy = SyncId(3, 5, 10);
const DbId kStranger = SyncId(3, 5, 11);

// The arrays run in parallel: the name at a position belongs to the identifier at the same
// position, so each user needs one addition to both.
void Users(MyArray<MyString>& names, MyArray<DbId>& ids)
{
    names.AddElement(Str("Dr Martin"));
    ids.AddElement(kMartin);
    names.AddElement(Str("Dr Leroy"));
    ids.AddElement(kLeroy);
}
DbId CurrentUser()
{
    return kMartin;
}
// The functions are handed out by number as untyped pointers, so the compiler cannot check their
// signatures against the caller's cast. A number other than 1 and 3 gives null.
void* DirectorySymbols(uint32_t number)
{
    if (number == 1)
        return reinterpret_cast<void*>(&CurrentUser);
    return number == 3 ? reinterpret_cast<void*>(&Users) : nullptr;
}

// Takes the year first, while MyDate takes the day first: At(2024, 3, 5, 14, 7) is 5 March 2024 at
// 14:07:00.
MyTimestamp At(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second = 0)
{
    return MyTimestamp(MyDate(day, month, year), MyHour(hour, minute, second));
}

// One recorded change of a field of kRecord, stored through the bank's history row class.
template <class History, class Value>
void Record(int32_t subTable, uint32_t index, const MyTimestamp& when, const DbId& user, const Value& value)
{
    History row;
    // The record's identifier is spread over three columns. Together with kTable it must match
    // what the cases pass to the viewer, or the change would belong to another record's history.
    row.SetTableDataID_BV(Int64(kRecord.GetBackupVersion()));
    row.SetTableDataID_CID(Int64(kRecord.GetClientID()));
    row.SetTableDataID_CEID(Int32(kRecord.GetLocalId()));
    row.SetTableId(kTable);
    row.SetSubTableId(SubTableId::From(subTable));
    row.SetSubTableIndex(SubTableIndex::From(index));
    row.SetChangeTimestamp(when);
    row.SetChangeUser_BV(Int64(user.GetBackupVersion()));
    row.SetChangeUser_CID(Int64(user.GetClientID()));
    row.SetChangeUser_CEID(Int32(user.GetLocalId()));
    // A value-list change stores the identifier of the chosen entry, again in three columns; the
    // other banks store the value itself. The branch not taken is discarded at compile time, so a
    // row class needs only the setters of its own kind.
    if constexpr (std::is_same_v<Value, DbId>) {
        row.SetNewValue_BV(Int64(value.GetBackupVersion()));
        row.SetNewValue_CID(Int64(value.GetClientID()));
        row.SetNewValue_CEID(Int32(value.GetLocalId()));
    } else {
        row.SetNewValue(value);
    }
    row.Save(true);
}
// Booleans, dates, bit fields and formatted values go through here too, since their fields are
// configured with text storage: "1", "2024-03-05" or "5" is recorded as plain text.
void Text(int32_t subTable, uint32_t index, const MyTimestamp& when, const DbId& user, const std::string& value)
{
    Record<HistoryConfigurableWindowTableDataTextAccess>(subTable, index, when, user, Str(value));
}

// The viewer with its controls in reach.
class Viewer : public HistoryViewer {
public:
    using HistoryViewer::HistoryViewer;

    // Static and public because FieldsShown also reads a list with it that belongs to a plain
    // HistoryViewer, whose members it cannot reach.
    static Strings Column(wxListCtrl& list, int column)
    {
        Strings texts;
        for (int i = 0; i < list.GetItemCount(); ++i)
            texts.push_back(Std(list.GetItemText(i, column)));
        return texts;
    }
    Strings Fields() { return Column(*fieldList, 0); }
    Strings Dates() { return Column(*historyList, 0); }
    Strings Users() { return Column(*historyList, 1); }
    int HistoryColumns() { return historyList->GetColumnCount(); }
    void SelectField(long line) { Select(*fieldList, line); }
    void SelectRow(long line) { Select(*historyList, line); }
    wxListCtrl& HistoryList() { return *historyList; }
    // Which value controls are shown: line, text, formatted.
    std::string Shown()
    {
        // Reads each control's own flag, which does not depend on the dialog being on screen, so
        // cases that never call Show() can use it. A multiline value alone gives "-T-".
        return std::string(lineValue->IsShown() ? "L" : "-") + (textValue->IsShown() ? "T" : "-") +
               (formattedValue->IsShown() ? "F" : "-");
    }
    std::string Line() { return Std(lineValue->GetValue()); }
    std::string Text() { return Std(textValue->GetValue()); }
    std::string Formatted() { return Std(FormattedControl().GetBuffer().GetText()); }
    RichTextControl& FormattedValue() { return FormattedControl(); }
    bool FormattedEditable() { return FormattedControl().IsEditable(); }
    // The first picture of the formatted value shown.
    RichTextPicture* FormattedPicture()
    {
        // Looks two levels down: the buffer's children, then the objects inside each paragraph. A
        // child that is not a paragraph is passed over by way of the null start of the inner loop.
        for (auto node = FormattedControl().GetBuffer().GetChildren().GetFirst(); node; node = node->GetNext()) {
            auto* paragraph = dynamic_cast<wxRichTextParagraph*>(node->GetData());
            for (auto child = paragraph ? paragraph->GetChildren().GetFirst() : nullptr; child; child = child->GetNext()) {
                if (auto* picture = dynamic_cast<RichTextPicture*>(child->GetData()))
                    return picture;
            }
        }
        // Null means that the value holds no picture. A picture found belongs to the control's
        // buffer, so it has to be fetched again after another row is selected.
        return nullptr;
    }

private:
    RichTextControl& FormattedControl()
    {
        auto* control = dynamic_cast<RichTextControl*>(formattedValue);
        EXPECT_NE(control, nullptr);
        return *control;
    }
    static void Select(wxListCtrl& list, long line)
    {
        // A list reports a selection only when the state changes. Clearing it first makes the next
        // call count even for a line already selected, such as row 0, which the viewer selects
        // together with the field.
        list.SetItemState(line, 0, wxLIST_STATE_SELECTED);
        list.SetItemState(line, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
};

MyString FormattedText(const char* text)
{
    RichTextControl::Initialise();
    wxRichTextBuffer buffer;
    buffer.AddParagraph(text);
    wxMemoryOutputStream stream;
    // SaveFile returns false when no handler for the XML type is registered, and the expectation
    // would then report it here rather than as a strange value in the viewer.
    EXPECT_TRUE(buffer.SaveFile(stream, wxRICHTEXT_TYPE_XML));
    // The stream's memory has no terminating zero, hence the explicit length.
    return MyString::OfBytes(static_cast<const char*>(stream.GetOutputStreamBuffer()->GetBufferStart()),
                             static_cast<uint32_t>(stream.GetLength()));
}

// Every case starts with two configured tables, an open history file and the directory functions
// registered. The cases record changes first and then build a viewer on kRecord.
class HistoryViewerTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        // This switch is process-wide, so it is set again for each case.
        UseRemoteDatabase = 0;
        PluginManager::RegisterRunningPlugin(PluginId::From(-1), &DirectorySymbols);
        const auto& C = Configuration::TextStorageType;
        const auto& P = Configuration::PhoneticTextStorageType;
        const auto& T = Configuration::TableStorageType;
        // Two of these fields do not reach the viewer: "Prenom", whose type lacks the history
        // flag, and "Ancien", stored with a trailing false. The other nine are listed in the
        // viewer's own order, not in this one, so the cases select them by list position: 1 is
        // "Nom", 3 "Lettre", 7 "Couleur".
        ConfiguredTableTypes::Store(kTable.Val(), "Patients", {{1, 1}, {0, 1}, {0, 1}, {0, 1}},
                                    {
                                        {C, 0, 0, "Nom", WithHistory(Configuration::TextFieldType)},
                                        {C, 0, 1, "Actif", WithHistory(Configuration::BoolFieldType)},
                                        {C, 0, 2, "Deces", WithHistory(Configuration::OptionalDateFieldType)},
                                        {C, 0, 3, "Notes", WithHistory(Configuration::MultilineTextFieldType)},
                                        {C, 0, 4, "Prenom", Configuration::TextFieldType},
                                        {C, 0, 5, "Ancien", WithHistory(Configuration::TextFieldType), false},
                                        {C, 0, 6, "Options", WithHistory(Configuration::BitwiseBoolFieltType)},
                                        {C, 0, 7, "Lettre", WithHistory(Configuration::FormattedTextFieldType)},
                                        {C, -1, 0, "Code", WithHistory(Configuration::TextFieldType)},
                                        {P, 0, 0, "Ville", WithHistory(Configuration::PhoneticTextFieldType)},
                                        {T, 0, 0, "Couleur", WithHistory(Configuration::TableFieldType)},
                                    });
        ConfiguredTableTypes::Store(kPlain.Val(), "Autres", {{0, 1}, {0, 1}, {0, 1}, {0, 1}},
                                    {{C, 0, 0, "Nom", Configuration::TextFieldType}});
        // Opens (and makes) the history file.
        HistoryManagerCache::CheckHistoryFile();
    }
    void TearDown() override
    {
        // One case has already unregistered the plugin itself, so this call also runs with nothing
        // registered under -1.
        PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
        FacadeTest::TearDown();
    }
};

TEST_F(HistoryViewerTest, ListsFlaggedUsedFieldsByTypeThenIndex)
{
    // "Code" and "Nom" are both plain text with index 0; "Code" comes first because its sub-table
    // is -1 and that of "Nom" is 0. "Options" is last although its index is below that of
    // "Lettre": the type decides before the index.
    Viewer viewer(nullptr, kTable, kRecord);
    EXPECT_EQ(viewer.Fields(),
              (Strings{"Code", "Nom", "Ville", "Lettre", "Notes", "Actif", "Deces", "Couleur", "Options"}));
    // The first field is selected: it has no history, so headings and no row, no value.
    EXPECT_EQ(viewer.HistoryColumns(), 2);
    EXPECT_TRUE(viewer.Dates().empty());
    EXPECT_EQ(viewer.Shown(), "---");
}

TEST_F(HistoryViewerTest, HistoryNewestFirstWithDateUserAndValue)
{
    Text(0, 0, At(2024, 3, 5, 14, 7, 9), kMartin, "Dupont");
    // This change and the next have the same time. The one saved later, "Dubois", must come above
    // "Durand", so the time alone does not settle the order.
    Text(0, 0, At(2024, 3, 6, 8, 0), kLeroy, "Durand");
    Text(0, 0, At(2024, 3, 6, 8, 0), kStranger, "Dubois");
    // The markup has to come back letter for letter, as the field is plain text.
    Text(0, 0, At(2024, 3, 7, 23, 59, 59), kLeroy, "<b>Duval</b>");
    Text(0, 1, At(2024, 3, 7, 9, 0), kMartin, "0");  // another field: not listed here

    Viewer viewer(nullptr, kTable, kRecord);
    viewer.SelectField(1);
    // Seconds are dropped, not rounded: 23:59:59 is listed as 23h59.
    EXPECT_EQ(viewer.Dates(), (Strings{"07-03-2024 23h59", "06-03-2024 08h00", "06-03-2024 08h00", "05-03-2024 14h07"}));
    // The empty second cell is kStranger's: a user unknown to the directory leaves the cell blank,
    // and the row stays.
    EXPECT_EQ(viewer.Users(), (Strings{"Dr Leroy", "", "Dr Leroy", "Dr Martin"}));
    // Row 0 is selected with the field.
    EXPECT_EQ(viewer.Shown(), "L--");
    EXPECT_EQ(viewer.Line(), "<b>Duval</b>");
    const Strings values{"<b>Duval</b>", "Dubois", "Durand", "Dupont"};
    // Row 0 is selected already at the start, so the first turn also checks that selecting it
    // again keeps its value.
    for (long row = 0; row < 4; ++row) {
        viewer.SelectRow(row);
        EXPECT_EQ(viewer.Line(), values[static_cast<size_t>(row)]) << row;
    }
}

TEST_F(HistoryViewerTest, EachTypeItsControlAndForm)
{
    ConfigurableWindowTableContentAccess entry;
    entry.SetTableId(kTable);
    entry.SetSubTableId(SubTableId::From(0));
    entry.SetSubTableIndex(SubTableIndex::From(0));
    entry.SetName(Str("Rouge"));
    entry.Save(true);
    // Save gives the entry its own identifier; this call turns it into the form that a history row
    // refers to.
    const DbId rouge = ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(
        entry.GetConfigurableWindowTableContentID());

    const MyTimestamp t1 = At(2024, 1, 1, 10, 0);
    const MyTimestamp t2 = At(2024, 1, 2, 10, 0);
    Text(-1, 0, t1, kMartin, "C-12");
    Text(0, 1, t1, kMartin, "1");
    Text(0, 1, t2, kMartin, "0");
    Text(0, 2, t1, kMartin, "2024-03-05");
    // The all-zero date is how an optional date without a value is recorded; the viewer shows it
    // as "N/A".
    Text(0, 2, t2, kMartin, "0000-00-00");
    Text(0, 3, t1, kMartin, "ligne 1\nligne 2");
    Text(0, 6, t1, kMartin, "5");
    Text(0, 7, t1, kMartin, std::string(FormattedText("Lettre au patient").GetCString()));
    Record<HistoryConfigurableWindowTableDataPhoneticTextAccess>(0, 0, t1, kMartin, Str("Li\xe8ge"));
    Record<HistoryConfigurableWindowTableDataTableAccess>(0, 0, t1, kMartin, rouge);
    Record<HistoryConfigurableWindowTableDataTableAccess>(0, 0, t2, kMartin, SyncId(7, 42, 999));  // deleted since

    // Rows count from the newest. For a field with two changes, row 0 is the one of t2 and row 1
    // the one of t1: "Actif" shows "non" for the recorded "0" first, then "oui" for "1".
    struct Case {
        long field;
        long row;
        std::string shown;
        std::string value;
    };
    // Fields: Code, Nom, Ville, Lettre, Notes, Actif, Deces, Couleur, Options.
    const std::vector<Case> cases = {
        {0, 0, "L--", "C-12"},
        {2, 0, "L--", "Li\xc3\xa8ge"},
        {3, 0, "--F", "Lettre au patient"},
        {4, 0, "-T-", "ligne 1\nligne 2"},
        {5, 0, "L--", "non"},
        {5, 1, "L--", "oui"},
        {6, 0, "L--", "N/A"},
        {6, 1, "L--", "05-03-2024"},
        {7, 0, "L--", "N/A"},
        {7, 1, "L--", "Rouge"},
        {8, 0, "---", ""},
    };
    Viewer viewer(nullptr, kTable, kRecord);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " row " << c.row);
        // The field goes first, because selecting it fills the history list that the row number
        // refers to.
        viewer.SelectField(c.field);
        viewer.SelectRow(c.row);
        // Stops the case on a mismatch, since the next line picks the control to read from this
        // same code.
        ASSERT_EQ(viewer.Shown(), c.shown);
        const std::string shown = c.shown == "-T-" ? viewer.Text() : c.shown == "--F" ? viewer.Formatted() : viewer.Line();
        if (c.shown != "---") {
            EXPECT_EQ(shown, c.value);
        }
    }
    EXPECT_FALSE(viewer.FormattedEditable());
    // The bitwise field lists its change all the same.
    EXPECT_EQ(viewer.Dates(), Strings{"01-01-2024 10h00"});
}

// Former formatted values holding a picture that the toolkit's readers crash on or take
// minutes over, or whose data another writer spelt its own way: each shown with its text, its
// picture refused or brought to its place by the picture path, the viewer alive.
TEST_F(HistoryViewerTest, FormattedValuesWithCrashPicturesShowTheirTextAndThePathsAnswer)
{
    // The two sets are joined so that one loop serves both; the stored flag of each picture tells
    // whether it should end up displayed or refused.
    std::vector<storedrichtext::Picture_t> pictures = storedrichtext::CrashPictures();
    for (const storedrichtext::Picture_t& spelt : storedrichtext::OtherSpellings())
        pictures.push_back(spelt);
    // Each value gets a day of its own, starting with 1 January, so the dates follow the order of
    // the vector. With more than 31 pictures the days would run past the month.
    for (size_t i = 0; i < pictures.size(); ++i)
        Text(0, 7, At(2024, 1, static_cast<uint8_t>(i + 1), 10, 0), kMartin, storedrichtext::Form(pictures[i]));
    Viewer viewer(nullptr, kTable, kRecord);
    viewer.SelectField(3);
    ASSERT_EQ(viewer.Dates().size(), pictures.size());
    for (long row = 0; row < static_cast<long>(pictures.size()); ++row) {
        // The list runs from the newest value back, so the index is turned round: with ten
        // pictures, row 0 is picture 9 and row 9 is picture 0.
        const storedrichtext::Picture_t& stored = pictures[pictures.size() - 1 - static_cast<size_t>(row)];
        SCOPED_TRACE(stored.name);
        viewer.SelectRow(row);
        ASSERT_EQ(viewer.Shown(), "--F");
        // Only the text in front of the picture is compared; what the buffer gives for the picture
        // itself plays no part.
        EXPECT_EQ(viewer.Formatted().substr(0, 5), "avant");
        RichTextPicture* picture = viewer.FormattedPicture();
        ASSERT_NE(picture, nullptr);
        // A picture is settled some time after the row is selected. Without the wait, HasPicture()
        // could be false just because the picture has not come yet, and a picture that should be
        // refused would pass for the wrong reason.
        EXPECT_TRUE(guitest::WaitUntil([&] { return picture->HasPicture() || picture->IsRefused(); },
                                       std::chrono::milliseconds(60000)));
        EXPECT_EQ(picture->HasPicture(), stored.shown);
    }
}

// A formatted value of many small pictures: a key that moves the caret in it while the
// pictures come is answered at once, and each picture comes at its size.
TEST_F(HistoryViewerTest, AKeyWhileManyPicturesComeIsAnswered)
{
    const int* const counts = storedrichtext::MANY_PICTURES;
    Text(0, 7, At(2024, 1, 1, 10, 0), kMartin, storedrichtext::ManyPictures(counts[0]));
    Text(0, 7, At(2024, 1, 2, 10, 0), kMartin, storedrichtext::ManyPictures(counts[1]));
    Viewer viewer(nullptr, kTable, kRecord);
    // Real keys reach only a window on screen, so this viewer is shown, unlike those of the cases
    // that merely select items.
    viewer.Show();
    viewer.SelectField(3);
    ASSERT_EQ(viewer.Dates().size(), 2u);
    // The newest value first.
    for (const long row : {1L, 0L}) {
        // Row 1 is the older value, made with counts[0], and row 0 the newer, made with counts[1].
        // Starting with row 1 also leaves the row that was selected together with the field.
        const int count = counts[1 - row];
        SCOPED_TRACE(count);
        viewer.SelectRow(row);
        ASSERT_EQ(viewer.Shown(), "--F");
        RichTextControl& value = viewer.FormattedValue();
        // The caret starts at 0, so a single right arrow is answered exactly when the position
        // reads 1.
        value.SetInsertionPoint(0);
        storedrichtext::ExpectAKeyAnsweredWhilePicturesCome(value, count, value, WXK_RIGHT, [&] {
            return value.GetInsertionPoint() == 1;
        });
    }
}

// The statements of every connection the case opens, its fixture's included.
class HistoryViewerStatementsTest : public HistoryViewerTest {
protected:
    void SetUp() override
    {
        // The log must be running before the base fixture opens its connections; the case clears
        // it later, just before the keys.
        StatementLog::Start();
        HistoryViewerTest::SetUp();
    }
};

// Moving through a value-list field's history with real keys asks the database nothing: the
// list's names are read when the viewer is filled. Each line read them again, one lookup a
// value, which in remote mode is a round trip to the server at every key.
TEST_F(HistoryViewerStatementsTest, KeysThroughAValueListsHistoryReadNoTable)
{
    const auto value = [](const char* name) {
        ConfigurableWindowTableContentAccess entry;
        entry.SetTableId(kTable);
        entry.SetSubTableId(SubTableId::From(0));
        entry.SetSubTableIndex(SubTableIndex::From(0));
        entry.SetName(Str(name));
        entry.Save(true);
        return ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(
            entry.GetConfigurableWindowTableContentID());
    };
    const DbId rouge = value("Rouge");
    const DbId vert = value("Vert");
    // An entry that no change refers to, so its identifier is not kept.
    value("Bleu");
    Record<HistoryConfigurableWindowTableDataTableAccess>(0, 0, At(2024, 1, 1, 10, 0), kMartin, rouge);
    Record<HistoryConfigurableWindowTableDataTableAccess>(0, 0, At(2024, 1, 2, 10, 0), kMartin, vert);
    Record<HistoryConfigurableWindowTableDataTableAccess>(0, 0, At(2024, 1, 3, 10, 0), kMartin, SyncId(7, 42, 999));
    Viewer viewer(nullptr, kTable, kRecord);
    viewer.Show();
    viewer.SelectField(7);  // Couleur
    ASSERT_EQ(viewer.Line(), "N/A");  // the newest, a value deleted since
    wxListCtrl& list = viewer.HistoryList();
    // Arrow keys move from the focused item, which is separate from the selected one. Without this
    // the first key might not lead to row 1.
    list.SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    list.SetFocus();
    // The X server grants the focus in its own time; a key sent earlier could go to another
    // window.
    ASSERT_TRUE(guitest::WaitUntil([&] { return list.HasFocus(); }));
    // Cleared only now, because filling the viewer may read the database; from here on no
    // statement is allowed.
    StatementLog::Clear();
    wxUIActionSimulator keys;
    for (const char* shown : {"Vert", "Rouge"}) {
        keys.Char(WXK_DOWN);
        EXPECT_TRUE(guitest::WaitUntil([&] { return viewer.Line() == shown; })) << shown << ", shown: " << viewer.Line();
    }
    // The statements are joined into one string so that a failure prints those that ran.
    std::string read;
    for (const std::string& statement : StatementLog::Statements())
        read += statement + "\n";
    EXPECT_EQ(read, "");
}

TEST_F(HistoryViewerTest, WithoutTheDirectoryPluginUserCellsStayEmpty)
{
    Text(0, 0, At(2024, 3, 5, 14, 7), kMartin, "Dupont");
    // Done before the viewer is built, so that the names are missing from its very start. The
    // change must still be listed, with an empty cell.
    PluginManager::UnregisterRunningPlugin(PluginId::From(-1));
    Viewer viewer(nullptr, kTable, kRecord);
    viewer.SelectField(1);
    EXPECT_EQ(viewer.Users(), Strings{""});
}

TEST_F(HistoryViewerTest, TableWithoutFlaggedFieldsShowsEmptyListsAndTheControls)
{
    // With no field to select, the history list does not get its two headings and the value
    // controls all stay shown. A flagged field without any change gives 2 columns and "---"
    // instead.
    Viewer viewer(nullptr, kPlain, kRecord);
    EXPECT_TRUE(viewer.Fields().empty());
    EXPECT_EQ(viewer.HistoryColumns(), 0);
    EXPECT_EQ(viewer.Shown(), "LTF");
}

TEST_F(HistoryViewerTest, TableWithoutTypeRowBuildsNothing)
{
    // Holds "none" if the constructor returns normally. Otherwise it takes the class name carried
    // by the exception: the type row is missing, and it is MyArray that raises the error.
    std::string raised = "none";
    try {
        Viewer viewer(nullptr, TableId::From(77), kRecord);
    } catch (const MyException& error) {
        raised = error.GetClassName().GetCString();
    }
    EXPECT_EQ(raised, "MyArray");
}

TEST_F(HistoryViewerTest, ViewHistoryRunsModallyUntilClosed)
{
    bool ended = false;
    // ViewHistory does not return while the dialog is open, so the closing is queued beforehand
    // and runs inside the modal loop. Queued after the call, it would never be reached.
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* viewer = dynamic_cast<HistoryViewer*>(window); viewer != nullptr && viewer->IsModal()) {
                ended = true;
                viewer->EndModal(wxID_CANCEL);
            }
    });
    HistoryViewer::ViewHistory(nullptr, kTable, kRecord);
    EXPECT_TRUE(ended);
    // A top-level window may be destroyed only once pending events are handled, so these run
    // before the check that no viewer is left.
    guitest::ProcessPendingEvents();
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<HistoryViewer*>(window), nullptr);
}


// The field list of a viewer shown modally (the list whose one column is "Champ").
Strings FieldsShown(wxWindow* window)
{
    // Searches the children depth first. The history list cannot be mistaken for the field list:
    // it has two columns, or none when no field is selected.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* list = dynamic_cast<wxListCtrl*>(child); list != nullptr && list->GetColumnCount() == 1) {
            wxListItem heading;
            // GetColumn fills in only what the mask asks for; without it the heading would stay
            // empty and never match.
            heading.SetMask(wxLIST_MASK_TEXT);
            if (list->GetColumn(0, heading) && heading.GetText() == "Champ")
                return Viewer::Column(*list, 0);
        }
        // An empty result from a child counts as not found and the search goes on. A viewer with
        // an empty field list thus gives the same answer as a window without one.
        const Strings inner = FieldsShown(child);
        if (!inner.empty())
            return inner;
    }
    return Strings();
}

// A window's viewer is kept from view to view: it lists the fields as the designer left them
// at each view, and another table's fields for another table. The same in a second database
// opened after the first in the process (the registry and its databases closed in between).
TEST_F(HistoryViewerTest, AKeptViewerListsTheFieldsAsTheDesignerLeftThem)
{
    for (const char* database : {"first database", "second database"}) {
        SCOPED_TRACE(database);
        // The second round closes the first database and opens a new one by hand. The framework's
        // own TearDown then closes the second, so each SetUp keeps its counterpart.
        if (database[0] == 's') {
            TearDown();
            SetUp();
        }
        auto* window = new wxFrame(nullptr, wxID_ANY, "Fiche");
        const auto view = [&](const TableId& table) {
            // A value that no viewer lists, so a callback that found nothing cannot pass for the
            // empty list expected of kPlain.
            Strings fields{"not shown"};
            wxTheApp->CallAfter([&] {
                for (wxWindow* top : wxTopLevelWindows)
                    if (auto* viewer = dynamic_cast<HistoryViewer*>(top); viewer != nullptr && viewer->IsModal()) {
                        fields = FieldsShown(viewer);
                        viewer->EndModal(wxID_CANCEL);
                    }
            });
            // The queued callback refers to local variables of this lambda. They are still there
            // when it runs, because the modal call returns only after the callback has ended the
            // dialog.
            HistoryViewer::ViewHistory(window, table, kRecord);
            return fields;
        };
        const Strings all{"Code", "Nom", "Ville", "Lettre", "Notes", "Actif", "Deces", "Couleur", "Options"};
        EXPECT_EQ(view(kTable), all);
        // The second view with the same parent must not add the fields again to a list already
        // filled.
        EXPECT_EQ(view(kTable), all);
        {
            // The designer renames "Nom" and stops keeping the history of "Ville".
            ConfigurableWindowTypeAccess type(ConfigurableWindowTypeAccess::GetById(kTable).GetElement(0).Id);
            // Simplified index 0 is "Nom", in sub-table 0, and not "Code" in sub-table -1, as the
            // expected list below shows.
            type.SetTextEntriesLabels(Str("Nom de famille"), ConfigurableWindow::SimplifiedIndex::From(0));
            // The same field type as before but without the history flag, which is enough to take
            // "Ville" off the list.
            type.SetPhoneticTextEntriesTypes(Configuration::PhoneticTextFieldType, ConfigurableWindow::SimplifiedIndex::From(0));
            // Saved with false, as the row was loaded by its identifier; the new rows in these
            // cases are saved with true.
            type.Save(false);
        }
        const Strings left{"Code", "Nom de famille", "Lettre", "Notes", "Actif", "Deces", "Couleur", "Options"};
        EXPECT_EQ(view(kTable), left);
        // Another table in between makes the kept viewer drop its fields and, in the next view,
        // list those of kTable again.
        EXPECT_EQ(view(kPlain), Strings());
        EXPECT_EQ(view(kTable), left);
        // The window has to be gone before the next round closes the database, and its destruction
        // may wait for pending events.
        window->Destroy();
        guitest::ProcessPendingEvents();
    }
}

}  // namespace
