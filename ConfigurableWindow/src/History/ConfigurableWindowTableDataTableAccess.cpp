/*
 * Supplies the table bank's builder identifier, which is set during static initialisation, not on
 * BuilderId's first call.
 */
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"

namespace {
const uint32_t kTableDataTableBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
}

uint32_t ConfigurableWindowTableDataTableAccessBank::BuilderId()
{
    return kTableDataTableBuilderId;
}
