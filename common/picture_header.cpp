// picture_header.cpp — recognising the five picture formats and reading their sizes.
#include "picture_header.h"

#include "byte_cursor.h"

#include <cstring>

namespace hv {
namespace {

bool starts_with(const uint8_t* bytes, uint64_t length, const char* magic, size_t n) {
    return length >= n && std::memcmp(bytes, magic, n) == 0;
}

// PNG: the signature, then IHDR as the first chunk.
PictureHeader png_header(ByteCursor in) {
    in.skip(8);
    const uint32_t chunk_length = in.u32be();
    const auto type = in.take(4);
    PictureHeader h{PictureFormat::png, in.u32be(), in.u32be()};
    if (!in.ok() || chunk_length != 13 || std::memcmp(type.data(), "IHDR", 4) != 0) return {};
    return h;
}

bool is_sof_marker(uint8_t m) {
    // C0..CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // conditioning).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// JPEG: walks the marker segments after SOI up to the first frame header.
PictureHeader jpeg_header(ByteCursor in) {
    in.skip(2);
    while (in.ok() && in.remaining() >= 4) {
        if (in.u8() != 0xFF) return {};
        uint8_t marker = in.u8();
        while (marker == 0xFF && in.ok()) marker = in.u8(); // fill bytes
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA) break; // end of image or a scan before any frame
        const uint16_t length = in.u16be();
        if (length < 2) return {};
        if (is_sof_marker(marker)) {
            in.u8(); // sample precision
            const uint16_t height = in.u16be();
            const uint16_t width = in.u16be();
            if (!in.ok()) break;
            return PictureHeader{PictureFormat::jpeg, width, height};
        }
        in.skip(length - 2u);
    }
    return PictureHeader{PictureFormat::jpeg, 0, 0};
}

// BMP: the file header and the DIB header variants the decoder knows; heights are signed
// (negative rows run top down) and INT32_MIN has no positive counterpart.
PictureHeader bmp_header(ByteCursor in) {
    in.skip(10);
    const uint32_t offset = in.u32le();
    const uint32_t header_size = in.u32le();
    int64_t width = 0, height = 0;
    if (header_size == 12) {
        width = in.u16le();
        height = in.u16le();
    } else if (header_size == 40 || header_size == 56 || header_size == 108 || header_size == 124) {
        width = int32_t(in.u32le());
        height = int32_t(in.u32le());
    } else {
        return {};
    }
    const uint16_t planes = in.u16le();
    const uint16_t bits = in.u16le();
    const uint32_t compression = header_size == 12 ? 0 : in.u32le();
    const bool bits_ok =
            bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compression_ok =
            compression == 0 || (compression == 3 && (bits == 16 || bits == 32));
    if (!in.ok() || planes != 1 || !bits_ok || !compression_ok || offset < 14u + header_size ||
        width <= 0 || height == 0 || height == INT32_MIN)
        return {};
    return PictureHeader{PictureFormat::bmp, uint32_t(width),
                         uint32_t(height < 0 ? -height : height)};
}

bool one_of(uint8_t v, std::initializer_list<uint8_t> values) {
    for (uint8_t x : values)
        if (v == x) return true;
    return false;
}

// TGA has no signature: the header must follow the format's rules for the kinds the decoder
// reads (true colour, grey or colour-mapped, each plain or run-length encoded).
PictureHeader tga_header(ByteCursor in) {
    in.u8(); // length of the image id
    const uint8_t map_type = in.u8();
    const uint8_t image_type = in.u8();
    in.u16le(); // first colour-map entry
    const uint16_t map_length = in.u16le();
    const uint8_t map_bits = in.u8();
    in.skip(4); // origin
    const uint16_t width = in.u16le();
    const uint16_t height = in.u16le();
    const uint8_t bits = in.u8();
    if (!in.ok() || width == 0 || height == 0) return {};
    if (map_type == 1) {
        if (!one_of(image_type, {1, 9}) || map_length == 0 ||
            !one_of(map_bits, {8, 15, 16, 24, 32}) || !one_of(bits, {8, 16}))
            return {};
    } else if (map_type == 0) {
        if (!one_of(image_type, {2, 3, 10, 11}) || !one_of(bits, {8, 15, 16, 24, 32})) return {};
    } else {
        return {};
    }
    return PictureHeader{PictureFormat::tga, width, height};
}

// GIF: the logical screen, which is the size of every decoded frame.
PictureHeader gif_header(ByteCursor in) {
    in.skip(6);
    PictureHeader h{PictureFormat::gif, in.u16le(), in.u16le()};
    return in.ok() ? h : PictureHeader{};
}

} // namespace

PictureHeader read_picture_header(const uint8_t* bytes, uint64_t length) {
    if (!bytes) return {};
    const ByteCursor in(bytes, length);
    if (starts_with(bytes, length, "\x89PNG\r\n\x1a\n", 8)) return png_header(in);
    if (starts_with(bytes, length, "\xFF\xD8\xFF", 3)) return jpeg_header(in);
    if (starts_with(bytes, length, "GIF87a", 6) || starts_with(bytes, length, "GIF89a", 6))
        return gif_header(in);
    if (starts_with(bytes, length, "BM", 2)) return bmp_header(in);
    return tga_header(in);
}

bool picture_size_within(const PictureHeader& header, uint32_t max_side) {
    const uint64_t pixels = uint64_t(header.width) * header.height;
    return header.width >= 1 && header.height >= 1 && header.width <= max_side &&
           header.height <= max_side && header.width <= kMaxDecodeSide &&
           header.height <= kMaxDecodeSide && pixels <= kMaxDecodePixels;
}

} // namespace hv
