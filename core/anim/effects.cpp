// effects.cpp — the In and Out presets: progress, easing and the nine effects, and
// tc_evaluate_animation, which combines them with the keyed values.
#include "anim/anim_internal.h"
#include "document.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tc {

namespace {

// Slide travels half the box's extent, but never less or more than this (title pixels).
constexpr float kSlideMin = 40.0f;
constexpr float kSlideMax = 400.0f;

// Linear progress h of a preset at time t on its clock, 0..1; NaN reads as 0.
float preset_progress(const AnimPreset& p, float t) {
    const float d = t - p.delay;
    if (p.effect == TC_EFFECT_NONE || p.duration <= 0.0f) return d >= 0.0f ? 1.0f : 0.0f;
    return clamp_nan_low(d / p.duration, 0.0f, 1.0f);
}

AnimSample hidden_sample() {
    AnimSample s = fully_on_sample();
    s.effectOpacity = 0;
    s.reveal = 0;
    s.visible = 0;
    return s;
}

void wipe(AnimSample& s, int32_t from, float e) {
    const float q = std::clamp(e, 0.0f, 1.0f);
    switch (from) {
    case TC_FROM_LEFT: s.clipRight = q; break;
    case TC_FROM_RIGHT: s.clipLeft = 1.0f - q; break;
    case TC_FROM_TOP: s.clipBottom = q; break;
    default: s.clipTop = 1.0f - q; break;
    }
}

void slide(AnimSample& s, int32_t from, float e, const EffectBox& box) {
    const bool across = from == TC_FROM_LEFT || from == TC_FROM_RIGHT;
    const float travel = clamp_nan_low((across ? box.w : box.h) / 2.0f, kSlideMin, kSlideMax);
    const float dist = (1.0f - e) * travel;
    switch (from) {
    case TC_FROM_LEFT: s.offsetX = -dist; break;
    case TC_FROM_RIGHT: s.offsetX = dist; break;
    case TC_FROM_TOP: s.offsetY = -dist; break;
    default: s.offsetY = dist; break;
    }
    s.effectOpacity = std::clamp(e, 0.0f, 1.0f);
}

// Enters from outside the picture: the rotated box's far side starts on the picture's edge.
void fly(AnimSample& s, int32_t from, float e, const EffectBox& box, float W, float H) {
    const float rad = box.rotation * (std::numbers::pi_v<float> / 180.0f);
    const float sn = std::abs(std::sin(rad)), cs = std::abs(std::cos(rad));
    const float hw = (sn * box.h + cs * box.w) / 2.0f;
    const float hh = (cs * box.h + sn * box.w) / 2.0f;
    const float cx = box.x + box.w / 2.0f, cy = box.y + box.h / 2.0f;
    const float rest = 1.0f - e;
    switch (from) {
    case TC_FROM_LEFT: s.offsetX = -rest * (cx + hw); break;
    case TC_FROM_RIGHT: s.offsetX = rest * (W - (cx - hw)); break;
    case TC_FROM_TOP: s.offsetY = -rest * (cy + hh); break;
    default: s.offsetY = rest * (H - (cy - hh)); break;
    }
}

// Stretches out from the side named by the direction, which stays in place under rotation.
void grow(AnimSample& s, int32_t from, float e, const EffectBox& box) {
    const float a = e < 0.0f ? 0.0f : e;
    const float c = 1.0f - a;
    float shiftX = 0, shiftY = 0; // in the box's own (unrotated) frame
    switch (from) {
    case TC_FROM_LEFT:
        s.scaleX = a;
        shiftX = -c * box.w / 2.0f;
        break;
    case TC_FROM_RIGHT:
        s.scaleX = a;
        shiftX = c * box.w / 2.0f;
        break;
    case TC_FROM_TOP:
        s.scaleY = a;
        shiftY = -c * box.h / 2.0f;
        break;
    default:
        s.scaleY = a;
        shiftY = c * box.h / 2.0f;
        break;
    }
    const float rad = box.rotation * (std::numbers::pi_v<float> / 180.0f);
    const float sn = std::sin(rad), cs = std::cos(rad);
    s.offsetX = cs * shiftX - sn * shiftY;
    s.offsetY = sn * shiftX + cs * shiftY;
}

void apply_effect(AnimSample& s, const AnimPreset& p, float h, float e, const EffectBox& box,
                  float W, float H) {
    switch (p.effect) {
    case TC_EFFECT_FADE: s.effectOpacity = std::clamp(e, 0.0f, 1.0f); break;
    case TC_EFFECT_SLIDE: slide(s, p.from, e, box); break;
    case TC_EFFECT_FLY: fly(s, p.from, e, box, W, H); break;
    case TC_EFFECT_WIPE: wipe(s, p.from, e); break;
    case TC_EFFECT_GROW: grow(s, p.from, e, box); break;
    case TC_EFFECT_ZOOM:
        s.scaleX = s.scaleY = e < 0.0f ? 0.0f : e;
        s.effectOpacity = std::clamp(e, 0.0f, 1.0f);
        break;
    case TC_EFFECT_POP:
        s.scaleX = s.scaleY = e < 0.0f ? 0.0f : e;
        s.effectOpacity = std::min(4.0f * h, 1.0f);
        break;
    case TC_EFFECT_TYPEWRITER:
        if (box.isText)
            s.reveal = h; // characters appear at an even pace, never eased
        else
            wipe(s, TC_FROM_LEFT, e);
        break;
    default: break; // cut: only hidden or fully on
    }
}

} // namespace

AnimSample fully_on_sample() {
    AnimSample s{};
    s.scaleX = s.scaleY = 1;
    s.effectOpacity = 1;
    s.clipRight = s.clipBottom = 1;
    s.reveal = 1;
    s.visible = 1;
    s.opacity = 1;
    return s;
}

AnimSample preset_effect(const AnimPreset& preset, const EffectBox& box, float title_w,
                         float title_h, bool out_phase, float t) {
    const AnimPreset p = clamp_preset(preset);
    float h = preset_progress(p, t);
    if (out_phase) h = 1.0f - h; // the Out motion is the In motion played backwards
    if (h <= 0.0f) return hidden_sample();
    if (h >= 1.0f) return fully_on_sample();
    // Pop always bounces with the back ease, whatever its ease field says.
    const float e = ease_value(p.effect == TC_EFFECT_POP ? int32_t{TC_EASE_OVERSHOOT} : p.ease, h);
    AnimSample s = fully_on_sample();
    apply_effect(s, p, h, e, box, title_w, title_h);
    return s;
}

} // namespace tc

int32_t tc_evaluate_animation(const ObjectRecord* record, uint32_t width, uint32_t height,
                              int32_t phase, float time, AnimSample* out) {
    if (!record || !out) return -1;
    // Private copy of the tracks, normalised on every call: a panel may have just rearranged them.
    tc::NormalizedTracks tracks;
    tc::copy_normalized_tracks(*record, tracks);
    const bool at_time = phase == TC_PHASE_IN || phase == TC_PHASE_EDIT;
    const tc::KeyedValues keyed = tc::keyed_values(*record, tracks, at_time, time);
    const tc::EffectBox box = tc::effect_box(*record, keyed);

    AnimSample s;
    if (phase == TC_PHASE_IN || phase == TC_PHASE_OUT) {
        const AnimPreset& preset = phase == TC_PHASE_IN ? record->in : record->out;
        s = tc::preset_effect(preset, box, static_cast<float>(width), static_cast<float>(height),
                              phase == TC_PHASE_OUT, time);
    } else {
        s = tc::fully_on_sample(); // Held, Edit, and any other phase value
    }
    s.offsetX += keyed.x - record->x;
    s.offsetY += keyed.y - record->y;
    s.scaleX *= keyed.scale;
    s.scaleY *= keyed.scale;
    s.rotation += keyed.rotation - record->rotation;
    s.opacity = keyed.opacity;
    *out = s;
    return 0;
}

const char* tc_effect_name(uint32_t index) {
    static const char* const names[TC_EFFECT_COUNT] = {"Cut",  "Fade", "Slide", "Fly",       "Wipe",
                                                       "Grow", "Zoom", "Pop",   "Typewriter"};
    return index < TC_EFFECT_COUNT ? names[index] : "";
}
