// display_run.h — for tests that need an X display (OpenGL windows, window stacking): whether one
// is present, and running the same test program again under xvfb-run when it is not.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "run_program.h"

namespace hvtest {

// Whether xvfb-run is installed, for the tests that start the editor under a virtual display.
inline bool have_xvfb_run() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

inline bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

struct DisplayRerun {
    bool ran = false;
    std::string why_not; // when it did not run: a display is present, or xvfb-run is missing
    ProgramRun child;    // its exit status and output
};

// Runs the tests matching gtest_filter in a child of this program under a virtual display.
// The GL driver's own leaks are suppressed as in every sanitizer run of the tests.
inline DisplayRerun rerun_under_xvfb(const std::string& gtest_filter) {
    DisplayRerun r;
    if (have_display()) {
        r.why_not = "a display is present: the display tests ran directly";
    } else if (!have_xvfb_run()) {
        r.why_not = "no display and no xvfb-run";
    } else {
        const std::filesystem::path auth_dir =
                std::filesystem::temp_directory_path() / ("hv_xvfb_" + std::to_string(::getpid()));
        const std::string cmd = "LSAN_OPTIONS=\"${LSAN_OPTIONS:-suppressions=" HV_TEST_FIXTURES
                                "/../lsan.supp}\" " +
                                xvfb_run(auth_dir) + "/proc/" + std::to_string(::getpid()) +
                                "/exe --gtest_filter='" + gtest_filter + "' 2>&1";
        r.child = run_program(cmd);
        std::error_code ec;
        std::filesystem::remove_all(auth_dir, ec);
        r.ran = true;
    }
    return r;
}

} // namespace hvtest
