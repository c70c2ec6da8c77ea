// json_escape.h — the one JSON string writer: the core's JSON writer and hvtool's output use it.
#pragma once

#include <string>
#include <string_view>

namespace hv {

// Appends text as a quoted JSON string: '"' and '\' escaped, \n \r \t by name, other control
// characters as \u00XX. Other bytes are copied as they are (the caller passes valid UTF-8).
void append_json_string(std::string& out, std::string_view text);

} // namespace hv
