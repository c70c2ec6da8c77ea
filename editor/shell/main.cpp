// main.cpp — the entry point of Halvorn Title Designer.
//
// Arguments arrive as UTF-8 on this platform, so they are used as they are.
#include "codecs.h"
#include "shell/app.h"
#include "shell/run_options.h"

#include <cstdio>

int main(int argc, char** argv) {
    // The core decodes and encodes pictures through these; nothing may touch a file before.
    hv_register_codecs();
    const RunOptions options = parse_command_line(argc, argv);
    if (options.help || options.version) {
        std::fputs(options.help ? usage_text() : version_line(), stdout);
        if (!options.help) std::fputs("\n", stdout);
        return 0;
    }
    return run_editor(options);
}
