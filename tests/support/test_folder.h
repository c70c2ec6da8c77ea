// test_folder.h — what the tests that run the programs share: a temporary folder of each test's
// own, and the skip of the editor's runs where no virtual display can be had.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "display_run.h"
#include "scoped_env.h"

namespace hvtest {

// A TempFolder named after prefix and the running test ("prefix_TestName_<pid>"): empty when the
// test starts, removed with everything in it when the test's fixture goes, so that tests never
// see each other's files.
class TestFolder : public TempFolder {
public:
    explicit TestFolder(const std::string& prefix)
            : TempFolder(prefix + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
};

} // namespace hvtest

// In a fixture's SetUp (or a test): skips the test where xvfb-run is missing, as the editor's
// runs need it for their display.
#define HV_SKIP_WITHOUT_XVFB()                                                                     \
    if (!::hvtest::have_xvfb_run()) GTEST_SKIP() << "xvfb-run is not installed"
