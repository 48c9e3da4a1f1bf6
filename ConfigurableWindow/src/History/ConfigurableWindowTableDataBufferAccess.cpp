#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataBufferAccess.h"

namespace {
const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
}

uint32_t ConfigurableWindowTableDataBufferAccessBank::BuilderId()
{
    return kBuilderId;
}
