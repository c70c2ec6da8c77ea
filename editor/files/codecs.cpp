// codecs.cpp — the picture and compression codecs registered with the core, built on stb:
// stb_image (decode, and its zlib inflater) and stb_image_write (PNG encode).
//
// stb is compiled into this file with static linkage so that no other library's copy of stb can
// clash with it.
#include "codecs.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include "stb_image.h"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// zlib level used for PNG pictures inside titles and for exported PNG files.
constexpr int kPngCompressionLevel = 6;
// Set once before main (the writer's level is a variable of this file), never while encoding.
[[maybe_unused]] const int kPngLevelApplied = (stbi_write_png_compression_level = kPngCompressionLevel);

// The PNG writer hands over the whole file in one or more pieces; they are gathered here.
struct PngSink {
    uint8_t* data = nullptr;
    size_t size = 0;
    bool failed = false;
};

void append_to_sink(void* context, void* bytes, int size) {
    auto* sink = static_cast<PngSink*>(context);
    if (sink->failed || size <= 0) return;
    auto* grown = static_cast<uint8_t*>(std::realloc(sink->data, sink->size + static_cast<size_t>(size)));
    if (!grown) {
        sink->failed = true;
        return;
    }
    std::memcpy(grown + sink->size, bytes, static_cast<size_t>(size));
    sink->data = grown;
    sink->size += static_cast<size_t>(size);
}

// Returns a malloc'd PNG file (released with hv_release) or null.
uint8_t* hv_encode_png(const uint8_t* rgba, int32_t width, int32_t height, uint64_t* out_length) {
    if (out_length) *out_length = 0;
    if (!rgba || width <= 0 || height <= 0) return nullptr;
    // stb_image_write sizes everything in int: keep the filtered image (rows + filter byte) inside.
    if (static_cast<int64_t>(width) * 4 + 1 > INT_MAX / height) return nullptr;
    PngSink sink;
    const int ok = stbi_write_png_to_func(append_to_sink, &sink, width, height, 4, rgba, width * 4);
    if (!ok || sink.failed || sink.size == 0) {
        std::free(sink.data);
        return nullptr;
    }
    if (out_length) *out_length = sink.size;
    return sink.data;
}

// 8-bit RGBA of any picture stb_image reads (16-bit pictures are reduced to 8 bits), or null.
uint8_t* hv_decode_image(const uint8_t* bytes, uint64_t length, int32_t* out_width, int32_t* out_height) {
    if (!bytes || length == 0 || length > static_cast<uint64_t>(INT_MAX)) return nullptr;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(length), &w, &h, &channels, 4);
    if (!pixels) return nullptr;
    if (out_width) *out_width = w;
    if (out_height) *out_height = h;
    return pixels; // allocated with malloc (STBI_MALLOC), freed by hv_release
}

// A zlib stream first, raw deflate data second; never writes beyond capacity, and data that
// needs more room fails. Bytes produced, or -1.
int64_t hv_inflate(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity) {
    if (!src || (!dst && capacity > 0) || length > static_cast<uint64_t>(INT_MAX)) return -1;
    const int room = capacity > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
    const auto* in = reinterpret_cast<const char*>(src);
    auto* out = reinterpret_cast<char*>(dst);
    int produced = stbi_zlib_decode_buffer(out, room, in, static_cast<int>(length));
    if (produced < 0) produced = stbi_zlib_decode_noheader_buffer(out, room, in, static_cast<int>(length));
    return produced < 0 ? -1 : produced;
}

void hv_release(void* buffer) { std::free(buffer); }

} // namespace

CodecTable hv_codec_table() {
    return CodecTable{hv_encode_png, hv_decode_image, hv_inflate, hv_release};
}

void hv_register_codecs() {
    const CodecTable table = hv_codec_table();
    tc_set_codecs(&table);
}
