// json_checked.h — a program's JSON output parsed for a test: a parse failure fails the test
// (with the error and the text) and leaves a null value.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "json.h"

namespace hvtest {

inline tc::JsonValue parse_json_checked(const std::string& text) {
    tc::JsonValue v;
    std::string error;
    EXPECT_TRUE(tc::parse_json(text, v, error)) << error << "\n" << text;
    return v;
}

} // namespace hvtest
