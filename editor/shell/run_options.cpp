#include "shell/run_options.h"

#include <cstdlib>
#include <cstring>

namespace {

// Lenient number reading: a text that is not a number reads as 0.
int read_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }
float read_float(const char* text) { return std::strtof(text, nullptr); }

} // namespace

RunOptions parse_command_line(int argc, const char* const* argv) {
    RunOptions o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i] ? argv[i] : "";
        const int left = argc - 1 - i; // values that follow this argument
        auto is = [&](const char* name, int values) { return std::strcmp(a, name) == 0 && left >= values; };
        if (is("--shot", 1)) {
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
            o.new_width = read_int(argv[i + 1]);
            o.new_height = read_int(argv[i + 2]);
            i += 2;
        } else if (is("--test-text", 1)) {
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
            o.preview_direction = std::strcmp(argv[i + 1], "out") == 0 ? 1 : 0;
            o.preview_time = read_float(argv[i + 2]);
            i += 2;
        } else if (is("--export-png", 1)) {
            o.export_png = argv[++i];
        } else if (is("--fields", 1)) {
            o.fields_path = argv[++i];
        } else if (is("--test-press", 1)) {
            o.test_press = argv[++i];
        } else if (a[0] != '-') {
            o.files.emplace_back(a);
        }
    }
    return o;
}
