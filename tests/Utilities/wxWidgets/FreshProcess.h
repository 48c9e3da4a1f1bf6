#pragma once

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// Runs the statements given in a fresh process of this test program and expects it to end with
// all their checks passed: GoogleTest's "threadsafe" death-test style starts the program again
// for this case alone, so nothing an earlier case of this process loaded or started is there.
// The child's checks are gathered and written to its standard error, which the failure shows.
// For what a process does once (a library loaded at its first use).
#define KYL_EXPECT_IN_FRESH_PROCESS(...)                                                           \
    do {                                                                                           \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                            \
        EXPECT_EXIT(                                                                               \
            {                                                                                      \
                ::testing::TestPartResultArray kylResults;                                         \
                {                                                                                  \
                    ::testing::ScopedFakeTestPartResultReporter kylReporter(                       \
                        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, \
                        &kylResults);                                                              \
                    [&] { __VA_ARGS__; }();                                                        \
                }                                                                                  \
                int kylFailures = 0;                                                               \
                for (int i = 0; i < kylResults.size(); ++i) {                                      \
                    const ::testing::TestPartResult& result = kylResults.GetTestPartResult(i);     \
                    if (result.failed()) {                                                         \
                        ++kylFailures;                                                             \
                        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "", \
                                     result.line_number(), result.message());                      \
                    }                                                                              \
                }                                                                                  \
                std::fflush(nullptr);                                                              \
                std::_Exit(kylFailures == 0 ? 0 : 1);                                              \
            },                                                                                     \
            ::testing::ExitedWithCode(0), "");                                                     \
    } while (0)
