#pragma once

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

// Runs the statements given in a fresh process of this test program and expects it to end with
// all their checks passed: GoogleTest's "threadsafe" death-test style starts the program again
// for this case alone, so nothing an earlier case of this process loaded or started is there.
// The checks' messages show in the failure. For what a process does once (a library loaded at
// its first use).
#define KYL_EXPECT_IN_FRESH_PROCESS(...)                                                         \
    do {                                                                                         \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                          \
        EXPECT_EXIT(                                                                             \
            {                                                                                    \
                __VA_ARGS__;                                                                     \
                std::fflush(nullptr);                                                            \
                std::_Exit(::testing::Test::HasFailure() ? 1 : 0);                               \
            },                                                                                   \
            ::testing::ExitedWithCode(0), "");                                                   \
    } while (0)
