// keyed.cpp — keyframe tracks: sampling at a time, keyed values, the effect box, and
// tc_sample_object.
#include "anim/anim_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tc {

namespace {

float smooth_curve(float u) {
    if (u < 0.5f) return 4.0f * u * u * u;
    const float v = 2.0f - 2.0f * u;
    return 1.0f - v * v * v / 2.0f;
}

// Base scale: a non-finite scale counts as 1, a negative one as 0.
float base_scale(float s) {
    if (!std::isfinite(s)) return 1.0f;
    return s < 0.0f ? 0.0f : s;
}

} // namespace

float ease_value(int32_t ease, float u) {
    switch (std::clamp(ease, int32_t{TC_EASE_LINEAR}, int32_t{TC_EASE_OVERSHOOT})) {
    case TC_EASE_LINEAR: return u;
    case TC_EASE_SMOOTH: return smooth_curve(u);
    case TC_EASE_OUT: {
        const float v = 1.0f - u;
        return 1.0f - v * v * v;
    }
    default: { // back ease out: rises above 1 near the end, then settles at 1
        const float m = u - 1.0f;
        return 1.0f + 2.70158f * m * m * m + 1.70158f * m * m;
    }
    }
}

void copy_normalized_tracks(const ObjectRecord& record, NormalizedTracks& out) {
    for (int32_t p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        // The record's count is outside data: only 0..48 slots exist.
        const int32_t n = std::clamp(record.keys[p].count, int32_t{0}, int32_t{TC_MAX_KEYS});
        std::memcpy(out.keys[p], record.keys[p].keys, sizeof(Keyframe) * static_cast<size_t>(n));
        out.count[p] = normalize_keys(out.keys[p], n);
    }
}

void sample_track(const Keyframe* keys, int32_t count, float t, float& x, float& y) {
    const Keyframe& first = keys[0];
    const Keyframe& last = keys[count - 1];
    if (!(t > first.time)) { // at or before the first key, and NaN
        x = first.x;
        y = first.y;
        return;
    }
    if (t >= last.time) {
        x = last.x;
        y = last.y;
        return;
    }
    // The last key at or before t; the first key is, and the last key is not.
    int32_t k = 0;
    while (k + 1 < count && keys[k + 1].time <= t) ++k;
    const Keyframe& a = keys[k];
    const Keyframe& b = keys[k + 1];
    if (a.interp == TC_INTERP_HOLD || !(b.time > a.time)) {
        x = a.x;
        y = a.y;
        return;
    }
    float u = (t - a.time) / (b.time - a.time);
    if (a.interp == TC_INTERP_EASE) u = smooth_curve(std::clamp(u, 0.0f, 1.0f));
    // std::lerp does not overflow between huge values of opposite sign and is exact at the ends.
    x = std::lerp(a.x, b.x, u);
    y = std::lerp(a.y, b.y, u);
}

KeyedValues keyed_values(const ObjectRecord& record, const NormalizedTracks& tracks, bool at_time,
                         float t) {
    KeyedValues v{record.x, record.y, base_scale(record.scale), record.rotation, record.opacity};
    float x = 0, y = 0;
    auto sample = [&](int32_t p) {
        const int32_t n = tracks.count[p];
        if (n == 0) return false;
        if (at_time) {
            sample_track(tracks.keys[p], n, t, x, y);
        } else {
            x = tracks.keys[p][n - 1].x;
            y = tracks.keys[p][n - 1].y;
        }
        return true;
    };
    if (sample(TC_KEY_POSITION)) {
        v.x = x;
        v.y = y;
    }
    if (sample(TC_KEY_SCALE)) v.scale = x < 0.0f ? 0.0f : x;
    if (sample(TC_KEY_ROTATION)) v.rotation = x;
    if (sample(TC_KEY_OPACITY)) v.opacity = std::clamp(x, 0.0f, 1.0f);
    return v;
}

EffectBox effect_box(const ObjectRecord& record, const KeyedValues& keyed) {
    EffectBox b;
    b.w = keyed.scale * record.w;
    b.h = keyed.scale * record.h;
    // Scaling keeps the centre of the unscaled box at the keyed position.
    b.x = keyed.x + (record.w - b.w) / 2.0f;
    b.y = keyed.y + (record.h - b.h) / 2.0f;
    b.rotation = keyed.rotation;
    // Out-of-range kinds are text.
    b.isText = record.kind != TC_KIND_IMAGE && record.kind != TC_KIND_RECT &&
               record.kind != TC_KIND_ELLIPSE;
    return b;
}

} // namespace tc

int32_t tc_sample_object(const ObjectRecord* record, float time, ObjectRecord* out) {
    if (!record || !out) return -1;
    tc::NormalizedTracks tracks;
    tc::copy_normalized_tracks(*record, tracks);
    const tc::KeyedValues keyed = tc::keyed_values(*record, tracks, true, time);
    const tc::EffectBox box = tc::effect_box(*record, keyed);
    // Everything is read before out is written: record and out may be the same record.
    if (out != record) std::memmove(out, record, sizeof(ObjectRecord));
    out->x = box.x;
    out->y = box.y;
    out->w = box.w;
    out->h = box.h;
    out->rotation = keyed.rotation;
    out->opacity = keyed.opacity;
    out->scale = keyed.scale;
    return 0;
}
