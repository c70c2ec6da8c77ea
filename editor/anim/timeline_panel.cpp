// timeline_panel.cpp — the Timeline panel's frame: the transport bar, zoom and scroll, the body
// with its rows, and the order in which the steps of timeline_internal.h run.
#include "anim/timeline.h"

#include <algorithm>
#include <cmath>

#include "anim/timeline_internal.h"
#include "state/transport.h"
#include "anim/transport_bar.h"
#include "imgui_internal.h"
#include "ui/widgets.h"
#include "state/redraw.h"

namespace {

constexpr float kMaxStep = 0.05f;       // seconds of glide per frame at most
constexpr float kWheelZoom = 1.25f;     // per wheel step
constexpr float kWheelScroll = 160.0f;  // pixels per wheel step
constexpr float kFollowMargin = 60.0f;  // the playing preview is followed this far from the right
constexpr float kFollowLanding = 80.0f; // ... and lands this far from the left edge

float content_height(const std::vector<TimelineRow>& rows) {
    const float h = rows.empty() ? 0.0f : rows.back().top + rows.back().height;
    return std::max(h, 40.0f);
}

// x of the zoom anchor in the scrolled content (from the name column's right edge) at a zoom.
float anchor_x(const TimelineState& t, float zoom, float in_section) {
    // Anchors in the In section sit kTimelineLead into the content. Anchors in the Out section
    // also skip the whole In section at this zoom, plus the gap. That is why the result shifts
    // whenever the zoom changes.
    const float start =
            kTimelineLead + (t.zoom_anchor_out ? zoom * in_section + kTimelineGap : 0.0f);
    return start + zoom * t.zoom_anchor_time;
}

// The shown zoom glides toward the target, keeping the anchor's time under the same screen x.
void glide_zoom(EditorState& s, float dt, float in_section, float& scroll) {
    TimelineState& t = s.timeline;
    // Once the shown zoom is within 0.01 of the target, nothing moves and no redraw is requested,
    // so an idle panel stops asking for frames.
    if (std::fabs(t.shown_zoom - t.zoom) <= 0.01f) return;
    const float before = anchor_x(t, t.shown_zoom, in_section);
    // Exponential ease: each frame closes 1 − e^(−18·dt) of the remaining gap. At 60 fps (dt ≈
    // 0.0167) that is about 26% per frame; at the 0.05 cap it is about 59%.
    t.shown_zoom += (1.0f - std::exp(-18.0f * dt)) * (t.zoom - t.shown_zoom);
    // Within 0.05 of the target it lands exactly, so the glide ends in a finite number of frames
    // instead of creeping forever.
    if (std::fabs(t.shown_zoom - t.zoom) < 0.05f) t.shown_zoom = t.zoom;
    // Scroll moves by however far the anchor moved in content, so its time keeps its screen x. For
    // example, an anchor at 500 before and 560 after adds 60 to the scroll. Only the left end is
    // clamped here; approach_pending_scroll clamps against the right end.
    scroll = std::max(scroll + anchor_x(t, t.shown_zoom, in_section) - before, 0.0f);
    request_redraw(s);
}

// A negative pending_scroll means no scroll animation. Any value of zero or more is a target that
// is eased toward and then cleared back to −1.
void approach_pending_scroll(EditorState& s, float dt, float max_scroll, float& scroll) {
    TimelineState& t = s.timeline;
    if (t.pending_scroll < 0.0f) return;
    // The target is re-clamped every frame against max_scroll, which depends on the zoom shown
    // this frame. A target past the end therefore settles at the end.
    const float target = std::clamp(t.pending_scroll, 0.0f, max_scroll);
    scroll += (1.0f - std::exp(-16.0f * dt)) * (target - scroll);
    // Within half a pixel the scroll lands exactly and the request is cleared; until then every
    // frame asks for another redraw.
    if (std::fabs(target - scroll) < 0.5f) {
        scroll = target;
        t.pending_scroll = -1.0f;
    }
    request_redraw(s);
}

// Ctrl or Alt with the wheel zooms about the time under the mouse; the horizontal wheel, or
// Shift with the wheel, scrolls.
void handle_wheel(TimelineFrame& f) {
    const ImGuiIO& io = ImGui::GetIO();
    TimelineState& t = f.s.timeline;
    // The wheel is read only while the mouse is over the body window or one of its children.
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) return;
    if ((io.KeyCtrl || io.KeyAlt) && io.MouseWheel != 0.0f) {
        // The wheel amount is an exponent: +1 multiplies by 1.25, −1 divides by 1.25, and a
        // fractional smooth-scroll value gives a fractional step.
        t.zoom = std::clamp(t.zoom * std::pow(kWheelZoom, io.MouseWheel), kTimelineMinZoom,
                            kTimelineMaxZoom);
        // The anchor records which section the mouse is in and the time under it. It is measured
        // with f.sec.zoom, the zoom used for this frame's layout, so glide_zoom can hold that time
        // still. A mouse left of the section start gives a negative time, which is clamped to 0.
        t.zoom_anchor_out = f.mouse.x > f.sec.out_start;
        const float start = t.zoom_anchor_out ? f.sec.out_start : f.sec.in_start;
        t.zoom_anchor_time = std::max((f.mouse.x - start) / f.sec.zoom, 0.0f);
        return;
    }
    // A horizontal wheel takes priority. Otherwise, Shift turns the vertical wheel into sideways
    // scrolling.
    const float steps = io.MouseWheelH != 0.0f ? io.MouseWheelH
                        : io.KeyShift          ? io.MouseWheel
                                               : 0.0f;
    // New steps add onto an already pending target, so quick notches accumulate instead of
    // restarting from the current scroll. A positive step moves toward the start by 160 px.
    if (steps != 0.0f)
        t.pending_scroll =
                (t.pending_scroll >= 0.0f ? t.pending_scroll : t.scroll_x) - kWheelScroll * steps;
}

// While Play In runs, the preview position stays in view.
void follow_preview(TimelineFrame& f) {
    const PreviewState& p = f.s.preview;
    // Only Play In playback is followed; Out previews and a stopped playhead never move the scroll
    // here.
    if (!p.playing || p.mode != PreviewMode::In) return;
    const float x = f.sec.in_x(f.s.playhead);
    // The scroll is left alone while the position lies between area_left and 60 px short of the
    // right edge.
    if (x <= f.view_max.x - kFollowMargin && x >= f.area_left) return;
    // This converts screen x to content x (x − area_left + scroll_x), then backs off 80 px. For
    // example, x = area_left + 700 with scroll 200 gives a target of 820, after which the position
    // shows at area_left + 80.
    f.s.timeline.pending_scroll = x - f.area_left + f.s.timeline.scroll_x - kFollowLanding;
}

// The empty area under the mouse: one button over the time area takes presses and drags.
void handle_area_input(TimelineFrame& f) {
    // One invisible button covers the whole lane area below the ruler. Both sizes are held to at
    // least 1 px because ImGui rejects a zero-sized button.
    ImGui::SetCursorScreenPos(ImVec2(f.area_left, f.rows_top));
    const ImVec2 size(std::max(f.view_max.x - f.area_left, 1.0f),
                      std::max(f.view_max.y - f.rows_top, 1.0f));
    ImGui::InvisibleButton("##lanes", size, ImGuiButtonFlags_MouseButtonLeft);
    TimelineState& t = f.s.timeline;
    // A press is dispatched by what the hover hit test found. On an empty lane, a double click
    // goes to handle_lane_double_click instead of starting a marquee.
    if (ImGui::IsItemActivated()) {
        const bool twice = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
        switch (f.hover.kind) {
        case TimelineHit::Key: handle_key_press(f, twice); break;
        case TimelineHit::Bar: handle_bar_press(f); break;
        case TimelineHit::Lane:
            if (twice)
                handle_lane_double_click(f);
            else
                start_marquee(f);
            break;
        case TimelineHit::None: break;
        }
    }
    // The key menu only needs the area hovered over a key; the button does not have to be active.
    if (f.area_hovered && f.hover.kind == TimelineHit::Key &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        open_key_menu(f);
    if (ImGui::IsItemActive()) {
        update_bar_drag(f);
        update_key_drag(f);
    }
    // On release, a marquee is finished and key-drag records are dropped. Every drag kind except
    // Scrub is reset; handle_scrubbing sets and clears Scrub itself.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (t.drag == TimelineDrag::Marquee) finish_marquee(f);
        if (t.drag == TimelineDrag::Keys) t.drag_records.clear();
        if (t.drag != TimelineDrag::Scrub) t.drag = TimelineDrag::None;
        t.bar_drag = BarDrag::None;
    }
}

void draw_rows(TimelineFrame& f) {
    // The clip keeps lane and bar drawing off the name column and the ruler.
    f.dl->PushClipRect(ImVec2(f.area_left, f.rows_top), f.view_max, true);
    draw_row_backgrounds(f);
    for (const TimelineRow& row : f.rows) {
        if (!f.row_visible(row)) continue;
        // A negative property marks a layer's bar row; any other value is a property lane.
        if (row.property < 0)
            draw_layer_bars(f, row);
        else
            draw_lane(f, row);
    }
    f.dl->PopClipRect();
}

void draw_body(EditorState& s, const std::vector<TimelineRow>& rows, float in_length,
               float out_length, float in_section, float out_section) {
    TimelineFrame f(s);
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    f.view_min = w->InnerRect.Min;
    f.view_max = w->InnerRect.Max;
    f.dl = ImGui::GetWindowDrawList();
    f.mouse = ImGui::GetIO().MousePos;
    f.in_length = in_length;
    f.out_length = out_length;
    f.area_left = f.view_min.x + kTimelineNameWidth;
    f.rows_top = f.view_min.y + kTimelineRulerHeight;
    // The scroll is read back from the window, so this frame's layout uses the scroll ImGui
    // actually applied, including one set by SetNextWindowScroll.
    s.timeline.scroll_x = ImGui::GetScrollX();
    // Sections are laid out in screen space, starting at area_left minus the scroll. They use the
    // gliding shown zoom, not the target.
    f.sec = layout_sections(f.area_left - s.timeline.scroll_x, s.timeline.shown_zoom, in_section,
                            out_section);
    f.rows = rows;
    // Rows were built from y 0; this shifts them into screen y below the ruler, less the vertical
    // scroll.
    const float offset = f.rows_top - ImGui::GetScrollY();
    for (TimelineRow& r : f.rows) r.top += offset;
    // The snap guide is cleared every frame. A negative value means no guide, which draw_playhead
    // checks for.
    s.timeline.snap_guide_x = -1.0f;
    // AllowWhenBlockedByActiveItem keeps the area counted as hovered while another item, such as
    // the lanes button during a drag, is active.
    f.area_hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                     f.mouse.x >= f.area_left && f.mouse.y >= f.rows_top &&
                     f.mouse.x < f.view_max.x && f.mouse.y < f.view_max.y;

    // Rows are drawn first, then input, then the marquee, name column, ruler and playhead on top.
    // The wheel and follow steps run last and only set targets that the next frame's glides read.
    draw_rows(f);
    handle_area_input(f);
    draw_marquee(f);
    draw_name_column(f);
    draw_ruler(f);
    draw_playhead(f);
    show_hover_tooltip(f);
    handle_wheel(f);
    follow_preview(f);
    draw_key_menu(s);
}

} // namespace

void draw_timeline_panel(EditorState& s) {
    if (!s.document) return;
    TimelineState& t = s.timeline;
    const float in_length = tc_animation_length(s.document, 0);
    const float out_length = tc_animation_length(s.document, 1);
    const float in_section = in_section_length(s.playhead, in_length);
    const float out_section = out_section_length(out_length);
    draw_transport_bar(s, in_section, out_section);

    const float dt = std::min(ImGui::GetIO().DeltaTime, kMaxStep);
    const ImVec2 avail(std::max(ImGui::GetContentRegionAvail().x, 1.0f),
                       std::max(ImGui::GetContentRegionAvail().y, 1.0f));
    // A local copy of the scroll is taken. The glides write to it, and it is passed to ImGui only
    // when it differs from scroll_x.
    float scroll = t.scroll_x;
    glide_zoom(s, dt, in_section, scroll);
    // The layout at origin 0 serves only to measure the content width at the shown zoom.
    const TimelineSections sec = layout_sections(0.0f, t.shown_zoom, in_section, out_section);
    const float content_w = kTimelineNameWidth + timeline_content_width(sec);
    approach_pending_scroll(s, dt, std::max(content_w - avail.x, 0.0f), scroll);

    // Rows are built before BeginChild so the content height can be set for the child window.
    const std::vector<TimelineRow> rows = build_timeline_rows(s, 0.0f);
    ImGui::SetNextWindowContentSize(ImVec2(content_w, kTimelineRulerHeight + content_height(rows)));
    // A y of −1 leaves the vertical scroll as it is.
    if (scroll != t.scroll_x) ImGui::SetNextWindowScroll(ImVec2(scroll, -1.0f));
    const ImGuiIO& io = ImGui::GetIO();
    // Forcing the horizontal bar keeps the body's height constant whether or not the content fits.
    ImGuiWindowFlags flags =
            ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_AlwaysHorizontalScrollbar;
    // The wheel with a modifier zooms or scrolls sideways (handled above), never vertically.
    if (io.KeyCtrl || io.KeyAlt || io.KeyShift || io.MouseWheelH != 0.0f)
        flags |= ImGuiWindowFlags_NoScrollWithMouse;
    // Zero padding and spacing keep the child's InnerRect, which draw_body measures from, aligned
    // with the content origin.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    if (ImGui::BeginChild("##tlbody", avail, ImGuiChildFlags_None, flags))
        draw_body(s, rows, in_length, out_length, in_section, out_section);
    // EndChild runs whatever BeginChild returned, as ImGui requires.
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

void draw_timeline(EditorState& s) {
    // Focus is taken from the current window, so this must be called inside the Timeline's window.
    s.timeline.focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    draw_timeline_panel(s);
}

// This is called for frames in which the panel is hidden, so focus does not stay set from a
// previous frame.
void timeline_not_shown(EditorState& s) { s.timeline.focused = false; }
