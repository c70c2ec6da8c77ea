// png_codec.cpp — PNG reading with libpng (png_encoder.cpp writes them).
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

} // namespace hv::codecs
