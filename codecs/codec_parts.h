// codec_parts.h — the codecs behind the table of codecs.cpp, one file each. Each follows the
// table's contract: buffers come from malloc (released with free), null on any failure, and
// nothing is written on standard error.
#pragma once

#include <cstdint>

namespace hv::codecs {

// 8-bit RGBA, top row first, of a picture whose header names a size within the decode limit
// (each decoder checks again what the file says before it allocates). 16-bit PNGs keep the high
// byte of each sample; CMYK JPEGs are converted as Adobe writes them.
uint8_t* decode_png(const uint8_t* bytes, uint64_t length, int32_t* width, int32_t* height);
uint8_t* decode_jpeg(const uint8_t* bytes, uint64_t length, int32_t* width, int32_t* height);
// BMP, TGA and GIF (the first frame); the caller has checked their headers.
uint8_t* decode_bmp_tga_gif(const uint8_t* bytes, uint64_t length, int32_t* width, int32_t* height);

// A PNG file of 8-bit RGBA pixels (zlib level 1, Sub filter, wholly transparent rows stored as
// zero runs without zlib); *out_length receives its size.
uint8_t* encode_png(const uint8_t* rgba, int32_t width, int32_t height, uint64_t* out_length);

// A zlib stream first, raw deflate data second; never writes beyond capacity. Bytes produced,
// or -1.
int64_t inflate(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity);
// The same through stb alone: the zlib header is checked, the checksum is not.
int64_t stb_inflate(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity);

} // namespace hv::codecs
