// Fuzzes the JSON reader; whatever it accepts must write and read back to the same text.
#include "json.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tc::JsonValue value;
    std::string error;
    if (!tc::parse_json(reinterpret_cast<const char*>(data), size, value, error)) {
        if (error.empty()) std::abort(); // a failure always says why
        return 0;
    }
    // The typed accessors must cope with any value.
    (void)value.get_int("id", 0);
    (void)value.get_float("x", 0);
    (void)value.get_string("name", "");
    (void)value.get_array("objects").size();

    const std::string once = tc::write_json(value);
    tc::JsonValue again;
    if (!tc::parse_json(once, again, error)) std::abort(); // the writer's text must read back
    if (tc::write_json(again) != once) std::abort();       // ... to the same value
    return 0;
}
