// length.cpp — tc_animation_length: how long a title's In or Out animation runs.
#include "anim/anim_internal.h"
#include "document.h"

#include <algorithm>
#include <cmath>

namespace {

// A preset's end on its clock: max(delay, 0) + max(duration, 0), the duration only when the
// effect moves at all (a cut happens at its delay).
float preset_end(const AnimPreset& p) {
    const float delay = std::max(p.delay, 0.0f);
    const float duration = p.effect != TC_EFFECT_NONE ? std::max(p.duration, 0.0f) : 0.0f;
    return delay + duration;
}

// Raises longest to candidate; NaN candidates are ignored.
void take_longer(float& longest, float candidate) {
    if (candidate > longest) longest = candidate;
}

} // namespace

float tc_animation_length(const TitleDocument* doc, int32_t which) {
    if (!doc) return 0.0f;
    const bool out = which == 1;
    float longest = 0.0f;
    for (const tc::TitleObject& object : tc::content_of(*doc).objects) {
        if (!object.visible) continue; // hidden layers never play
        take_longer(longest, preset_end(out ? object.out : object.in));
        if (out) continue;
        // Keys are on the In clock; the Out animation holds every key's final value.
        for (const std::vector<Keyframe>& track : object.keys)
            for (const Keyframe& key : track) take_longer(longest, std::max(key.time, 0.0f));
    }
    return longest;
}
