/*
 * Supplies the text bank's builder identifier; another file's static initialiser may run before it
 * is set.
 */
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"

namespace {
const uint32_t kTableDataTextBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
}

uint32_t ConfigurableWindowTableDataTextAccessBank::BuilderId()
{
    return kTableDataTextBuilderId;
}
