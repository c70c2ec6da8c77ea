// anim_internal.h — animation helpers shared by the core's modules (never by the editor).
//
// The document model (tc_set_object), the .hvnt reader and the evaluator all repair keys and
// presets the same way; these are the one copy of those rules.
#pragma once

#include "title_core.h"

#include <cstdint>
#include <vector>

namespace tc {

// Keys closer together than this (seconds) collapse into one: the later key wins.
constexpr float kKeyMergeDistance = TC_KEY_MERGE_DISTANCE;
// Latest time a key, a delay or the playhead may have (seconds).
constexpr float kMaxAnimTime = TC_MAX_ANIM_TIME;
// Longest preset duration (seconds).
constexpr float kMaxPresetDuration = TC_MAX_PRESET_DURATION;

// Normalises a track in place: keys with a non-finite time, x or y are dropped; times are
// clamped to 0..600 and interp to 0..2; keys are sorted by time (stable); a key within 0.001 s
// of the last kept key replaces it entirely; only the first 48 keys are kept.
void normalize_track(std::vector<Keyframe>& keys);

// The same rules on a plain array of count keys (count may exceed 48, negative counts as 0).
// Works in place without allocating for up to 64 keys; returns the number of keys kept (<= 48).
int32_t normalize_keys(Keyframe* keys, int32_t count);

// A preset with every field in its kept range: effect 0..8, from 0..3, ease 0..3 (integers
// clamped), delay 0..600 (non-finite -> 0), duration 0..60 (non-finite -> 0.5).
AnimPreset clamp_preset(const AnimPreset& p);

// ---- Evaluation steps (keyed.cpp, effects.cpp); no allocation in any of them ----

// The eased value of linear progress u (AnimEase; out-of-range values clamp into 0..3).
float ease_value(int32_t ease, float u);

// A layer's tracks copied out of a record (counts clamped to 0..48) and normalised: the
// evaluator's private copy, and the tracks tc_set_object stores.
struct NormalizedTracks {
    int32_t count[TC_KEY_PROPERTY_COUNT];
    Keyframe keys[TC_KEY_PROPERTY_COUNT][TC_MAX_KEYS];
};
void copy_normalized_tracks(const ObjectRecord& record, NormalizedTracks& out);

// The value of a normalised, non-empty track at time t (t may be non-finite: NaN reads as
// the first key, infinities as the first or last key).
void sample_track(const Keyframe* keys, int32_t count, float t, float& x, float& y);

// A layer's properties after its tracks (kx, ky, ks, kr, ko); the base value where a track is
// empty. With at_time false every track gives its last key (Out and Held).
struct KeyedValues {
    float x, y, scale, rotation, opacity;
};
KeyedValues keyed_values(const ObjectRecord& record, const NormalizedTracks& tracks, bool at_time,
                         float t);

// The box the presets move: the keyed box scaled about its centre, turned by kr degrees.
struct EffectBox {
    float x, y, w, h;
    float rotation;
    bool isText;
};
EffectBox effect_box(const ObjectRecord& record, const KeyedValues& keyed);

// What a preset does to the layer at time t on its clock (offsets, scales, effect opacity,
// clip, reveal, visibility; opacity is left at 1). out_phase plays the motion backwards.
AnimSample preset_effect(const AnimPreset& preset, const EffectBox& box, float title_w,
                         float title_h, bool out_phase, float t);
// The fully-on values (Held and Edit, and a preset past its end).
AnimSample fully_on_sample();

} // namespace tc
