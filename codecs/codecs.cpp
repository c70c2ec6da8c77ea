// codecs.cpp — the table of codecs registered with the core. Decoding first reads the picture's
// header: only the five supported formats, within the decode limit, reach a decoder.
#include "codecs.h"

#include "codec_parts.h"
#include "picture_header.h"

#include <cstdlib>

namespace {

uint8_t* decode_image(const uint8_t* bytes, uint64_t length, int32_t* out_width,
                      int32_t* out_height) {
    if (!bytes || length == 0) return nullptr;
    const hv::PictureHeader header = hv::read_picture_header(bytes, length);
    // Title assets are stored as PNG and may be as wide as a Photoshop layer; every other format
    // only arrives by picture import, whose limit is kMaxPictureSide.
    const bool png = header.format == hv::PictureFormat::png;
    if (!hv::picture_size_within(header, png ? hv::kMaxDecodeSide : hv::kMaxPictureSide))
        return nullptr;
    int32_t w = 0, h = 0;
    uint8_t* pixels = nullptr;
    switch (header.format) {
    case hv::PictureFormat::png: pixels = hv::codecs::decode_png(bytes, length, &w, &h); break;
    case hv::PictureFormat::jpeg: pixels = hv::codecs::decode_jpeg(bytes, length, &w, &h); break;
    case hv::PictureFormat::bmp:
    case hv::PictureFormat::tga:
    case hv::PictureFormat::gif:
        pixels = hv::codecs::decode_bmp_tga_gif(bytes, length, &w, &h);
        break;
    case hv::PictureFormat::unknown: break;
    }
    // The decoders read the same header; a picture of another size than it names is refused.
    if (pixels && (uint32_t(w) != header.width || uint32_t(h) != header.height)) {
        std::free(pixels);
        pixels = nullptr;
    }
    if (pixels && out_width) *out_width = w;
    if (pixels && out_height) *out_height = h;
    return pixels;
}

void release(void* buffer) { std::free(buffer); }

} // namespace

CodecTable hv_codec_table() {
    return CodecTable{hv::codecs::encode_png, decode_image, hv::codecs::inflate, release};
}

void hv_register_codecs() {
    const CodecTable table = hv_codec_table();
    tc_set_codecs(&table);
}
