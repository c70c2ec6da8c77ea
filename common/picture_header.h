// picture_header.h — what a picture file says about itself before anything is decoded: which of
// the five supported formats (PNG, JPEG, BMP, TGA, GIF) it is and how large it would be.
//
// The core reads this to refuse other formats and oversized pictures before it calls the
// decoder; the codecs read it again to guard themselves. BMP and TGA headers are checked here
// field by field (the decoder behind them trusts what it is given).
#pragma once

#include <cstdint>

namespace hv {

enum class PictureFormat { unknown, png, jpeg, bmp, tga, gif };

struct PictureHeader {
    PictureFormat format = PictureFormat::unknown;
    uint32_t width = 0; // 0 when the header names no size
    uint32_t height = 0;
};

// Pictures imported into a title: at most this many pixels a side (the title's own limit).
constexpr uint32_t kMaxPictureSide = 16384;
// What the codecs decode at all (title assets made from Photoshop layers may be wider than a
// title): at most this many pixels a side and in total, 2 GiB of RGBA.
constexpr uint32_t kMaxDecodeSide = 1u << 24;
constexpr uint64_t kMaxDecodePixels = uint64_t(1) << 29;

// The format and size of an encoded picture. A file that starts like no supported format, or
// whose BMP or TGA header breaks the format's rules, is `unknown`; a JPEG without a frame
// header before its first scan has no size.
PictureHeader read_picture_header(const uint8_t* bytes, uint64_t length);

// True when the header names a size of at least 1 x 1 within max_side a side and
// kMaxDecodePixels in total.
bool picture_size_within(const PictureHeader& header, uint32_t max_side);

} // namespace hv
