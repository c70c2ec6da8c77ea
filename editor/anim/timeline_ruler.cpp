// timeline_ruler.cpp — the ruler over both sections (ticks, labels, "IN", "OUT", "On air"), the
// scrubbing of the playhead (In ruler) and of the Out animation (Out ruler), and the playhead.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/timeline_internal.h"
#include "state/transport.h"
#include "ui/widgets.h"

namespace {

constexpr float kKeySnap = 5.0f; // pixels: the scrub lands on a key this close

void draw_section_ticks(TimelineFrame& f, float start, float length, const RulerSteps& steps) {
    // Rates below 2 are treated as 1, so the per-frame width and the frame loop stay valid for a
    // zero or negative rate.
    const int32_t fps = f.s.frames_per_second < 2 ? 1 : f.s.frames_per_second;
    const float bottom = f.rows_top;
    const float per_frame = f.sec.zoom / static_cast<float>(fps);
    // This is the last frame index in the section. The 1e-3 absorbs float error, so 2 s at 25 fps
    // counts 50 frames rather than 49.
    const int64_t last = static_cast<int64_t>(std::floor(length * static_cast<float>(fps) + 1e-3f));
    // This is the largest multiple of the major step not past the end. Its label is skipped, like
    // the label at frame 0.
    const int64_t last_major = last / steps.major * steps.major;
    // The loop starts at the first frame at or left of area_left, rounded down to a multiple of
    // steps.minor and never below 0, so ticks scrolled off to the left are not visited.
    int64_t n = std::max<int64_t>(
            0, static_cast<int64_t>(std::floor((f.area_left - start) / per_frame)) / steps.minor *
                       steps.minor);
    const ImU32 tick = hex_colour(kColourMuted), label = hex_colour(kColourIdle);
    for (; n <= last; n += steps.minor) {
        // Flooring and adding 0.5 puts each 1 px tick on a pixel centre, keeping it sharp.
        const float x = std::floor(start + per_frame * static_cast<float>(n)) + 0.5f;
        if (x > f.view_max.x) break;
        const bool major = n % steps.major == 0;
        f.dl->AddLine(ImVec2(x, bottom - (major ? 10.0f : 4.0f)), ImVec2(x, bottom), tick, 1.0f);
        if (!major || n == 0 || n == last_major) continue;
        char text[32];
        ruler_label(text, sizeof text, n, fps);
        f.dl->AddText(ImVec2(x + 3.0f, f.view_min.y + 3.0f), label, text);
    }
}

void draw_section_start(TimelineFrame& f, float x, const char* name, ImU32 colour) {
    f.dl->AddRectFilled(ImVec2(x, f.view_min.y), ImVec2(x + 2.0f, f.rows_top), colour);
    caps_label_at(f.dl, ImVec2(x + 11.0f, f.view_min.y + 4.0f), name, colour);
}

// The In ruler sets the playhead (whole frames; a key within 5 pixels gives its time).
void scrub_in(TimelineFrame& f) {
    EditorState& s = f.s;
    // Any preview is stopped first, so playback does not overwrite the scrubbed playhead.
    if (previewing(s)) stop_preview(s);
    float t = std::clamp((f.mouse.x - f.sec.in_start) / f.sec.zoom, 0.0f, f.sec.in_length);
    // The nearest marker within 5 px wins. Because of <=, the later marker in the list wins a tie.
    if (f.snapping()) {
        float best = kKeySnap;
        for (const KeyMarker& m : f.markers) {
            const float d = std::fabs(m.at.x - f.mouse.x);
            if (d <= best) {
                best = d;
                t = m.time;
            }
        }
    }
    set_playhead(s, t);
}

// The Out ruler shows the Out animation, stopped, at the time under the mouse.
void scrub_out(TimelineFrame& f) {
    PreviewState& p = f.s.preview;
    // An Out scrub only poses the Out preview; the playhead is not touched.
    p.mode = PreviewMode::Out;
    p.playing = false;
    p.time = std::clamp((f.mouse.x - f.sec.out_start) / f.sec.zoom, 0.0f, f.sec.out_length);
}

bool ruler_button(const char* id, float x0, float x1, const TimelineFrame& f) {
    ImGui::SetCursorScreenPos(ImVec2(x0, f.view_min.y));
    // The width is held to at least 1 px because ImGui rejects a zero-sized button.
    ImGui::InvisibleButton(id, ImVec2(std::max(x1 - x0, 1.0f), kTimelineRulerHeight));
    if (ImGui::IsItemHovered() || ImGui::IsItemActive())
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    return ImGui::IsItemActive();
}

void handle_scrubbing(TimelineFrame& f) {
    TimelineState& t = f.s.timeline;
    ImGui::PushClipRect(ImVec2(f.area_left, f.view_min.y), ImVec2(f.view_max.x, f.rows_top), true);
    // The In button reaches 6 px past each end, so frame 0 and the last frame can be grabbed at
    // the very edges.
    const bool in = ruler_button("##rulerin", f.sec.in_start - 6.0f, f.sec.in_end() + 6.0f, f);
    if (in) scrub_in(f);
    const bool out = ruler_button("##rulerout", f.sec.out_start, f.sec.out_end(), f);
    if (out) scrub_out(f);
    ImGui::PopClipRect();
    // The Scrub drag state is owned here: it is set while either ruler button is held and cleared
    // the first frame neither is.
    if (in || out)
        t.drag = TimelineDrag::Scrub;
    else if (t.drag == TimelineDrag::Scrub)
        t.drag = TimelineDrag::None;
}

void draw_dashed_guide(TimelineFrame& f, float x) {
    // White at alpha 204 of 255, about 80% opaque.
    const ImU32 colour = IM_COL32(255, 255, 255, 204);
    // Dashes are 4 px long, with a 4 px gap between them, trimmed at the bottom edge.
    for (float y = f.rows_top; y < f.view_max.y; y += 8.0f)
        f.dl->AddLine(ImVec2(x, y), ImVec2(x, std::min(y + 4.0f, f.view_max.y)), colour, 1.0f);
}

} // namespace

void draw_ruler(TimelineFrame& f) {
    f.dl->AddRectFilled(f.view_min, ImVec2(f.view_max.x, f.rows_top), hex_colour(kColourWell));
    f.dl->AddLine(ImVec2(f.view_min.x, f.rows_top - 0.5f), ImVec2(f.view_max.x, f.rows_top - 0.5f),
                  hex_colour(kColourLine), 1.0f);
    f.dl->PushClipRect(ImVec2(f.area_left, f.view_min.y), ImVec2(f.view_max.x, f.rows_top), true);
    // Both sections use one set of tick steps, so their spacing matches.
    const RulerSteps steps = ruler_steps(f.sec.zoom, f.s.frames_per_second);
    draw_section_ticks(f, f.sec.in_start, f.sec.in_length, steps);
    draw_section_ticks(f, f.sec.out_start, f.sec.out_length, steps);
    draw_section_start(f, f.sec.in_start, "In", accent());
    draw_section_start(f, f.sec.out_start, "Out", out_colour());
    const char* on_air = "On air";
    // "On air" is centred in the gap between the end of In and the start of Out.
    const float gap_mid = (f.sec.in_end() + f.sec.out_start) * 0.5f;
    f.dl->AddText(ImVec2(gap_mid - ImGui::CalcTextSize(on_air).x * 0.5f, f.view_min.y + 8.5f),
                  disabled_text_colour(), on_air);
    f.dl->PopClipRect();
    // The ruler buttons are submitted after the ticks are drawn. The name header comes last.
    handle_scrubbing(f);
    draw_name_header(f);
}

void draw_playhead(TimelineFrame& f) {
    const EditorState& s = f.s;
    const bool out = s.preview.mode == PreviewMode::Out;
    const float t =
            previewing(s) ? s.preview.time : s.playhead; // a playing In moves the playhead with it
    // Flooring and adding 0.5 puts the line on a pixel centre. An Out preview maps through the Out
    // section, everything else through In.
    const float x = std::floor(out ? f.sec.out_x(t) : f.sec.in_x(t)) + 0.5f;
    const ImU32 colour = out ? out_colour() : selection_blue();
    f.dl->PushClipRect(ImVec2(f.area_left, f.view_min.y), f.view_max, true);
    if (s.timeline.snap_guide_x >= 0.0f) draw_dashed_guide(f, s.timeline.snap_guide_x);
    f.dl->AddLine(ImVec2(x, f.view_min.y), ImVec2(x, f.view_max.y), colour, 1.5f);
    const float top = f.view_min.y, bottom = f.rows_top;
    // These five points form a pentagon whose point faces down onto the rows.
    const ImVec2 head[5] = {ImVec2(x - 7.0f, top + 2.0f), ImVec2(x + 7.0f, top + 2.0f),
                            ImVec2(x + 7.0f, bottom - 10.0f), ImVec2(x, bottom - 3.0f),
                            ImVec2(x - 7.0f, bottom - 10.0f)};
    f.dl->AddConvexPolyFilled(head, 5, colour);
    // The timecode bubble shows only while a ruler scrub is held.
    if (s.timeline.drag == TimelineDrag::Scrub) {
        const std::string code = format_timecode(t, s.frames_per_second);
        const ImVec2 size = ImGui::CalcTextSize(code.c_str());
        const ImVec2 a(x + 10.0f, top + 4.0f), b(a.x + size.x + 8.0f, a.y + size.y + 4.0f);
        f.dl->AddRectFilled(a, b, hex_colour(kColourWell, 0.92f));
        f.dl->AddRect(a, b, colour, 0.0f, 0, 1.0f);
        f.dl->AddText(ImVec2(a.x + 4.0f, a.y + 2.0f), text_colour(), code.c_str());
    }
    f.dl->PopClipRect();
}
