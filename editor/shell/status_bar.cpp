// status_bar.cpp — the one-line status bar: title size, layer count and selection, the status
// message for 12 seconds, a picture import's progress, and the mouse position and zoom at the
// right.
#include "shell/frame.h"

#include "files/picture_import.h"
#include "state/transport.h"
#include "ui/widgets.h"
#include "state/editor_state.h"
#include "shell/frame_pacing.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

namespace {

// How long a status message stays up after set_status stamps status_time. status_message_visible
// measures against it, and draw_message asks for a frame at the moment it runs out.
constexpr double kStatusSeconds = 12.0;

// Shows the title size, then the layer count with "s" unless it is exactly 1. The selection count
// follows only when something is selected. title_info zeroes its output when the document can't be
// read, so the size then shows as 0 by 0.
void draw_title_summary(const EditorState& s) {
    TitleInfo info{};
    title_info(s, info);
    ImGui::Text("%u \xC3\x97 %u", info.width, info.height);
    ImGui::SameLine(0.0f, 16.0f);
    // Left empty, the line ends after the layer count; snprintf truncates anything past 48 bytes.
    char selected[48] = "";
    if (!s.selection.empty())
        std::snprintf(selected, sizeof selected, "  \xC2\xB7  %zu selected", s.selection.size());
    ImGui::Text("%d layer%s%s", layer_count(s), layer_count(s) == 1 ? "" : "s", selected);
}

// The transport's time: the preview's phase and time while previewing, else the playhead, with
// a square in the phase colour (the playhead's blue while editing).
void draw_transport_time(const EditorState& s) {
    ImGui::SameLine(0.0f, 16.0f);
    // Out is tested before previewing(s), so the Out mode always wins the label and the out
    // colour.
    const bool out = s.preview.mode == PreviewMode::Out;
    const char* what = out ? "Out" : previewing(s) ? "In" : "Playhead";
    const ImU32 mark = out ? out_colour() : previewing(s) ? accent() : selection_blue();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Centres the 6-pixel square on the text line. With FramePadding.y 3 and a 16-pixel line, the
    // square spans 8 to 14 below the cursor, around the text's centre at 11.
    const float y =
            at.y + ImGui::GetStyle().FramePadding.y + (ImGui::GetTextLineHeight() - 6.0f) * 0.5f;
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, y), ImVec2(at.x + 6.0f, y + 6.0f), mark);
    // The draw-list square takes no layout space; this Dummy reserves its width so the next
    // SameLine lands after it.
    ImGui::Dummy(ImVec2(6.0f, ImGui::GetTextLineHeight()));
    ImGui::SameLine(0.0f, 5.0f);
    ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(hex_colour(kColourIdle)), "%s", what);
    ImGui::SameLine(0.0f, 5.0f);
    ImGui::TextUnformatted(
            format_timecode(out || previewing(s) ? s.preview.time : s.playhead, s.frames_per_second)
                    .c_str());
}

void draw_message(EditorState& s) {
    // An empty message, or one older than kStatusSeconds, draws nothing and asks for no frame.
    if (!status_message_visible(s, ImGui::GetTime())) return;
    request_redraw_at(s, s.status_time + kStatusSeconds); // an idle editor still hides it on time
    ImGui::SameLine(0.0f, 24.0f);
    // An error colours both the mark and the text with the out colour; otherwise the mark is the
    // accent and the text the idle colour.
    const ImU32 mark = s.status_is_error ? out_colour() : accent();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The line's text sits frame-padding low (AlignTextToFramePadding); centre the mark on it.
    const float y =
            at.y + ImGui::GetStyle().FramePadding.y + (ImGui::GetTextLineHeight() - 6.0f) * 0.5f;
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, y), ImVec2(at.x + 6.0f, y + 6.0f), mark);
    ImGui::Dummy(ImVec2(6.0f, ImGui::GetTextLineHeight()));
    ImGui::SameLine(0.0f, 4.0f);
    ImGui::PushStyleColor(ImGuiCol_Text,
                          s.status_is_error ? out_colour() : hex_colour(kColourIdle));
    ImGui::TextUnformatted(s.status_text.c_str());
    ImGui::PopStyleColor();
}

void draw_position_and_zoom(const EditorState& s) {
    char text[96];
    // Zoom 0.5 shows as 50%. lround rounds halves away from zero.
    const int zoom = static_cast<int>(std::lround(s.view.zoom * 100.0f));
    // Coordinates appear only while the mouse is over the canvas. floor makes -0.5 read as -1
    // rather than 0.
    if (s.canvas.hovered) {
        std::snprintf(text, sizeof text, "X %d   Y %d     %d%%",
                      static_cast<int>(std::floor(s.canvas.mouse_in_title[0])),
                      static_cast<int>(std::floor(s.canvas.mouse_in_title[1])), zoom);
    } else {
        std::snprintf(text, sizeof text, "%d%%", zoom);
    }
    // Right-aligns the text 14 pixels from the edge. In a 1200-pixel window, a 60-pixel text
    // starts at x 1140 - 14 = 1126.
    ImGui::SameLine(ImGui::GetWindowWidth() - 14.0f - ImGui::CalcTextSize(text).x);
    ImGui::TextUnformatted(text);
}

} // namespace

// Both parts must hold. A message set at 100.0 shows until 111.99… and is hidden from 112.0 on.
bool status_message_visible(const EditorState& s, double now) {
    return !s.status_text.empty() && now - s.status_time < kStatusSeconds;
}

// Pins a full-width window of status_bar_height to the bottom of the main viewport's work area.
void draw_status_bar(EditorState& s) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const float height = status_bar_height();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x, vp->WorkPos.y + vp->WorkSize.y - height));
    ImGui::SetNextWindowSize(ImVec2(vp->WorkSize.x, height));
    ImGui::SetNextWindowViewport(vp->ID);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 3));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoDocking;
    ImGui::Begin("##Status", nullptr, flags);
    // Lowers the text by the frame padding, which is why the squares' y adds FramePadding.y.
    ImGui::AlignTextToFramePadding();
    draw_title_summary(s);
    draw_transport_time(s);
    draw_message(s);
    // The call order is the left-to-right order of the items on the line.
    draw_picture_import_progress(s);
    draw_position_and_zoom(s);
    ImGui::End();
    // The pops match the pushes (one colour, three style vars) and come after End.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}
