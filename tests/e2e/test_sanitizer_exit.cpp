// A sanitizer report in a program that a test starts ends it with the report's own exit
// status, never with the 1 of a clean error. The test starts itself with a fault to commit.
#include "run_program.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Commits the fault named by HV_COMMIT_FAULT, when it is set (only in the child).
int commit_fault() {
    const char* fault = std::getenv("HV_COMMIT_FAULT");
    if (!fault) return 0;
    volatile int big = INT_MAX;
    volatile int sum = 0;
    if (std::string(fault) == "overflow") {
        sum = big + 1; // signed overflow
    } else {
        int* p = new int[2]{};
        delete[] p;
        volatile size_t at = 1;
        sum = p[at]; // reads the block after it was freed
    }
    return sum;
}

TEST(SanitizerExitCodes, AReportIsNotACleanError) {
    if (std::getenv("HV_COMMIT_FAULT")) {
        commit_fault();
        return;
    }
    if (!kSanitized) GTEST_SKIP() << "not a sanitizer build";
    const std::string self =
            "/proc/" + std::to_string(::getpid()) + "/exe --gtest_filter=SanitizerExitCodes.*";
    EXPECT_EQ(hvtest::run_program("HV_COMMIT_FAULT=overflow " + self + " >/dev/null 2>&1").status,
              hvtest::kUbsanExitCode);
    EXPECT_EQ(hvtest::run_program("HV_COMMIT_FAULT=heap " + self + " >/dev/null 2>&1").status,
              hvtest::kAsanExitCode);
}

} // namespace
