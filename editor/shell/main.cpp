// main.cpp — the entry point of Halvorn Title Designer.
//
// Arguments arrive as UTF-8 on this platform, so they are used as they are.
#include "codecs.h"
#include "shell/app.h"
#include "shell/run_options.h"

int main(int argc, char** argv) {
    // The core decodes and encodes pictures through these; nothing may touch a file before.
    hv_register_codecs();
    const RunOptions options = parse_command_line(argc, argv);
    return run_editor(options);
}
