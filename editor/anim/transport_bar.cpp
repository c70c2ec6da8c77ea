// transport_bar.cpp — the transport row at the top of the Timeline (see transport_bar.h).
#include "anim/transport_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "anim/timeline_layout.h"
#include "state/transport.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

constexpr float kButton = 30.0f;
constexpr float kGap = 4.0f;
constexpr float kZoomStep = 1.4f;
constexpr float kFpsWidth = 74.0f;
constexpr float kFitWidth = 54.0f;

void draw_play_buttons(EditorState& s) {
    // Preview is stopped before the playhead moves to 0, so playback does not carry it away again.
    if (icon_button("##tostart", ICON_TO_START, "Go to the start (Home)", false, kButton)) {
        stop_preview(s);
        set_playhead(s, 0.0f);
    }
    ImGui::SameLine(0.0f, kGap);
    // The state is read once, so the icon, tooltip and highlight all match the state before this
    // frame's click.
    const bool playing = s.preview.playing;
    if (icon_button("##playpause", playing ? ICON_PAUSE : ICON_PLAY,
                    playing ? "Pause (Space)" : "Play from the playhead (Space)", playing, kButton))
        toggle_play_pause(s);
    ImGui::SameLine(0.0f, 10.0f);
    if (text_button("Play In", ICON_PLAY, ImVec2(0, kButton), false, accent())) play_in(s);
    ImGui::SetItemTooltip("Play the title coming on, from the start (P)");
    ImGui::SameLine(0.0f, kGap);
    if (text_button("Play Out", ICON_PLAY_OUT, ImVec2(0, kButton), false, out_colour()))
        play_out(s);
    ImGui::SetItemTooltip("Play the title going off (Shift+P)");
    ImGui::SameLine(0.0f, kGap);
    // Turning the loop on while nothing plays also starts Play In. Turning it off leaves any
    // running preview alone.
    if (icon_button("##loop", ICON_LOOP, "Loop: In, hold, Out, again", s.preview.loop, kButton)) {
        s.preview.loop = !s.preview.loop;
        if (s.preview.loop && !s.preview.playing) play_in(s);
    }
}

// The phase square, "In" or "Out", the time, and "/ " with the In section's length.
void draw_time_display(const EditorState& s, float in_section) {
    const bool out = s.preview.mode == PreviewMode::Out;
    const int fps = s.frames_per_second;
    // A preview shows its own time (a playing In moves the playhead with it anyway).
    const std::string now = format_timecode(previewing(s) ? s.preview.time : s.playhead, fps);
    // The total is the In section's length, not the whole timeline's.
    const std::string total = "/ " + format_timecode(in_section, fps);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float line = ImGui::GetTextLineHeight();
    // The text is centred vertically in the 30 px row.
    const float y = at.y + (kButton - line) * 0.5f;
    // A 6 px square, centred on the text line, is coloured by phase.
    dl->AddRectFilled(ImVec2(at.x, y + (line - 6.0f) * 0.5f),
                      ImVec2(at.x + 6.0f, y + (line + 6.0f) * 0.5f), out ? out_colour() : accent());
    const char* phase = out ? "Out" : "In";
    float x = at.x + 11.0f;
    dl->AddText(ImVec2(x, y), hex_colour(kColourIdle), phase);
    x += ImGui::CalcTextSize(phase).x + 6.0f;
    dl->AddText(ImVec2(x, y), text_colour(), now.c_str());
    x += ImGui::CalcTextSize(now.c_str()).x;
    // Only the In phase shows "/ total".
    if (!out) {
        x += 8.0f;
        dl->AddText(ImVec2(x, y), hex_colour(kColourIdle), total.c_str());
        x += ImGui::CalcTextSize(total.c_str()).x;
    }
    // The Dummy reserves the drawn width. draw_transport_bar reads its right edge through
    // GetItemRectMax.
    ImGui::Dummy(ImVec2(x - at.x, kButton));
}

// This must add the same widths and gaps that draw_right_group lays out (seven kGap in all).
// Changing one without the other misplaces the group.
float right_group_width() {
    return ImGui::CalcTextSize("Snap").x + kGap + kButton + kGap * 3 + kFpsWidth +
           ImGui::CalcTextSize("Zoom").x + kGap + kButton * 2 + kGap * 2 + kFitWidth;
}

void draw_fps_combo(EditorState& s) {
    char label[16];
    // The label shows the current rate even when it is not one of kFrameRates.
    std::snprintf(label, sizeof label, "%d fps", s.frames_per_second);
    ImGui::SetNextItemWidth(kFpsWidth);
    if (ImGui::BeginCombo("##fps", label)) {
        for (int rate : kFrameRates) {
            char item[16];
            std::snprintf(item, sizeof item, "%d fps", rate);
            if (ImGui::Selectable(item, rate == s.frames_per_second)) set_frame_rate(s, rate);
        }
        ImGui::EndCombo();
    }
    ImGui::SetItemTooltip("Frames used for snapping and the timecode");
}

// A grey label on the row, vertically centred on the 30-pixel buttons.
void row_text(const char* text) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(text);
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x, at.y + (kButton - size.y) * 0.5f),
                                        disabled_text_colour(), text);
    ImGui::Dummy(ImVec2(size.x, kButton));
}

void draw_right_group(EditorState& s, float in_section, float out_section, float panel_width) {
    // The row's y is saved so the combo can be lowered to centre and the next items put back on
    // the row.
    const float y = ImGui::GetCursorPosY();
    row_text("Snap");
    ImGui::SameLine(0.0f, kGap);
    if (icon_button("##tlsnap", ICON_KEY_SNAP,
                    "Snap keyframes to frames and to the playhead (hold Alt to move freely)",
                    s.timeline.snap_keys, kButton))
        s.timeline.snap_keys = !s.timeline.snap_keys;
    ImGui::SameLine(0.0f, kGap);
    // The combo's frame is shorter than the 30 px buttons; this centres it on them.
    ImGui::SetCursorPosY(y + (kButton - ImGui::GetFrameHeight()) * 0.5f);
    draw_fps_combo(s);
    ImGui::SameLine(0.0f, kGap * 2);
    ImGui::SetCursorPosY(y);
    row_text("Zoom");
    ImGui::SameLine(0.0f, kGap);
    if (icon_button("##tlzo", ICON_MINUS, "Zoom out (Ctrl + wheel)", false, kButton))
        zoom_timeline_at_playhead(s, s.timeline.zoom / kZoomStep);
    ImGui::SameLine(0.0f, kGap);
    if (icon_button("##tlzi", ICON_PLUS, "Zoom in (Ctrl + wheel)", false, kButton))
        zoom_timeline_at_playhead(s, s.timeline.zoom * kZoomStep);
    ImGui::SameLine(0.0f, kGap);
    if (text_button("Fit", -1, ImVec2(kFitWidth, kButton)))
        fit_timeline(s, panel_width, in_section, out_section);
}

} // namespace

void set_frame_rate(EditorState& s, int frame_rate) {
    s.frames_per_second = frame_rate;
    set_playhead(s, s.playhead);
}

void zoom_timeline_at_playhead(EditorState& s, float zoom) {
    TimelineState& t = s.timeline;
    t.zoom = std::clamp(zoom, kTimelineMinZoom, kTimelineMaxZoom);
    // Anchoring in the In section at the playhead makes glide_zoom keep the playhead's screen x
    // while the zoom glides.
    t.zoom_anchor_out = false;
    t.zoom_anchor_time = s.playhead;
}

void fit_timeline(EditorState& s, float panel_width, float in_section, float out_section) {
    // Usable width is the panel less the name column (at least 200), minus a 70 px margin. For
    // example, a panel 300 px wider than the name column gives 230; sections totalling 2.3 s then
    // get 100 px per second.
    const float usable = std::max(panel_width - kTimelineNameWidth, 200.0f) - 70.0f;
    // Totals under 1 s are treated as 1 s, so the division never uses zero.
    zoom_timeline_at_playhead(s, usable / std::max(in_section + out_section, 1.0f));
    // A pending target of 0 glides the scroll back to the start.
    s.timeline.pending_scroll = 0.0f;
}

void draw_transport_bar(EditorState& s, float in_section, float out_section) {
    // The panel width is read before any widget is placed on the row.
    const float panel_width = ImGui::GetContentRegionAvail().x;
    const float left = ImGui::GetCursorPosX();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kGap, ImGui::GetStyle().ItemSpacing.y));
    draw_play_buttons(s);
    ImGui::SameLine(0.0f, 16.0f);
    draw_time_display(s, in_section);
    // This is the time display's right edge, converted to window-local x to match SameLine.
    const float time_end = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
    // The right group sits flush right but is pushed right, past the panel edge if need be, so it
    // never overlaps the time display.
    const float right = std::max(left + panel_width - right_group_width(), time_end + 16.0f);
    ImGui::SameLine(right);
    draw_right_group(s, in_section, out_section, panel_width);
    ImGui::PopStyleVar();
}
