// The one statement that answers a search, and its execution.
//
// The statement is the same on the local cache and on PostgreSQL except where the engines
// differ, and there each form is written to find the same records as the other:
// - locally deleted rows are filtered out, in the local cache only;
// - a phonetic field's key is a column of the local cache; the server computes it from the
//   text with its fuzzystrmatch functions, whose double metaphone gives the program's keys;
// - LIKE: SQLite's folds ASCII letters only and has no escape character; PostgreSQL's ILIKE
//   under the "C" collation folds ASCII letters only, and ESCAPE '' takes its backslash away;
// - a number operand compares numbers, a date operand of a range bound compares dates, any
//   other operand compares texts byte by byte ("C" collation on the server);
// - PostgreSQL reads the bit tests' text column as an integer and refuses an empty IN list.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"
#include "Utilities/BufferDbText.h"
#include "Utilities/PartsOnThreads.h"

namespace ConfigurableWindow {

namespace {

const char* const kSearchStatementClass = "ConfigurableWindow::SearchCriterions";

std::atomic<SearchCriterions::FailureHook_t> failureHook{nullptr};

// What a server without the phonetic functions lacks. Made only where it is raised or shown:
// an exception is logged when it is made.
MyException MissingExtension()
{
    return MyException(kSearchStatementClass, "PerformSearch",
                       "Phonetic search in remote mode needs the PostgreSQL extension fuzzystrmatch on the server "
                       "(CREATE EXTENSION fuzzystrmatch)");
}
thread_local int errorsUnasked = 0;

using S = SearchCriterions;
using Node = S::TableRelationCriterions_t;

std::string Str(const MyString& text) { return text.GetCString(); }

// A quoted name; the names are built from prefixes and never hold a double quote.
std::string Q(const MyString& name) { return "\"" + Str(name) + "\""; }
std::string Q(const MyString& name, const char* suffix) { return "\"" + Str(name) + suffix + "\""; }

std::string Int(int64_t n) { return std::to_string(n); }

// An operand of a text column where PostgreSQL needs a text: a number becomes its digits
// quoted, the text that SQLite's text column compares it as.
std::string TextOperand(const MyString& operand, bool remote)
{
    if (remote && operand.GetCString()[0] != '\'')
        return "'" + Str(operand) + "'";
    return Str(operand);
}

// PostgreSQL: the integer that a text reads as in SQLite (blanks, a sign and digits at its
// start; 0 when it starts with no number).
std::string PgInteger(const std::string& text)
{
    return "(CASE WHEN " + text + " ~ '^[[:space:]]*[+-]?[0-9]' THEN CAST(substring(" + text +
           " from '^[[:space:]]*([+-]?[0-9]{1,18})') AS bigint) ELSE 0 END)";
}

// `column` LIKE `pattern`, ASCII letters without case and no escape character on both
// engines (SQLite's LIKE is so already).
std::string Like(const std::string& column, const MyString& pattern, bool remote)
{
    if (!remote)
        return column + " LIKE " + Str(pattern);
    return column + " COLLATE \"C\" ILIKE " + TextOperand(pattern, true) + " ESCAPE ''";
}

// The operand checks of AddCriterion let through quoted texts and numbers only.
bool IsNumberOperand(const MyString& operand) { return operand.GetCString()[0] != '\''; }

// The SQL comparison of a comparison kind; null for the other kinds.
const char* ComparisonOf(S::CriterionType_t type)
{
    switch (type) {
    case S::Equals:
        return "=";
    case S::Greater:
        return ">";
    case S::GreaterOrEquals:
        return ">=";
    case S::Lesser:
        return "<";
    case S::LesserOrEquals:
        return "<=";
    default:
        return nullptr;
    }
}

// PostgreSQL: a text that reads whole as a number the way SQLite reads one.
const char* const kPgNumberPattern =
    "^[[:space:]]*[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?[[:space:]]*$";

// `e` compared by value with the number operand `n`; a stored text counts when it reads whole
// as a number the way SQLite reads one (blanks around it, a sign, digits with a decimal point,
// an exponent), and no other text satisfies the comparison.
std::string NumberComparison(const std::string& e, S::CriterionType_t type, const std::string& n, bool remote)
{
    const char* comparison = ComparisonOf(type);
    // Each bound keeps a comparison of its own so that the server sees a range as one and
    // estimates it as it does a hand-written one; plain digits skip the long pattern.
    if (remote)
        return "(CASE WHEN " + e + " ~ '^[0-9]+$' OR " + e + " ~ '" + kPgNumberPattern + "' THEN CAST(" + e +
               " AS numeric) END)" + comparison + " " + n;
    // SQLite: a text without affinity compared with a NUMERIC value becomes a number when it
    // reads whole as one; any text left compares above every number, so greater-than bounds
    // also stay under infinity.
    std::string condition = "(+" + e + comparison + "CAST(" + n + " AS NUMERIC)";
    if (type == S::Greater || type == S::GreaterOrEquals)
        condition += " AND +" + e + "<CAST(9e999 AS REAL)";
    return condition + ")";
}

// PostgreSQL: the integer of a number operand written as one ([+-]?digits), within bounds
// that leave room for the witness below; false for any other operand.
bool PgIntegerBound(const S::Criterion& c, int64_t& value)
{
    if (ComparisonOf(c.Type) == nullptr || !IsNumberOperand(c.Value))
        return false;
    const char* text = c.Value.GetCString();
    const char* end = text + c.Value.Size();
    if (*text == '+')
        ++text;
    const std::from_chars_result read = std::from_chars(text, end, value);
    constexpr int64_t kLimit = int64_t(1) << 62;
    return read.ec == std::errc() && read.ptr == end && value > -kLimit && value < kLimit;
}

bool Satisfies(int64_t value, S::CriterionType_t type, int64_t bound)
{
    switch (type) {
    case S::Equals:
        return value == bound;
    case S::Greater:
        return value > bound;
    case S::GreaterOrEquals:
        return value >= bound;
    case S::Lesser:
        return value < bound;
    default:
        return value <= bound;
    }
}

// PostgreSQL: two or more integer bounds on one text field (a range) as comparisons of one
// bigint expression, so that plain digits cost one short pattern and an integer cast per
// bound, as a hand-written range does, and the server still estimates the pair as a range.
// The expression is the stored number when the text is at most 18 plain digits; for any other
// text that reads whole as a number (NumberComparison's long pattern) it is an integer that
// satisfies every bound (the witness) exactly when the text's value does, else NULL. An empty
// text, what every unfilled field and every other table's row on the scan holds, is no number:
// one comparison tells it apart before either pattern runs on it. The
// numbers written are the builder's own digits of the parsed bounds. Sets `taken` for the
// criteria it stands for; nothing (empty text) when fewer than two bounds are integers or no
// integer satisfies them all (the plain forms then keep their meaning).
std::string PgIntegerRange(const std::string& e, const MyArray<S::Criterion>& criteria, std::vector<bool>& taken)
{
    std::vector<std::pair<S::CriterionType_t, int64_t>> bounds;
    std::vector<uint32_t> at;
    for (uint32_t i = 0; i < criteria.GetSize(); ++i) {
        int64_t bound = 0;
        if (PgIntegerBound(criteria.GetElement(i), bound)) {
            bounds.emplace_back(criteria.GetElement(i).Type, bound);
            at.push_back(i);
        }
    }
    if (bounds.size() < 2)
        return std::string();
    // The least integer above every lower bound, or the greatest below the upper ones.
    bool lower = false;
    int64_t witness = INT64_MIN;
    for (const auto& [type, bound] : bounds)
        if (type == S::Equals || type == S::GreaterOrEquals || type == S::Greater) {
            lower = true;
            witness = std::max(witness, type == S::Greater ? bound + 1 : bound);
        }
    if (!lower) {
        witness = INT64_MAX;
        for (const auto& [type, bound] : bounds)
            witness = std::min(witness, type == S::Lesser ? bound - 1 : bound);
    }
    for (const auto& [type, bound] : bounds)
        if (!Satisfies(witness, type, bound))
            return std::string();

    std::string numberChecks;
    for (const auto& [type, bound] : bounds)
        numberChecks += " AND CAST(" + e + " AS numeric)" + ComparisonOf(type) + Int(bound);
    const std::string value = "(CASE WHEN " + e + " = '' THEN NULL WHEN " + e + " ~ '^[0-9]+$' AND octet_length(" +
                              e + ") < 19 THEN CAST(" + e + " AS bigint) WHEN " + e + " ~ '" + kPgNumberPattern + "'" +
                              numberChecks + " THEN " + Int(witness) + " END)";
    std::string condition;
    for (size_t i = 0; i < bounds.size(); ++i) {
        condition += " AND " + value + ComparisonOf(bounds[i].first) + Int(bounds[i].second);
        taken[at[i]] = true;
    }
    return condition;
}

// A quoted operand in the form dates are stored in: "'YYYY-MM-DD'", optionally followed by
// " HH:MM" or " HH:MM:SS" (`dayOnly` false then).
bool IsDateOperand(const MyString& operand, bool& dayOnly)
{
    const char* text = operand.GetCString();
    const size_t length = std::strlen(text);
    static const char kShape[] = "'####-##-## ##:##:##'";
    if (length != 12 && length != 18 && length != 21)
        return false;
    for (size_t i = 0; i + 1 < length; ++i) {
        const char expected = kShape[i];
        if (expected == '#' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != expected)
            return false;
    }
    dayOnly = length == 12;
    return text[length - 1] == '\'';
}

// A range bound on a date: texts that are not dates are never within it, and a bound on a
// day takes in the whole day, date-times of that day included.
std::string DateComparison(const std::string& e, const char* comparison, S::CriterionType_t type,
                           const MyString& operand, bool dayOnly, bool remote)
{
    std::string bound = Str(operand);
    if (dayOnly && (type == S::Greater || type == S::LesserOrEquals))
        bound.insert(bound.size() - 1, "~");  // after every date-time of the day: '~' tops its bytes
    const std::string isDate = remote ? e + " ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}'"
                                      : e + " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*'";
    return "(" + isDate + " AND " + e + (remote ? " COLLATE \"C\"" : "") + comparison + bound + ")";
}

// `e` compared with the operand: numbers by value, dates of range bounds as dates, other
// texts byte by byte.
std::string Comparison(const std::string& e, S::CriterionType_t type, const MyString& operand, bool remote)
{
    const char* comparison = ComparisonOf(type);
    if (IsNumberOperand(operand))
        return NumberComparison(e, type, Str(operand), remote);
    bool dayOnly = false;
    if (type != S::Equals && IsDateOperand(operand, dayOnly))
        return DateComparison(e, comparison, type, operand, dayOnly, remote);
    return e + (remote && type != S::Equals ? " COLLATE \"C\"" : "") + comparison + Str(operand);
}

// `text` with its ASCII small letters in capitals (a quoted literal stays one literal).
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// PostgreSQL: the phonetic text of a plain text in the stored form of the local key column
// (primary key, a blank, alternate key). The server's rules read bytes: in UTF-8 a character
// beyond ASCII takes several positions, and in a single-byte encoding they give C cedilla and
// N tilde (bytes 199 and 209, 231 and 241 in small letters) sounds the program's rules do not.
// Such a text has each character beyond ASCII made one '*', which adds nothing to a key as an
// 8-bit letter adds nothing locally, so the rules see the positions of the Windows-1252 bytes.
// The byte tests fold away on a UTF-8 server (a multibyte chr(199)), where ASCII texts go
// through with one length test.
std::string PgPhonetic(const std::string& e)
{
    const std::string text = "CASE WHEN octet_length(" + e + ") = char_length(" + e +
                             ") AND (octet_length(chr(199)) > 1 OR (strpos(" + e + ", chr(199)) = 0 AND strpos(" + e +
                             ", chr(231)) = 0 AND strpos(" + e + ", chr(209)) = 0 AND strpos(" + e +
                             ", chr(241)) = 0)) THEN " + e + " ELSE regexp_replace(" + e +
                             ", '[^\\x01-\\x7f]', '*', 'g') END";
    return "(dmetaphone(" + text + ") || ' ' || dmetaphone_alt(" + text + "))";
}

// One bank's joins: each sub-table of the join node once, with the columns of its fields.
struct BankForm {
    const char* word;  // in the table name "ConfigurableWindowTableData<word>" and the aliases
    DbStorageType storage;
    const S::BankCriterions_t Node::*entries;
    // The schema's index of the table on its record's identity (the creation statements', so
    // that every cache has it).
    const char* identityIndex;
};

const BankForm kBanks[] = {
    {"Text", Configuration::TextStorageType, &Node::TextEntries, "TableDataTableTextDataFKIndex"},
    {"PhoneticText", Configuration::PhoneticTextStorageType, &Node::PhoneticTextEntries,
     "TableDataPhoneticTextTableDataFKIndex"},
    {"Table", Configuration::TableStorageType, &Node::TableEntries, "TableDataTableTableDataFKIndex"},
};

// Walks a bank dictionary in key order: f(subTable, index, criteria).
template <class F>
void ForEachField(const S::BankCriterions_t& bank, F&& f)
{
    const MyArray<SubTableId> subTables = bank.GetAllKeys();
    for (uint32_t s = 0; s < subTables.GetSize(); ++s) {
        const SubTableId& subTable = subTables.GetElement(s);
        const S::IndexCriterions_t& indexes = bank.Get(subTable);
        const MyArray<SubTableIndex> keys = indexes.GetAllKeys();
        for (uint32_t i = 0; i < keys.GetSize(); ++i)
            f(subTable, keys.GetElement(i), indexes.Get(keys.GetElement(i)));
    }
}

std::string FieldColumns(const BankForm& bank, const MyString& entry, const SubTableIndex& index, bool remote)
{
    const std::string i = std::to_string(index.Val());
    if (bank.storage == Configuration::TextStorageType)
        return ", \"TextEntries_" + i + "\" AS " + Q(entry);
    if (bank.storage == Configuration::PhoneticTextStorageType)
        return ", \"PhoneticTextEntries_" + i + "\" AS " + Q(entry) + ", \"PhoneticTextEntries_" + i +
               (remote ? "" : "_phonetics") + "\" AS " + Q(entry, "Phonetic");
    return ", \"TableEntries_" + i + "_BV\" AS " + Q(entry, "BV") + ", \"TableEntries_" + i + "_CID\" AS " +
           Q(entry, "CID") + ", \"TableEntries_" + i + "_CEID\" AS " + Q(entry, "CEID");
}

// The condition pieces of one criterion on the record itself.
void RecordCondition(const S::Criterion& c, const MyString& prefix, std::string& w)
{
    switch (c.Type) {
    case S::Like:
    case S::Equals:
    case S::Phonetic:
        throw MyException(kSearchStatementClass, "ConstructTableSearch", "Invalid no-storage criterion type");
    case S::IdEquals:
        w += " AND " + Q(prefix, "ID") + " = " + Int(c.Id.GetId());
        return;
    case S::IdIn: {
        // No IN list at all for no identity: PostgreSQL refuses "IN ()".
        if (c.Ids.GetSize() == 0) {
            w += " AND (0=1)";
            return;
        }
        std::string list;
        for (uint32_t i = 0; i < c.Ids.GetSize(); ++i) {
            const NormalDbId& id = c.Ids.GetElement(i);
            if (!id.HasNormal())
                throw MyException(kSearchStatementClass, "ConstructBaseSearch", "No local ID");
            list += (i == 0 ? "" : ",") + Int(id.GetId());
        }
        w += " AND " + Q(prefix, "ID") + " IN (" + list + ")";
        return;
    }
    default:
        return;  // kinds above IdIn have no meaning for the record itself
    }
}

std::string LinkEquals(const std::string& e, const DbId& id)
{
    return "\"" + e + "BV\"=" + Int(id.GetBackupVersion()) + " AND \"" + e + "CID\"=" + Int(id.GetClientID()) +
           " AND \"" + e + "CEID\"=" + Int(id.GetLocalId());
}

void LinkCondition(const S::Criterion& c, const MyString& entry, std::string& w)
{
    const std::string e = Str(entry);
    switch (c.Type) {
    case S::IdEquals:
        if (!c.Id.HasDbSyncFK())
            throw MyException(kSearchStatementClass, "ConstructBaseSearch", "No FK ID");
        w += " AND " + LinkEquals(e, c.Id);
        return;
    case S::IdIn: {
        if (c.Ids.GetSize() == 0) {
            w += " AND (0=1)";  // "AND ()" is no condition on either engine
            return;
        }
        std::string alternatives;
        for (uint32_t i = 0; i < c.Ids.GetSize(); ++i) {
            const NormalDbId& id = c.Ids.GetElement(i);
            if (!id.HasDbSyncFK())
                throw MyException(kSearchStatementClass, "ConstructBaseSearch", "No foreign key ID");
            alternatives += (i == 0 ? "(" : " OR (") + LinkEquals(e, id) + ")";
        }
        w += " AND (" + alternatives + ")";
        return;
    }
    case S::IdNotEquals:
        if (!c.Id.HasDbSyncFK())
            throw MyException(kSearchStatementClass, "ConstructBaseSearch", "No FK ID");
        w += " AND ((\"" + e + "BV\"<>" + Int(c.Id.GetBackupVersion()) + ") OR (\"" + e +
             "CID\"<>" + Int(c.Id.GetClientID()) + ") OR (\"" + e + "CEID\"<>" + Int(c.Id.GetLocalId()) + "))";
        return;
    default:
        return;
    }
}

void PhoneticCondition(const S::Criterion& c, const MyString& entry, bool remote, std::string& w)
{
    switch (c.Type) {
    case S::Like:
        w += " AND " + Like(Q(entry), c.Value, remote);
        return;
    case S::Equals:
        w += " AND " + Comparison(Q(entry), c.Type, c.Value, remote);
        return;
    case S::Phonetic:
        if (!remote) {
            w += " AND " + Like(Q(entry, "Phonetic"), c.Value, false);
            return;
        }
        // Keys hold no small letter: a pattern in capitals is blind to case at the cost of a
        // plain LIKE.
        w += " AND " + PgPhonetic(Q(entry)) + " LIKE " + UpperAscii(TextOperand(c.Value, true)) + " ESCAPE ''";
        return;
    default:
        return;
    }
}

void TextCondition(const S::Criterion& c, const MyString& entry, bool remote, std::string& w)
{
    const std::string e = Q(entry);
    switch (c.Type) {
    case S::Like:
        w += " AND " + Like(e, c.Value, remote);
        return;
    case S::Equals:
    case S::Greater:
    case S::GreaterOrEquals:
    case S::Lesser:
    case S::LesserOrEquals:
        w += " AND " + Comparison(e, c.Type, c.Value, remote);
        return;
    case S::StringIn:
        w += " AND ((0=1)";
        for (uint32_t i = 0; i < c.Values.GetSize(); ++i)
            w += " OR (" + e + "=" + TextOperand(c.Values.GetElement(i), remote) + ")";
        w += ")";
        return;
    case S::AnyBitSet:
    case S::NoBitSet: {
        const bool any = c.Type == S::AnyBitSet;
        if (!remote) {
            w += any ? " AND (" + e + "&" + Str(c.Value) + ")" : " AND (NOT (" + e + "&" + Str(c.Value) + "))";
            return;
        }
        // A text column takes no "&" in PostgreSQL, and AND needs a boolean there.
        w += " AND ((" + PgInteger(e) + " & " + PgInteger(TextOperand(c.Value, true)) + (any ? ") <> 0)" : ") = 0)");
        return;
    }
    default:
        return;
    }
}

}  // namespace

SearchCriterions::ErrorsUnasked::ErrorsUnasked()
{
    ++errorsUnasked;
}

SearchCriterions::ErrorsUnasked::~ErrorsUnasked()
{
    --errorsUnasked;
}

SearchCriterions::FailureHook_t SearchCriterions::SetFailureHook(FailureHook_t hook)
{
    return failureHook.exchange(hook);
}

SearchCriterions::FailureTold::FailureTold(const MyException& failure)
    : MyException(kSearchStatementClass, "PerformSearch", failure.GetDescription())
{
}

MyString SearchCriterions::ConstructTableSearch(const RelationPath& path, const TableId& table,
                                                const TableRelationCriterions_t& search,
                                                const TableRelationCriterions_t& results,
                                                const TableRelationCriterions_t& join, bool remote,
                                                bool bareIdentity, bool ranged)
{
    const MyString prefix = ComputeTablePrefix(table, path);
    const std::string p = Str(prefix);
    const std::string deleted = remote ? "" : " AND \"DbSyncLocallyDeleted\"=0";
    ranged = ranged && !remote;

    // Base: the records of the table. A range reads them through the speed index that holds
    // the live records with their identity in id order: "IS 0" is the form its partial WHERE
    // names (the same records as "=0"), which no other statement writes, so that the other
    // statements' plans stay as they are.
    std::string from = "(SELECT entry_id AS \"" + p + "ID\", \"DbSyncFKBackupVersion\" AS \"" + p +
                       "BV\", \"DbSyncFKClientUniqueId\" AS \"" + p + "CID\", \"DbSyncFKClientEntryId\" AS \"" + p +
                       "CEID\" FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = " + Int(table.Val()) +
                       (ranged ? " AND \"DbSyncLocallyDeleted\" IS 0" : deleted) + ") AS TOTO";

    // One inner join per sub-table of each bank that a criterion or a result uses.
    for (const BankForm& bank : kBanks) {
        const BankCriterions_t& entries = join.*bank.entries;
        const MyArray<SubTableId> subTables = entries.GetAllKeys();
        for (uint32_t s = 0; s < subTables.GetSize(); ++s) {
            const SubTableId& subTable = subTables.GetElement(s);
            const std::string alias = p + bank.word + Str(ComputeSubTablePrefix(table, subTable, path));
            std::string joined = "(" + from + " INNER JOIN (SELECT \"TableDataID_BV\" AS \"" + alias +
                                 "BV\", \"TableDataID_CID\" AS \"" + alias + "CID\", \"TableDataID_CEID\" AS \"" +
                                 alias + "CEID\"";
            const IndexCriterions_t& indexes = entries.Get(subTable);
            const MyArray<SubTableIndex> keys = indexes.GetAllKeys();
            for (uint32_t i = 0; i < keys.GetSize(); ++i)
                joined += FieldColumns(bank, ComputeEntryName(path, table, bank.storage, subTable, keys.GetElement(i)),
                                       keys.GetElement(i), remote);
            // A range seeks each sub-table row by its record's identity: left to itself, SQLite
            // may instead scan a value index of a range criterion for every record of the
            // range. INDEXED BY fixes the index alone (the order of the sub-tables stays the
            // planner's, a filtered one first), as SQLite's documentation gives it to fix a plan.
            joined += " FROM \"ConfigurableWindowTableData" + std::string(bank.word) + "\"" +
                      (ranged ? std::string(" INDEXED BY ") + bank.identityIndex : std::string()) +
                      " WHERE \"SubTableId\" = " +
                      Int(subTable.Val()) + deleted + ") AS \"" + alias + "\" ON \"" + p + "BV\" = \"" + alias +
                      "BV\" AND \"" + p + "CID\" = \"" + alias + "CID\" AND \"" + p + "CEID\" = \"" + alias +
                      "CEID\")";
            from = std::move(joined);
        }
    }

    // Select list: the identity columns, the identity text under the record column's name,
    // then this node's result fields.
    std::string select = "SELECT \"" + p + "BV\", \"" + p + "CID\", \"" + p + "CEID\", ";
    if (bareIdentity)
        select += "\"" + p + "ID\"";
    else
        select += "(\"" + p + "BV\"||'|'||\"" + p + "CID\"||'|'||\"" + p + "CEID\"||'|'||\"" + p + "ID\") AS \"" + p +
                  "ID\"";
    for (const BankForm& bank : kBanks)
        ForEachField(results.*bank.entries, [&](const SubTableId& subTable, const SubTableIndex& index,
                                                 const MyArray<Criterion>&) {
            const std::string e = Str(ComputeEntryName(path, table, bank.storage, subTable, index));
            if (bank.storage == Configuration::TableStorageType)
                select += ", (\"" + e + "BV\"||'|'||\"" + e + "CID\"||'|'||\"" + e + "CEID\") AS \"" + e + "\"";
            else
                select += ", \"" + e + "\"";
        });

    // Conditions: the record's, then each bank's, inside this node's own select so that
    // related rows are filtered before they are joined.
    std::string where = "WHERE 1=1";
    for (uint32_t i = 0; i < search.RecordCriterions.GetSize(); ++i)
        RecordCondition(search.RecordCriterions.GetElement(i), prefix, where);
    for (const BankForm& bank : kBanks)
        ForEachField(search.*bank.entries, [&](const SubTableId& subTable, const SubTableIndex& index,
                                                const MyArray<Criterion>& criteria) {
            const MyString entry = ComputeEntryName(path, table, bank.storage, subTable, index);
            std::vector<bool> taken(criteria.GetSize(), false);
            if (remote && bank.storage == Configuration::TextStorageType)
                where += PgIntegerRange(Q(entry), criteria, taken);
            for (uint32_t i = 0; i < criteria.GetSize(); ++i) {
                const Criterion& c = criteria.GetElement(i);
                if (taken[i])
                    continue;
                if (bank.storage == Configuration::TextStorageType)
                    TextCondition(c, entry, remote, where);
                else if (bank.storage == Configuration::PhoneticTextStorageType)
                    PhoneticCondition(c, entry, remote, where);
                else
                    LinkCondition(c, entry, where);
            }
        });

    std::string statement = select + " FROM " + from + " " + where;

    // Related tables: each wraps the statement so far with the relation rows and the related
    // table's own statement.
    const MyArray<RelationPathStep_t> steps = join.RelatedTables.GetAllKeys();
    for (uint32_t j = 0; j < steps.GetSize(); ++j) {
        const RelationPathStep_t& step = steps.GetElement(j);
        const char* a = step.direction ? "1" : "2";  // the current record's side of the link
        const char* b = step.direction ? "2" : "1";  // the related record's side
        RelationPath childPath(path);
        childPath.AddElement(step);
        const TableRelationCriterions_t empty;
        const auto* childSearch = search.RelatedTables.Find(step);
        const auto* childResults = results.RelatedTables.Find(step);
        TableId related = TableId::Zero();
        std::string child;
        try {
            related = step.direction ? TableRelation::GetDependencyToTable(step.relationId)
                                     : TableRelation::GetDependencyFromTable(step.relationId);
            child = Str(ConstructTableSearch(childPath, related, childSearch ? childSearch->value : empty,
                                             childResults ? childResults->value : empty,
                                             join.RelatedTables.Get(step), remote, false));
        } catch (const TableRelation::InvalidRelation&) {
            throw InvalidSearch();
        }
        const std::string cp = Str(ComputeTablePrefix(related, childPath));
        const std::string jn = p + "JOIN" + std::to_string(j);
        statement = "SELECT * FROM (SELECT \"Table1\".*, \"Table" + std::string(b) + "_BV\" AS \"" + jn +
                    "BV\", \"Table" + b + "_CID\" AS \"" + jn + "CID\", \"Table" + b + "_CEID\" AS \"" + jn +
                    "CEID\" FROM (SELECT * FROM (" + statement +
                    ") AS TOTO) AS \"Table1\" INNER JOIN (SELECT * FROM \"ConfigurableWindowRelationData\" WHERE "
                    "\"RelationId\"=" +
                    Int(step.relationId.Val()) + deleted + ") AS TOTO ON \"" + p + "BV\"=\"Table" + a + "_BV\" AND \"" +
                    p + "CID\"=\"Table" + a + "_CID\" AND \"" + p + "CEID\"=\"Table" + a +
                    "_CEID\") AS \"Table1\" INNER JOIN (" + child + ") AS \"Table2\" ON \"Table1\".\"" + jn +
                    "BV\"=\"Table2\".\"" + cp + "BV\" AND \"Table1\".\"" + jn + "CID\"=\"Table2\".\"" + cp +
                    "CID\" AND \"Table1\".\"" + jn + "CEID\"=\"Table2\".\"" + cp + "CEID\"";
    }
    return MyString::OfBytes(statement.data(), static_cast<uint32_t>(statement.size()));
}

bool SearchCriterions::GivesIdentityBare() const
{
    return ResultTree.RecordCriterions.GetSize() == 0;
}

MyString SearchCriterions::BuildStatement() const
{
    return BuildStatement(GivesIdentityBare());
}

MyString SearchCriterions::BuildStatement(bool bare, bool ranged) const
{
    const bool remote = IsRemoteDatabase();
    // Joining the text of each row's identity costs the engine as much as the rest of such a
    // search: its parts come bare and PerformSearch joins them.
    const MyString inner =
        ConstructTableSearch(RelationPath(), MainTableId, SearchTree, ResultTree, JoinTree, remote, bare, ranged);
    const std::string p = Str(ComputeTablePrefix(MainTableId, RelationPath()));
    std::string statement = "SELECT ";
    if (bare)
        statement += "\"" + p + "BV\" AS \"BV\", \"" + p + "CID\" AS \"CID\", \"" + p + "CEID\" AS \"CEID\", ";
    statement += "\"" + p + "ID\" AS \"ID\"";
    for (uint32_t i = 0; i < ResultNames.GetSize(); ++i) {
        const MyString& name = ResultNames.GetElement(i);
        statement += ", " + (name.IsEmpty() ? std::string("''") : Q(name)) + " AS \"Result" + std::to_string(i) + "\"";
    }
    statement += " FROM (" + Str(inner) + ") AS TOTO";
    return MyString::OfBytes(statement.data(), static_cast<uint32_t>(statement.size()));
}

MyString SearchCriterions::BuildRangeStatement() const
{
    const std::string text =
        "SELECT * FROM (" + Str(BuildStatement(true, true)) + ") WHERE \"ID\" BETWEEN ?1 AND ?2 ORDER BY \"ID\"";
    return MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size()));
}

namespace search_detail {

// The positions of a search statement's columns in the engine's rows: the result columns,
// then the identity and its bare parts, each looked up by name once per statement (a column
// the statement does not give has none).
class SearchColumns : public DataBase::RowReader {
public:
    static constexpr uint32_t kMissing = UINT32_MAX;

    explicit SearchColumns(uint32_t columns) : columns(columns), positions(columns + 4, kMissing)
    {
        for (uint32_t i = 0; i < columns; ++i)
            names.push_back("Result" + std::to_string(i));
        for (const char* name : {"ID", "BV", "CID", "CEID"})
            names.emplace_back(name);
    }

    void Columns(uint32_t count, const char* const* cells) override
    {
        for (uint32_t slot = 0; slot < names.size(); ++slot) {
            positions[slot] = kMissing;
            for (uint32_t i = 0; i < count && positions[slot] == kMissing; ++i)
                if (names[slot] == cells[i])
                    positions[slot] = i;
        }
    }

protected:
    // The slot of the identity text (or the bare local id), then those of its bare parts.
    uint32_t IdentitySlot() const { return columns; }
    // Part 0 the backup version, 1 the client id, 2 the client entry id, 3 the local id: the
    // order of the identity text.
    uint32_t PartSlot(uint32_t part) const { return part == 3 ? columns : columns + 1 + part; }
    // Appends "bv|cid|ceid|localId" to `text`, each part as `piece(position)` gives its text (a
    // std::string_view); false, at the first part the statement does not give, otherwise.
    template <class Piece>
    bool JoinParts(std::string& text, Piece piece) const
    {
        for (uint32_t part = 0; part < 4; ++part) {
            const uint32_t at = positions[PartSlot(part)];
            if (at == kMissing)
                return false;
            if (part > 0)
                text += '|';
            text += piece(at);
        }
        return true;
    }

    uint32_t columns;
    std::vector<uint32_t> positions;

private:
    std::vector<std::string> names;
};

}  // namespace search_detail

namespace {

// The identity ExtractID reads from the text of these four integer parts: 64-bit parts, then
// 32-bit ones that saturate.
DbId IdentityOfParts(const int64_t (&parts)[4])
{
    const auto narrow = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    return DbId(true, narrow(parts[3]), 0, parts[0], parts[1], narrow(parts[2]));
}

// Builds the result rows of PerformSearch from the engine's rows: position 0 the identity
// text, then the result columns (empty when the statement does not give one). A large search
// reads every one of its cells here: each is read once, as the engine holds it.
class SearchRows : public search_detail::SearchColumns {
public:
    SearchRows(uint32_t columns, bool bareIdentity) : SearchColumns(columns), bareIdentity(bareIdentity) {}

    void ReadRow(const DataBase::Cells& cells) override
    {
        MyArray<MyString> row = MyArray<MyString>::WithExactCapacity(columns + 1);
        identified = identified && bareIdentity;
        row.AddElement(bareIdentity ? JoinedIdentity(cells) : Cell(cells, IdentitySlot()));
        for (uint32_t i = 0; i < columns; ++i)
            row.AddElement(Cell(cells, i));
        found.AddElement(row);
    }

    // A range's rows are built on its reading thread: a reader builds only texts and arrays of
    // its own, and reads nothing shared that is written.
    std::unique_ptr<RowReader> NewRangeReader() override
    {
        return std::make_unique<SearchRows>(columns, bareIdentity);
    }
    // A range's array is kept whole, its block shared: its rows, made on another thread, are
    // copied once into an array of the size of all of them (Rows) instead of into `found` as
    // it grows.
    void TakeRange(RowReader& range) override
    {
        auto& rows = static_cast<SearchRows&>(range);
        taken.push_back(rows.found);
        takenRows += taken.back().GetSize();
        identified = identified && rows.identified;
        if (identified)
            takenIds.push_back(std::move(rows.identities));
    }

    // Every row in the order given: those of ReadRow, then each range taken; the reader keeps
    // none of them. A read in ranges has its rows placed in parts at once, each part placing
    // whole ranges and letting their arrays go: each row's block, made on its range's thread,
    // is counted and released on one thread only.
    MyArray<MyArray<MyString>> Rows()
    {
        if (taken.empty())
            return found;
        if (found.GetSize() == 0 && taken.size() == 1)
            return taken.front();
        const auto count = static_cast<uint32_t>(found.GetSize() + takenRows);
        std::vector<MyArray<MyArray<MyString>>*> sources{&found};
        std::vector<uint32_t> starts{0};
        uint32_t start = found.GetSize();
        for (MyArray<MyArray<MyString>>& range : taken) {
            sources.push_back(&range);
            starts.push_back(start);
            start += range.GetSize();
        }
        auto all = MyArray<MyArray<MyString>>::WithExactCapacity(count);
        // The slots of an array of exact capacity follow each other; each is built below
        // before the array is used (copies of rows raise nothing).
        MyArray<MyString>* slots = count != 0 ? all.AddElementNoConstruct() : nullptr;
        for (uint32_t i = 1; i < count; ++i)
            all.AddElementNoConstruct();
        const auto parts = static_cast<uint32_t>(std::min<size_t>(kPlacingParts, sources.size()));
        RunInParts(parts, [&sources, &starts, slots, parts](uint32_t part) {
            for (size_t s = part; s < sources.size(); s += parts) {
                MyArray<MyArray<MyString>>& rows = *sources[s];
                const MyArray<MyArray<MyString>>& from = rows;
                for (uint32_t i = 0; i < from.GetSize(); ++i)
                    std::construct_at(slots + starts[s] + i, from.GetElement(i));
                rows.Clear();
            }
        });
        return all;
    }

    // The identities of every row, in Rows' order, when each came as the integers of the
    // local cache; false otherwise, `ids` untouched.
    bool Identities(std::vector<DbId>& ids)
    {
        if (!identified)
            return false;
        std::vector<DbId> all = std::move(identities);
        all.reserve(found.GetSize() + takenRows);
        for (std::vector<DbId>& range : takenIds)
            all.insert(all.end(), range.begin(), range.end());
        // One identity a row, or none is handed over.
        if (all.size() != found.GetSize() + takenRows)
            return false;
        ids = std::move(all);
        return true;
    }

private:
    // A read in ranges is a large one (SQLiteDataBase::kRangedReadRows ids or more).
    static constexpr uint32_t kPlacingParts = 4;

    MyArray<MyArray<MyString>> found;
    std::vector<MyArray<MyArray<MyString>>> taken;
    uint64_t takenRows = 0;
    // ExtractID of each row's identity text, made from the integers the text was written from.
    std::vector<DbId> identities;
    std::vector<std::vector<DbId>> takenIds;
    bool identified = true;

private:
    MyString Cell(const DataBase::Cells& cells, uint32_t slot) const
    {
        const uint32_t at = positions[slot];
        if (at == kMissing)
            return MyString();
        uint32_t length = 0;
        const char* text = cells.GetText(at, length);
        return MyString::OfBytes(text, length);
    }

    // "bv|cid|ceid|localId", as the statement's text join gives it: a NULL part makes the
    // whole join NULL, which the engine reads as the text it gives for every NULL ("(null)"
    // in the local cache; "" on the server, where no integer part can be an empty text).
    MyString JoinedIdentity(const DataBase::Cells& cells)
    {
        // The local cache holds the parts as integers, whose text is their plain decimal:
        // written from the integers, never made by the engine. A server's texts are joined
        // as they come (its digits are not read back into numbers).
        if (!remote) {
            char text[4 * 21];
            char* end = text;
            bool integers = true;
            int64_t read[4] = {};
            for (uint32_t part = 0; part < 4 && integers; ++part) {
                const uint32_t at = positions[PartSlot(part)];
                int64_t& value = read[part];
                integers = at != kMissing && cells.GetInteger(at, value);
                if (integers) {
                    if (part > 0)
                        *end++ = '|';
                    end = std::to_chars(end, text + sizeof text, value).ptr;
                }
            }
            if (integers) {
                if (identified)
                    identities.push_back(IdentityOfParts(read));
                return MyString::OfBytes(text, static_cast<uint32_t>(end - text));
            }
        }
        identified = false;
        std::string text;
        bool null = false;
        if (!JoinParts(text, [&](uint32_t at) {
                uint32_t length = 0;
                const char* piece = cells.GetText(at, length);
                null = null || std::strcmp(piece, nullText) == 0;
                return std::string_view(piece, length);
            }))
            return MyString();
        if (null)
            return MyString(nullText);
        return MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size()));
    }

    bool bareIdentity;
    const bool remote = IsRemoteDatabase();
    const char* nullText = remote ? "" : "(null)";
};

}  // namespace

// Hands the engine's rows of the bare-identity statement to the caller's function as
// ResultRows.
class SearchCriterions::ResultRow::Reader : public search_detail::SearchColumns {
public:
    Reader(uint32_t columns, const RowFunction_t& function) : SearchColumns(columns), function(function) {}

    void ReadRow(const DataBase::Cells& row) override
    {
        cells = &row;
        function(ResultRow(*this));
    }

    DbId Identity() const
    {
        int64_t parts[4] = {};
        bool read = true;
        for (uint32_t part = 0; part < 4 && read; ++part) {
            const uint32_t at = positions[PartSlot(part)];
            read = at != kMissing && cells->GetInteger(at, parts[part]);
        }
        if (read)
            return IdentityOfParts(parts);
        // Anything else is read from the text the joined statement would give, so that it is
        // refused or read exactly as there.
        std::string text;
        const bool joined = JoinParts(text, [this](uint32_t at) {
            uint32_t length = 0;
            const char* piece = cells->GetText(at, length);
            return std::string_view(piece, length);
        });
        return ExtractID(joined ? MyString::OfBytes(text.data(), static_cast<uint32_t>(text.size())) : MyString());
    }

    // The result column at `position` (1 for the first) in the engine's row; kMissing for one
    // the statement does not give.
    uint32_t At(uint32_t position) const
    {
        if (position == 0 || position > columns)
            throw MyException(kSearchStatementClass, "ResultRow", "Invalid position");
        return positions[position - 1];
    }

    const DataBase::Cells* cells = nullptr;

private:
    const RowFunction_t& function;
};

DbId SearchCriterions::ResultRow::GetIdentity() const
{
    return m_reader.Identity();
}

const char* SearchCriterions::ResultRow::GetText(uint32_t position, uint32_t& length) const
{
    const uint32_t at = m_reader.At(position);
    if (at == Reader::kMissing) {
        length = 0;
        return "";
    }
    return m_reader.cells->GetText(at, length);
}

MyString SearchCriterions::ResultRow::GetString(uint32_t position) const
{
    uint32_t length = 0;
    const char* text = GetText(position, length);
    return MyString::OfBytes(text, length);
}

uint32_t SearchCriterions::ResultRow::GetUnsignedLong(uint32_t position) const
{
    const uint32_t at = m_reader.At(position);
    int64_t value = 0;
    // A plain decimal within 32 bits reads as MyString's strtoul reads it (a minus negating
    // modulo 2^32); any other text goes through that reading itself.
    if (at != Reader::kMissing && m_reader.cells->GetInteger(at, value) && value >= -int64_t(UINT32_MAX) &&
        value <= int64_t(UINT32_MAX))
        return static_cast<uint32_t>(value);
    return GetString(position).GetUnsignedLong();
}

Buffer SearchCriterions::ResultRow::GetBuffer(uint32_t position, DatabaseType_t type) const
{
    uint32_t length = 0;
    const char* text = GetText(position, length);
    return BufferFromDbText(text, length, type);
}

SearchCriterions::StatementRun_t SearchCriterions::RunStatement(bool bare, DataBase::RowReader& reader,
                                                                bool restartable) const
{
    try {
        // The search must see every change the windows made and did not write yet: written in
        // one transaction, so that a failure writes no part of a record (one whose window
        // shows a text it refused is held by the flushes). A server away fails here first.
        ConfigurableWindowDataAccess::WriteInOneTransaction([] {
            ConfigurableWindowTableDataAccess::FlushAll();
            ConfigurableWindowTableDataTextAccess::FlushAll();
            ConfigurableWindowTableDataTableAccess::FlushAll();
            ConfigurableWindowTableDataBufferAccess::FlushAll();
            ConfigurableWindowTableDataPhoneticTextAccess::FlushAll();
            ConfigurableWindowTableContentAccess::FlushAll();
            ConfigurableWindowRelationDataAccess::FlushAll();
        });
        const MyString statement = BuildStatement(bare);
        // The statement holds the searched values, which may be patient data: DEBUG only.
        MyException::Log("SearchCriterion", MyException::DEBUG, statement);
        // Built here to read and nothing else: a remote server that drops the connection under
        // it is asked again on a new one.
        DataBase& database = ConfigurableWindowTableContentAccess::GetDatabase();
        if (bare) {
            // "ID" is then the main table's entry id: a local engine may read a large search in
            // ranges of it.
            const auto text = [](const std::string& bytes) {
                return MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
            };
            DataBase::RangedRead read;
            read.plain = statement;
            read.part = BuildRangeStatement();
            // Each end asked on its own: SQLite then reads it from the end of the table's index
            // (TableId, DbSyncLocallyDeleted, then the rowid), where min and max together scan
            // every record of the table.
            const std::string records = " FROM \"ConfigurableWindowTableData\" WHERE \"TableId\" = " +
                                        Int(MainTableId.Val()) + " AND \"DbSyncLocallyDeleted\"=0";
            read.bounds = text("SELECT (SELECT min(entry_id)" + records + "), (SELECT max(entry_id)" + records + ")");
            database.ExecuteRangedRead(read, reader);
        } else {
            database.ExecuteReadRows(statement, reader);
        }
    } catch (const PostgresqlDataBase::Refused&) {
        // A write the user refused: its own report follows.
        throw;
    } catch (const DataBase::Failure& error) {
        // Without the extension the server names only a function it lacks: what is missing is
        // named, in an exception made only then (made, it is logged). The statement's own text,
        // which the description holds too, names the function whatever failed.
        const bool missingFunctions =
            dynamic_cast<const DataBase::InvalidOperation*>(&error) != nullptr &&
            std::strstr(error.GetDescription().GetCString(), "function dmetaphone") != nullptr &&
            std::strstr(error.GetDescription().GetCString(), "does not exist") != nullptr;
        const FailureHook_t tell = errorsUnasked == 0 ? failureHook.load() : nullptr;
        if (tell == nullptr) {
            if (missingFunctions)
                throw MissingExtension();
            throw;
        }
        const bool retry = missingFunctions ? tell(MissingExtension(), restartable) : tell(error, restartable);
        if (retry && restartable)
            return StatementRun_t::Retry;
        if (restartable)
            throw FailureTold(error);
        return StatementRun_t::GivenUp;
    }
    return StatementRun_t::Done;
}

MyArray<MyArray<MyString>> SearchCriterions::PerformSearch(bool searchWithoutResults) const
{
    if (ResultNames.GetSize() == 0 && !searchWithoutResults)
        return MyArray<MyArray<MyString>>();
    // Decided once: the statement's identity columns and the rows' reading must agree.
    const bool bare = GivesIdentityBare();
    for (;;) {
        // Each try reads into rows of its own: a retry starts from none.
        SearchRows rows(ResultNames.GetSize(), bare);
        if (RunStatement(bare, rows, true) == StatementRun_t::Done) {
            given = GivenIdentities_t();
            const bool identified = rows.Identities(given.ids);
            const MyArray<MyArray<MyString>> all = rows.Rows();
            if (identified)
                given.rows = all;
            return all;
        }
    }
}

bool SearchCriterions::TakeIdentities(const MyArray<MyArray<MyString>>& rows, std::vector<DbId>& ids) const
{
    const uint32_t count = rows.GetSize();
    // The same array: a change to either hold would have copied it (both read as const, which
    // copies nothing).
    const MyArray<MyArray<MyString>>& held = given.rows;
    const bool same = given.ids.size() == count && held.GetSize() == count &&
                      (count == 0 || &rows.GetElement(0) == &held.GetElement(0));
    if (same)
        ids = std::move(given.ids);
    given = GivenIdentities_t();
    return same;
}

bool SearchCriterions::PerformSearch(bool searchWithoutResults, const RowFunction_t& row) const
{
    if (ResultNames.GetSize() == 0 && !searchWithoutResults)
        return true;
    // The identity's parts are read as the integers they are: never joined into a text.
    ResultRow::Reader reader(ResultNames.GetSize(), row);
    return RunStatement(true, reader, false) == StatementRun_t::Done;
}

}  // namespace ConfigurableWindow
