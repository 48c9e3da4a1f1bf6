#pragma once

#include <cstdint>

// Pseudo-random numbers from the C library's generator, which every user of rand() shares.
// For interface use only (shuffles, sample data): the sequence is predictable, so never use
// it for tokens, challenges, salts or keys.
class RandomGenerator {
public:
    RandomGenerator() = delete;

    // Seeds the generator with the current time in seconds (`fromClock`) or with 0, so that
    // the sequence is the same at every start, then draws and discards 100 numbers.
    static void Initialise(bool fromClock);
    // r / 32768 for the next draw r (0 to 32767): from 0 up to but not including 1.
    static float Generate();
    // minimum + the integer part of r / 32767 x (maximum - minimum), in single precision with
    // the difference taken unsigned: from minimum to maximum, maximum only for r = 32767.
    static uint32_t Generate(uint32_t minimum, uint32_t maximum);
};
