// title_file.cpp — the .hvnt title file: container, JSON description, pictures.
//
// Index:
//   [SECTION] Names and colours
//   [SECTION] Reading errors
//   [SECTION] Reading the description (object reader)
//   [SECTION] Reading the container
//   [SECTION] Writing the description
//   [SECTION] Writing the container
//   [SECTION] Flat interface: tc_open_title, tc_save_title, tc_save_copy
#include "title_file.h"

#include "anim/anim_internal.h"
#include "byte_cursor.h"
#include "file_io.h"
#include "object_fields.h"
#include "picture_header.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace tc {

// Shared message for every damaged-file failure raised by damaged() below.
const char* const kDamagedTitleText = "not a Halvorn title file or file is damaged";

// [SECTION] Names and colours

namespace {

// Each table's position is the stored index, so index_of and name_of map between names in the
// description and enum values. Matching is exact and case-sensitive.
constexpr const char* kKindNames[] = {"text", "image", "rect", "ellipse"};
constexpr const char* kEffectNames[] = {"none", "fade", "slide", "fly",       "wipe",
                                        "grow", "zoom", "pop",   "typewriter"};
constexpr const char* kFromNames[] = {"left", "right", "top", "bottom"};
constexpr const char* kEaseNames[] = {"linear", "smooth", "out", "overshoot"};
constexpr const char* kInterpNames[] = {"linear", "ease", "hold"};
// Sized by the property count, so read_keys and put_keys can index it by track number directly.
constexpr const char* kTrackNames[TC_KEY_PROPERTY_COUNT] = {"position", "scale", "rotation",
                                                            "opacity"};

// Index of name in names, or fallback.
template <size_t N>
int32_t index_of(const char* const (&names)[N], const std::string& name, int32_t fallback) {
    // A linear scan that returns the first exact match; with kEaseNames, "smooth" gives 1, while
    // "Smooth" or "" gives the fallback.
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) return int32_t(i);
    }
    return fallback;
}

// Name for a stored index; out-of-range indexes take the nearest end.
template <size_t N>
const char* name_of(const char* const (&names)[N], int32_t index) {
    // With kEffectNames, 9 gives "typewriter" and -1 gives "none", so a save never writes a name
    // the reader cannot look up.
    return names[std::clamp<int32_t>(index, 0, int32_t(N) - 1)];
}

// Returns -1 for any non-hex character, which parse_colour treats as a rejection.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounds to the nearest byte, so 0.5 becomes int(128.0) = 128. Values above 1 saturate at 255.
// Negative values and NaN fail the comparison and give 0.
int colour_byte(float c) {
    if (c > 1.0f) return 255;
    if (!(c > 0.0f)) return 0; // negative and NaN
    double v = double(c) * 255.0 + 0.5;
    return std::clamp(int(v), 0, 255);
}

} // namespace

// Always writes eight uppercase digits, alpha included; {1, 0, 0, 1} becomes "#FF0000FF".
std::string format_colour(const Rgba& c) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "#";
    for (float component : {c.r, c.g, c.b, c.a}) {
        int b = colour_byte(component);
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Accepts one or more leading '#' followed by exactly 6 or 8 hex digits. Six digits leave alpha at
// 255, so "#FF8000" reads as {1, 128/255, 0, 1}. On any failure `out` is left untouched.
bool parse_colour(std::string_view text, Rgba& out) {
    size_t hashes = 0;
    while (hashes < text.size() && text[hashes] == '#') ++hashes;
    std::string_view digits = text.substr(hashes);
    if (hashes == 0 || (digits.size() != 6 && digits.size() != 8)) return false;
    int bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < digits.size() / 2; ++i) {
        int hi = hex_value(digits[2 * i]);
        int lo = hex_value(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = hi * 16 + lo;
    }
    out = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
    return true;
}

// [SECTION] Reading errors

namespace {

// Thrown inside this file only, caught by read_title_content: the file's own failure.
struct TitleReadError {
    Failure failure;
};

// Every container or decoding failure unwinds through this throw to the catch in
// read_title_content. No partly read content escapes.
[[noreturn]] void damaged() { throw TitleReadError{{TC_ERROR_DAMAGED, kDamagedTitleText}}; }

// Every read of the container goes through a cursor whose short reads mean a damaged file.
hv::ByteCursor container_cursor(const uint8_t* data, size_t size) {
    // The short-read callback ignores its arguments and always throws. Each take or integer read
    // therefore either yields all its bytes or ends the read.
    return hv::ByteCursor(data, size, [](uint64_t, uint64_t) { damaged(); });
}

// Out-of-range JSON integers are pinned rather than wrapped: -5 becomes 0 as a u32, and 5000000000
// becomes UINT32_MAX.
int32_t saturate_i32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
uint32_t saturate_u32(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, UINT32_MAX)); }

// [SECTION] Reading the description (object reader)

Rgba read_colour(const JsonValue& o, const char* key, Rgba fallback) {
    // A missing key, a non-string, or a malformed colour all fall back, so one bad colour never
    // fails the whole file.
    const JsonValue* v = o.find(key);
    Rgba c;
    if (v && v->is_string() && parse_colour(v->as_string(), c)) return c;
    return fallback;
}

// A bool as it is, a number is true unless 0, anything else (or absence) the fallback.
bool read_flag(const JsonValue& o, const char* key, bool fallback) {
    // 2 reads as true, 0 as false, and "yes" or null reads as the fallback.
    const JsonValue* v = o.find(key);
    if (v && v->is_bool()) return v->as_bool();
    if (v && v->is_number()) return v->as_number() != 0;
    return fallback;
}

Gradient read_gradient(const JsonValue& o, const char* key) {
    // Absence means a disabled gradient. Any object under the key, even {}, enables it with opaque
    // black "to" and a 90-degree angle.
    Gradient g{0, {0, 0, 0, 0}, 0};
    const JsonValue* v = o.get_object(key);
    if (!v) return g;
    g.enabled = 1;
    g.to = read_colour(*v, "to", Rgba{0, 0, 0, 1});
    g.angle = v->get_float("angle", 90.0f);
    return g;
}

AnimPreset read_preset(const JsonValue& o, const char* key) {
    // Unknown or missing names fall back to these same defaults one by one, so a file with only
    // "effect": "fade" keeps the other values.
    AnimPreset p{TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_OUT, 0.0f, 0.5f};
    const JsonValue* v = o.get_object(key);
    if (!v) return p;
    p.effect = index_of(kEffectNames, v->get_string("effect", ""), TC_EFFECT_NONE);
    p.from = index_of(kFromNames, v->get_string("from", ""), TC_FROM_LEFT);
    p.ease = index_of(kEaseNames, v->get_string("ease", ""), TC_EASE_OUT);
    p.delay = v->get_float("delay", 0.0f);
    p.duration = v->get_float("duration", 0.5f);
    return clamp_preset(p); // delay 0..600, duration 0..60, non-finite repaired
}

float number_at(const JsonValue::Array& a, size_t i) {
    // A missing or non-number slot reads as 0, so [1.5] is a keyframe at time 1.5 with x 0.
    return (i < a.size() && a[i].is_number()) ? float(a[i].as_number()) : 0.0f;
}

// Position entries are [time, x, y, interp]; the other tracks are [time, x, interp]. Keys are
// appended to whatever the track already holds. Non-array entries are skipped.
void read_keys(const JsonValue& o, const char* key, Tracks& tracks) {
    const JsonValue* keys = o.get_object(key);
    if (!keys) return;
    // normalize_track runs on every track once the keys object exists, including tracks the file
    // leaves empty.
    for (int t = 0; t < TC_KEY_PROPERTY_COUNT; ++t) {
        const bool position = (t == TC_KEY_POSITION);
        std::vector<Keyframe>& track = tracks[size_t(t)];
        for (const JsonValue& e : keys->get_array(kTrackNames[t])) {
            if (!e.is_array()) continue;
            const JsonValue::Array& a = e.items();
            Keyframe k{};
            k.time = number_at(a, 0);
            k.x = number_at(a, 1);
            k.y = position ? number_at(a, 2) : 0.0f;
            const size_t interp_at = position ? 3 : 2;
            k.interp = TC_INTERP_LINEAR;
            // Any interpolation other than "ease" or "hold", or a missing one, stays linear.
            if (interp_at < a.size() && a[interp_at].is_string()) {
                const std::string& name = a[interp_at].as_string();
                if (name == "ease") k.interp = TC_INTERP_EASE;
                if (name == "hold") k.interp = TC_INTERP_HOLD;
            }
            track.push_back(k);
        }
        normalize_track(track);
    }
}

// One field of an object description, by the member's type. A value that is absent or of
// another type leaves the default that `value` holds.
void read_field(const JsonValue& o, const ObjectField& f, float& value) {
    // Optional bounds come from the field table. For example, with the READ_MIN flag and min 0, a
    // stored -3 becomes 0.
    float v = o.get_float(f.key, value);
    if (f.flags & TC_FIELD_READ_MIN) v = std::max(v, f.min);
    if (f.flags & TC_FIELD_READ_MAX) v = std::min(v, f.max);
    value = v;
}
void read_field(const JsonValue& o, const ObjectField& f, int32_t& value) {
    // An unknown kind name reads as text, matching the writer's fallback for out-of-range kinds.
    if (f.type == TC_FIELD_KIND)
        value = index_of(kKindNames, o.get_string(f.key, ""), TC_KIND_TEXT);
    else
        value = saturate_i32(o.get_int(f.key, value)); // alignments are not clamped on reading
}
void read_field(const JsonValue& o, const ObjectField& f, uint32_t& value) {
    // Negative ids or counts become 0, and ones past 32 bits become UINT32_MAX.
    value = saturate_u32(o.get_int(f.key, value));
}
void read_field(const JsonValue& o, const ObjectField& f, bool& value) {
    value = read_flag(o, f.key, value);
}
void read_field(const JsonValue& o, const ObjectField& f, Rgba& value) {
    value = read_colour(o, f.key, value);
}
void read_field(const JsonValue& o, const ObjectField& f, Gradient& value) {
    // The gradient is rebuilt from the file alone, so the default in `value` is ignored here.
    value = read_gradient(o, f.key);
}
void read_field(const JsonValue& o, const ObjectField& f, AnimPreset& value) {
    value = read_preset(o, f.key);
}
void read_field(const JsonValue& o, const ObjectField& f, std::string& value) {
    // A missing or non-string value becomes empty rather than keeping the default.
    value = o.get_string(f.key, "");
}
void read_field(const JsonValue& o, const ObjectField& f, Tracks& value) {
    read_keys(o, f.key, value);
}

// Fields are visited in record order. The kind is therefore set before the fill, so a fill stored
// in the file overwrites the clear text default set on the next lines.
static_assert(offsetof(ObjectRecord, kind) < offsetof(ObjectRecord, fill),
              "the reader knows the kind before it reads the fill");

TitleObject read_object(const JsonValue& o) {
    // Fields missing from the file keep the member initialisers of TitleObject.
    TitleObject ob; // the defaults for a value absent from a file
    for_each_field(
            [&](const ObjectField& f, auto& value) {
                // Dispatches on the member's C++ type to one of the read_field overloads above.
                read_field(o, f, value);
                // The one default that depends on the kind: a text layer's box is clear.
                if (f.type == TC_FIELD_KIND && ob.kind == TC_KIND_TEXT) ob.fill = Rgba{0, 0, 0, 0};
            },
            ob);
    return ob;
}

// [SECTION] Reading the container

ImageAsset read_asset_entry(hv::ByteCursor& in) {
    // Entry layout: u32 id, a 4-byte encoding tag, u32 width, u32 height, u64 byte length, then
    // the bytes.
    ImageAsset a;
    a.id = in.u32le();
    const uint8_t* encoding = in.take(4).data();
    a.width = in.u32le();
    a.height = in.u32le();
    const uint64_t length = in.u64le();
    // The cursor throws before returning if the length runs past the end of the file.
    const uint8_t* data = in.take(length).data(); // checked against the file before any use

    std::vector<uint8_t> pixels;
    // Any tag other than "PNG " is taken as raw RGBA.
    if (std::memcmp(encoding, "PNG ", 4) == 0) {
        // A failed decode reports an unsupported file when no image decoder is available, and
        // damage otherwise.
        const Failure fail{have_image_decoder() ? TC_ERROR_DAMAGED : TC_ERROR_UNSUPPORTED,
                           "could not decode image asset " + std::to_string(a.id)};
        // A picture whose header names another size (or none) cannot match: it is not decoded
        // at all, so a damaged entry never makes the decoder allocate for a huge picture.
        const hv::PictureHeader header = hv::read_picture_header(data, length);
        // The picture must decode to exactly the size the entry states, so the pixel buffer always
        // holds width × height × 4 bytes.
        if (header.width != a.width || header.height != a.height ||
            !hv::picture_size_within(header, hv::kMaxDecodeSide))
            throw TitleReadError{fail};
        uint32_t w = 0, h = 0;
        if (!decode_image(data, length, w, h, pixels) || w != a.width || h != a.height)
            throw TitleReadError{fail};
    } else {
        // Raw RGBA; width x height x 4 can exceed 64 bits, so it is compared in 128.
        const unsigned __int128 need = (unsigned __int128)a.width * a.height * 4u;
        if (need != length) damaged();
        pixels.assign(data, data + length);
    }
    // Pixels are shared read-only, so copies of the content share one buffer.
    a.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
    return a;
}

void read_container(const uint8_t* data, size_t size, TitleContent& out) {
    // The size check comes first, so the magic comparison never reads past a short or null buffer.
    // 16 bytes covers the magic, the version, the description length and the asset count.
    if (size < 16 || std::memcmp(data, "HVNT", 4) != 0) damaged();
    hv::ByteCursor in = container_cursor(data, size);
    in.skip(4);
    const uint32_t version = in.u32le();
    // Versions 0 and 1 are read; anything higher gets its own error so the caller can tell a newer
    // file from a damaged one.
    if (version >= 2)
        throw TitleReadError{
                {TC_ERROR_NEWER_VERSION, "file was made by a newer Halvorn Designer (format v" +
                                                 std::to_string(version) + ")"}};
    const uint32_t json_length = in.u32le();
    const uint8_t* json_bytes = in.take(json_length).data();

    // The description is repaired to valid UTF-8 before parsing. Parsing is capped at
    // kMaxDescriptionValues values.
    const std::string text =
            sanitize_utf8(std::string_view(reinterpret_cast<const char*>(json_bytes), json_length));
    JsonValue root;
    std::string json_error;
    if (!parse_json(text, root, json_error, kMaxDescriptionValues))
        throw TitleReadError{{TC_ERROR_DAMAGED, json_error}};

    TitleContent content;
    content.name = root.get_string("name", "Untitled");
    // Sizes are at least 1: a stored 0 or -7 becomes 1, and a missing value becomes 1920 × 1080.
    content.width = saturate_u32(std::max<int64_t>(root.get_int("width", 1920), 1));
    content.height = saturate_u32(std::max<int64_t>(root.get_int("height", 1080), 1));
    const JsonValue::Array& objects = root.get_array("objects");
    // The layer count is checked before any object is read or storage is reserved.
    if (objects.size() > kMaxObjects)
        throw TitleReadError{
                {TC_ERROR_TOO_LARGE, "the title has " + std::to_string(objects.size()) +
                                             " layers; at most " + std::to_string(kMaxObjects) +
                                             " can be opened"}};
    content.objects.reserve(objects.size());
    for (const JsonValue& o : objects) content.objects.push_back(read_object(o));

    // The asset table follows the description, so it is read only after every object.
    const uint32_t count = in.u32le();
    for (uint32_t i = 0; i < count; ++i) content.assets.push_back(read_asset_entry(in));

    // Names come from the first description with the same id.
    const JsonValue::Array& descriptions = root.get_array("assets");
    for (ImageAsset& a : content.assets) {
        for (const JsonValue& d : descriptions) {
            // Assets with no matching description keep an empty name. Duplicate ids all take the
            // first description's name.
            if (saturate_u32(d.get_int("id", 0)) == a.id) {
                a.name = d.get_string("name", "");
                break;
            }
        }
    }

    // Ids read from the file are never handed out again.
    int64_t next = root.get_int("nextId", 1);
    for (const TitleObject& o : content.objects) next = std::max<int64_t>(next, int64_t(o.id) + 1);
    for (const ImageAsset& a : content.assets) next = std::max<int64_t>(next, int64_t(a.id) + 1);
    content.nextId = saturate_u32(std::max<int64_t>(next, 1));

    // `out` is only written once everything has been read.
    out = std::move(content);
}

} // namespace

bool read_title_content(const uint8_t* data, size_t size, TitleContent& out, Failure& failure) {
    // `out` is cleared before reading and again on failure, so the caller sees either full content
    // or an empty one.
    out = TitleContent();
    // A null buffer reads as empty and fails the 16-byte check as damaged.
    if (!data) size = 0;
    try {
        read_container(data, size, out);
        return true;
    } catch (const TitleReadError& e) {
        failure = e.failure;
        out = TitleContent();
        return false;
    }
}

// Keeps only the failure text, dropping its error code.
bool read_title_content(const uint8_t* data, size_t size, TitleContent& out, std::string& error) {
    Failure failure;
    const bool ok = read_title_content(data, size, out, failure);
    if (!ok) error = failure.text;
    return ok;
}

TitleDocument* read_title_bytes(const uint8_t* data, size_t size, Failure& failure) {
    TitleContent content;
    // Returns null with `failure` filled; otherwise hands the content to a new document.
    if (!read_title_content(data, size, content, failure)) return nullptr;
    return make_document(std::move(content));
}

// [SECTION] Writing the description

namespace {

JsonValue preset_json(const AnimPreset& p) {
    JsonValue v = JsonValue::object();
    // name_of pins out-of-range enum values, so the saved names are always ones read_preset
    // recognises.
    v.put_string("effect", name_of(kEffectNames, p.effect));
    v.put_string("from", name_of(kFromNames, p.from));
    v.put_string("ease", name_of(kEaseNames, p.ease));
    v.put_float("delay", p.delay);
    v.put_float("duration", p.duration);
    return v;
}

void put_keys(JsonValue& o, const char* key, const Tracks& tracks) {
    JsonValue keys = JsonValue::object();
    for (int t = 0; t < TC_KEY_PROPERTY_COUNT; ++t) {
        const std::vector<Keyframe>& track = tracks[size_t(t)];
        // Empty tracks are left out. If every track is empty, the whole key is omitted, and
        // reading then leaves the tracks as they are.
        if (track.empty()) continue;
        JsonValue::Array items;
        items.reserve(track.size());
        for (const Keyframe& k : track) {
            // Mirrors read_keys: y only for the position track, with the interpolation name last.
            JsonValue::Array entry{JsonValue::number4(k.time), JsonValue::number4(k.x)};
            if (t == TC_KEY_POSITION) entry.push_back(JsonValue::number4(k.y));
            entry.push_back(JsonValue::string(name_of(kInterpNames, k.interp)));
            items.push_back(JsonValue::array(std::move(entry)));
        }
        keys.put_array(kTrackNames[t], std::move(items));
    }
    if (!keys.members().empty()) o.put(key, std::move(keys));
}

// One field of an object description, by the member's type.
void put_field(JsonValue& o, const ObjectField& f, float value) { o.put_float(f.key, value); }
void put_field(JsonValue& o, const ObjectField& f, int32_t value) {
    // Kinds are saved by name through tc_kind_name, which writes "text" for an out-of-range value.
    if (f.type == TC_FIELD_KIND)
        o.put_string(f.key, tc_kind_name(value));
    else
        o.put_int(f.key, value);
}
void put_field(JsonValue& o, const ObjectField& f, uint32_t value) { o.put_int(f.key, value); }
void put_field(JsonValue& o, const ObjectField& f, bool value) { o.put_bool(f.key, value); }
void put_field(JsonValue& o, const ObjectField& f, const Rgba& value) {
    o.put_string(f.key, format_colour(value));
}
void put_field(JsonValue& o, const ObjectField& f, const Gradient& value) {
    // read_gradient treats a present object as enabled, so the flag itself needs no key.
    if (!value.enabled) return; // present means enabled
    JsonValue v = JsonValue::object();
    v.put_string("to", format_colour(value.to));
    v.put_float("angle", value.angle);
    o.put(f.key, std::move(v));
}
void put_field(JsonValue& o, const ObjectField& f, const AnimPreset& value) {
    o.put(f.key, preset_json(value));
}
void put_field(JsonValue& o, const ObjectField& f, const std::string& value) {
    o.put_string(f.key, value); // whole, whatever its length
}
void put_field(JsonValue& o, const ObjectField& f, const Tracks& value) {
    put_keys(o, f.key, value);
}

// Whether a field is saved for the object: by its kinds, and a shadow of a layer other than text
// only while it shows.
bool saved_for(const ObjectField& f, const TitleObject& ob, int32_t kind) {
    // kinds is one bit per kind; a rect (kind 2) needs bit 4 set.
    if (!(f.kinds & (1u << kind))) return false;
    if ((f.flags & TC_FIELD_SHADOW) && kind != TC_KIND_TEXT)
        return ob.shadowBlur > 0 || ob.shadowX != 0 || ob.shadowY != 0;
    return true;
}

JsonValue object_json(const TitleObject& ob) {
    static const TitleObject kDefaults; // what a field left out reads back as
    // An out-of-range kind is saved as text, and its fields are chosen by text's mask.
    const int32_t kind = (ob.kind >= 0 && ob.kind <= 3) ? ob.kind : TC_KIND_TEXT;
    JsonValue o = JsonValue::object();
    for_each_field(
            [&](const ObjectField& f, const auto& value, const auto& fallback) {
                if (!saved_for(f, ob, kind)) return;
                // Only float fields can be skipped for matching the default, and only when flagged
                // IF_CHANGED.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
                    if ((f.flags & TC_FIELD_IF_CHANGED) && value == fallback) return;
                }
                put_field(o, f, value);
            },
            ob, kDefaults);
    return o;
}

// The content as saved: every asset that no image object refers to is left out.
TitleContent kept_content(const TitleContent& content) {
    // Copied so the caller's content, with its unused assets, is left as it was.
    TitleContent copy = content;
    std::erase_if(copy.assets, [&](const ImageAsset& a) {
        return std::none_of(copy.objects.begin(), copy.objects.end(), [&](const TitleObject& o) {
            // An asset is kept only while some image object names its id. Its description in
            // title_json is dropped along with it.
            return o.kind == TC_KIND_IMAGE && o.asset == a.id;
        });
    });
    return copy;
}

} // namespace

JsonValue title_json(const TitleContent& content) {
    JsonValue root = JsonValue::object();
    root.put_string("format", "Halvorn Title");
    // read_container reads the version from the container header, not from this key.
    root.put_int("version", kTitleFileVersion);
    root.put_string("name", content.name);
    root.put_int("width", content.width);
    root.put_int("height", content.height);
    root.put_int("nextId", content.nextId);
    JsonValue::Array objects;
    objects.reserve(content.objects.size());
    for (const TitleObject& ob : content.objects) objects.push_back(object_json(ob));
    root.put_array("objects", std::move(objects));
    JsonValue::Array assets;
    for (const ImageAsset& a : content.assets) {
        JsonValue d = JsonValue::object();
        // The reader takes only id and name back from these descriptions; the pixel size comes
        // from the container entry.
        d.put_int("id", a.id);
        d.put_string("name", a.name);
        d.put_int("width", a.width);
        d.put_int("height", a.height);
        assets.push_back(std::move(d));
    }
    root.put_array("assets", std::move(assets));
    return root;
}

// [SECTION] Writing the container

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    // Little-endian: 0x01020304 is written as 04 03 02 01, matching the cursor's u32le reads.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put_u64(std::vector<uint8_t>& out, uint64_t v) {
    put_u32(out, uint32_t(v));
    put_u32(out, uint32_t(v >> 32));
}
void put_bytes(std::vector<uint8_t>& out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

void put_asset_entry(std::vector<uint8_t>& out, const ImageAsset& a) {
    // The raw size is computed in 64 bits, since width × height × 4 overflows 32 bits for large
    // pictures.
    const uint64_t expected = uint64_t(a.width) * a.height * 4u;
    const std::vector<uint8_t>* pixels = a.pixels.get();
    // A zero-sized asset may have no buffer. Otherwise the buffer must hold exactly width × height
    // × 4 bytes.
    if ((expected > 0 && !pixels) || (pixels && pixels->size() != expected))
        throw InternalFault("asset " + std::to_string(a.id) + " does not hold its pixels");

    std::vector<uint8_t> png;
    // The width and height are checked to fit int32 before being cast for encode_png.
    const bool fits_encoder =
            a.width > 0 && a.height > 0 && a.width <= INT32_MAX && a.height <= INT32_MAX;
    // Falls back to raw RGBA when the size is zero or out of range for the encoder, or when
    // encoding fails.
    const bool as_png =
            fits_encoder && encode_png(pixels->data(), int32_t(a.width), int32_t(a.height), png);
    put_u32(out, a.id);
    put_bytes(out, as_png ? "PNG " : "RAW ", 4);
    put_u32(out, a.width);
    put_u32(out, a.height);
    if (as_png) {
        put_u64(out, png.size());
        put_bytes(out, png.data(), png.size());
    } else {
        // Zero-sized assets are written as raw with length 0, which the reader accepts because 0 ×
        // h × 4 equals 0.
        put_u64(out, expected);
        if (expected > 0) put_bytes(out, pixels->data(), size_t(expected));
    }
}

} // namespace

std::vector<uint8_t> write_title_bytes(const TitleContent& content) {
    // Unused assets are dropped before the description is built, so the description and the asset
    // table list the same assets.
    const TitleContent kept = kept_content(content);
    const std::string json = write_json(title_json(kept));
    // The header stores the description length in a u32 field.
    if (json.size() > UINT32_MAX) throw InternalFault("title description is larger than 4 GiB");

    std::vector<uint8_t> out;
    // Assets append to this buffer and may grow it beyond the reserve.
    out.reserve(json.size() + 1024);
    put_bytes(out, "HVNT", 4);
    put_u32(out, kTitleFileVersion);
    put_u32(out, uint32_t(json.size()));
    put_bytes(out, json.data(), json.size());
    put_u32(out, uint32_t(kept.assets.size()));
    for (const ImageAsset& a : kept.assets) put_asset_entry(out, a);
    return out;
}

} // namespace tc

// [SECTION] Flat interface: tc_open_title, tc_save_title, tc_save_copy

namespace {

// A content fault from write_title_bytes propagates out of this function. A failed file write is
// recorded with set_error and returns -1.
int32_t save_document(const TitleDocument& doc, const char* path) {
    const std::vector<uint8_t> bytes = tc::write_title_bytes(tc::content_of(doc));
    tc::Failure failure;
    if (!tc::write_file_replacing(tc::path_arg(path), bytes, failure)) {
        tc::set_error(failure);
        return -1;
    }
    return 0;
}

} // namespace

extern "C" const char* tc_kind_name(int32_t kind) {
    // Any kind outside the table gives "text", matching read_field's fallback.
    return (kind >= 0 && kind < int32_t(std::size(tc::kKindNames))) ? tc::kKindNames[kind]
                                                                    : tc::kKindNames[0];
}

extern "C" TitleDocument* tc_open_title(const char* path) {
    return tc::run_guarded<TitleDocument*>("opening the title", nullptr, [&]() -> TitleDocument* {
        std::vector<uint8_t> bytes;
        tc::Failure failure;
        TitleDocument* doc = nullptr;
        // The file is refused beyond kMaxTitleFileBytes before any parsing. The same failure
        // object carries the read or parse error to set_error.
        if (tc::read_file_for_core(tc::path_arg(path), tc::kMaxTitleFileBytes, bytes, failure))
            doc = tc::read_title_bytes(bytes.data(), bytes.size(), failure);
        if (!doc) tc::set_error(failure);
        return doc;
    });
}

extern "C" int32_t tc_save_title(TitleDocument* doc, const char* path) {
    // A null document returns -1 without recording an error.
    if (!doc) return -1;
    return tc::run_guarded<int32_t>("saving the title", -1, [&]() -> int32_t {
        if (save_document(*doc, path) != 0) return -1;
        // The document is marked clean only after the file has been written.
        tc::clear_dirty(*doc);
        return 0;
    });
}

// Saving a copy leaves the dirty state alone, so the document still counts as unsaved.
extern "C" int32_t tc_save_copy(const TitleDocument* doc, const char* path) {
    if (!doc) return -1;
    return tc::run_guarded<int32_t>("saving a copy", -1,
                                    [&]() -> int32_t { return save_document(*doc, path); });
}
