// errors.h — the core's failures: the per-thread error text and code of the flat interface, and
// the guard that keeps internal faults from crossing it.
#pragma once

#include "title_core.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace tc {

// One failure as the interface reports it: a TcErrorCode and its text.
struct Failure {
    int32_t code = TC_ERROR_NONE;
    std::string text;
};

// Replaces the calling thread's error text and code (zero bytes in the text become spaces).
void set_error(int32_t code, std::string_view text);
inline void set_error(const Failure& failure) { set_error(failure.code, failure.text); }

// An internal fault the core raises on purpose (a broken invariant); carried to the guard.
struct InternalFault : std::exception {
    std::string message;
    explicit InternalFault(std::string m) : message(std::move(m)) {}
    const char* what() const noexcept override { return message.c_str(); }
};

// Runs work; an exception escaping it becomes a failure with the result `failure`:
//  - running out of memory: "not enough memory while <context>" (TC_ERROR_OUT_OF_MEMORY), so a
//    reader that meets a file larger than memory fails cleanly instead of ending the program;
//  - anything else: "internal error while <context>: <message>" (TC_ERROR_INTERNAL).
template <typename T, typename F>
T run_guarded(const char* context, T failure, F&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        set_error(TC_ERROR_OUT_OF_MEMORY, std::string("not enough memory while ") + context);
    } catch (const std::exception& e) {
        const char* what = e.what();
        set_error(TC_ERROR_INTERNAL, std::string("internal error while ") + context + ": " +
                                             ((what && *what) ? what : "unknown error"));
    } catch (...) {
        set_error(TC_ERROR_INTERNAL,
                  std::string("internal error while ") + context + ": unknown error");
    }
    return failure;
}

// Runs the body of an interface function that has no guard: nothing may unwind into the
// caller, so an exception escaping work (an internal fault, or running out of memory) ends the
// process through std::terminate.
template <typename F>
decltype(auto) no_unwind(F&& work) noexcept {
    return work();
}

} // namespace tc
