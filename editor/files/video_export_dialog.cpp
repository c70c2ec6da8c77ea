// video_export_dialog.cpp — File > Export Video...: the form and the progress.
#include "files/video_export_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "files/file_commands.h"
#include "files/modal_dialogs.h"
#include "gl/gl_helpers.h"
#include "imgui.h"
#include "state/editor_state.h"
#include "ui/widgets.h"

// extension is what path_for_video_format recognises and appends; "/" makes the path name a
// folder. Only the QuickTime Animation entry sets a codec; an empty codec leaves the format to the
// file name.
const VideoFormatChoice kVideoFormats[kVideoFormatCount] = {
        {"ProRes 4444 with alpha (.mov)", ".mov", ""},
        {"QuickTime Animation, lossless (.mov)", ".mov", "qtrle"},
        {"VP9 with alpha (.webm)", ".webm", ""},
        {"H.264 on black (.mp4)", ".mp4", ""},
        {"PNG sequence with alpha (folder)", "/", ""},
};

namespace {

constexpr const char* kDialogTitle = "Export Video";

// snprintf cuts a path longer than the form's fixed buffer and terminates it, so the buffer is not
// overrun.
void set_path(VideoDialogState& d, const std::string& path) {
    std::snprintf(d.path, sizeof d.path, "%s", path.c_str());
}

} // namespace

std::string path_for_video_format(const std::string& path, int format) {
    namespace fs = std::filesystem;
    // Trailing slashes go first so a folder path can change back: "shots/title/" with format 0
    // becomes "shots/title", whose empty extension is unknown, giving "shots/title.mov".
    std::string base = path;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const fs::path p(base);
    const std::string ext = p.extension().string();
    const bool known = std::any_of(std::begin(kVideoFormats), std::end(kVideoFormats),
                                   [&](const VideoFormatChoice& f) { return ext == f.extension; });
    // Only one of the table's own extensions is replaced: "clip.mov" at format 3 gives "clip.mp4",
    // but "clip.txt" gives "clip.txt.mov" at format 0.
    if (known) base.resize(base.size() - ext.size());
    return base + kVideoFormats[std::clamp(format, 0, kVideoFormatCount - 1)].extension;
}

void choose_video_format(EditorState& s, int format) {
    VideoDialogState& d = s.video_dialog;
    // The clamp happens before the path uses the index, so form_fields can index kVideoFormats
    // with d.format directly.
    d.format = std::clamp(format, 0, kVideoFormatCount - 1);
    set_path(d, path_for_video_format(d.path, d.format));
}

void open_video_export_dialog(EditorState& s) {
    VideoDialogState& d = s.video_dialog;
    d.open_request = true;
    d.error.clear();
    // A finished job is dropped because draw_video_export_dialog closes at once while one is held
    // but not running. A running job is kept so the dialog shows its progress.
    if (!video_export_progress(s).running) s.video_export.reset(); // the last one's end is told

    // A path already in the form is kept across openings. For a title at /docs/intro.t the default
    // is /docs/intro.mov at format 0. An unsaved title with HOME unset or empty gets ./title.mov.
    if (d.path[0]) return;
    namespace fs = std::filesystem;
    const char* home = std::getenv("HOME");
    const fs::path folder =
            !s.path.empty() ? fs::path(s.path).parent_path() : fs::path(home && *home ? home : ".");
    const std::string stem = !s.path.empty() ? fs::path(s.path).stem().string() : "title";
    set_path(d, path_for_video_format((folder / stem).string(), d.format));
}

VideoExportOptions video_dialog_options(const EditorState& s) {
    const VideoDialogState& d = s.video_dialog;
    VideoExportOptions o;
    o.path = d.path;
    o.codec = kVideoFormats[std::clamp(d.format, 0, kVideoFormatCount - 1)].codec;
    o.hold = d.hold;
    // Range 0 and 1 are the first two radio buttons; any other value exports the whole title.
    o.phase = d.range == 0 ? VideoPhase::In : d.range == 1 ? VideoPhase::Out : VideoPhase::All;
    o.fps = s.frames_per_second;
    // With the title's own size, width and height stay 0, which start_video_export reads as the
    // title's size.
    if (!d.title_size) {
        o.width = d.width;
        o.height = d.height;
    }
    return o;
}

bool confirm_video_dialog(EditorState& s, int max_side) {
    std::string note;
    VideoDialogState& d = s.video_dialog;
    // The reason goes straight into d.error, which form_fields shows under the fields. The note,
    // present when the size was adjusted, goes to the status line.
    if (!start_video_export(s, video_dialog_options(s), max_side, d.error, note)) return false;
    d.error.clear();
    if (!note.empty()) set_status(s, note, false);
    return true;
}

std::string time_left_text(double seconds) {
    // The negated test also rejects NaN, not only the negative "not known" value.
    if (!(seconds >= 0.0)) return std::string();
    // Rounds up: 64.2 s gives "1 m 05 s left", 59.5 s gives "1 m 00 s left", and 12 s gives "12 s
    // left".
    const long long whole = std::llround(std::ceil(seconds));
    char text[48];
    if (whole >= 60)
        std::snprintf(text, sizeof text, "%lld m %02lld s left", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld s left", whole);
    return text;
}

namespace {

void form_fields(EditorState& s) {
    VideoDialogState& d = s.video_dialog;
    ImGui::SetNextItemWidth(360.0f);
    if (ImGui::BeginCombo("Format", kVideoFormats[d.format].label)) {
        for (int i = 0; i < kVideoFormatCount; ++i)
            if (ImGui::Selectable(kVideoFormats[i].label, i == d.format)) choose_video_format(s, i);
        ImGui::EndCombo();
    }
    ImGui::SetNextItemWidth(360.0f);
    ImGui::InputText("File", d.path, sizeof d.path);
    ImGui::SetNextItemWidth(120.0f);
    ImGui::InputFloat("Hold (seconds)", &d.hold, 0.5f, 1.0f, "%.2f");
    // The clamps run each frame after the fields, so typed values outside the limits snap back
    // before video_dialog_options reads them; the size clamps apply only while the fields are
    // shown.
    d.hold = std::clamp(d.hold, 0.0f, 36000.0f);
    ImGui::TextUnformatted("Range");
    ImGui::SameLine();
    ImGui::RadioButton("In and hold", &d.range, 0);
    ImGui::SameLine();
    ImGui::RadioButton("Hold and Out", &d.range, 1);
    ImGui::SameLine();
    ImGui::RadioButton("In, hold and Out", &d.range, 2);
    ImGui::Checkbox("The title's own size", &d.title_size);
    if (!d.title_size) {
        ImGui::SetNextItemWidth(120.0f);
        ImGui::InputInt("W", &d.width, 0);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(120.0f);
        ImGui::InputInt("H", &d.height, 0);
        d.width = std::clamp(d.width, 16, 16384);
        d.height = std::clamp(d.height, 16, 16384);
    }
    const VideoExportOptions o = video_dialog_options(s);
    // The count uses the same VideoTiming as the export: In 1.5 s, Out 1 s, hold 3 and All at 30
    // frames a second give round(5.5 × 30) = 165 frames.
    const VideoTiming t{tc_animation_length(s.document, 0), tc_animation_length(s.document, 1),
                        o.hold, o.phase, o.fps};
    ImGui::TextDisabled("%lld frames at %d frames a second",
                        static_cast<long long>(t.frame_count()), o.fps);
    if (!d.error.empty()) modal_text(d.error.c_str(), 400.0f);
}

void form(EditorState& s) {
    modal_heading("Export Video");
    form_fields(s);
    const DialogButton buttons[] = {{"Export", true}, {"Cancel"}};
    const int choice = modal_footer(s, buttons, 2, 0, 1);
    if (choice == 1) ImGui::CloseCurrentPopup();
    // max_texture_side is 0 while the GL table is unloaded, which skips the size check. On failure
    // the form stays open with the reason; on success the next draw shows the progress.
    if (choice == 0) confirm_video_dialog(s, max_texture_side());
}

void progress(EditorState& s, const VideoExportProgress& p) {
    modal_heading("Exporting video");
    modal_text(s.video_dialog.path, 400.0f);
    // The share is 0 until the total is known, which also avoids dividing by zero.
    const float share = p.total > 0 ? float(p.written) / float(p.total) : 0.0f;
    char text[64];
    std::snprintf(text, sizeof text, "frame %lld of %lld", static_cast<long long>(p.written),
                  static_cast<long long>(p.total));
    ImGui::ProgressBar(share, ImVec2(400.0f, 0.0f), text);
    ImGui::TextDisabled("%s", time_left_text(p.seconds_left).c_str());
    const DialogButton buttons[] = {{"Cancel"}};
    if (modal_footer(s, buttons, 1, -1, 0) == 0) cancel_video_export(s);
    s.redraw.continuous = true; // the frames are made between editor frames
}

} // namespace

void draw_video_export_dialog(EditorState& s) {
    VideoDialogState& d = s.video_dialog;
    // open_request is consumed the same frame, so OpenPopup runs once per request.
    if (d.open_request) ImGui::OpenPopup(kDialogTitle);
    d.open_request = false;
    bool closed = false;
    const VideoExportProgress p = video_export_progress(s);
    if (!modal_window(kDialogTitle, &closed, ImVec2(0, 0), 440.0f)) {
        // The dialog went away under the export it showed (a command line export has none).
        if (p.running && d.showing_progress) cancel_video_export(s);
        d.showing_progress = false;
        return;
    }
    // Closing the window stops a running export, so a dismissed dialog never leaves an unseen job
    // behind.
    if (closed && p.running) cancel_video_export(s);
    // showing_progress remembers that this dialog showed a running export, so its disappearing
    // cancels only an export it was showing.
    d.showing_progress = p.running && !closed;
    if (d.showing_progress)
        progress(s, p);
    else if (s.video_export && !closed) // it ended: the status line (or error dialog) says how
        ImGui::CloseCurrentPopup();
    else
        form(s);
    // The close takes effect after this frame's contents, and EndPopup pairs with the modal_window
    // that returned true.
    if (closed) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}
