// The packer on a real local cache made by the packaged script: the archive is unpacked and
// its script run into a new database, as a new application's first start does.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Plugins/Package.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyZipUtility.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace {

using ConfigurableWindow::Package;
using ConfigurableWindow::TableId;
namespace fs = std::filesystem;

MyFileSystemAccess::FileName_t FileOf(const fs::path& path)
{
    return MyFileSystemAccess::GetFileName(MyString("%s", path.c_str()));
}

// Records of a user table (1), of a component's table that is packed (-1023) and of a special
// table (-1020), with field values and relations between them.
class PackageTest : public FacadeTest {
protected:
    bool KeepsReadyMadeConfiguration() const override { return true; }

    void SetUp() override
    {
        FacadeTest::SetUp();
        Package::AddSpecialTableToFilteredTable(TableId::From(-1020));
        Run("INSERT INTO ConfigurableWindowTableType (TableId, Name, DisplayOrder, NbWritableTextTables, "
            "DbSyncFKBackupVersion, DbSyncFKClientUniqueId, DbSyncFKClientEntryId, DbSyncLocallyDeleted) "
            "VALUES (1, CAST(X'4DE9646563696E0A4C2765737427' AS TEXT), 1, 1, 7, 42, 10, 0)");
        Run("UPDATE ConfigurableWindowWindowEntry SET DisplayData = X'00FF0A27'");
        int record = 100;
        for (const int table : {1, 1, -1023, -1023, -1020}) {
            Run("INSERT INTO ConfigurableWindowTableData (entry_id, TableId, DbSyncFKBackupVersion, "
                "DbSyncFKClientUniqueId, DbSyncFKClientEntryId, DbSyncLocallyDeleted) VALUES (" +
                std::to_string(record) + ", " + std::to_string(table) + ", 7, 42, " + std::to_string(record) + ", 0)");
            Run("INSERT INTO ConfigurableWindowTableDataText (TableDataID_BV, TableDataID_CID, TableDataID_CEID, "
                "TableId, SubTableId, TextEntries_0, DbSyncLocallyDeleted) VALUES (7, 42, " + std::to_string(record) +
                ", " + std::to_string(table) + ", " + (table == 1 ? "0" : "-1") + ", 'record " +
                std::to_string(record) + "', 0)");
            ++record;
        }
        // 100-101 are the user's, 102-103 the scripts, 104 the special table's.
        for (const auto& [from, to] : std::vector<std::pair<int, int>>{{100, 101}, {100, 102}, {102, 103}, {103, 104}})
            Run("INSERT INTO ConfigurableWindowRelationData (RelationId, Table1_BV, Table1_CID, Table1_CEID, Table2_BV, "
                "Table2_CID, Table2_CEID, DbSyncLocallyDeleted) VALUES (5, 7, 42, " + std::to_string(from) + ", 7, 42, " +
                std::to_string(to) + ", 0)");
        archive = DataDir() / "Cabinet Neuf.zip";
    }
    void TearDown() override
    {
        UseRemoteDatabase = 0;
        FacadeTest::TearDown();
    }

    // The packed archive unpacked into a folder of its own.
    fs::path Unpack()
    {
        const fs::path folder = DataDir() / "unpacked";
        MyZipUtility::ExtractZipArchive(FileOf(archive), MyString("%s", folder.c_str()));
        return folder;
    }

    // A new database made by the packed script.
    std::unique_ptr<SQLiteDataBase> Created(const fs::path& folder)
    {
        const std::string script = ReadFileBytes(folder / "Tulvo.sql");
        EXPECT_FALSE(script.empty());
        std::unique_ptr<SQLiteDataBase> db(OpenFile(DataDir() / "New.db3"));
        db->BeginTransaction();
        db->Execute(MyString("%s", script.c_str()));
        db->CommitTransaction();
        return db;
    }

    fs::path archive;
};

TEST_F(PackageTest, TheArchiveHoldsTheConfigurationWithoutTheUsersRecords)
{
    // A change made through a facade reaches the package too.
    {
        ConfigurableWindowTableTypeAccess type;
        type.SetTableId(TableId::From(2));
        type.SetName(MyString("Lieu de vie"));
        type.Save(true);
    }
    const std::string liveRecords = One("SELECT count(*) FROM ConfigurableWindowTableData");
    Package::PackNewApplication(FileOf(archive), MyString("Cabinet Neuf"), MyString("12"));
    EXPECT_EQ(One("SELECT count(*) FROM ConfigurableWindowTableData"), liveRecords) << "the running database is kept";

    const fs::path folder = Unpack();
    EXPECT_EQ(ReadFileBytes(folder / "info.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<application name=\"Cabinet Neuf\" identifier=\"12\"/>\n");
    std::unique_ptr<SQLiteDataBase> created = Created(folder);
    SQLiteDataBase& db = *created;

    // The configuration, byte for byte: 8-bit texts with line ends and quotes, blobs with zeros.
    for (const char* table : {"ConfigurableWindowTableType", "ConfigurableWindowTableTypeText",
                              "ConfigurableWindowTableTypeTable", "ConfigurableWindowRelationType",
                              "ConfigurableWindowWindowType", "ConfigurableWindowWindowEntry",
                              "ConfigurableWindowGUISizer", "DbVersion"}) {
        const std::string all = std::string("SELECT * FROM ") + table + " ORDER BY entry_id";
        EXPECT_EQ(Rows(db, all.c_str()), Query(all)) << table;
    }
    const char* blobs = "SELECT hex(DisplayData) FROM ConfigurableWindowWindowEntry";
    EXPECT_EQ(Rows(db, blobs), Query(blobs));
    EXPECT_EQ(Value(db, blobs), "00FF0A27");
    EXPECT_EQ(Value(db, "SELECT hex(Name) FROM ConfigurableWindowTableType WHERE TableId = 1"),
              "4DE9646563696E0A4C2765737427");
    EXPECT_EQ(Value(db, "SELECT Name FROM ConfigurableWindowTableType WHERE TableId = 2"), "Lieu de vie");

    // Records of the user's and of the special tables are gone with their values and relations.
    EXPECT_EQ(Rows(db, "SELECT entry_id, TableId FROM ConfigurableWindowTableData ORDER BY entry_id"),
              (std::vector<std::vector<std::string>>{{"102", "-1023"}, {"103", "-1023"}}));
    EXPECT_EQ(Rows(db, "SELECT TableDataID_CEID, TextEntries_0 FROM ConfigurableWindowTableDataText ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"102", "record 102"}, {"103", "record 103"}}));
    EXPECT_EQ(Rows(db, "SELECT Table1_CEID, Table2_CEID FROM ConfigurableWindowRelationData"),
              (std::vector<std::vector<std::string>>{{"102", "103"}}));
    // A new application's identity, not this one's.
    EXPECT_EQ(Rows(db, "SELECT entry_id, quote(ApplicationName), BackupVersion, ClientUniqueId, "
                       "ConfigurableWindowTableTypeLastSyncModifiedTimestamp, "
                       "ConfigurableWindowTableLinkEntryLastSyncModifiedTimestamp FROM TulvoSyncInfo"),
              (std::vector<std::vector<std::string>>{{"1", "''", "0", "0", "-1", "-1"}}));
    EXPECT_EQ(Value(db, "PRAGMA integrity_check"), "ok");
}

TEST_F(PackageTest, AFailedPackingLeavesNoArchiveAndKeepsAnEarlierOne)
{
    // A folder that does not exist.
    EXPECT_THROW(Package::PackNewApplication(FileOf(DataDir() / "missing" / "x.zip"), MyString("A"), MyString("1")),
                 MyException);
    EXPECT_FALSE(fs::exists(DataDir() / "missing"));

    // Remote mode packs nothing and leaves the earlier archive as it was.
    Package::PackNewApplication(FileOf(archive), MyString("Cabinet Neuf"), MyString("12"));
    const std::string before = ReadFileBytes(archive);
    UseRemoteDatabase = 1;
    EXPECT_THROW(Package::PackNewApplication(FileOf(archive), MyString("Autre"), MyString("13")), MyException);
    UseRemoteDatabase = 0;
    EXPECT_EQ(ReadFileBytes(archive), before);
}

TEST_F(PackageTest, TheInformationRecordEscapesItsAttributes)
{
    Package::PackNewApplication(FileOf(archive), MyString("%s", "R&D <\"Cl\xE9\">"), MyString("7"));
    EXPECT_EQ(ReadFileBytes(Unpack() / "info.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<application name=\"R&amp;D &lt;&quot;Cl\xC3\xA9&quot;&gt;\" "
              "identifier=\"7\"/>\n");
}

}  // namespace
