#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"

namespace e2e {

// To be written: the user's steps, and what the next start finds.
void UseApplication() {}
void CheckApplication() {}

}  // namespace e2e
