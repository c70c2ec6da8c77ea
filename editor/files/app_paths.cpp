/*
 * Works out where the editor keeps its settings, layout file, template library and bundled assets.
 * Each comes from an environment override, then the per-user configuration folder, then a
 * fallback. The settings and library folders are created when missing, with errors swallowed
 * through error_code, so callers still get a path when creation fails.
 */
#include "files/app_paths.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "utf.h"
#include "whole_file.h"

namespace fs = std::filesystem;

namespace {

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The per-user configuration folder, or empty when the environment names none.
std::string user_config_folder() {
    const std::string xdg = env_text("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg; // relative values are invalid by the XDG rules
    const std::string home = env_text("HOME");
    // Without an absolute XDG_CONFIG_HOME, HOME=/home/u gives /home/u/.config.
    if (!home.empty()) return (fs::path(home) / ".config").string();
    return std::string();
}

} // namespace

std::string settings_folder() {
    fs::path folder;
    const std::string over = env_text("HALVORN_DESIGNER_DIR");
    if (!over.empty()) {
        folder = over;
    } else if (const std::string config = user_config_folder(); !config.empty()) {
        folder = fs::path(config) / "Halvorn Designer";
    } else {
        std::error_code ec;
        // With no override and no configuration folder, settings go to the working directory, or
        // to "." when that can't be read.
        folder = fs::current_path(ec);
        if (ec) folder = ".";
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder.string();
}

std::string read_settings_file(const std::string& path, std::string& note) {
    std::vector<uint8_t> bytes;
    hv::FileReadError error;
    if (hv::read_whole_file(path, kSettingsFileMax, bytes, error))
        return std::string(bytes.begin(), bytes.end());
    // A missing file is the normal first-run case and leaves note untouched. Any other failure,
    // such as a file over kSettingsFileMax or one that can't be read, is reported in note. The
    // caller gets an empty string either way.
    if (!(error.status == hv::FileReadStatus::system_error && error.system_errno == ENOENT))
        note = "Skipped a settings file: " + error.message(hv::sanitize_utf8(path));
    return std::string();
}

std::string layout_file_path() { return (fs::path(settings_folder()) / "layout.ini").string(); }

std::string prepare_layout_file() {
    const std::string path = layout_file_path();
    std::error_code ec;
    // An older halvorn_designer.ini in the working directory is copied only while layout.ini does
    // not exist yet, so the copy happens once.
    if (!fs::exists(path, ec) && fs::exists("halvorn_designer.ini", ec))
        fs::copy_file("halvorn_designer.ini", path, ec);
    return path;
}

std::string library_folder() {
    fs::path data;
    if (const std::string over = env_text("HALVORN_DATA_DIR"); !over.empty()) {
        data = over;
    } else if (const std::string config = user_config_folder(); !config.empty()) {
        data = fs::path(config) / "Halvorn" / "native";
    } else {
        // Unlike settings_folder, there is no working-directory fallback here, so an empty result
        // means there is no library folder.
        return std::string();
    }
    const fs::path folder = data / "templates";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder.string();
}

std::string assets_folder_of(const std::string& program_path) {
    const fs::path folder = fs::path(program_path).parent_path();
    const fs::path beside = folder / "assets";
    const fs::path installed = folder.parent_path() / "share" / "halvorn-designer";
    std::error_code ec;
    // The assets folder beside the program wins unless it is missing and an installed one exists.
    // For example, /usr/bin/prog falls back to /usr/share/halvorn-designer.
    if (!fs::is_directory(beside, ec) && fs::is_directory(installed, ec)) return installed.string();
    return beside.string();
}

std::string licences_note_of(const std::string& assets) {
    const fs::path share = fs::path(assets).parent_path();
    // An assets folder named "assets" means the layout beside the program. Any other name points
    // the note at the share folder's doc tree.
    if (fs::path(assets).filename() == "assets")
        return "Third-party licences are in the licenses folder next to the program.";
    return "Third-party licences are listed in " +
           (share / "doc" / "halvorn-designer" / "copyright").string() + ".";
}

std::string assets_folder() {
    std::error_code ec;
    // When /proc/self/exe can't be read, the relative path "assets" is returned.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "assets";
    return assets_folder_of(exe.string());
}
