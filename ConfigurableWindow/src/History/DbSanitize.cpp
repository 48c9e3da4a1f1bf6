#include "ConfigurableWindow/src/History/DbSanitize.h"

#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <optional>

#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/Facades/FieldBanks.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"

using ConfigurableWindow::SubTableId;
using ConfigurableWindow::TableId;

namespace {

const char* const kTextBank = FieldBanks::Text::kTable;

using Rows_t = MyArray<MyArray<DataBase::result_t>>;

// A cell's text as a whole decimal number of type T; nothing for any other text (NULL, blanks,
// a sign alone, digits past T's range, anything after the digits). Only such numbers reach
// the statements and the facades.
template <class T>
std::optional<T> ReadInteger(const MyString& text)
{
    const char* begin = text.GetCString();
    const char* end = begin + std::strlen(begin);
    T value{};
    const std::from_chars_result read = std::from_chars(begin, end, value);
    if (read.ec != std::errc() || read.ptr != end || begin == end)
        return std::nullopt;
    return value;
}

// A record's synchronised identity as three cells read from the database: backup version and
// client unique id are 64-bit, the client entry id 32-bit.
struct Identity_t {
    int64_t backupVersion;
    int64_t clientUniqueId;
    int32_t clientEntryId;
};

std::optional<Identity_t> ReadIdentity(const MyArray<DataBase::result_t>& row, uint32_t first)
{
    const std::optional<int64_t> backupVersion = ReadInteger<int64_t>(row.GetElement(first).value);
    const std::optional<int64_t> clientUniqueId = ReadInteger<int64_t>(row.GetElement(first + 1).value);
    const std::optional<int32_t> clientEntryId = ReadInteger<int32_t>(row.GetElement(first + 2).value);
    if (!backupVersion || !clientUniqueId || !clientEntryId)
        return std::nullopt;
    return Identity_t{*backupVersion, *clientUniqueId, *clientEntryId};
}

const char* Cell(const MyArray<DataBase::result_t>& row, uint32_t column)
{
    return row.GetElement(column).value.GetCString();
}

// What the report says of a fault that is left alone because an identity is not a number.
const char* const kNotCorrected = "      ==> Invalid ID, not corrected\n";

// The identity in the first three cells of a faulty record's row, when the bank repairs and
// the identity is one of numbers; the report says which ("==> Correct" or why not).
std::optional<Identity_t> StartRepair(bool repairs, const MyArray<DataBase::result_t>& row, MyString& report)
{
    if (!repairs)
        return std::nullopt;
    const std::optional<Identity_t> identity = ReadIdentity(row, 0);
    report.Append("%s", identity ? "      ==> Correct\n" : kNotCorrected);
    return identity;
}

// The sub-tables of bank `Bank` (a FieldBanks bank) of a table type: writable 0 .. count-1,
// then read-only -1 .. -count; both counts are read again after each sub-table.
template <class Bank>
void SanitizeBank(const ConfigurableWindowTableTypeAccess& tableType, bool& errors, MyString& report,
                  const MyString& typeName, const TableId& tableId)
{
    const MyString bankTableName(Bank::kTable);
    for (int32_t s = 0; s < Bank::Writable(tableType).Val(); ++s)
        SanitizeSubTable<typename Bank::Facade>(bankTableName, errors, report, typeName, tableId, SubTableId::From(s));
    for (int32_t i = 0; i < Bank::ReadOnly(tableType).Val(); ++i)
        SanitizeSubTable<typename Bank::Facade>(bankTableName, errors, report, typeName, tableId,
                                                SubTableId::From(-1 - i));
}

}  // namespace

bool ShallSanitize(const MyString& bankTableName, const TableId& tableId, const SubTableId& subTableId)
{
    return bankTableName == kTextBank && tableId == TableId::From(-1025) && subTableId == SubTableId::From(-2);
}

template <class Facade>
void SanitizeSubTable(const MyString& bankTableName, bool& errors, MyString& report, const MyString& typeName,
                      const TableId& tableId, const SubTableId& subTableId)
{
    if (!ShallSanitize(bankTableName, tableId, subTableId))
        return;
    DataBase& database = ConfigurableWindowTableTypeAccess::GetDatabase();
    const bool repairs = bankTableName == kTextBank;
    const char* const name = bankTableName.GetCString();

    // Live records of the table without a live row in the sub-table.
    const Rows_t missing = database.Execute(MyString(
        "SELECT DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId FROM ConfigurableWindowTableData as "
        "t1 WHERE TableId=%" PRId32 " AND DbSyncLocallyDeleted=0 AND    (SELECT COUNT(entry_id) FROM %s as t2 WHERE "
        "(t2.SubTableId=%" PRId32 ") AND (t2.DbSyncLocallyDeleted==0) AND (t2.TableDataID_BV==t1.DbSyncFKBackupVersion) "
        "AND (t2.TableDataID_CID==t1.DbSyncFKClientUniqueId) AND (t2.TableDataID_CEID==t1.DbSyncFKClientEntryId)) == 0",
        tableId.Val(), name, subTableId.Val()));
    for (uint32_t r = 0; r < missing.GetSize(); ++r) {
        const MyArray<DataBase::result_t>& row = missing.GetElement(r);
        errors = true;
        report.Append("   - no %s in table %s (ID %s-%s-%s)\n", name, typeName.GetCString(), Cell(row, 0), Cell(row, 1),
                      Cell(row, 2));
        const std::optional<Identity_t> identity = StartRepair(repairs, row, report);
        if (!identity)
            continue;
        Facade created(DbId(DbId::NEW_ID), false);
        created.SetTableDataID(
            DbId(false, 0, 0, identity->backupVersion, identity->clientUniqueId, identity->clientEntryId));
        created.SetTableId(tableId);
        created.SetSubTableId(subTableId);
        created.Save(true);
    }

    // Records with more than one live row in the sub-table.
    const Rows_t surplus = database.Execute(MyString(
        "SELECT TableDataID_BV, TableDataID_CID, TableDataID_CEID, total FROM (SELECT TableDataID_BV, TableDataID_CID, "
        "TableDataID_CEID, count(entry_id) as total FROM %s WHERE DbSyncLocallyDeleted=0 AND TableId=%" PRId32
        " AND SubTableId=%" PRId32 " GROUP BY TableDataID_BV, TableDataID_CID, TableDataID_CEID, SubTableId) WHERE total > 1",
        name, tableId.Val(), subTableId.Val()));
    for (uint32_t r = 0; r < surplus.GetSize(); ++r) {
        const MyArray<DataBase::result_t>& row = surplus.GetElement(r);
        errors = true;
        report.Append("   - %s %s in table %s (ID %s-%s-%s)\n", Cell(row, 3), name, typeName.GetCString(), Cell(row, 0),
                      Cell(row, 1), Cell(row, 2));
        const std::optional<Identity_t> identity = StartRepair(repairs, row, report);
        if (!identity)
            continue;
        // Every live row but the one with the highest synchronised identity, which stays: a row
        // already deleted is never the one kept.
        const Rows_t removed = database.Execute(MyString(
            "SELECT entry_id FROM %s WHERE TableDataID_BV=%" PRId64 " AND TableDataID_CID=%" PRId64
            " AND TableDataID_CEID=%" PRId32 " AND SubTableId=%" PRId32
            " AND DbSyncLocallyDeleted=0 ORDER BY DbSyncFKBackupVersion DESC, DbSyncFKClientUniqueId DESC, "
            "DbSyncFKClientEntryId DESC LIMIT 1000000 OFFSET 1",
            name, identity->backupVersion, identity->clientUniqueId, identity->clientEntryId, subTableId.Val()));
        for (uint32_t e = 0; e < removed.GetSize(); ++e) {
            const std::optional<int32_t> entryId = ReadInteger<int32_t>(removed.GetElement(e).GetElement(0).value);
            if (!entryId) {
                report.Append("%s", kNotCorrected);
                continue;
            }
            report.Append("          - suppress %" PRId32 "\n", *entryId);
            Facade row(DbId(*entryId), false);
            row.Remove();
        }
    }
}

template void SanitizeSubTable<FieldBanks::Text::Facade>(const MyString&, bool&, MyString&, const MyString&,
                                                         const TableId&, const SubTableId&);
template void SanitizeSubTable<FieldBanks::PhoneticText::Facade>(const MyString&, bool&, MyString&, const MyString&,
                                                                 const TableId&, const SubTableId&);
template void SanitizeSubTable<FieldBanks::Table::Facade>(const MyString&, bool&, MyString&, const MyString&,
                                                          const TableId&, const SubTableId&);
template void SanitizeSubTable<FieldBanks::Buffer::Facade>(const MyString&, bool&, MyString&, const MyString&,
                                                           const TableId&, const SubTableId&);

void DbSanitize()
{
    MyString report("%s", "Errors found :\n");
    bool errors = false;
    const auto tableTypes = ConfigurableWindowTableTypeAccess::GetAll();
    for (uint32_t t = 0; t < tableTypes.GetSize(); ++t) {
        const ConfigurableWindowTableTypeAccess tableType(tableTypes.GetElement(t).Id, false);
        const TableId tableId = tableType.GetTableId();
        const MyString typeName = tableType.GetName();
        SanitizeBank<FieldBanks::Text>(tableType, errors, report, typeName, tableId);
        SanitizeBank<FieldBanks::PhoneticText>(tableType, errors, report, typeName, tableId);
        SanitizeBank<FieldBanks::Table>(tableType, errors, report, typeName, tableId);
        SanitizeBank<FieldBanks::Buffer>(tableType, errors, report, typeName, tableId);
    }
    if (errors)
        Application::PublishWarning(nullptr, MyString("%s", "DbSanitize"), report);
}

void DbSanitizeAtStartUp()
{
    if (ConfigurationManager::KeyExists("General", "ENABLE_REMOTE") &&
        ConfigurationManager::ReadString("General", "ENABLE_REMOTE") == "1")
        return;
    DbSanitize();
}
