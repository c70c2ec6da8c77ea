// file_dialogs.cpp — the desktop's file dialog programs run as child processes, and the path
// prompt as their stand-in (see file_dialogs.h).
#include "files/file_dialogs.h"

#include "files/file_commands.h"
#include "state/editor_state.h"
#include "utf.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

// A dialog program while it runs: its process, the read end of its standard output, what it has
// written so far, and what to do with the answer. Dropping it ends the program.
struct ExternalFileDialog {
    pid_t pid = -1;
    int out = -1;
    std::string output;
    PathRequest request;
    PathChosen chosen;

    ExternalFileDialog() = default;
    ExternalFileDialog(const ExternalFileDialog&) = delete;
    ExternalFileDialog& operator=(const ExternalFileDialog&) = delete;
    ~ExternalFileDialog();
};

namespace {

// A dialog answers with one path; anything longer is not a path of ours.
constexpr size_t kMaxOutput = 64 * 1024;

std::vector<std::string> split_patterns(const std::string& pattern) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= pattern.size()) {
        size_t end = pattern.find(';', at);
        if (end == std::string::npos) end = pattern.size();
        if (end > at) out.push_back(pattern.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::string upper_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The patterns separated by spaces, each followed by its upper-case form when that differs
// (GTK's patterns match letter case exactly; "LOGO.PNG" should be offered as well).
std::string glob_list(const PathRequest& r) {
    std::string out;
    for (const std::string& p : split_patterns(r.pattern)) {
        out += (out.empty() ? "" : " ") + p;
        if (const std::string up = upper_ascii(p); up != p) out += " " + up;
    }
    return out;
}

// Where the dialog starts: the proposed file in the start folder (save), or the folder itself.
std::string start_path(const PathRequest& r) {
    if (r.kind == PathKind::SaveFile)
        return r.folder.empty() ? r.proposed_name : (fs::path(r.folder) / r.proposed_name).string();
    return r.folder.empty() ? std::string() : (fs::path(r.folder) / "").string();
}

std::vector<std::string> zenity_arguments(const PathRequest& r) {
    std::vector<std::string> a = {"--file-selection", "--title=" + r.title};
    if (r.kind == PathKind::SaveFile) {
        a.push_back("--save");
        a.push_back("--confirm-overwrite"); // zenity 4 always confirms and ignores this
    } else if (r.kind == PathKind::Folder) {
        a.push_back("--directory");
    }
    if (const std::string start = start_path(r); !start.empty()) a.push_back("--filename=" + start);
    if (!r.filter_name.empty())
        a.push_back("--file-filter=" + filter_text(r) + " | " + glob_list(r));
    return a;
}

std::vector<std::string> kdialog_arguments(const PathRequest& r, uint64_t owner_window) {
    std::vector<std::string> a = {"--title", r.title};
    if (owner_window != 0) {
        a.push_back("--attach");
        a.push_back(std::to_string(owner_window));
    }
    std::string start = start_path(r);
    if (start.empty()) start = ".";
    switch (r.kind) {
    case PathKind::OpenFile: a.push_back("--getopenfilename"); break;
    case PathKind::SaveFile: a.push_back("--getsavefilename"); break;
    case PathKind::Folder: a.push_back("--getexistingdirectory"); break;
    }
    a.push_back(start);
    if (r.kind != PathKind::Folder && !r.filter_name.empty())
        a.push_back(glob_list(r) + "|" + filter_text(r));
    return a;
}

bool is_executable_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    const std::string list = path;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        const std::string dir = end > at ? list.substr(at, end - at) : std::string(".");
        const fs::path candidate = fs::path(dir) / name;
        if (is_executable_file(candidate)) return candidate.string();
        at = end + 1;
    }
    return std::string();
}

// Starts program with args, its standard output on a pipe (read end returned, non-blocking),
// standard input and error on /dev/null, no other descriptors inherited. -1 on failure.
pid_t spawn_dialog(const std::string& program, const std::vector<std::string>& args,
                   int& read_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    read_end = fds[0];
    return pid;
}

// Reads what the program has written so far; closes the pipe at its end.
void drain(ExternalFileDialog& d) {
    char buf[4096];
    while (d.out >= 0) {
        const ssize_t n = ::read(d.out, buf, sizeof buf);
        if (n > 0) {
            if (d.output.size() < kMaxOutput) d.output.append(buf, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) {
                ::close(d.out);
                d.out = -1;
            }
            return;
        }
    }
}

void ask_through_program(EditorState& s, const FoundDialogProgram& program, const PathRequest& r,
                         PathChosen chosen);

// A save dialog's answer gets the default extension when it lacks it. The dialog asked about
// replacing the name as typed; when the name with the extension already exists, the dialog is
// shown again with that name, so that it asks before the file is replaced.
void finish_choice(EditorState& s, PathRequest r, PathChosen chosen, const std::string& path) {
    if (r.kind == PathKind::SaveFile && !r.default_extension.empty() &&
        lower_extension(path) != "." + hv::ascii_lower(r.default_extension)) {
        const std::string extended = path + "." + r.default_extension;
        std::error_code ec;
        if (fs::exists(extended, ec)) {
            r.folder = fs::path(extended).parent_path().string();
            r.proposed_name = file_name_of(extended);
            ask_for_path(s, r, std::move(chosen));
            return;
        }
        chosen(extended);
        return;
    }
    chosen(path);
}

void ask_through_program(EditorState& s, const FoundDialogProgram& program, const PathRequest& r,
                         PathChosen chosen) {
    auto d = std::make_shared<ExternalFileDialog>();
    d->pid = spawn_dialog(program.path,
                          dialog_arguments(program.kind, r, s.file_dialog.owner_window), d->out);
    if (d->pid <= 0) {
        // The program was found but could not be started: the path prompt still works.
        open_path_prompt(s, std::move(chosen), std::string());
        return;
    }
    d->request = r;
    d->chosen = std::move(chosen);
    s.file_dialog.running = std::move(d);
}

} // namespace

ExternalFileDialog::~ExternalFileDialog() {
    if (out >= 0) ::close(out);
    if (pid <= 0) return;
    // The editor no longer waits for this dialog: end it, and reap it so no zombie is left.
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::string filter_text(const PathRequest& r) { return r.filter_name + " (" + r.pattern + ")"; }

FoundDialogProgram find_dialog_program() {
    if (std::string p = find_on_path("zenity"); !p.empty()) return {DialogProgram::Zenity, p};
    if (std::string p = find_on_path("kdialog"); !p.empty()) return {DialogProgram::Kdialog, p};
    return {};
}

std::vector<std::string> dialog_arguments(DialogProgram program, const PathRequest& r,
                                          uint64_t owner_window) {
    switch (program) {
    case DialogProgram::Zenity: return zenity_arguments(r);
    case DialogProgram::Kdialog: return kdialog_arguments(r, owner_window);
    case DialogProgram::None: break;
    }
    return {};
}

std::string dialog_answer(const std::string& output) {
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool external_dialog_available(const EditorState& s) {
    return s.file_dialog.external_allowed && find_dialog_program().kind != DialogProgram::None;
}

void ask_for_path(EditorState& s, const PathRequest& r, PathChosen chosen,
                  const std::string& prompt_text) {
    if (!chosen || file_dialog_running(s)) return;
    const FoundDialogProgram program =
            s.file_dialog.external_allowed ? find_dialog_program() : FoundDialogProgram{};
    if (program.kind == DialogProgram::None) {
        open_path_prompt(s, std::move(chosen), prompt_text);
        return;
    }
    ask_through_program(s, program, r, std::move(chosen));
}

void open_path_prompt(EditorState& s, PathChosen chosen, const std::string& text) {
    DialogState& d = s.dialogs;
    d.path_prompt_action = std::move(chosen);
    const size_t n = hv::utf8_cut_length(text, sizeof d.path_prompt_text - 1);
    std::memcpy(d.path_prompt_text, text.data(), n);
    d.path_prompt_text[n] = '\0';
    d.path_prompt = true;
}

void confirm_path_prompt(EditorState& s) {
    PathChosen action = std::move(s.dialogs.path_prompt_action);
    s.dialogs.path_prompt_action = nullptr;
    const std::string path = s.dialogs.path_prompt_text;
    if (action && !path.empty()) action(path);
}

void cancel_path_prompt(EditorState& s) { s.dialogs.path_prompt_action = nullptr; }

void poll_file_dialog(EditorState& s) {
    const std::shared_ptr<ExternalFileDialog> d = s.file_dialog.running;
    if (!d) return;
    drain(*d);
    int status = 0;
    const pid_t r = ::waitpid(d->pid, &status, WNOHANG);
    if (r == 0) return; // still open
    const bool answered = r == d->pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    d->pid = -1; // reaped (or lost): nothing left to end
    drain(*d);
    s.file_dialog.running.reset();
    const std::string path = answered ? dialog_answer(d->output) : std::string();
    if (!path.empty()) finish_choice(s, d->request, d->chosen, path);
}

bool file_dialog_running(const EditorState& s) { return s.file_dialog.running != nullptr; }

std::string running_dialog_title(const EditorState& s) {
    return s.file_dialog.running ? s.file_dialog.running->request.title : std::string();
}

void cancel_file_dialog(EditorState& s) { s.file_dialog.running.reset(); }
