#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"

namespace e2e {

// To be written: the designer's steps.
void DesignTables() {}

}  // namespace e2e
