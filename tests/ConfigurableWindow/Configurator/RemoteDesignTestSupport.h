#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

// The design dialogs' remote-mode program (GUI test main, the test command's PostgreSQL
// cluster): including this header puts the whole program in remote mode before any facade
// exists, with its private folders.
namespace remotedesign {

inline void EnterRemoteMode(int, char**)
{
    RemoteModeTest::root = MakePrivateFolders("configurator-remote-test");
    UseRemoteDatabase = 1;
}
inline const bool hooked = guitest::SetStartupHook(&EnterRemoteMode);

// A table type as the designer stores it (ConfiguredTableTypes::Store).
struct TableType {
    int32_t table;
    std::string name;
    ConfiguredTableTypes::Layout layout;
    std::vector<ConfiguredTableTypes::Field> fields;
};

// RemoteModeTest whose set-up then stores the suite's table types through the remote facades.
class RemoteDesignTest : public RemoteModeTest {
protected:
    // Call from SetUp. False when the test was skipped or failed: the caller's set-up then
    // stops.
    bool SetUpWith(const std::vector<TableType>& types)
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return false;
        for (const TableType& type : types)
            ConfiguredTableTypes::Store(type.table, type.name.c_str(), type.layout, type.fields);
        return !HasFailure();
    }
};

}  // namespace remotedesign
