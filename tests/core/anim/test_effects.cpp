// The In and Out presets: every effect and direction, the easings, delays, the Out clock playing
// backwards, and how presets combine with keyed values.
#include "anim_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using anim_test::make_layer;
using anim_test::set_keys;

namespace {

constexpr uint32_t kW = 1920, kH = 1080;
constexpr float kTol = 1e-3f;

AnimSample eval(const ObjectRecord& r, int32_t phase, float t) {
    AnimSample s;
    std::memset(&s, 0x7f, sizeof s); // every field must be written
    EXPECT_EQ(tc_evaluate_animation(&r, kW, kH, phase, t, &s), 0);
    return s;
}

// Expected effect values; defaults are the fully-on state.
struct Expect {
    float offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1, effectOpacity = 1;
    float clipLeft = 0, clipTop = 0, clipRight = 1, clipBottom = 1, reveal = 1;
    int32_t visible = 1;
};

void expect_sample(const AnimSample& s, const Expect& e, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(s.offsetX, e.offsetX, kTol);
    EXPECT_NEAR(s.offsetY, e.offsetY, kTol);
    EXPECT_NEAR(s.scaleX, e.scaleX, kTol);
    EXPECT_NEAR(s.scaleY, e.scaleY, kTol);
    EXPECT_NEAR(s.rotation, 0.0f, kTol);
    EXPECT_NEAR(s.effectOpacity, e.effectOpacity, kTol);
    EXPECT_NEAR(s.clipLeft, e.clipLeft, kTol);
    EXPECT_NEAR(s.clipTop, e.clipTop, kTol);
    EXPECT_NEAR(s.clipRight, e.clipRight, kTol);
    EXPECT_NEAR(s.clipBottom, e.clipBottom, kTol);
    EXPECT_NEAR(s.reveal, e.reveal, kTol);
    EXPECT_EQ(s.visible, e.visible);
}

const Expect kHidden{.effectOpacity = 0, .reveal = 0, .visible = 0};
const Expect kOn{};

// Back ease out at u = 0.5: 1 + 2.70158 * (-0.125) + 1.70158 * 0.25.
constexpr float kBackHalf = 1.0876975f;

struct EffectRow {
    const char* name;
    int32_t kind;
    float w, h, rotation;
    int32_t effect, from, ease;
    float progress; // linear progress h at which the layer is evaluated
    Expect expect;
};

// Layer box at (100, 200), title 1920 x 1080. Linear ease unless the row says otherwise, so
// that e = h = progress.
// clang-format off
const EffectRow kEffectRows[] = {
    {"fade", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.effectOpacity = 0.5f}},
    {"fade smooth", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_SMOOTH, 0.25f, {.effectOpacity = 0.0625f}},
    {"fade smooth late", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_SMOOTH, 0.75f, {.effectOpacity = 0.9375f}},
    {"fade out-ease", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.5f, {.effectOpacity = 0.875f}},
    {"fade overshoot clamps", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0.5f, {.effectOpacity = 1}},
    // Slide travels half the extent along its axis, clamped to 40..400 pixels.
    {"slide left", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.offsetX = -100, .effectOpacity = 0.5f}},
    {"slide right", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_SLIDE, TC_FROM_RIGHT, TC_EASE_LINEAR, 0.5f, {.offsetX = 100, .effectOpacity = 0.5f}},
    {"slide top", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_SLIDE, TC_FROM_TOP, TC_EASE_LINEAR, 0.5f, {.offsetY = -25, .effectOpacity = 0.5f}},
    {"slide bottom", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_LINEAR, 0.5f, {.offsetY = 25, .effectOpacity = 0.5f}},
    {"slide wide box clamps to 400", TC_KIND_RECT, 1000, 100, 0, TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.offsetX = -200, .effectOpacity = 0.5f}},
    {"slide narrow box clamps to 40", TC_KIND_RECT, 50, 100, 0, TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.offsetX = -20, .effectOpacity = 0.5f}},
    {"slide low box clamps to 40", TC_KIND_RECT, 400, 10, 0, TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_LINEAR, 0.5f, {.offsetY = 20, .effectOpacity = 0.5f}},
    // Fly starts with the box just outside the picture: centre (300, 250), half extent 200 x 50.
    {"fly left", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FLY, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.offsetX = -250}},
    {"fly right", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FLY, TC_FROM_RIGHT, TC_EASE_LINEAR, 0.5f, {.offsetX = 910}},
    {"fly top", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FLY, TC_FROM_TOP, TC_EASE_LINEAR, 0.5f, {.offsetY = -150}},
    {"fly bottom", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FLY, TC_FROM_BOTTOM, TC_EASE_LINEAR, 0.5f, {.offsetY = 440}},
    // Turned 90 degrees the box's half extent is 50 x 200.
    {"fly left rotated", TC_KIND_RECT, 400, 100, 90, TC_EFFECT_FLY, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.offsetX = -175}},
    {"fly bottom rotated", TC_KIND_RECT, 400, 100, 90, TC_EFFECT_FLY, TC_FROM_BOTTOM, TC_EASE_LINEAR, 0.5f, {.offsetY = 515}},
    {"fly at start is off picture", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_FLY, TC_FROM_LEFT, TC_EASE_LINEAR, 1e-6f, {.offsetX = -500}},
    {"wipe left", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_WIPE, TC_FROM_LEFT, TC_EASE_LINEAR, 0.25f, {.clipRight = 0.25f}},
    {"wipe right", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_WIPE, TC_FROM_RIGHT, TC_EASE_LINEAR, 0.25f, {.clipLeft = 0.75f}},
    {"wipe top", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_WIPE, TC_FROM_TOP, TC_EASE_LINEAR, 0.25f, {.clipBottom = 0.25f}},
    {"wipe bottom", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_WIPE, TC_FROM_BOTTOM, TC_EASE_LINEAR, 0.25f, {.clipTop = 0.75f}},
    {"wipe overshoot clamps", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_WIPE, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0.5f, {}},
    {"grow left", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_GROW, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.offsetX = -100, .scaleX = 0.5f}},
    {"grow right", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_GROW, TC_FROM_RIGHT, TC_EASE_LINEAR, 0.5f, {.offsetX = 100, .scaleX = 0.5f}},
    {"grow top", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_GROW, TC_FROM_TOP, TC_EASE_LINEAR, 0.5f, {.offsetY = -25, .scaleY = 0.5f}},
    {"grow bottom", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_GROW, TC_FROM_BOTTOM, TC_EASE_LINEAR, 0.5f, {.offsetY = 25, .scaleY = 0.5f}},
    {"zoom", TC_KIND_ELLIPSE, 400, 100, 0, TC_EFFECT_ZOOM, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.scaleX = 0.5f, .scaleY = 0.5f, .effectOpacity = 0.5f}},
    {"zoom overshoot", TC_KIND_ELLIPSE, 400, 100, 0, TC_EFFECT_ZOOM, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0.5f, {.scaleX = kBackHalf, .scaleY = kBackHalf}},
    // Pop always uses the back ease; its opacity follows the linear progress, four times as fast.
    {"pop ignores linear", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {.scaleX = kBackHalf, .scaleY = kBackHalf}},
    {"pop ignores smooth", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_POP, TC_FROM_TOP, TC_EASE_SMOOTH, 0.5f, {.scaleX = kBackHalf, .scaleY = kBackHalf}},
    {"pop early opacity", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_OUT, 0.1f, {.scaleX = 0.4088281f, .scaleY = 0.4088281f, .effectOpacity = 0.4f}},
    // Typewriter: linear reveal on text (never eased); a wipe from the left on anything else.
    {"typewriter text", TC_KIND_TEXT, 400, 100, 0, TC_EFFECT_TYPEWRITER, TC_FROM_TOP, TC_EASE_SMOOTH, 0.25f, {.reveal = 0.25f}},
    {"typewriter odd kind is text", 42, 400, 100, 0, TC_EFFECT_TYPEWRITER, TC_FROM_LEFT, TC_EASE_OUT, 0.25f, {.reveal = 0.25f}},
    {"typewriter box wipes from left", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_TYPEWRITER, TC_FROM_BOTTOM, TC_EASE_SMOOTH, 0.25f, {.clipRight = 0.0625f}},
    {"typewriter picture", TC_KIND_IMAGE, 400, 100, 0, TC_EFFECT_TYPEWRITER, TC_FROM_RIGHT, TC_EASE_LINEAR, 0.5f, {.clipRight = 0.5f}},
    {"cut mid-way is on", TC_KIND_RECT, 400, 100, 0, TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_LINEAR, 0.5f, {}},
};
// clang-format on

TEST(Effects, EveryEffectAndDirection) {
    for (const EffectRow& row : kEffectRows) {
        auto r = make_layer(row.kind, 100, 200, row.w, row.h, row.rotation);
        // Delay 0.5 s, duration 2 s: the progress is reached at 0.5 + 2 h.
        r->in = AnimPreset{row.effect, row.from, row.ease, 0.5f, 2.0f};
        expect_sample(eval(*r, TC_PHASE_IN, 0.5f + 2.0f * row.progress), row.expect, row.name);
    }
}

// The side named by the direction stays where it is at rest while the layer stretches out from
// it, at any rotation (the box turns about its drawn centre, y pointing down).
TEST(Effects, GrowKeepsItsSideInPlaceUnderRotation) {
    const float w = 300, h = 80, x = 500, y = 400;
    const float kDeg = 3.14159265f / 180.0f;
    for (float rotation : {0.0f, 30.0f, 90.0f, 135.0f, -60.0f}) {
        for (int32_t from = 0; from < 4; ++from) {
            for (float progress : {0.2f, 0.7f}) {
                auto r = make_layer(TC_KIND_RECT, x, y, w, h, rotation);
                r->in = AnimPreset{TC_EFFECT_GROW, from, TC_EASE_LINEAR, 0, 1};
                const AnimSample s = eval(*r, TC_PHASE_IN, progress);
                const float cs = std::cos(rotation * kDeg), sn = std::sin(rotation * kDeg);
                // The middle of the anchored side in the box's frame, at rest and drawn.
                const float ax = from == 0 ? -w / 2 : from == 1 ? w / 2 : 0;
                const float ay = from == 2 ? -h / 2 : from == 3 ? h / 2 : 0;
                const float cx = x + w / 2 + s.offsetX, cy = y + h / 2 + s.offsetY;
                const float dx = ax * s.scaleX, dy = ay * s.scaleY;
                SCOPED_TRACE("rotation " + std::to_string(rotation) + " from " +
                             std::to_string(from));
                EXPECT_NEAR(cx + cs * dx - sn * dy, x + w / 2 + cs * ax - sn * ay, 1e-2f);
                EXPECT_NEAR(cy + sn * dx + cs * dy, y + h / 2 + sn * ax + cs * ay, 1e-2f);
            }
        }
    }
}

struct TimeRow {
    const char* name;
    int32_t phase;
    AnimPreset preset;
    float time;
    Expect expect;
};

const TimeRow kTimeRows[] = {
        {"fade before its delay is hidden",
         TC_PHASE_IN,
         {TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.5f, 1},
         0.25f,
         kHidden},
        {"fade at its start is hidden",
         TC_PHASE_IN,
         {TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.5f, 1},
         0.5f,
         kHidden},
        {"fade half-way eased out",
         TC_PHASE_IN,
         {TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.5f, 1},
         1.0f,
         {.effectOpacity = 0.875f}},
        {"fade at its end is on",
         TC_PHASE_IN,
         {TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.5f, 1},
         1.5f,
         kOn},
        {"fade long after is on",
         TC_PHASE_IN,
         {TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.5f, 1},
         500.0f,
         kOn},
        {"In cut before delay", TC_PHASE_IN, {TC_EFFECT_NONE, 0, 0, 0.3f, 1}, 0.29f, kHidden},
        {"In cut at delay", TC_PHASE_IN, {TC_EFFECT_NONE, 0, 0, 0.3f, 1}, 0.3f, kOn},
        {"Out cut before delay is on",
         TC_PHASE_OUT,
         {TC_EFFECT_NONE, 0, 0, 0.3f, 0.5f},
         0.29f,
         kOn},
        {"Out cut at delay is hidden",
         TC_PHASE_OUT,
         {TC_EFFECT_NONE, 0, 0, 0.3f, 0.5f},
         0.3f,
         kHidden},
        {"Out cut long after is hidden",
         TC_PHASE_OUT,
         {TC_EFFECT_NONE, 0, 0, 0.3f, 0.5f},
         9.0f,
         kHidden},
        {"slide of duration 0 before delay",
         TC_PHASE_IN,
         {TC_EFFECT_SLIDE, 0, 0, 0.4f, 0},
         0.39f,
         kHidden},
        {"slide of duration 0 at delay", TC_PHASE_IN, {TC_EFFECT_SLIDE, 0, 0, 0.4f, 0}, 0.4f, kOn},
        // Out plays the In motion backwards: at a quarter of the way it is three quarters on.
        {"Out fade at start is on",
         TC_PHASE_OUT,
         {TC_EFFECT_FADE, 0, TC_EASE_LINEAR, 0, 1},
         0.0f,
         kOn},
        {"Out fade a quarter in",
         TC_PHASE_OUT,
         {TC_EFFECT_FADE, 0, TC_EASE_LINEAR, 0, 1},
         0.25f,
         {.effectOpacity = 0.75f}},
        {"Out fade at end is hidden",
         TC_PHASE_OUT,
         {TC_EFFECT_FADE, 0, TC_EASE_LINEAR, 0, 1},
         1.0f,
         kHidden},
        {"Out slide leaves to the left",
         TC_PHASE_OUT,
         {TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, 1},
         0.25f,
         {.offsetX = -50, .effectOpacity = 0.75f}},
        {"Out wipe shrinks from the right",
         TC_PHASE_OUT,
         {TC_EFFECT_WIPE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, 1},
         0.75f,
         {.clipRight = 0.25f}},
        // Held and Edit show no preset, whatever time is asked for; other phases act as Held.
        {"Held ignores the In preset", TC_PHASE_HELD, {TC_EFFECT_FADE, 0, 0, 0, 1}, 0.0f, kOn},
        {"Edit ignores the In preset", TC_PHASE_EDIT, {TC_EFFECT_FADE, 0, 0, 0, 1}, 0.0f, kOn},
        {"phase 4 acts as Held", 4, {TC_EFFECT_FADE, 0, 0, 0, 1}, 0.0f, kOn},
        {"phase -1 acts as Held", -1, {TC_EFFECT_FADE, 0, 0, 0, 1}, 0.0f, kOn},
};

TEST(Effects, DelaysPhasesAndTheOutClock) {
    for (const TimeRow& row : kTimeRows) {
        auto r = make_layer(TC_KIND_RECT, 100, 200, 400, 100);
        r->in = row.preset;
        r->out = row.preset;
        expect_sample(eval(*r, row.phase, row.time), row.expect, row.name);
    }
}

TEST(Effects, OvershootSlidePassesItsRestingPlaceThenSettles) {
    auto r = make_layer(TC_KIND_RECT, 100, 200, 400, 100);
    r->in = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0, 1};
    EXPECT_LT(eval(*r, TC_PHASE_IN, 0.2f).offsetX, 0.0f); // still coming from the left
    EXPECT_GT(eval(*r, TC_PHASE_IN, 0.8f).offsetX, 5.0f); // beyond its place
    EXPECT_EQ(eval(*r, TC_PHASE_IN, 0.8f).effectOpacity, 1.0f);
    EXPECT_EQ(eval(*r, TC_PHASE_IN, 1.0f).offsetX, 0.0f);
}

TEST(Effects, OutOfRangePresetFieldsAreRepaired) {
    auto r = make_layer(TC_KIND_RECT, 100, 200, 400, 100);
    // Effect 99 reads as the last effect (typewriter: a wipe on a box), ease 40 as overshoot,
    // a non-finite delay as 0 and a non-finite duration as 0.5.
    r->in = AnimPreset{99, 17, 40, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()};
    // At 0.1 s the progress is 0.2 and the back ease gives 1 - 2.70158 * 0.512 + 1.70158 * 0.64.
    expect_sample(eval(*r, TC_PHASE_IN, 0.1f), {.clipRight = 0.70580224f}, "effect 99");
    // A negative effect is a cut; a negative duration counts as 0.
    r->in = AnimPreset{-3, -1, -1, 0.2f, -4};
    expect_sample(eval(*r, TC_PHASE_IN, 0.1f), kHidden, "effect -3 before delay");
    expect_sample(eval(*r, TC_PHASE_IN, 0.2f), kOn, "effect -3 at delay");
    // Delays beyond 600 s are clamped to 600 s.
    r->in = AnimPreset{TC_EFFECT_FADE, 0, 0, 1e9f, 1};
    expect_sample(eval(*r, TC_PHASE_IN, 601.0f), kOn, "delay clamped");
}

// A scaled layer's effect box is the scaled box, and effect scales multiply the keyed scale.
TEST(Effects, PresetsCombineWithKeyedValues) {
    auto r = make_layer(TC_KIND_RECT, 100, 200, 400, 100, 10);
    set_keys(r->keys[TC_KEY_SCALE], {{0, 2, 0, 0}});
    set_keys(r->keys[TC_KEY_POSITION], {{0, 0, 0, 0}, {2, 200, 100, 0}});
    set_keys(r->keys[TC_KEY_ROTATION], {{0, 40, 0, 0}});
    set_keys(r->keys[TC_KEY_OPACITY], {{0, 0.5f, 0, 0}});
    r->in = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, 2};
    const AnimSample s = eval(*r, TC_PHASE_IN, 1.0f);
    // Keyed position (100, 50) less base (100, 200); slide of half the 800-pixel box, half-way.
    EXPECT_NEAR(s.offsetX, 0.0f - 200.0f, kTol);
    EXPECT_NEAR(s.offsetY, -150.0f, kTol);
    EXPECT_NEAR(s.scaleX, 2.0f, kTol);
    EXPECT_NEAR(s.rotation, 30.0f, kTol);
    EXPECT_NEAR(s.opacity, 0.5f, kTol);
    EXPECT_NEAR(s.effectOpacity, 0.5f, kTol);

    r->in = AnimPreset{TC_EFFECT_ZOOM, 0, TC_EASE_LINEAR, 0, 2};
    const AnimSample z = eval(*r, TC_PHASE_IN, 1.0f);
    EXPECT_NEAR(z.scaleX, 1.0f, kTol); // keyed 2 x zoom 0.5
    EXPECT_NEAR(z.scaleY, 1.0f, kTol);

    // Hidden still carries the keyed scale and opacity.
    const AnimSample h = eval(*r, TC_PHASE_IN, 0.0f);
    EXPECT_EQ(h.visible, 0);
    EXPECT_NEAR(h.scaleX, 2.0f, kTol);
    EXPECT_NEAR(h.opacity, 0.5f, kTol);
}

TEST(Effects, EffectNames) {
    const char* names[] = {"Cut",  "Fade", "Slide", "Fly",       "Wipe",
                           "Grow", "Zoom", "Pop",   "Typewriter"};
    for (uint32_t i = 0; i < 9; ++i) EXPECT_STREQ(tc_effect_name(i), names[i]);
    EXPECT_STREQ(tc_effect_name(9), "");
    EXPECT_STREQ(tc_effect_name(UINT32_MAX), "");
}

} // namespace
