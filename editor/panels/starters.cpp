// starters.cpp — the starter titles and their placement on any picture size.
#include "panels/starters.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "files/file_commands.h"
#include "state/editor_state.h"

namespace {

// [SECTION] The starters, designed on 1920 x 1080, bottom layer first

constexpr ObjectKind kBox = TC_KIND_RECT;
constexpr ObjectKind kText = TC_KIND_TEXT;
constexpr Anchor kStart = Anchor::Start, kEnd = Anchor::End, kCentre = Anchor::Centre,
                 kStretch = Anchor::Stretch;
constexpr Rgba kDark = {0.07f, 0.09f, 0.13f, 0.94f};
constexpr Rgba kTeal = {0.07f, 0.65f, 0.55f, 1.0f};
constexpr Rgba kWhite = {1, 1, 1, 1};

// The arguments are in the order the AnimPreset fields are initialised: effect, direction, easing,
// delay, duration.
constexpr AnimPreset preset(AnimEffect effect, AnimDirection from, AnimEase ease, float delay,
                            float duration) {
    return AnimPreset{effect, from, ease, delay, duration};
}
// Every fade here passes TC_FROM_LEFT and TC_EASE_OUT; only the delay and the duration vary.
constexpr AnimPreset kFadeOut(float delay, float duration) {
    return preset(TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, delay, duration);
}

// The fields follow StarterLayer's order: kind, name, x, y, w, h, horizontal and vertical anchors,
// colour, text, font size, align_h, corner, then the in and out animations, all measured on 1920 x
// 1080.
const StarterLayer kLowerThird[] = {
        {kBox, "Bar", 170, 820, 900, 92, kStart, kEnd, kDark, nullptr, 0, 0, 4,
         preset(TC_EFFECT_GROW, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.5f),
         preset(TC_EFFECT_GROW, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0.2f, 0.4f)},
        {kBox, "Accent", 170, 820, 10, 136, kStart, kEnd, kTeal, nullptr, 0, 0, 0,
         preset(TC_EFFECT_WIPE, TC_FROM_TOP, TC_EASE_OUT, 0, 0.35f), kFadeOut(0.45f, 0.25f)},
        {kBox, "Strip", 180, 912, 620, 44, kStart, kEnd, kTeal, nullptr, 0, 0, 0,
         preset(TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.25f, 0.45f),
         preset(TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.1f, 0.3f)},
        {kText, "Name", 210, 826, 840, 80, kStart, kEnd, kWhite, "Guest Name", 54, 0, 0,
         preset(TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_OUT, 0.3f, 0.45f), kFadeOut(0, 0.25f)},
        {kText, "Role", 206, 914, 580, 40, kStart, kEnd, kWhite, "Role \xC2\xB7 Organisation", 26,
         0, 0, kFadeOut(0.5f, 0.35f), kFadeOut(0, 0.2f)},
};

// Label sits exactly on LabelBox with the same in and out animations, so the text and its box move
// together.
const StarterLayer kHeadline[] = {
        {kBox, "Band", 0, 870, 1920, 110, kStretch, kEnd, kDark, nullptr, 0, 0, 0,
         preset(TC_EFFECT_WIPE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.5f),
         preset(TC_EFFECT_WIPE, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0.2f, 0.4f)},
        {kBox, "LabelBox", 170, 826, 220, 44, kStart, kEnd, kTeal, nullptr, 0, 0, 0,
         preset(TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0.35f, 0.4f), kFadeOut(0, 0.2f)},
        {kText, "Label", 170, 826, 220, 44, kStart, kEnd, kWhite, "BREAKING", 26, 1, 0,
         preset(TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0.35f, 0.4f), kFadeOut(0, 0.2f)},
        {kText, "Headline", 170, 870, 1580, 110, kStart, kEnd, kWhite, "Headline goes here", 56, 0,
         0, preset(TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_OUT, 0.25f, 0.45f), kFadeOut(0, 0.25f)},
};

// The End/Start anchors keep the tag's distance from the right and top edges on any picture size.
const StarterLayer kCornerBug[] = {
        {kBox,
         "BugBox",
         1550,
         70,
         200,
         60,
         kEnd,
         kStart,
         {0.85f, 0.12f, 0.16f, 1},
         nullptr,
         0,
         0,
         30,
         preset(TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0, 0.45f),
         preset(TC_EFFECT_ZOOM, TC_FROM_LEFT, TC_EASE_SMOOTH, 0, 0.3f)},
        {kText, "Bug", 1550, 70, 200, 60, kEnd, kStart, kWhite, "LIVE", 34, 1, 0,
         preset(TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0, 0.45f),
         preset(TC_EFFECT_ZOOM, TC_FROM_LEFT, TC_EASE_SMOOTH, 0, 0.3f)},
};

// The background starts at 0, 0 and measures 1920 x 1080, so place's exact-fit branch makes it
// cover the picture on both axes.
const StarterLayer kFullScreen[] = {
        {kBox,
         "Background",
         0,
         0,
         1920,
         1080,
         kStretch,
         kStretch,
         {0.04f, 0.05f, 0.08f, 1},
         nullptr,
         0,
         0,
         0,
         kFadeOut(0, 0.4f),
         preset(TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_SMOOTH, 0.3f, 0.4f)},
        {kText, "Title", 160, 380, 1600, 150, kStretch, kCentre, kWhite, "Title", 100, 1, 0,
         preset(TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_OUT, 0.25f, 0.5f), kFadeOut(0, 0.3f)},
        {kBox, "Line", 880, 548, 160, 6, kCentre, kCentre, kTeal, nullptr, 0, 0, 3,
         preset(TC_EFFECT_GROW, TC_FROM_LEFT, TC_EASE_OUT, 0.45f, 0.4f), kFadeOut(0, 0.25f)},
        {kText,
         "Subtitle",
         160,
         580,
         1600,
         70,
         kStretch,
         kCentre,
         {0.72f, 0.76f, 0.82f, 1},
         "Subtitle",
         40,
         1,
         0,
         kFadeOut(0.6f, 0.4f),
         kFadeOut(0, 0.25f)},
};

// Blank has no layers: its miniature is a plus sign and create_new_title adds nothing for it.
const Starter kStarters[kStarterCount] = {
        {0, "Blank", "An empty title", {}},
        {1, "Lower third", "Name and role over a bar: fields Name, Role", kLowerThird},
        {2, "Headline", "A band across the bottom: fields Label, Headline", kHeadline},
        {3, "Corner bug", "A small tag in the top corner: field Bug", kCornerBug},
        {4, "Full screen", "A title over the whole picture: fields Title, Subtitle", kFullScreen},
};

// [SECTION] Placement

// Start (position) and length along one axis of a picture `picture` long, for a layer designed at
// pos, size on an axis `design` long.
struct Span {
    float pos, size;
};

Span place(Anchor anchor, float pos, float size, float design, float picture, float m) {
    switch (anchor) {
    // For example, BugBox (x 1550, w 200) on a 3840-wide picture with m = 2 gives pos 3840 − 370 ×
    // 2 = 3100 and size 400.
    case Anchor::End: return {picture - (design - pos) * m, size * m};
    // For example, Line (x 880, w 160) on a 1080-wide picture with m = 0.9 gives pos (880 − 960) ×
    // 0.9 + 540 = 468 and size 144.
    case Anchor::Centre: return {(pos - design / 2) * m + picture / 2, size * m};
    case Anchor::Stretch:
        if (pos == 0 && size == design) return {0, picture}; // exactly the picture, no rounding
        // For example, Title (x 160, w 1600) at width 1080 with m = 0.9 gives pos 144 and size
        // 1080 − 320 × 0.9 = 792.
        return {pos * m, picture - (design - size) * m};
    case Anchor::Start: break;
    }
    return {pos * m, size * m};
}

void apply_layer(ObjectRecord& r, const StarterLayer& l, float width, float height, float m) {
    // snprintf cuts a name longer than r.name to fit and always terminates it.
    std::snprintf(r.name, sizeof r.name, "%s", l.name);
    const Span x = place(l.anchor_h, l.x, l.w, 1920.0f, width, m);
    const Span y = place(l.anchor_v, l.y, l.h, 1080.0f, height, m);
    r.x = x.pos;
    r.w = x.size;
    r.y = y.pos;
    r.h = y.size;
    r.cornerRadius = l.corner * m;
    r.in = l.in;
    r.out = l.out;
    // Only text layers get text, font and alignment; other layers receive the colour as their
    // fill.
    if (l.kind == TC_KIND_TEXT) {
        std::snprintf(r.text, sizeof r.text, "%s", l.text ? l.text : "");
        r.fontSize = l.font_size * m;
        r.color = l.colour;
        r.alignH = l.align_h;
        r.alignV = 1; // middle
        r.autofit = 1;
        r.wrap = 0;
    } else {
        r.fill = l.colour;
    }
}

} // namespace

const Starter* starter(int32_t index) {
    // It returns null outside 0..kStarterCount-1, and add_starter_layers returns early on null.
    return index >= 0 && index < kStarterCount ? &kStarters[index] : nullptr;
}

void add_starter_layers(TitleDocument* doc, int32_t starter_index, uint32_t width,
                        uint32_t height) {
    const Starter* st = starter(starter_index);
    if (!doc || !st) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The width is divided by 1200, not 1920, so narrow pictures shrink the layers. 1920 x 1080
    // gives 1, 3840 x 2160 gives 2, and 1080 x 1920 gives 0.9.
    const float m = std::min(h / 1080.0f, w / 1200.0f);
    auto record = std::make_unique<ObjectRecord>(); // 7.8 KB: kept off the stack
    for (const StarterLayer& l : st->layers) {
        const int32_t index = tc_add_object(doc, static_cast<uint32_t>(l.kind));
        // The record is read back first, so fields apply_layer leaves alone keep the values the
        // document gave the new layer. A layer that cannot be added or read is skipped and the
        // rest are still added.
        if (index < 0 || tc_get_object(doc, index, record.get()) != 0) continue;
        apply_layer(*record, l, w, h, m);
        tc_set_object(doc, index, record.get()); // cannot fail: the index was read above
    }
}

void create_new_title(EditorState& s, int32_t width, int32_t height, int32_t starter_index) {
    // Clamping happens before the cast to unsigned, so a zero or negative side becomes 16.
    const uint32_t w = static_cast<uint32_t>(std::clamp(width, 16, 16384));
    const uint32_t h = static_cast<uint32_t>(std::clamp(height, 16, 16384));
    guard_unsaved(s, [&s, w, h, starter_index] {
        TitleDocument* doc = tc_new_title(w, h);
        // add_starter_layers returns at once for a null document, and Blank (index 0) is skipped
        // here.
        if (starter_index != 0) add_starter_layers(doc, starter_index, w, h);
        install_title(s, doc, std::string());
    });
}
