/*
 * Draws the buffer bank's builder identifier once, during static initialisation, for BuilderId to
 * return.
 */
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"

namespace {
const uint32_t kTableDataBufferBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
}

uint32_t ConfigurableWindowTableDataBufferAccessBank::BuilderId()
{
    return kTableDataBufferBuilderId;
}
