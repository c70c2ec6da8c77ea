// inflate_codec.cpp — the registered inflater. A well-formed zlib stream (header and checksum
// right, output within the room given) is inflated by libdeflate, which is several times faster;
// anything else is handed to stb's reading, which decides exactly as before: the checksum is not
// checked there, and raw deflate data is tried when the zlib reading fails. libdeflate succeeds
// only on streams that stb reads to the same bytes, so what is accepted and what comes out do not
// depend on which of the two read it.
#include "codec_parts.h"

#include <libdeflate.h>

#include <memory>

namespace hv::codecs {

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One per thread: a decompressor holds tables that are costly to set up for every channel.
libdeflate_decompressor* thread_decompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(
            libdeflate_alloc_decompressor());
    return d.get();
}

} // namespace

int64_t inflate(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity) {
    if (!src || (!dst && capacity > 0)) return -1;
    if (libdeflate_decompressor* d = thread_decompressor()) {
        size_t used = 0, produced = 0;
        if (libdeflate_zlib_decompress_ex(d, src, size_t(length), dst, size_t(capacity), &used,
                                          &produced) == LIBDEFLATE_SUCCESS)
            return static_cast<int64_t>(produced);
    }
    return stb_inflate(src, length, dst, capacity);
}

} // namespace hv::codecs
