// hvtool.h — command-line access to the title core, over the flat interface only.
//
// Each command lives in its own cmd_*.cpp and registers itself with HV_COMMAND. Output is one
// JSON value on standard output; on failure a command prints tc_last_error (or its own usage
// text) on standard error and returns the exit status of the failure's kind (exit_status).
#pragma once

#include "record_json.h"
#include "title_core.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hvtool {

// A title owned by a command, freed with tc_free_title.
using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

using CommandFn = int (*)(const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* usage; // arguments after the command name, e.g. "FILE.hvnt"
    CommandFn run;
};

// Registers a command at start-up; used through HV_COMMAND.
struct Registration {
    Registration(const char* name, const char* usage, CommandFn run);
};

#define HV_COMMAND(ident, name, usage, fn)                                                         \
    static ::hvtool::Registration hv_command_##ident(name, usage, fn)

// The exit status of a failure of this kind (a TcErrorCode), as README's hvtool section lists
// them: 1 for a usage error or a refusal of hvtool's own (TC_ERROR_NONE), else one status per
// kind, so that a script tells a missing file from a damaged one, a newer one or a too large one.
int exit_status(int32_t code);
// Prints "hvtool: " + message to standard error and returns exit_status(code).
int fail(std::string_view message, int32_t code = TC_ERROR_NONE);
// Prints tc_last_error() to standard error and returns exit_status(tc_last_error_code()).
int fail_with_core_error();
// Runs the command; a failed allocation (or any other exception) escaping it is printed as
// "hvtool: not enough memory while running <command>" (or "internal error ...") and gives the
// status of TC_ERROR_OUT_OF_MEMORY (or TC_ERROR_INTERNAL), never an abort.
int run_command(const Command& command, const std::vector<std::string>& args);
// Prints the usage line of the command to standard error and returns 1.
int usage_error(const char* command);

// hvtool's JSON is nlohmann's, with keys kept in the order they are written; floats are written
// with json_number, colours with json_color (record_json.h).
using Json = OrderedJson;

// Writes the value and a newline on standard output.
void print(const Json& value);
// Writes the value on standard output as it stands, with nothing after it: for a listing
// streamed a piece at a time (one entry per layer of a title that may hold thousands), so that
// its whole text is never held in memory.
void print_part(const Json& value);
// Writes JSON punctuation and keys given by the caller as they stand.
void print_raw(std::string_view text);

} // namespace hvtool
