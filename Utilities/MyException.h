#pragma once

#include <cstdint>

#include "Utilities/MyString.h"

// The base of every exception of the program: class name, function name and description.
// Its text is "%s : %s -> %s" of the three. Constructing or copying one hands that text to
// the exception-line writer (unless it only carries another, see the protected constructor);
// AddDebugInformation hands it any trace text. Assignment writes nothing. An exception object
// belongs to the thread that raised it.
class MyException {
public:
    // Receives the text of one exception line (without date or level: the writer adds them).
    // It is called on whatever thread constructs, copies or traces an exception, must not
    // raise, and must cope with exceptions constructed while it runs.
    using LineWriter = void (*)(const MyString& text);

    MyException(const MyString& className, const MyString& functionName,
                const MyString& description);
    MyException(const MyException& other);
    MyException& operator=(const MyException& other);
    virtual ~MyException() = default;

    const MyString& GetClassName() const { return m_className; }
    const MyString& GetFunctionName() const { return m_functionName; }
    const MyString& GetDescription() const { return m_description; }

    // Writes one exception line with `text` (the exception's own fields are not used).
    // Used by operations that an exception crosses, before they rethrow it.
    void AddDebugInformation(const MyString& text) const;

    // Installs the writer that receives every exception line from now on, and returns the
    // previous one. With none installed (the start of the process), lines are dropped.
    // Installed by the exception log; safe to call while other threads raise exceptions.
    static LineWriter SetLineWriter(LineWriter writer);

    // The levelled log, in the same file as the exception lines (Utilities/ExceptionLog.h).
    // Any integer is a level: 10 and above print as "ERROR", 5 to 9 as "INFO", below 5 as
    // "DEBUG".
    using LogLevel_t = int32_t;
    static constexpr LogLevel_t DEBUG = 0;
    static constexpr LogLevel_t INFO = 5;
    static constexpr LogLevel_t ERROR = 10;
    class Builder;
    // Writes a levelled line when `level` reaches the threshold of `className`.
    static void Log(const MyString& className, LogLevel_t level, const MyString& text);
    // The threshold that applies to `className`; 5 when no log is available.
    static LogLevel_t GetLogLevel(const MyString& className);
    // Builds the log when called on the GUI thread.
    static void Initialise();
    // Closes the log and opens it again from the current configuration.
    static void ReloadLogFile();
    // Closes the log and opens `path` instead, with `threshold` as the only threshold.
    static void ReconfigureLogFile(const MyString& path, LogLevel_t threshold);

protected:
    // Without `ownLine`, for an exception that only carries another one whose line is written
    // already: it writes no line of its own (its copy constructor decides for its copies).
    MyException(const MyString& className, const MyString& functionName, const MyString& description,
                bool ownLine);

private:
    // The log, or null when none is available on this thread (see ExceptionLog.h).
    static Builder* GetBuilder();

    MyString GetText() const;

    MyString m_className;
    MyString m_functionName;
    MyString m_description;
};

// An invalid argument: also keeps the index of the parameter found invalid, as the raising
// operation numbers its parameters. Classes derive their own invalid-argument exceptions
// from it.
class InvalidParameterError : public MyException {
public:
    InvalidParameterError(const MyString& className, const MyString& functionName,
                          const MyString& description, uint32_t invalidParameterIndex);

    uint32_t GetInvalidParameterIndex() const { return m_invalidParameterIndex; }

private:
    uint32_t m_invalidParameterIndex;
};

// Raised by every Deserialise of the system for a bad version word.
class DeserialiseError : public MyException {
public:
    DeserialiseError(const MyString& className, const MyString& functionName,
                     const MyString& description)
        : MyException(className, functionName, description) {}
};
