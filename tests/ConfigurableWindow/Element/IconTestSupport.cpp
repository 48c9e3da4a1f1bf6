/*
 * Lets the icon tests put records into the icon table without going through the store, start the
 * program's state afresh and look at the outcome. A test usually writes records, calls NextRun so
 * that the store reads them from the database, and then queries rows or the log. The database, the
 * files and the log all outlast NextRun; only the state in memory is dropped.
 */
#include "tests/ConfigurableWindow/Element/IconTestSupport.h"

#include <wx/mstream.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "Utilities/MyStaticInitialisator.h"

void IconTest::NextRun()
{
    MyStaticInitialisator::Reset();
}

std::string IconTest::MakeImageFile(const std::string& name, int width, int height, unsigned char red)
{
    const std::string path = (DataDir() / name).string();
    const Buffer bytes = Png(width, height, red);
    WriteFileBytes(path, std::string(reinterpret_cast<const char*>(bytes.GetDataPtr()), bytes.GetSize()));
    return path;
}

void IconTest::StoreIconRecord(const std::string& id, const std::string& size, const std::string& name,
                               const Buffer& png)
{
    using namespace ConfigurableWindow;
    // Nothing is validated here, so tests can write unknown size codes or repeated ids. The text
    // goes through "%s" so that a percent sign in a name stays plain text.
    ConfigurableWindowDataAccess record(IconManager::ICON_TABLE_ID, DbId(DbId::NEW_ID), true);
    const SubTableId sub = SubTableId::From(-1);
    record.SetTextEntries(MyString("%s", id.c_str()), sub, SubTableIndex::From(0));
    record.SetTextEntries(MyString("%s", name.c_str()), sub, SubTableIndex::From(1));
    record.SetTextEntries(MyString("%s", size.c_str()), sub, SubTableIndex::From(2));
    record.SetTextEntries(png.ToDbString(DatabaseType_t(0)), sub, SubTableIndex::From(3));
    record.Save(true, false);
}

int IconTest::LiveTypeRows(int table)
{
    return std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowTableType WHERE TableId = " + std::to_string(table) +
                         " AND DbSyncLocallyDeleted = 0"));
}

int IconTest::LiveTextTypeRows(int table)
{
    return std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowTableTypeText WHERE TableId = " +
                         std::to_string(table) + " AND SubTableId = -1 AND DbSyncLocallyDeleted = 0"));
}

std::string IconTest::LogFile()
{
    return ReadFileBytes(DataDir() / "exceptions.log");
}
