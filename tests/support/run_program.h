// run_program.h — running a built program from a test through the shell: quoting its
// arguments, capturing its output and exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace hvtest {

// Exit statuses of a sanitizer report, distinct from the programs' own 0 and 1, so that a test
// never takes a sanitizer failure for a clean error (scripts/test sets the same numbers).
// AddressSanitizer's leak check shares its exit status.
constexpr int kAsanExitCode = 86;
constexpr int kUbsanExitCode = 87;

// Adds those exit statuses to the sanitizer options of every program this test starts.
inline void set_sanitizer_exit_codes() {
    static const bool done = [] {
        auto add = [](const char* name, int code) {
            const char* old = std::getenv(name);
            const std::string value = (old && *old ? std::string(old) + ":" : std::string()) +
                                      "exitcode=" + std::to_string(code);
            ::setenv(name, value.c_str(), 1);
        };
        add("ASAN_OPTIONS", kAsanExitCode);
        add("UBSAN_OPTIONS", kUbsanExitCode);
        return true;
    }();
    (void)done;
}

// One argument for /bin/sh, in single quotes (an embedded ' becomes '\'').
inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// "xvfb-run -a" with its X authority file in dir (a new name on each call), followed by a
// space. Without one, xvfb-run makes a temporary folder for it and, now and then, fails to
// remove that folder when the program ends at once, replacing the program's exit status with
// its own 5.
inline std::string xvfb_run(const std::filesystem::path& dir) {
    static int calls = 0;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path auth =
            dir / ("xauthority-" + std::to_string(::getpid()) + "-" + std::to_string(++calls));
    return "xvfb-run -a -f " + shell_quote(auth.string()) + " ";
}

// A program and its arguments, each quoted, as one command line.
inline std::string command_line(const std::string& program, const std::vector<std::string>& args) {
    std::string cmd = shell_quote(program);
    for (const std::string& a : args) cmd += " " + shell_quote(a);
    return cmd;
}

// The whole file as bytes; "" when it cannot be read.
inline std::string read_whole_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ProgramRun {
    int status = -1; // exit status; -1 when the shell could not start or the program did not exit
                     // normally
    std::string out; // standard output
    std::string err; // standard error, when it was captured
    bool sanitizer_report() const { return status == kAsanExitCode || status == kUbsanExitCode; }
};

// Exit status of a wait status, -1 unless the process exited normally.
inline int exit_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// Runs command (a shell command line, arguments already quoted) and captures its standard
// output. With stderr_file given, standard error is redirected there and returned in err;
// otherwise it goes wherever the command line sends it.
inline ProgramRun run_program(const std::string& command,
                              const std::filesystem::path& stderr_file = {}) {
    set_sanitizer_exit_codes();
    std::string cmd = command;
    if (!stderr_file.empty()) cmd += " 2>" + shell_quote(stderr_file.string());
    ProgramRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    r.status = exit_status(::pclose(p));
    if (!stderr_file.empty()) r.err = read_whole_file(stderr_file);
    return r;
}

// A command line that runs the editor (HV_BIN_DIR/halvorn-designer) with args (already quoted)
// under a virtual display, with its settings folder in settings_dir (and the desktop data folder,
// where interactive runs register the program, in its "data"), within timeout seconds.
// Mesa leaks a few blocks the sanitizer cannot attribute, so leak reports are printed but do not
// decide the exit status; the editor's own code is leak-checked by the unit tests.
inline std::string designer_command(const std::string& args,
                                    const std::filesystem::path& settings_dir,
                                    const std::string& lsan_suppressions, int timeout = 180) {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string base =
            lsan && *lsan ? std::string(lsan) : "suppressions=" + lsan_suppressions;
    return "env HALVORN_DESIGNER_DIR=" + shell_quote(settings_dir.string()) +
           " XDG_DATA_HOME=" + shell_quote((settings_dir / "data").string()) +
           " LSAN_OPTIONS=" + shell_quote(base + ":exitcode=0") + " timeout " +
           std::to_string(timeout) + " " + xvfb_run(settings_dir) +
           shell_quote(std::string(HV_BIN_DIR) + "/halvorn-designer") + " " + args;
}

} // namespace hvtest
