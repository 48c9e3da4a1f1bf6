#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "tests/ConfigurableWindow/Database/Synchronisation/FacadeSyncServer.h"

// What the facades' synchronisation tests stand on: a real "Tulvo.db3" made by the packaged
// creation script in the test's data folder, the real handler with every registered builder,
// the engine, and the model server on loopback (plain or TLS).
namespace SyncTest {

// The wire columns of every registered facade, by table number.
extern const std::vector<std::pair<int32_t, uint32_t>> kFacadeTables;

// The one cell of `sql` on the cache, as text ("(null)" for NULL).
std::string CacheValue(const std::string& sql);
void CacheExecute(const std::string& sql);

class FacadeSyncBuilderTest : public ::testing::Test {
protected:
    using Builder = FacadeSyncBuilder<ConfigurableWindowTableTypeAccess::SyncTraits>;

    void SetUp() override;
    void TearDown() override;
    // Runs on the new cache file before anything opens it.
    virtual void PrepareCache(SQLiteDataBase& creator) {}

    // One run against a model server over `store` (the fixture's own by default), with the
    // fixture's script; the status the run ended with.
    int32_t Run(bool tls = false) { return Run(tls, store); }
    int32_t Run(bool tls, ModelStore& with);
    // One run against a server on `port` of 127.0.0.1; the status it ended with.
    int32_t RunAgainst(uint16_t port, bool tls, const std::string& trustFile);

    // A table-type row as the server holds it.
    ModelRow ServerRow(const char* name, int32_t tableId);

    // A table-type row as a synchronisation left it: its identity, stamp and flags set, not
    // modified.
    struct LocalRowShape {
        int64_t dbSyncId = -1;
        int64_t insertedBackupVersion = 5;
        int64_t stampVersion = 5;
        int64_t stampTime = 10;
        bool removedFromServer = false;
        bool locallyDeleted = false;
        bool locallyModified = false;
        bool shallDelete = false;
        const char* name = "local";
    };
    int32_t MakeLocalRow(const LocalRowShape& wanted);

    // The client gets its identity (5, 100) from an empty restore.
    void FirstSync();

    // The types of the messages of table 0 (and the table-less 6 and 12).
    static std::vector<uint32_t> Types(const std::vector<ModelMessage>& messages);
    static std::vector<ModelMessage> OfTable0(const std::vector<ModelMessage>& messages) { return OfTable(messages, 0); }
    static std::vector<ModelMessage> OfTable(const std::vector<ModelMessage>& messages, int32_t table);

    // A second client in a process of its own (the cache key is process-wide): runs the
    // disabled test `test` ("Suite.DISABLED_Name") of this program, which finds the server's
    // port, the trust file and `output` through SecondClient(); returns its exit status
    // (0 when the test passed). A client that fails, or still runs after two minutes (it is
    // then killed), is a failure of the calling test, with what the client wrote.
    static int RunSecondClient(const std::string& test, uint16_t port, const std::string& output);
    struct SecondClient_t {
        uint16_t port;
        std::string trustFile;
        std::string output;
    };
    // In the child: where it was sent; false outside RunSecondClient (the test skips).
    static bool SecondClient(SecondClient_t& where);
    // Serves the fixture's store to a second client running `test` (a restore, over TLS);
    // the text the client wrote to its output, empty when it failed (the failure reported).
    std::string RestoreInSecondClient(const std::string& test);

    TulvoSynchronize* handler = nullptr;
    Builder* builder = nullptr;
    std::unique_ptr<DbSync> engine;
    ModelStore store;
    ModelScript script;
    ModelObserved observed;
};

}  // namespace SyncTest
