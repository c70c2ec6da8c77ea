/*
 * Reads the command line into RunOptions in a single pass from the first argument after the
 * program's name. An option matches only when its name is exact and enough arguments follow it for
 * its values; it then consumes those values. Arguments that start with '-' and match nothing are
 * dropped without a message, and every other argument is taken as a file to open. An option given
 * twice keeps its last value. The help text and the version line are fixed texts for printing.
 */
#include "shell/run_options.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Lenient number reading: a text that is not a number reads as 0.
int read_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }
float read_float(const char* text) { return std::strtof(text, nullptr); }

} // namespace

RunOptions parse_command_line(int argc, const char* const* argv) {
    RunOptions o;
    for (int i = 1; i < argc; ++i) {
        // A null entry reads as an empty text.
        const char* a = argv[i] ? argv[i] : "";
        // With four arguments in argv and i at 1, two follow this one.
        const int left = argc - 1 - i; // values that follow this argument
        // Example: a command line ending in "--size 1920" has only one value after --size, so
        // --size does not match and, starting with '-', is dropped; then "1920" is taken as a
        // file.
        auto is = [&](const char* name, int values) {
            return std::strcmp(a, name) == 0 && left >= values;
        };
        if (is("--shot", 1)) {
            // The pre-increment moves past the value, so the loop resumes with the argument after
            // it.
            o.shot_path = argv[++i];
        } else if (is("--demo", 0)) {
            o.demo = true;
        } else if (is("--select", 1)) {
            o.select_index = read_int(argv[++i]);
        } else if (is("--animate-tab", 0)) {
            o.animate_tab = true;
        } else if (is("--starter", 1)) {
            o.starter = read_int(argv[++i]);
        } else if (is("--size", 2)) {
            // Both values are read by offset and then skipped together below.
            o.new_width = read_int(argv[i + 1]);
            o.new_height = read_int(argv[i + 2]);
            o.size_given = true;
            i += 2;
        } else if (is("--test-text", 1)) {
            // Only the exact word "short" gives 1; any other word gives 0, the long texts.
            o.test_text = std::strcmp(argv[++i], "short") == 0 ? 1 : 0;
        } else if (is("--save", 1)) {
            o.save_path = argv[++i];
        } else if (is("--tracks", 0)) {
            o.show_tracks = true;
        } else if (is("--dialog", 1)) {
            o.dialog_name = argv[++i];
        } else if (is("--splash-shot", 1)) {
            o.splash_shot = argv[++i];
            break; // the run ends here: later arguments are not read
        } else if (is("--real-dialogs", 0)) {
            o.real_dialogs = true;
        } else if (is("--import-psd", 0)) {
            o.import_psd = true;
        } else if (is("--test-session", 0)) {
            o.test_session = true;
        } else if (is("--edit-time", 1)) {
            o.edit_time = read_float(argv[++i]);
        } else if (is("--preview", 2)) {
            // Only "out" gives 1; any other word gives 0, the In animation.
            o.preview_direction = std::strcmp(argv[i + 1], "out") == 0 ? 1 : 0;
            o.preview_time = read_float(argv[i + 2]);
            i += 2;
        } else if (is("--export-png", 1)) {
            o.export_png = argv[++i];
        } else if (is("--export-video", 1)) {
            o.export_video = argv[++i];
        } else if (is("--codec", 1)) {
            o.video_codec = argv[++i];
        } else if (is("--hold", 1)) {
            o.video_hold = read_float(argv[++i]);
        } else if (is("--phase", 1)) {
            ++i;
            // "in" gives 0, "out" gives 1, and any other word gives 2, all phases.
            o.video_phase = std::strcmp(argv[i], "in") == 0    ? 0
                            : std::strcmp(argv[i], "out") == 0 ? 1
                                                               : 2;
        } else if (is("--fps", 1)) {
            o.video_fps = read_int(argv[++i]);
        } else if (is("--background", 1)) {
            o.background = argv[++i];
        } else if (is("--fields", 1)) {
            o.fields_path = argv[++i];
        } else if (is("--test-press", 1)) {
            o.test_press = argv[++i];
        } else if (is("--help", 0)) {
            o.help = true;
        } else if (is("--version", 0)) {
            o.version = true;
        } else if (a[0] != '-') {
            o.files.emplace_back(a);
        }
    }
    return o;
}

const char* usage_text() {
    // One constant text, with options printed in the order shown rather than the order they are
    // parsed.
    return "Usage: halvorn-designer [OPTIONS] [FILE...]\n"
           "Halvorn Title Designer: design on-air titles for Halvorn.\n"
           "\n"
           "FILE is opened by its kind: a title (.hvnt), a Photoshop file (.psd, .psb: the import\n"
           "dialog) or a picture (imported as a layer).\n"
           "\n"
           "Options:\n"
           "  --help                 print this help and exit\n"
           "  --version              print the program's version and exit\n"
           "  --import-psd           import Photoshop FILEs (.psd, .psb) layer by layer, without the dialog\n"
           "  --shot PATH            render the window off screen, write it to PATH as PNG after 40 frames, exit\n"
           "  --save PATH            save the title to PATH when the program ends\n"
           "  --export-png PATH      write the title as a PNG picture at its own size, then exit\n"
           "  --fields DATA          with --export-png: one picture per entry of live field texts\n"
           "                         (JSON, or CSV with a header row when DATA ends in .csv)\n"
           "  --export-video PATH    write the animation (In, hold, Out) as video, then exit: .mov ProRes 4444\n"
           "                         with alpha, .webm VP9 with alpha, .mp4 H.264, or PNG files for a PATH\n"
           "                         holding %04d or ending in /; with --fields: one video per entry\n"
           "  --codec qtrle          with --export-video to .mov: QuickTime Animation (lossless) instead\n"
           "  --hold S               with --export-video: seconds of the title held on (default 3)\n"
           "  --phase in|out|all     with --export-video: the In and the hold, the hold and the Out, or all\n"
           "  --fps N                with --export-video: frames a second (default the Timeline's)\n"
           "  --background RRGGBB    with --export-video to .mp4: the colour under the title (default black)\n"
           "  --demo                 add the demonstration title\n"
           "  --starter N            start with a new title made from starter N\n"
           "  --size W H             the new-title size used by --starter; with --export-video the video's size\n"
           "  --select N             select the layer with 0-based index N\n"
           "  --animate-tab          open the Inspector on its Animate tab\n"
           "  --test-text WORD       preview live fields with test texts (\"short\", else long)\n"
           "  --tracks               expand the keyframe lanes of every layer in the Timeline\n"
           "  --dialog NAME          open a dialog at start: unsaved, new, about, keys, error, recover,\n"
           "                         video\n"
           "  --edit-time T          move the playhead to T seconds\n"
           "  --preview in|out T     with --shot: show the In or Out animation frozen at T seconds;\n"
           "                         with --export-png: write that frame of the animation\n"
           "  --real-dialogs         with --shot: dialogs still open in windows of their own\n"
           "  --test-session         with --shot: autosave, recovery and error dialogs as in a normal run\n"
           "  --splash-shot PATH     write the splash picture with its version text to PATH, then exit\n";
}

// The build gives the project version (CMakeLists.txt), the one place the package takes it from.
const char* const kProgramVersion = HV_PROGRAM_VERSION;

const char* version_line() {
    // Built once on the first call; the string is never changed after that, so the pointer
    // returned stays valid for the rest of the run.
    static const std::string line = std::string("Halvorn Title Designer ") + kProgramVersion;
    return line.c_str();
}
