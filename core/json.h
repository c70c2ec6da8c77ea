// json.h — the core's small JSON value, reader and writer (used by the .hvnt file format only).
//
// Objects are sorted maps (keys in ascending byte order, unique; a key put twice keeps the last
// value), so the writer's output never depends on the order in which keys were put. Numbers are
// one 64-bit float. The writer's output is fixed to the byte: saving a title twice gives the
// same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tc {

class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    // std::string compares as unsigned bytes, so this map keeps byte order.
    using Object = std::map<std::string, JsonValue, std::less<>>;

    JsonValue() = default; // null
    static JsonValue boolean(bool b);
    static JsonValue number(double d);
    // The number rounded to 4 decimal places: round(d * 10000) / 10000, halves away from zero.
    static JsonValue number4(double d);
    static JsonValue string(std::string s);
    static JsonValue array(Array items = {});
    static JsonValue object();

    Kind kind() const { return kind_; }
    bool is_object() const { return kind_ == Kind::Object; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_number() const { return kind_ == Kind::Number; }
    bool is_bool() const { return kind_ == Kind::Bool; }

    // Raw contents; each is meaningful only for its own kind (empty or 0 otherwise).
    bool as_bool() const { return bool_; }
    double as_number() const { return number_; }
    const std::string& as_string() const { return string_; }
    const Array& items() const { return array_; }
    const Object& members() const { return object_; }
    Array& items() { return array_; }

    // ---- Typed accessors on an object (any other kind gives the default) ----

    // The member's value, or null when absent or when this is not an object.
    const JsonValue* find(std::string_view key) const;
    // A number truncated toward zero (NaN gives 0, beyond the 64-bit range saturates).
    int64_t get_int(std::string_view key, int64_t fallback) const;
    // A number converted to a 32-bit float.
    float get_float(std::string_view key, float fallback) const;
    std::string get_string(std::string_view key, std::string_view fallback) const;
    // The array's elements; no elements when absent or not an array.
    const Array& get_array(std::string_view key) const;
    // The nested object, or null.
    const JsonValue* get_object(std::string_view key) const;

    // ---- Building (turns a non-object value into an empty object first) ----

    void put(std::string_view key, JsonValue value);
    void put_string(std::string_view key, std::string value) { put(key, string(std::move(value))); }
    void put_int(std::string_view key, int64_t value) { put(key, number(double(value))); }
    void put_bool(std::string_view key, bool value) { put(key, boolean(value)); }
    void put_float(std::string_view key, double value) { put(key, number4(value)); }
    void put_array(std::string_view key, Array items) { put(key, array(std::move(items))); }

private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    Array array_;
    Object object_;
};

// Deepest nesting of arrays and objects the reader accepts (title files use six levels).
constexpr int kJsonMaxDepth = 128;

// Parses UTF-8 text into at most max_values values (containers and keys count; each costs more
// than a hundred bytes: this bounds the memory a text of a few bytes a value can ask for). On
// failure returns false with `error` set to "JSON error at byte <pos>: <message>" (the message
// "more than <max_values> values" for one value too many) or "trailing characters at <pos>";
// `out` is then null.
bool parse_json(const char* text, size_t length, JsonValue& out, std::string& error,
                size_t max_values = SIZE_MAX);
inline bool parse_json(std::string_view text, JsonValue& out, std::string& error,
                       size_t max_values = SIZE_MAX) {
    return parse_json(text.data(), text.size(), out, error, max_values);
}

// Indented text (2 spaces per level), keys sorted, no line break after the last bracket.
std::string write_json(const JsonValue& value);

// A number as the writer writes it (integer form below 10^15, else shortest plain decimal;
// non-finite as 0).
std::string format_json_number(double d);

} // namespace tc
