// The codec table: each of the five formats decodes to the right pixels through its own
// decoder, anything else is refused, and the decoders guard their own sizes.
#include "codecs.h"
#include "jpeg_bytes.h"

#include <gtest/gtest.h>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#include <stb_image.h> // a second PNG reader, with its own inflater, for what the writer makes
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes fixture(const std::string& name) {
    std::ifstream f(std::string(HV_TEST_FIXTURES) + "/pictures/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

struct Decoded {
    bool ok = false;
    int32_t width = 0, height = 0;
    Bytes rgba;
};

Decoded decode(const Bytes& bytes) {
    const CodecTable t = hv_codec_table();
    Decoded d;
    uint8_t* px = t.decode_image(bytes.data(), bytes.size(), &d.width, &d.height);
    if (!px) return d;
    d.ok = true;
    d.rgba.assign(px, px + size_t(d.width) * size_t(d.height) * 4);
    t.release(px);
    return d;
}

const Bytes kFourPixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

TEST(Codecs, LosslessFormatsDecodeExactly) {
    struct Case {
        const char* file;
        int32_t width, height;
        Bytes rgba;
    };
    const Case cases[] = {
            {"rgba.png", 2, 2, kFourPixels},
            {"rgba.bmp", 2, 2, kFourPixels},
            {"rgba.tga", 2, 2, kFourPixels},
            {"rle.tga", 2, 2, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}},
            {"white.gif", 1, 1, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded d = decode(fixture(c.file));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.rgba, c.rgba);
    }
}

TEST(Codecs, JpegInEveryColourSpace) {
    struct Case {
        const char* name;
        int components;
        J_COLOR_SPACE space;
        Bytes sample; // one pixel, repeated over 16 x 16
        Bytes rgba;   // what it must decode to (within 2 levels)
    };
    const Case cases[] = {
            {"RGB", 3, JCS_RGB, {200, 100, 50}, {200, 100, 50, 255}},
            {"grey", 1, JCS_GRAYSCALE, {90}, {90, 90, 90, 255}},
            // Adobe's inverted CMYK: each channel is scaled by K.
            {"CMYK", 4, JCS_CMYK, {255, 128, 0, 128}, {128, 64, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes samples;
        for (int i = 0; i < 16 * 16; ++i)
            samples.insert(samples.end(), c.sample.begin(), c.sample.end());
        const Decoded d = decode(hvtest::encode_jpeg(16, 16, c.components, c.space, samples));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 16);
        EXPECT_EQ(d.height, 16);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(d.rgba[4 * 37 + k], c.rgba[k], 2) << k;
    }
}

TEST(Codecs, RefusedBeforeOrByTheDecoder) {
    // Other formats, hostile pictures, and a picture whose data ends early.
    Bytes cut = fixture("rgba.png");
    cut.resize(cut.size() - 30);
    const Bytes refused[] = {fixture("one.ppm"),
                             fixture("one.hdr"),
                             fixture("one.psd"),
                             fixture("text.png"),
                             fixture("min_jpeg_dht.jpg"),
                             fixture("min_png_empty_idat.png"),
                             fixture("min_bmp_height_intmin.bmp"),
                             fixture("tiny-23000-square.tga"),
                             cut,
                             Bytes{}};
    for (size_t i = 0; i < std::size(refused); ++i) EXPECT_FALSE(decode(refused[i]).ok) << i;
}

// Pictures the writer treats differently: wholly transparent rows (one zero run of every length
// left over after the copies of 258 bytes) at the top, between drawn rows and at the bottom, a
// transparent pixel with colour, rows that are all one value, noise, a single pixel.
std::vector<std::pair<std::string, Decoded>> pictures_to_write() {
    std::vector<std::pair<std::string, Decoded>> out;
    auto make = [&](const std::string& name, int32_t w, int32_t h, auto pixel) {
        Decoded d{true, w, h, Bytes(size_t(w) * size_t(h) * 4)};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    d.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = pixel(x, y, c);
        out.emplace_back(name, std::move(d));
    };
    uint32_t seed = 12345;
    auto noise = [&seed](int32_t, int32_t, int) {
        seed = seed * 1664525u + 1013904223u;
        return uint8_t(seed >> 24);
    };
    make("noise", 37, 23, noise);
    make("one pixel", 1, 1, [](int32_t, int32_t, int c) { return uint8_t(c * 60 + 1); });
    make("transparent", 300, 40, [](int32_t, int32_t, int) { return uint8_t(0); });
    make("opaque white", 64, 8, [](int32_t, int32_t, int) { return uint8_t(255); });
    // A band of drawn rows among transparent ones, one row of colour under zero alpha.
    make("band", 1920, 60, [](int32_t x, int32_t y, int c) {
        if (y == 50) return uint8_t(c == 3 ? 0 : 200);
        return y >= 20 && y < 30 ? uint8_t((x * 7 + y * 3 + c * 50) % 256) : uint8_t(0);
    });
    // Runs of 1..300 transparent rows of one pixel (5..1205 bytes each with the filter byte):
    // every remainder past the copies of 258 bytes.
    int32_t h = 0;
    std::vector<bool> drawn;
    for (int run = 1; run <= 300; ++run) {
        drawn.insert(drawn.end(), size_t(run), false);
        drawn.push_back(true);
        h += run + 1;
    }
    make("runs", 1, h,
         [&](int32_t, int32_t y, int c) { return drawn[size_t(y)] ? uint8_t(c + 1) : uint8_t(0); });
    return out;
}

TEST(Codecs, WrittenPngsReadBackExactlyInLibpngAndStb) {
    const CodecTable t = hv_codec_table();
    for (const auto& [name, picture] : pictures_to_write()) {
        SCOPED_TRACE(name);
        uint64_t length = 0;
        uint8_t* png = t.encode_png(picture.rgba.data(), picture.width, picture.height, &length);
        ASSERT_TRUE(png);
        const Bytes bytes(png, png + length);
        t.release(png);
        const Decoded libpng = decode(bytes);
        ASSERT_TRUE(libpng.ok);
        EXPECT_EQ(libpng.width, picture.width);
        EXPECT_EQ(libpng.height, picture.height);
        EXPECT_TRUE(libpng.rgba == picture.rgba);
        int w = 0, h = 0, channels = 0;
        uint8_t* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
        ASSERT_TRUE(px) << stbi_failure_reason();
        EXPECT_TRUE(Bytes(px, px + size_t(w) * size_t(h) * 4) == picture.rgba);
        std::free(px);
    }
}

} // namespace
