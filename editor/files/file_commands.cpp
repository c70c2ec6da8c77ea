#include "files/file_commands.h"

#include "import/psd_import_dialog.h"
#include "shell/editor_state.h"

#include <algorithm>
#include <cctype>

std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lower_extension(const std::string& path) {
    const std::string name = file_name_of(path);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    std::string ext = name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

namespace {

// The file name without its extension ("Promo.hvnt" -> "Promo").
std::string stem_of(const std::string& path) {
    const std::string name = file_name_of(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

void show_error(EditorState& s, const std::string& message, const std::string& details) {
    s.dialogs.error_message = message;
    s.dialogs.error_details = details;
    if (!s.unattended) s.dialogs.error = true;
}

void guard_unsaved(EditorState& s, std::function<void()> action) {
    if (!action) return;
    if (!is_dirty(s)) {
        action();
        return;
    }
    s.dialogs.pending_action = std::move(action);
    s.dialogs.unsaved = true;
}

void settle_unsaved(EditorState& s, int choice) {
    std::function<void()> action = std::move(s.dialogs.pending_action);
    s.dialogs.pending_action = nullptr;
    if (!action) return;
    if (choice == 0) {
        if (!s.path.empty() && save_to_path(s, s.path)) action();
    } else if (choice == 1) {
        action();
    }
}

void open_title(EditorState& s, const std::string& path) {
    TitleDocument* doc = tc_open_title(path.c_str());
    if (!doc) {
        const std::string details = file_name_of(path) + ": " + tc_last_error();
        set_status(s, "Could not open the title", true);
        show_error(s, "Could not open the title", details);
        return;
    }
    replace_document(s, doc, path);
    set_status(s, "Opened " + file_name_of(path), false);
}

void import_image_file(EditorState& s, const std::string& path) {
    if (!s.document) return;
    tc_checkpoint(s.document);
    const int32_t index = tc_import_image(s.document, path.c_str());
    if (index < 0) {
        const std::string details = file_name_of(path) + ": " + tc_last_error();
        tc_drop_checkpoint(s.document); // nothing changed: the title stays exactly as it was
        set_status(s, "Could not import the picture", true);
        show_error(s, "Could not import the picture", details);
        return;
    }
    select_layer_at(s, index);
    set_status(s, "Imported " + file_name_of(path), false);
}

void open_path(EditorState& s, const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".hvnt") {
        guard_unsaved(s, [&s, path] { open_title(s, path); });
    } else if (ext == ".psd" || ext == ".psb") {
        open_psd_dialog(s, path);
    } else {
        import_image_file(s, path);
    }
}

bool save_to_path(EditorState& s, const std::string& requested) {
    if (!s.document) return false;
    std::string path = requested;
    if (lower_extension(path) != ".hvnt") path += ".hvnt";
    tc_set_title_name(s.document, stem_of(path).c_str());
    if (tc_save_title(s.document, path.c_str()) != 0) {
        const std::string details =
            std::string(tc_last_error()) + "\nYour changes are still open here; try another folder with Save As.";
        set_status(s, "Could not save the title", true);
        show_error(s, "Could not save the title", details);
        return false;
    }
    s.path = path;
    // Autosave will drop the autosave file of the saved title here once it exists.
    set_status(s, "Saved " + file_name_of(path), false);
    return true;
}

void drop_files(EditorState& s, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        open_path(s, path);
        const std::string ext = lower_extension(path);
        if (ext == ".hvnt" || ext == ".psd" || ext == ".psb") break;
    }
}

void request_quit(EditorState& s) {
    guard_unsaved(s, [&s] { s.quit = true; });
}
