#include "files/autosave.h"

#include "file_write.h"
#include "files/app_paths.h"
#include "files/file_commands.h"
#include "state/editor_state.h"

#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr double kAutosaveSeconds = 20.0;
constexpr const char* kPrefix = "autosave-";

// The command name and state letter of a process, from /proc/<pid>/stat ("4120 (name) S ...").
// False when the process does not exist (or its entry can't be read).
bool read_process_stat(const std::string& which, std::string& name, char& state) {
    std::ifstream in("/proc/" + which + "/stat", std::ios::binary);
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('(');
    const size_t close = stat.rfind(')'); // the name itself may hold ")"
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 2 >= stat.size())
        return false;
    name = stat.substr(open + 1, close - open - 1);
    state = stat[close + 2];
    return true;
}

// The process id in an autosave file name: the digits after "autosave-" up to the first
// non-digit, 0 without any; a number too large for a process id reads as -1 (no process).
int64_t id_in_name(const std::string& name) {
    int64_t id = 0;
    for (size_t i = std::char_traits<char>::length(kPrefix); i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9') break;
        if (id > (std::numeric_limits<int32_t>::max() - (c - '0')) / 10) return -1;
        id = id * 10 + (c - '0');
    }
    return id;
}

void remove_quietly(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// A note that cannot be written only costs the title's name in the recovery offer.
void write_note(const std::string& file, const std::string& title_path) {
    hv::write_file_replacing(file, title_path.data(), title_path.size(), false);
}

// Deletes a recovered candidate once the work it held is safe elsewhere.
void drop_recovered_copy(AutosaveState& a) {
    if (a.recovered_copy.empty()) return;
    remove_quietly(a.recovered_copy);
    remove_quietly(note_file_of(a.recovered_copy));
    a.recovered_copy.clear();
}

} // namespace

double autosave_interval() {
    const char* v = std::getenv("HALVORN_TEST_AUTOSAVE_SECONDS");
    if (!v || !*v) return kAutosaveSeconds;
    char* end = nullptr;
    const double seconds = std::strtod(v, &end);
    return (*end == '\0' && seconds > 0.0 && seconds < kAutosaveSeconds) ? seconds
                                                                         : kAutosaveSeconds;
}

std::string recovery_folder() {
    const fs::path folder = fs::path(settings_folder()) / "recovery";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder.string();
}

std::string autosave_file_of(int64_t pid) {
    return (fs::path(recovery_folder()) / (kPrefix + std::to_string(pid) + ".hvnt")).string();
}

std::string note_file_of(const std::string& autosave_file) {
    return fs::path(autosave_file).replace_extension(".txt").string();
}

void autosave_tick(EditorState& s) {
    autosave_tick_at(s, ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0);
}

void autosave_tick_at(EditorState& s, double now) {
    if (s.unattended || !s.document) return;
    TitleInfo info;
    if (!title_info(s, info)) return;
    AutosaveState& a = s.autosave;
    if (!info.dirty) {
        if (a.autosaved_revision != 0 || !a.recovered_copy.empty()) remove_autosave(s);
        return;
    }
    if (info.revision == a.autosaved_revision || now - a.last_autosave_time < autosave_interval())
        return;
    a.last_autosave_time = now;
    const std::string file = autosave_file_of(::getpid());
    if (tc_save_copy(s.document, file.c_str()) != 0) return; // tried again after another interval
    a.autosaved_revision = info.revision;
    write_note(note_file_of(file), s.path);
    drop_recovered_copy(a); // this copy holds the work now
}

double autosave_wait(const EditorState& s, double now) {
    if (s.unattended || !s.document) return -1.0;
    TitleInfo info;
    if (!title_info(s, info)) return -1.0;
    const AutosaveState& a = s.autosave;
    if (!info.dirty) return a.autosaved_revision != 0 || !a.recovered_copy.empty() ? 0.0 : -1.0;
    if (info.revision == a.autosaved_revision) return -1.0;
    return std::max(0.0, a.last_autosave_time + autosave_interval() - now);
}

void remove_autosave(EditorState& s) {
    // The file exists only once this process wrote it, which the revision records; a file of the
    // same name left by a crashed earlier process with this id is not ours to delete.
    const bool written = s.autosave.autosaved_revision != 0;
    s.autosave.autosaved_revision = 0;
    drop_recovered_copy(s.autosave); // the work was saved, replaced or given up
    if (s.unattended || !written) return;
    const std::string file = autosave_file_of(::getpid());
    remove_quietly(file);
    remove_quietly(note_file_of(file));
}

bool editor_process_running(int64_t pid) {
    if (pid <= 0 || pid == ::getpid()) return false;
    std::string name, own_name;
    char state = 0, own_state = 0;
    if (!read_process_stat(std::to_string(pid), name, state)) return false;
    if (state == 'Z' || state == 'X') return false; // ended, waiting to be reaped
    return read_process_stat("self", own_name, own_state) && name == own_name;
}

std::string find_recovery_candidate(const std::string& folder, int64_t self_pid) {
    std::string best;
    fs::file_time_type best_time;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        if (name.rfind(kPrefix, 0) != 0 || lower_extension(name) != ".hvnt") continue;
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) continue;
        const int64_t id = id_in_name(name);
        if (id == self_pid || editor_process_running(id)) continue;
        const fs::file_time_type t = it->last_write_time(file_ec);
        if (file_ec) continue;
        if (best.empty() || t > best_time) {
            best = p.string();
            best_time = t;
        }
    }
    return best;
}

void scan_for_recovery(EditorState& s) {
    if (s.unattended) return;
    const std::string candidate = find_recovery_candidate(recovery_folder(), ::getpid());
    if (candidate.empty()) return;
    s.autosave.recovery_candidate = candidate;
    std::string skipped;
    s.autosave.recovery_note = recovery_note_path(candidate, skipped);
    if (!skipped.empty()) set_status(s, skipped, true);
    s.dialogs.recover = true;
}

std::string recovery_note_path(const std::string& candidate, std::string& note) {
    const std::string text = read_settings_file(note_file_of(candidate), note);
    return text.substr(0, text.find('\n'));
}

std::string recovery_note_path(const std::string& candidate) {
    std::string note;
    return recovery_note_path(candidate, note);
}

std::string recovery_saved_as_text(const std::string& note_path) {
    if (note_path.empty()) return "It had not been saved yet.";
    return "It was last saved as " + file_name_of(note_path) + ".";
}

void recover_candidate(EditorState& s) {
    const std::string candidate = s.autosave.recovery_candidate;
    if (candidate.empty()) return;
    const std::string note = s.autosave.recovery_note;
    TitleDocument* doc = tc_open_title(candidate.c_str());
    if (!doc) {
        const std::string error = tc_last_error();
        set_status(s, "Could not recover the title", true);
        show_error(s, "Could not recover the title", error);
        return; // the file stays, and is offered again at the next start
    }
    // The title comes back under its own file, so Save writes it there (without one, Save asks
    // where it goes). Naming it makes it dirty, so it is autosaved again under this process's
    // name at once; only then is the candidate deleted, so work that cannot be shown or saved
    // is never lost.
    install_title(s, doc, note);
    const std::string stem = file_stem_of(note);
    tc_set_title_name(s.document, stem.empty() ? "Recovered" : stem.c_str());
    set_status(s, "Recovered. Save it to keep it.", false);
    s.autosave.recovered_copy = candidate;
    s.autosave.recovery_candidate.clear();
    s.autosave.recovery_note.clear();
    s.autosave.last_autosave_time = -autosave_interval(); // the next tick writes
}

void discard_candidate(EditorState& s) {
    const std::string candidate = s.autosave.recovery_candidate;
    s.autosave.recovery_candidate.clear();
    s.autosave.recovery_note.clear();
    if (candidate.empty()) return;
    remove_quietly(candidate);
    remove_quietly(note_file_of(candidate));
}
