// hvtool: command-line access to the title core (see hvtool.h).
#include "hvtool.h"

#include "codecs.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>

namespace hvtool {
namespace {

// A function-local static is created on first use, so it exists before any static HV_COMMAND in
// another file registers into it, whatever the order of static initialization across files.
std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> commands;
    return commands;
}

void print_usage() {
    std::fprintf(stderr, "usage: hvtool COMMAND ARGS...\ncommands:\n");
    // The registry is a std::map, so commands are listed sorted by name.
    for (const auto& [name, cmd] : registry()) {
        std::fprintf(stderr, "  hvtool %s %s\n", name.c_str(), cmd.usage);
    }
}

} // namespace

Registration::Registration(const char* name, const char* usage, CommandFn run) {
    // operator[] overwrites, so a second registration under the same name replaces the first.
    registry()[name] = Command{name, usage, run};
}

// TC_ERROR_NONE and any code not listed fall through to status 1, the same status as a usage
// error.
int exit_status(int32_t code) {
    switch (code) {
    case TC_ERROR_IO: return 2;
    case TC_ERROR_DAMAGED: return 3;
    case TC_ERROR_NEWER_VERSION: return 4;
    case TC_ERROR_UNSUPPORTED: return 5;
    case TC_ERROR_TOO_LARGE: return 6;
    case TC_ERROR_OUT_OF_MEMORY: return 7;
    case TC_ERROR_INVALID_ARGUMENT: return 8;
    case TC_ERROR_INTERNAL: return 9;
    default: return 1;
    }
}

int fail(std::string_view message, int32_t code) {
    // The %.*s form is used because a string_view need not end in a NUL.
    std::fprintf(stderr, "hvtool: %.*s\n", static_cast<int>(message.size()), message.data());
    return exit_status(code);
}

int fail_with_core_error() {
    std::fprintf(stderr, "%s\n", tc_last_error());
    return exit_status(tc_last_error_code());
}

// A name that is not registered falls back to the full listing of commands; either way the status
// is 1.
int usage_error(const char* command) {
    auto it = registry().find(command);
    if (it == registry().end()) {
        print_usage();
    } else {
        std::fprintf(stderr, "usage: hvtool %s %s\n", command, it->second.usage);
    }
    return 1;
}

void print_raw(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void print_part(const Json& value) {
    // Text that is not UTF-8 (a name from an old file) is written with U+FFFD in place of the
    // bad bytes rather than failing the whole listing.
    print_raw(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void print(const Json& value) {
    print_part(value);
    std::fputc('\n', stdout);
}

int run_command(const Command& command, const std::vector<std::string>& args) {
    try {
        return command.run(args);
    } catch (const std::bad_alloc&) {
        return fail(std::string("not enough memory while running ") + command.name,
                    TC_ERROR_OUT_OF_MEMORY);
    } catch (const std::exception& e) {
        return fail(std::string("internal error while running ") + command.name + ": " + e.what(),
                    TC_ERROR_INTERNAL);
    }
}

} // namespace hvtool

int main(int argc, char** argv) {
    // The same codecs as the editor, registered before anything touches files or pictures.
    hv_register_codecs();
    // Both a missing command and an unknown one print the listing and exit with status 1.
    if (argc < 2) {
        hvtool::print_usage();
        return 1;
    }
    auto& commands = hvtool::registry();
    auto it = commands.find(argv[1]);
    if (it == commands.end()) {
        hvtool::print_usage();
        return 1;
    }
    // The program name and the command name are dropped, so args[0] is the command's first
    // argument.
    return hvtool::run_command(it->second, std::vector<std::string>(argv + 2, argv + argc));
}
