/*
 * Gathers what a search asks for, and turns field addresses, identity texts and stored values into
 * the forms that statements and lists need. Adding a criterion checks its operands first, then
 * files it in the search tree and a placeholder at the same address in the join tree; adding a
 * result does likewise with the result tree and appends a column name. AddEntry walks the relation
 * path down such a tree, one step per level. On the reading side, ExtractID parses identity texts
 * and GetDisplayableField formats cells, resolving links through labels that ReadValueLabels has
 * to gather beforehand.
 */
#include "ConfigurableWindow/src/Database/SearchCriterions.h"

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

const char* const kClass = "ConfigurableWindow::SearchCriterions";

// One quoted SQL text whose inner quotes all come doubled, as MyString::ToDbSearchString
// writes it; the same form is one literal in SQLite and in PostgreSQL (whose connection has
// standard_conforming_strings on, so a backslash is an ordinary character).
bool IsQuotedLiteral(const char* text, size_t length)
{
    // The length test also refuses a lone quote, which would otherwise count as both its own
    // opening and closing quote. Two quotes pass: the empty text.
    if (length < 2 || text[0] != '\'' || text[length - 1] != '\'')
        return false;
    for (size_t i = 1; i + 1 < length; ++i) {
        if (text[i] != '\'')
            continue;
        // A quote that is the last inner character has only the closing quote after it, so it
        // cannot form a pair: 'a'' (length 4) fails at i = 2, since 2 + 2 >= 4, while 'a''b'
        // passes.
        if (i + 2 >= length || text[i + 1] != '\'')
            return false;  // a lone quote would end the literal here
        // Steps over the second quote of the pair; without this it would be examined again as the
        // first quote of a new pair.
        ++i;
    }
    return true;
}

// [+-]?digits, optionally followed by '.' and digits.
bool IsNumberLiteral(const char* text, size_t length)
{
    // Stricter than what stored texts may look like: "-12.50" passes, while ".5", "5.", "1e3" and
    // " 7" are refused.
    size_t i = 0;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t digits = i;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        ++i;
    // No digit after the optional sign: refuses the empty text, a bare sign and ".5".
    if (i == digits)
        return false;
    if (i < length && text[i] == '.') {
        const size_t fraction = ++i;
        while (i < length && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == fraction)
            return false;
    }
    // Anything left over refuses the whole text: "1 OR 1" stops at the first blank with i = 1 and
    // length 6.
    return i == length;
}

void CheckOperand(const MyString& operand)
{
    const char* text = operand.GetCString();
    const size_t length = std::strlen(text);
    // A zero byte inside would hide the rest of the text from the checks.
    if (length != operand.Size() || !(IsQuotedLiteral(text, length) || IsNumberLiteral(text, length)))
        throw MyException(kClass, "AddCriterion",
                          "Invalid operand: not one SQL literal (a quoted text as ToDbSearchString writes it, "
                          "or a number)");
}

// The operands that the statement of a criterion in this bank carries.
void CheckOperands(const DbStorageType& storage, const SearchCriterions::Criterion& criterion)
{
    using S = SearchCriterions;
    // Kinds that match neither branch pass unchecked, among them the identity kinds, whose
    // operands are DbId values rather than SQL text. A kind that starts to carry Value or Values
    // into a bank's statement has to be added here too.
    const S::CriterionType_t type = criterion.Type;
    if (storage == Configuration::TextStorageType) {
        if (type == S::StringIn) {
            // An empty Values array passes, as there is nothing to check; Value itself is not
            // looked at for StringIn.
            for (uint32_t i = 0; i < criterion.Values.GetSize(); ++i)
                CheckOperand(criterion.Values.GetElement(i));
        } else if (type == S::Like || type == S::Equals || (type >= S::Greater && type <= S::NoBitSet)) {
            // The range test above relies on the numeric order of the kinds: Greater (6) to
            // NoBitSet (11) all carry Value, and IdNotEquals (12) lies just outside. A new
            // constant must respect that order or be named explicitly.
            CheckOperand(criterion.Value);
        }
    } else if (storage == Configuration::PhoneticTextStorageType) {
        if (type == S::Like || type == S::Equals || type == S::Phonetic)
            CheckOperand(criterion.Value);
    }
}

// The text split at every '|'.
std::vector<MyString> SplitAtBars(const MyString& text)
{
    // Never returned empty: a text without a bar gives one piece, the empty text one empty piece,
    // and "1||3" gives "1", "" and "3".
    std::vector<MyString> pieces;
    const char* start = text.GetCString();
    for (;;) {
        const char* bar = std::strchr(start, '|');
        if (bar == nullptr) {
            pieces.emplace_back(MyString::OfBytes(start, static_cast<uint32_t>(std::strlen(start))));
            return pieces;
        }
        pieces.emplace_back(MyString::OfBytes(start, static_cast<uint32_t>(bar - start)));
        start = bar + 1;
    }
}

// One piece of an identity text, read as MyString::IsLong/GetLong (narrow) or
// IsLongLong/GetLongLong (wide) read it, from a copy on the stack; false when it does not
// read whole.
bool ReadIdPiece(const char* start, size_t length, bool wide, int64_t& value)
{
    // Plain decimals, the pieces the statements write: read where they are.
    int64_t plain = 0;
    // from_chars accepts neither a leading '+' nor blanks, and reports overflow as an error; such
    // pieces fall through to the slower reading below, which decides on them.
    const std::from_chars_result direct = std::from_chars(start, start + length, plain);
    if (direct.ec == std::errc() && direct.ptr == start + length) {
        // A narrow piece saturates instead of wrapping: 3000000000 becomes 2147483647.
        value = wide ? plain : std::clamp<int64_t>(plain, INT32_MIN, INT32_MAX);
        return true;
    }
    char piece[32];
    // At most 31 characters fit beside the terminator. A longer piece is not judged invalid here,
    // only left to the caller's other way of reading.
    if (length >= sizeof piece)
        return false;
    // The copy is needed for its terminator: inside the identity text a piece may be followed by a
    // bar, and the tests below look for the end of the string.
    std::memcpy(piece, start, length);
    piece[length] = '\0';
    if (wide) {
        // One sign at most, then digits only. Checking this first keeps out the leading blanks
        // that strtoll would skip; a number beyond 64 bits then saturates at the limit.
        const char* p = piece + (piece[0] == '+' || piece[0] == '-' ? 1 : 0);
        if (*p == '\0' || std::strspn(p, "0123456789") != std::strlen(p))
            return false;
        value = static_cast<int64_t>(std::strtoll(piece, nullptr, 10));
        return true;
    }
    char* end = nullptr;
    const long parsed = std::strtol(piece, &end, 10);
    // Refuses a piece with no number and one with trailing characters. Leading blanks are skipped
    // by strtol, so " 12" reads as 12 while "12 " is refused.
    if (end == piece || *end != '\0')
        return false;
    // The width of long depends on the platform; clamping gives the same 32-bit result on both.
    value = std::clamp<long>(parsed, INT32_MIN, INT32_MAX);
    return true;
}

}  // namespace

SearchCriterions::Criterion::Criterion(CriterionType_t type, const MyString& value) : Type(type), Value(value) {}

SearchCriterions::SearchCriterions(const TableId& mainTableId) : MainTableId(mainTableId) {}

void SearchCriterions::AddCriterion(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                                    const SubTableId& subTable, const SubTableIndex& index,
                                    const Criterion& criterion)
{
    // Must stay ahead of every change to the object, so that a refused operand leaves the trees
    // and the flag as they were.
    CheckOperands(storage, criterion);
    CriterionsAdded = true;
    AddEntry(path, table, storage, subTable, index, criterion, SearchTree);
    // The join tree only records which fields must be reachable, so the criterion's kind and value
    // are left out. It gathers the addresses of criteria and results alike; a field both searched
    // and returned has two placeholders there.
    AddEntry(path, table, storage, subTable, index, Criterion(Like, MyString()), JoinTree);
}

uint32_t SearchCriterions::AddResult(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                                     const SubTableId& subTable, const SubTableIndex& index)
{
    const Criterion placeholder(Like, MyString());
    AddEntry(path, table, storage, subTable, index, placeholder, ResultTree);
    AddEntry(path, table, storage, subTable, index, placeholder, JoinTree);
    // Comes after the tree insertions: an unknown storage type raises in AddEntry, before a name
    // is added, so the positions already given out stay in step with ResultNames.
    ResultNames.AddElement(ComputeEntryName(path, table, storage, subTable, index));
    return ResultNames.GetSize();
}

uint32_t SearchCriterions::AddEmptyResult()
{
    // Takes its number from the same array as AddResult: AddResult, AddEmptyResult, AddResult
    // return 1, 2, 3. The trees stay untouched.
    ResultNames.AddElement(MyString());
    return ResultNames.GetSize();
}

void SearchCriterions::AddEntry(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                                const SubTableId& subTable, const SubTableIndex& index, const Criterion& criterion,
                                TableRelationCriterions_t& node)
{
    // Each level consumes the first step of the path and goes down into that step's node, until an
    // empty path marks the node that owns the field. The table is only handed along; it plays no
    // part in choosing the node.
    if (path.GetNbElements() > 0) {
        const RelationPathStep_t step = path.GetElement(0);
        // An existing child is reused, so that everything asked along the same path meets in one
        // node.
        auto* child = node.RelatedTables.Find(step);
        // Has to be a reference to the node held in the dictionary; filling a copy would lose the
        // entry.
        TableRelationCriterions_t& next =
            child != nullptr ? child->value : node.RelatedTables.Insert(step, TableRelationCriterions_t());
        RelationPath rest(path);
        rest.RemoveFirst();
        AddEntry(rest, table, storage, subTable, index, criterion, next);
        return;
    }
    // Still null only on the branches that return or throw, so it can be dereferenced after the
    // chain.
    BankCriterions_t* bank = nullptr;
    if (storage == Configuration::TextStorageType)
        bank = &node.TextEntries;
    else if (storage == Configuration::PhoneticTextStorageType)
        bank = &node.PhoneticTextEntries;
    else if (storage == Configuration::TableStorageType)
        bank = &node.TableEntries;
    else if (storage == Configuration::NoStorageType) {
        // A criterion on the record itself has no field, so the sub-table and index are ignored.
        node.RecordCriterions.AddElement(criterion);
        return;
    } else
        throw MyException("SearchCriterions", "AddCriterion", "Should never happen");

    // Two levels of lookup, sub-table then index, each creating its entry on first use.
    auto* subTableEntry = bank->Find(subTable);
    IndexCriterions_t& indexes = subTableEntry != nullptr ? subTableEntry->value
                                                          : bank->Insert(subTable, IndexCriterions_t());
    auto* indexEntry = indexes.Find(index);
    MyArray<Criterion>& criteria = indexEntry != nullptr ? indexEntry->value
                                                         : indexes.Insert(index, MyArray<Criterion>());
    // Appends and never replaces: two criteria on one field, such as a lower and an upper bound,
    // are both kept, in the order they were added.
    criteria.AddElement(criterion);
}

// The sign becomes a letter because a minus sign cannot stand in an unquoted SQL name. The most
// negative number gives "m2147483648".
MyString SearchCriterions::ComputeIdPrefix(int32_t n)
{
    // -n in 64 bits: the most negative number has no 32-bit opposite.
    return n >= 0 ? MyString("p%d", n) : MyString("m%lld", -static_cast<long long>(n));
}

MyString SearchCriterions::ComputeIdPrefix(const RelationPathStep_t& step)
{
    MyString prefix;
    // The direction is part of the name: the same relation followed forward and backward leads to
    // different records, so Fp3 and Bp3 must differ.
    prefix << (step.direction ? "F" : "B");
    prefix << ComputeIdPrefix(step.relationId.Val());
    return prefix;
}

namespace {

MyString StepPrefixes(const RelationPath& path)
{
    // Forward over relation 3, then backward over relation -2, gives "Fp3Bm2"; an empty path gives
    // an empty text. The letter before each number keeps neighbours apart: 1 then 12 is "p1p12",
    // 11 then 2 is "p11p2".
    MyString prefixes;
    for (uint32_t i = 0; i < path.GetNbElements(); ++i)
        prefixes << SearchCriterions::ComputeIdPrefix(path.GetElement(i));
    return prefixes;
}

}  // namespace

MyString SearchCriterions::ComputeTablePrefix(const TableId& table, const RelationPath& path)
{
    MyString prefix("T");
    prefix << StepPrefixes(path) << ComputeIdPrefix(table.Val());
    return prefix;
}

MyString SearchCriterions::ComputeSubTablePrefix(const TableId& table, const SubTableId& subTable,
                                                 const RelationPath& path)
{
    MyString prefix("ST");
    prefix << StepPrefixes(path) << ComputeIdPrefix(table.Val()) << ComputeIdPrefix(subTable.Val());
    return prefix;
}

MyString SearchCriterions::ComputeEntryName(const RelationPath& path, const TableId& table,
                                            const DbStorageType& storage, const SubTableId& subTable,
                                            const SubTableIndex& index)
{
    // The record itself has one identity column per table and path, so sub-table and index do not
    // enter its name.
    if (storage == Configuration::NoStorageType) {
        MyString name = ComputeTablePrefix(table, path);
        name << "ID";
        return name;
    }
    // The whole address goes into the name, so fields that differ only by bank or index get
    // different columns. With an empty path, table 12, storage 1, sub-table 0 and index 4 give
    // "Ep12p1p0p4".
    MyString name("E");
    name << StepPrefixes(path) << ComputeIdPrefix(table.Val()) << ComputeIdPrefix(storage.Val())
         << ComputeIdPrefix(subTable.Val()) << ComputeIdPrefix(static_cast<int32_t>(index.Val()));
    return name;
}

bool SearchCriterions::ReadIDInPlace(const MyString& text, DbId& id)
{
    // Every search row's identity comes through here. Pieces too long for the stack copy are
    // left to ExtractID's text functions.
    const char* start = text.GetCString();
    // Holds the positions of up to four bars. The loop stops once parts is 5, which both keeps the
    // writes inside the array and marks the text as having too many pieces.
    const char* bars[4] = {};
    size_t parts = 1;
    for (const char* p = std::strchr(start, '|'); p != nullptr && parts <= 4; p = std::strchr(p + 1, '|'))
        bars[parts++ - 1] = p;
    if (parts == 1 || parts == 3 || parts == 4) {
        // Zeroed because values[2] is read below even when the text has a single piece.
        int64_t values[4] = {};
        bool read = true;
        for (size_t i = 0; i < parts && read; ++i) {
            const char* from = i == 0 ? start : bars[i - 1] + 1;
            const char* to = i + 1 < parts ? bars[i] : from + std::strlen(from);
            // Only the first two pieces of a joined identity are 64-bit; a lone local id is read
            // as 32 bits.
            read = ReadIdPiece(from, static_cast<size_t>(to - from), parts > 1 && i < 2, values[i]);
        }
        if (read) {
            const auto clientEntryId = static_cast<int32_t>(values[2]);
            // The caller's id is written only here, once every piece has been read, so a false
            // return leaves it unchanged.
            if (parts == 1)
                id = DbId(static_cast<int32_t>(values[0]), 0);
            else if (parts == 3)
                id = DbId(false, DbId::NEW_ID, 0, values[0], values[1], clientEntryId);
            else
                id = DbId(true, static_cast<int32_t>(values[3]), 0, values[0], values[1], clientEntryId);
            return true;
        }
    }
    return false;
}

DbId SearchCriterions::ExtractID(const MyString& text)
{
    DbId id;
    // The usual case ends here, without building any piece. What follows repeats the same rules
    // with MyString's own functions, so the two readings must be kept in agreement.
    if (ReadIDInPlace(text, id))
        return id;
    const std::vector<MyString> pieces = SplitAtBars(text);
    const size_t count = pieces.size();
    if (count != 1 && count != 3 && count != 4)
        throw MyException(kClass, "ExtractID", "Invalid ID");
    // The backup version and the client unique id are 64-bit: read as 32 bits, identities
    // beyond 2^31 would name other records.
    for (size_t i = 0; i < count; ++i) {
        // Same choice of width as in ReadIDInPlace: "5|77|9|12" has 5 and 77 wide, 9 and 12
        // narrow.
        const bool wide = count > 1 && i < 2;
        if (!(wide ? pieces[i].IsLongLong() : pieces[i].IsLong()))
            throw MyException(kClass, "ExtractID", "Invalid ID");
    }
    if (count == 1)
        return DbId(pieces[0].GetLong(), 0);
    const int64_t backupVersion = pieces[0].GetLongLong();
    const int64_t clientUniqueId = pieces[1].GetLongLong();
    const int32_t clientEntryId = pieces[2].GetLong();
    // Without a local part the identity carries NEW_ID in its place and false as its first
    // argument.
    if (count == 3)
        return DbId(false, DbId::NEW_ID, 0, backupVersion, clientUniqueId, clientEntryId);
    return DbId(true, pieces[3].GetLong(), 0, backupVersion, clientUniqueId, clientEntryId);
}

SearchCriterions::Labels_t SearchCriterions::ReadValueLabels(const MyArray<Configuration::FieldEntry_t>& fields)
{
    Labels_t all;
    for (uint32_t c = 0; c < fields.GetSize(); ++c) {
        const Configuration::FieldEntry_t& field = fields.GetElement(c);
        if (!(field.type == Configuration::TableFieldType))
            continue;
        // Inserted before the values are read, so a value list without values still has its entry.
        // The key is the field's index in `fields`, which must match the column number later given
        // to GetDisplayableField.
        MyDictionary<DbId, MyString>& labels = all.Insert(c, MyDictionary<DbId, MyString>());
        const auto values = ConfigurableWindowTableContentAccess::GetAll(field.tableId, field.subTableId, field.subTableIndex);
        // The key is the foreign-key form of the value's identity, since the lookup compares it
        // with what ExtractID reads from the link text in a row.
        for (uint32_t i = 0; i < values.GetSize(); ++i)
            labels.Insert(ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(values.GetElement(i).Id),
                          values.GetElement(i).Name);
    }
    return all;
}

namespace {

// `Value` (a MyDate or a MyHour) of stored `text`, unless `unreadable` already holds the text.
template <class Value>
bool ReadTemporal(std::unordered_set<std::string>& unreadable, const MyString& text, Value& value)
{
    // Reset first: on either false return the caller finds the empty value, not one left from an
    // earlier cell.
    value = Value();
    // Looked up only once some text did not read: a list reads every cell at each paint.
    if (!unreadable.empty() && unreadable.count(std::string(text.GetCString(), text.Size())) != 0)
        return false;
    try {
        value = Value::GetFromDbString(text, SQLITE_STATEMENT);
        return true;
    } catch (const typename Value::InvalidFormat&) {
        // Only a format error is remembered and absorbed; any other exception passes on. The bytes
        // are stored with their full size, as in the lookup above, so the same text is found
        // again.
        unreadable.emplace(text.GetCString(), text.Size());
        return false;
    }
}

}  // namespace

bool SearchCriterions::StoredTemporals::ReadDate(const MyString& text, MyDate& date)
{
    // Dates and hours keep separate sets, because a text that does not read as a date may well
    // read as an hour.
    return ReadTemporal(unreadableDates, text, date);
}

bool SearchCriterions::StoredTemporals::ReadHour(const MyString& text, MyHour& hour)
{
    return ReadTemporal(unreadableHours, text, hour);
}

MyString SearchCriterions::GetDisplayableField(const MyArray<MyString>& row, uint32_t column, const FieldType& type,
                                               const Labels_t& labels)
{
    // Lives for this call only, so an unreadable text is tried anew each time; code that formats
    // many cells should pass its own object to the other form.
    StoredTemporals temporals;
    return GetDisplayableField(row, column, type, labels, temporals);
}

MyString SearchCriterions::GetDisplayableField(const MyArray<MyString>& row, uint32_t column, const FieldType& type,
                                               const Labels_t& labels, StoredTemporals& temporals)
{
    using C = Configuration;
    // Position 0 of a row is the record's identity, so column 0 is read at position 1.
    const MyString& value = row.GetElement(column + 1);
    if (type == C::TextFieldType || type == C::PhoneticTextFieldType || type == C::FormattedTextFieldType ||
        type == C::EMailFieldType || type == C::PhoneFieldType || type == C::FaxFieldType ||
        type == C::IntegerFieldType || type == C::FloatFieldType || type == C::BitwiseBoolFieltType ||
        type == C::DateTimeFieltType)
        return value;
    if (type == C::MultilineTextFieldType) {
        MyString text(value);
        // The pair goes first, so that a Windows line end becomes one blank; replacing '\r' and
        // '\n' singly beforehand would leave two.
        text.Replace(MyString("\r\n"), MyString(" "));
        text.Replace('\r', ' ');
        text.Replace('\n', ' ');
        return text;
    }
    // Only "1" counts as true; any other text, the empty one included, shows as "non".
    if (type == C::BoolFieldType)
        return TranslatedString(value == "1" ? "oui" : "non");
    if (type == C::TableFieldType) {
        const auto* columnLabels = labels.Find(column);
        if (columnLabels == nullptr)
            return MyString();
        // A missing label gives an empty text, but a link text that ExtractID refuses raises its
        // "Invalid ID" from here, unlike an unreadable date.
        const auto* label = columnLabels->value.Find(ExtractID(value));
        return label != nullptr ? label->value : MyString();
    }
    // A stored date or hour that does not read shows as it is stored: a list or an export never
    // stops on it.
    if (type == C::DateFieldType || type == C::OptionalDateFieldType) {
        MyDate date;
        if (!temporals.ReadDate(value, date))
            return value;
        // An optional date left unset, as the record's display strings show it.
        if (type == C::OptionalDateFieldType && date == MyDate::INVALID_DATE)
            return TranslatedString("N/A");
        return date.ToString();
    }
    if (type == C::TimeFieldType) {
        MyHour hour;
        return temporals.ReadHour(value, hour) ? hour.ToString(false) : value;
    }
    // A picture is never part of a result row.
    if (type == C::ImageFieldType)
        return MyString("N/A");
    // Tested before the conversion below, which is left to registered types.
    if (C::FindFielTypeInfoById(type) == nullptr)
        return value;
    return C::GetStringValueFromDbValue(value, type, 0);
}

}  // namespace ConfigurableWindow
