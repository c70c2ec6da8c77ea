// object_record.cpp — one layer across the interface: tc_get_object fills an ObjectRecord,
// tc_set_object stores one back with every clamp, and counts a change only when there is one.
//
// Both run for every layer in every frame, so neither allocates in the common case: texts are
// compared in place, tracks are normalised in a fixed array.
#include "document.h"

#include "anim/anim_internal.h"
#include "object_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

using tc::TitleObject;

namespace {

// [SECTION] Clamps

using tc::clamp_nan_low;
using tc::Tracks;

// Degrees into [0, 360); a non-finite angle has no direction and becomes 0.
float wrap_angle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    return r >= 360.0f ? 0.0f : r; // -1e-6 + 360 rounds to 360 in float
}

// A record's field as the object stores it, by the members' types (the row gives the limits;
// `fallback` is the field's default). Texts and tracks have rules of their own (store_record).
void store_field(const ObjectField& f, float& out, float in, float fallback) {
    if ((f.flags & TC_FIELD_FINITE) && !std::isfinite(in))
        out = fallback;
    else if (std::isinf(f.min) && std::isinf(f.max))
        out = in; // no limits: stored as it is, NaN included
    else
        out = clamp_nan_low(in, f.min, f.max);
}
void store_field(const ObjectField& f, int32_t& out, int32_t in, int32_t) {
    if (f.type != TC_FIELD_INT) return; // id and kind never come from the record
    const auto lo = static_cast<int32_t>(f.min), hi = static_cast<int32_t>(f.max);
    out = in < lo ? lo : in > hi ? hi : in;
}
void store_field(const ObjectField&, bool& out, int32_t in, bool) { out = in != 0; }
void store_field(const ObjectField&, uint32_t& out, uint32_t in, uint32_t) { out = in; }
void store_field(const ObjectField&, Rgba& out, const Rgba& in, const Rgba&) { out = in; }
void store_field(const ObjectField&, Gradient& out, const Gradient& in, const Gradient&) {
    out = Gradient{in.enabled != 0 ? 1 : 0, in.to, wrap_angle(in.angle)};
}
void store_field(const ObjectField&, AnimPreset& out, const AnimPreset& in, const AnimPreset&) {
    out = tc::clamp_preset(in);
}
template <size_t N>
void store_field(const ObjectField&, std::string&, const char (&)[N], const std::string&) {}
void store_field(const ObjectField&, Tracks&, const KeyTrack (&)[TC_KEY_PROPERTY_COUNT],
                 const Tracks&) {}

// [SECTION] Comparison
// Floats compare by value, except that NaN equals NaN: x, colours and the like are stored as
// they are, and re-storing a record that holds a NaN must not count as a change every frame.

bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool same(const Rgba& a, const Rgba& b) {
    return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}
bool same(const Gradient& a, const Gradient& b) {
    return a.enabled == b.enabled && same(a.to, b.to) && same(a.angle, b.angle);
}
bool same(const AnimPreset& a, const AnimPreset& b) {
    return a.effect == b.effect && a.from == b.from && a.ease == b.ease && same(a.delay, b.delay) &&
           same(a.duration, b.duration);
}
bool same(const Keyframe& a, const Keyframe& b) {
    return same(a.time, b.time) && same(a.x, b.x) && same(a.y, b.y) && a.interp == b.interp;
}
template <typename T>
bool same(const T& a, const T& b) {
    return a == b; // integers and flags
}

// Every field of TitleObject but id, kind, the texts and the tracks.
bool same_values(const TitleObject& a, const TitleObject& b) {
    bool equal = true;
    tc::for_each_field(
            [&](const ObjectField& f, const auto& x, const auto& y) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (!std::is_same_v<T, std::string> && !std::is_same_v<T, Tracks>) {
                    if (f.type != TC_FIELD_ID && f.type != TC_FIELD_KIND)
                        equal = equal && same(x, y);
                }
            },
            a, b);
    return equal;
}

// [SECTION] Storing

// The values of a record with every clamp applied; texts and tracks are handled apart.
TitleObject clamped_values(const ObjectRecord& r) {
    static const TitleObject kDefaults;
    TitleObject o; // its strings and tracks stay empty: nothing is allocated here
    tc::for_each_field([](const ObjectField& f, auto& out, const auto& in,
                          const auto& fallback) { store_field(f, out, in, fallback); },
                       o, r, kDefaults);
    return o;
}

// A text field as the object would hold it. Valid UTF-8 (the usual case) is only viewed;
// anything else is repaired into `repaired`, which the view then points at.
std::string_view incoming_text(const char* field, size_t capacity, std::string& repaired) {
    const std::string_view raw = tc::field_view(field, capacity);
    if (tc::is_valid_utf8(raw)) return raw;
    repaired = tc::sanitize_utf8(raw);
    return repaired;
}

// The number of text fields (rows whose record member is a char array).
constexpr size_t count_text_fields() {
    size_t n = 0;
    for (const ObjectField& f : tc::kObjectFields)
        n += (f.type == TC_FIELD_STRING || f.type == TC_FIELD_FONT) ? 1 : 0;
    return n;
}
constexpr size_t kTextFieldCount = count_text_fields();

// The text rule (TC_FIELD_LONG): a record carries at most 4095 bytes, so a stored text longer than
// that comes back cut. When the record's text is exactly that cut, the stored text stays whole.
bool keeps_long_text(const std::string& stored, std::string_view incoming) {
    if (stored.size() <= incoming.size()) return false;
    const size_t cut = tc::utf8_cut_length(stored, TC_TEXT_CAPACITY - 1);
    return incoming == std::string_view(stored).substr(0, cut);
}

bool same_track(const std::vector<Keyframe>& stored, const Keyframe* keys, int32_t count) {
    if (stored.size() != static_cast<size_t>(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!same(stored[static_cast<size_t>(i)], keys[i])) return false;
    }
    return true;
}

// [SECTION] tc_set_object's body: index and record already checked.
int32_t store_record(TitleDocument& doc, size_t index, const ObjectRecord& r) {
    TitleObject& cur = doc.content.objects[index];

    TitleObject next = clamped_values(r);
    bool changed = !same_values(cur, next);

    // The texts, in table order: each viewed in place (or repaired), replaced only when changed.
    struct IncomingText {
        std::string_view view;
        std::string repaired;
        bool changed = false;
    };
    std::array<IncomingText, kTextFieldCount> texts;
    size_t t = 0;
    tc::for_each_field(
            [&](const ObjectField& f, const auto& in, const auto& stored) {
                if constexpr (std::is_same_v<std::decay_t<decltype(stored)>, std::string>) {
                    IncomingText& x = texts[t++];
                    x.view = incoming_text(in, sizeof in, x.repaired);
                    x.changed = x.view != stored &&
                                !((f.flags & TC_FIELD_LONG) && keeps_long_text(stored, x.view));
                    changed = changed || x.changed;
                }
            },
            r, cur);

    tc::NormalizedTracks tracks; // in a fixed array: nothing allocated unless a track changed
    tc::copy_normalized_tracks(r, tracks);
    bool track_changed[TC_KEY_PROPERTY_COUNT];
    for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        track_changed[p] =
                !same_track(cur.keys[static_cast<size_t>(p)], tracks.keys[p], tracks.count[p]);
        changed = changed || track_changed[p];
    }
    if (!changed) return 0; // the document is left untouched: no redraw, no autosave

    next.id = cur.id; // id and kind never come from the record
    next.kind = cur.kind;
    t = 0;
    tc::for_each_field(
            [&](const ObjectField&, auto& out, auto& stored) {
                if constexpr (std::is_same_v<std::decay_t<decltype(stored)>, std::string>) {
                    const IncomingText& x = texts[t++];
                    out = x.changed ? std::string(x.view) : std::move(stored);
                }
            },
            next, cur);
    for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        auto& dst = next.keys[static_cast<size_t>(p)];
        if (track_changed[p]) {
            dst.assign(tracks.keys[p], tracks.keys[p] + tracks.count[p]);
        } else {
            dst = std::move(cur.keys[static_cast<size_t>(p)]);
        }
    }
    cur = std::move(next);
    tc::mark_changed(doc);
    return 0;
}

// [SECTION] tc_get_object's fields, by the members' types

template <typename T>
void to_record(T& out, const T& in) {
    out = in;
}
void to_record(int32_t& out, bool in) { out = in ? 1 : 0; }
template <size_t N>
void to_record(char (&out)[N], const std::string& in) {
    tc::copy_to_field(out, N, in);
}
void to_record(KeyTrack (&out)[TC_KEY_PROPERTY_COUNT], const Tracks& in) {
    for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        const auto& keys = in[static_cast<size_t>(p)];
        const size_t n = std::min<size_t>(keys.size(), TC_MAX_KEYS);
        out[p].count = static_cast<int32_t>(n);
        if (n > 0)
            std::memcpy(out[p].keys, keys.data(), n * sizeof(Keyframe)); // later slots untouched
    }
}

} // namespace

extern "C" {

int32_t tc_get_object(const TitleDocument* doc, int32_t index, ObjectRecord* out) {
    if (!doc || !out || index < 0 || static_cast<size_t>(index) >= doc->content.objects.size())
        return -1;
    tc::for_each_field([](const ObjectField&, auto& dst, const auto& src) { to_record(dst, src); },
                       *out, doc->content.objects[static_cast<size_t>(index)]);
    return 0;
}

const ObjectField* tc_object_fields(int32_t* count) {
    if (count) *count = static_cast<int32_t>(tc::kObjectFieldCount);
    return tc::kObjectFields;
}

int32_t tc_set_object(TitleDocument* doc, int32_t index, const ObjectRecord* in) {
    if (!doc || !in || index < 0 || static_cast<size_t>(index) >= doc->content.objects.size())
        return -1;
    return tc::no_unwind([&] { return store_record(*doc, static_cast<size_t>(index), *in); });
}

} // extern "C"
