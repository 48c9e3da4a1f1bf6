#pragma once

#include <memory>
#include <string>

#include <jni.h>
#include <wx/dynlib.h>
#include <wx/thread.h>

#include "ConfigurableWindow/src/Bridges/JVMWire.h"
#include "Utilities/MyString.h"

// The Java helper mode: the program started by JVMServer with the marker argument. It
// connects back to the main process, proves itself with the token found in its environment,
// loads the Java runtime (libjvm.so, by full path) through JNI with the class path the main
// process sends, and runs static Java methods one at a time; Java code calls program methods
// and writes log lines through the native CppInvoker.Invoke.

// Called first of all at every start, before any toolkit initialisation, with main()'s
// arguments in the toolkit's wide form. Writes the "JVM" section's defaults ("ForceStatic" 0,
// "ForceStaticPath" empty) into the global configuration when "ForceStatic" is missing
// (through a registry of its own when none exists yet, dropped again unless the process is a
// helper); a configuration that cannot be read or written is passed over. False when the
// arguments are not the helper's (exactly five, argv[1] the marker). Otherwise the process is
// a helper: the toolkit's base library is initialised, and `ok` tells whether the connection
// thread runs (the caller then only runs an event loop until that thread ends the process)
// or the process must end.
bool IsJVMSubProcess(int argc, wchar_t** argv, bool& ok);

// What a helper's main thread does once IsJVMSubProcess reported ok: the toolkit's base event
// loop, until the connection thread ends the process. Never returns.
[[noreturn]] void RunJVMSubProcessLoop();

// The helper's connection thread (detached). Every end of the process is _exit(0) from this
// thread, after the failure answer when there is one: nothing is cleaned up, the Java runtime
// goes with the process.
class ServerData : public wxThread {
public:
    explicit ServerData(int port);
    ~ServerData() override;

    // Connects to 127.0.0.1:port and sends the token as the first message; false when the
    // main process cannot be reached.
    bool Connect(const std::string& token);
    // With a pending Java exception: clears it, sends {"result": "error", "reason": its
    // toString()} and returns true. False when none is pending.
    bool ReportJavaException(JNIEnv* environment);

    // The process-wide instance, reached by the native method.
    static ServerData* instance;

private:
    friend jstring NativeInvoke(JNIEnv*, jclass, jstring, jstring);

    ExitCode Entry() override;
    void Initialise(const JSON::Element& message);
    void Invoke(const JVMWire::Message& message);
    // The "OK" answer with the Java method's result, into answerBuffer.
    void EncodeAnswer(jstring result);
    // Sends {"result": "error", "reason": reason} and ends the process.
    [[noreturn]] void Fail(const MyString& reason);
    [[noreturn]] void EndProcess();
    bool Send(const MyString& payload);
    bool Receive(JVMWire::Message& message);
    // The folder of libjvm.so: the forced one, $JAVA_HOME's, or the system's default runtime.
    static MyString RuntimeFolder();

    bool initialised = false;
    int port;
    wxDynamicLibrary runtimeLibrary;
    jint (*createFunction)(JavaVM**, void**, void*) = nullptr;
    JavaVM* virtualMachine = nullptr;
    JNIEnv* environment = nullptr;
    std::unique_ptr<JVMWire::Connection> connection;
    std::unique_ptr<char[]> receiveBuffer;
    // The result's characters and the "OK" answer of an invocation, kept between invocations
    // so that they do not grow anew.
    std::u16string answerCharacters;
    std::string answerBuffer;
    MyString temporaryDirectoryOption;
    std::string token;
};

// The native CppInvoker.Invoke(name, argument): "Log" sends the argument as a log datagram
// and returns null; any other name asks the main process ("C++ Call") and returns the
// answer's text, or throws MethodNotFoundException (message: the name) and returns null.
jstring NativeInvoke(JNIEnv* environment, jclass invoker, jstring methodName, jstring argument);

// A Java string as the program's text (characters Windows-1252 lacks become '?').
MyString JStringToMyString(JNIEnv* environment, jstring text);
