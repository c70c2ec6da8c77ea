// file_commands.cpp — the file commands (see file_commands.h).
//
// [SECTION] Path text
// [SECTION] Errors and the unsaved-changes guard
// [SECTION] Asking for a path
// [SECTION] Opening and importing
// [SECTION] Saving
// [SECTION] Dropped files and quitting
#include "files/file_commands.h"

#include "files/autosave.h"
#include "files/file_dialogs.h"
#include "files/ograf_command.h"
#include "files/png_export.h"
#include "files/recent_list.h"
#include "state/editor_state.h"
#include "utf.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// [SECTION] Path text

std::string file_name_of(const std::string& path) {
    // Both separators count, so a mixed path such as "C:\a/b.hvnt" gives "b.hvnt", and a path that
    // ends in a separator gives "".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string file_stem_of(const std::string& path) {
    const std::string name = file_name_of(path);
    const size_t dot = name.find_last_of('.');
    // A dot at position 0 is not an extension, so ".hidden" stays whole; only the last dot counts,
    // so "a.b.hvnt" gives "a.b".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string lower_extension(const std::string& path) {
    const std::string name = file_name_of(path);
    const size_t dot = name.find_last_of('.');
    // This follows the same rules as file_stem_of, so a name that is only ".hvnt" has no
    // extension; ".PNG" comes back as ".png" for the comparisons in open_path, title_file_path and
    // drop_files.
    if (dot == std::string::npos || dot == 0) return std::string();
    return hv::ascii_lower(std::string_view(name).substr(dot));
}

namespace {

// The folder a path lies in, made absolute; "" for an empty path.
std::string folder_of(const std::string& path) {
    if (path.empty()) return std::string();
    std::error_code ec;
    // A relative path is resolved against the current directory; on an error the folder is "",
    // which leaves the start folder to the dialog program.
    const fs::path full = fs::absolute(path, ec);
    return ec ? std::string() : full.parent_path().string();
}

// The current file's name without extension, or "Untitled", followed by extension.
std::string proposed_name(const EditorState& s, const char* extension) {
    // For example, the path "/t/Promo.hvnt" with ".png" proposes "Promo.png".
    return (s.path.empty() ? std::string("Untitled") : file_stem_of(s.path)) + extension;
}

} // namespace

// [SECTION] Errors and the unsaved-changes guard

void show_error(EditorState& s, const std::string& message, const std::string& details) {
    s.dialogs.error_message = message;
    s.dialogs.error_details = details;
    // In attended runs only the dialog flag is raised; in unattended runs nothing waits for an
    // answer, so the text goes to standard error.
    if (!s.unattended) {
        s.dialogs.error = true;
        return;
    }
    std::fprintf(stderr, "%s: %s\n", message.c_str(),
                 details.empty() ? "No details." : details.c_str());
}

void guard_unsaved(EditorState& s, std::function<void()> action) {
    // An empty action would leave the Unsaved changes dialog with nothing to run, so it is
    // ignored.
    if (!action) return;
    if (!is_dirty(s)) {
        action();
        return;
    }
    // One slot only: guarding a second action while the dialog is up replaces the first.
    s.dialogs.pending_action = std::move(action);
    s.dialogs.unsaved = true;
}

void settle_unsaved(EditorState& s, int choice) {
    // A moved-from std::function is not guaranteed empty, so the slot is cleared explicitly; this
    // happens before anything runs, so an action that guards again keeps its new pending action.
    std::function<void()> action = std::move(s.dialogs.pending_action);
    s.dialogs.pending_action = nullptr;
    if (!action) return;
    if (choice == 1) {
        action();
        return;
    }
    // Cancel (2) and any unknown choice drop the action without running it.
    if (choice != 0) return;
    if (!s.path.empty()) {
        // save_to_path reports its own failure; the action then does not run.
        if (save_to_path(s, s.path)) action();
        return;
    }
    if (!external_dialog_available(s)) {
        choose_file(s, FileAction::SaveTitleAs); // the path prompt: the action is dropped
        return;
    }
    // A dialog program answers in a later frame: the action waits for that save.
    ask_for_path(s, file_action_request(s, FileAction::SaveTitleAs),
                 [&s, action](const std::string& path) {
                     // The action runs only when this save succeeded and left the title clean; s
                     // is captured by reference and must outlive the dialog.
                     if (save_to_path(s, path) && !is_dirty(s)) action();
                 });
}

// [SECTION] Asking for a path

PathRequest file_action_request(const EditorState& s, FileAction action) {
    PathRequest r;
    // Each case below assigns r whole from a braced list; r.folder is read into that list before
    // the assignment replaces it.
    r.folder = folder_of(s.path);
    switch (action) {
    case FileAction::Open:
        r = {PathKind::OpenFile,
             "Open",
             "Titles, Photoshop and images",
             "*.hvnt;*.psd;*.psb;*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.gif",
             "",
             r.folder,
             ""};
        break;
    case FileAction::SaveTitleAs:
        r = {PathKind::SaveFile, "Save Title As",          "Halvorn Title", "*.hvnt", "hvnt",
             r.folder,           proposed_name(s, ".hvnt")};
        break;
    case FileAction::ImportImage:
        r = {PathKind::OpenFile,
             "Import Image",
             "Images",
             "*.png;*.jpg;*.jpeg;*.bmp;*.tga;*.gif",
             "",
             r.folder,
             ""};
        break;
    case FileAction::ImportPhotoshop:
        r = {PathKind::OpenFile,
             "Import Photoshop File",
             "Photoshop files",
             "*.psd;*.psb",
             "",
             r.folder,
             ""};
        break;
    case FileAction::ExportPng:
        r = {PathKind::SaveFile,
             "Export PNG",
             "PNG image",
             "*.png",
             "png",
             s.png_export.path.empty() ? r.folder : folder_of(s.png_export.path),
             proposed_name(s, ".png")};
        break;
    case FileAction::ExportOgraf:
        // A folder request has an empty filter_name, so no filter is offered.
        r = {PathKind::Folder, "Export OGraf", "", "", "", r.folder, ""};
        break;
    }
    return r;
}

void choose_file(EditorState& s, FileAction action) {
    // The action travels with the request and runs only once a path arrives, possibly in a later
    // frame.
    ask_for_path(s, file_action_request(s, action),
                 [&s, action](const std::string& path) { perform_file_action(s, action, path); });
}

void perform_file_action(EditorState& s, FileAction action, const std::string& path) {
    switch (action) {
    case FileAction::Open: open_path(s, path); break;
    case FileAction::SaveTitleAs: save_to_path(s, path); break;
    case FileAction::ImportImage: import_image_file(s, path); break;
    case FileAction::ImportPhotoshop: open_psd_file(s, path); break;
    case FileAction::ExportPng: request_png_export(s, path); break;
    case FileAction::ExportOgraf: export_ograf_folder(s, path); break;
    }
}

// [SECTION] Opening and importing

void install_title(EditorState& s, TitleDocument* doc, const std::string& path) {
    // The autosave is removed only when replace_document changed document_serial, that is, when a
    // document was actually installed.
    const uint64_t serial = s.document_serial;
    replace_document(s, doc, path);
    if (s.document_serial != serial) remove_autosave(s);
}

namespace {

// What the user can do about a title that did not open, by the kind of failure; "" when the
// core's text says all there is.
std::string open_failed_advice(int32_t code) {
    // Codes outside these three give "", and the details then hold only the file name and the
    // core's text.
    switch (code) {
    case TC_ERROR_NEWER_VERSION:
        return "Update Halvorn Title Designer to open titles saved by its newer versions.";
    case TC_ERROR_DAMAGED:
        return "The file is damaged or is not a Halvorn title. Open an earlier copy of it if "
               "there is one.";
    case TC_ERROR_TOO_LARGE:
        return "Halvorn Title Designer opens titles of at most 10,000 layers and 4 GB. Split the "
               "title into smaller ones in the program that wrote it.";
    default: return {};
    }
}

} // namespace

bool open_title(EditorState& s, const std::string& path) {
    TitleDocument* doc = tc_open_title(path.c_str());
    if (!doc) {
        // The details read, for example, "Promo.hvnt: <core error>", then a blank line and the
        // advice when there is one.
        std::string details = file_name_of(path) + ": " + tc_last_error();
        if (const std::string advice = open_failed_advice(tc_last_error_code()); !advice.empty())
            details += "\n\n" + advice;
        set_status(s, "Could not open the title", true);
        show_error(s, "Could not open the title", details);
        return false;
    }
    install_title(s, doc, path);
    // Unattended runs leave the recent list untouched.
    if (!s.unattended) add_recent(path);
    set_status(s, "Opened " + file_name_of(path), false);
    return true;
}

void open_recent(EditorState& s, const std::string& path) {
    std::error_code ec;
    // An error while checking counts as not found, so the entry is removed as well.
    if (fs::exists(path, ec)) {
        guard_unsaved(s, [&s, path] { open_title(s, path); });
        return;
    }
    remove_recent(path);
    set_status(s, "Title not found", true);
    show_error(s, "Title not found",
               file_name_of(path) + " is no longer at\n" + path +
                       "\nIt was removed from the recent list.");
}

bool import_image_file(EditorState& s, const std::string& path) {
    if (!s.document) return false;
    // The checkpoint comes before the import, so a successful import is a single undo step.
    tc_checkpoint(s.document);
    // A negative index is failure; otherwise it is the new layer's index, which is selected below.
    const int32_t index = tc_import_image(s.document, path.c_str());
    if (index < 0) {
        const std::string details = file_name_of(path) + ": " + tc_last_error();
        // Cannot fail (the checkpoint was just taken): the title stays exactly as it was.
        tc_drop_checkpoint(s.document);
        set_status(s, "Could not import the picture", true);
        show_error(s, "Could not import the picture", details);
        return false;
    }
    select_layer_at(s, index);
    set_status(s, "Imported " + file_name_of(path), false);
    return true;
}

bool open_path(EditorState& s, const std::string& path) {
    const std::string ext = lower_extension(path);
    // Photoshop is checked first; every other extension except ".hvnt", and a name with none, is
    // imported as a picture.
    if (ext == ".psd" || ext == ".psb") return open_psd_file(s, path);
    if (ext != ".hvnt") return import_image_file(s, path);
    // A clean title opens now and its result is returned; a dirty one waits for the dialog, so
    // true is returned before anything is opened.
    if (!is_dirty(s)) return open_title(s, path);
    guard_unsaved(s, [&s, path] { open_title(s, path); });
    return true;
}

// [SECTION] Saving

void save_command(EditorState& s, bool save_as) {
    // A title that was never saved has no path, so plain Save turns into Save As.
    if (save_as || s.path.empty()) {
        choose_file(s, FileAction::SaveTitleAs);
        return;
    }
    save_to_path(s, s.path);
}

std::string title_file_path(const std::string& requested) {
    // For example, "Promo" becomes "Promo.hvnt", "Promo.HVNT" stays, and "Promo.png" becomes
    // "Promo.png.hvnt".
    return lower_extension(requested) == ".hvnt" ? requested : requested + ".hvnt";
}

void report_save_failure(EditorState& s) {
    const std::string details =
            std::string(tc_last_error()) +
            "\nYour changes are still open here; try another folder with Save As.";
    set_status(s, "Could not save the title", true);
    show_error(s, "Could not save the title", details);
}

bool save_to_path(EditorState& s, const std::string& requested) {
    if (!s.document) return false;
    const std::string path = title_file_path(requested);
    // The name is set before writing, so the saved title carries the file's stem, "Promo" for
    // "Promo.hvnt".
    tc_set_title_name(s.document, file_stem_of(path).c_str());
    if (tc_save_title(s.document, path.c_str()) != 0) {
        report_save_failure(s);
        return false;
    }
    // The title's path changes only after a successful write.
    s.path = path;
    remove_autosave(s);
    if (!s.unattended) add_recent(path);
    set_status(s, "Saved " + file_name_of(path), false);
    return true;
}

// [SECTION] Dropped files and quitting

void drop_files(EditorState& s, const std::vector<std::string>& paths) {
    // open_path runs before the extension check, so a title or Photoshop file is itself opened (or
    // guarded) and only the paths after it are ignored.
    for (const std::string& path : paths) {
        open_path(s, path);
        const std::string ext = lower_extension(path);
        if (ext == ".hvnt" || ext == ".psd" || ext == ".psb") break;
    }
}

void request_quit(EditorState& s) {
    // When the title is clean the flag is set at once; otherwise it is set after Save succeeds or
    // Don't save is chosen.
    guard_unsaved(s, [&s] { s.quit = true; });
}
