#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataTextAccess.h"

namespace {
const uint32_t kBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
}

uint32_t ConfigurableWindowTableDataTextAccessBank::BuilderId()
{
    return kBuilderId;
}
