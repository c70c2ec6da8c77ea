// errors.cpp — the per-thread last-error text and code of the flat interface.
#include "errors.h"

#include <algorithm>

namespace {
// One text and code per thread, so threads never see each other's errors. Empty (and
// TC_ERROR_NONE) until the first failure.
thread_local std::string t_last_error;
thread_local int32_t t_last_error_code = TC_ERROR_NONE;
} // namespace

namespace tc {

void set_error(int32_t code, std::string_view text) {
    t_last_error.assign(text);
    // A zero byte would end the C string early: the message is kept whole with a space there.
    std::replace(t_last_error.begin(), t_last_error.end(), '\0', ' ');
    t_last_error_code = code;
}

} // namespace tc

extern "C" const char* tc_last_error(void) { return t_last_error.c_str(); }
extern "C" int32_t tc_last_error_code(void) { return t_last_error_code; }
