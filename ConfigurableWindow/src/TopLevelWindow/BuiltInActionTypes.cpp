#include "ConfigurableWindow/src/History/ShowHistoryAction.h"
#include "ConfigurableWindow/src/TopLevelWindow/BackupAction.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "ConfigurableWindow/src/TopLevelWindow/ButtonActions.h"
#include "ConfigurableWindow/src/TopLevelWindow/RecordActionHandlers.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindowActions.h"
#include "Utilities/MyStaticInitialisator.h"

namespace ConfigurableWindow {
namespace MenuAndToolBar {

namespace {

// Lives as long as the registry that holds the types, so a registry built anew registers anew.
struct BuiltInActionTypesRegistration_t {
    bool done = false;
};

const uint32_t built_in_action_types_registration_id = MyStaticInitialisator::GetUniqueIdentifier();

}  // namespace

void RegisterBuiltInActionTypes()
{
    auto& registration = MyStaticInitialisator::GetContainer<BuiltInActionTypesRegistration_t>(
        built_in_action_types_registration_id, MyString("%s", "MenuAndToolBar::BuiltInActionTypesRegistration"));
    if (registration.done)
        return;
    registration.done = true;
    // In the order of the ids; the stored numbers are users' configurations.
    BackupAction::Register();         // -1
    SynchroniseAction::Register();    // -2
    SearchScreenAction::Register();   // -3
    ButtonAction::Register();         // -4
    TargetWindowAction::Register();   // -5
    EditTableValueActionHandler::Register();  // -6
    CopyTableEntryActionHandler::Register();  // -7
    ShowSiblingsActionHandler::Register();    // -8
    RegisterShowHistoryAction();              // -9
}

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
