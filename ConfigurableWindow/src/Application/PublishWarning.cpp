/*
 * Keeps one process-wide publisher and hands it the warnings that pass the gate. Remote mode or
 * the online services' configuration key opens that gate, and both are asked again at each warning
 * rather than remembered.
 */
#include "ConfigurableWindow/src/Application/PublishWarning.h"

#include <utility>

#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyException.h"

namespace Application {

namespace {

WarningPublisher_t& Publisher()
{
    // Built at first use, so code that installs a publisher during static initialisation finds it
    // ready.
    static WarningPublisher_t publisher;
    return publisher;
}

bool OnlineServicesConfigured()
{
    try {
        // The key is tested first, so a missing one gives false without being read; "true" or "01"
        // also count as no.
        return ConfigurationManager::KeyExists("OnlineService", "Configured") &&
               ConfigurationManager::ReadString("OnlineService", "Configured") == "1";
    } catch (const MyException&) {
        return false;
    }
}

}  // namespace

WarningPublisher_t SetWarningPublisher(WarningPublisher_t publisher)
{
    return std::exchange(Publisher(), std::move(publisher));
}

void PublishWarning(wxWindow* parent, const MyString& subject, const MyString& text)
{
    if (!IsRemoteDatabase() && !OnlineServicesConfigured())
        return;
    // A copy, so that a publisher may replace itself while it runs.
    const WarningPublisher_t publisher = Publisher();
    if (publisher)
        publisher(parent, subject, text);
}

}  // namespace Application
