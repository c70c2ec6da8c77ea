// timeline_lanes.cpp — the key lanes of opened layers: the segments between keys, the key glyphs
// by interpolation, what the mouse is over, and a double-click that adds a key.
#include <algorithm>
#include <cmath>
#include <memory>

#include "state/key_ops.h"
#include "anim/timeline_internal.h"
#include "state/transport.h"
#include "ui/widgets.h"

namespace {

constexpr float kLaneMargin = 8.0f;  // the lane's hit area reaches this far past the In section
constexpr float kKeyHitHalfW = 7.0f; // a key's hit box is 14 x 16
constexpr float kKeyHitHalfH = 8.0f;
// Hold segments are dashed: 4-pixel dashes every 8 pixels, kept 6 pixels clear of each key glyph.
constexpr float kDash = 4.0f, kDashStep = 8.0f, kDashClear = 6.0f;

// Each segment runs from key k to key k + 1 and takes its style from key k's interpolation: dashed
// for Hold, solid for anything else.
void draw_segments(TimelineFrame& f, const KeyTrack& track, float y) {
    const int32_t n = std::clamp(track.count, 0, TC_MAX_KEYS);
    const ImU32 solid = hex_colour(kColourIdle, 0.6f), dashed = hex_colour(kColourIdle, 0.35f);
    for (int32_t k = 0; k + 1 < n; ++k) {
        const float x0 = f.sec.in_x(track.keys[k].time), x1 = f.sec.in_x(track.keys[k + 1].time);
        if (track.keys[k].interp != TC_INTERP_HOLD) {
            f.dl->AddLine(ImVec2(x0, y), ImVec2(x1, y), solid, 1.5f);
            continue;
        }
        // With keys at x 100 and 140 the dashes are 106-110, 114-118, 122-126 and 130-134; keys
        // closer than 12 pixels get no dashes at all.
        for (float x = x0 + kDashClear; x < x1 - kDashClear; x += kDashStep)
            f.dl->AddLine(ImVec2(x, y), ImVec2(std::min(x + kDash, x1 - kDashClear), y), dashed,
                          1.5f);
    }
}

// The shape tells the interpolation: a circle for Ease, a square for Hold, a diamond for Linear or
// any other value; only selected keys get the white outline.
void draw_key_glyph(ImDrawList* dl, ImVec2 c, int32_t interp, bool selected, bool hovered) {
    // Selected or hovered glyphs are drawn a pixel larger, and selection colour wins over hover
    // colour.
    const float r = selected || hovered ? 6.5f : 5.5f;
    const ImU32 fill = selected  ? selection_blue()
                       : hovered ? hex_colour(kColourText)
                                 : hex_colour(kColourIdle);
    const ImU32 outline = IM_COL32(255, 255, 255, 230);
    if (interp == TC_INTERP_EASE) {
        dl->AddCircleFilled(c, 0.85f * r, fill, 16);
        if (selected) dl->AddCircle(c, 0.85f * r, outline, 16, 1.0f);
    } else if (interp == TC_INTERP_HOLD) {
        const float h = 0.75f * r;
        dl->AddRectFilled(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), fill);
        if (selected)
            dl->AddRect(ImVec2(c.x - h, c.y - h), ImVec2(c.x + h, c.y + h), outline, 0.0f, 0, 1.0f);
    } else {
        const ImVec2 p0(c.x, c.y - r), p1(c.x + r, c.y), p2(c.x, c.y + r), p3(c.x - r, c.y);
        dl->AddQuadFilled(p0, p1, p2, p3, fill);
        if (selected) dl->AddQuad(p0, p1, p2, p3, outline, 1.0f);
    }
}

// The nearest key under the mouse becomes the hovered thing (keys lie above their lane).
void hover_key(TimelineFrame& f, const TimelineRow& row, float time, ImVec2 at) {
    if (!f.area_hovered || std::fabs(f.mouse.x - at.x) > kKeyHitHalfW ||
        std::fabs(f.mouse.y - at.y) > kKeyHitHalfH)
        return;
    const float d = std::fabs(f.mouse.x - at.x);
    // Among overlapping keys the one closest in x wins; an equal distance keeps the earlier key. A
    // Lane hover set earlier in draw_lane is always replaced.
    if (f.hover.kind == TimelineHit::Key && d >= f.hover.distance) return;
    // The hover is reset before filling it, so no field from the previous hit kind is left over.
    f.hover = TimelineHover{};
    f.hover.kind = TimelineHit::Key;
    f.hover.layer = row.layer;
    f.hover.index = row.index;
    f.hover.property = row.property;
    f.hover.time = time;
    f.hover.distance = d;
}

bool is_hovered_key(const TimelineFrame& f, const TimelineRow& row, float time) {
    return f.hover.kind == TimelineHit::Key && f.hover.layer == row.layer &&
           f.hover.property == row.property && std::fabs(f.hover.time - time) < kKeyMatchDistance;
}

void hover_lane(TimelineFrame& f, const TimelineRow& row, bool empty) {
    const bool inside = f.mouse.x >= f.sec.in_start - kLaneMargin &&
                        f.mouse.x <= f.sec.in_end() + kLaneMargin && f.mouse.y >= row.top &&
                        f.mouse.y < row.top + row.height;
    if (!f.area_hovered || !inside) return;
    f.hover = TimelineHover{};
    f.hover.kind = TimelineHit::Lane;
    f.hover.layer = row.layer;
    f.hover.index = row.index;
    f.hover.property = row.property;
    // The time under the mouse, e.g. 240 pixels right of in_start at zoom 160 is 1.5 seconds;
    // within the left margin it can be negative, which snap_time later turns into 0.
    f.hover.time = (f.mouse.x - f.sec.in_start) / f.sec.zoom;
    // The hint text is drawn only for a track with no keys.
    if (!empty) return;
    // Taking the larger of in_start and area_left keeps the hint visible when the view is scrolled
    // right.
    const float x = std::max(f.sec.in_start, f.area_left) + 10.0f;
    const float y = row.top + (row.height - ImGui::GetTextLineHeight()) * 0.5f;
    f.dl->AddText(ImVec2(x, y), disabled_text_colour(), "Turn on the stopwatch to animate this");
}

} // namespace

void draw_lane(TimelineFrame& f, const TimelineRow& row) {
    ObjectRecord r;
    if (tc_get_object(f.s.document, row.index, &r) != 0) return;
    const KeyTrack& track = r.keys[row.property];
    const int32_t n = std::clamp(track.count, 0, TC_MAX_KEYS);
    // The lane hover is set before the keys are tested, so a key under the mouse can then replace
    // it.
    hover_lane(f, row, n == 0);
    const float y = row.top + row.height * 0.5f;
    draw_segments(f, track, y);
    for (int32_t k = 0; k < n; ++k) {
        const ImVec2 at(f.sec.in_x(track.keys[k].time), y);
        hover_key(f, row, track.keys[k].time, at);
        // Screen positions of every key drawn this frame are kept for finish_marquee's hit test.
        f.markers.push_back({row.layer, row.property, track.keys[k].time, at});
    }
    // Glyphs after the hit test, so the hovered key is drawn lit in this frame.
    for (int32_t k = 0; k < n; ++k) {
        const float t = track.keys[k].time;
        draw_key_glyph(f.dl, ImVec2(f.sec.in_x(t), y), track.keys[k].interp,
                       key_selected(f.s, row.layer, row.property, t), is_hovered_key(f, row, t));
    }
}

void handle_lane_double_click(TimelineFrame& f) {
    // The hovered time is rounded to whole frames when snapping is on and never goes below 0.
    const float t = snap_time(f.hover.time, f.s.frames_per_second, f.snapping());
    add_key_at(f.s, f.hover.layer, f.hover.property, t);
}

// [SECTION] Key helpers

bool add_key_at(EditorState& s, ObjectId layer, int32_t property, float time) {
    const int32_t index = tc_find_object(s.document, layer);
    auto r = std::make_unique<ObjectRecord>();
    if (index < 0 || property < 0 || property >= TC_KEY_PROPERTY_COUNT ||
        tc_get_object(s.document, index, r.get()) != 0)
        return false;
    // The new key takes the value key_value_at gives for this property at that time.
    const KeyValue v = key_value_at(*r, property, time);
    // upsert_key may refuse; otherwise u.index is the key's position in the track after the
    // insert.
    const UpsertResult u = upsert_key(r->keys[property], time, v.x, v.y);
    if (u.refused) {
        s.key_refused = true; // nothing changed: no undo step either
        return false;
    }
    tc_checkpoint(s.document); // the record is a copy: the document is still as before
    tc_set_object(s.document, index, r.get()); // cannot fail: the index was read above
    // The selection takes the time stored in the track rather than the requested one, so the ref
    // matches the stored key.
    s.timeline.key_selection.assign(1,
                                    KeyRef{layer, property, r->keys[property].keys[u.index].time});
    return true;
}
