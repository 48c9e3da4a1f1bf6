#pragma once

// The search's row form beside its copied form, on the data set of SearchCases and each
// engine: the rows a reader takes from the engine read as the copied rows do (identity, texts,
// numbers, pictures), and integer ranges find what each bound finds alone.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utilities/Buffer.h"
#include "tests/ConfigurableWindow/Configuration/SearchCases.h"

namespace SearchRowCasesDetail {

using namespace SearchCasesDetail;
using Rows = std::vector<std::vector<std::string>>;

// Each row as texts: the whole identity (every field of it), then the result columns.
inline Rows Copied(const SearchCriterions& search)
{
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(true);
    Rows found;
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyArray<MyString>& row = rows.GetElement(r);
        std::vector<std::string> texts{Str(SearchCriterions::ExtractID(row.GetElement(0)).Marshall())};
        for (uint32_t i = 1; i < row.GetSize(); ++i)
            texts.push_back(Str(row.GetElement(i)));
        found.push_back(texts);
    }
    std::sort(found.begin(), found.end());
    return found;
}
inline Rows Read(const SearchCriterions& search, uint32_t columns)
{
    Rows found;
    EXPECT_TRUE(search.PerformSearch(true, [&](const SearchCriterions::ResultRow& row) {
        std::vector<std::string> texts{Str(row.GetIdentity().Marshall())};
        for (uint32_t position = 1; position <= columns; ++position) {
            uint32_t length = 0;
            const char* text = row.GetText(position, length);
            EXPECT_EQ(std::string(text, length), Str(row.GetString(position)));
            texts.emplace_back(text, length);
        }
        found.push_back(texts);
    }));
    std::sort(found.begin(), found.end());
    return found;
}

// What a reading of a text gives, or the exception it raises, as one text.
template <class F>
std::string Outcome(F read)
{
    try {
        return read();
    } catch (const MyException& e) {
        return "raised " + Str(e.GetClassName()) + "::" + Str(e.GetFunctionName()) + ": " + Str(e.GetDescription());
    }
}
inline std::string BytesOf(const Buffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize()) + " (" +
           std::to_string(buffer.GetSize()) + ")";
}

}  // namespace SearchRowCasesDetail

template <class Base>
class SearchRowCases : public SearchCases<Base> {};

TYPED_TEST_SUITE_P(SearchRowCases);

// Searches of each shape: the plain one, links and phonetic texts as results, related tables
// (whose identity the statement joins), a search that only follows a relation (whose
// identity comes bare), and texts beyond ASCII.
TYPED_TEST_P(SearchRowCases, RowsReadAsTheCopiedRows)
{
    using namespace SearchRowCasesDetail;
    const DbStorageType text = Configuration::TextStorageType;
    struct Case {
        const char* label;
        SearchCriterions search;
        uint32_t columns;
    };
    std::vector<Case> cases;
    cases.push_back({"names", Patients(), 1});
    {
        SearchCriterions search = Patients();
        search.AddResult(RelationPath(), T(kPatients), Configuration::PhoneticTextStorageType, Sub(0), I(0));
        search.AddResult(RelationPath(), T(kPatients), Configuration::TableStorageType, Sub(0), I(1));
        search.AddResult(RelationPath(), T(kPatients), text, Sub(1), I(0));
        cases.push_back({"phonetic, link and a second sub-table", search, 4});
    }
    {
        SearchCriterions search = Patients();
        search.AddResult(Step(kRelation, true), T(kVisits), text, Sub(0), I(0));
        cases.push_back({"a related table's field", search, 2});
    }
    {
        SearchCriterions search = Patients();
        Criterion linked(S::IdEquals);
        linked.Id = DbId(this->data.visits[0].GetId());
        search.AddCriterion(Step(kRelation, true), T(kVisits), Configuration::NoStorageType,
                            SubTableId::From(0x7FFFFFFF), SubTableIndex::Max(), linked);
        cases.push_back({"only following a relation", search, 1});
    }
    {
        SearchCriterions search(T(kSamples));
        for (uint32_t field : {0u, 1u, 2u})
            search.AddResult(RelationPath(), T(kSamples), text, Sub(0), I(field));
        search.AddResult(RelationPath(), T(kSamples), Configuration::PhoneticTextStorageType, Sub(0), I(0));
        cases.push_back({"samples, accents among them", search, 4});
    }
    {
        SearchCriterions search(T(kPatients));
        cases.push_back({"no result column", search, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Rows copied = Copied(c.search);
        EXPECT_FALSE(copied.empty());
        EXPECT_EQ(Read(c.search, c.columns), copied);
    }

    // Without a result column and not asked to: nothing runs, nothing is handed over.
    bool called = false;
    EXPECT_TRUE(SearchCriterions(T(kPatients)).PerformSearch(false, [&](const S::ResultRow&) { called = true; }));
    EXPECT_FALSE(called);
}

// Numbers and pictures read in place as MyString and Buffer read the copied texts, including
// their failures; a position of no result column is refused.
TYPED_TEST_P(SearchRowCases, NumbersAndPicturesReadAsTheirTexts)
{
    using namespace SearchRowCasesDetail;
    const DbStorageType text = Configuration::TextStorageType;
    constexpr int32_t kStore = 21;
    const std::vector<std::string> texts = {
        "5", "-1", "+7", " 42", "007", "4294967295", "4294967296", "-4294967295", "-4294967296",
        "99999999999999999999", "-9223372036854775808", "12abc", "abc", "", "1e3",
        "X'0A1B'", "x'ff00'", "X''", "X'0'", "X'ZZ'", "Y'00'", "X'0A1B",
    };
    for (const std::string& value : texts)
        Data::Text(Data::Head(kStore), kStore, 0, {value, value});
    SearchCriterions search(T(kStore));
    search.AddResult(RelationPath(), T(kStore), text, Sub(0), I(0));
    search.AddResult(RelationPath(), T(kStore), text, Sub(0), I(1));

    std::vector<std::string> expected;
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(false);
    for (uint32_t r = 0; r < rows.GetSize(); ++r) {
        const MyString& value = rows.GetElement(r).GetElement(1);
        expected.push_back(Str(value) + " -> " + std::to_string(value.GetUnsignedLong()) + ", " +
                           Outcome([&] { return BytesOf(Buffer::GetFromDbString(value, SQLITE_STATEMENT)); }));
    }
    std::vector<std::string> read;
    EXPECT_TRUE(search.PerformSearch(false, [&](const S::ResultRow& row) {
        read.push_back(Str(row.GetString(1)) + " -> " + std::to_string(row.GetUnsignedLong(1)) + ", " +
                       Outcome([&] { return BytesOf(row.GetBuffer(2, SQLITE_STATEMENT)); }));
        for (uint32_t position : {0u, 3u})
            EXPECT_EQ(Outcome([&] { return Str(row.GetString(position)); }),
                      "raised ConfigurableWindow::SearchCriterions::ResultRow: Invalid position");
    }));
    std::sort(expected.begin(), expected.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read.size(), texts.size());
    EXPECT_EQ(read, expected);
}

// A failed statement: the row form's rows cannot be taken back, so the hook reports it with no
// retry, and the form ends with false, as the copied form gives no rows.
TYPED_TEST_P(SearchRowCases, RefusedStatementEndsWithFalse)
{
    using namespace SearchRowCasesDetail;
    const SearchCriterions search = Patients();
    this->BreakTextTable();
    static std::vector<bool> retriesOffered;
    retriesOffered.clear();
    const auto previous = SearchCriterions::SetFailureHook([](const MyException&, bool canRetry) {
        retriesOffered.push_back(canRetry);
        return true;
    });
    uint32_t rows = 0;
    EXPECT_FALSE(search.PerformSearch(false, [&](const S::ResultRow&) { ++rows; }));
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(retriesOffered, std::vector<bool>{false});
    SearchCriterions::SetFailureHook(nullptr);
    EXPECT_ANY_THROW(search.PerformSearch(false, [&](const S::ResultRow&) { ++rows; }));
    SearchCriterions::SetFailureHook(previous);
    this->RepairTextTable();
    EXPECT_EQ(Read(search, 1).size(), 4u);
}

// Ranges of integer bounds on one field, as they combine: what they find is what the bounds
// find one by one, texts that read as numbers only in the long form (signs, blanks, decimals,
// exponents, more than 18 digits) among them.
TYPED_TEST_P(SearchRowCases, IntegerRangesFindWhatEachBoundFinds)
{
    using namespace SearchRowCasesDetail;
    const DbStorageType text = Configuration::TextStorageType;
    for (const char* number : {"1234567890123456789", "0000000000000000000012", "99999999999999999999"})
        Data::Text(Data::Head(kSamples), kSamples, 0, {std::string("n:") + number, number});
    using Bounds = std::vector<std::pair<S::CriterionType_t, const char*>>;
    const std::vector<Bounds> ranges = {
        {{S::Greater, "4"}, {S::LesserOrEquals, "5"}},
        {{S::Greater, "5"}, {S::Lesser, "6"}},  // no integer between: 5.5 only
        {{S::GreaterOrEquals, "5"}, {S::Equals, "12"}},
        {{S::GreaterOrEquals, "5"}, {S::GreaterOrEquals, "100"}},
        {{S::Lesser, "13"}, {S::LesserOrEquals, "12"}},
        {{S::Greater, "-10"}, {S::Lesser, "0"}},
        {{S::GreaterOrEquals, "12"}, {S::Lesser, "4611686018427387903"}},
        {{S::GreaterOrEquals, "1000"}, {S::LesserOrEquals, "100000000000000000000"}},
        {{S::Equals, "+5"}, {S::GreaterOrEquals, "5"}, {S::LesserOrEquals, "5.0"}},
        {{S::Greater, "7"}, {S::Lesser, "5"}},
    };
    auto search = [&](const Bounds& bounds) {
        SearchCriterions found(T(kSamples));
        found.AddResult(RelationPath(), T(kSamples), text, Sub(0), I(0));
        for (const auto& [type, bound] : bounds)
            found.AddCriterion(RelationPath(), T(kSamples), text, Sub(0), I(1), With(type, MyString("%s", bound)));
        return Found(found);
    };
    for (const Bounds& bounds : ranges) {
        Answer expected = search({bounds[0]});
        for (size_t i = 1; i < bounds.size(); ++i) {
            const Answer alone = search({bounds[i]});
            Answer both;
            std::set_intersection(expected.begin(), expected.end(), alone.begin(), alone.end(),
                                  std::back_inserter(both));
            expected = both;
        }
        EXPECT_EQ(search(bounds), expected) << bounds[0].second << " .. " << bounds[1].second;
    }
    EXPECT_EQ(search({{S::Greater, "1000"}, {S::Lesser, "4611686018427387903"}}), (Answer{{"n:1234567890123456789"}}));
    EXPECT_EQ(search({{S::Greater, "5"}, {S::Lesser, "6"}}), (Answer{{"n:5.5"}}));
}

REGISTER_TYPED_TEST_SUITE_P(SearchRowCases, RowsReadAsTheCopiedRows, NumbersAndPicturesReadAsTheirTexts,
                            RefusedStatementEndsWithFalse, IntegerRangesFindWhatEachBoundFinds);
