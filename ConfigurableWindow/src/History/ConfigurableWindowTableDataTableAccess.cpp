#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTableAccess.h"

namespace {
const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
}

uint32_t ConfigurableWindowTableDataTableAccessBank::BuilderId()
{
    return kBuilderId;
}
