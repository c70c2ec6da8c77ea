// errors.cpp — the per-thread last-error text of the flat interface.
#include "document.h"

#include <algorithm>

namespace {
// One text per thread, so threads never see each other's errors. Empty until the first failure.
thread_local std::string t_last_error;
} // namespace

namespace tc {

void set_error(std::string_view text) {
    t_last_error.assign(text);
    // A zero byte would end the C string early: the message is kept whole with a space there.
    std::replace(t_last_error.begin(), t_last_error.end(), '\0', ' ');
}

} // namespace tc

extern "C" const char* tc_last_error(void) { return t_last_error.c_str(); }
