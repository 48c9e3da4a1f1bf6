/*
 * Starts one application as a chain of steps, each needing the one before it: the lock guards the
 * folder's files, the configuration says where the data lies, and the database found there is
 * opened before the remote branch is tried. Data travels between the steps through the
 * process-wide configuration rather than through members, so their order cannot change. A failing
 * step leaves its text in `m_message`, and the outcome tells the caller how to read it. Text is
 * UTF-8 in this class and is converted at each call that takes or gives a `MyString`.
 */
#include "ConfigurableWindow/src/Application/ApplicationLaunch.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Application/ApplicationFolders.h"
#include "ConfigurableWindow/src/Application/ApplicationState.h"
#include "ConfigurableWindow/src/Application/RemoteLaunch.h"
#include "ConfigurableWindow/src/Database/Facades/TulvoSynchronize.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace Application {

namespace {

std::string Utf8(const MyString& text)
{
    return CodePage::ToUtf8(std::string_view(text.GetCString(), text.Size()));
}

// The reverse of `Utf8`. A failed conversion gives an empty string, never a partial one.
MyString ProgramText(const std::string& utf8)
{
    std::string bytes;
    if (!CodePage::FromUtf8(utf8, bytes))
        return MyString();
    return MyString::OfBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The lines of `text` without their ends ("\n" or "\r\n"); a last line without an end counts.
std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The key lines of section `section` of a settings file's bytes, as the file format reads
// them: the key runs to the first '=' from the second character on.
std::vector<std::pair<MyString, MyString>> SectionKeys(const Buffer& content, const char* section)
{
    // With "Url=a=b" the search from index 1 stops at 3, giving key "Url" and value "a=b"; with
    // "=a=b" it stops at 2, giving key "=a" and value "b". An empty buffer gives no keys.
    std::vector<std::pair<MyString, MyString>> keys;
    const std::string text(reinterpret_cast<const char*>(content.GetDataPtr()), content.GetSize());
    const std::string header = std::string("[") + section + "]";
    bool inside = false;
    for (const std::string& line : TextLines(text)) {
        if (!line.empty() && line[0] == '[') {
            // The whole line must equal the header, so "[OnlineService] " with a trailing space
            // closes the section instead of opening it. A section that appears twice gives the
            // keys of both parts.
            inside = line == header;
            continue;
        }
        const size_t equal = line.size() > 1 ? line.find('=', 1) : std::string::npos;
        if (!inside || line[0] == '#' || equal == std::string::npos)
            continue;
        keys.emplace_back(MyString::OfBytes(line.data(), static_cast<uint32_t>(equal)),
                          MyString::OfBytes(line.data() + equal + 1, static_cast<uint32_t>(line.size() - equal - 1)));
    }
    return keys;
}

}  // namespace

ApplicationLaunch::ApplicationLaunch(const ApplicationInformation_t& information, const std::string& folder)
    : m_information(information), m_folder(folder)
{
}

// Keeps the message for the user and logs it too. The steps that return bool ignore the result and
// return false themselves.
ApplicationLaunch::Outcome_t ApplicationLaunch::Fail(const std::string& message)
{
    m_message = message;
    MyException::Log("Application", MyException::ERROR, ProgramText(message));
    return Failed;
}

ApplicationLaunch::Outcome_t ApplicationLaunch::Launch(const std::string& script)
{
    m_lock = std::make_unique<Platform::SingleInstanceLock>(m_information.name);
    if (m_lock->HeldElsewhere()) {
        m_message = Utf8(TranslatedString(
            "Une autre instance de l'application est en cours d'execution.\n\nVeuillez quitter cette application avant de la relancer."));
        m_lock.reset();
        return SecondInstance;
    }
    // Not held here and not held elsewhere either: taking the lock itself failed, which is an
    // error and not a second instance.
    if (!m_lock->IsHeld())
        return Fail(m_lock->Error());
    // Both steps have already called `Fail` with their own message, so calling it again here would
    // overwrite the cause.
    if (!SwitchConfiguration() || !OpenDatabase(script))
        return Failed;
    std::string remoteFailure;
    switch (RemoteLaunch::Launch(remoteFailure)) {
    case RemoteLaunch::Cancelled:
        return Cancelled;
    case RemoteLaunch::Failed:
        return Fail(remoteFailure);
    case RemoteLaunch::Local:
    case RemoteLaunch::Connected:
        break;
    }
    int32_t adminMode = 0;
    try {
        if (ConfigurationManager::KeyExists("General", "AdminMode"))
            adminMode = ConfigurationManager::ReadLong("General", "AdminMode");
    } catch (const MyException&) {
        // Logged by the exception itself; a value that is no number counts as 0.
    }
    // Only 1 turns the mode on; 2, for example, leaves it off.
    SetAdminMode(adminMode == 1);
    return Launched;
}

bool ApplicationLaunch::SwitchConfiguration()
{
    const std::string configuration = m_folder + "/config.txt";
    // A missing file is accepted, as on a first launch; a folder or a device under that name is
    // not.
    if (std::filesystem::exists(configuration) && !std::filesystem::is_regular_file(configuration)) {
        Fail(Utf8(TranslatedString("Le fichier de configuration de l'application ne peut pas etre lu :")) + "\n" +
             configuration);
        return false;
    }
    // The global file, when there is one yet, gives the service settings of a first launch.
    Buffer global;
    const char* home = std::getenv("KYL_HOME");
    if (home != nullptr && std::filesystem::is_regular_file(std::string(home) + "/.Tulvo")) {
        try {
            // Read before the switch below, because the call names no file and works on the
            // default configuration. A failure leaves the buffer empty, and the launch goes on
            // with nothing copied.
            global = ConfigurationManager::GetConfigurationFileContent();
        } catch (const MyException&) {
        }
    }
    try {
        ConfigurationManager::ChangeDefaultConfiguration(ProgramText(configuration), true);
        // The missing key is what marks a first launch. Once it is written, later launches skip
        // the copy, so later changes to the global file do not reach this application.
        if (!ConfigurationManager::KeyExists("General", "Data_Dir")) {
            ConfigurationManager::WriteString("General", "Data_Dir", ".");
            for (const auto& [key, value] : SectionKeys(global, "OnlineService"))
                if (ConfigurationManager::IsValidKey(key) && !ConfigurationManager::KeyExists("OnlineService", key))
                    ConfigurationManager::WriteString("OnlineService", key, value);
            ConfigurationManager::Flush();
            MyException::ReloadLogFile();
        }
    } catch (const MyException& exception) {
        Fail(Utf8(TranslatedString("Le fichier de configuration de l'application ne peut pas etre lu :")) + "\n" +
             configuration + "\n" + Utf8(exception.GetDescription()));
        return false;
    }
    return true;
}

bool ApplicationLaunch::OpenDatabase(const std::string& script)
{
    std::string dataFolder;
    try {
        dataFolder = Utf8(ConfigurationManager::ReadPath("General", "Data_Dir"));
    } catch (const MyException& exception) {
        Fail(Utf8(exception.GetDescription()));
        return false;
    }
    const std::string file = dataFolder + "/Tulvo.db3";
    std::error_code error;
    // The error code overload does not throw: a path that cannot be examined counts as missing and
    // goes on to the creation, which never replaces an existing file.
    if (!std::filesystem::exists(file, error)) {
        std::string failure;
        // `mkdir` makes one level only, so a data folder whose parent is missing fails here.
        if (!std::filesystem::is_directory(dataFolder) && mkdir(dataFolder.c_str(), 0700) != 0) {
            Fail("Unable to create the data folder " + dataFolder);
            return false;
        }
        if (!CreateLocalDatabase(script, file, failure)) {
            Fail(failure);
            return false;
        }
    }
    try {
        // Called for its effect, the opening; the returned instance is not kept, and later code
        // asks for it again by the same name.
        SQLiteDataBase::GetInstance("Tulvo", TulvoGenerationInfo::GetGenerationinfo(), SQLiteDataBase::AttachingInfo());
    } catch (const MyException& exception) {
        Fail(Utf8(TranslatedString("La base de donnees de l'application ne peut pas etre ouverte :")) + "\n" + file +
             "\n" + Utf8(exception.GetDescription()));
        return false;
    }
    return true;
}

bool ApplicationLaunch::NeedsIdentity() const
{
    // A backup version of -1 means no identity yet. Remote mode is tested first, so the version is
    // not read there.
    return !IsRemoteDatabase() && TulvoSynchronize::GetBackupVersion().GetValue() == -1;
}

// The value is compared as text, so "01" does not count. A missing key or a failed read means not
// configured, and `ApplicationObject::Start` then sets up a stand-alone client instead of
// synchronising.
bool ApplicationLaunch::OnlineServicesConfigured()
{
    try {
        return ConfigurationManager::KeyExists("OnlineService", "Configured") &&
               ConfigurationManager::ReadString("OnlineService", "Configured") == "1";
    } catch (const MyException&) {
        return false;
    }
}

void ApplicationLaunch::ReleaseLock()
{
    // Does nothing when no lock is held, so a repeated call is harmless. `ApplicationObject` calls
    // it after its exit path, so another instance cannot start while records are still being
    // written.
    m_lock.reset();
}

}  // namespace Application
