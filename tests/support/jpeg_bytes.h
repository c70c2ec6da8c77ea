// jpeg_bytes.h — JPEG files made with libjpeg-turbo, for tests and benchmarks of picture decoding.
#pragma once

#include <cstdint>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace hvtest {

// A JPEG of width x height from samples of `components` channels (rows top first) in colour
// space `space`; CMYK is written with Adobe's marker, as Photoshop does.
inline std::vector<uint8_t> encode_jpeg(int width, int height, int components, J_COLOR_SPACE space,
                                        const std::vector<uint8_t>& samples, int quality = 100) {
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&c, &buffer, &length);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (space == JCS_CMYK) c.write_Adobe_marker = TRUE;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        auto row =
                const_cast<JSAMPROW>(samples.data() + size_t(c.next_scanline) * width * components);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + length);
    std::free(buffer);
    return out;
}

} // namespace hvtest
