#pragma once

#include <string>
#include <vector>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "tests/ConfigurableWindow/Database/SQLiteTestSupport.h"

// Local mode on the database a user's first start gets: "Tulvo.db3" made by the packaged
// creation script in a fresh data directory, with this client's identity (backup version 7,
// client unique id 42) written into its synchronisation record. The ready-made configuration
// is taken out unless a fixture keeps it: most tests build and count their own tables and
// windows. Every test starts with a fresh singleton registry, so the handler loads the record
// on first use, and without the global settings file an earlier test of the process wrote.
class FacadeTest : public SQLiteTest {
public:
    static constexpr int64_t kBackupVersion = 7;
    static constexpr int64_t kClientUniqueId = 42;

protected:
    void SetUp() override;
    // True keeps the ready-made configuration's tables, relation and main window.
    virtual bool KeepsReadyMadeConfiguration() const { return false; }
    void TearDown() override;

    // The registered "Tulvo" database (the one the classes use).
    SQLiteDataBase& Db();
    void Run(const std::string& sql);
    std::vector<std::vector<std::string>> Query(const std::string& sql);
    // The one value of `sql`.
    std::string One(const std::string& sql);
};
