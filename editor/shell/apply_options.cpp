/*
 * Applies the parsed command line to an editor state that has just started. apply_run_options runs
 * each option's step in a fixed order. open_files opens the positional files and collects the ones
 * that failed. open_named_dialog only raises dialog flags, which the dialogs draw later; the
 * "error" and "recover" names first fill in sample text or a sample recovery path. The failed list
 * goes back to the caller, which decides what an export run may still write.
 */
#include "shell/apply_options.h"

#include "files/app_paths.h"
#include "files/file_commands.h"
#include "files/video_export_dialog.h"
#include "import/psd_import_dialog.h"
#include "panels/live_fields.h"
#include "panels/starters.h"
#include "shell/demo_title.h"
#include "state/editor_state.h"
#include "shell/run_options.h"

#include <cstring>
#include <filesystem>

namespace {

// A tail longer than text gives false before compare could read out of range. The match is
// case-sensitive, so "x.PSD" does not end with ".psd".
bool ends_with(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// Every file is opened by its kind; with --import-psd a Photoshop file (lower-case extension
// only: an upper-case one goes to open_path and its dialog) is imported layer by layer without
// the dialog, with text layers and the file's canvas size. Returns the files that failed.
std::vector<std::string> open_files(EditorState& s, const RunOptions& o) {
    std::vector<std::string> failed;
    for (const std::string& file : o.files) {
        // import_psd_all_layers reports failure with a negative result and open_path with false;
        // both become one flag. When --import-psd is off, even .psd files go through open_path.
        const bool opened =
                o.import_psd && (ends_with(file, ".psd") || ends_with(file, ".psb"))
                        ? import_psd_all_layers(s, file, PSD_IMPORT_TEXT | PSD_IMPORT_SET_SIZE) >= 0
                        : open_path(s, file);
        // Every file is attempted even after one fails, so the list names all the failures, in
        // command-line order.
        if (!opened) failed.push_back(file);
    }
    return failed;
}

// Replaces the Timeline's expanded list with the id of each object title_info counts, which
// expands every track. When title_info fails, the old list stays as it was. An index that
// tc_get_object rejects (any non-zero result) is skipped instead of stopping the loop.
void expand_all_tracks(EditorState& s) {
    TitleInfo info{};
    if (!title_info(s, info)) return;
    s.timeline.expanded_layers.clear();
    for (uint32_t i = 0; i < info.objectCount; ++i) {
        ObjectRecord r;
        if (tc_get_object(s.document, static_cast<int32_t>(i), &r) == 0)
            s.timeline.expanded_layers.push_back(r.id);
    }
}

} // namespace

// A null name does nothing. Names are matched exactly and case-sensitively, so "About" is ignored.
// "video" opens the video export dialog through its own function instead of a flag.
void open_named_dialog(EditorState& s, const char* name) {
    if (!name) return;
    DialogState& d = s.dialogs;
    if (std::strcmp(name, "unsaved") == 0) {
        d.unsaved = true;
    } else if (std::strcmp(name, "new") == 0) {
        d.new_title = true;
    } else if (std::strcmp(name, "about") == 0) {
        d.about = true;
    } else if (std::strcmp(name, "keys") == 0) {
        d.shortcuts = true;
    } else if (std::strcmp(name, "error") == 0) {
        // The message and details are filled in before the flag is raised, so the dialog has fixed
        // sample text to show on its first frame.
        d.error_message = "Could not save the title";
        d.error_details =
                "cannot write 'D:/Titles/Lower third.hvnt': Access is denied. (os error 5)";
        d.error = true;
    } else if (std::strcmp(name, "video") == 0) {
        open_video_export_dialog(s);
    } else if (std::strcmp(name, "recover") == 0) {
        const std::filesystem::path recovery =
                std::filesystem::path(settings_folder()) / "recovery";
        // The candidate is a fixed file name in the settings folder's "recovery" subfolder. No
        // file is checked or created here.
        s.autosave.recovery_candidate =
                (recovery / "autosave-test.hvnt").string(); // need not exist
        d.recover = true;
    }
}

std::vector<std::string> apply_run_options(EditorState& s, const RunOptions& o) {
    // The order matters: selecting, test text, track expansion and the playhead all act on the
    // document that the demo, the starter and the opened files have built.
    if (o.demo) add_demo_title(s.document);
    if (o.starter >= 0) create_new_title(s, o.new_width, o.new_height, o.starter);
    std::vector<std::string> failed = open_files(s, o);
    if (o.select_index >= 0) select_layer_at(s, o.select_index);
    if (o.test_text >= 0) {
        s.live.test_text_on = true;
        // A test_text of 1 picks the short texts; any other non-negative value picks the long
        // ones.
        make_test_texts(s, o.test_text == 1 ? TEST_TEXT_SHORT : TEST_TEXT_LONG);
    }
    if (o.animate_tab) s.inspector.request_animate_tab = true;
    if (!o.dialog_name.empty()) open_named_dialog(s, o.dialog_name.c_str());
    if (o.show_tracks) expand_all_tracks(s);
    if (o.edit_time >= 0.0f) set_playhead(s, o.edit_time);
    // A preview_direction of 1 shows the Out phase, 2 leaves the export settings untouched, and
    // any other value (for example 0) shows the In phase at preview_time.
    if (!o.export_png.empty() &&
        o.preview_direction != 2) { // the export shows one frame of the In or Out
        s.png_export.phase = o.preview_direction == 1 ? TC_PHASE_OUT : TC_PHASE_IN;
        s.png_export.time = o.preview_time;
    }
    return failed;
}
