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

const char* const SUBPROCESS_LOG_CLASS = "JVM_SERVER";
const char* const INVOKER_CLASS = "be/kylvarentics/CppInterface/CppInvoker";
const char* const NOT_FOUND_CLASS = "be/kylvarentics/CppInterface/MethodNotFoundException";
const char* const METHOD_SIGNATURE = "(Ljava/lang/String;)Ljava/lang/String;";
// The system's default Java runtime (the set-up installs default-jdk-headless).
const char* const DEFAULT_RUNTIME_FOLDER = "/usr/lib/jvm/default-java/lib/server";

// Every read and write of the connection (the toolkit's default socket time-out).
constexpr std::chrono::milliseconds SOCKET_TIME_LIMIT(600000);

// The log datagrams' port (P+1).
uint16_t logPort = 0;

void Debug(const char* text)
{
    if (JVMWire::DebugWanted(SUBPROCESS_LOG_CLASS))
        MyException::Log(SUBPROCESS_LOG_CLASS, MyException::DEBUG, text);
}

void Error(const char* text)
{
    MyException::Log(SUBPROCESS_LOG_CLASS, MyException::ERROR, text);
}

// The class and constructor of the Latin-1 path into Java strings, set at the runtime's start.
jclass stringClass = nullptr;
jmethodID latin1Constructor = nullptr;  // String(byte[] bytes, int highByte)
// And of the Latin-1 path out: String.getBytes(Charset) with ISO-8859-1.
jmethodID getBytesMethod = nullptr;
jobject latin1Charset = nullptr;

// The program's text as a Java string. Without bytes 0x80 to 0x9F (the only ones where
// Windows-1252 and Latin-1 differ) the bytes go over as they are and the runtime keeps them
// as its own compact form; otherwise through UTF-16 (every Windows-1252 character is in the
// basic plane). Zero bytes survive both, which modified UTF-8 would not guarantee.
jstring ToJavaString(JNIEnv* environment, const MyString& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.GetCString());
    const uint32_t size = text.Size();
    // A byte from 0x80 to 0x9F is 100xxxxx.
    unsigned char differing = 0;
    for (uint32_t i = 0; i < size; ++i)
        differing |= static_cast<unsigned char>((bytes[i] & 0xE0) == 0x80);
    const bool latin1 = differing == 0;
    if (latin1 && latin1Constructor != nullptr) {
        jbyteArray array = environment->NewByteArray(static_cast<jsize>(size));
        if (array == nullptr)
            return nullptr;
        environment->SetByteArrayRegion(array, 0, static_cast<jsize>(size), reinterpret_cast<const jbyte*>(bytes));
        jstring result = static_cast<jstring>(environment->NewObject(stringClass, latin1Constructor, array, 0));
        environment->DeleteLocalRef(array);
        return result;
    }
    std::unique_ptr<jchar[]> characters(new jchar[size + 1]);
    for (uint32_t i = 0; i < size; ++i)
        characters[i] = bytes[i] < 0x80 ? bytes[i] : static_cast<jchar>(CodePage::ToUnicode(bytes[i]));
    return environment->NewString(characters.get(), static_cast<jsize>(size));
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
    const char16_t* units = reinterpret_cast<const char16_t*>(characters);
    MyString result;
    char* bytes = result.Allocate(static_cast<uint32_t>(length));
    uint32_t count = 0;
    for (size_t i = 0; i < static_cast<size_t>(length);) {
        // ASCII in runs of eight, which the compiler widens at once.
        if (i + 8 <= static_cast<size_t>(length)) {
            char16_t any = 0;
            for (size_t k = 0; k < 8; ++k)
                any |= units[i + k];
            if (any < 0x80) {
                for (size_t k = 0; k < 8; ++k)
                    bytes[count + k] = static_cast<char>(units[i + k]);
                count += 8;
                i += 8;
                continue;
            }
        }
        bytes[count++] = static_cast<char>(JVMWire::ToProgramByte(units, static_cast<size_t>(length), i));
    }
    environment->ReleaseStringCritical(text, characters);
    result.Allocate(count);  // surrogate pairs made it shorter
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
    MyException::Log(SUBPROCESS_LOG_CLASS, MyException::INFO, "JVM Started");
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
    return connection->WriteMessage(payload, SOCKET_TIME_LIMIT);
}

bool ServerData::Receive(JVMWire::Message& message)
{
    uint32_t received = 0;
    bool truncated = false;
    if (!connection->ReadMessage(receiveBuffer.get(), JVMWire::MESSAGE_BUFFER_SIZE, received, truncated,
                                 SOCKET_TIME_LIMIT))
        return false;
    message.Read(receiveBuffer.get(), received);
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
    JVMWire::Message message;
    for (;;) {
        Debug("Entry: Waiting for new message");
        if (!Receive(message)) {
            Error("Entry: invoke : Main loop exited");
            EndProcess();
        }
        Debug("Entry: Received new message");
        const MyString command = message.Text("command");
        if (command == "shutdown") {
            Debug("Entry: Shutdown");
            EndProcess();
        }
        if (command == "init") {
            Initialise(message.Decoded());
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

        JavaVMOption options[4];
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>(temporaryDirectoryOption.GetCString());
        // 0 is "unlimited" on this runtime, which refuses -1.
        options[2].optionString = const_cast<char*>("-XX:MaxJavaStackTraceDepth=0");
        // The runtime removes its performance data file (under /tmp, whatever java.io.tmpdir
        // says) only at its own end, which this process's _exit skips.
        options[3].optionString = const_cast<char*>("-XX:-UsePerfData");
        for (JavaVMOption& option : options)
            option.extraInfo = nullptr;
        JavaVMInitArgs arguments;
        arguments.version = JNI_VERSION_1_2;
        arguments.nOptions = 4;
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
                // Without them texts take the UTF-16 path only.
                jclass strings = environment->FindClass("java/lang/String");
                if (strings != nullptr) {
                    stringClass = static_cast<jclass>(environment->NewGlobalRef(strings));
                    latin1Constructor = environment->GetMethodID(stringClass, "<init>", "([BI)V");
                    getBytesMethod = environment->GetMethodID(stringClass, "getBytes", "(Ljava/nio/charset/Charset;)[B");
                    environment->DeleteLocalRef(strings);
                }
                environment->ExceptionClear();
                jclass charsets = environment->FindClass("java/nio/charset/StandardCharsets");
                jfieldID field = charsets != nullptr ? environment->GetStaticFieldID(charsets, "ISO_8859_1",
                                                                                     "Ljava/nio/charset/Charset;")
                                                     : nullptr;
                jobject charset = field != nullptr ? environment->GetStaticObjectField(charsets, field) : nullptr;
                if (charset != nullptr && getBytesMethod != nullptr)
                    latin1Charset = environment->NewGlobalRef(charset);
                environment->ExceptionClear();
                initialised = true;
                Debug("Entry: Connected");
            }
        }
    }
    if (!initialised)
        Fail("no VM found");
    Send(JVMWire::Encode({{"result", MyString("OK")}}));
}

void ServerData::Invoke(const JVMWire::Message& message)
{
    Debug("Entry: invoke");
    const MyString classPath = message.Text("class_path");
    const MyString methodName = message.Text("method_name");
    const MyString argument = message.Text("argument");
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
                    EncodeAnswer(static_cast<jstring>(result));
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
    connection->WriteMessage(answerBuffer.data(), static_cast<uint32_t>(answerBuffer.size()), SOCKET_TIME_LIMIT);
}

void ServerData::EncodeAnswer(jstring result)
{
    // The runtime holds most texts as Latin-1 bytes, which it hands over in one copy. A '?'
    // among them may stand for a character Latin-1 lacks: such texts, and any failure, take
    // the characters instead.
    if (latin1Charset != nullptr) {
        jbyteArray bytes = static_cast<jbyteArray>(environment->CallObjectMethod(result, getBytesMethod, latin1Charset));
        if (environment->ExceptionCheck()) {
            environment->ExceptionClear();
        } else if (bytes != nullptr) {
            const jsize length = environment->GetArrayLength(bytes);
            void* data = environment->GetPrimitiveArrayCritical(bytes, nullptr);
            const bool exact = data != nullptr && std::memchr(data, '?', static_cast<size_t>(length)) == nullptr;
            if (exact)
                JVMWire::EncodeOkResponse(static_cast<const unsigned char*>(data), static_cast<size_t>(length), answerBuffer);
            if (data != nullptr)
                environment->ReleasePrimitiveArrayCritical(bytes, data, JNI_ABORT);
            environment->DeleteLocalRef(bytes);
            if (exact)
                return;
        }
    }
    const jsize length = environment->GetStringLength(result);
    answerCharacters.resize(static_cast<size_t>(length));
    environment->GetStringRegion(result, 0, length, reinterpret_cast<jchar*>(answerCharacters.data()));
    JVMWire::EncodeOkResponse(answerCharacters.data(), answerCharacters.size(), answerBuffer);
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
    JVMWire::Message answer;
    if (server->Send(JVMWire::Encode({{"result", MyString("C++ Call")}, {"method_name", name}, {"argument", text}})) &&
        server->Receive(answer) && answer.Text("result") == "C++ Answer")
        return ToJavaString(environment, answer.Text("data"));
    jclass notFound = environment->FindClass(NOT_FOUND_CLASS);
    if (notFound != nullptr)
        environment->ThrowNew(notFound, CodePage::ToUtf8(std::string_view(name.GetCString(), name.Size())).c_str());
    return nullptr;
}
