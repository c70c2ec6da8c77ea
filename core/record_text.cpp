// record_text.cpp — the fixed-size text fields of the plain records, and string arguments.
#include "document.h"

#include <cstring>

namespace tc {

void copy_to_field(char* field, size_t capacity, std::string_view text) {
    if (capacity == 0) return;
    const size_t n = utf8_cut_length(text, capacity - 1);
    if (n > 0) std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string_view field_view(const char* field, size_t capacity) {
    const void* zero = std::memchr(field, 0, capacity);
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : capacity;
    return std::string_view(field, n);
}

std::string text_arg(const char* text) { return text ? sanitize_utf8(text) : std::string(); }

} // namespace tc
