#include "ConfigurableWindow/src/Application/RemoteLaunch.h"

#include <cstring>
#include <memory>

#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Application/ApplicationLaunch.h"
#include "ConfigurableWindow/src/Application/PublishWarning.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/CodePage.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MACAddressUtility.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"

namespace Application {
namespace RemoteLaunch {

namespace {

// The registry name the remote classes reach their database by (GetInstance("Tulvo", "")).
const char* const kRemoteKey = "Tulvo";

// Overwrites the bytes before they are freed, so the password does not linger in freed memory.
void WipeSecret(std::string& secret)
{
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
}

// The login's settings. The password is handed on exactly once: Clone moves it into the copy
// the registry keeps, and that copy gives it to the connection and forgets it, so no settings
// object holds it once connected.
class RemoteSettings : public PostgresqlDataBase::RegistrationInfo {
public:
    RemoteSettings(const Target_t& target, const MyString& user, std::string password)
        : m_target(target), m_user(user), m_password(std::move(password))
    {
    }
    ~RemoteSettings() override { WipeSecret(m_password); }

    MyString GetServerAddress(const MyString&) override { return m_target.server; }
    uint32_t GetServerPort(const MyString&) override { return m_target.port; }
    MyString GetUserName(const MyString&) override { return m_user; }
    MyString GetPassword(const MyString&) override
    {
        MyString password = MyString::OfBytes(m_password.data(), static_cast<uint32_t>(m_password.size()));
        WipeSecret(m_password);
        return password;
    }
    MyString GetDatabaseName(const MyString&) override { return m_target.database; }
    RegistrationInfo* Clone() const override
    {
        auto* copy = new RemoteSettings(m_target, m_user, std::string());
        copy->m_password.swap(m_password);
        return copy;
    }

private:
    Target_t m_target;
    MyString m_user;
    mutable std::string m_password;
};

bool AskConfirmation(const MyString& caption, const MyString& text)
{
    // A statement may hold long unbroken values (a layout's blob): the box stays on the screen.
    return MyMessageDialog::Ask(nullptr, wxString(caption), wxString(text)) == wxYES;
}

std::string Utf8(const MyString& text)
{
    return CodePage::ToUtf8(std::string_view(text.GetCString(), text.Size()));
}

const wxString LoginCaption()
{
    return wxString(TranslatedString("Connexion a la base de donnees"));
}

// The user name, asked until it is not empty; false when cancelled.
bool AskUserName(MyString& user)
{
    for (;;) {
        wxTextEntryDialog dialog(nullptr, wxString(TranslatedString("Nom d'utilisateur :")), LoginCaption());
        if (dialog.ShowModal() != wxID_OK)
            return false;
        user = MyString(dialog.GetValue().Strip(wxString::both));
        if (!user.IsEmpty())
            return true;
        wxMessageBox(wxString(TranslatedString("Le nom d'utilisateur ne peut pas etre vide.")), LoginCaption(),
                     wxOK | wxICON_WARNING, nullptr);
    }
}

// A database name the client library would read as a whole connection text instead of a name
// ("key=value" pairs, a URI) could carry other settings than these: it is refused.
bool IsPlainDatabaseName(const MyString& name)
{
    const char* text = name.GetCString();
    return !name.IsEmpty() && std::strchr(text, '=') == nullptr && std::strncmp(text, "postgresql://", 13) != 0 &&
           std::strncmp(text, "postgres://", 11) != 0;
}

std::string RefusalMessage(const MyString& user, const Target_t& target, const std::string& reason)
{
    return Utf8(TranslatedString("La connexion a la base de donnees distante a echoue.")) + "\n\n" +
           Utf8(TranslatedString("Utilisateur :")) + " " + Utf8(user) + "\n" + Utf8(TranslatedString("Serveur :")) +
           " " + Utf8(target.server) + ":" + std::to_string(target.port) + "\n" +
           Utf8(TranslatedString("Base de donnees :")) + " " + Utf8(target.database) + "\n\n" + reason;
}

}  // namespace

bool IsRequested()
{
    try {
        return ConfigurationManager::KeyExists("General", "ENABLE_REMOTE") &&
               ConfigurationManager::ReadString("General", "ENABLE_REMOTE") == "1";
    } catch (const MyException&) {
        return false;
    }
}

Target_t ReadTarget()
{
    Target_t target;
    target.server = "localhost";
    target.database = "Tulvo";
    try {
        if (ConfigurationManager::KeyExists("General", "RemotePort")) {
            const int32_t port = ConfigurationManager::ReadLong("General", "RemotePort");
            if (port > 0 && port < 65536)
                target.port = static_cast<uint32_t>(port);
        }
        if (ConfigurationManager::KeyExists("General", "RemoteDatabase")) {
            const MyString database = ConfigurationManager::ReadString("General", "RemoteDatabase");
            if (!database.IsEmpty())
                target.database = database;
        }
    } catch (const MyException&) {
        // Logged by the exception itself; the defaults stand.
    }
    return target;
}

MyString QuoteIdentifier(const MyString& name)
{
    std::string quoted = "\"";
    for (uint32_t i = 0; i < name.Size(); ++i) {
        const char c = name.GetCString()[i];
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return MyString::OfBytes(quoted.data(), static_cast<uint32_t>(quoted.size()));
}

Outcome_t Launch(std::string& message)
{
    if (!IsRequested())
        return Local;
    const Target_t target = ReadTarget();
    MyString user;
    if (!AskUserName(user))
        return Cancelled;
    std::string password;
    {
        // Laid out as the user name's box before it: the toolkit's entry box, masked.
        wxPasswordEntryDialog dialog(
            nullptr,
            wxString(MyString("%s %s", TranslatedString("Mot de passe de").GetCString(), user.GetCString())),
            LoginCaption());
        if (dialog.ShowModal() != wxID_OK)
            return Cancelled;
        const MyString asked(dialog.GetValue());
        password.assign(asked.GetCString(), asked.Size());
    }
    if (!IsPlainDatabaseName(target.database)) {
        WipeSecret(password);
        message = RefusalMessage(user, target, Utf8(TranslatedString("Nom de base de donnees invalide.")));
        return Failed;
    }

    try {
        {
            RemoteSettings settings(target, user, std::move(password));
            PostgresqlDataBase::RegisterDatabaseRegistrationInfo(kRemoteKey, settings);
        }
        PostgresqlDataBase& database = PostgresqlDataBase::GetInstance(kRemoteKey, "");
        const MyString identifier = QuoteIdentifier(user);
        database.Execute(MyString("set role %s", identifier.GetCString()));
        database.Execute(MyString("SET search_path TO %s", identifier.GetCString()));
        // A search path naming a missing schema raises nothing by itself: a table must answer.
        database.Execute(PostgresqlDataBase::Read("SELECT \"entry_id\" FROM \"ConfigurableWindowTableType\" LIMIT 1"));
    } catch (const PostgresqlDataBase::ConnectionRefused& error) {
        // The user reads the server's reason; the program's own text is in the log already.
        WipeSecret(password);
        // The program's own reason (the name not looked up) is given in the user's language.
        const MyString& reason = error.GetReason();
        message = RefusalMessage(user, target,
                                 Utf8(reason.IsEmpty() ? error.GetDescription()
                                      : reason == MyString("%s", PostgresqlDataBase::ConnectionRefused::kNameNotLookedUp)
                                          ? TranslatedString(PostgresqlDataBase::ConnectionRefused::kNameNotLookedUp)
                                          : reason));
        return Failed;
    } catch (const PostgresqlDataBase::ServerError& error) {
        WipeSecret(password);
        message = RefusalMessage(user, target, Utf8(error.GetReason()));
        return Failed;
    } catch (const MyException& error) {
        WipeSecret(password);
        message = RefusalMessage(user, target, Utf8(error.GetDescription()));
        return Failed;
    }
    PostgresqlDataBase::SetConfirmationHook(&AskConfirmation);
    UseRemoteDatabase = 1;
    MyException::Log("Application", MyException::INFO,
                     MyString("Remote database %s on %s opened as %s", target.database.GetCString(),
                              target.server.GetCString(), user.GetCString()));
    return Connected;
}

void PublishAdapterAddresses(wxWindow* parent)
{
    // With the online services configured the online steps send them already.
    if (!IsRemoteDatabase() || ApplicationLaunch::OnlineServicesConfigured())
        return;
    char slots[10][100] = {};
    const int count = ListPhysicalAdapterAddresses(slots);
    MyString addresses;
    for (int i = 0; i < count; ++i)
        addresses.Append("%s%s", i == 0 ? "" : "\n", slots[i]);
    try {
        PublishWarning(parent, "MAC Addresses", addresses);
    } catch (const MyException&) {
        // Logged by the exception itself: a report that cannot go stops nothing.
    }
}

}  // namespace RemoteLaunch
}  // namespace Application
