// cmd_anim.cpp — animation commands: one layer's evaluated sample, and the title's In or Out
// length.
//
//   hvtool sample FILE.hvnt INDEX PHASE TIME   AnimSample as a JSON object (PHASE: 0 In, 1 Out,
//                                              2 Held, 3 Edit; TIME in seconds on its clock)
//   hvtool length FILE.hvnt in|out             seconds, as a JSON number
#include "hvtool.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

// Whole-argument integer; false for anything else (trailing text, overflow).
bool parse_int(const std::string& s, int32_t& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool parse_float(const std::string& s, float& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (errno == ERANGE || *end != '\0') return false;
    out = v;
    return true;
}

void write_sample(const AnimSample& s) {
    hvtool::print({{"offsetX", json_number(s.offsetX)},
                   {"offsetY", json_number(s.offsetY)},
                   {"scaleX", json_number(s.scaleX)},
                   {"scaleY", json_number(s.scaleY)},
                   {"rotation", json_number(s.rotation)},
                   {"effectOpacity", json_number(s.effectOpacity)},
                   {"clipLeft", json_number(s.clipLeft)},
                   {"clipTop", json_number(s.clipTop)},
                   {"clipRight", json_number(s.clipRight)},
                   {"clipBottom", json_number(s.clipBottom)},
                   {"reveal", json_number(s.reveal)},
                   {"visible", s.visible},
                   {"opacity", json_number(s.opacity)}});
}

int run_sample(const std::vector<std::string>& args) {
    int32_t index = 0, phase = 0;
    float time = 0;
    if (args.size() != 4 || !parse_int(args[1], index) || !parse_int(args[2], phase) ||
        !parse_float(args[3], time))
        return hvtool::usage_error("sample");
    hvtool::DocPtr doc(tc_open_title(args[0].c_str()), &tc_free_title);
    if (!doc) return hvtool::fail_with_core_error();
    TitleInfo info{};
    tc_title_info(doc.get(), &info); // cannot fail: the title is open
    if (index < 0 || static_cast<uint32_t>(index) >= info.objectCount)
        return hvtool::fail("no layer " + args[1] + " (the title has " +
                            std::to_string(info.objectCount) + ")");
    // The record is large (about 8 KB); keep it off the stack.
    auto record = std::make_unique<ObjectRecord>();
    if (tc_get_object(doc.get(), index, record.get()) != 0) return hvtool::fail_with_core_error();
    AnimSample sample{};
    // Cannot fail: both records are given.
    tc_evaluate_animation(record.get(), info.width, info.height, phase, time, &sample);
    write_sample(sample);
    return 0;
}

int run_length(const std::vector<std::string>& args) {
    if (args.size() != 2 || (args[1] != "in" && args[1] != "out"))
        return hvtool::usage_error("length");
    hvtool::DocPtr doc(tc_open_title(args[0].c_str()), &tc_free_title);
    if (!doc) return hvtool::fail_with_core_error();
    hvtool::print(json_number(tc_animation_length(doc.get(), args[1] == "out" ? 1 : 0)));
    return 0;
}

} // namespace

HV_COMMAND(sample, "sample", "FILE.hvnt INDEX PHASE TIME", run_sample);
HV_COMMAND(length, "length", "FILE.hvnt in|out", run_length);
