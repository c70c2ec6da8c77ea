// key_ops.h — keyframe edits on a layer's record: add or update a key at a time, remove a key,
// stop animating a property. Plain functions over ObjectRecord, no window or toolkit needed;
// the caller takes the undo checkpoint and stores the record with tc_set_object.
#pragma once

#include "title_core.h"

#include <cstdint>
#include <string>

// Keys a track can hold; a key beyond this is refused.
constexpr int32_t kMaxKeysPerTrack = TC_MAX_KEYS;
// An existing key this close to the requested time (seconds, inclusive) is updated in place.
constexpr float kKeyMatchDistance = 0.0005f;

// The status text shown when a key is refused because its track is full:
// "No key added: a property can have at most 48 keys".
std::string key_limit_message();

struct UpsertResult {
    int32_t index = -1;   // the key added or updated; -1 when refused
    bool added = false;   // a new key was inserted (false: an existing key was updated)
    bool refused = false; // the track already held 48 keys: nothing changed
};

// Sets the value (x, y; y is 0 for all but position) of track at time, seconds on the In clock.
// time is clamped to 0..600 (NaN becomes 0). A key within 0.0005 s keeps its time and interp and
// takes the new values; otherwise a key is inserted in time order with the interp of the key
// before it (linear as the first key), unless the track is full.
UpsertResult upsert_key(KeyTrack& track, float time, float x, float y);

// Removes key index; later keys move down. False (nothing changed) for an index out of range.
bool remove_key_at(KeyTrack& track, int32_t index);

// Empties the property's track and stores its value at playhead (In clock) as the layer's base
// value, so that the layer does not jump. Position keeps the sampled box's centre. False
// (nothing changed) for a property out of range or a track that is already empty.
bool stop_animating(ObjectRecord& layer, int32_t property, float playhead);
