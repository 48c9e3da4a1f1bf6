#pragma once

#include <memory>
#include <string>

#include "ConfigurableWindow/src/Application/ApplicationPackage.h"
#include "Utilities/Platform/SingleInstanceLock.h"

namespace Application {

// The launch of one application from its folder, before anything of its database is used:
// the single-instance lock, its configuration, its local database and its administrator
// mode. GUI thread; the process's default configuration is switched for good.
class ApplicationLaunch {
public:
    enum Outcome_t {
        Launched,
        // Another process runs the application: nothing was changed.
        SecondInstance,
        // The application cannot start: `Message()` says why, in the user's words.
        Failed,
        // The user gave up (the remote login): the program ends with status 0.
        Cancelled,
    };

    ApplicationLaunch(const ApplicationInformation_t& information, const std::string& folder);
    ApplicationLaunch(const ApplicationLaunch&) = delete;
    ApplicationLaunch& operator=(const ApplicationLaunch&) = delete;

    // In order: takes the lock on the application's name (SecondInstance when held); makes
    // "config.txt" of the folder the default configuration (a first launch, without
    // "Data_Dir", writes "Data_Dir" as the folder and copies the keys of the global file's
    // section "OnlineService" that it lacks); makes a missing "Tulvo.db3" from `script`; opens
    // the database, which must hold the schema (an empty or foreign file fails, left as it
    // is); takes the remote branch when "General/ENABLE_REMOTE" reads 1 (RemoteLaunch: the
    // login, the remote database, remote mode); sets the administrator mode from
    // "General/AdminMode" (0 when missing). Nothing of a failing step is written.
    Outcome_t Launch(const std::string& script);

    // Whether this client has no synchronisation identity yet (to be given by ConfigureStandAlone
    // or a first synchronisation, before any facade is used); never in remote mode. Meaningful
    // once launched.
    bool NeedsIdentity() const;
    // Whether the online services are configured ("OnlineService/Configured" reads 1).
    static bool OnlineServicesConfigured();

    const std::string& Message() const { return m_message; }
    const ApplicationInformation_t& Information() const { return m_information; }
    const std::string& Folder() const { return m_folder; }

    // Releases the lock; the application object's last step.
    void ReleaseLock();

private:
    bool SwitchConfiguration();
    bool OpenDatabase(const std::string& script);
    Outcome_t Fail(const std::string& message);

    ApplicationInformation_t m_information;
    std::string m_folder;
    std::string m_message;
    std::unique_ptr<Platform::SingleInstanceLock> m_lock;
};

}  // namespace Application
