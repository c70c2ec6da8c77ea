// safe_file_name.h — text made into one file name: the name of an exported graphic and the
// {KEY} of field data in an output path, so that no text (a title name, a row of data) can make a
// name that leaves its folder.
#pragma once

#include <string>
#include <string_view>

// text made safe as one file name in any common file system: control characters and
// / \ : * ? " < > | become "_", spaces and dots are trimmed from both ends (so ".." and "." never
// stay), a leading "-" becomes "_" (no name reads as an option of a program given it), the result
// is cut to at most 100 bytes on a UTF-8 character boundary, and an empty result becomes "_".
std::string safe_file_name(std::string_view text);
