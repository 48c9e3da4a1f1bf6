#pragma once

#include <string>
#include <vector>

#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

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

    // A backup refused or failed, its text (UTF-8) naming files and folders as the system
    // names them, control characters and bytes that are not UTF-8 escaped (ShownName). Its
    // description is that text in the program's code page.
    class Failure : public MyException {
    public:
        explicit Failure(const std::string& text);
        const std::string& GetText() const { return m_text; }

    private:
        std::string m_text;
    };

    // The archive's comment that marks it as the program's own backup, whose database copies
    // carry kCopyMark as their entry comment: consistent copies that need no side file.
    static constexpr const char* kArchiveMark = "Zorvane backup 2: database copies are consistent";
    static constexpr const char* kCopyMark = "database copy";

    // Writes the archive of `dataFolder` at `archive`: complete, or not at all (an earlier
    // file stays), readable by its owner alone (0600). The folder is listed as the system
    // holds it, every name kept (those starting with '.' too), plain files before
    // sub-folders, real sub-folders under their own names before links to folders: a link to
    // a file or folder inside `dataFolder` is stored as a link (relative), one to a file or
    // folder outside as a copy under the link's name, and "Tulvo.db3" and "config.txt" at the
    // root as copies wherever they lead (the restore reads them under their own names); each
    // folder is walked once. Each sub-folder is a folder entry, with the folder's date and
    // permission bits, before what it holds. Each database (a ".db3" name, or
    // SQLite's header whatever the name) is stored as its copy, made beside the archive, marked
    // kCopyMark, never with the files SQLite keeps beside it ("-journal", "-wal", "-shm"); the
    // copies of ".db3" ones without their synchronisation bookkeeping; one left with a hot
    // journal is copied as SQLite recovers it. Other files are stored as they are. Left out:
    // the skipped names; logged: what is neither a file nor a folder (a pipe, a socket, a
    // dangling link), the archive being replaced and earlier backups of the program (marked
    // kArchiveMark) kept in the folder; logged and returned (system paths): the files and
    // databases that go away during the backup. Raises, before anything is written, Failure
    // for a folder without "Tulvo.db3" (a backup its restore would refuse), for a name the
    // archive cannot hold (MyZipUtility::StorableName) and for a file or folder that cannot
    // be read; then Failure for a database that cannot be copied (kept locked by another
    // connection, or no room beside the archive: "the disk is full") or a file that can no
    // longer be read, and MyZipUtility::InternalError when the archive cannot be written
    // (naming the archive and the system's reason; "the disk is full"); Failure ("not enough
    // memory") where memory runs out, the earlier archive then kept.
    static std::vector<std::string> WriteArchive(const MyFileSystemAccess::FileName_t& archive, const MyString& dataFolder);
};
using BackupAction = BuiltInActionType<BackupActionTraits>;

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
