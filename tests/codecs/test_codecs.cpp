// The codec table: each of the five formats decodes to the right pixels through its own
// decoder, anything else is refused, and the decoders guard their own sizes.
#include "codecs.h"
#include "jpeg_bytes.h"

#include <gtest/gtest.h>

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

} // namespace
