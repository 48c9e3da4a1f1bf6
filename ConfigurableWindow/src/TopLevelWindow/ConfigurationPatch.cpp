#include "ConfigurableWindow/src/TopLevelWindow/ConfigurationPatch.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>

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

namespace {

// Generated from the table descriptions (PatchableColumns.cmake).
const std::map<std::string, std::set<std::string>>& PatchableColumns()
{
    static const std::map<std::string, std::set<std::string>> columns{
#include "PatchableColumns.inc"
    };
    return columns;
}

// The document's keys, made once: a key built from a literal on every row is a formatting run.
struct PatchKeys_t {
    const MyString guiDescription{"%s", "gui_description"}, guiPatch{"%s", "gui_patch"}, name{"%s", "name"},
        fields{"%s", "fields"}, type{"%s", "type"}, added{"%s", "added_entries"}, suppressed{"%s", "suppressed_entries"},
        modified{"%s", "modified_entries"}, foreignKey{"%s", "foreign_key"}, bv{"%s", "BV"}, cid{"%s", "CID"},
        ceid{"%s", "CEID"}, original{"%s", "original_values"}, written{"%s", "new_values"},
        additionalSql{"%s", "additional_sql"};
};
const PatchKeys_t& Keys()
{
    static const PatchKeys_t keys;
    return keys;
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

struct Field_t {
    MyString quoted;
    int32_t kind = 0;
};

// Texts of the errors of one use of a value, as each place reports them.
struct LiteralErrors_t {
    const char* badKind;
};
constexpr LiteralErrors_t kInsertErrors{"Unkwnon type"};
constexpr LiteralErrors_t kCheckErrors{"Error in DB request"};
constexpr LiteralErrors_t kUpdateErrors{"Invalid field type"};

// One value of a row as a statement argument.
struct Value_t {
    // As SQLiteDataBase::PreparedStatement::Arg_t counts: 1 text, 3 integer, 4 real, 5 bytes.
    uint32_t type = 1;
    std::string bytes;
    int64_t integer = 0;
    double real = 0;
};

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

// The values of `values` for `fields`, in the fields' order.
std::vector<Value_t> Values(const std::vector<Field_t>& fields, const JSON::Element& values, const LiteralErrors_t& errors)
{
    std::vector<Value_t> converted;
    converted.reserve(fields.size());
    for (uint32_t k = 0; k < fields.size(); ++k)
        converted.push_back(Convert(fields[k], values.GetArrayEntry(k).GetString(), errors, nullptr));
    return converted;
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

// A clamped identity would name another row: one whose numbers do not fit their columns'
// widths (64 bits, the entry id 32) refuses the patch.
void RefuseIdentityOutOfRange(const JSON::Element& bv, const JSON::Element& cid, const JSON::Element& ceid)
{
    // Values of another kind are the getters' to refuse.
    const auto fits = [](const JSON::Element& number, bool wide) {
        return number.GetType() != JSON::Element::NUMBER || (wide ? number.FitsInt64() : number.FitsInt32());
    };
    if (fits(bv, true) && fits(cid, true) && fits(ceid, false))
        return;
    const auto text = [](const JSON::Element& number) {
        std::string encoded = number.Encode(false).GetCString();
        while (!encoded.empty() && encoded.back() == '\n')
            encoded.pop_back();
        return encoded;
    };
    RefusePatch(MyString("Identity out of range in a patch : %s.%s.%s", text(bv).c_str(), text(cid).c_str(),
                         text(ceid).c_str()));
}

// The identity condition of the text statements.
std::string IdentityCondition(const Row_t& row)
{
    return MyString("DbSyncFKBackupVersion=%" PRId64 " AND DbSyncFKClientUniqueId=%" PRId64
                    " AND DbSyncFKClientEntryId=%" PRId64,
                    row.backupVersion, row.clientUniqueId, row.clientEntryId)
        .GetCString();
}

Row_t ReadIdentity(const JSON::Element& row, bool withCondition)
{
    const JSON::Element key = row.GetObjectEntry(Keys().foreignKey);
    const JSON::Element bv = key.GetObjectEntry(Keys().bv), cid = key.GetObjectEntry(Keys().cid),
                        ceid = key.GetObjectEntry(Keys().ceid);
    RefuseIdentityOutOfRange(bv, cid, ceid);
    Row_t read;
    read.backupVersion = bv.GetInt64();
    read.clientUniqueId = cid.GetInt64();
    read.clientEntryId = ceid.GetInt32();
    if (withCondition)
        read.identity = IdentityCondition(read);
    return read;
}

// --- the streamed reading ----------------------------------------------------------------------
//
// A strict JSON document of the patch's shape read in one pass, without a tree, into what the
// rows need. It accepts only what the JSON reader reads to the same values: any document that
// is not strict JSON (the reader's tolerance), that the reader would read differently (text
// read as Windows-1252, nesting the reader cuts, a member named twice), or that the checks
// would refuse makes it give up, and the tree reading then decides as it always has.

// Strict JSON (RFC 8259, UTF-8) read in one pass into the events of a handler, without the
// call stack. Texts reach the handler as views into the document, or, for a text with escapes,
// into its decoded copy in `decoded`; both stay valid while the document and `decoded` do.
// Reading stops, false, at the first byte outside the grammar or when an event returns false.
class StrictJsonScanner {
public:
    StrictJsonScanner(std::string_view text, std::deque<std::string>& decoded) : m_text(text), m_decoded(decoded) {}

    template <typename Handler_t>
    bool Scan(Handler_t& handler)
    {
        std::vector<char> open;  // '{' or '[' per open container
        Blanks();
        for (;;) {
            // A value.
            if (AtEnd())
                return false;
            const char c = m_text[m_pos];
            if (c == '{' || c == '[') {
                ++m_pos;
                if (!(c == '{' ? handler.start_object() : handler.start_array()))
                    return false;
                open.push_back(c);
                Blanks();
                if (!AtEnd() && m_text[m_pos] == (c == '{' ? '}' : ']')) {
                    ++m_pos;
                    open.pop_back();
                    if (!(c == '{' ? handler.end_object() : handler.end_array()))
                        return false;
                } else {
                    if (c == '{' && !Member(handler))
                        return false;
                    continue;
                }
            } else if (c == '"') {
                std::string_view read;
                if (!String(read) || !handler.string(read))
                    return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                if (!Number(handler))
                    return false;
            } else if (!Literal(handler)) {
                return false;
            }
            // What follows a value: a separator, the ends of containers, or the document's end.
            for (;;) {
                Blanks();
                if (open.empty())
                    return AtEnd();
                if (AtEnd())
                    return false;
                const char next = m_text[m_pos++];
                if (next == ',') {
                    Blanks();
                    if (open.back() == '{' && !Member(handler))
                        return false;
                    break;
                }
                if (next != (open.back() == '{' ? '}' : ']'))
                    return false;
                open.pop_back();
                if (!(next == '}' ? handler.end_object() : handler.end_array()))
                    return false;
            }
        }
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }

    void Blanks()
    {
        while (!AtEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
            ++m_pos;
    }

    // A member's name and its ':', up to its value.
    template <typename Handler_t>
    bool Member(Handler_t& handler)
    {
        std::string_view name;
        if (AtEnd() || m_text[m_pos] != '"' || !String(name) || !handler.key(name))
            return false;
        Blanks();
        if (AtEnd() || m_text[m_pos] != ':')
            return false;
        ++m_pos;
        Blanks();
        return true;
    }

    template <typename Handler_t>
    bool Literal(Handler_t& handler)
    {
        for (const char* word : {"true", "false", "null"}) {
            if (m_text.substr(m_pos, std::strlen(word)) == word) {
                m_pos += std::strlen(word);
                return word[0] == 'n' ? handler.null() : handler.boolean(word[0] == 't');
            }
        }
        return false;
    }

    // A number; an integer that fits 64 bits is given as one, any other number as not one.
    template <typename Handler_t>
    bool Number(Handler_t& handler)
    {
        const auto digit = [this] { return !AtEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; };
        const bool negative = m_text[m_pos] == '-';
        if (negative)
            ++m_pos;
        if (!digit())
            return false;
        uint64_t magnitude = 0;
        bool fits = true;
        if (m_text[m_pos] == '0') {
            ++m_pos;
        } else {
            while (digit()) {
                const uint64_t d = static_cast<uint64_t>(m_text[m_pos++] - '0');
                fits = fits && magnitude <= (UINT64_MAX - d) / 10;
                magnitude = magnitude * 10 + d;
            }
        }
        // A fraction or an exponent: one digit at least.
        const auto digits = [&] {
            const size_t first = m_pos;
            while (digit())
                ++m_pos;
            return m_pos > first;
        };
        bool integer = true;
        if (!AtEnd() && m_text[m_pos] == '.') {
            ++m_pos;
            if (!digits())
                return false;
            integer = false;
        }
        if (!AtEnd() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (!AtEnd() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (!digits())
                return false;
            integer = false;
        }
        const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX);
        if (!integer || !fits || magnitude > limit)
            return handler.number(false, 0);
        return handler.number(true, negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude));
    }

    // The length of the well-formed UTF-8 character at `at` (a lead byte of 0x80 or more), 0
    // when it is not one.
    size_t Utf8Character(size_t at) const
    {
        const auto byte = [this](size_t i) { return i < m_text.size() ? static_cast<unsigned char>(m_text[i]) : 0u; };
        const auto within = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
        const unsigned lead = byte(at);
        if (within(lead, 0xC2, 0xDF))
            return within(byte(at + 1), 0x80, 0xBF) ? 2 : 0;
        if (within(lead, 0xE0, 0xEF)) {
            const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
            return within(byte(at + 1), low, high) && within(byte(at + 2), 0x80, 0xBF) ? 3 : 0;
        }
        if (within(lead, 0xF0, 0xF4)) {
            const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
            return within(byte(at + 1), low, high) && within(byte(at + 2), 0x80, 0xBF) &&
                           within(byte(at + 3), 0x80, 0xBF)
                       ? 4
                       : 0;
        }
        return 0;
    }

    int32_t Hex4()
    {
        if (m_pos + 4 > m_text.size())
            return -1;
        int32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            const char c = m_text[m_pos + i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return -1;
            value = value * 16 + digit;
        }
        m_pos += 4;
        return value;
    }

    // The text of the string at its '"'.
    bool String(std::string_view& read)
    {
        const size_t start = ++m_pos;
        std::string* decoded = nullptr;  // once an escape is met
        size_t run = start;              // start of the characters not yet in `decoded`
        for (;;) {
            if (AtEnd())
                return false;
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                if (decoded == nullptr) {
                    read = m_text.substr(start, m_pos - start);
                } else {
                    decoded->append(m_text.substr(run, m_pos - run));
                    read = *decoded;
                }
                ++m_pos;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                const size_t length = Utf8Character(m_pos);
                if (length == 0)
                    return false;
                m_pos += length;
                continue;
            }
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            if (decoded == nullptr)
                decoded = &m_decoded.emplace_back();
            decoded->append(m_text.substr(run, m_pos - run));
            if (++m_pos >= m_text.size())
                return false;
            const char escaped = m_text[m_pos++];
            switch (escaped) {
                case '"': *decoded += '"'; break;
                case '\\': *decoded += '\\'; break;
                case '/': *decoded += '/'; break;
                case 'b': *decoded += '\b'; break;
                case 'f': *decoded += '\f'; break;
                case 'n': *decoded += '\n'; break;
                case 'r': *decoded += '\r'; break;
                case 't': *decoded += '\t'; break;
                case 'u': {
                    int32_t code = Hex4();
                    if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF))
                        return false;
                    if (code >= 0xD800 && code <= 0xDBFF) {
                        // Only as the first of a pair.
                        if (m_text.substr(m_pos, 2) != "\\u")
                            return false;
                        m_pos += 2;
                        const int32_t low = Hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    CodePage::AppendUtf8(static_cast<char32_t>(code), *decoded);
                    break;
                }
                default: return false;
            }
            run = m_pos;
        }
    }

    std::string_view m_text;
    size_t m_pos = 0;
    std::deque<std::string>& m_decoded;
};

// A value as the streamed reading keeps it: a text (UTF-8), or anything else (which no text
// getter accepts).
struct StreamedValue_t {
    bool isText = false;
    std::string_view utf8;
};

// A run of StreamedDocument_t::values.
struct StreamedRange_t {
    size_t begin = 0, count = 0;
};

struct StreamedIdentity_t {
    int64_t bv = 0, cid = 0, ceid = 0;
    unsigned seen = 0;  // one bit per number
};

struct StreamedRow_t {
    StreamedIdentity_t identity;
    bool hasIdentity = false;
    // The value arrays the row's section reads: "fields" or "original_values" first,
    // "new_values" second.
    StreamedRange_t values[2];
    unsigned seen = 0;  // one bit per array
};

struct StreamedField_t {
    std::string_view name;
    int64_t type = 0;
    unsigned seen = 0;
};

struct StreamedDescription_t {
    std::string_view name;
    std::vector<StreamedField_t> fields;
    unsigned seen = 0;
};

struct StreamedChange_t {
    std::vector<StreamedRow_t> rows[3];  // added, suppressed, modified
    unsigned seen = 0;
};

// What the texts point into: the document, or `decoded`.
struct StreamedDocument_t {
    std::vector<StreamedDescription_t> descriptions;
    std::vector<StreamedChange_t> changes;
    // The items of every value array, in the document's order.
    std::vector<StreamedValue_t> values;
    std::deque<std::string> decoded;
    bool hasAdditionalSql = false, additionalSqlEmptyText = false;
    unsigned seen = 0;
};

// The handler of the scanner's events: a stack of what each open container is, and what the
// next value is to be. Returning false stops the reading (the document is not one to take).
class StreamedReader {
public:
    explicit StreamedReader(StreamedDocument_t& document) : m_document(document) {}

    bool null() { return Scalar(); }
    bool boolean(bool) { return Scalar(); }

    bool string(std::string_view text)
    {
        if (m_skipping > 0)
            return true;
        switch (m_next) {
            case SKIP: return Scalar();
            case TABLE_NAME: m_document.descriptions.back().name = text; break;
            case FIELD_NAME: m_document.descriptions.back().fields.back().name = text; break;
            case VALUE: m_document.values.push_back(StreamedValue_t{true, text}); return true;  // the array goes on
            case ADDITIONAL_SQL: m_document.additionalSqlEmptyText = text.empty(); break;
            default: return false;
        }
        m_next = NONE;
        return true;
    }

    bool start_object() { return Open(true); }
    bool start_array() { return Open(false); }
    bool end_object() { return End(); }
    bool end_array() { return End(); }

    bool key(std::string_view name)
    {
        if (m_skipping > 0)
            return true;
        if (m_stack.empty())
            return false;
        // Every member read is read once: a second one would be the reader's to settle.
        const auto once = [&](unsigned& seen, unsigned bit, Expected_t next) {
            if ((seen & bit) != 0)
                return false;
            seen |= bit;
            m_next = next;
            return true;
        };
        m_next = SKIP;
        switch (m_stack.back()) {
            case IN_ROOT: {
                unsigned& seen = m_document.seen;
                if (name == "gui_description")
                    return once(seen, 1, DESCRIPTIONS);
                if (name == "gui_patch")
                    return once(seen, 2, CHANGES);
                if (name == "additional_sql") {
                    m_document.hasAdditionalSql = true;
                    return once(seen, 4, ADDITIONAL_SQL);
                }
                return true;
            }
            case IN_DESCRIPTION: {
                unsigned& seen = m_document.descriptions.back().seen;
                if (name == "name")
                    return once(seen, 1, TABLE_NAME);
                if (name == "fields")
                    return once(seen, 2, FIELDS);
                return true;
            }
            case IN_FIELD: {
                unsigned& seen = m_document.descriptions.back().fields.back().seen;
                if (name == "name")
                    return once(seen, 1, FIELD_NAME);
                if (name == "type")
                    return once(seen, 2, FIELD_TYPE);
                return true;
            }
            case IN_CHANGE: {
                StreamedChange_t& change = m_document.changes.back();
                static const char* const sections[3] = {"added_entries", "suppressed_entries", "modified_entries"};
                for (unsigned section = 0; section < 3; ++section) {
                    if (name == sections[section]) {
                        m_rows = &change.rows[section];
                        m_section = section;
                        return once(change.seen, 1u << section, ROWS);
                    }
                }
                return true;
            }
            case IN_ROW: {
                StreamedRow_t& row = m_rows->back();
                if (name == "foreign_key") {
                    row.hasIdentity = true;
                    return once(row.seen, 4, IDENTITY);
                }
                // The arrays each section reads (ReadTree's order of keys).
                const char* first = m_section == 0 ? "fields" : "original_values";
                if (name == first) {
                    m_range = &row.values[0];
                    return once(row.seen, 1, VALUES);
                }
                if (m_section == 2 && name == "new_values") {
                    m_range = &row.values[1];
                    return once(row.seen, 2, VALUES);
                }
                return true;
            }
            case IN_IDENTITY: {
                static const char* const parts[3] = {"BV", "CID", "CEID"};
                for (unsigned part = 0; part < 3; ++part) {
                    if (name == parts[part]) {
                        m_part = part;
                        return once(m_rows->back().identity.seen, 1u << part, IDENTITY_NUMBER);
                    }
                }
                return true;
            }
            default:
                return false;
        }
    }

    // Only integers are taken where numbers are read; the rest goes to the reader.
    bool number(bool integer, int64_t value)
    {
        if (m_skipping > 0 || m_next == SKIP || m_next == VALUE || m_next == ADDITIONAL_SQL)
            return Scalar();
        if (!integer)
            return false;
        if (m_next == FIELD_TYPE) {
            if (value < INT32_MIN || value > INT32_MAX)
                return false;
            m_document.descriptions.back().fields.back().type = value;
        } else if (m_next == IDENTITY_NUMBER) {
            // The entry id is read as 32 bits.
            if (m_part == 2 && (value < INT32_MIN || value > INT32_MAX))
                return false;
            StreamedIdentity_t& identity = m_rows->back().identity;
            (m_part == 0 ? identity.bv : m_part == 1 ? identity.cid : identity.ceid) = value;
        } else {
            return false;
        }
        m_next = NONE;
        return true;
    }

private:
    // What the next value is to be.
    enum Expected_t {
        NONE, SKIP, ROOT, DESCRIPTIONS, DESCRIPTION, TABLE_NAME, FIELDS, FIELD, FIELD_NAME, FIELD_TYPE, CHANGES,
        CHANGE, ROWS, ROW, IDENTITY, IDENTITY_NUMBER, VALUES, VALUE, ADDITIONAL_SQL
    };
    // What an open container is; NOT_TAKEN for a container where none is read.
    enum Context_t {
        IN_ROOT, IN_DESCRIPTIONS, IN_DESCRIPTION, IN_FIELDS, IN_FIELD, IN_CHANGES, IN_CHANGE, IN_ROWS, IN_ROW,
        IN_IDENTITY, IN_VALUES, NOT_TAKEN
    };
    // Far below the depth at which the JSON reader stops reading; the patch's shape is 6 deep.
    static constexpr int kMaxDepth = 64;

    static Expected_t Item(Context_t array)
    {
        switch (array) {
            case IN_DESCRIPTIONS: return DESCRIPTION;
            case IN_FIELDS: return FIELD;
            case IN_CHANGES: return CHANGE;
            case IN_ROWS: return ROW;
            case IN_VALUES: return VALUE;
            default: return NONE;
        }
    }

    // What an object opened where `next` is expected is.
    Context_t ObjectFor(Expected_t next)
    {
        switch (next) {
            case ROOT: return IN_ROOT;
            case DESCRIPTION: m_document.descriptions.emplace_back(); return IN_DESCRIPTION;
            case FIELD: m_document.descriptions.back().fields.emplace_back(); return IN_FIELD;
            case CHANGE: m_document.changes.emplace_back(); return IN_CHANGE;
            case ROW: m_rows->emplace_back(); return IN_ROW;
            case IDENTITY: return IN_IDENTITY;
            default: return NOT_TAKEN;
        }
    }

    // What an array opened where `next` is expected is.
    Context_t ArrayFor(Expected_t next)
    {
        switch (next) {
            case DESCRIPTIONS: return IN_DESCRIPTIONS;
            case FIELDS: return IN_FIELDS;
            case CHANGES: return IN_CHANGES;
            case ROWS: return IN_ROWS;
            case VALUES: m_range->begin = m_document.values.size(); return IN_VALUES;
            default: return NOT_TAKEN;
        }
    }

    // An object or an array begins.
    bool Open(bool object)
    {
        if (++m_depth > kMaxDepth)
            return false;
        if (m_skipping > 0 || m_next == SKIP || m_next == ADDITIONAL_SQL)
            return Skip();
        if (m_next == VALUE) {
            m_document.values.emplace_back();
            return Skip();
        }
        const Context_t opened = object ? ObjectFor(m_next) : ArrayFor(m_next);
        if (opened == NOT_TAKEN)
            return false;
        m_stack.push_back(opened);
        m_next = object ? NONE : Item(opened);
        return true;
    }

    // A container whose content nothing reads.
    bool Skip()
    {
        ++m_skipping;
        return true;
    }

    bool End()
    {
        --m_depth;
        if (m_skipping > 0) {
            if (--m_skipping == 0)
                AfterValue();
            return true;
        }
        if (m_stack.empty())
            return false;
        if (m_stack.back() == IN_VALUES)
            m_range->count = m_document.values.size() - m_range->begin;
        m_stack.pop_back();
        AfterValue();
        return true;
    }

    // The value just read ends: the next one is the enclosing array's item, or a member.
    void AfterValue() { m_next = m_stack.empty() ? NONE : Item(m_stack.back()); }

    bool Scalar()
    {
        if (m_skipping > 0)
            return true;
        if (m_next == SKIP || m_next == ADDITIONAL_SQL) {
            AfterValue();
            return true;
        }
        if (m_next == VALUE) {
            m_document.values.emplace_back();
            return true;
        }
        return false;
    }

    StreamedDocument_t& m_document;
    std::vector<Context_t> m_stack;
    Expected_t m_next = ROOT;
    int m_depth = 0;
    int m_skipping = 0;
    std::vector<StreamedRow_t>* m_rows = nullptr;
    StreamedRange_t* m_range = nullptr;
    unsigned m_section = 0;
    unsigned m_part = 0;
};

// A text's bytes as the JSON reader's text getter gives them: UTF-8 to the 8-bit code page
// (none when a character is not in it), up to the first zero byte.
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

// The values of one array for `fields`, as Values converts them; false when a value the fields
// read is missing or no text.
bool StreamedValues(const std::vector<Field_t>& fields, const StreamedDocument_t& document, const StreamedRange_t& range,
                    const LiteralErrors_t& errors, std::vector<Value_t>& converted)
{
    if (range.count < fields.size())
        return false;
    converted.reserve(fields.size());
    std::string scratch;
    for (size_t k = 0; k < fields.size(); ++k) {
        const StreamedValue_t& value = document.values[range.begin + k];
        if (!value.isText)
            return false;
        if (fields[k].kind == 0) {
            // A text is its bytes: no conversion to go through.
            const std::string_view bytes = CodePageBytes(value.utf8, scratch);
            converted.emplace_back().bytes = bytes;
        } else {
            converted.push_back(Convert(fields[k], CodePageText(value.utf8), errors, nullptr));
        }
    }
    return true;
}

// The tables of `document` when the streamed reading takes it; false (the tables half made)
// when the tree reading must decide.
bool ReadStreamed(const MyString& document, std::vector<ConfigurationPatch::Table_t>& tables)
{
    using Table_t = ConfigurationPatch::Table_t;
    const std::string_view text(document.GetCString(), document.Size());
    // The reader takes text that is not UTF-8 as Windows-1252: that is its to read.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (text.empty() || (!ascii && wxConvUTF8.ToWChar(nullptr, 0, text.data(), text.size()) == wxCONV_FAILED))
        return false;
    StreamedDocument_t read;
    StreamedReader reader(read);
    if (!StrictJsonScanner(text, read.decoded).Scan(reader))
        return false;
    // What the tree reading reads and refuses: a missing member, a text the checks refuse.
    if ((read.seen & 3) != 3 || read.changes.size() < read.descriptions.size())
        return false;
    if (read.hasAdditionalSql && !read.additionalSqlEmptyText)
        return false;
    try {
        tables.reserve(read.descriptions.size());
        for (size_t i = 0; i < read.descriptions.size(); ++i) {
            const StreamedDescription_t& description = read.descriptions[i];
            const StreamedChange_t& change = read.changes[i];
            if (description.seen != 3 || change.seen != 7)
                return false;
            Table_t table;
            table.name = CodePageText(description.name);
            if (!ConfigurationPatch::IsPatchableTable(table.name))
                return false;
            table.quoted = QuotedIdentifier(table.name);
            std::set<std::string> named;
            for (const StreamedField_t& field : description.fields) {
                const MyString name = CodePageText(field.name);
                if (field.seen != 3 || !ConfigurationPatch::IsPatchableColumn(table.name, name) ||
                    !named.insert(name.GetCString()).second)
                    return false;
                table.fields.push_back(Field_t{QuotedIdentifier(name), static_cast<int32_t>(field.type)});
            }
            const std::vector<Field_t>& fields = table.fields;
            const bool isSizer = table.name == MyString("ConfigurableWindowGUISizer");
            for (unsigned section = 0; section < 3; ++section) {
                std::vector<Row_t>& rows = section == 0 ? table.added : section == 1 ? table.deleted : table.changed;
                rows.reserve(change.rows[section].size());
                const unsigned arrays = section == 2 ? 3 : 1;
                for (const StreamedRow_t& entry : change.rows[section]) {
                    if (!entry.hasIdentity || entry.identity.seen != 7 || (entry.seen & arrays) != arrays)
                        return false;
                    Row_t row;
                    row.backupVersion = entry.identity.bv;
                    row.clientUniqueId = entry.identity.cid;
                    row.clientEntryId = entry.identity.ceid;
                    if (section == 0) {
                        if (isSizer && row.backupVersion == -1 && row.clientUniqueId == -1 && row.clientEntryId == -1)
                            return false;
                        const StreamedRange_t& values = entry.values[0];
                        if (values.count < fields.size())
                            return false;
                        for (size_t k = 0; k < fields.size(); ++k) {
                            if (!read.values[values.begin + k].isText)
                                return false;
                        }
                        row.identity = IdentityCondition(row);
                        row.values = InsertedValues(fields, [&](uint32_t k) {
                            return CodePageText(read.values[values.begin + k].utf8);
                        });
                    } else if (!StreamedValues(fields, read, entry.values[0], kCheckErrors, row.expected) ||
                               (section == 2 && !StreamedValues(fields, read, entry.values[1], kUpdateErrors, row.written))) {
                        return false;
                    }
                    rows.push_back(std::move(row));
                }
            }
            tables.push_back(std::move(table));
        }
    } catch (...) {
        // A value the conversion refuses: the tree reading refuses the patch with its message.
        return false;
    }
    return true;
}

// The document through the shared JSON reader, checked as the constructor promises: every
// refusal of a patch is raised here.
void ReadTree(const MyString& document, std::vector<ConfigurationPatch::Table_t>& m_tables)
{
    using Table_t = ConfigurationPatch::Table_t;
    const JSON::Element root = JSON::Element::Decode(document, false);
    const JSON::Element descriptions = root.GetObjectEntry(Keys().guiDescription);
    const JSON::Element changes = root.GetObjectEntry(Keys().guiPatch);
    const uint32_t tableCount = descriptions.GetArraySize();
    m_tables.reserve(tableCount);
    for (uint32_t i = 0; i < tableCount; ++i) {
        const JSON::Element description = descriptions.GetArrayEntry(i);
        const JSON::Element change = changes.GetArrayEntry(i);
        Table_t table;
        table.name = description.GetObjectEntry(Keys().name).GetString();
        if (!ConfigurationPatch::IsPatchableTable(table.name))
            RefusePatch(MyString("Table not allowed in a patch : %s", table.name.GetCString()));
        table.quoted = QuotedIdentifier(table.name);

        std::vector<Field_t>& fields = table.fields;
        const JSON::Element fieldList = description.GetObjectEntry(Keys().fields);
        const uint32_t fieldCount = fieldList.GetArraySize();
        std::set<std::string> named;
        for (uint32_t k = 0; k < fieldCount; ++k) {
            const JSON::Element field = fieldList.GetArrayEntry(k);
            const MyString name = field.GetObjectEntry(Keys().name).GetString();
            if (!ConfigurationPatch::IsPatchableColumn(table.name, name))
                RefusePatch(MyString("Column not allowed in a patch : %s.%s", table.name.GetCString(), name.GetCString()));
            // The same column twice would make the INSERT fail half-way through the patch.
            if (!named.insert(name.GetCString()).second)
                RefusePatch(MyString("Column named twice in a patch : %s.%s", table.name.GetCString(), name.GetCString()));
            fields.push_back(Field_t{QuotedIdentifier(name), field.GetObjectEntry(Keys().type).GetInt32()});
        }

        const JSON::Element added = change.GetObjectEntry(Keys().added);
        const uint32_t addedCount = added.GetArraySize();
        table.added.reserve(addedCount);
        for (uint32_t r = 0; r < addedCount; ++r) {
            const JSON::Element entry = added.GetArrayEntry(r);
            Row_t row = ReadIdentity(entry, true);
            // Child rows name the top level by this identity as their parent sizer: a sizer
            // holding it would hold itself.
            if (table.name == MyString("ConfigurableWindowGUISizer") && row.backupVersion == -1 &&
                row.clientUniqueId == -1 && row.clientEntryId == -1)
                RefusePatch(MyString("Identity not allowed in a patch : %s -1.-1.-1", table.name.GetCString()));
            const JSON::Element values = entry.GetObjectEntry(Keys().fields);
            row.values = InsertedValues(fields, [&values](uint32_t k) { return values.GetArrayEntry(k).GetString(); });
            table.added.push_back(std::move(row));
        }

        const JSON::Element deleted = change.GetObjectEntry(Keys().suppressed);
        const uint32_t deletedCount = deleted.GetArraySize();
        table.deleted.reserve(deletedCount);
        for (uint32_t r = 0; r < deletedCount; ++r) {
            const JSON::Element entry = deleted.GetArrayEntry(r);
            Row_t row = ReadIdentity(entry, false);
            row.expected = Values(fields, entry.GetObjectEntry(Keys().original), kCheckErrors);
            table.deleted.push_back(std::move(row));
        }

        const JSON::Element changed = change.GetObjectEntry(Keys().modified);
        const uint32_t changedCount = changed.GetArraySize();
        table.changed.reserve(changedCount);
        for (uint32_t r = 0; r < changedCount; ++r) {
            const JSON::Element entry = changed.GetArrayEntry(r);
            Row_t row = ReadIdentity(entry, false);
            row.expected = Values(fields, entry.GetObjectEntry(Keys().original), kCheckErrors);
            row.written = Values(fields, entry.GetObjectEntry(Keys().written), kUpdateErrors);
            table.changed.push_back(std::move(row));
        }
        m_tables.push_back(std::move(table));
    }
    if (root.HasObjectEntry(Keys().additionalSql) && !root.GetObjectEntry(Keys().additionalSql).GetString().IsEmpty())
        RefusePatch("Additional script is currently not supported on client side !!!");
}

}  // namespace

ConfigurationPatch::ConfigurationPatch(SQLiteDataBase& database, const MyString& document, int32_t version)
    : m_database(database), m_version(version)
{
    // The usual document is read in one pass into the rows; anything else, every document to
    // refuse among them, goes through the JSON reader, whose reading is the reference.
    if (!ReadStreamed(document, m_tables)) {
        m_tables.clear();
        ReadTree(document, m_tables);
    }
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
