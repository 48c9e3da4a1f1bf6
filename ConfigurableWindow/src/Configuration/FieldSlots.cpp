/*
 * Walks one field kind's slots upward through the accessor members that `kind` supplies, growing
 * the bank and searching again until a free slot turns up.
 */
#include "ConfigurableWindow/src/Configuration/FieldSlots.h"

#include <cstdint>

#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "Utilities/Bool.h"

namespace ConfigurableWindow {

SimplifiedIndex FirstFreeSlot(const Configuration::FieldTypeInfo& kind, ConfigurableWindowTypeAccess& access,
                              bool& appended)
{
    appended = false;
    int32_t slot = 0;
    for (;;) {
        const int32_t high = (access.*kind.getMaxSimplifiedIndex)().Val();
        while (slot <= high && (access.*kind.getUsed)(SimplifiedIndex::From(slot)).GetValue())
            ++slot;
        if (slot <= high)
            return SimplifiedIndex::From(slot);
        (access.*kind.appendAdditionalFields)();
        appended = true;
        // The bound is read anew and the search restarts at zero, whatever the append changed.
        slot = 0;
    }
}

}  // namespace ConfigurableWindow
