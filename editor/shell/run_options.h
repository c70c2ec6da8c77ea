// run_options.h — the parsed command line of one run of the editor.
#pragma once

#include <string>
#include <vector>

// The program's version text (the build's project version), shown on the splash and in the
// About box, and printed by --version.
extern const char* const kProgramVersion;

// One per run, on the stack of the entry function. Defaults mean "option not given".
struct RunOptions {
    std::string shot_path;   // --shot PATH: render hidden, write the window as PNG, exit
    std::string save_path;   // --save PATH: save the title there once the loop ends
    std::string dialog_name; // --dialog NAME: open a named modal dialog at start
    std::string splash_shot; // --splash-shot PATH (the run ends right after parsing)
    std::string export_png;  // --export-png PATH: write the title as PNG, exit (automation)
    std::string fields_path; // --fields DATA: live field texts for --export-png (stills)
    std::string test_press;  // --test-press LABEL: press that button in the first dialog showing it
                             // (tests)
    bool demo = false;       // --demo
    int select_index = -1;   // --select N, -1 none
    bool animate_tab = false; // --animate-tab
    int starter = -1;         // --starter N, -1 none
    int new_width = 1920;     // --size W H (used by --starter only)
    int new_height = 1080;
    int test_text = -1;        // --test-text WORD: -1 off, 1 short, 0 long
    bool show_tracks = false;  // --tracks
    bool real_dialogs = false; // --real-dialogs
    bool import_psd = false;   // --import-psd
    bool test_session = false; // --test-session
    float edit_time = -1.0f;   // --edit-time T seconds, -1 none
    int preview_direction = 2; // --preview in|out T: 0 In, 1 Out, 2 none
    float preview_time = 0.0f;
    bool help = false;              // --help: print the usage and exit (no display needed)
    bool version = false;           // --version: print the program's name and version and exit
    std::vector<std::string> files; // positional arguments, in order

    // --export-video PATH: write the animation as video, then exit; and its settings:
    std::string export_video;
    std::string video_codec; // --codec NAME: qtrle for QuickTime Animation in .mov
    float video_hold = 3.0f; // --hold S: seconds of the held state in the video
    int video_phase = 2;     // --phase in|out|all: 0 In, 1 Out, 2 all
    int video_fps = 0;       // --fps N: 0 the Timeline's rate
    std::string background;  // --background RRGGBB: under H.264 ("" black)
    bool size_given = false; // --size W H was given (the video's size, else the title's)

    bool screenshot_mode() const { return !shot_path.empty(); }
    // Export runs render hidden like screenshot runs.
    bool hidden_run() const { return !shot_path.empty() || exporting(); }
    bool exporting() const { return !export_png.empty() || !export_video.empty(); }
    // Where the export goes (the video when both are given).
    const std::string& export_path() const {
        return export_video.empty() ? export_png : export_video;
    }
    // Failures go to the status line instead of dialogs, and nothing is autosaved or recovered.
    bool unattended() const { return hidden_run() && !test_session; }
};

// Reads argv[1..argc-1] left to right. Options are matched byte for byte; an option that takes
// values is recognised only when all its values follow, and then consumes them. Unknown
// arguments starting with "-" are ignored, any other argument is a file. Numbers are read
// leniently (not a number reads as 0). Parsing stops right after "--splash-shot PATH".
RunOptions parse_command_line(int argc, const char* const* argv);

// The usage printed by --help: how to call the program and one line for every option.
const char* usage_text();
// What --version prints: "Halvorn Title Designer 0.1.0".
const char* version_line();
