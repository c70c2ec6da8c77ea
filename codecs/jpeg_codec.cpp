// jpeg_codec.cpp — JPEG reading with libjpeg-turbo.
//
// libjpeg reports errors through its error manager, which jumps back here with longjmp; as in
// png_codec.cpp, the setjmp sits in a small function and what must survive the jump lives in a
// state struct owned by the caller. Warnings (a truncated file, for one) are not printed: the
// picture decodes as far as its data goes, as other viewers show it.
#include "codec_parts.h"

#include "picture_header.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <new>

#include <jpeglib.h>

namespace hv::codecs {
namespace {

// Memory the library may take for its own work (a progressive file keeps all its coefficients):
// enough for the largest picture an import accepts.
constexpr long kWorkMemory = 1536L << 20;
// A progressive file may repeat scans without end; real files have a few dozen.
constexpr int kMaxScans = 500;

struct JpegRead {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump;
    uint8_t* pixels = nullptr;
    bool cmyk = false;
};

JpegRead& state_of(j_common_ptr info) {
    // info is the first member of JpegRead, so the two share an address.
    return *reinterpret_cast<JpegRead*>(info);
}

[[noreturn]] void on_error(j_common_ptr info) { std::longjmp(state_of(info).jump, 1); }
void on_message(j_common_ptr) {}

void on_progress(j_common_ptr info) {
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxScans) std::longjmp(state_of(info).jump, 1);
}

// Adobe's CMYK (stored inverted, as Photoshop writes it) to RGB, in place: each channel is
// scaled by K.
void cmyk_to_rgba(uint8_t* row, JDIMENSION width) {
    auto scale = [](unsigned x, unsigned k) {
        const unsigned t = x * k + 128;
        return uint8_t((t + (t >> 8)) >> 8);
    };
    for (JDIMENSION x = 0; x < width; ++x, row += 4) {
        const unsigned k = row[3];
        row[0] = scale(row[0], k);
        row[1] = scale(row[1], k);
        row[2] = scale(row[2], k);
        row[3] = 255;
    }
}

bool read_jpeg(JpegRead& r, const uint8_t* bytes, unsigned long length) {
    if (setjmp(r.jump)) return false;
    jpeg_create_decompress(&r.info);
    r.info.mem->max_memory_to_use = kWorkMemory;
    r.progress.progress_monitor = on_progress;
    r.info.progress = &r.progress;
    jpeg_mem_src(&r.info, bytes, length);
    jpeg_read_header(&r.info, TRUE);
    const PictureHeader size{PictureFormat::jpeg, r.info.image_width, r.info.image_height};
    if (!picture_size_within(size, kMaxDecodeSide)) return false;
    r.cmyk = r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK;
    r.info.out_color_space = r.cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&r.info);
    const size_t stride = size_t(r.info.output_width) * 4;
    if (r.info.output_components != 4) return false;
    r.pixels = static_cast<uint8_t*>(std::malloc(stride * r.info.output_height));
    if (!r.pixels) return false;
    while (r.info.output_scanline < r.info.output_height) {
        JSAMPROW row = r.pixels + stride * r.info.output_scanline;
        jpeg_read_scanlines(&r.info, &row, 1);
        if (r.cmyk) cmyk_to_rgba(row, r.info.output_width);
    }
    jpeg_finish_decompress(&r.info);
    return true;
}

} // namespace

uint8_t* decode_jpeg(const uint8_t* bytes, uint64_t length, int32_t* width, int32_t* height) {
    if (length > static_cast<uint64_t>(static_cast<unsigned long>(-1))) return nullptr;
    auto* r = new (std::nothrow) JpegRead;
    if (!r) return nullptr;
    r->info.err = jpeg_std_error(&r->errors);
    r->errors.error_exit = on_error;
    r->errors.output_message = on_message;
    const bool ok = read_jpeg(*r, bytes, static_cast<unsigned long>(length));
    jpeg_destroy_decompress(&r->info);
    uint8_t* pixels = r->pixels;
    if (ok) {
        *width = int32_t(r->info.output_width);
        *height = int32_t(r->info.output_height);
    } else {
        std::free(pixels);
        pixels = nullptr;
    }
    delete r;
    return pixels;
}

} // namespace hv::codecs
