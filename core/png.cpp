// png.cpp — tc_write_png and tc_version.
#include "document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Writes bytes to path, replacing any file there. On failure `reason` holds the system's text.
bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason) {
    errno = 0;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        reason = std::strerror(errno ? errno : EIO);
        return false;
    }
    const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int write_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed) {
        reason = std::strerror(!wrote && write_errno ? write_errno : errno ? errno : EIO);
        return false;
    }
    return true;
}

} // namespace

extern "C" {

const char* tc_version(void) { return "0.1.0"; }

int32_t tc_write_png(const char* path, int32_t width, int32_t height, const uint8_t* rgba) {
    return tc::run_guarded("writing the PNG", int32_t{-1}, [&]() -> int32_t {
        // The file system gets the caller's bytes; messages get them as valid UTF-8.
        const std::string raw_path = path ? path : "";
        if (width <= 0 || height <= 0 || !rgba) {
            tc::set_error("no image data");
            return -1;
        }
        std::vector<uint8_t> png;
        if (!tc::encode_png(rgba, width, height, png)) {
            tc::set_error("PNG encoder not available");
            return -1;
        }
        std::string reason;
        if (!write_whole_file(raw_path, png, reason)) {
            tc::set_error("cannot write '" + tc::sanitize_utf8(raw_path) + "': " + reason);
            return -1;
        }
        return 0;
    });
}

} // extern "C"
