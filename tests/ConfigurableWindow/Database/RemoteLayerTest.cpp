// The whole remote layer on tables made by the packaged creation script: one row goes in,
// comes back and goes out through every remote class, and every table ends empty.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ConfigurableWindow/Database/RemoteLayerRow.h"

std::vector<RemoteLayerCase>& RemoteLayerCases()
{
    static std::vector<RemoteLayerCase> cases;
    return cases;
}

namespace {

class RemoteLayer : public RemoteTableTest {};

TEST_F(RemoteLayer, OneRowThroughEveryClass)
{
    std::vector<RemoteLayerCase> cases = RemoteLayerCases();
    ASSERT_EQ(cases.size(), static_cast<size_t>(KYL_SYNCHRONISED_DESCRIPTION_COUNT))
        << "every synchronised table description has its remote class";
    std::sort(cases.begin(), cases.end(),
              [](const RemoteLayerCase& a, const RemoteLayerCase& b) { return a.className < b.className; });
    for (const RemoteLayerCase& c : cases) {
        SCOPED_TRACE(c.className);
        c.run(Admin());
    }
    for (const RemoteLayerCase& c : cases)
        EXPECT_EQ(Admin().Value("SELECT count(*) FROM \"" + c.tableName + "\""), "0") << c.tableName;
}

}  // namespace
