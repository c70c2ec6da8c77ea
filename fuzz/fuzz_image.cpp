// fuzz_image.cpp — picture decoding as picture import runs it: the core reads the header (the
// five formats, at most 16384 pixels a side), then the registered decoder table (libpng,
// libjpeg-turbo, stb for BMP, TGA and GIF). A decoded picture has exactly the size its header
// names; a refusal always says why.
#include "codecs.h"
#include "document.h"
#include "picture_header.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (hv_register_codecs(), true);
    (void)registered;
    // Pictures beyond the import limit are refused before any decoding and are run as they are;
    // those inside it but above 4 megapixels would decode honestly into more memory than the
    // fuzzer allows, so they stop at the header.
    const hv::PictureHeader header = hv::read_picture_header(data, size);
    const uint64_t pixels = uint64_t(header.width) * header.height;
    const bool over_limit =
            header.width > hv::kMaxPictureSide || header.height > hv::kMaxPictureSide;
    if (!over_limit && pixels > (uint64_t(1) << 22)) return 0;

    tc::Picture picture;
    tc::Failure failure;
    if (tc::decode_picture(data, size, "fuzz", picture, failure)) {
        if (over_limit || picture.width != header.width || picture.height != header.height ||
            picture.rgba.size() != size_t(picture.width) * picture.height * 4)
            __builtin_trap();
    } else if (failure.text.empty() || failure.code == TC_ERROR_NONE) {
        __builtin_trap();
    }
    return 0;
}
