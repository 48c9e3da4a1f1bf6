// Package::PackNewApplication (see Package.h).
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoSchemaStatements.h"
#include "ConfigurableWindow/src/Plugins/Package.h"
#include "Utilities/MyException.h"
#include "Utilities/MyZipUtility.h"

namespace ConfigurableWindow {

namespace {

// The tables that hold a record's rows, each with its TableId column.
constexpr const char* kRecordTables[] = {
    "ConfigurableWindowTableDataText",  "ConfigurableWindowTableDataPhoneticText", "ConfigurableWindowTableDataTable",
    "ConfigurableWindowTableDataBuffer", "ConfigurableWindowTableData",
};

// Removes the files it names when the packing ends, however it ends.
class PackingFiles {
public:
    PackingFiles() = default;
    PackingFiles(const PackingFiles&) = delete;
    PackingFiles& operator=(const PackingFiles&) = delete;
    ~PackingFiles()
    {
        for (const MyFileSystemAccess::FileName_t& file : files) {
            try {
                MyFileSystemAccess::SuppressFile(file);
            } catch (const MyException&) {
                // Left in the private temporary folder, which is emptied later.
            }
        }
    }
    MyFileSystemAccess::FileName_t Add(const MyString& extension)
    {
        files.push_back(MyFileSystemAccess::GetTemporaryFileName(extension));
        return files.back();
    }

private:
    std::vector<MyFileSystemAccess::FileName_t> files;
};

MyString SqlText(const MyString& text)
{
    MyString quoted(text);
    quoted.Replace(MyString("'"), MyString("''"));
    return MyString("'%s'", quoted.GetCString());
}

std::string XmlAttribute(const MyString& value)
{
    const wxString text(value);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::string escaped;
    for (const char* c = utf8.data(); *c != '\0'; ++c) {
        switch (*c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\n': escaped += "&#10;"; break;
        case '\r': escaped += "&#13;"; break;
        case '\t': escaped += "&#9;"; break;
        default: escaped += *c;
        }
    }
    return escaped;
}

// The record filter of the packer, on a table with a TableId column.
MyString FilteredRecords()
{
    MyString filter("TableId >= 0");
    const MyArray<TableId> special = Package::GetSpecialFilteredTables();
    for (uint32_t i = 0; i < special.GetSize(); ++i)
        filter.Append(" OR TableId = %d", special.GetElement(i).Val());
    return filter;
}

void StripToConfiguration(SQLiteDataBase& copy)
{
    const MyString filter = FilteredRecords();
    MyString statements;
    // The relation rows first, while the records they name are still there to be matched.
    for (const char* end : {"Table1", "Table2"}) {
        statements.Append("DELETE FROM ConfigurableWindowRelationData WHERE EXISTS (SELECT 1 FROM "
                          "ConfigurableWindowTableData AS Record WHERE (%s) AND "
                          "Record.DbSyncFKBackupVersion = %s_BV AND Record.DbSyncFKClientUniqueId = %s_CID AND "
                          "Record.DbSyncFKClientEntryId = %s_CEID);\n",
                          filter.GetCString(), end, end, end);
    }
    for (const char* table : kRecordTables)
        statements.Append("DELETE FROM %s WHERE %s;\n", table, filter.GetCString());
    // A new application has the identity of one that never synchronised.
    statements.Append("DELETE FROM TulvoSyncInfo;\n");
    MyString timestamps;
    for (int i = 0; i < 22; ++i)
        timestamps.Append(", -1");
    const auto columns = copy.Execute(MyString("SELECT name FROM pragma_table_info('TulvoSyncInfo') ORDER BY cid"));
    MyString names;
    for (uint32_t i = 0; i < columns.GetSize(); ++i)
        names.Append("%s%s", i == 0 ? "" : ", ", columns.GetElement(i).GetElement(0).value.GetCString());
    statements.Append("INSERT INTO TulvoSyncInfo (%s) VALUES (1, '', 0, 0%s);\n", names.GetCString(),
                      timestamps.GetCString());
    SQLiteDataBase::TransactionHelper transaction(copy);
    copy.Execute(statements);
    transaction.CommitTransaction();
}

// One SQL literal per value, as the rows file of the packaged script writes them: texts that
// are not printable ASCII as the blob of their bytes cast to TEXT, so the script keeps the
// stored 8-bit bytes whatever reads it, and every statement stays on one line.
MyString LiteralOf(const MyString& column)
{
    return MyString("CASE WHEN typeof(\"%s\") = 'text' AND \"%s\" GLOB '*[^ -~]*' THEN 'CAST(X''' || hex(\"%s\") || "
                    "''' AS TEXT)' ELSE quote(\"%s\") END",
                    column.GetCString(), column.GetCString(), column.GetCString(), column.GetCString());
}

int AppendRow(void* rows, int count, char** cells, char**)
{
    if (count == 1 && cells[0] != nullptr) {
        *static_cast<std::string*>(rows) += cells[0];
        *static_cast<std::string*>(rows) += "\n";
    }
    return 0;
}

std::string RowsOf(SQLiteDataBase& copy)
{
    std::string rows;
    const auto tables =
        copy.Execute(MyString("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%%' "
                              "ORDER BY rowid"));
    for (uint32_t t = 0; t < tables.GetSize(); ++t) {
        const MyString table = tables.GetElement(t).GetElement(0).value;
        const auto columns = copy.Execute(MyString("SELECT name FROM pragma_table_info(%s) ORDER BY cid",
                                                   SqlText(table).GetCString()));
        MyString names;
        MyString values;
        for (uint32_t c = 0; c < columns.GetSize(); ++c) {
            const MyString column = columns.GetElement(c).GetElement(0).value;
            names.Append("%s%s", c == 0 ? "" : ", ", column.GetCString());
            values.Append("%s%s", c == 0 ? "" : " || ', ' || ", LiteralOf(column).GetCString());
        }
        const MyString select("SELECT %s || %s || ');' FROM \"%s\" ORDER BY rowid",
                              SqlText(MyString("INSERT INTO %s (%s) VALUES (", table.GetCString(), names.GetCString()))
                                  .GetCString(),
                              values.GetCString(), table.GetCString());
        copy.ExecuteCb(select, &AppendRow, &rows, true);
    }
    return rows;
}

Buffer BytesOf(const std::string& text)
{
    Buffer buffer(static_cast<uint32_t>(text.size() + 1));
    buffer.PushPod(static_cast<uint32_t>(text.size()), text.data());
    return buffer;
}

}  // namespace

void Package::PackNewApplication(const MyFileSystemAccess::FileName_t& archive, const MyString& name,
                                 const MyString& identifier)
{
    if (IsRemoteDatabase())
        throw MyException("Package", "PackNewApplication", "Only a local application can be packed");
    TulvoSynchronize::FlushAll();

    PackingFiles files;
    const MyFileSystemAccess::FileName_t copyFile = files.Add("db3");
    // VACUUM INTO wants a file that does not exist yet.
    MyFileSystemAccess::SuppressFile(copyFile);
    SQLiteDataBase& live = SQLiteDataBase::GetInstance(MyString("Tulvo"), SQLiteDataBase::AttachingInfo());
    live.Execute(MyString("VACUUM INTO %s", SqlText(MyFileSystemAccess::GetFullName(copyFile)).GetCString()));

    std::string script = TulvoSchemaScriptHead();
    {
        SQLiteDataBase copy(copyFile);
        StripToConfiguration(copy);
        script += RowsOf(copy);
    }
    const std::string information = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<application name=\"" +
                                    XmlAttribute(name) + "\" identifier=\"" + XmlAttribute(identifier) + "\"/>\n";

    const MyFileSystemAccess::FileName_t informationFile = files.Add("xml");
    const MyFileSystemAccess::FileName_t scriptFile = files.Add("sql");
    MyFileSystemAccess::SaveFile(BytesOf(information), informationFile);
    MyFileSystemAccess::SaveFile(BytesOf(script), scriptFile);
    MyZipUtility zip(archive, MyZipUtility::WriteMode);
    zip.AddToZip(MyString("%s", INFORMATION_ENTRY), informationFile);
    zip.AddToZip(MyString("%s", SCRIPT_ENTRY), scriptFile);
    zip.Close();
}

}  // namespace ConfigurableWindow
