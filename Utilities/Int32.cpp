/*
 * Instantiates the shared integer members for the 32-bit signed value.
 */
#include "Utilities/Int32.h"

#include "Utilities/IntegerValueImpl.h"

template class IntegerValue<Int32, int32_t>;
