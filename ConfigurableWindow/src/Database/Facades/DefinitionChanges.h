#pragma once

#include <cstdint>

// How often the rows of a table-type facade (the type row's ConfigurableWindowTableTypeAccess
// or a bank's field-definition facade) changed in this process, as the facade's class
// listener hears it, on whichever thread the change is announced. The first call under a
// singleton registry registers the listener with that registry's facade builder, so a cache
// of what it reads from those rows notes the count before it reads and keeps its answer while
// the count stays the same. The registry's teardown (its databases closed) counts as a change,
// and the first call under the next registry registers the listener again. The count never
// goes back. Defined for those five facades only.
template <class Facade>
uint32_t DefinitionChangeCount();

// The five counts together: a change of any table type's definitions changes it.
uint32_t TableTypeChangeCount();
