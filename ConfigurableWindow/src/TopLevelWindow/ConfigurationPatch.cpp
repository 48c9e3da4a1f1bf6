#include "ConfigurableWindow/src/TopLevelWindow/ConfigurationPatch.h"

#include <cinttypes>
#include <map>
#include <set>
#include <string>

#include "ConfigurableWindow/src/Database/DataBase.h"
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

MyString Literal(const Field_t& field, const MyString& value, const LiteralErrors_t& errors)
{
    switch (field.kind) {
        case 0:
            return value.ToDbString(SQLITE_STATEMENT);
        case 1:
            return IsPlainDecimal(value) ? value : value.ToDbString(SQLITE_STATEMENT);
        case 2:
            return ByteaToBlobLiteral(value);
        case 3:
            if (value == "true")
                return MyString("%s", "1");
            if (value == "false")
                return MyString("%s", "0");
            RefusePatch("Unkwnon boolean value");
        default:
            RefusePatch(errors.badKind);
    }
}

// The values of `values` for `fields`, as literals, in the fields' order.
std::vector<MyString> Literals(const std::vector<Field_t>& fields, const JSON::Element& values,
                               const LiteralErrors_t& errors)
{
    std::vector<MyString> literals;
    literals.reserve(fields.size());
    for (uint32_t k = 0; k < fields.size(); ++k)
        literals.push_back(Literal(fields[k], values.GetArrayEntry(k).GetString(), errors));
    return literals;
}

const char* const kInsertedBookkeepingColumns =
    "DbSyncID, DbSyncInsertedBackupVersion, DbSyncInsertedClientUniqueId, DbSyncInsertedClientEntryId, "
    "DbSyncDeleted, DbSyncRemovedFromServer, DbSyncLastModifiedBackupVersion, DbSyncLastModifiedTimeStamp, "
    "DbSyncShallDelete, DbSyncLocallyDeleted, DbSyncLocallyModified";
const char* const kInsertedBookkeepingValues = "-1, -1, -1, -1, 0, 0, -1, -1, 0, 0, 1";

}  // namespace

struct ConfigurationPatch::Table_t {
    // What a deleted or changed row was found as.
    enum State_t { MISSING, AS_EXPECTED, MODIFIED };

    struct Row_t {
        int64_t backupVersion = 0;
        int64_t clientUniqueId = 0;
        int32_t clientEntryId = 0;
        // The identity condition of the statements.
        MyString identity;
        // Added rows: the values of the INSERT; changed rows: the SET list.
        MyString values;
        // Deleted and changed rows: the condition that the row holds the expected values.
        MyString check;
        // Confirmed by the user in the read-only pass.
        bool forced = false;

        MyString Line(const char* text) const
        {
            return MyString("<li>Entry %" PRId64 ".%" PRId64 ".%" PRId32 " : %s</li>", backupVersion, clientUniqueId,
                            clientEntryId, text);
        }
    };

    MyString name;
    MyString quoted;
    std::vector<Row_t> added, deleted, changed;

    // Whether one of the rows with the identity holds the expected values.
    State_t Find(DataBase& database, const Row_t& row) const
    {
        const auto rows = database.Execute(MyString("SELECT COUNT(*), IFNULL(MAX(%s), 0) FROM %s WHERE %s",
                                                    row.check.GetCString(), quoted.GetCString(),
                                                    row.identity.GetCString()));
        if (rows.GetSize() != 1 || rows.GetElement(0).GetSize() != 2)
            RefusePatch("Error in DB request");
        if (rows.GetElement(0).GetElement(0).value == "0")
            return MISSING;
        return rows.GetElement(0).GetElement(1).value == "1" ? AS_EXPECTED : MODIFIED;
    }

    MyString Question(const Row_t& row, const char* verb) const
    {
        return MyString("Entry %" PRId64 ".%" PRId64 ".%" PRId32 " of %s modified. %s anyway ?", row.backupVersion,
                        row.clientUniqueId, row.clientEntryId, name.GetCString(), verb);
    }
};

namespace {

using Row_t = ConfigurationPatch::Table_t::Row_t;

Row_t ReadIdentity(const JSON::Element& row)
{
    const JSON::Element key = row.GetObjectEntry("foreign_key");
    Row_t read;
    read.backupVersion = key.GetObjectEntry("BV").GetInt64();
    read.clientUniqueId = key.GetObjectEntry("CID").GetInt64();
    read.clientEntryId = key.GetObjectEntry("CEID").GetInt32();
    read.identity = MyString("DbSyncFKBackupVersion=%" PRId64 " AND DbSyncFKClientUniqueId=%" PRId64
                             " AND DbSyncFKClientEntryId=%" PRId32,
                             read.backupVersion, read.clientUniqueId, read.clientEntryId);
    return read;
}

// "c1"=v1 AND "c2"=v2 ...; "1" without fields.
MyString CheckCondition(const std::vector<Field_t>& fields, const JSON::Element& row)
{
    const std::vector<MyString> literals = Literals(fields, row.GetObjectEntry("original_values"), kCheckErrors);
    if (fields.empty())
        return MyString("%s", "1");
    MyString condition;
    for (uint32_t k = 0; k < fields.size(); ++k) {
        if (k > 0)
            condition << " AND ";
        condition << fields[k].quoted << "=" << literals[k];
    }
    return condition;
}

}  // namespace

ConfigurationPatch::ConfigurationPatch(DataBase& database, const MyString& document, int32_t version)
    : m_database(database), m_version(version)
{
    const JSON::Element root = JSON::Element::Decode(document, false);
    const JSON::Element descriptions = root.GetObjectEntry("gui_description");
    const JSON::Element changes = root.GetObjectEntry("gui_patch");
    const uint32_t tableCount = descriptions.GetArraySize();
    for (uint32_t i = 0; i < tableCount; ++i) {
        const JSON::Element description = descriptions.GetArrayEntry(i);
        const JSON::Element change = changes.GetArrayEntry(i);
        Table_t table;
        table.name = description.GetObjectEntry("name").GetString();
        if (!IsPatchableTable(table.name))
            RefusePatch(MyString("Table not allowed in a patch : %s", table.name.GetCString()));
        table.quoted = QuotedIdentifier(table.name);

        std::vector<Field_t> fields;
        const JSON::Element fieldList = description.GetObjectEntry("fields");
        const uint32_t fieldCount = fieldList.GetArraySize();
        std::set<std::string> named;
        for (uint32_t k = 0; k < fieldCount; ++k) {
            const JSON::Element field = fieldList.GetArrayEntry(k);
            const MyString name = field.GetObjectEntry("name").GetString();
            if (!IsPatchableColumn(table.name, name))
                RefusePatch(MyString("Column not allowed in a patch : %s.%s", table.name.GetCString(), name.GetCString()));
            // The same column twice would make the INSERT fail half-way through the patch.
            if (!named.insert(name.GetCString()).second)
                RefusePatch(MyString("Column named twice in a patch : %s.%s", table.name.GetCString(), name.GetCString()));
            fields.push_back(Field_t{QuotedIdentifier(name), field.GetObjectEntry("type").GetInt32()});
        }

        const JSON::Element added = change.GetObjectEntry("added_entries");
        const uint32_t addedCount = added.GetArraySize();
        for (uint32_t r = 0; r < addedCount; ++r) {
            const JSON::Element entry = added.GetArrayEntry(r);
            Row_t row = ReadIdentity(entry);
            const std::vector<MyString> literals = Literals(fields, entry.GetObjectEntry("fields"), kInsertErrors);
            MyString columns("%s", kInsertedBookkeepingColumns);
            MyString values("%s", kInsertedBookkeepingValues);
            for (uint32_t k = 0; k < fields.size(); ++k) {
                columns << ", " << fields[k].quoted;
                values << ", " << literals[k];
            }
            row.values = MyString("(%s) VALUES (%s)", columns.GetCString(), values.GetCString());
            table.added.push_back(std::move(row));
        }

        const JSON::Element deleted = change.GetObjectEntry("suppressed_entries");
        const uint32_t deletedCount = deleted.GetArraySize();
        for (uint32_t r = 0; r < deletedCount; ++r) {
            const JSON::Element entry = deleted.GetArrayEntry(r);
            Row_t row = ReadIdentity(entry);
            row.check = CheckCondition(fields, entry);
            table.deleted.push_back(std::move(row));
        }

        const JSON::Element changed = change.GetObjectEntry("modified_entries");
        const uint32_t changedCount = changed.GetArraySize();
        for (uint32_t r = 0; r < changedCount; ++r) {
            const JSON::Element entry = changed.GetArrayEntry(r);
            Row_t row = ReadIdentity(entry);
            row.check = CheckCondition(fields, entry);
            const std::vector<MyString> literals = Literals(fields, entry.GetObjectEntry("new_values"), kUpdateErrors);
            row.values = MyString("%s", "DbSyncLocallyModified=1");
            for (uint32_t k = 0; k < fields.size(); ++k)
                row.values << ", " << fields[k].quoted << "=" << literals[k];
            table.changed.push_back(std::move(row));
        }
        m_tables.push_back(std::move(table));
    }
    if (root.HasObjectEntry("additional_sql") && !root.GetObjectEntry("additional_sql").GetString().IsEmpty())
        RefusePatch("Additional script is currently not supported on client side !!!");
}

ConfigurationPatch::~ConfigurationPatch() = default;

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
    for (Table_t& table : m_tables) {
        for (Row_t& row : table.deleted)
            row.forced = table.Find(m_database, row) == Table_t::MODIFIED && confirm(table.Question(row, "Suppress"));
        for (Row_t& row : table.changed)
            row.forced = table.Find(m_database, row) == Table_t::MODIFIED && confirm(table.Question(row, "Patch"));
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
        } catch (const MyException& error) {
            MyException::Log("Menus", MyException::ERROR,
                             MyString("A failed patch could not be rolled back : %s", error.GetDescription().GetCString()));
        }
        throw;
    }
}

namespace {

// Sets `assignments` on the rows with the row's identity that hold the expected values; whether
// there was one.
bool ChangeIfExpected(DataBase& database, const char* quotedTable, const char* assignments, const Row_t& row)
{
    return database
               .Execute(MyString("UPDATE %s SET %s WHERE %s AND (%s) RETURNING entry_id", quotedTable, assignments,
                                 row.identity.GetCString(), row.check.GetCString()))
               .GetSize() > 0;
}

}  // namespace

ConfigurationPatch::Report_t ConfigurationPatch::ApplyInTransaction()
{
    Report_t report;
    report.html = TranslatedString("<p>Le patch a ete applique avec les limitations suivantes :</p><p><ul>");
    const auto note = [&report](const MyString& line, bool show) {
        report.html << line;
        report.show = report.show || show;
    };
    for (const Table_t& table : m_tables) {
        report.html.Append("<li>Table %s:<ul>", HtmlText(table.name).GetCString());
        const char* quoted = table.quoted.GetCString();
        for (const Row_t& row : table.added) {
            if (m_database.Execute(MyString("SELECT DbSyncID FROM %s WHERE %s", quoted, row.identity.GetCString())).GetSize() > 0) {
                note(row.Line("insertion refused because entry already exists"), true);
                continue;
            }
            m_database.Execute(MyString("INSERT INTO %s %s", quoted, row.values.GetCString()));
            // The row just inserted, whatever entry_id other rows have.
            const auto id = m_database.Execute("SELECT last_insert_rowid()");
            if (id.GetSize() != 1 || id.GetElement(0).GetSize() != 1)
                RefusePatch("Unable to retrieve ID of inserted element");
            m_database.Execute(MyString("UPDATE %s SET DbSyncFKBackupVersion=%" PRId64 ", DbSyncFKClientUniqueId=%" PRId64
                                        ", DbSyncFKClientEntryId=%" PRId32 " WHERE entry_id=%s",
                                        quoted, row.backupVersion, row.clientUniqueId, row.clientEntryId,
                                        id.GetElement(0).GetElement(0).value.GetCString()));
        }
        for (const Row_t& row : table.deleted) {
            // The usual case in one statement: the row is as the patch expects.
            if (ChangeIfExpected(m_database, quoted, "DbSyncShallDelete=1, DbSyncLocallyDeleted=1", row)) {
                note(row.Line("properly suppressed"), true);
                continue;
            }
            const Table_t::State_t state = table.Find(m_database, row);
            if (state == Table_t::MISSING) {
                note(row.Line("deletion refused because entry does not exist anymore"), true);
                continue;
            }
            if (state == Table_t::AS_EXPECTED) {
                note(row.Line("properly suppressed"), true);
            } else if (row.forced) {
                note(row.Line("entry was modified but suppression was forced by user"), true);
            } else {
                note(row.Line("deletion refused because entry was modified"), true);
                continue;
            }
            m_database.Execute(MyString("UPDATE %s SET DbSyncShallDelete=1, DbSyncLocallyDeleted=1 WHERE %s", quoted,
                                        row.identity.GetCString()));
        }
        for (const Row_t& row : table.changed) {
            if (ChangeIfExpected(m_database, quoted, row.values.GetCString(), row))
                continue;
            const Table_t::State_t state = table.Find(m_database, row);
            if (state == Table_t::MISSING) {
                note(row.Line("update refused because entry does not exist anymore"), true);
                continue;
            }
            if (state == Table_t::MODIFIED) {
                if (!row.forced) {
                    note(row.Line("update refused because entry was modified"), true);
                    continue;
                }
                note(row.Line("entry was modified but update was forced by user"), false);
            }
            m_database.Execute(MyString("UPDATE %s SET %s WHERE %s", quoted, row.values.GetCString(), row.identity.GetCString()));
        }
        report.html << "</ul></li>";
    }

    if (m_database.Execute("SELECT entry_id AS id, TextEntries_0 AS version FROM ConfigurableWindowTableDataText WHERE TableId=-1019")
            .GetSize() == 0) {
        m_database.Execute(MyString("INSERT INTO ConfigurableWindowTableDataText (%s, TableDataID_BV, TableDataID_CID, "
                                    "TableDataID_CEID, TableId, SubTableId, TextEntries_0, TextEntries_1, TextEntries_2, "
                                    "TextEntries_3, TextEntries_4, TextEntries_5, TextEntries_6, TextEntries_7, "
                                    "TextEntries_8, TextEntries_9) VALUES (%s, -1, -1, -1, -1019, 0, '1', '', '', '', '', "
                                    "'', '', '', '', '')",
                                    kInsertedBookkeepingColumns, kInsertedBookkeepingValues));
    }
    m_database.Execute(MyString("UPDATE ConfigurableWindowTableDataText SET TextEntries_0='%" PRId32
                                "', DbSyncLocallyModified=1 WHERE TableId=-1019",
                                m_version));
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
