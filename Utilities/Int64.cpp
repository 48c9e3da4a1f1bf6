/*
 * Instantiates the shared integer members for the 64-bit signed value.
 */
#include "Utilities/Int64.h"

#include "Utilities/IntegerValueImpl.h"

template class IntegerValue<Int64, int64_t>;
