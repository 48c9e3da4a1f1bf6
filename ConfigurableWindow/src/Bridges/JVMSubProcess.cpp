#include "ConfigurableWindow/src/Bridges/JVMSubProcess.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "Utilities/Buffer.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyException.h"
#include "Utilities/MyFileSystemAccess.h"
#include "Utilities/MyStaticInitialisator.h"

ServerData* ServerData::instance = nullptr;

namespace {

const char* const LOG_CLASS = "JVM_SERVER";
const char* const INVOKER_CLASS = "be/kylvarentics/CppInterface/CppInvoker";
const char* const NOT_FOUND_CLASS = "be/kylvarentics/CppInterface/MethodNotFoundException";
const char* const METHOD_SIGNATURE = "(Ljava/lang/String;)Ljava/lang/String;";
// The system's default Java runtime (the set-up installs default-jdk-headless).
const char* const DEFAULT_RUNTIME_FOLDER = "/usr/lib/jvm/default-java/lib/server";

// The log datagrams' port (P+1).
uint16_t logPort = 0;

void Debug(const char* text)
{
    MyException::Log(LOG_CLASS, MyException::DEBUG, text);
}

void Error(const char* text)
{
    MyException::Log(LOG_CLASS, MyException::ERROR, text);
}

// The program's text as a Java string, through UTF-16 (every Windows-1252 character is in the
// basic plane, and zero bytes survive, which modified UTF-8 would not guarantee).
jstring ToJavaString(JNIEnv* environment, const MyString& text)
{
    std::unique_ptr<jchar[]> characters(new jchar[text.Size() + 1]);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.GetCString());
    for (uint32_t i = 0; i < text.Size(); ++i)
        characters[i] = bytes[i] < 0x80 ? bytes[i] : static_cast<jchar>(CodePage::ToUnicode(bytes[i]));
    return environment->NewString(characters.get(), static_cast<jsize>(text.Size()));
}

bool FileExists(const MyString& path)
{
    return ::access(path.GetCString(), F_OK) == 0;
}

}  // namespace

MyString JStringToMyString(JNIEnv* environment, jstring text)
{
    if (text == nullptr)
        return MyString();
    const jsize length = environment->GetStringLength(text);
    const jchar* characters = environment->GetStringCritical(text, nullptr);
    if (characters == nullptr)
        return MyString();
    MyString result;
    char* bytes = result.Allocate(static_cast<uint32_t>(length));
    uint32_t count = 0;
    for (jsize i = 0; i < length; ++i) {
        char32_t codePoint = characters[i];
        if (codePoint < 0x80) {
            bytes[count++] = static_cast<char>(codePoint);
            continue;
        }
        if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 1 < length && characters[i + 1] >= 0xDC00 &&
            characters[i + 1] < 0xE000) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (characters[i + 1] - 0xDC00);
            ++i;
        }
        unsigned char byte;
        bytes[count++] = CodePage::FromUnicode(codePoint, byte) ? static_cast<char>(byte) : '?';
    }
    environment->ReleaseStringCritical(text, characters);
    bytes[count] = '\0';
    if (count != static_cast<uint32_t>(length))
        result = JVMWire::FromBytes(bytes, count);  // surrogate pairs made it shorter
    return result;
}

bool IsJVMSubProcess(int argc, wchar_t** argv, bool& ok)
{
    ok = false;
    std::unique_ptr<MyStaticInitialisator> registry;
    if (!MyStaticInitialisator::IsAvailable())
        registry = std::make_unique<MyStaticInitialisator>();
    try {
        if (!ConfigurationManager::KeyExists("JVM", "ForceStatic")) {
            ConfigurationManager::WriteLong("JVM", "ForceStatic", 0);
            ConfigurationManager::WriteString("JVM", "ForceStaticPath", "");
        }
    } catch (const MyException&) {
        // An unwritable configuration never keeps the program from starting.
    }
    if (argc != 5 || wxString(argv[1]) != JVMWire::HELPER_MARKER)
        return false;

    registry.release();  // the helper's, for the life of the process
    wxInitialize();
    MyException::ReconfigureLogFile(MyString(wxString(argv[3])), MyString(wxString(argv[4])).GetLong());
    MyException::Log(LOG_CLASS, MyException::INFO, "JVM Started");
    MyFileSystemAccess::SkipTempDirCleanup();

    const int port = MyString(wxString(argv[2])).GetLong();
    logPort = static_cast<uint16_t>(port + 1);
    // The token is for the connection only: Java code and its children never see it.
    const char* offered = std::getenv(JVMWire::TOKEN_VARIABLE);
    const std::string token = offered != nullptr ? offered : "";
    ::unsetenv(JVMWire::TOKEN_VARIABLE);

    ServerData* server = new ServerData(port);
    ServerData::instance = server;
    if (port > 0 && port < 65535 && server->Connect(token) && server->Run() == wxTHREAD_NO_ERROR) {
        ok = true;
    } else {
        Error("Unable to bind port!");
    }
    return true;
}

void RunJVMSubProcessLoop()
{
    wxAppTraits* traits = wxAppConsole::GetTraitsIfExists();
    std::unique_ptr<wxEventLoopBase> loop(traits != nullptr ? traits->CreateEventLoop() : nullptr);
    if (loop != nullptr)
        loop->Run();
    for (;;)
        ::pause();
}

// --- ServerData --------------------------------------------------------------------------

ServerData::ServerData(int port) : wxThread(wxTHREAD_DETACHED), port(port)
{
    receiveBuffer.reset(new char[JVMWire::MESSAGE_BUFFER_SIZE]);
}

ServerData::~ServerData() = default;

bool ServerData::Connect(const std::string& offeredToken)
{
    token = offeredToken;
    const int descriptor = JVMWire::ConnectLoopback(static_cast<uint16_t>(port));
    if (descriptor < 0)
        return false;
    connection = std::make_unique<JVMWire::Connection>(descriptor);
    return Send(JVMWire::Encode({{"token", MyString("%s", token.c_str())}}));
}

bool ServerData::Send(const MyString& payload)
{
    return connection->WriteMessage(payload, std::chrono::milliseconds(600000));
}

bool ServerData::Receive(JSON::Element& message)
{
    uint32_t received = 0;
    bool truncated = false;
    if (!connection->ReadMessage(receiveBuffer.get(), JVMWire::MESSAGE_BUFFER_SIZE, received, truncated,
                                 std::chrono::milliseconds(600000)))
        return false;
    message = JSON::Element::Decode(JVMWire::FromBytes(receiveBuffer.get(), received), false);
    return true;
}

void ServerData::EndProcess()
{
    std::fflush(nullptr);
    ::_exit(0);
}

void ServerData::Fail(const MyString& reason)
{
    Send(JVMWire::Encode({{"result", MyString("error")}, {"reason", reason}}));
    EndProcess();
}

wxThread::ExitCode ServerData::Entry()
{
    for (;;) {
        Debug("Entry: Waiting for new message");
        JSON::Element message;
        if (!Receive(message)) {
            Error("Entry: invoke : Main loop exited");
            EndProcess();
        }
        Debug("Entry: Received new message");
        const MyString command = JVMWire::Text(message, "command");
        if (command == "shutdown") {
            Debug("Entry: Shutdown");
            EndProcess();
        }
        if (command == "init") {
            Initialise(message);
            continue;
        }
        if (!initialised)
            Fail("received command whilst not initialised");
        if (command == "invoke") {
            Invoke(message);
            continue;
        }
        Error("Entry: invoke : Unexpected");
        Fail("unknown command");
    }
}

MyString ServerData::RuntimeFolder()
{
    try {
        if (ConfigurationManager::KeyExists("JVM", "ForceStatic") &&
            ConfigurationManager::ReadString("JVM", "ForceStatic") == "1") {
            const MyString forced = ConfigurationManager::ReadString("JVM", "ForceStaticPath");
            if (!forced.IsEmpty())
                return forced;
        }
    } catch (const MyException&) {
    }
    const char* home = std::getenv("JAVA_HOME");
    if (home != nullptr && home[0] != '\0') {
        const MyString folder("%s/lib/server", home);
        if (FileExists(MyString("%s/libjvm.so", folder.GetCString())))
            return folder;
    }
    return DEFAULT_RUNTIME_FOLDER;
}

void ServerData::Initialise(const JSON::Element& message)
{
    Debug("Entry: Init");
    if (initialised)
        Fail("init whilst already initialised");

    const MyString folder = RuntimeFolder();
    // Loaded by full path: the library search path plays no part.
    const MyString library("%s/libjvm.so", folder.GetCString());
    {
        wxLogNull quiet;
        runtimeLibrary.Load(wxString(library.GetCString(), wxConvUTF8), wxDL_NOW | wxDL_VERBATIM | wxDL_QUIET);
    }
    if (!runtimeLibrary.IsLoaded()) {
        Error("Entry: Load failed");
    } else {
        Debug("Entry: Will start JVM");
        createFunction = reinterpret_cast<jint (*)(JavaVM**, void**, void*)>(
            runtimeLibrary.GetSymbol("JNI_CreateJavaVM"));
        if (createFunction == nullptr)
            Error("Entry: Creation failed");
    }

    if (createFunction != nullptr) {
        // Class path entries joined with the platform's separator.
        std::string classPath = "-Djava.class.path=";
        const JSON::Element entries = message.GetType() == JSON::Element::OBJECT
                                          ? message.GetObjectEntry("classpath")
                                          : JSON::Element();
        const uint32_t count = entries.GetType() == JSON::Element::ARRAY ? entries.GetArraySize() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            const JSON::Element entry = entries.GetArrayEntry(i);
            if (i > 0)
                classPath += ":";
            if (entry.GetType() == JSON::Element::STRING) {
                const MyString text = entry.GetString();
                classPath += CodePage::ToUtf8(std::string_view(text.GetCString(), text.Size()));
            }
        }

        const MyFileSystemAccess::FileName_t first = MyFileSystemAccess::GetTemporaryFileName("zazavav_dir");
        MyFileSystemAccess::FileName_t directory = first;
        directory.name.Append(".%d.dir", port);
        MyFileSystemAccess::CreateDirectoryW(directory);
        temporaryDirectoryOption = MyString("-Djava.io.tmpdir=%s", MyFileSystemAccess::GetFullName(directory).GetCString());
        MyFileSystemAccess::SaveFile(Buffer(temporaryDirectoryOption), first);

        JavaVMOption options[3];
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>(temporaryDirectoryOption.GetCString());
        // 0 is "unlimited" on this runtime, which refuses -1.
        options[2].optionString = const_cast<char*>("-XX:MaxJavaStackTraceDepth=0");
        for (JavaVMOption& option : options)
            option.extraInfo = nullptr;
        JavaVMInitArgs arguments;
        arguments.version = JNI_VERSION_1_2;
        arguments.nOptions = 3;
        arguments.options = options;
        arguments.ignoreUnrecognized = JNI_FALSE;

        void* created = nullptr;
        if (createFunction(&virtualMachine, &created, &arguments) != JNI_OK || virtualMachine == nullptr) {
            virtualMachine = nullptr;
            Error("Entry: Creation failed (2)");
        } else {
            environment = static_cast<JNIEnv*>(created);
            if (ReportJavaException(environment)) {
                Error("Entry: JNI Exception");
                EndProcess();
            }
            jclass invoker = environment->FindClass(INVOKER_CLASS);
            if (ReportJavaException(environment)) {
                Error("Entry: JNI Exception 2");
                EndProcess();
            }
            if (invoker == nullptr) {
                Error("Entry: Could not get target class");
            } else {
                JNINativeMethod native;
                native.name = const_cast<char*>("Invoke");
                native.signature = const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
                native.fnPtr = reinterpret_cast<void*>(&NativeInvoke);
                environment->RegisterNatives(invoker, &native, 1);
                environment->ExceptionClear();
                environment->DeleteLocalRef(invoker);
                initialised = true;
                Debug("Entry: Connected");
            }
        }
    }
    if (!initialised)
        Fail("no VM found");
    Send(JVMWire::Encode({{"result", MyString("OK")}}));
}

void ServerData::Invoke(const JSON::Element& message)
{
    Debug("Entry: invoke");
    const MyString classPath = JVMWire::Text(message, "class_path");
    const MyString methodName = JVMWire::Text(message, "method_name");
    const MyString argument = JVMWire::Text(message, "argument");
    if (methodName == "Idle") {
        Debug("Entry: invoke : received idle");
        Send(JVMWire::Encode({{"result", MyString("OK")}, {"response", MyString()}}));
        return;
    }
    MyString className(classPath);
    className.Replace('.', '/');

    // This thread never returns to Java, so its local references live until freed: one frame
    // per invocation.
    environment->PushLocalFrame(16);
    bool failed = true;
    MyString response;
    jclass target = environment->FindClass(className.GetCString());
    if (ReportJavaException(environment)) {
        Error("Entry: invoke : JNI Exception");
        EndProcess();
    }
    if (target != nullptr) {
        jmethodID method = environment->GetStaticMethodID(target, methodName.GetCString(), METHOD_SIGNATURE);
        if (ReportJavaException(environment)) {
            Error("Entry: invoke : JNI Exception 2");
            EndProcess();
        }
        if (method != nullptr) {
            jstring javaArgument = ToJavaString(environment, argument);
            if (ReportJavaException(environment)) {
                Error("Entry: invoke : JNI Exception 3");
                EndProcess();
            }
            if (javaArgument != nullptr) {
                jobject result = environment->CallStaticObjectMethod(target, method, javaArgument);
                if (ReportJavaException(environment)) {
                    Error("Entry: invoke : JNI Exception 4");
                    EndProcess();
                }
                if (result != nullptr) {
                    response = JStringToMyString(environment, static_cast<jstring>(result));
                    failed = false;
                }
            }
        }
    }
    environment->PopLocalFrame(nullptr);
    if (failed) {
        Error("Entry: invoke : unknown invocation fail");
        Fail("unknown invocation fail");
    }
    Debug("Entry: invoke : OK");
    Send(JVMWire::Encode({{"result", MyString("OK")}, {"response", response}}));
}

bool ServerData::ReportJavaException(JNIEnv* env)
{
    if (!env->ExceptionCheck())
        return false;
    jthrowable exception = env->ExceptionOccurred();
    env->ExceptionClear();
    MyString text;
    jclass object = env->FindClass("java/lang/Object");
    jmethodID toString = object != nullptr ? env->GetMethodID(object, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString != nullptr) {
        jstring description = static_cast<jstring>(env->CallObjectMethod(exception, toString));
        if (env->ExceptionCheck())
            env->ExceptionClear();
        else
            text = JStringToMyString(env, description);
    }
    ServerData* server = instance;
    server->Send(JVMWire::Encode({{"result", MyString("error")}, {"reason", text}}));
    return true;
}

// --- The native method -------------------------------------------------------------------

jstring NativeInvoke(JNIEnv* environment, jclass, jstring methodName, jstring argument)
{
    const MyString name = JStringToMyString(environment, methodName);
    const MyString text = JStringToMyString(environment, argument);
    ServerData* server = ServerData::instance;
    if (name == "Log") {
        // The token first, so that the main process can tell our lines from anybody's.
        std::string datagram = server->token;
        datagram.append(text.GetCString(), text.Size());
        JVMWire::SendDatagram(logPort, datagram.data(), datagram.size());
        return nullptr;
    }
    JSON::Element answer;
    if (server->Send(JVMWire::Encode({{"result", MyString("C++ Call")}, {"method_name", name}, {"argument", text}})) &&
        server->Receive(answer) && JVMWire::Text(answer, "result") == "C++ Answer")
        return ToJavaString(environment, JVMWire::Text(answer, "data"));
    jclass notFound = environment->FindClass(NOT_FOUND_CLASS);
    if (notFound != nullptr)
        environment->ThrowNew(notFound, CodePage::ToUtf8(std::string_view(name.GetCString(), name.Size())).c_str());
    return nullptr;
}
