#include "Utilities/RandomGenerator.h"

#include <cstdlib>
#include <ctime>

namespace {

// The draws keep the 15-bit range the stored behaviour was defined on; glibc's RAND_MAX + 1
// is a multiple of 32768, so the reduction stays uniform.
uint32_t NextDraw() { return static_cast<uint32_t>(std::rand()) % 32768; }

}  // namespace

void RandomGenerator::Initialise(bool fromClock) {
    std::srand(fromClock ? static_cast<unsigned>(std::time(nullptr)) : 0u);
    for (int i = 0; i < 100; ++i)
        std::rand();
}

float RandomGenerator::Generate() { return static_cast<float>(NextDraw()) * (1.0f / 32768.0f); }

uint32_t RandomGenerator::Generate(uint32_t minimum, uint32_t maximum) {
    const uint32_t difference = maximum - minimum;
    const float scaled = static_cast<float>(NextDraw()) / 32767.0f * static_cast<float>(difference);
    // A difference near 2^32 rounds up in single precision: keep the result in range rather
    // than convert an out-of-range float.
    const uint32_t offset = scaled >= static_cast<float>(difference) ? difference : static_cast<uint32_t>(scaled);
    return minimum + offset;
}
