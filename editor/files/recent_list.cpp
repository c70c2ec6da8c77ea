/*
 * Keeps the recent-titles list in a text file, with no cache: each change reads the file, edits
 * the list in memory and writes it back whole. Only refresh_recent keeps a copy, in s.recent. Both
 * the reader and the writer stop at kRecentMax entries, so a ninth entry pushed down by add_recent
 * is dropped on write.
 */
#include "files/recent_list.h"

#include "file_write.h"
#include "files/app_paths.h"
#include "state/editor_state.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Paths are compared byte for byte: letter case and "\" are part of a file's name here, so
// /t/Promo.hvnt and /t/promo.hvnt are two titles.
void remove_entry(std::vector<std::string>& list, const std::string& path) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

} // namespace

std::vector<std::string> read_recent_file(const std::string& file, std::string& note) {
    std::vector<std::string> list;
    std::istringstream in(read_settings_file(file, note));
    std::string line;
    // Only non-empty lines count toward the limit; lines after the eighth path are never read.
    while (list.size() < kRecentMax && std::getline(in, line)) {
        // Lines ending in CR LF give the same path as lines ending in LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) list.push_back(line);
    }
    return list;
}

std::vector<std::string> read_recent_file(const std::string& file) {
    std::string note;
    return read_recent_file(file, note);
}

bool write_recent_file(const std::string& file, const std::vector<std::string>& list) {
    std::string text;
    for (size_t i = 0; i < list.size() && i < kRecentMax; ++i) text += list[i] + '\n';
    // Failure is only returned; add_recent and remove_recent ignore it.
    return hv::write_file_replacing(file, text.data(), text.size(), false) == 0;
}

std::string recent_file_path() { return (fs::path(settings_folder()) / "recent.txt").string(); }

std::vector<std::string> recent_list() { return read_recent_file(recent_file_path()); }

void refresh_recent(EditorState& s) {
    s.recent.clear();
    // In unattended runs the file is not even read.
    if (s.unattended) return;
    std::string note;
    s.recent = read_recent_file(recent_file_path(), note);
    if (!note.empty()) set_status(s, note, true);
}

void add_recent(const std::string& path) {
    // A line break would split the entry into two lines of the file.
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return;
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    // When the absolute path cannot be made, the path is kept as given.
    const std::string entry = ec ? path : full.string();
    const std::string file = recent_file_path();
    std::vector<std::string> list = read_recent_file(file);
    // Removing before inserting leaves one copy, first: [A, B, C] with B added gives [B, A, C].
    remove_entry(list, entry);
    list.insert(list.begin(), entry);
    write_recent_file(file, list);
}

void remove_recent(const std::string& path) {
    const std::string file = recent_file_path();
    std::vector<std::string> list = read_recent_file(file);
    // path is matched byte for byte as given.
    remove_entry(list, path);
    write_recent_file(file, list);
}
