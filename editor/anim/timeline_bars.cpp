// timeline_bars.cpp — the Timeline's rows and their backgrounds, and each layer's In and Out
// bars: drawing, hit testing, and the drags that move a bar or change its start or end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "anim/timeline_internal.h"
#include "state/transport.h"
#include "ui/widgets.h"

namespace {

// A bar fills its row from 4 pixels below the top to 9 above the bottom; the key dots sit in that
// lower margin.
constexpr float kBarInsetTop = 4.0f;
constexpr float kBarInsetBottom = 9.0f;
constexpr float kCutHalf = 7.0f; // the cut marker is a 14-pixel diamond
constexpr float kGrabEnd = 7.0f; // the ends of a bar are grabbed this close
// The hit area reaches 3 pixels past each end and is never narrower than 10 pixels, so very short
// bars can still be grabbed.
constexpr float kHitMargin = 3.0f;
constexpr float kHitMinWidth = 10.0f;
constexpr uint32_t kBarText = 0xE8EBF1;

// One bar of one layer row, on screen.
struct BarRect {
    // Screen pixels; for a cut, x0 and x1 span the diamond centred on the delay.
    float x0, x1, y0, y1;
    bool cut;
};

BarRect bar_rect(const TimelineFrame& f, const TimelineRow& row, const AnimPreset& p, bool out) {
    const float start = out ? f.sec.out_start : f.sec.in_start;
    BarRect b{};
    b.cut = p.effect == TC_EFFECT_NONE;
    b.y0 = row.top + kBarInsetTop;
    b.y1 = row.top + row.height - kBarInsetBottom;
    const float x = start + f.sec.zoom * p.delay;
    b.x0 = b.cut ? x - kCutHalf : x;
    b.x1 = b.cut ? x + kCutHalf : start + f.sec.zoom * (p.delay + p.duration);
    return b;
}

// Which part of the bar the mouse grabs, None when it is outside the hit area.
BarDrag bar_grab(const BarRect& b, ImVec2 m) {
    float h0 = b.x0 - kHitMargin, h1 = b.x1 + kHitMargin;
    // A 2-pixel bar at 100..102 gives a margin area 97..105, only 8 wide, so it is recentred to
    // 96..106.
    if (h1 - h0 < kHitMinWidth) {
        const float c = (b.x0 + b.x1) * 0.5f;
        h0 = c - kHitMinWidth * 0.5f;
        h1 = c + kHitMinWidth * 0.5f;
    }
    if (m.x < h0 || m.x > h1 || m.y < b.y0 || m.y > b.y1) return BarDrag::None;
    // A cut has no length, so any grab of it moves it.
    if (b.cut) return BarDrag::Move;
    // The start end is tested first, so on a bar narrower than 14 pixels a grab near both ends
    // changes the start.
    if (std::fabs(m.x - b.x0) <= kGrabEnd) return BarDrag::Start;
    if (std::fabs(m.x - b.x1) <= kGrabEnd) return BarDrag::End;
    return BarDrag::Move;
}

// The effect's name, shortened with ".." until it fits in width; empty when even that does not.
std::string fitted_name(const char* name, float width) {
    // One character is removed at a time until the text plus ".." fits.
    std::string text = name;
    if (ImGui::CalcTextSize(text.c_str()).x <= width) return text;
    while (!text.empty()) {
        text.pop_back();
        const std::string shown = text + "..";
        if (ImGui::CalcTextSize(shown.c_str()).x <= width) return shown;
    }
    return std::string();
}

void draw_bar(TimelineFrame& f, const BarRect& b, const AnimPreset& p, bool out, bool selected,
              bool lit) {
    const ImU32 strong = out ? out_colour() : accent();
    // An unselected bar that is neither hovered nor dragged gets 0.36 x 0.7 = 0.252 alpha; a
    // selected hovered one gets 0.5.
    const float alpha = (lit ? 0.50f : 0.36f) * (selected ? 1.0f : 0.7f);
    const ImU32 fill = out ? out_colour(alpha) : accent(alpha);
    const ImU32 border =
            selected ? IM_COL32(255, 255, 255, 191) : (out ? out_colour(0.56f) : accent(0.56f));
    ImDrawList* dl = f.dl;
    if (b.cut) {
        const ImVec2 c((b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f);
        const ImVec2 p0(c.x, c.y - kCutHalf), p1(c.x + kCutHalf, c.y), p2(c.x, c.y + kCutHalf),
                p3(c.x - kCutHalf, c.y);
        dl->AddQuadFilled(p0, p1, p2, p3, fill);
        dl->AddQuad(p0, p1, p2, p3, border, 1.0f);
        return;
    }
    dl->AddRectFilled(ImVec2(b.x0, b.y0), ImVec2(b.x1, b.y1), fill);
    // A 2-pixel stripe in the strong colour marks the bar's start edge.
    dl->AddRectFilled(ImVec2(b.x0, b.y0), ImVec2(b.x0 + 2.0f, b.y1), strong);
    dl->AddRect(ImVec2(b.x0, b.y0), ImVec2(b.x1, b.y1), border, 0.0f, 0, 1.0f);
    // The width left for the label is the bar less the 7-pixel text inset and 2 pixels on the
    // right.
    const std::string name =
            fitted_name(tc_effect_name(static_cast<uint32_t>(p.effect)), b.x1 - b.x0 - 9.0f);
    if (!name.empty()) {
        const float y = (b.y0 + b.y1 - ImGui::GetTextLineHeight()) * 0.5f;
        dl->AddText(ImVec2(b.x0 + 7.0f, y), hex_colour(kBarText, 0.95f), name.c_str());
    }
}

// Every key of the layer as a small grey diamond under the bars, so keys show with closed lanes.
void draw_key_dots(TimelineFrame& f, const TimelineRow& row, const ObjectRecord& r) {
    // The dots sit 5 pixels above the row's bottom, inside the margin below the bars.
    const float y = row.top + row.height - 5.0f;
    const ImU32 grey = hex_colour(kColourIdle, 0.8f);
    for (int32_t p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        const KeyTrack& track = r.keys[p];
        // The count is clamped to 0..TC_MAX_KEYS, so the loop stays inside the keys array.
        for (int32_t k = 0; k < std::clamp(track.count, 0, TC_MAX_KEYS); ++k) {
            const float x = f.sec.in_x(track.keys[k].time);
            constexpr float d = 2.8f;
            f.dl->AddQuadFilled(ImVec2(x, y - d), ImVec2(x + d, y), ImVec2(x, y + d),
                                ImVec2(x - d, y), grey);
            // Each dot is also recorded as a marker for the marquee and for snapping the scrub to
            // keys.
            f.markers.push_back({r.id, p, track.keys[k].time, ImVec2(x, y)});
        }
    }
}

// Keeps a bar lit during its drag even after the mouse leaves its hit area.
bool dragging_bar(const EditorState& s, ObjectId layer, bool out) {
    return s.timeline.bar_drag != BarDrag::None && s.timeline.bar_drag_layer == layer &&
           s.timeline.bar_drag_out == out;
}

} // namespace

// [SECTION] Rows

std::vector<TimelineRow> build_timeline_rows(const EditorState& s, float top) {
    std::vector<TimelineRow> rows;
    ObjectRecord r;
    // Indexes run from the top of the stacking order down, so the topmost layer gets the first
    // row.
    for (int32_t i = layer_count(s) - 1; i >= 0; --i) {
        // A layer that cannot be read gets no row and takes no height.
        if (tc_get_object(s.document, i, &r) != 0) continue;
        rows.push_back({r.id, i, -1, top, kTimelineLayerRow});
        top += kTimelineLayerRow;
        if (!is_expanded(s, r.id)) continue;
        // An expanded layer gets one lane row for each key property, right under its layer row.
        for (int32_t p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
            rows.push_back({r.id, i, p, top, kTimelineLaneRow});
            top += kTimelineLaneRow;
        }
    }
    return rows;
}

bool is_expanded(const EditorState& s, ObjectId id) {
    const auto& e = s.timeline.expanded_layers;
    // Expansion is kept by layer id, so it follows a layer when its index changes.
    return std::find(e.begin(), e.end(), id) != e.end();
}

void toggle_expanded(EditorState& s, ObjectId id) {
    auto& e = s.timeline.expanded_layers;
    const auto it = std::find(e.begin(), e.end(), id);
    if (it != e.end())
        e.erase(it);
    else
        e.push_back(id);
}

void draw_row_backgrounds(TimelineFrame& f) {
    const float top = f.rows_top, bottom = f.view_max.y;
    const TimelineSections& sec = f.sec;
    // The In section, the gap before the Out section and the Out section are tinted down the whole
    // rows area.
    f.dl->AddRectFilled(ImVec2(sec.in_start, top), ImVec2(sec.in_end(), bottom), accent(0.035f));
    f.dl->AddRectFilled(ImVec2(sec.in_end(), top), ImVec2(sec.out_start, bottom),
                        IM_COL32(255, 255, 255, 6));
    f.dl->AddRectFilled(ImVec2(sec.out_start, top), ImVec2(sec.out_end(), bottom),
                        out_colour(0.035f));
    const float right = f.view_max.x;
    for (const TimelineRow& row : f.rows) {
        if (!f.row_visible(row)) continue;
        const float y1 = row.top + row.height;
        if (row.property < 0) {
            const int alpha = is_selected(f.s, row.layer) ? 13 : 4; // white 5 % against 1.5 %
            f.dl->AddRectFilled(ImVec2(f.area_left, row.top), ImVec2(right, y1),
                                IM_COL32(255, 255, 255, alpha));
        }
        // Each visible row ends with a 1-pixel line drawn half a pixel inside its bottom edge.
        f.dl->AddLine(ImVec2(f.area_left, y1 - 0.5f), ImVec2(right, y1 - 0.5f),
                      hex_colour(kColourLine), 1.0f);
    }
}

// [SECTION] Bars

void draw_layer_bars(TimelineFrame& f, const TimelineRow& row) {
    ObjectRecord r;
    if (tc_get_object(f.s.document, row.index, &r) != 0) return;
    const bool selected = is_selected(f.s, r.id);
    // The Out bar is tested after the In bar, so where both are hit the Out bar owns the hover;
    // later rows likewise overwrite earlier ones.
    for (bool out : {false, true}) {
        const AnimPreset& p = out ? r.out : r.in;
        const BarRect b = bar_rect(f, row, p, out);
        const BarDrag grab = f.area_hovered ? bar_grab(b, f.mouse) : BarDrag::None;
        if (grab != BarDrag::None) {
            // The hover is reset first so no field from an earlier hit, such as a key's distance,
            // is left behind.
            f.hover = TimelineHover{};
            f.hover.kind = TimelineHit::Bar;
            f.hover.layer = r.id;
            f.hover.index = row.index;
            f.hover.out = out;
            f.hover.grab = grab;
        }
        draw_bar(f, b, p, out, selected, grab != BarDrag::None || dragging_bar(f.s, r.id, out));
    }
    draw_key_dots(f, row, r);
}

void handle_bar_press(TimelineFrame& f) {
    EditorState& s = f.s;
    TimelineState& t = s.timeline;
    ObjectRecord r;
    if (tc_get_object(s.document, f.hover.index, &r) != 0) return;
    // The grabbed part, the press x and the preset as it was at the press are kept, so each drag
    // frame is computed from the original rather than added on.
    t.bar_drag = f.hover.grab;
    t.bar_drag_layer = r.id;
    t.bar_drag_out = f.hover.out;
    t.bar_drag_start_x = f.mouse.x;
    t.bar_drag_preset = f.hover.out ? r.out : r.in;
    // The checkpoint waits for the first real change, so a click that does not move the bar adds
    // no undo step.
    t.bar_checkpoint_taken = false;
    const ImGuiIO& io = ImGui::GetIO();
    // Pressing an unselected layer's bar selects it, passing whether Ctrl or Shift is held; a
    // selected layer keeps the selection as it is.
    if (!is_selected(s, r.id)) select_layer(s, r.id, io.KeyCtrl || io.KeyShift);
    // A double-click asks the Inspector to open its Animate tab.
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) s.inspector.request_animate_tab = true;
}

void update_bar_drag(TimelineFrame& f) {
    TimelineState& t = f.s.timeline;
    if (t.bar_drag == BarDrag::None) return;
    // The layer is found again by id each frame, because its index can change during the drag.
    const int32_t index = tc_find_object(f.s.document, t.bar_drag_layer);
    ObjectRecord r;
    if (index < 0 || tc_get_object(f.s.document, index, &r) != 0) return;
    // Pixels become seconds: 50 pixels at zoom 100 is 0.5 s.
    const float dt = (f.mouse.x - t.bar_drag_start_x) / f.sec.zoom;
    const AnimPreset p =
            drag_bar(t.bar_drag_preset, t.bar_drag, dt, f.s.frames_per_second, f.snapping());
    AnimPreset& stored = t.bar_drag_out ? r.out : r.in;
    // When the drag gives the stored values back, nothing is written and no checkpoint is taken.
    if (p.delay == stored.delay && p.duration == stored.duration) return;
    if (!t.bar_checkpoint_taken) {
        tc_checkpoint(f.s.document);
        t.bar_checkpoint_taken = true;
    }
    stored = p;
    tc_set_object(f.s.document, index, &r); // cannot fail: the index was read above
}

void show_bar_tooltip(TimelineFrame& f) {
    ObjectRecord r;
    if (tc_get_object(f.s.document, f.hover.index, &r) != 0) return;
    const AnimPreset& p = f.hover.out ? r.out : r.in;
    const int fps = f.s.frames_per_second;
    const std::string delay = format_timecode(p.delay, fps);
    // A cut has no length, so its tooltip gives only the section and the time.
    if (p.effect == TC_EFFECT_NONE) {
        ImGui::SetTooltip("%s: cut at %s\nDrag to move", f.hover.out ? "Out" : "In", delay.c_str());
        return;
    }
    ImGui::SetTooltip(
            "%s %s\nStarts %s, lasts %s\nDrag the middle to move it, the ends to change its length.\n"
            "Double-click to change the effect.",
            tc_effect_name(static_cast<uint32_t>(p.effect)), f.hover.out ? "out" : "in",
            delay.c_str(), format_timecode(p.duration, fps).c_str());
}
