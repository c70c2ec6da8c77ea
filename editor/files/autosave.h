// autosave.h — autosave and recovery: while the title has unsaved changes a copy of it is kept
// in the "recovery" folder of the settings folder, refreshed at most every 20 seconds; a save,
// a new title or a normal exit removes it; after a crash the next editor offers to recover it.
//
// Each editor names its copy after its process id ("autosave-4120.hvnt", with a note file
// "autosave-4120.txt" holding the path of the title's own file), so editors running at once
// never offer each other's copies. Nothing here reports a failure: a copy that cannot be written
// is tried again later, and files that cannot be deleted are left.
#pragma once

#include <cstdint>
#include <string>

struct EditorState;

// The autosave interval in seconds: 20. HALVORN_TEST_AUTOSAVE_SECONDS (tests only) may shorten
// it to a value above 0 and below 20.
double autosave_interval();

// The recovery folder ("recovery" in the settings folder), created when it does not exist.
std::string recovery_folder();
// "autosave-<pid>.hvnt" in the recovery folder, and its note file ("autosave-<pid>.txt").
std::string autosave_file_of(int64_t pid);
std::string note_file_of(const std::string& autosave_file);

// Once per frame (not in unattended runs): writes the autosave when the title is dirty, its
// revision is not yet written and the interval has passed since the last attempt; removes it
// once the title is clean. now is the toolkit clock.
void autosave_tick(EditorState& s);
void autosave_tick_at(EditorState& s, double now);

// Seconds from now until autosave_tick_at has work to do, or -1 while it has none (the title
// clean and no copy to remove, or its changes already written): a frame loop that sleeps while
// the editor is idle wakes up by then.
double autosave_wait(const EditorState& s, double now);

// Deletes this process's autosave and note file (when it wrote them) and forgets the revision.
void remove_autosave(EditorState& s);

// Whether pid is an editor process running now: it exists, is not a zombie, and runs the same
// program as this process (a reused id of another program does not count). This process's own
// id and 0 count as not running.
bool editor_process_running(int64_t pid);

// The newest autosave in folder that belongs to no running editor (and not to self_pid), or ""
// when there is none. Entries are "autosave-<digits...>.hvnt"; the number is read from the
// digits after the dash up to the first non-digit (none reads as 0).
std::string find_recovery_candidate(const std::string& folder, int64_t self_pid);

// At start (not in unattended runs): offers the newest orphaned autosave in the recovery dialog,
// with the path its note names read once (a skipped note is reported in the status line).
void scan_for_recovery(EditorState& s);

// The recovery dialog's lines: the path in the candidate's note file (first line; "" when
// missing or skipped by read_settings_file, which then sets note), and the sentence about it.
std::string recovery_note_path(const std::string& candidate, std::string& note);
std::string recovery_note_path(const std::string& candidate);
std::string recovery_saved_as_text(const std::string& note_path);

// "Recover": opens the candidate under the path its note names (none when it names none),
// named after that file (or "Recovered") and dirty. The candidate becomes the recovered copy,
// deleted once this process's autosave holds the work (the next tick writes it), the title is
// clean or replaced, or the editor ends normally. On failure the error dialog, and the file
// stays.
void recover_candidate(EditorState& s);
// "Discard": deletes the candidate and its note file.
void discard_candidate(EditorState& s);
