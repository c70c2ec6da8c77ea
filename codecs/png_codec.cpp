// png_codec.cpp — PNG reading and writing with libpng.
//
// libpng reports errors by longjmp. Each setjmp sits in a small function whose own locals are
// not changed after it; everything that must survive a jump lives in a state struct owned by
// the caller, which releases it on either path.
#include "codec_parts.h"

#include "picture_header.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace hv::codecs {
namespace {

// zlib's fastest level with libpng's per-row filter choice: on a 3840 x 2160 picture it encodes
// in half the time of stb_image_write at its level 6 and gives a third smaller file; zlib's
// level 6 would be twice as slow as stb for 17 % less again (bench_title_file). Titles are saved
// and autosaved on the interface thread, so time counts more than the last bytes.
constexpr int kCompressionLevel = 1;

[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// [SECTION] Reading

struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

void read_input(png_structp png, png_bytep out, size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > in->size - in->pos) png_error(png, "read past the end");
    std::memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0, height = 0;
};

// Every colour type and depth becomes 8-bit RGBA: palettes and small grey depths expanded,
// transparency chunks turned into alpha, 16-bit samples cut to their high byte, no gamma change.
void request_rgba8(png_structp png) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
}

bool read_png(PngRead& r, PngInput& input) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &input, read_input);
    png_set_user_limits(r.png, kMaxDecodeSide, kMaxDecodeSide);
    png_read_info(r.png, r.info);
    r.width = png_get_image_width(r.png, r.info);
    r.height = png_get_image_height(r.png, r.info);
    if (!picture_size_within(PictureHeader{PictureFormat::png, r.width, r.height}, kMaxDecodeSide))
        return false;
    request_rgba8(r.png);
    png_read_update_info(r.png, r.info);
    const size_t stride = size_t(r.width) * 4;
    if (png_get_rowbytes(r.png, r.info) != stride) return false;
    r.pixels = static_cast<uint8_t*>(std::malloc(stride * r.height));
    r.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * r.height));
    if (!r.pixels || !r.rows) return false;
    for (png_uint_32 y = 0; y < r.height; ++y) r.rows[y] = r.pixels + stride * y;
    png_read_image(r.png, r.rows);
    return true; // what follows the pixels (IEND, late chunks) is not needed
}

// [SECTION] Writing

struct PngOutput {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

void write_output(png_structp png, png_bytep bytes, size_t n) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (n > out->capacity - out->size) {
        size_t grown = out->capacity ? out->capacity : 65536;
        while (grown - out->size < n) {
            if (grown > SIZE_MAX / 2) png_error(png, "too large");
            grown *= 2;
        }
        auto* data = static_cast<uint8_t*>(std::realloc(out->data, grown));
        if (!data) png_error(png, "out of memory");
        out->data = data;
        out->capacity = grown;
    }
    std::memcpy(out->data + out->size, bytes, n);
    out->size += n;
}

void flush_output(png_structp) {}

struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngOutput out;
};

bool write_png(PngWrite& w, const uint8_t* rgba, png_uint_32 width, png_uint_32 height) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, &w.out, write_output, flush_output);
    png_set_compression_level(w.png, kCompressionLevel);
    png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    const size_t stride = size_t(width) * 4;
    for (png_uint_32 y = 0; y < height; ++y) png_write_row(w.png, rgba + stride * y);
    png_write_end(w.png, nullptr);
    return true;
}

} // namespace

uint8_t* decode_png(const uint8_t* bytes, uint64_t length, int32_t* width, int32_t* height) {
    PngInput input{bytes, size_t(length)};
    PngRead r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    r.info = r.png ? png_create_info_struct(r.png) : nullptr;
    const bool ok = r.info && read_png(r, input);
    png_destroy_read_struct(r.png ? &r.png : nullptr, r.info ? &r.info : nullptr, nullptr);
    std::free(r.rows);
    if (!ok) {
        std::free(r.pixels);
        return nullptr;
    }
    *width = int32_t(r.width);
    *height = int32_t(r.height);
    return r.pixels;
}

uint8_t* encode_png(const uint8_t* rgba, int32_t width, int32_t height, uint64_t* out_length) {
    if (out_length) *out_length = 0;
    if (!rgba || width <= 0 || height <= 0 || uint64_t(width) > PNG_UINT_31_MAX ||
        uint64_t(height) > PNG_UINT_31_MAX || uint64_t(width) * 4 > SIZE_MAX / uint64_t(height))
        return nullptr;
    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    const bool ok = w.info && write_png(w, rgba, png_uint_32(width), png_uint_32(height));
    png_destroy_write_struct(w.png ? &w.png : nullptr, w.info ? &w.info : nullptr);
    if (!ok || w.out.size == 0) {
        std::free(w.out.data);
        return nullptr;
    }
    if (out_length) *out_length = w.out.size;
    return w.out.data;
}

} // namespace hv::codecs
