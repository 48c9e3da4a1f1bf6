#pragma once

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "Utilities/MyArray.h"

namespace ConfigurableWindow {

// Appends the seventeen built-in field types to `list` in their registration order (not the
// order of their values), each labelled through the translation catalogue and carrying the
// operations of its bank.
void AppendBuiltInFieldTypes(MyArray<Configuration::FieldTypeInfo>& list);

}  // namespace ConfigurableWindow
