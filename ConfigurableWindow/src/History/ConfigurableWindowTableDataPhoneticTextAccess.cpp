/*
 * Keeps the phonetic text bank's builder identifier, drawn once at static initialisation, so
 * repeated BuilderId calls agree.
 */
#include "ConfigurableWindow/src/History/ConfigurableWindowTableDataPhoneticTextAccess.h"

namespace {
const uint32_t kTableDataPhoneticTextBuilderId = MyStaticInitialisator::GetUniqueIdentifier();
}

uint32_t ConfigurableWindowTableDataPhoneticTextAccessBank::BuilderId()
{
    return kTableDataPhoneticTextBuilderId;
}
