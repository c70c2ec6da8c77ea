#include "files/library.h"

#include "files/app_paths.h"
#include "files/file_commands.h"
#include "files/file_dialogs.h"
#include "live_field_rules.h"
#include "state/editor_state.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The names of a folder, absolute and normalised as far as the folders exist, without an empty
// name for a trailing separator.
std::vector<std::string> folder_names(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) p = fs::absolute(folder, ec).lexically_normal();
    std::vector<std::string> names;
    for (const fs::path& name : p)
        if (!name.empty()) names.push_back(name.native());
    return names;
}

std::string proposed_library_name(const EditorState& s) {
    return (s.path.empty() ? std::string("Untitled") : file_stem_of(s.path)) + ".hvnt";
}

// Writes a copy of the title into the library: the title keeps its own file, path and unsaved
// changes, so Save, the recent list and the next dialogs still start from its own folder.
void save_library_copy(EditorState& s, const std::string& requested) {
    const std::string path = title_file_path(requested);
    if (tc_save_copy(s.document, path.c_str()) != 0) {
        report_save_failure(s);
        return;
    }
    set_status(s,
               "Saved to Halvorn: " + file_name_of(path) + " is in Graphics, under your templates",
               false);
}

// The save dialog of the library, starting in it with the title's name proposed.
void ask_where_in_library(EditorState& s, const std::string& library) {
    const std::string proposed = proposed_library_name(s);
    const auto save = [&s](const std::string& path) { save_library_copy(s, path); };
    if (!external_dialog_available(s)) {
        // The path prompt stands for the Save As dialog, prefilled with the library's path.
        open_path_prompt(s, save, (fs::path(library) / proposed).string());
        return;
    }
    PathRequest r = file_action_request(s, FileAction::SaveTitleAs);
    r.title = "Save to Halvorn's Graphics library";
    r.folder = library;
    r.proposed_name = proposed;
    ask_for_path(s, r, save);
}

} // namespace

bool title_is_in_library(const EditorState& s) {
    if (s.path.empty()) return false;
    const std::string library = library_folder();
    if (library.empty()) return false;
    std::error_code ec;
    const std::vector<std::string> lib = folder_names(library);
    const std::vector<std::string> folder =
            folder_names(fs::absolute(s.path, ec).parent_path().string());
    // The library or a folder below it: the library's names start the folder's, compared byte
    // for byte (letter case tells two folders apart here).
    return folder.size() >= lib.size() && std::equal(lib.begin(), lib.end(), folder.begin());
}

int duplicate_live_field_count(const EditorState& s) {
    int n = 0;
    for (const LiveFieldEntry& f : list_live_fields(s.document))
        if (f.duplicate) ++n;
    return n;
}

void save_to_library(EditorState& s) {
    const std::string library = library_folder();
    if (library.empty()) {
        set_status(s, "Halvorn's library folder was not found", true);
        show_error(s, "Halvorn's library folder was not found",
                   "Use Save As and pick the folder Halvorn reads titles from.");
        return;
    }
    if (!title_is_in_library(s)) {
        ask_where_in_library(s, library);
        return;
    }
    const int shared = duplicate_live_field_count(s);
    const std::string note =
            shared > 0
                    ? " - " + std::to_string(shared) +
                              " live fields share a name: rename them so operators can tell them apart"
                    : std::string();
    if (save_to_path(s, s.path))
        set_status(s, "Updated in Halvorn: " + file_name_of(s.path) + note, shared > 0);
}

std::string library_button_tooltip(const EditorState& s) {
    std::string tip = title_is_in_library(s)
                              ? "Update this title in Halvorn's Graphics library"
                              : "Save this title into Halvorn's Graphics library, ready to play";
    const std::vector<LiveFieldEntry> fields = list_live_fields(s.document);
    if (fields.empty())
        return tip +
               "\nNo live fields: add a text layer for anything operators should change live.";
    tip += "\nLive fields operators can change: ";
    for (size_t i = 0; i < fields.size(); ++i)
        tip += (i ? ", " : "") +
               (fields[i].name.empty() ? std::string("(unnamed)") : fields[i].name);
    return tip;
}
