#pragma once

#include <cstdint>

#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyString.h"

// Running external programs, opening files with their associated program, blocking input.
//
// A command and its argument text become one command line as the program always built it:
// the command in double quotes unless it already starts with one, a blank, then the
// arguments. The line is split into arguments by the Windows rules (see
// Platform/ProcessLauncher.h: blanks separate, double quotes group, backslash escapes before
// a quote) and the program is started directly with them, never through a shell, so no text
// in it can run anything else. The first argument is the program: a path, or a name searched
// in PATH. Texts are Windows-1252 and reach the system as UTF-8. Any thread; the waiting
// forms keep the toolkit's events flowing while they wait only on the GUI thread.
class MySystem {
public:
    MySystem() = delete;

    class InternalError : public MyException {
    public:
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("MySystem", functionName, description) {}
    };

    // Called with true when the program's windows are to refuse input and with false when
    // they may take it again; the calls nest. The application installs one that disables its
    // windows (this layer has no GUI).
    using InterfaceBlocker = void (*)(bool block);

    // Runs the command and waits. Its standard streams are not the program's: input is
    // empty and what it prints is discarded. `hideConsole` has no effect here (no console
    // windows). With `disableInterface` the installed blocker is called around the wait.
    // Returns the exit code (0 to 255), 128 + the signal number when a signal ended it, or
    // -1 when it could not be started.
    static int32_t ExecuteCommand(const MyString& command, const MyString& arguments, bool hideConsole = true,
                                  bool disableInterface = false);
    // As ExecuteCommand, the command always put in double quotes, and `output` (emptied
    // first) receives the lines it printed on its standard output, joined with line feeds,
    // none after the last; a line that is well-formed UTF-8 is converted to Windows-1252,
    // any other is kept byte for byte.
    static int32_t ExecuteCommandAndGetOutput(MyString& output, const MyString& command, const MyString& arguments,
                                              bool hideConsole = true);
    // Asks the elevation program (SetElevationProgram) to run the command with the
    // arguments, without waiting. Only a fixed program may be elevated: the command (in
    // double quotes or not) must be an absolute path to an executable file. Returns 0 when
    // the elevation program was started, -1 when the command is refused or nothing could be
    // started.
    static int32_t ExecuteCommandAsAdmin(const MyString& command, const MyString& arguments, bool unused = false);
    // Starts the command line without waiting; the ended process is reaped in the
    // background. Standard streams as for ExecuteCommand.
    static void ExecuteNoWait(const MyString& command, const MyString& arguments, bool hideConsole = true);
    // Opens the file with the desktop's associated program: the file-open program
    // (SetFileOpenProgram) is run with the file's full name as its only argument. For a name
    // whose extension (after the last '.', or the whole name without one) is exactly "zip"
    // it is started without waiting; otherwise it is waited for. True when it could be started.
    static bool OpenFile(const MyFileSystemAccess::FileName_t& file);
    // Blocks (true) or unblocks (false) the program's input through the installed
    // InterfaceBlocker; nothing without one. The desktop's other programs are not affected.
    static void BlockMouseAndKeyboard(bool block);

    // Installs the blocker and returns the previous one (none at first).
    static InterfaceBlocker SetInterfaceBlocker(InterfaceBlocker blocker);
    // Settings. The file-open program defaults to "xdg-open"; the elevation program to
    // "/usr/bin/pkexec" and must be an absolute path (another text is refused with false).
    static void SetFileOpenProgram(const MyString& program);
    static bool SetElevationProgram(const MyString& program);
};
