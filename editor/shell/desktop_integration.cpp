// desktop_integration.cpp — the .desktop entry, the MIME package and the icons, written only
// when they differ, and the database tools run without a shell.
#include "shell/desktop_integration.h"

#include "shell/window_icon.h"
#include "file_write.h"
#include "utf.h"
#include "whole_file.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

// Passed to posix_spawn so each database tool inherits this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// 16 << 20 is 16,777,216 bytes; a larger file reads as failed.
constexpr uint64_t kMaxReadBytes = 16ull << 20;

// An unset variable and an empty one both give "".
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Empty entries are dropped too, so "/usr/bin::bin:/opt" gives "/usr/bin" and "/opt".
std::vector<std::string> split_colon_list(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ':');)
        if (!part.empty() && part[0] == '/') out.push_back(part); // relative entries are invalid
    return out;
}

bool path_exists(const fs::path& p) {
    std::error_code ec;
    // Any error while checking counts as not existing.
    return fs::exists(p, ec);
}

// A missing, unreadable or oversized file never matches, so the caller goes on to write it.
bool same_content(const fs::path& path, const std::string& content) {
    std::vector<uint8_t> bytes;
    hv::FileReadError error;
    if (!hv::read_whole_file(path.string(), kMaxReadBytes, bytes, error)) return false;
    return bytes.size() == content.size() &&
           std::equal(bytes.begin(), bytes.end(), content.begin(),
                      [](uint8_t a, char b) { return a == uint8_t(b); });
}

// Writes content through "<path>.tmp" moved over path, unless the file holds it already. True
// when the file was written.
bool write_if_different(const fs::path& path, const std::string& content) {
    if (same_content(path, content)) return false;
    std::error_code ec;
    // A failure here is ignored; the write that follows decides the result.
    fs::create_directories(path.parent_path(), ec);
    return hv::write_file_replacing(path.string(), content.data(), content.size(), false) == 0;
}

// A file that can't be read gives "".
std::string read_text(const fs::path& path) {
    std::vector<uint8_t> bytes;
    hv::FileReadError error;
    if (!hv::read_whole_file(path.string(), kMaxReadBytes, bytes, error)) return std::string();
    return std::string(bytes.begin(), bytes.end());
}

// An executable of this name in $PATH, or "".
std::string find_tool(const char* name) {
    for (const std::string& dir : split_colon_list(env("PATH"))) {
        const fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return std::string();
}

// Runs the tool with one argument, its output thrown away, and waits for it.
void run_tool(const char* name, const fs::path& argument) {
    const std::string tool = find_tool(name);
    if (tool.empty()) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input, output and error all go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string arg0 = tool, arg1 = argument.string();
    // argv needs mutable char pointers; the two strings outlive the spawn call.
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        // The wait is retried when a signal interrupts it; the tool's exit status is ignored, and
        // a failed spawn skips the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    posix_spawn_file_actions_destroy(&actions);
}

// The per-user icon files and the shipped ones they are copied from.
struct IconFile {
    fs::path shipped;
    fs::path user;
};
// Each size gives two files, the program icon under "apps" and the title icon under "mimetypes"; a
// size of 48 would give "48x48/apps/halvorn-designer.png" below both the shipped tree and the
// user's hicolor folder.
std::vector<IconFile> icon_files(const DesktopPlaces& p) {
    std::vector<IconFile> files;
    const fs::path user = fs::path(p.data_home) / "icons" / "hicolor";
    for (int size : icon_sizes()) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        for (const auto& [context, name] :
             {std::pair{"apps", kProgramIconName}, std::pair{"mimetypes", kTitleIconName}}) {
            const fs::path rel = fs::path(dir) / context / (std::string(name) + ".png");
            files.push_back({fs::path(p.icons) / rel, user / rel});
        }
    }
    return files;
}

fs::path user_entry(const DesktopPlaces& p) {
    return fs::path(p.data_home) / "applications" / kDesktopFileName;
}
fs::path user_package(const DesktopPlaces& p) {
    return fs::path(p.data_home) / "mime" / "packages" / kMimePackageName;
}

// Only files that existed and were removed are reported.
void remove_user_copies(const DesktopPlaces& p, AssociationReport& r) {
    std::vector<fs::path> ours = {user_entry(p), user_package(p)};
    for (const IconFile& f : icon_files(p)) ours.push_back(f.user);
    for (const fs::path& f : ours) {
        std::error_code ec;
        if (fs::remove(f, ec)) r.removed.push_back(f.string());
    }
}

void write_user_copies(const DesktopPlaces& p, AssociationReport& r) {
    const std::string exec = desktop_exec_argument(p.program);
    std::vector<std::string> types = {kTitleMimeType};
    // The user's data folder is searched before the system ones.
    r.other_type = other_hvnt_type([&] {
        std::vector<std::string> folders = {p.data_home};
        folders.insert(folders.end(), p.data_dirs.begin(), p.data_dirs.end());
        return folders;
    }());
    if (!r.other_type.empty()) types.push_back(r.other_type);
    // An empty exec means the path held a control character, and then no entry is written.
    if (!exec.empty() && write_if_different(user_entry(p), desktop_entry_text(p.program, types)))
        r.written.push_back(user_entry(p).string());
    // Another program's type keeps *.hvnt; ours is only offered as an alternative for it.
    if (r.other_type.empty() && write_if_different(user_package(p), mime_package_text()))
        r.written.push_back(user_package(p).string());
    for (const IconFile& f : icon_files(p)) {
        if (!path_exists(f.shipped)) continue;
        if (write_if_different(f.user, read_text(f.shipped))) r.written.push_back(f.user.string());
    }
}

// Each tool runs only when its folder exists; update-mime-database is given the mime root, not its
// packages folder.
void refresh_databases(const DesktopPlaces& p) {
    if (path_exists(fs::path(p.data_home) / "mime" / "packages"))
        run_tool("update-mime-database", fs::path(p.data_home) / "mime");
    if (path_exists(fs::path(p.data_home) / "applications"))
        run_tool("update-desktop-database", fs::path(p.data_home) / "applications");
}

// The program's own path, through /proc/self/exe.
std::string program_path() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

} // namespace

DesktopPlaces desktop_places(const std::string& assets_dir) {
    DesktopPlaces p;
    const std::string data_home = env("XDG_DATA_HOME");
    const std::string home = env("HOME");
    // A relative $XDG_DATA_HOME is ignored; with no usable $HOME either, data_home stays empty and
    // registration does nothing.
    if (!data_home.empty() && data_home[0] == '/')
        p.data_home = data_home;
    else if (!home.empty())
        p.data_home = (fs::path(home) / ".local" / "share").string();
    p.data_dirs = split_colon_list(env("XDG_DATA_DIRS"));
    if (p.data_dirs.empty()) p.data_dirs = {"/usr/local/share", "/usr/share"};
    p.program = program_path();
    std::error_code ec;
    // The assets folder is made absolute so the icon paths don't depend on the working directory;
    // on error the given string is used as it stands.
    const fs::path assets = fs::absolute(assets_dir, ec);
    p.icons = icon_theme_folder(ec ? assets_dir : assets.string());
    return p;
}

AssociationReport register_file_association(const DesktopPlaces& p, bool refresh) {
    AssociationReport r;
    if (p.data_home.empty()) return r;
    // Any system data folder holding the program's entry marks the install system-wide.
    for (const std::string& dir : p.data_dirs)
        if (path_exists(fs::path(dir) / "applications" / kDesktopFileName)) r.system_wide = true;
    // Removal runs even when the program path is unknown, since it needs no Exec line.
    if (r.system_wide)
        remove_user_copies(p, r);
    else if (!p.program.empty())
        write_user_copies(p, r);
    // The databases are refreshed only when a file was actually written or removed.
    if (refresh && (!r.written.empty() || !r.removed.empty())) refresh_databases(p);
    return r;
}

// For the path a\b the result is "a\\\\b" (four backslashes) inside the quotes, and $ or " gains
// two backslashes before it; any control character empties the whole result.
std::string desktop_exec_argument(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::string();
        // Quoting inside the argument, then the string value's own escaping of backslashes.
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '\\') out += "\\\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

std::string desktop_entry_text(const std::string& program_path,
                               const std::vector<std::string>& mime_types) {
    std::string try_exec;
    // TryExec isn't quoted, so only backslashes are doubled.
    for (char c : program_path) try_exec += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::string types;
    // Each type is followed by ';', as in "application/x-halvorn-title;".
    for (const std::string& t : mime_types) types += t + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.4\n"
           "Name=Halvorn Title Designer\n"
           "GenericName=Title Designer\n"
           "Comment=Design on-air titles for Halvorn\n"
           "TryExec=" +
           try_exec +
           "\n"
           "Exec=" +
           desktop_exec_argument(program_path) +
           " %F\n"
           "Icon=" +
           std::string(kProgramIconName) +
           "\n"
           "Terminal=false\n"
           "Categories=Graphics;2DGraphics;\n"
           "MimeType=" +
           types +
           "\n"
           "StartupWMClass=halvorn-designer\n";
}

std::string mime_package_text() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(kTitleMimeType) +
           "\">\n"
           "    <comment>Halvorn title</comment>\n"
           "    <icon name=\"" +
           std::string(kTitleIconName) +
           "\"/>\n"
           "    <glob pattern=\"*.hvnt\"/>\n"
           "    <magic priority=\"60\">\n"
           "      <match type=\"string\" offset=\"0\" value=\"HVNT\"/>\n"
           "    </magic>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// Folders are searched in order and the first match wins; a missing globs2 reads as empty.
std::string other_hvnt_type(const std::vector<std::string>& data_folders) {
    for (const std::string& folder : data_folders) {
        std::stringstream in(read_text(fs::path(folder) / "mime" / "globs2"));
        // Lines "weight:type:pattern[:flags[:...]]"; comments start with '#'.
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            // a is the first colon and b the second; in "50:application/x-foo:*.hvnt" they are 2
            // and 20, giving the type "application/x-foo" and the pattern "*.hvnt".
            const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
            // A line with fewer than two colons is skipped.
            if (b == std::string::npos) continue;
            const size_t c = line.find(':', b + 1);
            // The pattern stops at a third colon when flags follow, and is lowercased so "*.HVNT"
            // matches too.
            const std::string pattern = hv::ascii_lower(
                    line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1));
            const std::string type = line.substr(a + 1, b - a - 1);
            // Entries naming the program's own type are passed over.
            if (pattern == "*.hvnt" && type != kTitleMimeType) return type;
        }
    }
    return std::string();
}
