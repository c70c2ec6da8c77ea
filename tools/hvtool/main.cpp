// hvtool: command-line access to the title core (see hvtool.h).
#include "hvtool.h"

#include "codecs.h"
#include "json_escape.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <new>

namespace hvtool {
namespace {

std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> commands;
    return commands;
}

void print_usage() {
    std::fprintf(stderr, "usage: hvtool COMMAND ARGS...\ncommands:\n");
    for (const auto& [name, cmd] : registry()) {
        std::fprintf(stderr, "  hvtool %s %s\n", name.c_str(), cmd.usage);
    }
}

} // namespace

Registration::Registration(const char* name, const char* usage, CommandFn run) {
    registry()[name] = Command{name, usage, run};
}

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
    std::fprintf(stderr, "hvtool: %.*s\n", static_cast<int>(message.size()), message.data());
    return exit_status(code);
}

int fail_with_core_error() {
    std::fprintf(stderr, "%s\n", tc_last_error());
    return exit_status(tc_last_error_code());
}

int usage_error(const char* command) {
    auto it = registry().find(command);
    if (it == registry().end()) {
        print_usage();
    } else {
        std::fprintf(stderr, "usage: hvtool %s %s\n", command, it->second.usage);
    }
    return 1;
}

void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::begin_object() {
    separate();
    out_ += '{';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
    separate();
    hv::append_json_string(out_, k);
    out_ += ':';
    after_key_ = true; // the next value is the key's partner: no comma before it
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
    separate();
    hv::append_json_string(out_, s);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    separate();
    if (!std::isfinite(number)) {
        out_ += "null";
        return *this;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", number);
    out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
    separate();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(uint64_t number) {
    separate();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::rgba(const Rgba& c) {
    begin_array();
    value(static_cast<double>(c.r)).value(static_cast<double>(c.g));
    value(static_cast<double>(c.b)).value(static_cast<double>(c.a));
    return end_array();
}

void JsonWriter::flush() {
    std::fwrite(out_.data(), 1, out_.size(), stdout);
    out_.clear();
}

void JsonWriter::print() {
    flush();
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
    return hvtool::run_command(it->second, std::vector<std::string>(argv + 2, argv + argc));
}
