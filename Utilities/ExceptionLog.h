#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "Utilities/MyException.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

// The exception log: the one log file of the program, "exceptions.log" in the folder named
// by "Data_Dir" (section "General") of the current configuration, opened for appending with
// mode 0600. It receives every exception line ("%02d/%02d/%04d, %02dh%02d : EXCEPTION : %s\n")
// and the levelled lines of MyException::Log ("%02d/%02d/%04d, %02dh%02d : %s : %s : %s\n":
// date, level name, class, text) whose level reaches the class's threshold. A text of several
// lines is written as that many lines, each with the same stamp. The thresholds
// come from "LogLevel" (section "General"): "class:LEVEL" items separated by ','; "DEFAULT"
// names the threshold of every class without an item of its own. A missing "LogLevel" is written
// as "DEFAULT:ERROR,TOTO:INFO,TUTU:DEBUG" and read so at once. A relative "Data_Dir" is
// taken in the folder of the configuration's file (ConfigurationManager::ReadPath). Without
// "Data_Dir", or with an empty one, the lines go to the standard error stream. Either way the
// texts are written in UTF-8 (CodePage::ToUtf8), the encoding of the desktop that reads them.
//
// At every opening the file is cut to its last 1000 line-feed-separated segments (a final line
// feed counts as an empty last segment); the cut adds no empty line, only the line feed that a
// last line cut short lacks. A kept segment that is not UTF-8 (a line of an older program,
// which wrote Windows-1252) is converted to UTF-8; the others are kept byte for byte.
//
// The state is this Builder, kept in the registry under "MyException::Builder". It is built
// only on the GUI thread: by the first exception constructed there, the first Log there, or
// MyException::Initialise. Until then, and on other threads while it is not built, nothing is
// written anywhere. While no registry exists or the registry is being torn down, nothing is
// written either.
//
// Lines from any thread are written whole. A reload reads the configuration first, then
// swaps the file while no line is being written; a reload whose configuration cannot be read
// leaves the log as it was. Exceptions raised while the log is being opened (by the
// configuration or file layers) write their lines to the standard error stream only and
// never start a second opening.
//
// The log never writes a value of the configuration, and callers must not hand it a
// password, an access token or a key.
class MyException::Builder {
public:
    Builder();
    // Closes the log.
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    static const uint32_t id;

    // While one lives on a thread, that thread counts as opening the log: exceptions raised
    // there write their lines to the standard error stream only, Log writes nothing, and
    // nothing opens the log. The log's opening holds one, and so does the construction of the
    // default configuration, which an opening reads: opening the log from there would come
    // back to the registry's entry under construction, a misuse that ends the process.
    class OpeningScope {
    public:
        OpeningScope();
        ~OpeningScope();
        OpeningScope(const OpeningScope&) = delete;
        OpeningScope& operator=(const OpeningScope&) = delete;

    private:
        bool m_previous;
    };

private:
    // Set while static variables are initialised: the exception-line writer is installed
    // then, so that the first exception on the GUI thread builds the log.
    static const bool writerInstalled;

    friend class MyException;
    using Thresholds_t = MyHashTable<MyString, int32_t, &MyString::Hash>;

    // What an opening takes from the configuration.
    struct Opened {
        bool toFile = false;  // false: the standard error stream
        MyString path;
        bool trim = false;    // the file existed: cut it before appending
        Thresholds_t thresholds;
    };
    // Reads the configuration (writing the default "LogLevel" when it is missing). Takes no
    // lock of the log: the configuration and file layers take the registry's lock, and a
    // thread holding that one may be waiting to write a line. Raises what those layers raise.
    static Opened ReadConfiguration();
    // Under `lock`, so that no line is being written meanwhile: closes the current stream,
    // trims and opens the new file, takes the thresholds over.
    void Adopt(const Opened& opened);
    // Back to stderr, empty table.
    void Close();
    // The "Debug levels" lines of an opening.
    void WriteDebugLevels();
    void WriteException(const MyString& text);
    void WriteLevelled(const MyString& className, LogLevel_t level, const MyString& text);
    LogLevel_t ThresholdOf(const MyString& className) const;
    // `text` written line by line, each of its lines (split at its line feeds) stamped with
    // the date and `head`, so that no line of an entry reads without its stamp. Lock held.
    void WriteStamped(const char* head, const MyString& text);
    // One formatted write of a whole line.
    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static void ExceptionLineWriter(const MyString& text);

    FILE* stream = nullptr;  // null: the standard error stream
    Thresholds_t thresholds;
    std::recursive_mutex lock;
};
