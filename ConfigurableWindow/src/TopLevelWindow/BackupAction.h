#pragma once

#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

class MyZipUtility;

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// The backup action (-1), without configuration: the data folder into one zip archive the
// user chooses, each local database as a copy without its synchronisation bookkeeping. The
// live files are only read. GUI thread only.
struct BackupActionTraits {
    static const ActionHandlerId& Id() { return ActionHandlerManager::BackupHandlerId; }
    static MyString Label() { return MyString("%s", "Sauvegarde"); }
    // Asks for the archive over the action's parent window, flushes the pending rows and
    // writes the archive of the data folder ("Data_Dir", section "General"). A failure is
    // shown over the parent instead of the success and leaves an earlier archive of that name
    // as it was; nothing is raised.
    static void Run(const TopLevelWindow::ActionCallbackData_t& data);

    // Writes the archive of `dataFolder` at `archive`: complete, or not at all (an earlier
    // file stays). Raises MyException on any failure: a refused entry, an unreadable folder,
    // a database that cannot be copied (kept locked by another connection, for one).
    static void WriteArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& dataFolder);
    // Adds the plain files of `folder` under `prefix` ("" for the data folder itself), then
    // its sub-folders, each folder reached once even through symbolic links; a sub-folder
    // that adds nothing is added as a folder entry, so that it is restored. A refused entry
    // raises.
    static void AddDirectory(MyZipUtility& zip, const MyString& folder, const MyString& prefix);
};
using BackupAction = BuiltInActionType<BackupActionTraits>;

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
