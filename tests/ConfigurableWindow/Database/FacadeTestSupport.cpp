/*
 * Builds the local database a facade test works on and gives the test raw access to it. SetUp
 * fills the file through a connection of its own, closed when SetUp returns, and Run, Query and
 * One then go through the registered database that the facades use.
 */
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

#include <memory>

#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "tests/ConfigurableWindow/Database/GlobalSettingsTestSupport.h"

void FacadeTest::SetUp()
{
    globalsettings::ResetRegistry();
    SQLiteTest::SetUp();
    const std::string script = ReadFileBytes(KYL_TULVO_SCHEMA_SCRIPT);
    ASSERT_FALSE(script.empty()) << KYL_TULVO_SCHEMA_SCRIPT;
    std::unique_ptr<SQLiteDataBase> creator(OpenFile(DbFile("Tulvo")));
    // One transaction covers script, identity and clean-up, so the file gets all of them together.
    creator->BeginTransaction();
    creator->Execute(MyString("%s", script.c_str()));
    creator->Execute(MyString("UPDATE TulvoSyncInfo SET ApplicationName = 'Cabinet', BackupVersion = %d, ClientUniqueId = %d",
                              static_cast<int>(kBackupVersion), static_cast<int>(kClientUniqueId)));
    if (!KeepsReadyMadeConfiguration())
        creator->Execute(MyString("%s", kRemoveReadyMadeConfiguration));
    creator->CommitTransaction();
}

void FacadeTest::TearDown()
{
    globalsettings::ResetRegistry();
    SQLiteTest::TearDown();
}

SQLiteDataBase& FacadeTest::Db()
{
    return SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
}

void FacadeTest::Run(const std::string& sql)
{
    // The SQL is passed as an argument and not as the format, so a percent sign in it stays as
    // written.
    Db().Execute(MyString("%s", sql.c_str()));
}

std::vector<std::vector<std::string>> FacadeTest::Query(const std::string& sql)
{
    return Rows(Db(), sql.c_str());
}

std::string FacadeTest::One(const std::string& sql)
{
    return Value(Db(), sql.c_str());
}
