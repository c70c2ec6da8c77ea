// key_ops.cpp — keyframe edits on a layer's record (see key_ops.h).
#include "state/key_ops.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The record's count is data from outside this function: only 0..48 slots exist.
int32_t key_count(const KeyTrack& track) {
    return std::clamp(track.count, int32_t{0}, kMaxKeysPerTrack);
}

} // namespace

std::string key_limit_message() {
    return "No key added: a property can have at most " + std::to_string(kMaxKeysPerTrack) +
           " keys";
}

UpsertResult upsert_key(KeyTrack& track, float time, float x, float y) {
    UpsertResult result;
    // Not std::clamp: NaN must become 0, and the core would drop an infinite time.
    time = time > 0.0f ? std::min(time, TC_MAX_ANIM_TIME) : 0.0f;
    const int32_t count = key_count(track);
    for (int32_t i = 0; i < count; ++i) {
        if (std::abs(track.keys[i].time - time) <= kKeyMatchDistance) {
            track.keys[i].x = x;
            track.keys[i].y = y;
            result.index = i;
            return result;
        }
    }
    if (count >= kMaxKeysPerTrack) {
        result.refused = true;
        return result;
    }
    int32_t at = 0;
    while (at < count && track.keys[at].time < time) ++at;
    std::move_backward(track.keys + at, track.keys + count, track.keys + count + 1);
    const int32_t interp = at > 0 ? track.keys[at - 1].interp : int32_t{TC_INTERP_LINEAR};
    track.keys[at] = Keyframe{time, x, y, interp};
    track.count = count + 1;
    result.index = at;
    result.added = true;
    return result;
}

bool remove_key_at(KeyTrack& track, int32_t index) {
    const int32_t count = key_count(track);
    if (index < 0 || index >= count) return false;
    std::move(track.keys + index + 1, track.keys + count, track.keys + index);
    track.count = count - 1;
    return true;
}

bool stop_animating(ObjectRecord& layer, int32_t property, float playhead) {
    if (property < 0 || property >= TC_KEY_PROPERTY_COUNT) return false;
    if (key_count(layer.keys[property]) == 0) return false;
    // The record is about 8 KB; keep the sampled copy off the stack.
    auto sampled = std::make_unique<ObjectRecord>();
    tc_sample_object(&layer, playhead, sampled.get()); // cannot fail: both records are given
    switch (property) {
    case TC_KEY_POSITION:
        // The sampled box is the scaled one; the base position is the unscaled box around the
        // same centre.
        layer.x = sampled->x + sampled->w / 2.0f - layer.w / 2.0f;
        layer.y = sampled->y + sampled->h / 2.0f - layer.h / 2.0f;
        break;
    case TC_KEY_SCALE: layer.scale = sampled->scale; break;
    case TC_KEY_ROTATION: layer.rotation = sampled->rotation; break;
    default: layer.opacity = sampled->opacity; break;
    }
    layer.keys[property].count = 0;
    return true;
}
