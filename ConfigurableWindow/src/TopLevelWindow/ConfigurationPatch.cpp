#include "ConfigurableWindow/src/TopLevelWindow/ConfigurationPatch.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <wx/strconv.h>

#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Plugins/UpdateManager.h"
#include "Utilities/CodePage.h"
#include "Utilities/DatabaseType.h"
#include "Utilities/Json/JSONElement.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

// The parts of a row that ConfigurationPatch::Table_t holds: named outside the anonymous
// namespace, as a member of a class the header declares must be.
namespace patch_detail {

struct Field_t {
    MyString quoted;
    int32_t kind = 0;
};

// One value of a row as a statement argument.
struct Value_t {
    // As SQLiteDataBase::PreparedStatement::Arg_t counts: 1 text, 3 integer, 4 real, 5 bytes.
    uint32_t type = 1;
    std::string bytes;
    int64_t integer = 0;
    double real = 0;
};

// The arguments of one run of a prepared statement, in "?" order; they point into the rows.
struct Arguments_t {
    // Per "?", as the statement's descriptor takes it.
    struct Given_t {
        uint32_t type;
        const void* data;
        uint32_t length;
    };
    std::vector<Given_t> given;

    void Number(const int64_t& number) { given.push_back(Given_t{3, &number, 0}); }
    void Value(const Value_t& value)
    {
        // A zero-length text or blob still needs a pointer, else SQLite binds NULL.
        static const char empty = 0;
        switch (value.type) {
            case 3: given.push_back(Given_t{3, &value.integer, 0}); break;
            case 4: given.push_back(Given_t{4, &value.real, 0}); break;
            default:
                given.push_back(Given_t{value.type, value.bytes.empty() ? &empty : value.bytes.data(),
                                        static_cast<uint32_t>(value.bytes.size())});
        }
    }
    void Clear() { given.clear(); }
};

}  // namespace patch_detail

using patch_detail::Arguments_t;
using patch_detail::Field_t;
using patch_detail::Value_t;

namespace {

// Generated from the table descriptions (PatchableColumns.cmake).
const std::map<std::string, std::set<std::string>>& PatchableColumns()
{
    static const std::map<std::string, std::set<std::string>> columns{
#include "PatchableColumns.inc"
    };
    return columns;
}

[[noreturn]] void RefusePatch(const MyString& description)
{
    throw MyException("Menus", "OnApplyPatches", description);
}

// A double-quoted SQL identifier.
MyString QuotedIdentifier(const MyString& name)
{
    MyString quoted("%s", "\"");
    for (uint32_t i = 0; i < name.Size(); ++i) {
        const char c = name.GetCString()[i];
        quoted << c;
        if (c == '"')
            quoted << c;
    }
    quoted << '"';
    return quoted;
}

MyString HtmlText(const MyString& text)
{
    MyString escaped;
    for (uint32_t i = 0; i < text.Size(); ++i) {
        const char c = text.GetCString()[i];
        switch (c) {
            case '&': escaped << "&amp;"; break;
            case '<': escaped << "&lt;"; break;
            case '>': escaped << "&gt;"; break;
            case '"': escaped << "&quot;"; break;
            default: escaped << c;
        }
    }
    return escaped;
}

// An optional minus sign, digits, and optionally a decimal point followed by digits.
bool IsPlainDecimal(const MyString& text)
{
    const char* c = text.GetCString();
    const char* end = c + text.Size();
    if (c != end && *c == '-')
        ++c;
    const char* digits = c;
    while (c != end && *c >= '0' && *c <= '9')
        ++c;
    if (c == digits)
        return false;
    if (c == end)
        return true;
    if (*c != '.')
        return false;
    const char* fraction = ++c;
    while (c != end && *c >= '0' && *c <= '9')
        ++c;
    return c != fraction && c == end;
}

// Texts of the errors of one use of a value, as each place reports them.
struct LiteralErrors_t {
    const char* badKind;
};
constexpr LiteralErrors_t kInsertErrors{"Unkwnon type"};
constexpr LiteralErrors_t kCheckErrors{"Error in DB request"};
constexpr LiteralErrors_t kUpdateErrors{"Invalid field type"};

// The value; its SQL literal appended to `*literal` when given (the statements that bind it
// need none).
Value_t Convert(const Field_t& field, const MyString& value, const LiteralErrors_t& errors, MyString* literal)
{
    Value_t converted;
    switch (field.kind) {
        case 0:
            if (literal != nullptr)
                *literal << value.ToDbString(SQLITE_STATEMENT);
            converted.bytes.assign(value.GetCString(), value.Size());
            return converted;
        case 1:
            if (!IsPlainDecimal(value)) {
                if (literal != nullptr)
                    *literal << value.ToDbString(SQLITE_STATEMENT);
                converted.bytes.assign(value.GetCString(), value.Size());
                return converted;
            }
            // SQLite reads the bare literal as an integer when it has no point and fits.
            if (literal != nullptr)
                *literal << value;
            if (!value.Contains('.') && value.IsLongLong()) {
                errno = 0;
                const long long number = std::strtoll(value.GetCString(), nullptr, 10);
                if (errno == 0) {
                    converted.type = 3;
                    converted.integer = number;
                    return converted;
                }
            }
            converted.type = 4;
            converted.real = std::strtod(value.GetCString(), nullptr);
            return converted;
        case 2: {
            const MyString blob = ByteaToBlobLiteral(value);
            if (literal != nullptr)
                *literal << blob;
            converted.type = 5;
            const char* hex = blob.GetCString() + 2;
            for (uint32_t i = 0; i + 3 < blob.Size(); i += 2) {
                const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
                converted.bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
            }
            return converted;
        }
        case 3:
            if (value != "true" && value != "false")
                RefusePatch("Unkwnon boolean value");
            converted.type = 3;
            converted.integer = value == "true" ? 1 : 0;
            if (literal != nullptr)
                *literal << (converted.integer == 1 ? "1" : "0");
            return converted;
        default:
            RefusePatch(errors.badKind);
    }
}

const char* const kInsertedBookkeepingColumns =
    "DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, "
    "DbSyncDeleted, DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, "
    "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified";
const char* const kInsertedBookkeepingValues = "-1, -1, -1, -1, 0, 0, -1, -1, 0, 0, 1";

// The columns and values of an added row's INSERT, "(...) VALUES (...)", its field k's text
// given by `text(k)`, converted in the fields' order.
template <typename Text_t>
std::string InsertedValues(const std::vector<Field_t>& fields, const Text_t& text)
{
    MyString columns("%s", kInsertedBookkeepingColumns);
    MyString literals("%s", kInsertedBookkeepingValues);
    for (uint32_t k = 0; k < fields.size(); ++k) {
        columns << ", " << fields[k].quoted;
        literals << ", ";
        Convert(fields[k], text(k), kInsertErrors, &literals);
    }
    return MyString("(%s) VALUES (%s)", columns.GetCString(), literals.GetCString()).GetCString();
}

const int64_t kTrue = 1, kFalse = 0;
const char* const kIdentityCondition = "DbSyncFKBackupVersion=? AND DbSyncFKClientUniqueId=? AND DbSyncFKClientEntryId=?";

using Arg_t = SQLiteDataBase::PreparedStatement::Arg_t;

void FillArguments(const MyArray<Arg_t>& arguments, Arguments_t* const& given)
{
    for (uint32_t i = 0; i < arguments.GetSize() && i < given->given.size(); ++i) {
        const Arg_t& argument = arguments.GetElement(i);
        argument.type = given->given[i].type;
        argument.data = given->given[i].data;
        argument.length = given->given[i].length;
    }
}

// The rows with an identity, and whether one of them holds the expected values.
struct RowCount_t {
    int64_t count = 0;
    bool holds = false;
};

void CountRows(const SQLiteDataBase::PreparedStatement::RowResult& row, RowCount_t* const& counted)
{
    ++counted->count;
    // The check is 1, 0 or NULL (a NULL cell compared).
    int64_t check = 0;
    counted->holds = counted->holds || (row.GetIntegerArg(0, check) && check == 1);
}

}  // namespace

struct ConfigurationPatch::Table_t {
    // What a deleted or changed row was found as.
    enum State_t { MISSING, AS_EXPECTED, MODIFIED };

    struct Row_t {
        int64_t backupVersion = 0;
        int64_t clientUniqueId = 0;
        int64_t clientEntryId = 0;  // read as 32 bits
        // The identity condition of the text statements.
        std::string identity;
        // Added rows: the values of the INSERT.
        std::string values;
        // Deleted and changed rows: the values the patch expects; changed rows: those it writes.
        std::vector<Value_t> expected, written;
        // Found as expected in the read-only pass, or confirmed by the user after it.
        State_t found = MISSING;
        bool forced = false;

        MyString Line(const char* text) const
        {
            return MyString("<li>Entry %" PRId64 ".%" PRId64 ".%" PRId64 " : %s</li>", backupVersion, clientUniqueId,
                            clientEntryId, text);
        }
        void AddIdentity(Arguments_t& arguments) const
        {
            arguments.Number(backupVersion);
            arguments.Number(clientUniqueId);
            arguments.Number(clientEntryId);
        }
    };

    MyString name;
    MyString quoted;
    std::vector<Field_t> fields;
    std::vector<Row_t> added, deleted, changed;
    // Statement numbers on the database, made on first use (-1 before).
    int64_t findStatement = -1, deleteStatement = -1, updateStatement = -1;
    // One statement's arguments at a time: their buffers are kept from row to row.
    Arguments_t arguments;

    // "c1"=? AND "c2"=? ...; "1" without fields.
    MyString Check() const
    {
        if (fields.empty())
            return MyString("%s", "1");
        MyString condition;
        for (size_t k = 0; k < fields.size(); ++k)
            condition << (k > 0 ? " AND " : "") << fields[k].quoted << "=?";
        return condition;
    }

    // The statement `number`, prepared from `text()` on first use only: the text is not built
    // again for every row.
    template <typename Text_t>
    static uint32_t Prepared(SQLiteDataBase& database, int64_t& number, const Text_t& text)
    {
        if (number < 0)
            number = database.CreatePreparedStatement(text());
        return static_cast<uint32_t>(number);
    }

    // Whether one of the rows with the identity holds the expected values.
    State_t Find(SQLiteDataBase& database, const Row_t& row)
    {
        const uint32_t statement = Prepared(database, findStatement, [this] {
            return MyString("SELECT %s FROM %s WHERE %s", Check().GetCString(), quoted.GetCString(), kIdentityCondition);
        });
        arguments.Clear();
        for (const Value_t& value : row.expected)
            arguments.Value(value);
        row.AddIdentity(arguments);
        RowCount_t counted;
        database.ExecutePreparedStatement(statement, Callback<MyArray<Arg_t>>(&FillArguments, &arguments),
                                          Callback<SQLiteDataBase::PreparedStatement::RowResult>(&CountRows, &counted));
        if (counted.count == 0)
            return MISSING;
        return counted.holds ? AS_EXPECTED : MODIFIED;
    }

    // Marks deleted the rows with the identity, only those that hold the expected values when
    // `onlyIfExpected`; whether a row was marked.
    bool Delete(SQLiteDataBase& database, const Row_t& row, bool onlyIfExpected)
    {
        const uint32_t statement = Prepared(database, deleteStatement, [this] {
            return MyString("UPDATE %s SET DbSyncShallDelete=1, DbSyncLocallyDeleted=1 WHERE %s AND (? OR (%s))",
                            quoted.GetCString(), kIdentityCondition, Check().GetCString());
        });
        arguments.Clear();
        row.AddIdentity(arguments);
        arguments.Number(onlyIfExpected ? kFalse : kTrue);
        for (const Value_t& value : row.expected)
            arguments.Value(value);
        return Run(database, statement, arguments);
    }

    // Writes the new values on the rows with the identity, only where they hold the expected
    // values when `onlyIfExpected`; whether a row was written.
    bool Update(SQLiteDataBase& database, const Row_t& row, bool onlyIfExpected)
    {
        const uint32_t statement = Prepared(database, updateStatement, [this] {
            MyString assignments("%s", "DbSyncLocallyModified=1");
            for (const Field_t& field : fields)
                assignments << ", " << field.quoted << "=?";
            return MyString("UPDATE %s SET %s WHERE %s AND (? OR (%s))", quoted.GetCString(), assignments.GetCString(),
                            kIdentityCondition, Check().GetCString());
        });
        arguments.Clear();
        for (const Value_t& value : row.written)
            arguments.Value(value);
        row.AddIdentity(arguments);
        arguments.Number(onlyIfExpected ? kFalse : kTrue);
        for (const Value_t& value : row.expected)
            arguments.Value(value);
        return Run(database, statement, arguments);
    }

    // Runs a writing statement; whether it changed a row.
    bool Run(SQLiteDataBase& database, uint32_t statement, Arguments_t& arguments)
    {
        database.ExecutePreparedStatement(statement, Callback<MyArray<Arg_t>>(&FillArguments, &arguments),
                                          Callback<SQLiteDataBase::PreparedStatement::RowResult>());
        return database.GetChangedRowCount() > 0;
    }

    void Release(SQLiteDataBase& database)
    {
        for (int64_t* number : {&findStatement, &deleteStatement, &updateStatement}) {
            if (*number >= 0)
                database.SuppressPreparedStatement(static_cast<uint32_t>(*number));
            *number = -1;
        }
    }

    MyString Question(const Row_t& row, const char* verb) const
    {
        return MyString("Entry %" PRId64 ".%" PRId64 ".%" PRId64 " of %s modified. %s anyway ?", row.backupVersion,
                        row.clientUniqueId, row.clientEntryId, name.GetCString(), verb);
    }
};

namespace {

using Row_t = ConfigurationPatch::Table_t::Row_t;

// --- the document's events ---------------------------------------------------------------------
//
// The document is read once, by the JSON library's event reader, into what the checks read:
// every member the patch names, with its JSON kind, and nothing of the members nobody reads.
// The checks then run over that in the order of the patch's description, so that a document
// with several faults is refused for the same one whatever its members' order.

// A value's kind as the checks tell them apart; MISSING: no such member or item.
enum class Kind_t : uint8_t { MISSING, NUL, STRING, NUMBER, BOOLEAN, ARRAY, OBJECT };

// A value where the patch reads a text or a number (or a value of another kind there).
struct Scalar_t {
    Kind_t kind = Kind_t::MISSING;
    bool boolean = false;
    // Numbers: whether the integer part toward zero fits 64 bits, and then its value.
    bool fits = false, negative = false;
    int64_t value = 0;
    // Texts, and numbers the library gives with their text: the characters in Document_t::texts.
    size_t begin = 0, size = 0;
};

// A value array: its items, in order, in Document_t::values.
struct List_t {
    Kind_t kind = Kind_t::MISSING;
    size_t begin = 0, count = 0;
};

template <typename Item_t>
struct Array_t {
    Kind_t kind = Kind_t::MISSING;
    std::vector<Item_t> items;
};

struct IdentityRead_t {
    Kind_t kind = Kind_t::MISSING;
    Scalar_t parts[3];  // BV, CID, CEID
};

struct RowRead_t {
    Kind_t kind = Kind_t::MISSING;
    IdentityRead_t identity;
    // "fields" (added rows) or "original_values", then "new_values" (changed rows).
    List_t lists[2];
};

struct ChangeRead_t {
    Kind_t kind = Kind_t::MISSING;
    Array_t<RowRead_t> sections[3];  // added, suppressed, modified
};

struct FieldRead_t {
    Kind_t kind = Kind_t::MISSING;
    Scalar_t name, type;
};

struct DescriptionRead_t {
    Kind_t kind = Kind_t::MISSING;
    Scalar_t name;
    Array_t<FieldRead_t> fields;
};

struct Document_t {
    Kind_t kind = Kind_t::MISSING;
    Array_t<DescriptionRead_t> descriptions;
    Array_t<ChangeRead_t> changes;
    Scalar_t additionalSql;
    std::vector<Scalar_t> values;
    // The characters of every text kept, UTF-8, one after the other.
    std::string texts;
};

const char* const kSectionKeys[3] = {"added_entries", "suppressed_entries", "modified_entries"};
const char* const kIdentityKeys[3] = {"BV", "CID", "CEID"};

// The integer part toward zero of the number written `text` (JSON's grammar), exactly: a
// number one past either end of 64 bits is never read as that end.
void ReadIntegerPart(std::string_view text, Scalar_t& number)
{
    number.negative = !text.empty() && text[0] == '-';
    std::string digits;  // the mantissa's, without its point
    size_t point = std::string_view::npos;
    size_t i = number.negative ? 1 : 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.')
            point = digits.size();
        else
            digits += text[i];
    }
    if (point == std::string_view::npos)
        point = digits.size();
    int64_t exponent = 0;
    if (i < text.size()) {
        const bool down = ++i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        // A larger exponent gives the answer of this one for any mantissa shorter than it.
        for (; i < text.size(); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 100000);
        if (down)
            exponent = -exponent;
    }
    const size_t first = digits.find_first_not_of('0');
    const int64_t end = static_cast<int64_t>(point) + exponent;  // the integer digits end here
    number.fits = true;
    number.value = 0;
    if (first == std::string::npos || end <= static_cast<int64_t>(first))
        return;
    const int64_t length = end - static_cast<int64_t>(first);
    std::string integer = digits.substr(first, static_cast<size_t>(std::min<int64_t>(length, 20)));
    integer.resize(static_cast<size_t>(std::min<int64_t>(length, 20)), '0');
    const char* limit = number.negative ? "9223372036854775808" : "9223372036854775807";
    if (integer.size() > 19 || (integer.size() == 19 && integer > limit)) {
        number.fits = false;
        return;
    }
    uint64_t magnitude = 0;
    for (char digit : integer)
        magnitude = magnitude * 10 + static_cast<uint64_t>(digit - '0');
    number.value = number.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// The JSON library's events into a Document_t: a stack of what each open container is, and
// what the next value is. Members nobody reads are passed over by counting their depth only.
class PatchReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit PatchReader(Document_t& read) : m_read(read) {}

    // The library's message when the reading stopped at an error.
    const std::string& Error() const { return m_error; }

    bool null() override
    {
        Take(Kind_t::NUL);
        return true;
    }
    bool boolean(bool value) override
    {
        if (Scalar_t* scalar = Take(Kind_t::BOOLEAN))
            scalar->boolean = value;
        return true;
    }
    bool number_integer(number_integer_t value) override
    {
        if (Scalar_t* scalar = Take(Kind_t::NUMBER)) {
            scalar->fits = true;
            scalar->negative = value < 0;
            scalar->value = value;
        }
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        if (Scalar_t* scalar = Take(Kind_t::NUMBER)) {
            scalar->fits = value <= static_cast<uint64_t>(INT64_MAX);
            scalar->value = scalar->fits ? static_cast<int64_t>(value) : 0;
            if (!scalar->fits)
                Keep(*scalar, std::to_string(value));
        }
        return true;
    }
    // Beyond 64 bits, integers come here too, as a double: the text decides.
    bool number_float(number_float_t, const string_t& text) override
    {
        if (Scalar_t* scalar = Take(Kind_t::NUMBER)) {
            Keep(*scalar, text);
            ReadIntegerPart(text, *scalar);
        }
        return true;
    }
    bool string(string_t& text) override
    {
        if (Scalar_t* scalar = Take(Kind_t::STRING))
            Keep(*scalar, text);
        return true;
    }
    bool binary(binary_t&) override { return false; }  // not in a JSON text

    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }

    // A member named twice is read as its last value, as a JSON object holds it: each member
    // read starts again from nothing.
    bool key(string_t& name) override
    {
        if (m_skipping > 0)
            return true;
        m_slot = SKIP;
        switch (m_stack.back()) {
            case IN_ROOT:
                if (name == "gui_description") {
                    m_read.descriptions = {};
                    m_slot = DESCRIPTIONS;
                } else if (name == "gui_patch") {
                    m_read.changes = {};
                    m_slot = CHANGES;
                } else if (name == "additional_sql") {
                    m_slot = ADDITIONAL_SQL;
                }
                break;
            case IN_DESCRIPTION:
                if (name == "name") {
                    m_slot = TABLE_NAME;
                } else if (name == "fields") {
                    Description().fields = {};
                    m_slot = FIELDS;
                }
                break;
            case IN_FIELD:
                if (name == "name")
                    m_slot = FIELD_NAME;
                else if (name == "type")
                    m_slot = FIELD_TYPE;
                break;
            case IN_CHANGE:
                for (unsigned section = 0; section < 3; ++section) {
                    if (name == kSectionKeys[section]) {
                        m_section = section;
                        Change().sections[section] = {};
                        m_slot = ROWS;
                    }
                }
                break;
            case IN_ROW:
                if (name == "foreign_key") {
                    Row().identity = {};
                    m_slot = IDENTITY;
                } else if (name == (m_section == 0 ? "fields" : "original_values") ||
                           (m_section == 2 && name == "new_values")) {
                    m_list = name == "new_values" ? 1 : 0;
                    Row().lists[m_list] = {};
                    m_slot = VALUES;
                }
                break;
            case IN_IDENTITY:
                for (unsigned part = 0; part < 3; ++part) {
                    if (name == kIdentityKeys[part]) {
                        m_part = part;
                        m_slot = IDENTITY_PART;
                    }
                }
                break;
            default:
                break;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        m_error = error.what();
        return false;
    }

private:
    // Where the next value goes. ITEM: the next item of the open array, made as it starts.
    enum Slot_t {
        SKIP, ITEM, ROOT, DESCRIPTIONS, DESCRIPTION, TABLE_NAME, FIELDS, FIELD, FIELD_NAME, FIELD_TYPE, CHANGES, CHANGE,
        ROWS, ROW, IDENTITY, IDENTITY_PART, VALUES, VALUE, ADDITIONAL_SQL
    };
    // What an open container is.
    enum Context_t {
        IN_ROOT, IN_DESCRIPTIONS, IN_DESCRIPTION, IN_FIELDS, IN_FIELD, IN_CHANGES, IN_CHANGE, IN_ROWS, IN_ROW,
        IN_IDENTITY, IN_VALUES, NOT_READ
    };

    DescriptionRead_t& Description() { return m_read.descriptions.items.back(); }
    ChangeRead_t& Change() { return m_read.changes.items.back(); }
    Array_t<RowRead_t>& Rows() { return Change().sections[m_section]; }
    RowRead_t& Row() { return Rows().items.back(); }

    // The slot of the value that starts; an array's item is made here.
    Slot_t Start()
    {
        if (m_slot != ITEM)
            return m_slot;
        switch (m_stack.back()) {
            case IN_DESCRIPTIONS: m_read.descriptions.items.emplace_back(); return DESCRIPTION;
            case IN_FIELDS: Description().fields.items.emplace_back(); return FIELD;
            case IN_CHANGES: m_read.changes.items.emplace_back(); return CHANGE;
            case IN_ROWS: Rows().items.emplace_back(); return ROW;
            case IN_VALUES:
                m_read.values.emplace_back();
                ++Row().lists[m_list].count;
                return VALUE;
            default: return SKIP;
        }
    }

    // The value of a slot that holds a text or a number, else null.
    Scalar_t* ScalarOf(Slot_t slot)
    {
        switch (slot) {
            case TABLE_NAME: return &Description().name;
            case FIELD_NAME: return &Description().fields.items.back().name;
            case FIELD_TYPE: return &Description().fields.items.back().type;
            case IDENTITY_PART: return &Row().identity.parts[m_part];
            case VALUE: return &m_read.values.back();
            case ADDITIONAL_SQL: return &m_read.additionalSql;
            default: return nullptr;
        }
    }

    // The kind of the slot's value, null for SKIP.
    Kind_t* KindOf(Slot_t slot)
    {
        if (Scalar_t* scalar = ScalarOf(slot))
            return &scalar->kind;
        switch (slot) {
            case ROOT: return &m_read.kind;
            case DESCRIPTIONS: return &m_read.descriptions.kind;
            case DESCRIPTION: return &Description().kind;
            case FIELDS: return &Description().fields.kind;
            case FIELD: return &Description().fields.items.back().kind;
            case CHANGES: return &m_read.changes.kind;
            case CHANGE: return &Change().kind;
            case ROWS: return &Rows().kind;
            case ROW: return &Row().kind;
            case IDENTITY: return &Row().identity.kind;
            case VALUES: return &Row().lists[m_list].kind;
            default: return nullptr;
        }
    }

    // A value that is no container: its slot's scalar, emptied and of `kind`, when it has one.
    Scalar_t* Take(Kind_t kind)
    {
        if (m_skipping > 0)
            return nullptr;
        const Slot_t slot = Start();
        Scalar_t* scalar = ScalarOf(slot);
        if (scalar != nullptr)
            *scalar = Scalar_t{};
        if (Kind_t* of = KindOf(slot))
            *of = kind;
        AfterValue();
        return scalar;
    }

    void Keep(Scalar_t& scalar, const std::string& text)
    {
        scalar.begin = m_read.texts.size();
        scalar.size = text.size();
        m_read.texts += text;
    }

    // What an opened container is where `slot` was expected; NOT_READ for any other.
    Context_t Entered(Slot_t slot, bool object)
    {
        if (object) {
            switch (slot) {
                case ROOT: return IN_ROOT;
                case DESCRIPTION: return IN_DESCRIPTION;
                case FIELD: return IN_FIELD;
                case CHANGE: return IN_CHANGE;
                case ROW: return IN_ROW;
                case IDENTITY: return IN_IDENTITY;
                default: return NOT_READ;
            }
        }
        switch (slot) {
            case DESCRIPTIONS: return IN_DESCRIPTIONS;
            case FIELDS: return IN_FIELDS;
            case CHANGES: return IN_CHANGES;
            case ROWS: return IN_ROWS;
            case VALUES: Row().lists[m_list].begin = m_read.values.size(); return IN_VALUES;
            default: return NOT_READ;
        }
    }

    bool Open(bool object)
    {
        if (m_skipping > 0) {
            ++m_skipping;
            return true;
        }
        const Slot_t slot = Start();
        if (Scalar_t* scalar = ScalarOf(slot))
            *scalar = Scalar_t{};
        if (Kind_t* of = KindOf(slot))
            *of = object ? Kind_t::OBJECT : Kind_t::ARRAY;
        const Context_t opened = Entered(slot, object);
        if (opened == NOT_READ) {
            m_skipping = 1;
            return true;
        }
        m_stack.push_back(opened);
        m_slot = object ? SKIP : ITEM;
        return true;
    }

    bool End()
    {
        if (m_skipping > 0) {
            if (--m_skipping == 0)
                AfterValue();
            return true;
        }
        m_stack.pop_back();
        AfterValue();
        return true;
    }

    // A value ended: next comes the open array's next item, or a member's name.
    void AfterValue()
    {
        const auto inArray = [](Context_t open) {
            return open == IN_DESCRIPTIONS || open == IN_FIELDS || open == IN_CHANGES || open == IN_ROWS || open == IN_VALUES;
        };
        m_slot = !m_stack.empty() && inArray(m_stack.back()) ? ITEM : SKIP;
    }

    Document_t& m_read;
    std::vector<Context_t> m_stack;
    Slot_t m_slot = ROOT;
    // The depth inside a value nobody reads; the library's parser keeps its own stack off the
    // call stack, so any depth is only counted.
    size_t m_skipping = 0;
    unsigned m_section = 0, m_list = 0, m_part = 0;
    std::string m_error;
};

// The document read into `read`; a document that is not JSON is refused with the library's
// message. Text that is not UTF-8 is read as Windows-1252, as the program's JSON texts are.
void ReadDocument(const MyString& document, Document_t& read)
{
    const std::string_view bytes(document.GetCString(), document.Size());
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string converted;
    std::string_view text = bytes;
    if (!ascii && wxConvUTF8.ToWChar(nullptr, 0, bytes.data(), bytes.size()) == wxCONV_FAILED) {
        converted = CodePage::ToUtf8(bytes);
        text = converted;
    }
    PatchReader reader(read);
    // Comments are taken, as the program's JSON reader takes them.
    if (!nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &reader, nlohmann::json::input_format_t::json,
                                   true, true))
        RefusePatch(MyString("Patch document is not valid JSON : %s", reader.Error().c_str()));
}

// --- the checks --------------------------------------------------------------------------------
//
// Every refusal of a patch is raised here, in one pass over the document read, and with the
// texts the program's JSON element gives for a value of the wrong kind.

[[noreturn]] void WrongKind(const char* function, const char* description)
{
    throw JSON::Element::InvalidOperation(MyString("%s", function), MyString("%s", description));
}

void NeedObject(Kind_t kind)
{
    if (kind != Kind_t::OBJECT)
        WrongKind("GetObjectEntry", "Not an object");
}

void NeedArray(Kind_t kind, const char* function)
{
    if (kind != Kind_t::ARRAY)
        WrongKind(function, "Not an array");
}

std::string_view Characters(const Document_t& read, const Scalar_t& scalar)
{
    return std::string_view(read.texts).substr(scalar.begin, scalar.size);
}

// A text's bytes as the program's JSON element gives them: UTF-8 to the 8-bit code page (none
// when a character is not in it), up to the first zero byte.
std::string_view CodePageBytes(std::string_view utf8, std::string& converted)
{
    std::string_view bytes = utf8;
    if (!std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (!CodePage::FromUtf8(utf8, converted))
            return std::string_view();
        bytes = converted;
    }
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

MyString CodePageText(std::string_view utf8)
{
    std::string converted;
    const std::string_view bytes = CodePageBytes(utf8, converted);
    return bytes.empty() ? MyString() : MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// A text's UTF-8 characters; raises for a value of another kind.
std::string_view Utf8Text(const Document_t& read, const Scalar_t& scalar)
{
    if (scalar.kind != Kind_t::STRING)
        WrongKind("GetString", "Not a string");
    return Characters(read, scalar);
}

MyString Text(const Document_t& read, const Scalar_t& scalar) { return CodePageText(Utf8Text(read, scalar)); }

// A number clamped to the range of `Integer_t`.
template <typename Integer_t>
Integer_t Clamped(const Scalar_t& number, const char* function)
{
    if (number.kind != Kind_t::NUMBER)
        WrongKind(function, "Not a number");
    constexpr Integer_t low = std::numeric_limits<Integer_t>::min(), high = std::numeric_limits<Integer_t>::max();
    if (!number.fits)
        return number.negative ? low : high;
    return static_cast<Integer_t>(std::clamp<int64_t>(number.value, low, high));
}

// Item k of a value array.
const Scalar_t& Item(const Document_t& read, const List_t& list, uint32_t k)
{
    static const Scalar_t missing;
    NeedArray(list.kind, "GetArrayEntry");
    return k < list.count ? read.values[list.begin + k] : missing;
}

// The values of `list` for `fields`, in the fields' order.
std::vector<Value_t> Values(const std::vector<Field_t>& fields, const Document_t& read, const List_t& list,
                            const LiteralErrors_t& errors)
{
    std::vector<Value_t> converted;
    converted.reserve(fields.size());
    std::string scratch;
    for (uint32_t k = 0; k < fields.size(); ++k) {
        const std::string_view utf8 = Utf8Text(read, Item(read, list, k));
        if (fields[k].kind == 0)
            converted.emplace_back().bytes = CodePageBytes(utf8, scratch);  // a text is its bytes
        else
            converted.push_back(Convert(fields[k], CodePageText(utf8), errors, nullptr));
    }
    return converted;
}

// A clamped identity would name another row: one whose numbers do not fit their columns'
// widths (64 bits, the entry id 32) refuses the patch, each number named as written.
void RefuseIdentityOutOfRange(const Document_t& read, const IdentityRead_t& identity)
{
    // Values of another kind are the getters' to refuse.
    const auto fits = [](const Scalar_t& number, bool wide) {
        return number.kind != Kind_t::NUMBER ||
               (number.fits && (wide || (number.value >= INT32_MIN && number.value <= INT32_MAX)));
    };
    const Scalar_t* parts = identity.parts;
    if (fits(parts[0], true) && fits(parts[1], true) && fits(parts[2], false))
        return;
    const auto named = [&](const Scalar_t& part) -> std::string {
        switch (part.kind) {
            case Kind_t::NUMBER:
                return part.size > 0 ? std::string(Characters(read, part)) : std::to_string(part.value);
            case Kind_t::STRING: return nlohmann::json(std::string(Characters(read, part))).dump();
            case Kind_t::BOOLEAN: return part.boolean ? "true" : "false";
            // A container is named by its brackets only.
            case Kind_t::ARRAY: return "[...]";
            case Kind_t::OBJECT: return "{...}";
            default: return "null";
        }
    };
    RefusePatch(MyString("Identity out of range in a patch : %s.%s.%s", named(parts[0]).c_str(),
                         named(parts[1]).c_str(), named(parts[2]).c_str()));
}

// The identity condition of the text statements.
std::string IdentityCondition(const Row_t& row)
{
    return MyString("DbSyncFKBackupVersion=%" PRId64 " AND DbSyncFKClientUniqueId=%" PRId64
                    " AND DbSyncFKClientEntryId=%" PRId64,
                    row.backupVersion, row.clientUniqueId, row.clientEntryId)
        .GetCString();
}

Row_t ReadIdentity(const Document_t& read, const RowRead_t& entry, bool withCondition)
{
    NeedObject(entry.kind);
    NeedObject(entry.identity.kind);
    RefuseIdentityOutOfRange(read, entry.identity);
    Row_t row;
    row.backupVersion = Clamped<int64_t>(entry.identity.parts[0], "GetInt64");
    row.clientUniqueId = Clamped<int64_t>(entry.identity.parts[1], "GetInt64");
    row.clientEntryId = Clamped<int32_t>(entry.identity.parts[2], "GetInt32");
    if (withCondition)
        row.identity = IdentityCondition(row);
    return row;
}

// The tables of `document`, checked as the constructor promises.
void ReadPatch(const MyString& document, std::vector<ConfigurationPatch::Table_t>& tables)
{
    using Table_t = ConfigurationPatch::Table_t;
    Document_t read;
    ReadDocument(document, read);
    NeedObject(read.kind);
    NeedArray(read.descriptions.kind, "GetArraySize");
    tables.reserve(read.descriptions.items.size());
    for (size_t i = 0; i < read.descriptions.items.size(); ++i) {
        static const ChangeRead_t missing;
        const DescriptionRead_t& description = read.descriptions.items[i];
        NeedArray(read.changes.kind, "GetArrayEntry");
        const ChangeRead_t& change = i < read.changes.items.size() ? read.changes.items[i] : missing;
        Table_t table;
        NeedObject(description.kind);
        table.name = Text(read, description.name);
        if (!ConfigurationPatch::IsPatchableTable(table.name))
            RefusePatch(MyString("Table not allowed in a patch : %s", table.name.GetCString()));
        table.quoted = QuotedIdentifier(table.name);

        std::vector<Field_t>& fields = table.fields;
        NeedArray(description.fields.kind, "GetArraySize");
        std::set<std::string> named;
        for (const FieldRead_t& field : description.fields.items) {
            NeedObject(field.kind);
            const MyString name = Text(read, field.name);
            if (!ConfigurationPatch::IsPatchableColumn(table.name, name))
                RefusePatch(MyString("Column not allowed in a patch : %s.%s", table.name.GetCString(), name.GetCString()));
            // The same column twice would make the INSERT fail half-way through the patch.
            if (!named.insert(name.GetCString()).second)
                RefusePatch(MyString("Column named twice in a patch : %s.%s", table.name.GetCString(), name.GetCString()));
            fields.push_back(Field_t{QuotedIdentifier(name), Clamped<int32_t>(field.type, "GetInt32")});
        }

        const bool isSizer = table.name == MyString("ConfigurableWindowGUISizer");
        for (unsigned section = 0; section < 3; ++section) {
            NeedObject(change.kind);
            const Array_t<RowRead_t>& entries = change.sections[section];
            NeedArray(entries.kind, "GetArraySize");
            std::vector<Row_t>& rows = section == 0 ? table.added : section == 1 ? table.deleted : table.changed;
            rows.reserve(entries.items.size());
            for (const RowRead_t& entry : entries.items) {
                Row_t row = ReadIdentity(read, entry, section == 0);
                if (section == 0) {
                    // Child rows name the top level by this identity as their parent sizer: a
                    // sizer holding it would hold itself.
                    if (isSizer && row.backupVersion == -1 && row.clientUniqueId == -1 && row.clientEntryId == -1)
                        RefusePatch(MyString("Identity not allowed in a patch : %s -1.-1.-1", table.name.GetCString()));
                    row.values = InsertedValues(fields, [&](uint32_t k) { return Text(read, Item(read, entry.lists[0], k)); });
                } else {
                    row.expected = Values(fields, read, entry.lists[0], kCheckErrors);
                    if (section == 2)
                        row.written = Values(fields, read, entry.lists[1], kUpdateErrors);
                }
                rows.push_back(std::move(row));
            }
        }
        tables.push_back(std::move(table));
    }
    if (read.additionalSql.kind != Kind_t::MISSING && !Text(read, read.additionalSql).IsEmpty())
        RefusePatch("Additional script is currently not supported on client side !!!");
}

}  // namespace

ConfigurationPatch::ConfigurationPatch(SQLiteDataBase& database, const MyString& document, int32_t version)
    : m_database(database), m_version(version)
{
    ReadPatch(document, m_tables);
}

ConfigurationPatch::~ConfigurationPatch()
{
    for (Table_t& table : m_tables) {
        try {
            table.Release(m_database);
        } catch (const MyException&) {
            // A statement already gone: nothing to release.
        }
    }
}

bool ConfigurationPatch::IsPatchableTable(const MyString& table)
{
    return PatchableColumns().count(table.GetCString()) != 0;
}

bool ConfigurationPatch::IsPatchableColumn(const MyString& table, const MyString& column)
{
    const auto found = PatchableColumns().find(table.GetCString());
    return found != PatchableColumns().end() && found->second.count(column.GetCString()) != 0;
}

void ConfigurationPatch::AskAboutModifiedRows(const Confirm_t& confirm)
{
    // Every row is read first, under one read transaction that no question keeps open.
    const bool reading = m_database.BeginReadTransaction();
    try {
        for (Table_t& table : m_tables) {
            for (Row_t& row : table.deleted)
                row.found = table.Find(m_database, row);
            for (Row_t& row : table.changed)
                row.found = table.Find(m_database, row);
        }
    } catch (...) {
        if (reading)
            m_database.EndReadTransaction();
        throw;
    }
    if (reading)
        m_database.EndReadTransaction();
    for (Table_t& table : m_tables) {
        for (Row_t& row : table.deleted)
            row.forced = row.found == Table_t::MODIFIED && confirm(table.Question(row, "Suppress"));
        for (Row_t& row : table.changed)
            row.forced = row.found == Table_t::MODIFIED && confirm(table.Question(row, "Patch"));
    }
}

ConfigurationPatch::Report_t ConfigurationPatch::Apply()
{
    m_database.Execute("BEGIN TRANSACTION");
    try {
        Report_t report = ApplyInTransaction();
        m_database.Execute("COMMIT TRANSACTION");
        return report;
    } catch (...) {
        try {
            m_database.Execute("ROLLBACK TRANSACTION");
            // The version record went through its facade, whose cached rows must forget it.
            DbTableAccess::ResynchroniseAfterRollback(m_database);
        } catch (const MyException& error) {
            MyException::Log("Menus", MyException::ERROR,
                             MyString("A failed patch could not be rolled back : %s", error.GetDescription().GetCString()));
        }
        throw;
    }
}

ConfigurationPatch::Report_t ConfigurationPatch::ApplyInTransaction()
{
    Report_t report;
    report.html = TranslatedString("<p>Le patch a ete applique avec les limitations suivantes :</p><p><ul>");
    const auto note = [&report](const MyString& line, bool show) {
        report.html << line;
        report.show = report.show || show;
    };
    for (Table_t& table : m_tables) {
        report.html.Append("<li>Table %s:<ul>", HtmlText(table.name).GetCString());
        const char* quoted = table.quoted.GetCString();
        for (const Row_t& row : table.added) {
            if (m_database.Execute(MyString("SELECT DbSyncID FROM %s WHERE %s", quoted, row.identity.c_str())).GetSize() > 0) {
                note(row.Line("insertion refused because entry already exists"), true);
                continue;
            }
            m_database.Execute(MyString("INSERT INTO %s %s", quoted, row.values.c_str()));
            // The row just inserted, whatever entry_id other rows have.
            const auto id = m_database.Execute("SELECT last_insert_rowid()");
            if (id.GetSize() != 1 || id.GetElement(0).GetSize() != 1)
                RefusePatch("Unable to retrieve ID of inserted element");
            m_database.Execute(MyString("UPDATE %s SET DbSyncFKBackupVersion=%" PRId64 ", DbSyncFKClientUniqueId=%" PRId64
                                        ", DbSyncFKClientEntryId=%" PRId64 " WHERE entry_id=%s",
                                        quoted, row.backupVersion, row.clientUniqueId, row.clientEntryId,
                                        id.GetElement(0).GetElement(0).value.GetCString()));
        }
        // Each row is checked again: what the read-only pass saw may have changed since.
        for (const Row_t& row : table.deleted) {
            // The usual case in one statement: the row is as the patch expects.
            if (table.Delete(m_database, row, true)) {
                note(row.Line("properly suppressed"), true);
                continue;
            }
            if (table.Find(m_database, row) == Table_t::MISSING) {
                note(row.Line("deletion refused because entry does not exist anymore"), true);
            } else if (row.forced) {
                note(row.Line("entry was modified but suppression was forced by user"), true);
                table.Delete(m_database, row, false);
            } else {
                note(row.Line("deletion refused because entry was modified"), true);
            }
        }
        for (const Row_t& row : table.changed) {
            if (table.Update(m_database, row, true))
                continue;
            if (table.Find(m_database, row) == Table_t::MISSING) {
                note(row.Line("update refused because entry does not exist anymore"), true);
            } else if (row.forced) {
                note(row.Line("entry was modified but update was forced by user"), false);
                table.Update(m_database, row, false);
            } else {
                note(row.Line("update refused because entry was modified"), true);
            }
        }
        report.html << "</ul></li>";
    }

    // Inside the transaction: the record's writes go with the rows, or with them not at all.
    UpdateManager::SetApplicationVersionId(static_cast<uint32_t>(m_version));
    report.html << "</ul></p>";
    return report;
}

MyString ByteaToBlobLiteral(const MyString& text)
{
    static const char kHex[] = "0123456789abcdef";
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    const char* bytes = text.GetCString();
    const uint32_t size = text.Size();
    MyString literal("%s", "X'");
    for (uint32_t i = 0; i < size; ++i) {
        unsigned int byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\\') {
            if (i + 1 < size && bytes[i + 1] == '\\') {
                i += 1;
            } else if (i + 3 < size && isOctal(bytes[i + 1]) && isOctal(bytes[i + 2]) && isOctal(bytes[i + 3])) {
                byte = (bytes[i + 1] - '0') * 64u + (bytes[i + 2] - '0') * 8u + (bytes[i + 3] - '0');
                if (byte > 255)
                    RefusePatch("Invalid byte data");
                i += 3;
            } else {
                RefusePatch("Invalid byte data");
            }
        }
        literal << kHex[byte >> 4] << kHex[byte & 0xF];
    }
    literal << '\'';
    return literal;
}

}  // namespace ConfigurableWindow
