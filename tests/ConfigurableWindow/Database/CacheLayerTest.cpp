// The whole local-cache layer on the database a user's first start gets: "Tulvo.db3" made by
// the packaged creation script, reached through the classes' default key. One row goes in and
// comes back through every class that a table description gives, and the file stays sound.

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "tests/ConfigurableWindow/Database/CacheLayerRow.h"

std::vector<CacheLayerCase>& CacheLayerCases()
{
    static std::vector<CacheLayerCase> cases;
    return cases;
}

namespace {

class CacheLayer : public SQLiteTest {};

TEST_F(CacheLayer, OneRowThroughEveryClassLeavesTheDatabaseSound)
{
    std::vector<CacheLayerCase> cases = CacheLayerCases();
    ASSERT_EQ(cases.size(), static_cast<size_t>(KYL_CACHE_TABLE_COUNT)) << "every description registers its class";
    std::sort(cases.begin(), cases.end(),
              [](const CacheLayerCase& a, const CacheLayerCase& b) { return a.className < b.className; });

    const std::string script = ReadFileBytes(KYL_TULVO_SCHEMA_SCRIPT);
    ASSERT_FALSE(script.empty()) << KYL_TULVO_SCHEMA_SCRIPT;
    {
        std::unique_ptr<SQLiteDataBase> creator(OpenFile(DbFile("Tulvo")));
        creator->BeginTransaction();
        creator->Execute(MyString("%s", script.c_str()));
        creator->CommitTransaction();
    }
    // The file exists, so the key opens it as it is, without the engine's own creation.
    SQLiteDataBase& database =
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());

    for (const CacheLayerCase& c : cases) {
        SCOPED_TRACE(c.className);
        c.run(database);
    }
    EXPECT_EQ(Rows(database, "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
}

}  // namespace
