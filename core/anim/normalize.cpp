// normalize.cpp — repair of keyframe tracks and presets taken in from outside.
#include "anim/anim_internal.h"

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

bool key_is_finite(const Keyframe& k) {
    return std::isfinite(k.time) && std::isfinite(k.x) && std::isfinite(k.y);
}

bool earlier(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// Stable sort without allocating for the short tracks the evaluator sees every frame; the
// typical track is already sorted, which makes insertion sort linear.
void stable_sort_keys(Keyframe* keys, int32_t count) {
    if (count > 64) {
        std::stable_sort(keys, keys + count, earlier);
        return;
    }
    for (int32_t i = 1; i < count; ++i) {
        Keyframe k = keys[i];
        int32_t j = i;
        while (j > 0 && k.time < keys[j - 1].time) {
            keys[j] = keys[j - 1];
            --j;
        }
        keys[j] = k;
    }
}

} // namespace

int32_t normalize_keys(Keyframe* keys, int32_t count) {
    if (!keys || count <= 0) return 0;
    // 1-2: drop non-finite keys, clamp time and interp.
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        Keyframe k = keys[i];
        if (!key_is_finite(k)) continue;
        k.time = std::clamp(k.time, 0.0f, kMaxAnimTime);
        k.interp = std::clamp(k.interp, int32_t{TC_INTERP_LINEAR}, int32_t{TC_INTERP_HOLD});
        keys[kept++] = k;
    }
    // 3: stable sort by time.
    stable_sort_keys(keys, kept);
    // 4: a key within the merge distance of the last kept key replaces it.
    int32_t out = 0;
    for (int32_t i = 0; i < kept; ++i) {
        if (out > 0 && keys[i].time - keys[out - 1].time < kKeyMergeDistance)
            keys[out - 1] = keys[i];
        else
            keys[out++] = keys[i];
    }
    // 5: keep the first 48.
    return std::min(out, int32_t{TC_MAX_KEYS});
}

void normalize_track(std::vector<Keyframe>& keys) {
    const auto count = static_cast<int32_t>(std::min<size_t>(keys.size(), INT32_MAX));
    keys.resize(static_cast<size_t>(normalize_keys(keys.data(), count)));
}

AnimPreset clamp_preset(const AnimPreset& p) {
    AnimPreset r;
    r.effect = std::clamp(p.effect, int32_t{0}, int32_t{TC_EFFECT_COUNT - 1});
    r.from = std::clamp(p.from, int32_t{TC_FROM_LEFT}, int32_t{TC_FROM_BOTTOM});
    r.ease = std::clamp(p.ease, int32_t{TC_EASE_LINEAR}, int32_t{TC_EASE_OVERSHOOT});
    r.delay = std::isfinite(p.delay) ? std::clamp(p.delay, 0.0f, kMaxAnimTime) : 0.0f;
    r.duration =
            std::isfinite(p.duration) ? std::clamp(p.duration, 0.0f, kMaxPresetDuration) : 0.5f;
    return r;
}

} // namespace tc
