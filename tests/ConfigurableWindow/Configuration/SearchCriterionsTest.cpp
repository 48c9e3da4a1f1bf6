// The search object without a database: its trees and names, the identity texts, the display
// of result values, the operand check, and the statement texts of each bank and kind in both
// database forms.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::DbStorageType;
using ConfigurableWindow::FieldType;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::RelationPathStep_t;
using ConfigurableWindow::SearchCriterions;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using Criterion = SearchCriterions::Criterion;

// Comparing std::string values makes the expectations compare characters, not pointers, and print
// readable text when they fail.
std::string Str(const MyString& text) { return text.GetCString(); }
// The text is passed as the argument of "%s", so the percent signs of patterns such as 'a%' are
// copied as they are and not read as conversions.
MyString M(const char* text) { return MyString("%s", text); }

// A criterion whose operand is the literal text given (never a format).
Criterion Crit(SearchCriterions::CriterionType_t type, const char* value = "") { return Criterion(type, M(value)); }

// Builds a path from pairs of relation number and direction, in the order the steps are walked
// from the main table. For example {{3, true}, {8, false}} goes forward through relation 3 and
// then backward through relation 8, and gives the name part "Fp3Bp8".
RelationPath Path(std::initializer_list<std::pair<int32_t, bool>> steps)
{
    RelationPath path;
    for (const auto& [relation, forward] : steps)
        path.AddElement(RelationPathStep_t(RelationId::From(relation), forward));
    return path;
}

// The storage type becomes part of the column names expected below: text shows as p1, phonetic
// text as p2 and link as p3. "Ep12p2p0p3" is thus table 12, phonetic bank, sub-table 0, index 3.
const DbStorageType kNone = Configuration::NoStorageType;
const DbStorageType kText = Configuration::TextStorageType;
const DbStorageType kPhonetic = Configuration::PhoneticTextStorageType;
const DbStorageType kLink = Configuration::TableStorageType;
const DbStorageType kBuffer = Configuration::BufferStorageType;

// Table, sub-table and index have separate types, so these short wrappers keep the calls readable
// while a swapped argument still fails to compile.
SubTableId Sub(int32_t s) { return SubTableId::From(s); }
SubTableIndex Index(uint32_t i) { return SubTableIndex::From(i); }
TableId Table(int32_t t) { return TableId::From(t); }

// The statement text of the mode asked for; the flag is only read while the text is built.
std::string Statement(const SearchCriterions& search, bool remote)
{
    // The flag is shared by the whole program, so the earlier value is kept and put back once the
    // text has been copied. A test can then ask for both forms in any order.
    const int32_t saved = UseRemoteDatabase;
    UseRemoteDatabase = remote ? 1 : 0;
    const std::string text = Str(search.BuildStatement());
    UseRemoteDatabase = saved;
    return text;
}

// The reset runs on both sides of a test, so that static state neither comes in from an earlier
// test nor stays behind for a later one. That matters for tests such as the one that registers a
// field type.
class SearchCriterionsTest : public ::testing::Test {
protected:
    void SetUp() override { MyStaticInitialisator::Reset(); }
    void TearDown() override { MyStaticInitialisator::Reset(); }
};

TEST_F(SearchCriterionsTest, NamesOfTablesSubTablesAndFields)
{
    // A minus sign cannot stand in these names, so the sign becomes a letter, p or m, followed by
    // the magnitude. Zero counts as positive.
    EXPECT_EQ(Str(SearchCriterions::ComputeIdPrefix(5)), "p5");
    EXPECT_EQ(Str(SearchCriterions::ComputeIdPrefix(-3)), "m3");
    EXPECT_EQ(Str(SearchCriterions::ComputeIdPrefix(-7)), "m7");
    EXPECT_EQ(Str(SearchCriterions::ComputeIdPrefix(0)), "p0");
    // The magnitude of INT32_MIN is 2147483648, one more than an int32_t can hold, so a plain
    // 32-bit negation would overflow here.
    EXPECT_EQ(Str(SearchCriterions::ComputeIdPrefix(INT32_MIN)), "m2147483648");
    // A path step puts its direction before the number: B for backward, F for forward. The two
    // directions of one relation therefore never share a name.
    EXPECT_EQ(Str(SearchCriterions::ComputeIdPrefix(RelationPathStep_t(RelationId::From(3), false))), "Bp3");
    const RelationPath forward3 = Path({{3, true}});
    // The kind of name comes first (T, ST or E), then the path steps, then the table. The path is
    // needed because one table can be reached by several relations and each occurrence needs its
    // own alias.
    EXPECT_EQ(Str(SearchCriterions::ComputeTablePrefix(Table(12), forward3)), "TFp3p12");
    EXPECT_EQ(Str(SearchCriterions::ComputeSubTablePrefix(Table(12), Sub(0), forward3)), "STFp3p12p0");
    // After path and table come storage type, sub-table and index: "E", "Fp3", "p12", "p1" for
    // text, "p0", "p4".
    EXPECT_EQ(Str(SearchCriterions::ComputeEntryName(forward3, Table(12), kText, Sub(0), Index(4))), "EFp3p12p1p0p4");
    EXPECT_EQ(Str(SearchCriterions::ComputeTablePrefix(Table(12), RelationPath())), "Tp12");
    // Without a storage type the entry is the record's own identity, so the name is the table
    // prefix plus "ID", and the sub-table and index given do not appear in it.
    EXPECT_EQ(Str(SearchCriterions::ComputeEntryName(RelationPath(), Table(12), kNone, Sub(0), Index(0))), "Tp12ID");
    // Traced: E, forward 3 is Fp3, backward 8 is Bp8, table -1020 is m1020, link is p3, sub-table
    // -1 is m1, index 2 is p2.
    EXPECT_EQ(Str(SearchCriterions::ComputeEntryName(Path({{3, true}, {8, false}}), Table(-1020), kLink, Sub(-1),
                                                     Index(2))),
              "EFp3Bp8m1020p3m1p2");
}

TEST_F(SearchCriterionsTest, CriteriaLandInTheNodeOfTheirPathAndJoinOncePerField)
{
    SearchCriterions search(Table(12));
    EXPECT_FALSE(search.HasCriterions());
    // Both criteria address the same field. They must be kept side by side in the order added,
    // since neither replaces the other.
    search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(3), Crit(SearchCriterions::Like, "'a%'"));
    search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(3), Crit(SearchCriterions::Equals, "'b'"));
    const RelationPath twoAway = Path({{3, true}, {4, false}});
    // Two steps away from the main table: the nodes on the way are made as needed, and table 9
    // ends up below relation 3 and then relation 4.
    search.AddCriterion(twoAway, Table(9), kPhonetic, Sub(1), Index(2), Crit(SearchCriterions::Phonetic, "'K%'"));
    search.AddCriterion(twoAway, Table(9), kNone, Sub(0), Index(0), Criterion(SearchCriterions::IdEquals));
    EXPECT_TRUE(search.HasCriterions());

    const auto& root = search.GetSearchTree();
    const auto& field = root.TextEntries.Get(Sub(0)).Get(Index(3));
    ASSERT_EQ(field.GetSize(), 2u);
    EXPECT_EQ(field.GetElement(0).Type, SearchCriterions::Like);
    EXPECT_EQ(field.GetElement(1).Type, SearchCriterions::Equals);
    ASSERT_EQ(root.RelatedTables.GetSize(), 1u);
    // The step, direction included, is the key of a child node, so the lookup must use true for
    // relation 3 and false for relation 4.
    const auto& first = root.RelatedTables.Get(RelationPathStep_t(RelationId::From(3), true));
    ASSERT_EQ(first.RelatedTables.GetSize(), 1u);
    const auto& second = first.RelatedTables.Get(RelationPathStep_t(RelationId::From(4), false));
    EXPECT_EQ(second.PhoneticTextEntries.Get(Sub(1)).Get(Index(2)).GetSize(), 1u);
    // A criterion with no storage type belongs to the record itself and is kept in
    // RecordCriterions, apart from the banks.
    EXPECT_EQ(second.RecordCriterions.GetSize(), 1u);

    // A result on a field with criteria adds a placeholder, not a second join.
    EXPECT_EQ(search.AddResult(RelationPath(), Table(12), kText, Sub(0), Index(3)), 1u);
    // The return value is the number of results so far, not of distinct fields: asking for the
    // same field again still gives a new result.
    EXPECT_EQ(search.AddResult(RelationPath(), Table(12), kText, Sub(0), Index(3)), 2u);
    EXPECT_EQ(search.AddResult(RelationPath(), Table(12), kLink, Sub(0), Index(1)), 3u);
    const auto& join = search.GetJoinTree();
    EXPECT_EQ(join.TextEntries.GetSize(), 1u);
    EXPECT_EQ(join.TextEntries.Get(Sub(0)).GetSize(), 1u);
    // Four placeholders under one field key: two from the criteria and two from the results. The
    // key itself exists once, which is what keeps the field from being joined twice.
    EXPECT_EQ(join.TextEntries.Get(Sub(0)).Get(Index(3)).GetSize(), 4u);
    EXPECT_EQ(search.GetResultNames().GetSize(), 3u);
    // Results 0 and 1 carry the same column name because they read the same field. The list keeps
    // duplicates, so a position in it still matches the order of the AddResult calls.
    EXPECT_EQ(Str(search.GetResultNames().GetElement(1)), "Ep12p1p0p3");
    EXPECT_EQ(Str(search.GetResultNames().GetElement(2)), "Ep12p3p0p1");
}

TEST_F(SearchCriterionsTest, ABufferFieldShouldNeverHappen)
{
    SearchCriterions search(Table(12));
    try {
        // The path is not empty on purpose: it shows how far the call gets before the storage type
        // is refused.
        search.AddCriterion(Path({{3, true}}), Table(7), kBuffer, Sub(0), Index(0), Criterion());
        FAIL() << "no exception";
    } catch (const MyException& e) {
        // This error names the class without its namespace, unlike the operand and identity errors
        // tested below, which give "ConfigurableWindow::SearchCriterions".
        EXPECT_EQ(Str(e.GetClassName()), "SearchCriterions");
        EXPECT_EQ(Str(e.GetFunctionName()), "AddCriterion");
        EXPECT_EQ(Str(e.GetDescription()), "Should never happen");
    }
    // The flag is set and the path's node made (empty); nothing joined.
    EXPECT_TRUE(search.HasCriterions());
    EXPECT_EQ(search.GetSearchTree().RelatedTables.GetSize(), 1u);
    EXPECT_EQ(search.GetJoinTree().RelatedTables.GetSize(), 0u);

    try {
        search.AddResult(RelationPath(), Table(12), kBuffer, Sub(0), Index(0));
        FAIL() << "no exception";
    } catch (const MyException& e) {
        EXPECT_EQ(Str(e.GetDescription()), "Should never happen");
        // The function name reported is AddCriterion even though the call was AddResult, so a
        // caller cannot tell the two apart by this text.
        EXPECT_EQ(Str(e.GetFunctionName()), "AddCriterion");
    }
    // The result name is not recorded when the call fails, so names and joined columns stay in
    // step.
    EXPECT_EQ(search.GetResultNames().GetSize(), 0u);
}

TEST_F(SearchCriterionsTest, ExtractIdReadsThreeFormsWithTheirWidths)
{
    // The four pieces are backup version, client unique id, client entry id and local id, in that
    // order. GetId gives the last one, 42, while GetLocalId gives the entry id, 7.
    const DbId full = SearchCriterions::ExtractID("5|123|7|42");
    EXPECT_TRUE(full.HasNormal());
    EXPECT_TRUE(full.HasDbSyncFK());
    EXPECT_EQ(full.GetId(), 42);
    EXPECT_EQ(full.GetUserData(), 0u);
    EXPECT_EQ(full.GetBackupVersion(), 5);
    EXPECT_EQ(full.GetClientID(), 123);
    EXPECT_EQ(full.GetLocalId(), 7);

    // With three pieces there is no local id: the text names a record by its foreign key alone.
    // This is also the form in which link columns come back from a search.
    const DbId link = SearchCriterions::ExtractID("5|123|7");
    EXPECT_FALSE(link.HasNormal());
    EXPECT_TRUE(link.HasDbSyncFK());
    EXPECT_EQ(link.GetLocalId(), 7);

    // A single piece is the local id, with no foreign key part.
    const DbId local = SearchCriterions::ExtractID("42");
    EXPECT_TRUE(local.HasNormal());
    EXPECT_FALSE(local.HasDbSyncFK());
    EXPECT_EQ(local.GetId(), 42);

    // The backup version and the client unique id keep their 64 bits.
    const DbId wide = SearchCriterions::ExtractID("5000000000|7|42");
    EXPECT_EQ(wide.GetBackupVersion(), 5000000000);
    EXPECT_EQ(wide.GetClientID(), 7);
    EXPECT_EQ(wide.GetLocalId(), 42);
    EXPECT_EQ(SearchCriterions::ExtractID("-1|-9000000000|-1|3").GetClientID(), -9000000000);

    // Each piece reads as the text functions read it: blanks and a sign before a 32-bit part,
    // saturation at the bounds, long runs of leading zeros.
    const std::string zeros(40, '0');
    const struct {
        std::string text;
        int64_t backupVersion, clientId;
        // The names follow the text: entryId is the third piece and is read back with GetLocalId,
        // while localId is the fourth and is read back with GetId.
        int32_t entryId, localId;
    } read[] = {
        {"+5|-6| 7|+8", 5, -6, 7, 8},
        {"5|6|7|99999999999", 5, 6, 7, INT32_MAX},
        {"5|6|-99999999999|1", 5, 6, INT32_MIN, 1},
        {"99999999999999999999|-99999999999999999999|2|3", INT64_MAX, INT64_MIN, 2, 3},
        {zeros + "1|2|" + zeros + "3|4", 1, 2, 3, 4},
    };
    for (const auto& c : read) {
        const DbId id = SearchCriterions::ExtractID(MyString("%s", c.text.c_str()));
        EXPECT_EQ(id.GetBackupVersion(), c.backupVersion) << c.text;
        EXPECT_EQ(id.GetClientID(), c.clientId) << c.text;
        EXPECT_EQ(id.GetLocalId(), c.entryId) << c.text;
        EXPECT_EQ(id.GetId(), c.localId) << c.text;
    }
    EXPECT_EQ(SearchCriterions::ExtractID(" 42").GetId(), 42);
    EXPECT_EQ(SearchCriterions::ExtractID(MyString("%s42", zeros.c_str())).GetId(), 42);

    // Refused are: an empty text, two or five pieces, an empty piece (also after a trailing bar),
    // letters, a decimal point, a lone sign, and a blank after a number or before a 64-bit part.
    // Note that "1| 2|3" fails while " 7" as a 32-bit part is accepted above.
    for (const char* bad : {"", "1|2", "1|2|3|4|5", "a", "1|2|x", "1||3", "1|2|3|", "4.5", "1 |2|3", "-",
                            "1| 2|3", "1|2|3|4|", "00000000000000000000000000000000000x"}) {
        try {
            SearchCriterions::ExtractID(bad);
            // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would leave the
            // test at the first one.
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const MyException& e) {
            EXPECT_EQ(Str(e.GetClassName()), "ConfigurableWindow::SearchCriterions") << bad;
            EXPECT_EQ(Str(e.GetFunctionName()), "ExtractID") << bad;
            EXPECT_EQ(Str(e.GetDescription()), "Invalid ID") << bad;
        }
    }
}

TEST_F(SearchCriterionsTest, DisplayableFieldByType)
{
    MyArray<MyString> row;
    // Element 0 of a row is the record's identity, so the value of column 0 is at element 1. The
    // helper below builds such a row with one value column.
    row.AddElement("7|42|1|1");
    auto field = [&](const char* value, const FieldType& type, const SearchCriterions::Labels_t& labels = {}) {
        MyArray<MyString> copy;
        copy.AddElement(row.GetElement(0));
        copy.AddElement(M(value));
        return Str(SearchCriterions::GetDisplayableField(copy, 0, type, labels));
    };
    using C = Configuration;
    struct Case {
        const char* value;
        FieldType type;
        std::string expected;
    };
    // What is less obvious in the table: \r\n, \r and \n each become one blank, so "a\rb\n\r\nc"
    // gets two blanks before c. A boolean is "oui" for exactly 1, so empty and quoted values are
    // "non". Dates are reordered to day, month, year, and an all-zero date is "N/A" for the
    // optional type alone. Times lose their seconds.
    const Case cases[] = {
        {"a\r\nb", C::TextFieldType, "a\r\nb"},
        {"x", C::PhoneticTextFieldType, "x"},
        {"<b>", C::FormattedTextFieldType, "<b>"},
        {"a@b", C::EMailFieldType, "a@b"},
        {"01", C::PhoneFieldType, "01"},
        {"02", C::FaxFieldType, "02"},
        {"12", C::IntegerFieldType, "12"},
        {"1.5", C::FloatFieldType, "1.5"},
        {"5", C::BitwiseBoolFieltType, "5"},
        {"2021-03-05 10:00", C::DateTimeFieltType, "2021-03-05 10:00"},
        {"un\r\ndeux\ntrois", C::MultilineTextFieldType, "un deux trois"},
        {"a\rb\n\r\nc", C::MultilineTextFieldType, "a b  c"},
        {"1", C::BoolFieldType, "oui"},
        {"0", C::BoolFieldType, "non"},
        {"", C::BoolFieldType, "non"},
        {"'1'", C::BoolFieldType, "non"},
        {"2021-03-05", C::DateFieldType, "05-03-2021"},
        {"2021-03-05", C::OptionalDateFieldType, "05-03-2021"},
        {"0000-00-00", C::OptionalDateFieldType, "N/A"},
        {"0000-00-00", C::DateFieldType, "00-00-0000"},
        {"09:05:07", C::TimeFieldType, "09h05"},
        // The save-history flag does not change the rule.
        {"1", FieldType::FromRaw(-7 - 1000000001), "oui"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(field(c.value, c.type), c.expected) << c.value << " type " << c.type.RawVal();

    SearchCriterions::Labels_t labels;
    // Labels are grouped by column number and then by the linked record's foreign key. Here column
    // 0 knows the record with backup version 7, client 42 and entry 3, which the row writes as
    // "7|42|3".
    labels.Insert(0, {}).Insert(DbId(false, -1, 0, 7, 42, 3), "Rouge");
    EXPECT_EQ(field("7|42|3", C::TableFieldType, labels), "Rouge");
    // An identity without a label, or a column without any labels as in the next call, shows as an
    // empty text and not as the raw identity.
    EXPECT_EQ(field("7|42|4", C::TableFieldType, labels), "");
    EXPECT_EQ(field("7|42|3", C::TableFieldType), "");

    // A column past the row's end.
    try {
        // The row holds its identity alone, so column 0 asks for element 1 of an array of size 1.
        // The array's own bounds check reports it.
        SearchCriterions::GetDisplayableField(row, 0, C::TextFieldType, {});
        ADD_FAILURE() << "no exception";
    } catch (const MyArray<MyString>::InvalidParameter& e) {
        EXPECT_EQ(Str(e.GetDescription()), "Invalid id : 1 (nb_elements : 1)");
    }
}

// Converter for the plug-in type below. It works on a copy, so dbValue stays as it was, and hands
// its answer back through record.result; the record arrives const, hence the cast.
void Upper(const Configuration::GetStringValueFromDbValueCallback_t& record)
{
    MyString text(record.dbValue);
    text.ToUpper();
    const_cast<MyString&>(record.result) = text;
}

TEST_F(SearchCriterionsTest, DisplayableFieldOfAPluginTypeGoesToItsConverter)
{
    using TypeAccess = ConfigurableWindowTypeAccess;
    // The new type is stored in the text bank and so reuses the accessors of the text entries.
    // Just its number, its name and its converter are its own.
    const Configuration::FieldTypeInfo info(
        "Code", FieldType::FromRaw(500), Configuration::TextStorageType, &TypeAccess::GetTextEntriesLabelsMinSimplifiedIndex,
        &TypeAccess::GetTextEntriesLabelsMaxSimplifiedIndex, &TypeAccess::GetTextEntriesFullIndex,
        &TypeAccess::GetTextEntriesSimplifiedIndex, &TypeAccess::AppendTextEntriesAdditionalFields,
        &TypeAccess::GetTextEntriesLabels, &TypeAccess::SetTextEntriesLabels, &TypeAccess::GetTextEntriesTypes,
        &TypeAccess::SetTextEntriesTypes, &TypeAccess::GetTextEntriesUsed, &TypeAccess::SetTextEntriesUsed);
    Configuration::RegisterFieldType(info, {}, &Upper);
    MyArray<MyString> row;
    row.AddElement("1");
    row.AddElement("abc");
    EXPECT_EQ(Str(SearchCriterions::GetDisplayableField(row, 0, FieldType::FromRaw(500), {})), "ABC");
    // A picture shows its plain-mode text, whatever the row holds; a type nobody registered
    // (its plug-in gone) its stored text.
    EXPECT_EQ(Str(SearchCriterions::GetDisplayableField(row, 0, Configuration::ImageFieldType, {})), "N/A");
    // Type 501 is not registered, so no converter is found and the stored "abc" comes back
    // unchanged, where type 500 gave "ABC".
    EXPECT_EQ(Str(SearchCriterions::GetDisplayableField(row, 0, FieldType::FromRaw(501), {})), "abc");
}

// Operands reach the statement only as one literal: refused ones leave no trace.
TEST_F(SearchCriterionsTest, OperandsMustBeOneLiteral)
{
    // An operand must be a whole quoted text with its inner quotes doubled, or a plain decimal
    // number. "'a'b'" fails on its single inner quote, "1e5" and "0x10" on their letters, "1." for
    // want of a digit after the point, "- 1" on the blank, and "'a';" on what follows the closing
    // quote.
    const char* refused[] = {"abc", "'abc", "abc'", "'a'b'", "'a' OR '1'='1'", "' OR '1'='1", "1; DROP TABLE x",
                             "1 --", "'a'||'b'", "", "1e5", "0x10", "- 1", "1.", "'a'--'", "(1)", "'a';"};
    for (const char* value : refused) {
        // A new object for each value, because the checks at the end of the loop expect one that
        // no accepted criterion has touched.
        SearchCriterions search(Table(12));
        for (const auto kind : {SearchCriterions::Like, SearchCriterions::Equals, SearchCriterions::Greater,
                                SearchCriterions::AnyBitSet}) {
            EXPECT_THROW(search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(0), Crit(kind, value)),
                         MyException)
                << value;
        }
        EXPECT_THROW(search.AddCriterion(RelationPath(), Table(12), kPhonetic, Sub(0), Index(0),
                                         Crit(SearchCriterions::Phonetic, value)),
                     MyException)
            << value;
        Criterion in(SearchCriterions::StringIn);
        // A valid value stands before the refused one, so the whole list has to be checked before
        // any of it is stored.
        in.Values.AddElement("'ok'");
        in.Values.AddElement(M(value));
        try {
            search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(0), in);
            ADD_FAILURE() << "accepted: " << value;
        } catch (const MyException& e) {
            EXPECT_EQ(Str(e.GetClassName()), "ConfigurableWindow::SearchCriterions");
            EXPECT_EQ(Str(e.GetFunctionName()), "AddCriterion");
            // rfind with position 0 matches at the start or not at all, so this checks the
            // beginning of the description and leaves the rest open.
            EXPECT_EQ(Str(e.GetDescription()).rfind("Invalid operand", 0), 0u);
        }
        // The operand check comes before any change to the object. This differs from the buffer
        // field case, where the flag and the path's node are already set when the error is thrown.
        EXPECT_FALSE(search.HasCriterions()) << value;
        EXPECT_EQ(search.GetSearchTree().TextEntries.GetSize(), 0u);
        EXPECT_EQ(search.GetJoinTree().TextEntries.GetSize(), 0u);
    }
    // A zero byte inside a text would hide what follows it.
    SearchCriterions search(Table(12));
    // The length 9 is given explicitly: three bytes for 'a', one zero byte, five for " OR 1". A
    // length taken from the C string would stop at 3 and leave a valid literal.
    EXPECT_THROW(search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(0),
                                     Criterion(SearchCriterions::Equals, MyString::OfBytes("'a'\0 OR 1", 9))),
                 MyException);

    // What callers write through ToDbSearchString, and numbers, pass; operands a kind does not
    // use are not looked at.
    const char* accepted[] = {"'abc'", "''", "'O''Brien'", "'a\\b'", "'%x%'", "'x'' OR ''1''=''1'", "'--;'", "12",
                              "-3", "+4", "1.5"};
    for (const char* value : accepted)
        EXPECT_NO_THROW(search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(0),
                                            Crit(SearchCriterions::Equals, value)))
            << value;
    // ToDbSearchString adds the outer quotes and doubles the inner ones, so the texts refused
    // above in raw form pass once they have gone through it.
    for (const char* text : {"' OR '1'='1", "a\\b", "x;--"})
        EXPECT_NO_THROW(search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(0),
                                            Criterion(SearchCriterions::Like,
                                                      MyString("%s", text).ToDbSearchString(SQLITE_STATEMENT, false,
                                                                                              false))));
    // IdEquals compares with the criterion's Id, so its value never reaches the statement and may
    // be anything.
    EXPECT_NO_THROW(search.AddCriterion(RelationPath(), Table(12), kLink, Sub(0), Index(0),
                                        Crit(SearchCriterions::IdEquals, "anything")));
    // The phonetic bank writes no condition for Greater, as the table of conditions further down
    // shows, so this operand is left unchecked too.
    EXPECT_NO_THROW(search.AddCriterion(RelationPath(), Table(12), kPhonetic, Sub(0), Index(0),
                                        Crit(SearchCriterions::Greater, "not used")));
}

// ---- statement texts -------------------------------------------------------------------

const char* const kSingleTextLocal =
    "SELECT \"Tp12BV\" AS \"BV\", \"Tp12CID\" AS \"CID\", \"Tp12CEID\" AS \"CEID\", \"Tp12ID\" AS \"ID\", "
    "\"Ep12p1p0p3\" AS \"Result0\" FROM (SELECT \"Tp12BV\", \"Tp12CID\", \"Tp12CEID\", \"Tp12ID\", \"Ep12p1p0p3\" FROM "
    "((SELECT entry_id AS \"Tp12ID\", \"DbSyncFKBackupVersion\" AS \"Tp12BV\", \"DbSyncFKClientUniqueId\" AS "
    "\"Tp12CID\", \"DbSyncFKClientEntryId\" AS \"Tp12CEID\" FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = "
    "12 AND \"DbSyncLocallyDeleted\"=0) AS TOTO INNER JOIN (SELECT \"TableDataID_BV\" AS \"Tp12TextSTp12p0BV\", "
    "\"TableDataID_CID\" AS \"Tp12TextSTp12p0CID\", \"TableDataID_CEID\" AS \"Tp12TextSTp12p0CEID\", "
    "\"TextEntries_3\" AS \"Ep12p1p0p3\" FROM \"ConfigurableWindowTableDataText\" WHERE \"SubTableId\" = 0 AND "
    "\"DbSyncLocallyDeleted\"=0) AS \"Tp12TextSTp12p0\" ON \"Tp12BV\" = \"Tp12TextSTp12p0BV\" AND \"Tp12CID\" = "
    "\"Tp12TextSTp12p0CID\" AND \"Tp12CEID\" = \"Tp12TextSTp12p0CEID\") WHERE 1=1 AND \"Ep12p1p0p3\" LIKE 'ab%') AS "
    "TOTO";

TEST_F(SearchCriterionsTest, OneTextCriterionOnTheMainTable)
{
    SearchCriterions search(Table(12));
    search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(3), Crit(SearchCriterions::Like, "'ab%'"));
    search.AddResult(RelationPath(), Table(12), kText, Sub(0), Index(3));
    // The innermost select gives the records of the table, an inner join adds the text sub-table
    // on the three foreign key columns, and "WHERE 1=1" lets conditions be appended with a leading
    // " AND " without asking which is first.
    EXPECT_EQ(Statement(search, false), kSingleTextLocal);

    // Remote: no deletion filter anywhere, LIKE blind to ASCII case, without escape character.
    std::string remote = kSingleTextLocal;
    const std::string filter = " AND \"DbSyncLocallyDeleted\"=0";
    for (std::string::size_type at; (at = remote.find(filter)) != std::string::npos;)
        remote.erase(at, filter.size());
    // The 10 is the length of "LIKE 'ab%'". In PostgreSQL, LIKE minds case and takes a backslash
    // as its escape character. ILIKE, the "C" collation and the empty ESCAPE bring it to the
    // behaviour that SQLite's LIKE has by default.
    remote.replace(remote.find("LIKE 'ab%'"), 10, "COLLATE \"C\" ILIKE 'ab%' ESCAPE ''");
    EXPECT_EQ(Statement(search, true), remote);
}

TEST_F(SearchCriterionsTest, PhoneticAndLinkJoinsAndTheirResultColumns)
{
    SearchCriterions search(Table(-1020));
    search.AddResult(RelationPath(), Table(-1020), kPhonetic, Sub(-1), Index(4));
    search.AddResult(RelationPath(), Table(-1020), kLink, Sub(2), Index(1));
    // The text both forms share, with {D} for the deletion filter and {K} for the ending of the
    // phonetic key column. A link is stored in three columns, which the middle select joins with
    // '|' into one value such as "7|42|3", the three-piece form that ExtractID reads.
    const std::string base =
        "SELECT \"Tm1020BV\" AS \"BV\", \"Tm1020CID\" AS \"CID\", \"Tm1020CEID\" AS \"CEID\", \"Tm1020ID\" AS \"ID\", "
        "\"Em1020p2m1p4\" AS \"Result0\", \"Em1020p3p2p1\" AS \"Result1\" FROM (SELECT "
        "\"Tm1020BV\", \"Tm1020CID\", \"Tm1020CEID\", \"Tm1020ID\", \"Em1020p2m1p4\", "
        "(\"Em1020p3p2p1BV\"||'|'||\"Em1020p3p2p1CID\"||'|'||\"Em1020p3p2p1CEID\") AS \"Em1020p3p2p1\" FROM (((SELECT "
        "entry_id AS \"Tm1020ID\", \"DbSyncFKBackupVersion\" AS \"Tm1020BV\", \"DbSyncFKClientUniqueId\" AS "
        "\"Tm1020CID\", \"DbSyncFKClientEntryId\" AS \"Tm1020CEID\" FROM \"ConfigurableWindowTableData\" WHERE "
        "\"TableId\" = -1020{D}) AS TOTO INNER JOIN (SELECT \"TableDataID_BV\" AS \"Tm1020PhoneticTextSTm1020m1BV\", "
        "\"TableDataID_CID\" AS \"Tm1020PhoneticTextSTm1020m1CID\", \"TableDataID_CEID\" AS "
        "\"Tm1020PhoneticTextSTm1020m1CEID\", \"PhoneticTextEntries_4\" AS \"Em1020p2m1p4\", "
        "\"PhoneticTextEntries_4{K}\" AS \"Em1020p2m1p4Phonetic\" FROM \"ConfigurableWindowTableDataPhoneticText\" "
        "WHERE \"SubTableId\" = -1{D}) AS \"Tm1020PhoneticTextSTm1020m1\" ON \"Tm1020BV\" = "
        "\"Tm1020PhoneticTextSTm1020m1BV\" AND \"Tm1020CID\" = \"Tm1020PhoneticTextSTm1020m1CID\" AND \"Tm1020CEID\" = "
        "\"Tm1020PhoneticTextSTm1020m1CEID\") INNER JOIN (SELECT \"TableDataID_BV\" AS \"Tm1020TableSTm1020p2BV\", "
        "\"TableDataID_CID\" AS \"Tm1020TableSTm1020p2CID\", \"TableDataID_CEID\" AS \"Tm1020TableSTm1020p2CEID\", "
        "\"TableEntries_1_BV\" AS \"Em1020p3p2p1BV\", \"TableEntries_1_CID\" AS \"Em1020p3p2p1CID\", "
        "\"TableEntries_1_CEID\" AS \"Em1020p3p2p1CEID\" FROM \"ConfigurableWindowTableDataTable\" WHERE "
        "\"SubTableId\" = 2{D}) AS \"Tm1020TableSTm1020p2\" ON \"Tm1020BV\" = \"Tm1020TableSTm1020p2BV\" AND "
        "\"Tm1020CID\" = \"Tm1020TableSTm1020p2CID\" AND \"Tm1020CEID\" = \"Tm1020TableSTm1020p2CEID\") WHERE 1=1) AS "
        "TOTO";
    auto form = [&](const std::string& d, const std::string& k) {
        std::string text = base;
        for (const auto& [mark, by] : {std::pair<std::string, std::string>{"{D}", d}, {"{K}", k}})
            for (std::string::size_type at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), by);
        return text;
    };
    EXPECT_EQ(Statement(search, false), form(" AND \"DbSyncLocallyDeleted\"=0", "_phonetics"));
    // The remote form has no separate key column: the plain phonetic text is selected a second
    // time under the Phonetic name, and the key is computed in the condition instead.
    EXPECT_EQ(Statement(search, true), form("", ""));
}

TEST_F(SearchCriterionsTest, NewestKeyFirstOrdersJoinsAndColumns)
{
    SearchCriterions search(Table(12));
    search.AddResult(RelationPath(), Table(12), kText, Sub(0), Index(1));
    search.AddResult(RelationPath(), Table(12), kText, Sub(1), Index(0));
    // Sub-table 0 is used again after sub-table 1. That does not move it forward, as the order
    // follows when a key was first added.
    search.AddResult(RelationPath(), Table(12), kText, Sub(0), Index(2));
    const std::string text = Statement(search, false);
    // Sub-table 1 was added after 0: joined first (innermost); in sub-table 0, index 2 first.
    EXPECT_LT(text.find("\"SubTableId\" = 1"), text.find("\"SubTableId\" = 0"));
    EXPECT_LT(text.find("\"TextEntries_2\" AS \"Ep12p1p0p2\""), text.find("\"TextEntries_1\" AS \"Ep12p1p0p1\""));
    // The middle select follows the same newest-first order: sub-table 1, then index 2 and index 1
    // of sub-table 0.
    EXPECT_NE(text.find("\"Tp12ID\", \"Ep12p1p1p0\", \"Ep12p1p0p2\", \"Ep12p1p0p1\" FROM"), std::string::npos);
    // The outer columns follow the AddResult order.
    EXPECT_EQ(text.rfind("SELECT \"Tp12BV\" AS \"BV\", \"Tp12CID\" AS \"CID\", \"Tp12CEID\" AS \"CEID\", \"Tp12ID\" AS \"ID\", \"Ep12p1p0p1\" AS \"Result0\", \"Ep12p1p1p0\" AS \"Result1\", "
                         "\"Ep12p1p0p2\" AS \"Result2\" FROM (",
                         0),
              0u);
}

// Each bank and kind: the condition piece the statement ends with, in both forms.
TEST_F(SearchCriterionsTest, ConditionOfEachBankAndKind)
{
    using S = SearchCriterions;
    // The backup version is above the 32-bit range, so the expected text also shows that it is
    // written in full.
    const DbId link(false, -1, 0, 5000000000, 42, 9);
    struct Case {
        DbStorageType bank;
        S::CriterionType_t kind;
        const char* value;
        std::string local;
        std::string remote;  // empty: as local
    };
    // Remote counterpart of reading a text as an integer: leading blanks, a sign and digits are
    // used, and anything else counts as 0. At most 18 digits are taken, since a bigint holds any
    // number of that length and the cast cannot overflow.
    const std::string pg5 =
        "(CASE WHEN '5' ~ '^[[:space:]]*[+-]?[0-9]' THEN CAST(substring('5' from '^[[:space:]]*([+-]?[0-9]{1,18})') AS "
        "bigint) ELSE 0 END)";
    const std::string pgE =
        "(CASE WHEN \"Ep12p1p0p3\" ~ '^[[:space:]]*[+-]?[0-9]' THEN CAST(substring(\"Ep12p1p0p3\" from "
        "'^[[:space:]]*([+-]?[0-9]{1,18})') AS bigint) ELSE 0 END)";
    // The pattern is tested before the cast, because casting a text that is no number is an error
    // in PostgreSQL. With no ELSE branch such a text gives NULL, so its row does not match the
    // comparison and the query goes on.
    const auto pgNumberE = [](const std::string& comparison) {
        return "(CASE WHEN \"Ep12p1p0p3\" ~ '^[0-9]+$' OR \"Ep12p1p0p3\" ~ '^[[:space:]]*[+-]?([0-9]+(\\.[0-9]*)?|"
               "\\.[0-9]+)([eE][+-]?[0-9]+)?[[:space:]]*$' THEN CAST(\"Ep12p1p0p3\" AS numeric) END)" +
               comparison;
    };
    // Prepares the text for dmetaphone. If the byte and character counts are equal, and the
    // database is multi-byte or the four listed characters are absent, the text is used unchanged.
    // Otherwise characters outside the range \x01 to \x7f are replaced by an asterisk.
    const std::string pgAscii =
        "CASE WHEN octet_length(\"Ep12p2p0p3\") = char_length(\"Ep12p2p0p3\") AND (octet_length(chr(199)) > 1 OR "
        "(strpos(\"Ep12p2p0p3\", chr(199)) = 0 AND strpos(\"Ep12p2p0p3\", chr(231)) = 0 AND strpos(\"Ep12p2p0p3\", "
        "chr(209)) = 0 AND strpos(\"Ep12p2p0p3\", chr(241)) = 0)) THEN \"Ep12p2p0p3\" ELSE "
        "regexp_replace(\"Ep12p2p0p3\", '[^\\x01-\\x7f]', '*', 'g') END";
    // An empty local piece means that the kind adds no condition in that bank. A number as operand
    // asks for a numeric comparison and a quoted text for a text comparison, so 12 and '12' give
    // different statements. The phonetic pattern 'kR%' becomes 'KR%' remotely, because dmetaphone
    // returns capitals and LIKE there minds case.
    const Case cases[] = {
        {kText, S::Like, "'a%'", " AND \"Ep12p1p0p3\" LIKE 'a%'",
         " AND \"Ep12p1p0p3\" COLLATE \"C\" ILIKE 'a%' ESCAPE ''"},
        {kText, S::Equals, "'a'", " AND \"Ep12p1p0p3\"='a'", ""},
        {kText, S::Equals, "12", " AND (+\"Ep12p1p0p3\"=CAST(12 AS NUMERIC))", " AND " + pgNumberE("= 12")},
        {kText, S::Greater, "'m'", " AND \"Ep12p1p0p3\">'m'", " AND \"Ep12p1p0p3\" COLLATE \"C\">'m'"},
        {kText, S::GreaterOrEquals, "'m'", " AND \"Ep12p1p0p3\">='m'", " AND \"Ep12p1p0p3\" COLLATE \"C\">='m'"},
        {kText, S::Lesser, "3", " AND (+\"Ep12p1p0p3\"<CAST(3 AS NUMERIC))", " AND " + pgNumberE("< 3")},
        {kText, S::LesserOrEquals, "'m'", " AND \"Ep12p1p0p3\"<='m'", " AND \"Ep12p1p0p3\" COLLATE \"C\"<='m'"},
        {kText, S::AnyBitSet, "5", " AND (\"Ep12p1p0p3\"&5)", " AND ((" + pgE + " & " + pg5 + ") <> 0)"},
        {kText, S::NoBitSet, "5", " AND (NOT (\"Ep12p1p0p3\"&5))", " AND ((" + pgE + " & " + pg5 + ") = 0)"},
        {kText, S::Phonetic, "'x'", "", ""},
        {kText, S::IdEquals, "", "", ""},
        {kPhonetic, S::Like, "'a%'", " AND \"Ep12p2p0p3\" LIKE 'a%'",
         " AND \"Ep12p2p0p3\" COLLATE \"C\" ILIKE 'a%' ESCAPE ''"},
        {kPhonetic, S::Equals, "'a'", " AND \"Ep12p2p0p3\"='a'", ""},
        {kPhonetic, S::Phonetic, "'kR%'", " AND \"Ep12p2p0p3Phonetic\" LIKE 'kR%'",
         " AND (dmetaphone(" + pgAscii + ") || ' ' || dmetaphone_alt(" + pgAscii + ")) LIKE 'KR%' ESCAPE ''"},
        {kPhonetic, S::Greater, "'a'", "", ""},
        {kPhonetic, S::StringIn, "", "", ""},
        {kLink, S::IdEquals, "", " AND \"Ep12p3p0p3BV\"=5000000000 AND \"Ep12p3p0p3CID\"=42 AND \"Ep12p3p0p3CEID\"=9", ""},
        {kLink, S::IdNotEquals, "",
         " AND ((\"Ep12p3p0p3BV\"<>5000000000) OR (\"Ep12p3p0p3CID\"<>42) OR (\"Ep12p3p0p3CEID\"<>9))", ""},
        {kLink, S::Like, "'a'", "", ""},
        {kNone, S::IdEquals, "", " AND \"Tp12ID\" = 17", ""},
        {kNone, S::StringIn, "", "", ""},
        {kNone, S::IdNotEquals, "", "", ""},
    };
    for (const Case& c : cases) {
        SearchCriterions search(Table(12));
        Criterion criterion = Crit(c.kind, c.value);
        // The identity is set for all kinds, also those that ignore it. A record criterion needs a
        // local id, here 17, and a link needs the foreign key parts.
        criterion.Id = c.bank == kNone ? DbId(17) : link;
        search.AddCriterion(RelationPath(), Table(12), c.bank, Sub(0), Index(3), criterion);
        const std::string tail = ") AS TOTO";
        for (bool remote : {false, true}) {
            const std::string text = Statement(search, remote);
            const std::string piece = remote && !c.remote.empty() ? c.remote : c.local;
            const std::string expected = "WHERE 1=1" + piece + tail;
            // The end of the statement is compared, starting at "WHERE 1=1", so an extra condition
            // before or after the expected piece would show. The min keeps the start position from
            // wrapping below zero if the text is shorter than expected.
            EXPECT_EQ(text.substr(text.size() - std::min(text.size(), expected.size())), expected)
                << "bank " << c.bank.Val() << " kind " << c.kind << (remote ? " remote" : " local");
        }
    }
}

TEST_F(SearchCriterionsTest, ListsOfValuesAndIdentities)
{
    using S = SearchCriterions;
    auto where = [](const SearchCriterions& search, bool remote) {
        const std::string text = Statement(search, remote);
        const auto at = text.rfind("WHERE 1=1");
        // Cuts out the conditions alone: the first 9 is the length of "WHERE 1=1" and the second
        // that of the closing ") AS TOTO".
        return text.substr(at + 9, text.size() - at - 9 - 9);
    };
    {
        SearchCriterions search(Table(12));
        Criterion in(S::StringIn);
        in.Values.AddElement("'a'");
        in.Values.AddElement("4");
        search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(3), in);
        // An empty list must match no record. It is therefore written as (0=1) and not left out,
        // which would match them all.
        search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(3), Criterion(S::StringIn));
        EXPECT_EQ(where(search, false),
                  " AND ((0=1) OR (\"Ep12p1p0p3\"='a') OR (\"Ep12p1p0p3\"=4)) AND ((0=1))");
        // Remotely the number 4 is written as '4', because PostgreSQL has no equality between a
        // text column and an integer.
        EXPECT_EQ(where(search, true),
                  " AND ((0=1) OR (\"Ep12p1p0p3\"='a') OR (\"Ep12p1p0p3\"='4')) AND ((0=1))");
    }
    {
        SearchCriterions search(Table(12));
        Criterion in(S::IdIn);
        in.Ids.AddElement(NormalDbId(3));
        in.Ids.AddElement(NormalDbId(-8));
        // On the record itself the list holds local ids, so a plain IN over one column is enough.
        // A link below needs three columns per identity, hence the chain of ORs.
        search.AddCriterion(RelationPath(), Table(12), kNone, Sub(0), Index(0), in);
        search.AddCriterion(RelationPath(), Table(12), kNone, Sub(0), Index(0), Criterion(S::IdIn));
        Criterion links(S::IdIn);
        links.Ids.AddElement(NormalDbId(false, -1, 0, 7, 42, 1));
        links.Ids.AddElement(NormalDbId(false, -1, 0, 8, 43, 2));
        search.AddCriterion(RelationPath(), Table(12), kLink, Sub(0), Index(0), links);
        search.AddCriterion(RelationPath(), Table(12), kLink, Sub(0), Index(0), Criterion(S::IdIn));
        // Both banks end an empty list with (0=1). The record's conditions come before those of
        // the link bank.
        const std::string expected =
            " AND \"Tp12ID\" IN (3,-8) AND (0=1) AND ((\"Ep12p3p0p0BV\"=7 AND \"Ep12p3p0p0CID\"=42 AND "
            "\"Ep12p3p0p0CEID\"=1) OR (\"Ep12p3p0p0BV\"=8 AND \"Ep12p3p0p0CID\"=43 AND \"Ep12p3p0p0CEID\"=2)) AND (0=1)";
        EXPECT_EQ(where(search, false), expected);
        EXPECT_EQ(where(search, true), expected);
    }
}

TEST_F(SearchCriterionsTest, IdentityErrorsBeforeAnythingRuns)
{
    using S = SearchCriterions;
    struct Case {
        DbStorageType bank;
        S::CriterionType_t kind;
        bool list;
        const char* function;
        const char* description;
    };
    const Case cases[] = {
        {kNone, S::Like, false, "ConstructTableSearch", "Invalid no-storage criterion type"},
        {kNone, S::Equals, false, "ConstructTableSearch", "Invalid no-storage criterion type"},
        {kNone, S::Phonetic, false, "ConstructTableSearch", "Invalid no-storage criterion type"},
        {kNone, S::IdIn, true, "ConstructBaseSearch", "No local ID"},
        {kLink, S::IdEquals, false, "ConstructBaseSearch", "No FK ID"},
        {kLink, S::IdNotEquals, false, "ConstructBaseSearch", "No FK ID"},
        {kLink, S::IdIn, true, "ConstructBaseSearch", "No foreign key ID"},
    };
    for (const Case& c : cases) {
        SearchCriterions search(Table(12));
        // The operand is a valid literal, so AddCriterion accepts it and the error can come from
        // building the statement.
        Criterion criterion = Crit(c.kind, "'a'");
        // Each bank gets the identity form it cannot use: the record a foreign key without local
        // id, the link a local id without foreign key.
        const DbId wrong = c.bank == kNone ? DbId(false, -1, 0, 1, 2, 3) : DbId(5);
        criterion.Id = wrong;
        if (c.list)
            criterion.Ids.AddElement(NormalDbId(wrong));
        search.AddCriterion(RelationPath(), Table(12), c.bank, Sub(0), Index(0), criterion);
        try {
            // The identities are checked here and not when the criterion is added, so a caller
            // that only adds criteria sees no error yet.
            search.BuildStatement();
            ADD_FAILURE() << c.description;
        } catch (const MyException& e) {
            EXPECT_EQ(Str(e.GetClassName()), "ConfigurableWindow::SearchCriterions");
            EXPECT_EQ(Str(e.GetFunctionName()), c.function);
            EXPECT_EQ(Str(e.GetDescription()), c.description);
        }
    }
    // A record IdEquals without local part: the identity's own error.
    SearchCriterions search(Table(12));
    Criterion criterion(S::IdEquals);
    criterion.Id = DbId(false, -1, 0, 1, 2, 3);
    search.AddCriterion(RelationPath(), Table(12), kNone, Sub(0), Index(0), criterion);
    EXPECT_THROW(search.BuildStatement(), DbId::InvalidData);
}

TEST_F(SearchCriterionsTest, WithoutResultColumnsAndFalseNothingIsDone)
{
    // Not even the database is reached: there is none in this program.
    SearchCriterions search(Table(12));
    // The criterion is there to show that criteria alone do not start a search when no result
    // column was asked for.
    search.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(3), Crit(SearchCriterions::Like, "'a'"));
    EXPECT_EQ(search.PerformSearch(false).GetSize(), 0u);
}

TEST_F(SearchCriterionsTest, CopiesAreIndependent)
{
    SearchCriterions search(Table(12));
    search.AddResult(RelationPath(), Table(12), kText, Sub(0), Index(1));
    SearchCriterions copy(search);
    copy.AddResult(RelationPath(), Table(12), kText, Sub(0), Index(2));
    copy.AddCriterion(RelationPath(), Table(12), kText, Sub(0), Index(2), Crit(SearchCriterions::Like, "'a'"));
    EXPECT_EQ(search.GetResultNames().GetSize(), 1u);
    // The criterion went to the copy, so the original must still report none; a shared flag or
    // tree would show up here.
    EXPECT_FALSE(search.HasCriterions());
    EXPECT_EQ(search.GetJoinTree().TextEntries.Get(Sub(0)).GetSize(), 1u);
    // Index 1 came with the copy and index 2 was added to it. The criterion on index 2 joins
    // nothing further, so the count is 2 and not 3.
    EXPECT_EQ(copy.GetJoinTree().TextEntries.Get(Sub(0)).GetSize(), 2u);
}

}  // namespace
