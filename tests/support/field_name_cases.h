// field_name_cases.h — the live-field naming cases (tests/fixtures/fields/field_names.json) that
// both implementations of the rules are held to: the C++ of fields/ and the OGraf graphic's
// JavaScript.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace hvtest {

// The fixture as one JSON value: "field_key" and "generic_name" hold "cases" of [name, result];
// "data_field_key" holds the title's "keys" and "cases" of [name given in data, key filled]. A
// file that is missing or lacks a table fails the calling test and gives an empty object.
inline nlohmann::json field_name_cases() {
    const auto path = std::filesystem::path(HV_TEST_FIXTURES) / "fields" / "field_names.json";
    std::ifstream in(path);
    nlohmann::json cases = nlohmann::json::parse(in, nullptr, false);
    bool whole = in.is_open() && cases.is_object();
    for (const char* table : {"field_key", "data_field_key", "generic_name"})
        whole = whole && cases.contains(table) && cases[table]["cases"].is_array() &&
                !cases[table]["cases"].empty();
    whole = whole && cases["data_field_key"]["keys"].is_array();
    if (!whole) {
        ADD_FAILURE() << "cannot read the cases in " << path;
        return nlohmann::json::object();
    }
    return cases;
}

} // namespace hvtest
