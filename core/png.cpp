// png.cpp — tc_write_png and tc_version.
#include "document.h"
#include "file_io.h"

extern "C" {

// The pointer refers to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* tc_version(void) { return "0.1.0"; }

int32_t tc_write_png(const char* path, int32_t width, int32_t height, const uint8_t* rgba) {
    return tc::run_guarded("writing the PNG", int32_t{-1}, [&]() -> int32_t {
        // A zero or negative size, or no pixel data, is refused before any encoding is tried.
        if (width <= 0 || height <= 0 || !rgba) {
            tc::set_error(TC_ERROR_INVALID_ARGUMENT, "no image data");
            return -1;
        }
        std::vector<uint8_t> png;
        // A false return from encode_png is reported as an unsupported operation rather than bad
        // input.
        if (!tc::encode_png(rgba, width, height, png)) {
            tc::set_error(TC_ERROR_UNSUPPORTED, "PNG encoder not available");
            return -1;
        }
        tc::Failure failure;
        // write_output_file fills `failure` when it fails, and set_error reports that failure as
        // it stands.
        if (!tc::write_output_file(tc::path_arg(path), png, failure)) {
            tc::set_error(failure);
            return -1;
        }
        return 0;
    });
}

} // extern "C"
