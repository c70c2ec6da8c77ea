// object_record.cpp — one layer across the interface: tc_get_object fills an ObjectRecord,
// tc_set_object stores one back with every clamp, and counts a change only when there is one.
//
// Both run for every layer in every frame, so neither allocates in the common case: texts are
// compared in place, tracks are normalised in a fixed array.
#include "document.h"

#include "anim/anim_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using tc::TitleObject;

namespace {

// [SECTION] Clamps

using tc::clamp_nan_low;

float at_least(float v, float lo) { return (v >= lo) ? v : lo; }

int32_t clamp_int(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Degrees into [0, 360); a non-finite angle has no direction and becomes 0.
float wrap_angle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    return r >= 360.0f ? 0.0f : r; // -1e-6 + 360 rounds to 360 in float
}

Gradient stored_gradient(const Gradient& g) {
    return Gradient{g.enabled != 0 ? 1 : 0, g.to, wrap_angle(g.angle)};
}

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

// Every field of TitleObject but id, kind, the three texts and the tracks.
bool same_values(const TitleObject& a, const TitleObject& b) {
    return same(a.x, b.x) && same(a.y, b.y) && same(a.w, b.w) && same(a.h, b.h) &&
           same(a.rotation, b.rotation) && same(a.opacity, b.opacity) && same(a.scale, b.scale) &&
           a.visible == b.visible && a.locked == b.locked && same(a.fill, b.fill) &&
           same(a.fillGradient, b.fillGradient) && same(a.stroke, b.stroke) &&
           same(a.strokeWidth, b.strokeWidth) && same(a.cornerRadius, b.cornerRadius) &&
           same(a.fontSize, b.fontSize) && same(a.color, b.color) &&
           same(a.colorGradient, b.colorGradient) && a.alignH == b.alignH && a.alignV == b.alignV &&
           a.autofit == b.autofit && a.wrap == b.wrap && same(a.outlineColor, b.outlineColor) &&
           same(a.outlineWidth, b.outlineWidth) && same(a.shadowColor, b.shadowColor) &&
           same(a.shadowX, b.shadowX) && same(a.shadowY, b.shadowY) &&
           same(a.shadowBlur, b.shadowBlur) && same(a.lineSpacing, b.lineSpacing) &&
           a.asset == b.asset && a.keepAspect == b.keepAspect && same(a.skewX, b.skewX) &&
           same(a.skewY, b.skewY) && same(a.feather, b.feather) && same(a.reflect, b.reflect) &&
           same(a.reflectSize, b.reflectSize) && same(a.reflectGap, b.reflectGap) &&
           same(a.in, b.in) && same(a.out, b.out);
}

// [SECTION] Storing

// The values of a record with every clamp applied; texts and tracks are handled apart.
TitleObject clamped_values(const ObjectRecord& r) {
    TitleObject o; // its strings and tracks stay empty: nothing is allocated here
    o.x = r.x;
    o.y = r.y;
    o.w = at_least(r.w, 1.0f);
    o.h = at_least(r.h, 1.0f);
    o.rotation = r.rotation;
    o.opacity = clamp_nan_low(r.opacity, 0.0f, 1.0f);
    o.scale = std::isfinite(r.scale) ? clamp_nan_low(r.scale, 0.0f, 100.0f) : 1.0f;
    o.visible = r.visible != 0;
    o.locked = r.locked != 0;
    o.fill = r.fill;
    o.fillGradient = stored_gradient(r.fillGradient);
    o.stroke = r.stroke;
    o.strokeWidth = at_least(r.strokeWidth, 0.0f);
    o.cornerRadius = at_least(r.cornerRadius, 0.0f);
    o.fontSize = clamp_nan_low(r.fontSize, 1.0f, 2000.0f);
    o.color = r.color;
    o.colorGradient = stored_gradient(r.colorGradient);
    o.alignH = clamp_int(r.alignH, 0, 2);
    o.alignV = clamp_int(r.alignV, 0, 2);
    o.autofit = r.autofit != 0;
    o.wrap = r.wrap != 0;
    o.outlineColor = r.outlineColor;
    o.outlineWidth = at_least(r.outlineWidth, 0.0f);
    o.shadowColor = r.shadowColor;
    o.shadowX = r.shadowX;
    o.shadowY = r.shadowY;
    o.shadowBlur = clamp_nan_low(r.shadowBlur, 0.0f, 500.0f);
    o.lineSpacing = clamp_nan_low(r.lineSpacing, 0.3f, 5.0f);
    o.asset = r.asset;
    o.keepAspect = r.keepAspect != 0;
    o.skewX = clamp_nan_low(r.skewX, -75.0f, 75.0f);
    o.skewY = clamp_nan_low(r.skewY, -75.0f, 75.0f);
    o.feather = clamp_nan_low(r.feather, 0.0f, 1000.0f);
    o.reflect = clamp_nan_low(r.reflect, 0.0f, 1.0f);
    o.reflectSize = clamp_nan_low(r.reflectSize, 0.05f, 1.0f);
    o.reflectGap = clamp_nan_low(r.reflectGap, -2000.0f, 2000.0f);
    o.in = tc::clamp_preset(r.in);
    o.out = tc::clamp_preset(r.out);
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

// The text rule: a record carries at most 4095 bytes, so a stored text longer than that comes
// back cut. When the record's text is exactly that cut, the stored text stays whole.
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

    std::string name_buf, font_buf, text_buf;
    const std::string_view name = incoming_text(r.name, sizeof r.name, name_buf);
    const std::string_view font = incoming_text(r.font, sizeof r.font, font_buf);
    const std::string_view text = incoming_text(r.text, sizeof r.text, text_buf);
    const bool name_changed = name != cur.name;
    const bool font_changed = font != cur.font;
    const bool text_changed = text != cur.text && !keeps_long_text(cur.text, text);
    changed = changed || name_changed || font_changed || text_changed;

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
    next.name = name_changed ? std::string(name) : std::move(cur.name);
    next.font = font_changed ? std::string(font) : std::move(cur.font);
    next.text = text_changed ? std::string(text) : std::move(cur.text);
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

} // namespace

extern "C" {

int32_t tc_get_object(const TitleDocument* doc, int32_t index, ObjectRecord* out) {
    if (!doc || !out || index < 0 || static_cast<size_t>(index) >= doc->content.objects.size())
        return -1;
    const TitleObject& o = doc->content.objects[static_cast<size_t>(index)];
    ObjectRecord& r = *out;
    r.id = o.id;
    r.kind = o.kind;
    tc::copy_to_field(r.name, sizeof r.name, o.name);
    r.x = o.x, r.y = o.y, r.w = o.w, r.h = o.h;
    r.rotation = o.rotation;
    r.opacity = o.opacity;
    r.visible = o.visible ? 1 : 0;
    r.locked = o.locked ? 1 : 0;
    r.fill = o.fill;
    r.stroke = o.stroke;
    r.strokeWidth = o.strokeWidth;
    r.cornerRadius = o.cornerRadius;
    tc::copy_to_field(r.text, sizeof r.text, o.text);
    tc::copy_to_field(r.font, sizeof r.font, o.font);
    r.fontSize = o.fontSize;
    r.color = o.color;
    r.alignH = o.alignH;
    r.alignV = o.alignV;
    r.autofit = o.autofit ? 1 : 0;
    r.wrap = o.wrap ? 1 : 0;
    r.outlineColor = o.outlineColor;
    r.outlineWidth = o.outlineWidth;
    r.shadowColor = o.shadowColor;
    r.shadowX = o.shadowX, r.shadowY = o.shadowY;
    r.lineSpacing = o.lineSpacing;
    r.asset = o.asset;
    r.keepAspect = o.keepAspect ? 1 : 0;
    r.in = o.in;
    r.out = o.out;
    r.scale = o.scale;
    for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        const auto& keys = o.keys[static_cast<size_t>(p)];
        const size_t n = std::min<size_t>(keys.size(), TC_MAX_KEYS);
        r.keys[p].count = static_cast<int32_t>(n);
        if (n > 0)
            std::memcpy(r.keys[p].keys, keys.data(), n * sizeof(Keyframe)); // later slots untouched
    }
    r.fillGradient = o.fillGradient;
    r.colorGradient = o.colorGradient;
    r.skewX = o.skewX, r.skewY = o.skewY;
    r.shadowBlur = o.shadowBlur;
    r.feather = o.feather;
    r.reflect = o.reflect;
    r.reflectSize = o.reflectSize;
    r.reflectGap = o.reflectGap;
    return 0;
}

int32_t tc_set_object(TitleDocument* doc, int32_t index, const ObjectRecord* in) {
    if (!doc || !in || index < 0 || static_cast<size_t>(index) >= doc->content.objects.size())
        return -1;
    return tc::no_unwind([&] { return store_record(*doc, static_cast<size_t>(index), *in); });
}

} // extern "C"
