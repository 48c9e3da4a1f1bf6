#pragma once

// Searches run on one data set, as one suite over a fixture of each mode: `Base` is the
// fixture of a local cache or of the remote database, with the facades on it. The data is
// written through the facades as the program writes it; each case names the records it must
// find by their names, so both engines are held to the same answers.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataPhoneticTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTextAccessImpl.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"

namespace SearchCasesDetail {

using ConfigurableWindow::Configuration;
using ConfigurableWindow::DbStorageType;
using ConfigurableWindow::RelationId;
using ConfigurableWindow::RelationPath;
using ConfigurableWindow::RelationPathStep_t;
using ConfigurableWindow::SearchCriterions;
using ConfigurableWindow::SubTableId;
using ConfigurableWindow::SubTableIndex;
using ConfigurableWindow::TableId;
using ConfigurableWindow::TableRelation;
using S = SearchCriterions;
using Criterion = SearchCriterions::Criterion;
using Answer = std::vector<std::vector<std::string>>;

inline std::string Str(const MyString& text) { return text.GetCString(); }
inline MyString M(const std::string& text) { return MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size())); }
inline TableId T(int32_t t) { return TableId::From(t); }
inline SubTableId Sub(int32_t s) { return SubTableId::From(s); }
inline SubTableIndex I(uint32_t i) { return SubTableIndex::From(i); }
inline RelationPath Step(int32_t relation, bool forward)
{
    RelationPath path;
    path.AddElement(RelationPathStep_t(RelationId::From(relation), forward));
    return path;
}
// The operand a caller makes of typed text: quoted, whole-text match.
inline MyString Quoted(const std::string& text) { return M(text).ToDbSearchString(SQLITE_STATEMENT, true, true); }
inline Criterion With(S::CriterionType_t type, const MyString& value) { return Criterion(type, value); }

constexpr int32_t kPatients = 12;
constexpr int32_t kVisits = 7;
constexpr int32_t kRelation = 3;  // patient 1 -> * visits
constexpr int32_t kSamples = 20;

// Records of a third table whose texts are read as numbers, dates or names: each record
// holds one kind in its own field (text 1, text 2, phonetic 0) and is named in text 0 by a
// prefix and that value, so every other record's field is an empty text of the kind.
struct Sample {
    const char* name;
    const char* number;
    const char* date;
    const char* phonetic;  // null: no phonetic row
};
inline const std::vector<Sample>& Samples()
{
    static const std::vector<Sample> samples = {
        {"n:5", "5", "", nullptr},
        {"n:12", "12", "", nullptr},
        {"n:100", "100", "", nullptr},
        {"n:abc", "abc", "", nullptr},
        {"n:-4", "-4", "", nullptr},
        {"n:+5", "+5", "", nullptr},
        {"n:05", "05", "", nullptr},
        {"n:5.5", "5.5", "", nullptr},
        {"n:12abc", "12abc", "", nullptr},
        {"n:1e3", "1e3", "", nullptr},
        {"n: 7 ", " 7 ", "", nullptr},
        {"d:2024-03-04", "", "2024-03-04", nullptr},
        {"d:2024-03-05", "", "2024-03-05", nullptr},
        {"d:2024-03-05 10:30:00", "", "2024-03-05 10:30:00", nullptr},
        {"d:2024-03-06", "", "2024-03-06", nullptr},
        {"d:inconnue", "", "inconnue", nullptr},
        // Windows-1252 texts: c cedilla, u and e with accents.
        {"p:Fran\xE7ois", "", "", "Fran\xE7ois"},
        {"p:Francois", "", "", "Francois"},
        {"p:M\xFCller", "", "", "M\xFCller"},
        {"p:Muller", "", "", "Muller"},
        {"p:H\xE9l\xE8ne", "", "", "H\xE9l\xE8ne"},
        {"p:Helene", "", "", "Helene"},
        {"p:Dupont", "", "", "Dupont"},
        {"p:Dupond", "", "", "Dupond"},
        {"p:", "", "", ""},
        {"p:\xE9\xE8", "", "", "\xE9\xE8"},
        {"p:D\xE9UGH", "", "", "D\xE9UGH"},  // the rules look past the accent
    };
    return samples;
}

// The data set: four patients (name in text 0, a code in text 3, a bit field in text 5, a
// second text sub-table for three of them, a phonetic name, a value-list link) and three
// visits linked to the first two.
struct Data {
    DbId patients[4];
    DbId visits[3];
    DbId values[2];    // value-list entries, with both identity parts
    DbId textRow1;     // the first patient's text row of sub-table 0

    static DbId Head(int32_t table)
    {
        ConfigurableWindowTableDataAccess head;
        head.SetTableId(T(table));
        head.Save(true);
        return head.GetConfigurableWindowTableDataID();
    }
    static DbId Text(const DbId& record, int32_t table, int32_t subTable, const std::vector<std::string>& values)
    {
        ConfigurableWindowTableDataTextAccessImpl row;
        row.SetTableDataID(record);
        row.SetTableId(T(table));
        row.SetSubTableId(Sub(subTable));
        for (uint32_t i = 0; i < values.size(); ++i)
            row.SetTextEntries(M(values[i]), I(i));
        row.Save(true);
        return row.GetConfigurableWindowTableDataTextID();
    }
    static void Phonetic(const DbId& record, const std::string& value, int32_t table = kPatients)
    {
        ConfigurableWindowTableDataPhoneticTextAccessImpl row;
        row.SetTableDataID(record);
        row.SetTableId(T(table));
        row.SetSubTableId(Sub(0));
        row.SetPhoneticTextEntries(M(value), I(0));
        row.Save(true);
    }
    static void LinkField(const DbId& record, const DbId& value)
    {
        ConfigurableWindowTableDataTableAccessImpl row;
        row.SetTableDataID(record);
        row.SetTableId(T(kPatients));
        row.SetSubTableId(Sub(0));
        row.SetTableEntries(value, I(1));
        row.Save(true);
    }
    static DbId Value(const char* name)
    {
        ConfigurableWindowTableContentAccess row;
        row.SetTableId(T(kPatients));
        row.SetSubTableId(Sub(0));
        row.SetSubTableIndex(I(1));
        row.SetName(MyString("%s", name));
        row.Save(true);
        DbId id = row.GetConfigurableWindowTableContentID();
        ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(id);
        return id;
    }
    static void Link(const DbId& from, const DbId& to)
    {
        ConfigurableWindowRelationDataAccess link;
        link.SetRelationId(RelationId::From(kRelation));
        link.SetTable1(from);
        link.SetTable2(to);
        link.Save(true);
    }

    void Write()
    {
        for (const auto& [table, name] : {std::pair<int32_t, const char*>{kPatients, "Patient"}, {kVisits, "Visite"}}) {
            ConfigurableWindowTableTypeAccess type;
            type.SetTableId(T(table));
            type.SetName(MyString("%s", name));
            type.Save(true);
        }
        ConfigurableWindowRelationTypeAccess relation;
        relation.SetRelationId(RelationId::From(kRelation));
        relation.SetRelationType(TableRelation::OneToMany);
        relation.SetTable1Id(T(kPatients));
        relation.SetTable2Id(T(kVisits));
        relation.Save(true);

        values[0] = Value("Rouge");
        values[1] = Value("Bleu");
        const std::vector<std::vector<std::string>> texts = {
            {"Dupont", "", "", "abc", "", "5"},
            {"O'Brien", "", "", "a\\b", "", "12abc"},
            {"x' OR '1'='1", "", "", "a;--b", "", "abc"},
            {"Zed", "", "", "a%b", "", "2"},
        };
        const char* phonetics[] = {"Martin", "Marten", "Durand", "Zorro"};
        for (int p = 0; p < 4; ++p) {
            patients[p] = Head(kPatients);
            const DbId row = Text(patients[p], kPatients, 0, texts[p]);
            if (p == 0)
                textRow1 = row;
            if (p < 3)
                Text(patients[p], kPatients, 1, {"second"});
            Phonetic(patients[p], phonetics[p]);
            if (p < 3)
                LinkField(patients[p], values[p == 0 ? 0 : 1]);
        }
        const char* reasons[] = {"grippe", "angine", "grippe"};
        for (int v = 0; v < 3; ++v) {
            visits[v] = Head(kVisits);
            Text(visits[v], kVisits, 0, {reasons[v]});
        }
        Link(patients[0], visits[0]);
        Link(patients[0], visits[1]);
        Link(patients[1], visits[2]);

        for (const Sample& sample : Samples()) {
            const DbId record = Head(kSamples);
            Text(record, kSamples, 0, {sample.name, sample.number, sample.date});
            if (sample.phonetic != nullptr)
                Phonetic(record, sample.phonetic, kSamples);
        }
    }
};

// The rows of a search without their identity, sorted; each identity is also checked to be
// in the four-part form of a record of the engine.
inline Answer Found(const SearchCriterions& search, bool withoutResults = true)
{
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(withoutResults);
    Answer found;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyArray<MyString>& row = rows.GetElement(r);
        const DbId id = SearchCriterions::ExtractID(row.GetElement(0));
        EXPECT_TRUE(id.HasNormal() && id.HasDbSyncFK()) << Str(row.GetElement(0));
        std::vector<std::string> values;
        for (uint32_t i = 1; i < row.GetSize(); ++i)
            values.push_back(Str(row.GetElement(i)));
        found.push_back(values);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A search over the patients returning their names.
inline SearchCriterions Patients()
{
    SearchCriterions search(T(kPatients));
    search.AddResult(RelationPath(), T(kPatients), Configuration::TextStorageType, Sub(0), I(0));
    return search;
}

}  // namespace SearchCasesDetail

template <class Base>
class SearchCases : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFailure())
            return;
        data.Write();
    }
    SearchCasesDetail::Data data;
};

TYPED_TEST_SUITE_P(SearchCases);

// Text criteria of each kind, with operands made as callers make them: the quotes, backslashes,
// semicolons and comment marks of stored texts match only the records that hold them.
TYPED_TEST_P(SearchCases, TextCriteriaFindTheSameRecords)
{
    using namespace SearchCasesDetail;
    const DbStorageType text = Configuration::TextStorageType;
    struct Case {
        const char* label;
        uint32_t field;
        Criterion criterion;
        Answer expected;
    };
    Criterion twoNames(S::StringIn);
    twoNames.Values.AddElement(Quoted("Dupont"));
    twoNames.Values.AddElement(Quoted("Zed"));
    const std::vector<Case> cases = {
        {"like", 0, With(S::Like, MyString("%s", "'Dup%'")), {{"Dupont"}}},
        {"quote", 0, With(S::Equals, Quoted("O'Brien")), {{"O'Brien"}}},
        {"or-injection as text", 0, With(S::Equals, Quoted("x' OR '1'='1")), {{"x' OR '1'='1"}}},
        {"or-injection as pattern", 0, With(S::Like, M("x' OR '1'='1").ToDbSearchString(SQLITE_STATEMENT, false, false)),
         {{"x' OR '1'='1"}}},
        {"backslash", 3, With(S::Like, Quoted("a\\b")), {{"O'Brien"}}},
        {"backslash equals", 3, With(S::Equals, Quoted("a\\b")), {{"O'Brien"}}},
        {"comment and semicolon", 3, With(S::Equals, Quoted("a;--b")), {{"x' OR '1'='1"}}},
        {"string in", 0, twoNames, {{"Dupont"}, {"Zed"}}},
        {"empty string in", 0, Criterion(S::StringIn), {}},
        {"greater", 5, With(S::Greater, Quoted("3")), {{"Dupont"}, {"x' OR '1'='1"}}},
        {"lesser or equals", 5, With(S::LesserOrEquals, Quoted("2")), {{"O'Brien"}, {"Zed"}}},
        {"number operand", 5, With(S::Equals, MyString("%s", "5")), {{"Dupont"}}},
        {"number operand with a sign", 5, With(S::Equals, MyString("%s", "+5")), {{"Dupont"}}},
        {"like without case", 0, With(S::Like, Quoted("dupont")), {{"Dupont"}}},
        {"like pattern without case", 0, With(S::Like, MyString("%s", "'dUP%'")), {{"Dupont"}}},
        {"any bit", 5, With(S::AnyBitSet, MyString("%s", "4")), {{"Dupont"}, {"O'Brien"}}},
        {"no bit", 5, With(S::NoBitSet, MyString("%s", "4")), {{"Zed"}, {"x' OR '1'='1"}}},
        {"bit as text", 5, With(S::AnyBitSet, Quoted("1")), {{"Dupont"}}},
    };
    for (const Case& c : cases) {
        SearchCriterions search = Patients();
        search.AddCriterion(RelationPath(), T(kPatients), text, Sub(0), I(c.field), c.criterion);
        EXPECT_EQ(Found(search), c.expected) << c.label;
    }
}

TYPED_TEST_P(SearchCases, RecordPhoneticAndLinkCriteria)
{
    using namespace SearchCasesDetail;
    auto one = [&](const DbStorageType& bank, uint32_t field, const Criterion& criterion) {
        SearchCriterions search = Patients();
        search.AddCriterion(RelationPath(), T(kPatients), bank, Sub(0), I(field), criterion);
        return Found(search);
    };
    Criterion record(S::IdEquals);
    record.Id = DbId(this->data.patients[1].GetId());
    EXPECT_EQ(one(Configuration::NoStorageType, 0, record), (Answer{{"O'Brien"}}));
    Criterion records(S::IdIn);
    records.Ids.AddElement(NormalDbId(this->data.patients[0].GetId()));
    records.Ids.AddElement(NormalDbId(this->data.patients[2].GetId()));
    EXPECT_EQ(one(Configuration::NoStorageType, 0, records), (Answer{{"Dupont"}, {"x' OR '1'='1"}}));
    EXPECT_EQ(one(Configuration::NoStorageType, 0, Criterion(S::IdIn)), Answer{});

    EXPECT_EQ(one(Configuration::PhoneticTextStorageType, 0, With(S::Like, MyString("%s", "'Mart%'"))),
              (Answer{{"Dupont"}, {"O'Brien"}}));
    EXPECT_EQ(one(Configuration::PhoneticTextStorageType, 0, With(S::Equals, Quoted("Durand"))),
              (Answer{{"x' OR '1'='1"}}));

    Criterion red(S::IdEquals);
    red.Id = this->data.values[0];
    EXPECT_EQ(one(Configuration::TableStorageType, 1, red), (Answer{{"Dupont"}}));
    Criterion notRed(S::IdNotEquals);
    notRed.Id = this->data.values[0];
    EXPECT_EQ(one(Configuration::TableStorageType, 1, notRed), (Answer{{"O'Brien"}, {"x' OR '1'='1"}}));
    Criterion both(S::IdIn);
    both.Ids.AddElement(NormalDbId(this->data.values[0]));
    both.Ids.AddElement(NormalDbId(this->data.values[1]));
    EXPECT_EQ(one(Configuration::TableStorageType, 1, both), (Answer{{"Dupont"}, {"O'Brien"}, {"x' OR '1'='1"}}));
    EXPECT_EQ(one(Configuration::TableStorageType, 1, Criterion(S::IdIn)), Answer{});
}

TYPED_TEST_P(SearchCases, ResultColumnsAndJoins)
{
    using namespace SearchCasesDetail;
    // No criterion, no result: every record, each row the identity alone.
    SearchCriterions all(T(kPatients));
    EXPECT_EQ(Found(all), (Answer{{}, {}, {}, {}}));
    EXPECT_EQ(all.PerformSearch(false).GetSize(), 0u);

    // A result on a sub-table that one record lacks leaves that record out; a phonetic result
    // is its plain text; a link result is the linked entry's identity.
    SearchCriterions search = Patients();
    EXPECT_EQ(search.AddResult(RelationPath(), T(kPatients), Configuration::PhoneticTextStorageType, Sub(0), I(0)), 2u);
    EXPECT_EQ(search.AddResult(RelationPath(), T(kPatients), Configuration::TableStorageType, Sub(0), I(1)), 3u);
    EXPECT_EQ(search.AddResult(RelationPath(), T(kPatients), Configuration::TextStorageType, Sub(1), I(0)), 4u);
    const Answer found = Found(search);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0][0], "Dupont");
    EXPECT_EQ(found[0][1], "Martin");
    EXPECT_EQ(found[0][3], "second");
    const DbId link = SearchCriterions::ExtractID(M(found[0][2]));
    EXPECT_FALSE(link.HasNormal());
    EXPECT_EQ(link.GetBackupVersion(), this->data.values[0].GetBackupVersion());
    EXPECT_EQ(link.GetClientID(), this->data.values[0].GetClientID());
    EXPECT_EQ(link.GetLocalId(), this->data.values[0].GetLocalId());

    // An empty result column keeps the places of the columns after it, and alone still gives
    // every record.
    SearchCriterions blank = Patients();
    EXPECT_EQ(blank.AddEmptyResult(), 2u);
    EXPECT_EQ(blank.AddResult(RelationPath(), T(kPatients), Configuration::TextStorageType, Sub(0), I(0)), 3u);
    Answer expected;
    for (const auto& row : Found(Patients()))
        expected.push_back({row[0], "", row[0]});
    Answer withBlank = Found(blank);
    std::sort(expected.begin(), expected.end());
    std::sort(withBlank.begin(), withBlank.end());
    EXPECT_EQ(withBlank, expected);
    SearchCriterions alone(T(kPatients));
    EXPECT_EQ(alone.AddEmptyResult(), 1u);
    EXPECT_EQ(Found(alone, false), (Answer{{""}, {""}, {""}, {""}}));

    // The identity text is the record's.
    SearchCriterions one = Patients();
    Criterion record(S::IdEquals);
    record.Id = DbId(this->data.patients[3].GetId());
    one.AddCriterion(RelationPath(), T(kPatients), Configuration::NoStorageType, Sub(0), I(0), record);
    const auto rows = one.PerformSearch(false);
    ASSERT_EQ(rows.GetSize(), 1u);
    const DbId id = SearchCriterions::ExtractID(rows.GetElement(0).GetElement(0));
    EXPECT_EQ(id.GetId(), this->data.patients[3].GetId());
    EXPECT_EQ(id.GetLocalId(), ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataFK(
                                   DbId(this->data.patients[3].GetId()))
                                   .GetLocalId());
}

TYPED_TEST_P(SearchCases, RelatedTablesBothWays)
{
    using namespace SearchCasesDetail;
    // Forwards: patients with a visit for "grippe"; a patient with two visits comes twice.
    SearchCriterions flu = Patients();
    flu.AddCriterion(Step(kRelation, true), T(kVisits), Configuration::TextStorageType, Sub(0), I(0),
                     With(S::Equals, Quoted("grippe")));
    EXPECT_EQ(Found(flu), (Answer{{"Dupont"}, {"O'Brien"}}));
    SearchCriterions visits = Patients();
    visits.AddResult(Step(kRelation, true), T(kVisits), Configuration::TextStorageType, Sub(0), I(0));
    EXPECT_EQ(Found(visits), (Answer{{"Dupont", "angine"}, {"Dupont", "grippe"}, {"O'Brien", "grippe"}}));

    // Backwards: visits of the patient named Dupont, with his name.
    SearchCriterions his(T(kVisits));
    his.AddResult(RelationPath(), T(kVisits), Configuration::TextStorageType, Sub(0), I(0));
    his.AddResult(Step(kRelation, false), T(kPatients), Configuration::TextStorageType, Sub(0), I(0));
    his.AddCriterion(Step(kRelation, false), T(kPatients), Configuration::TextStorageType, Sub(0), I(0),
                     With(S::Equals, Quoted("Dupont")));
    EXPECT_EQ(Found(his), (Answer{{"angine", "Dupont"}, {"grippe", "Dupont"}}));

    // A relation the registry does not know.
    SearchCriterions unknown = Patients();
    unknown.AddResult(Step(99, true), T(kVisits), Configuration::TextStorageType, Sub(0), I(0));
    EXPECT_THROW(unknown.PerformSearch(false), SearchCriterions::InvalidSearch);
}

// A search that asks of the related table only which records it is gives the rows, and the
// whole identities, of the same search with a result on the related record (which keeps the
// identity joined in the statement): one row per link, a link met twice included.
TYPED_TEST_P(SearchCases, FollowingOnlyARelationGivesWholeIdentities)
{
    using namespace SearchCasesDetail;
    Data::Link(this->data.patients[0], this->data.visits[0]);
    using Rows = std::vector<std::vector<std::string>>;
    auto rows = [](const SearchCriterions& search) {
        const MyArray<MyArray<MyString>> found = search.PerformSearch(true);
        Rows texts;
        for (uint32_t r = 0; r < found.GetSize(); ++r) {
            const DbId id = SearchCriterions::ExtractID(found.GetElement(r).GetElement(0));
            EXPECT_TRUE(id.HasNormal() && id.HasDbSyncFK()) << Str(found.GetElement(r).GetElement(0));
            texts.push_back({Str(found.GetElement(r).GetElement(0)), Str(found.GetElement(r).GetElement(1))});
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    const struct {
        const char* what;
        bool forward;
        std::vector<DbId> related;
        std::vector<std::string> names;
    } cases[] = {
        {"visits of the first patient", false, {this->data.patients[0]}, {"angine", "grippe", "grippe"}},
        {"visits of two patients", false, {this->data.patients[0], this->data.patients[1]},
         {"angine", "grippe", "grippe", "grippe"}},
        {"visits of a patient without any", false, {this->data.patients[3]}, {}},
        {"patient of the third visit", true, {this->data.visits[2]}, {"O'Brien"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TableId main = T(c.forward ? kPatients : kVisits);
        const TableId related = T(c.forward ? kVisits : kPatients);
        SearchCriterions lean(main);
        lean.AddResult(RelationPath(), main, Configuration::TextStorageType, Sub(0), I(0));
        Criterion linked(c.related.size() == 1 ? S::IdEquals : S::IdIn);
        linked.Id = DbId(c.related[0].GetId());
        for (const DbId& id : c.related)
            linked.Ids.AddElement(NormalDbId(DbId(id.GetId())));
        lean.AddCriterion(Step(kRelation, c.forward), related, Configuration::NoStorageType, SubTableId::From(0x7FFFFFFF),
                          SubTableIndex::Max(), linked);
        SearchCriterions joined = lean;
        joined.AddResult(Step(kRelation, c.forward), related, Configuration::NoStorageType, Sub(0), I(0));
        ASSERT_NE(Str(lean.BuildStatement()), Str(joined.BuildStatement()));

        const Rows found = rows(lean);
        EXPECT_EQ(found, rows(joined));
        std::vector<std::string> names;
        for (const auto& row : found)
            names.push_back(row[1]);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
    }
}

// The search writes what the record layer still holds before it runs.
TYPED_TEST_P(SearchCases, PendingChangesAreSeen)
{
    using namespace SearchCasesDetail;
    ConfigurableWindowTableDataTextAccessImpl row(this->data.textRow1);
    row.SetTextEntries(M("Durand"), I(0));
    SearchCriterions search = Patients();
    search.AddCriterion(RelationPath(), T(kPatients), Configuration::TextStorageType, Sub(0), I(0),
                        With(S::Equals, Quoted("Durand")));
    EXPECT_EQ(Found(search), (Answer{{"Durand"}}));
}

// A statement that fails goes to the failure hook: its retry runs the search again, its
// giving up raises FailureTold; without a hook the database's own error passes on.
TYPED_TEST_P(SearchCases, AFailedStatementGoesToTheFailureHook)
{
    using namespace SearchCasesDetail;
    static std::vector<std::string> told;
    static bool retry = false;
    static decltype(this) fixture = nullptr;
    fixture = this;
    told.clear();
    SearchCriterions search = Patients();
    this->BreakTextTable();
    const auto previous = SearchCriterions::SetFailureHook(nullptr);
    try {
        search.PerformSearch(false);
        ADD_FAILURE() << "no exception";
    } catch (const SearchCriterions::FailureTold&) {
        ADD_FAILURE() << "told without a hook";
    } catch (const MyException& e) {
        EXPECT_EQ(Str(e.GetClassName()), "DataBase");
    }

    SearchCriterions::SetFailureHook([](const MyException& failure, bool canRetry) {
        told.push_back(Str(failure.GetClassName()) + (canRetry ? " retry" : " no retry"));
        // The user mends nothing but tries again: the repaired table answers the retry.
        if (retry)
            fixture->RepairTextTable();
        return retry;
    });
    retry = false;
    EXPECT_THROW(search.PerformSearch(false), SearchCriterions::FailureTold) << "given up: no rows stand for it";
    EXPECT_EQ(told, (std::vector<std::string>{"DataBase retry"}));
    retry = true;
    EXPECT_EQ(search.PerformSearch(false).GetSize(), 4u) << "the retry's rows, each once";
    EXPECT_EQ(told.size(), 2u);
    SearchCriterions::SetFailureHook(previous);
    EXPECT_EQ(Found(search).size(), 4u);
}

// Numbers compare by value, dates of range bounds as dates, phonetic keys as the program
// computes them; texts of another kind never satisfy such a criterion.
TYPED_TEST_P(SearchCases, NumbersDatesAndPhoneticKeys)
{
    using namespace SearchCasesDetail;
    struct Case {
        const char* label;
        DbStorageType bank;
        uint32_t field;
        std::vector<Criterion> criteria;  // all on the field
        Answer expected;
    };
    const DbStorageType text = Configuration::TextStorageType;
    const DbStorageType phonetic = Configuration::PhoneticTextStorageType;
    const MyString day = Quoted("2024-03-05");
    std::vector<Case> cases = {
        {"> 4", text, 1, {With(S::Greater, MyString("%s", "4"))},
         {{"n:+5"}, {"n:05"}, {"n:100"}, {"n:12"}, {"n:5"}, {"n:5.5"}, {"n:1e3"}, {"n: 7 "}}},
        {">= 100", text, 1, {With(S::GreaterOrEquals, MyString("%s", "100"))}, {{"n:100"}, {"n:1e3"}}},
        {"< 5", text, 1, {With(S::Lesser, MyString("%s", "5"))}, {{"n:-4"}}},
        {"<= -4", text, 1, {With(S::LesserOrEquals, MyString("%s", "-4"))}, {{"n:-4"}}},
        {"< 5.5", text, 1, {With(S::Lesser, MyString("%s", "5.5"))}, {{"n:+5"}, {"n:-4"}, {"n:05"}, {"n:5"}}},
        {"<= a day", text, 2, {With(S::LesserOrEquals, day)},
         {{"d:2024-03-04"}, {"d:2024-03-05"}, {"d:2024-03-05 10:30:00"}}},
        {"< a day", text, 2, {With(S::Lesser, day)}, {{"d:2024-03-04"}}},
        {"> a day", text, 2, {With(S::Greater, day)}, {{"d:2024-03-06"}}},
        {">= a day", text, 2, {With(S::GreaterOrEquals, day)},
         {{"d:2024-03-05"}, {"d:2024-03-05 10:30:00"}, {"d:2024-03-06"}}},
        {"<= a time", text, 2, {With(S::LesserOrEquals, Quoted("2024-03-05 10:00"))},
         {{"d:2024-03-04"}, {"d:2024-03-05"}}},
        {"> a time", text, 2, {With(S::Greater, Quoted("2024-03-05 10:00:00"))},
         {{"d:2024-03-05 10:30:00"}, {"d:2024-03-06"}}},
        {"key with c cedilla", phonetic, 0, {With(S::Phonetic, Quoted("FRN FRNS"))}, {{"p:Fran\xE7ois"}}},
        {"key part", phonetic, 0, {With(S::Phonetic, MyString("%s", "'%MLR%'"))}, {{"p:M\xFCller"}, {"p:Muller"}}},
        {"key after an accent", phonetic, 0, {With(S::Phonetic, Quoted("LN LN"))}, {{"p:H\xE9l\xE8ne"}}},
        {"key read past an accent", phonetic, 0, {With(S::Phonetic, Quoted("T T"))}, {{"p:D\xE9UGH"}}},
        {"key of no letter", phonetic, 0, {With(S::Phonetic, Quoted(" "))}, {{"p:"}, {"p:\xE9\xE8"}}},
        {"key without case", phonetic, 0, {With(S::Phonetic, MyString("%s", "'tpnt%'"))}, {{"p:Dupond"}, {"p:Dupont"}}},
        {"plain text without case", phonetic, 0, {With(S::Like, MyString("%s", "'fran%'"))},
         {{"p:Fran\xE7ois"}, {"p:Francois"}}},
    };
    // The value counts, not its spelling.
    for (const char* five : {"5", "+5", "05", "5.0"})
        cases.push_back({five, text, 1, {With(S::Equals, MyString("%s", five))}, {{"n:+5"}, {"n:05"}, {"n:5"}}});
    // Bounds of a range, and a text criterion between them, on one field.
    cases.push_back({"5 <= n < 100", text, 1,
                     {With(S::GreaterOrEquals, MyString("%s", "5")), With(S::Lesser, MyString("%s", "100"))},
                     {{"n: 7 "}, {"n:+5"}, {"n:05"}, {"n:12"}, {"n:5"}, {"n:5.5"}}});
    cases.push_back({"5 <= n < 100 like %5%", text, 1,
                     {With(S::GreaterOrEquals, MyString("%s", "5")), With(S::Like, MyString("%s", "'%5%'")),
                      With(S::Lesser, MyString("%s", "100"))},
                     {{"n:+5"}, {"n:05"}, {"n:5"}, {"n:5.5"}}});
    for (Case& c : cases) {
        SearchCriterions search(T(kSamples));
        search.AddResult(RelationPath(), T(kSamples), text, Sub(0), I(0));
        for (const Criterion& criterion : c.criteria)
            search.AddCriterion(RelationPath(), T(kSamples), c.bank, Sub(0), I(c.field), criterion);
        std::sort(c.expected.begin(), c.expected.end());
        EXPECT_EQ(Found(search), c.expected) << c.label;
    }
}

REGISTER_TYPED_TEST_SUITE_P(SearchCases, TextCriteriaFindTheSameRecords, RecordPhoneticAndLinkCriteria,
                            ResultColumnsAndJoins, RelatedTablesBothWays, PendingChangesAreSeen,
                            AFailedStatementGoesToTheFailureHook, NumbersDatesAndPhoneticKeys,
                            FollowingOnlyARelationGivesWholeIdentities);
