// json.cpp — JSON reader and writer of the title core.
//
// The reader is a recursive descent over a byte buffer that keeps one position; every error
// names the byte at which the reader gave up. The writer's text is fixed to the byte (sorted
// keys, 2-space indent, plain decimal numbers), so identical titles give identical files.
#include "json.h"

#include "json_escape.h"
#include "utf.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tc {

// [SECTION] Value

JsonValue JsonValue::boolean(bool b) {
    // Each factory starts from a default-constructed null value and sets only the kind and the
    // field that kind reads, so the other fields keep their empty or zero defaults.
    JsonValue v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

JsonValue JsonValue::number(double d) {
    JsonValue v;
    v.kind_ = Kind::Number;
    v.number_ = d;
    return v;
}

// For example 2.71828 becomes 27182.8, rounds to 27183 and comes back as 2.7183; the result is
// still a double, so it is the nearest double to that decimal.
JsonValue JsonValue::number4(double d) {
    // std::round rounds halves away from zero; computed in 64-bit.
    return number(std::round(d * 10000.0) / 10000.0);
}

JsonValue JsonValue::string(std::string s) {
    JsonValue v;
    v.kind_ = Kind::String;
    v.string_ = std::move(s);
    return v;
}

JsonValue JsonValue::array(Array items) {
    JsonValue v;
    v.kind_ = Kind::Array;
    v.array_ = std::move(items);
    return v;
}

JsonValue JsonValue::object() {
    JsonValue v;
    v.kind_ = Kind::Object;
    return v;
}

// Looked up through the transparent comparator, so a string_view key finds a member without
// building a std::string.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &it->second;
}

// Examples: 3.9 gives 3 and -3.9 gives -3; a member that is absent or not a number gives the
// fallback, but NaN gives 0, not the fallback.
int64_t JsonValue::get_int(std::string_view key, int64_t fallback) const {
    const JsonValue* v = find(key);
    if (!v || !v->is_number()) return fallback;
    double d = v->number_;
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (d >= 9223372036854775808.0) return INT64_MAX;
    if (d <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(d); // truncates toward zero
}

float JsonValue::get_float(std::string_view key, float fallback) const {
    const JsonValue* v = find(key);
    return (v && v->is_number()) ? static_cast<float>(v->number_) : fallback;
}

std::string JsonValue::get_string(std::string_view key, std::string_view fallback) const {
    const JsonValue* v = find(key);
    return (v && v->is_string()) ? v->string_ : std::string(fallback);
}

// A shared empty array, so get_array can return a reference even when the key is missing or names
// another kind.
static const JsonValue::Array kNoElements;

const JsonValue::Array& JsonValue::get_array(std::string_view key) const {
    const JsonValue* v = find(key);
    return (v && v->is_array()) ? v->array_ : kNoElements;
}

const JsonValue* JsonValue::get_object(std::string_view key) const {
    const JsonValue* v = find(key);
    return (v && v->is_object()) ? v : nullptr;
}

// A value of another kind is replaced by an empty object first, so whatever it held before is
// discarded.
void JsonValue::put(std::string_view key, JsonValue value) {
    if (kind_ != Kind::Object) *this = object();
    auto it = object_.find(key);
    if (it != object_.end())
        it->second = std::move(value);
    else
        object_.emplace(std::string(key), std::move(value));
}

// [SECTION] Reader

namespace {

// Thrown from anywhere inside the reader and caught only in parse_json, which turns it into the
// error text.
struct JsonFailure {
    size_t pos;
    const char* message; // nullptr: trailing characters
};

// Keeps one position into the buffer; every routine starts at pos_ and leaves it just past what it
// consumed, which is why callers call skip_ws between tokens.
class Reader {
public:
    Reader(const char* text, size_t length, size_t max_values)
            : p_(text), n_(length), values_left_(max_values), max_values_(max_values) {}

    // Whitespace is skipped on both sides of the single top-level value; anything left after that
    // is reported as trailing characters at its first byte.
    JsonValue document() {
        skip_ws();
        JsonValue v = value(0);
        skip_ws();
        if (pos_ < n_) throw JsonFailure{pos_, nullptr};
        return v;
    }

private:
    const char* p_;
    size_t n_;
    size_t pos_ = 0;
    // Counts down once per value read; it is set from max_values and never refilled, so the limit
    // covers the whole text, not one container.
    size_t values_left_;
    size_t max_values_;
    // JsonFailure carries only a const char*, so the text must outlive the throw; it lives in the
    // Reader, which parse_json keeps alive through its catch.
    std::string budget_message_; // "more than N values", kept for the failure's pointer

    [[noreturn]] void fail(const char* message) const { throw JsonFailure{pos_, message}; }
    // Reports a position other than the current one.
    [[noreturn]] void fail_at(size_t pos, const char* message) const {
        throw JsonFailure{pos, message};
    }

    void skip_ws() {
        while (pos_ < n_) {
            char c = p_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++pos_;
        }
    }

    // Every value, including each object key, takes one unit of the budget before its first byte
    // is looked at. Any byte that starts no string, container or literal falls through to
    // number(), so a stray ',' or '}' where a value belongs is reported as "bad number".
    JsonValue value(int depth) {
        if (pos_ >= n_) fail("unexpected end");
        if (values_left_-- == 0) {
            budget_message_ = "more than " + std::to_string(max_values_) + " values";
            fail(budget_message_.c_str());
        }
        switch (p_[pos_]) {
        case '"': return JsonValue::string(string_body());
        case '[': return array(depth + 1);
        case '{': return object(depth + 1);
        case 't': return literal("true", JsonValue::boolean(true));
        case 'f': return literal("false", JsonValue::boolean(false));
        case 'n': return literal("null", JsonValue());
        default: return number();
        }
    }

    // Compares the whole word byte for byte, so "tru" at the end of the text or "trux" both fail
    // as a bad literal.
    JsonValue literal(const char* word, JsonValue result) {
        size_t len = std::strlen(word);
        if (n_ - pos_ < len || std::memcmp(p_ + pos_, word, len) != 0) fail("bad literal");
        pos_ += len;
        return result;
    }

    static bool number_char(char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    }

    // Takes the longest run of number characters, then requires from_chars to consume all of it;
    // "1.2.3" or "1e" therefore fail, and so does a value that overflows to infinity. The position
    // moves only on success.
    JsonValue number() {
        size_t start = pos_;
        size_t end = start;
        while (end < n_ && number_char(p_[end])) ++end;
        const char* first = p_ + start;
        const char* last = p_ + end;
        // The C conversion accepts a leading plus; from_chars (locale-free) does not.
        if (first < last && *first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+')
            ++first;
        double d = 0;
        auto [ptr, ec] = std::from_chars(first, last, d, std::chars_format::general);
        if (first == last || ec != std::errc() || ptr != last || !std::isfinite(d))
            fail_at(start, "bad number");
        pos_ = end;
        return JsonValue::number(d);
    }

    static int hex_digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits at pos_ (after the "\u"); advances past them.
    uint32_t hex4() {
        // Fewer than four bytes left counts as a bad escape, not as an unterminated string.
        if (n_ - pos_ < 4) fail("bad \\u escape");
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            int d = hex_digit(p_[pos_ + i]);
            if (d < 0) fail("bad \\u escape");
            code = code * 16 + uint32_t(d);
        }
        pos_ += 4;
        return code;
    }

    // A u-escape with pos_ on the 'u'. A high surrogate directly followed by another u-escape
    // is combined with it (the second code's low 10 bits); a lone surrogate becomes U+FFFD.
    void unicode_escape(std::string& out) {
        ++pos_;
        uint32_t code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF && n_ - pos_ >= 2 && p_[pos_] == '\\' &&
            p_[pos_ + 1] == 'u') {
            pos_ += 2;
            uint32_t low = hex4();
            code = 0x10000 + ((code - 0xD800) << 10) + (low & 0x3FF);
        }
        hv::append_utf8(out, code);
    }

    // Bytes between escapes are copied as they are, without checking their UTF-8. The u-escape
    // branch uses continue because hex4 has already moved past its digits; every other escape
    // needs the ++pos_ at the end of the loop.
    std::string string_body() {
        ++pos_; // opening quote
        std::string out;
        for (;;) {
            // Copy the plain run up to the next quote or backslash in one go.
            size_t run = pos_;
            while (run < n_ && p_[run] != '"' && p_[run] != '\\') ++run;
            out.append(p_ + pos_, run - pos_);
            pos_ = run;
            if (pos_ >= n_) fail("unterminated string");
            if (p_[pos_] == '"') {
                ++pos_;
                return out;
            }
            ++pos_; // backslash
            if (pos_ >= n_) fail("unterminated string");
            char c = p_[pos_];
            switch (c) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': unicode_escape(out); continue;
            default: fail("bad escape");
            }
            ++pos_;
        }
    }

    // The document's top value is read at depth 0, so the outermost container is depth 1 and the
    // 129th nested container fails. Elements are read at the container's own depth; only a nested
    // container adds one.
    JsonValue array(int depth) {
        if (depth > kJsonMaxDepth) fail("too deeply nested");
        ++pos_;
        JsonValue result = JsonValue::array();
        skip_ws();
        if (pos_ < n_ && p_[pos_] == ']') {
            ++pos_;
            return result;
        }
        for (;;) {
            skip_ws();
            result.items().push_back(value(depth));
            skip_ws();
            // A ',' directly followed by ']' sends ']' to value(), which fails as "bad number", so
            // trailing commas are rejected.
            if (pos_ < n_ && p_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < n_ && p_[pos_] == ']') {
                ++pos_;
                return result;
            }
            fail("expected ',' or ']'");
        }
    }

    // Keys are read with value() and so count against the value budget as the header states.
    JsonValue object(int depth) {
        if (depth > kJsonMaxDepth) fail("too deeply nested");
        ++pos_;
        JsonValue result = JsonValue::object();
        skip_ws();
        if (pos_ < n_ && p_[pos_] == '}') {
            ++pos_;
            return result;
        }
        for (;;) {
            skip_ws();
            // A key is read as a general value first, so "{1:2}" and "{,}" fail on the value.
            JsonValue key = value(depth);
            if (!key.is_string()) fail("expected key");
            skip_ws();
            if (pos_ >= n_ || p_[pos_] != ':') fail("expected ':'");
            ++pos_;
            skip_ws();
            result.put(key.as_string(), value(depth));
            skip_ws();
            if (pos_ < n_ && p_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < n_ && p_[pos_] == '}') {
                ++pos_;
                return result;
            }
            fail("expected ',' or '}'");
        }
    }
};

} // namespace

// out is reset to null first, so any failure leaves it null. A null text is read as an empty
// buffer and fails with "unexpected end" at byte 0.
bool parse_json(const char* text, size_t length, JsonValue& out, std::string& error,
                size_t max_values) {
    out = JsonValue();
    if (!text) length = 0;
    Reader reader(text ? text : "", length, max_values);
    try {
        out = reader.document();
        return true;
    } catch (const JsonFailure& f) {
        if (f.message)
            error = "JSON error at byte " + std::to_string(f.pos) + ": " + f.message;
        else
            error = "trailing characters at " + std::to_string(f.pos);
        return false;
    }
}

// [SECTION] Writer

std::string format_json_number(double d) {
    // NaN and both infinities are written as 0, so the writer never produces text that the reader
    // would reject.
    if (!std::isfinite(d)) return "0";
    // Whole numbers below 10^15 take the integer form: 3.0 gives "3". 1e15 itself goes on to the
    // fixed form and gives "1000000000000000"; 2.5 gives "2.5".
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        // Exact in int64; -0 becomes "0".
        return std::to_string(static_cast<int64_t>(d));
    }
    // Shortest plain decimal that reads back to the same double; up to ~330 characters for
    // the extremes of the range.
    char buf[400];
    // Fixed notation never uses an exponent: 1e-7 is written "0.0000001".
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (ec != std::errc()) return "0"; // cannot happen with this buffer
    return std::string(buf, ptr);
}

namespace {

void indent(std::string& out, int level) { out.append(size_t(level) * 2, ' '); }

// Called with the level of the line the value starts on; children are indented one level deeper
// and the closing bracket returns to this level. Example: the array [1, true] at level 0 gives
// "[\n  1,\n  true\n]". Empty containers stay on one line as "[]" or "{}".
void write_value(std::string& out, const JsonValue& v, int level) {
    switch (v.kind()) {
    case JsonValue::Kind::Null: out += "null"; break;
    case JsonValue::Kind::Bool: out += v.as_bool() ? "true" : "false"; break;
    case JsonValue::Kind::Number: out += format_json_number(v.as_number()); break;
    case JsonValue::Kind::String: hv::append_json_string(out, v.as_string()); break;
    case JsonValue::Kind::Array: {
        const auto& items = v.items();
        if (items.empty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (size_t i = 0; i < items.size(); ++i) {
            indent(out, level + 1);
            write_value(out, items[i], level + 1);
            out += (i + 1 < items.size()) ? ",\n" : "\n";
        }
        indent(out, level);
        out += ']';
        break;
    }
    case JsonValue::Kind::Object: {
        const auto& members = v.members();
        if (members.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        size_t i = 0;
        // Members come out in the map's key order, which is what makes the output independent of
        // the order of put calls.
        for (const auto& [key, value] : members) {
            indent(out, level + 1);
            hv::append_json_string(out, key);
            out += ": ";
            write_value(out, value, level + 1);
            out += (++i < members.size()) ? ",\n" : "\n";
        }
        indent(out, level);
        out += '}';
        break;
    }
    }
}

} // namespace

// No newline is added after the top value.
std::string write_json(const JsonValue& value) {
    std::string out;
    write_value(out, value, 0);
    return out;
}

} // namespace tc
