// safe_file_name.cpp — text made into one file name (see safe_file_name.h).
#include "safe_file_name.h"

#include "utf.h"

namespace {

constexpr size_t kMaxNameBytes = 100;

// Bytes of 0x80 and above pass, so characters outside ASCII stay whole.
bool forbidden(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
           c == '"' || c == '<' || c == '>' || c == '|';
}

// text less the spaces and dots at both ends.
std::string trim_spaces_and_dots(const std::string& text) {
    // For example, " .a. " gives "a", and a text of only spaces and dots gives an empty string.
    const size_t first = text.find_first_not_of(" .");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" .") - first + 1);
}

} // namespace

std::string safe_file_name(std::string_view text) {
    std::string out;
    for (unsigned char c : text) out += forbidden(c) ? '_' : static_cast<char>(c);
    out = trim_spaces_and_dots(out);
    if (out.size() > kMaxNameBytes)
        out = trim_spaces_and_dots(out.substr(0, hv::utf8_cut_length(out, kMaxNameBytes)));
    // This is checked after trimming, so " -x" also loses its leading dash and becomes "_x".
    if (!out.empty() && out[0] == '-') out[0] = '_';
    return out.empty() ? "_" : out;
}
