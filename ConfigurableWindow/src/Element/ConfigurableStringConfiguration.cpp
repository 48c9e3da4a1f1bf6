#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"

namespace ConfigurableWindow {

ConfigurableStringConfiguration::Entry_t::Entry_t() : kind(CONSTANT_TEXT), formula(100) {}

}  // namespace ConfigurableWindow
