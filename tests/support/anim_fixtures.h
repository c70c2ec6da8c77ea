// anim_fixtures.h — small layer records for animation tests.
#pragma once

#include "title_core.h"

#include <cstring>
#include <initializer_list>
#include <memory>

namespace anim_test {

// A layer record with everything zero but a box, full opacity, scale 1 and visible. Held on the
// heap: a record is about 8 KB.
inline std::unique_ptr<ObjectRecord> make_layer(int32_t kind, float x, float y, float w, float h,
                                                float rotation = 0) {
    auto r = std::make_unique<ObjectRecord>();
    std::memset(r.get(), 0, sizeof(ObjectRecord));
    r->kind = kind;
    r->x = x;
    r->y = y;
    r->w = w;
    r->h = h;
    r->rotation = rotation;
    r->opacity = 1;
    r->scale = 1;
    r->visible = 1;
    r->in = AnimPreset{TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, 0};
    r->out = AnimPreset{TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, 0};
    return r;
}

// Replaces a track's keys (count = number given; no normalisation).
inline void set_keys(KeyTrack& track, std::initializer_list<Keyframe> keys) {
    track.count = 0;
    for (const Keyframe& k : keys) track.keys[track.count++] = k;
}

} // namespace anim_test
