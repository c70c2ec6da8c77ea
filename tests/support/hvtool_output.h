// hvtool_output.h — pieces of hvtool's JSON descriptions that tests compare.
#pragma once

#include <string>

namespace hvtest {

// The "objects" array of `hvtool title`'s description of a title file (up to its "assets");
// "" when there is none.
inline std::string objects_json(const std::string& description) {
    const size_t at = description.find("\"objects\"");
    const size_t end = description.find("\"assets\"");
    if (at == std::string::npos) return std::string();
    return description.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace hvtest
