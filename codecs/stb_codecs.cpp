// stb_codecs.cpp — BMP, TGA and GIF through stb_image, compiled for those three formats alone
// (their headers have been checked by the caller, picture_header.cpp, before they get here),
// and stb's zlib inflater (the lenient reading behind inflate_codec.cpp).
//
// stb is compiled into this file with static linkage so that no other library's copy of stb can
// clash with it.
#include "codec_parts.h"

#include <climits>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_SUPPORT_ZLIB
#define STBI_MAX_DIMENSIONS 16384
#include "stb_image.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace hv::codecs {

uint8_t* decode_bmp_tga_gif(const uint8_t* bytes, uint64_t length, int32_t* width,
                            int32_t* height) {
    if (length > static_cast<uint64_t>(INT_MAX)) return nullptr;
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(length), &w, &h, &channels, 4);
    if (!pixels) return nullptr;
    *width = w;
    *height = h;
    return pixels; // allocated with malloc (STBI_MALLOC)
}

int64_t stb_inflate(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity) {
    if (!src || (!dst && capacity > 0) || length > static_cast<uint64_t>(INT_MAX)) return -1;
    const int room =
            capacity > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(capacity);
    const auto* in = reinterpret_cast<const char*>(src);
    auto* out = reinterpret_cast<char*>(dst);
    int produced = stbi_zlib_decode_buffer(out, room, in, static_cast<int>(length));
    if (produced < 0)
        produced = stbi_zlib_decode_noheader_buffer(out, room, in, static_cast<int>(length));
    return produced < 0 ? -1 : produced;
}

} // namespace hv::codecs
