// key_stopwatch.h — the keyframe stopwatch at the start of the Inspector's Position, Scale,
// Rotation and Opacity rows: switches a property to keyframes (or back), and adds or removes the
// key at the playhead.
#pragma once

#include <cstdint>

struct EditorState;
struct ObjectRecord;

// Draws the stopwatch "##sw" of property (KeyProperty) of layer id, and while the property has
// keys the key button "##key" beside it, inside the id scope id. Each click is one undo step and
// stores the layer at once. Returns whether the layer changed: the caller reads it again with
// read_layer_at_playhead. size is the buttons' side (0: the frame height).
bool key_stopwatch(EditorState& s, int32_t layer, int32_t property, const char* id,
                   float size = 0.0f);

// The value of property at the playhead as keys store it: for position the sampled box's centre
// less half the stored size (x, y), for the others the sampled value (y 0).
struct KeyValue {
    float x = 0.0f;
    float y = 0.0f;
};
KeyValue value_at_playhead(const EditorState& s, int32_t index, int32_t property);
// The same at any time, from a stored record (the Timeline's lanes and key fields use it).
KeyValue key_value_at(const ObjectRecord& stored, int32_t property, float time);
