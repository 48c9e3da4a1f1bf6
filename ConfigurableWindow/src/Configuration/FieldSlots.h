#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/ConfigurationIds.h"

namespace ConfigurableWindow {

// The lowest slot of `kind`'s bank not in use on `access`, a writable sub-table appended to it
// first when every slot is used; `appended` then true (the type row changed and needs saving).
SimplifiedIndex FirstFreeSlot(const Configuration::FieldTypeInfo& kind, ConfigurableWindowTypeAccess& access,
                              bool& appended);

}  // namespace ConfigurableWindow
