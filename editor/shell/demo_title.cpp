/*
 * Builds a fixed demonstration title by appending layers to a title document through the tc_
 * calls. add_layer adds an object, reads its record back, hands it to a lambda to fill and writes
 * it back, so any field a lambda leaves alone keeps the value the new object came with. The
 * set_preset overloads, set_text, add_key and the two shared helpers each fill part of one record
 * inside those lambdas. Layers go in call order, so each later one sits above the earlier ones.
 */
#include "shell/demo_title.h"

#include <cstring>

namespace {

Rgba rgba(float r, float g, float b, float a) { return Rgba{r, g, b, a}; }

// Sets a preset's effect, easing and timing; the direction keeps the new layer's default
// unless the caller names one.
void set_preset(AnimPreset& p, AnimEffect effect, AnimEase ease, float delay, float duration) {
    p.effect = effect;
    p.ease = ease;
    p.delay = delay;
    p.duration = duration;
}
void set_preset(AnimPreset& p, AnimEffect effect, AnimDirection from, AnimEase ease, float delay,
                float duration) {
    set_preset(p, effect, ease, delay, duration);
    p.from = from;
}

void set_text(char* field, size_t capacity, const char* text) {
    // At most capacity - 1 bytes are copied, and the forced terminator covers a text too long for
    // strncpy to end; with a capacity of 8, "GUEST NAME" would be kept as "GUEST N".
    std::strncpy(field, text, capacity - 1);
    field[capacity - 1] = '\0';
}

// Adds one layer of kind, lets the caller fill the record, stores it.
template <typename Fill>
bool add_layer(TitleDocument* doc, ObjectKind kind, const char* name, float x, float y, float w,
               float h, Fill fill) {
    const int32_t index = tc_add_object(doc, kind);
    ObjectRecord r;
    // A negative index means the add failed; a nonzero status from reading the record back also
    // ends this layer with false, before the lambda runs.
    if (index < 0 || tc_get_object(doc, index, &r) != 0) return false;
    set_text(r.name, sizeof r.name, name);
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    fill(r);
    // The bool becomes 0 or 1 when add_demo_title sums it.
    return tc_set_object(doc, index, &r) == 0;
}

void add_key(KeyTrack& track, float time, float value, KeyInterp interp) {
    // Keys past TC_MAX_KEYS are dropped silently.
    if (track.count >= TC_MAX_KEYS) return;
    track.keys[track.count++] = Keyframe{time, value, 0.0f, interp};
}

// The bug's little "breathing" accent: a scale pulse and a rotation that settles.
void add_bug_keys(ObjectRecord& r) {
    KeyTrack& scale = r.keys[TC_KEY_SCALE];
    // Resetting the count makes the keys below replace the track rather than append to it; they
    // are added in rising time order.
    scale.count = 0;
    // Scale goes 1.0 at time 1.4, up to 1.18 at 1.7, and back to 1.0 at 2.0; rotation goes from -8
    // at 1.3 to 0 at 2.1.
    add_key(scale, 1.4f, 1.0f, TC_INTERP_EASE);
    add_key(scale, 1.7f, 1.18f, TC_INTERP_EASE);
    add_key(scale, 2.0f, 1.0f, TC_INTERP_LINEAR);
    KeyTrack& rotation = r.keys[TC_KEY_ROTATION];
    rotation.count = 0;
    add_key(rotation, 1.3f, -8.0f, TC_INTERP_EASE);
    add_key(rotation, 2.1f, 0.0f, TC_INTERP_LINEAR);
}

void add_shadow_and_reflection(ObjectRecord& r) {
    r.shadowColor = rgba(0, 0, 0, 0.6f);
    r.reflectSize = 0.6f;
    r.reflectGap = 4.0f;
}

} // namespace

int add_demo_title(TitleDocument* doc) {
    if (!doc) return 0;
    const Rgba orange = rgba(1, 0.55f, 0.16f, 1);
    const Rgba white = rgba(1, 1, 1, 1);
    // A layer that fails adds nothing, and the later layers are still attempted, so the result
    // runs from 0 to 7.
    int added = 0;
    added += add_layer(doc, TC_KIND_RECT, "Bar", 190, 820, 900, 92, [](ObjectRecord& r) {
        r.fill = rgba(0.08f, 0.09f, 0.12f, 0.92f);
        r.fillGradient = Gradient{1, rgba(0.16f, 0.2f, 0.32f, 0.92f), 0.0f};
        r.cornerRadius = 6;
        // The bar grows in from the left over 0.6 and, after a 0.25 delay, grows out toward the
        // right.
        set_preset(r.in, TC_EFFECT_GROW, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.6f);
        set_preset(r.out, TC_EFFECT_GROW, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0.25f, 0.45f);
    });
    added += add_layer(doc, TC_KIND_RECT, "Accent", 170, 820, 14, 140, [&](ObjectRecord& r) {
        r.fill = orange;
        set_preset(r.in, TC_EFFECT_WIPE, TC_FROM_TOP, TC_EASE_OUT, 0, 0.35f);
        // The overload without a direction leaves the Out direction as the new layer had it.
        set_preset(r.out, TC_EFFECT_FADE, TC_EASE_OUT, 0.5f, 0.3f);
    });
    added += add_layer(doc, TC_KIND_RECT, "TitleStrip", 190, 912, 640, 48, [&](ObjectRecord& r) {
        r.fill = orange;
        r.skewX = 18;
        add_shadow_and_reflection(r);
        set_preset(r.in, TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.3f, 0.5f);
        set_preset(r.out, TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.1f, 0.35f);
    });
    added += add_layer(doc, TC_KIND_TEXT, "Name", 220, 826, 840, 80, [&](ObjectRecord& r) {
        set_text(r.text, sizeof r.text, "GUEST NAME");
        r.fontSize = 60;
        r.color = white;
        r.colorGradient = Gradient{1, rgba(1, 0.8f, 0.55f, 1), 90.0f};
        set_preset(r.in, TC_EFFECT_TYPEWRITER, TC_EASE_LINEAR, 0.35f, 0.9f);
        set_preset(r.out, TC_EFFECT_FADE, TC_EASE_OUT, 0, 0.3f);
    });
    added += add_layer(doc, TC_KIND_TEXT, "Title", 214, 914, 600, 44, [&](ObjectRecord& r) {
        set_text(r.text, sizeof r.text, "Role  \xC2\xB7  Organisation");
        r.fontSize = 30;
        r.color = rgba(0.08f, 0.06f, 0.05f, 1);
        set_preset(r.in, TC_EFFECT_FADE, TC_EASE_OUT, 0.6f, 0.4f);
        set_preset(r.out, TC_EFFECT_FADE, TC_EASE_OUT, 0, 0.25f);
    });
    // LiveBug and LiveText share one box and carry the same presets and keyframes, so the text
    // pulses and turns with the bug beneath it.
    added += add_layer(doc, TC_KIND_RECT, "LiveBug", 1580, 70, 170, 54, [&](ObjectRecord& r) {
        r.fill = rgba(0.85f, 0.12f, 0.16f, 1);
        r.fillGradient = Gradient{1, rgba(0.45f, 0.04f, 0.07f, 1), 90.0f};
        // 27 is half the layer's 54 height.
        r.cornerRadius = 27;
        r.skewX = 12;
        r.shadowX = 6;
        r.shadowY = 6;
        r.shadowBlur = 10;
        r.reflect = 0.45f;
        add_shadow_and_reflection(r);
        set_preset(r.in, TC_EFFECT_POP, TC_EASE_OVERSHOOT, 0.8f, 0.5f);
        set_preset(r.out, TC_EFFECT_ZOOM, TC_EASE_SMOOTH, 0, 0.3f);
        add_bug_keys(r);
    });
    added += add_layer(doc, TC_KIND_TEXT, "LiveText", 1580, 70, 170, 54, [&](ObjectRecord& r) {
        set_text(r.text, sizeof r.text, "LIVE");
        r.fontSize = 34;
        r.color = white;
        r.alignH = 1;
        r.alignV = 1;
        set_preset(r.in, TC_EFFECT_POP, TC_EASE_OVERSHOOT, 0.8f, 0.5f);
        set_preset(r.out, TC_EFFECT_ZOOM, TC_EASE_SMOOTH, 0, 0.3f);
        add_bug_keys(r);
    });
    return added;
}
