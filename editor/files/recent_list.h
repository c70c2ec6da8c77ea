// recent_list.h — the recent titles: "recent.txt" in the settings folder, one absolute path per
// line (UTF-8, line feeds), the most recent first, at most eight.
//
// The editor reads the file through the settings-file reader at start and each time the File
// menu opens (so editors running at once share it), never per frame. A list that cannot be
// written keeps the old file; nothing is reported.
#pragma once

#include <string>
#include <vector>

constexpr size_t kRecentMax = 8;

struct EditorState;

// Reads a list file (read_settings_file: a missing, irregular or oversized file is an empty list,
// with note set for the last two): lines until eight paths are collected, a carriage return at a
// line's end removed, empty lines skipped.
std::vector<std::string> read_recent_file(const std::string& file, std::string& note);
std::vector<std::string> read_recent_file(const std::string& file);
// Writes the first eight entries through "<file>.tmp" moved over file; false (old file kept,
// the temporary file removed) when that fails.
bool write_recent_file(const std::string& file, const std::vector<std::string>& list);

// "recent.txt" in the settings folder.
std::string recent_file_path();
std::vector<std::string> recent_list();
// Reads the list into s.recent (empty in unattended runs); a skipped file is noted in the status
// line.
void refresh_recent(EditorState& s);
// Puts path first (made absolute), removing every entry equal to it (byte for byte). Empty paths,
// and paths holding a line break (one line per path), are ignored.
void add_recent(const std::string& path);
// Removes every entry equal to path.
void remove_recent(const std::string& path);
