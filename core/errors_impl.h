// errors_impl.h — the guard's template body; included by document.h.
#pragma once

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace tc {

// An internal fault the core raises on purpose (a broken invariant); carried to the guard.
struct InternalFault : std::exception {
    std::string message;
    explicit InternalFault(std::string m) : message(std::move(m)) {}
    const char* what() const noexcept override { return message.c_str(); }
};

template <typename T, typename F>
T run_guarded(const char* context, T failure, F&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        // Running out of memory ends the process in every function.
        std::abort();
    } catch (const std::exception& e) {
        const char* what = e.what();
        set_error(std::string("internal error while ") + context + ": " +
                  ((what && *what) ? what : "unknown error"));
    } catch (...) {
        set_error(std::string("internal error while ") + context + ": unknown error");
    }
    return failure;
}

} // namespace tc
