// tc_import_image: sizing and centring, names, failures that leave the title unchanged.
#include "document.h"

#include "codecs.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

struct ImportTest : ::testing::Test {
    hvtest::TestFolder dir{"hv_core_import"};
    DocPtr doc{tc_new_title(1920, 1080), tc_free_title};

    // Tests replace the codec table with tc_set_codecs; registering again in TearDown restores the
    // normal table so a replaced decoder does not reach the next test.
    void SetUp() override { hv_register_codecs(); }
    void TearDown() override { hv_register_codecs(); }
    // A picture of one colour (compresses quickly even when large).
    std::string picture(const std::string& name, int w, int h) {
        // w * h * 4 RGBA bytes, computed in size_t so large sizes do not overflow int; every byte
        // is 0x5A.
        const std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0x5A);
        const std::string path = (dir / name).string();
        // The picture is written with the library's own PNG writer; a failed write fails the test
        // and shows the error text.
        EXPECT_EQ(tc_write_png(path.c_str(), w, h, px.data()), 0) << tc_last_error();
        return path;
    }
    // A failed tc_get_object fails the test, but the record is still returned.
    ObjectRecord get(int32_t index) {
        auto r = std::make_unique<ObjectRecord>();
        EXPECT_EQ(tc_get_object(doc.get(), index, r.get()), 0);
        return *r;
    }
    TitleInfo info() {
        TitleInfo i{};
        tc_title_info(doc.get(), &i);
        return i;
    }
};

// Reads four bytes as a big-endian unsigned number, the byte order the PNG header uses for width
// and height.
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The start of a PNG file (signature and IHDR) that names w x h; no pixel data follows.
std::string png_head(uint32_t w, uint32_t h) {
    // The 8-byte PNG signature, then the length and type of the IHDR chunk; width and height
    // follow at offsets 16 and 20, where sized_decoder reads them.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) b += char(v >> shift);
    // The remaining five IHDR bytes; no checksum or pixel data follows, so only a decoder that
    // reads the header alone can take this file.
    return b + std::string("\x08\x06\0\0\0", 5);
}

// A decoder that takes the size from the PNG header and hands out that many bytes of 0x5A: the
// sizing rules are tested at full picture sizes without paying for real PNG coding.
uint8_t* sized_decoder(const uint8_t* bytes, uint64_t length, int32_t* w, int32_t* h) {
    // With fewer than 24 bytes the width and height at offsets 16 to 23 cannot be read, so no
    // pixels are returned.
    if (length < 24) return nullptr;
    *w = int32_t(be32(bytes + 16));
    *h = int32_t(be32(bytes + 20));
    // size_t keeps the product from overflowing; for 3840 x 2160 it is 33,177,600 bytes.
    const size_t size = static_cast<size_t>(*w) * static_cast<size_t>(*h) * 4;
    auto* px = static_cast<uint8_t*>(std::malloc(size));
    std::memset(px, 0x5A, size);
    return px;
}

// Pictures larger than the 1920 x 1080 title shrink to fit with their aspect kept, smaller ones
// keep their size, and both are centred: 1000 x 3000 scales by 1080 / 3000 = 0.36 to 360 x 1080 at
// x = (1920 - 360) / 2 = 780, while 100 x 50 stays at x = 910, y = 515.
TEST_F(ImportTest, ShrinksToFitAndCentres) {
    CodecTable sized = hv_codec_table();
    sized.decode_image = sized_decoder;
    // Only the decoder is replaced; the rest of the table stays as registered, and TearDown
    // restores the decoder.
    tc_set_codecs(&sized);
    struct Case {
        int pw, ph;
        float w, h, x, y;
    };
    const Case cases[] = {
            {3840, 2160, 1920, 1080, 0, 0},
            {100, 50, 100, 50, 910, 515},
            {1000, 3000, 360, 1080, 780, 0},
            {101, 51, 101, 51, 910, 515}, // (1920 - 101) / 2 = 909.5 rounds away from zero
            {1, 5000, 1, 1080, 960, 0},   // a sliver keeps a box of at least 1 pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pw) + " x " + std::to_string(c.ph));
        const std::string path = (dir / "p.png").string();
        { std::ofstream(path, std::ios::binary) << png_head(c.pw, c.ph); }
        const int32_t index = tc_import_image(doc.get(), path.c_str());
        ASSERT_GE(index, 0) << tc_last_error();
        const ObjectRecord r = get(index);
        EXPECT_EQ(r.kind, TC_KIND_IMAGE);
        EXPECT_EQ(r.w, c.w);
        EXPECT_EQ(r.h, c.h);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        // The asset and its layer take consecutive ids, the layer's being one more than the
        // asset's.
        EXPECT_EQ(r.id, static_cast<int32_t>(r.asset) + 1);
        AssetInfo a{};
        ASSERT_EQ(tc_asset_info(doc.get(), static_cast<int32_t>(r.asset), &a), 0);
        EXPECT_EQ(a.width, static_cast<uint32_t>(c.pw));
        EXPECT_EQ(a.height, static_cast<uint32_t>(c.ph));
        const uint8_t* px = tc_asset_pixels(doc.get(), static_cast<int32_t>(r.asset));
        ASSERT_NE(px, nullptr);
        // The last byte of a pw * ph * 4 buffer, so the asset is shown to hold every pixel the
        // decoder gave.
        EXPECT_EQ(px[static_cast<size_t>(c.pw) * c.ph * 4 - 1], 0x5A);
    }
}

// On a fresh title the first import gets asset 1 and layer id 2, the second asset 3 and id 4; the
// second layer's name takes " 2" to stay unique.
TEST_F(ImportTest, NamesFromTheFileAndDefaultsForAdding) {
    const std::string logo = picture("logo.png", 4, 4);
    ASSERT_EQ(tc_import_image(doc.get(), logo.c_str()), 0);
    ASSERT_EQ(tc_import_image(doc.get(), logo.c_str()), 1);
    const ObjectRecord first = get(0), second = get(1);
    EXPECT_STREQ(first.name, "logo");
    EXPECT_STREQ(second.name, "logo 2");
    EXPECT_EQ(first.asset, 1u);
    EXPECT_EQ(first.id, 2);
    EXPECT_EQ(second.asset, 3u); // pictures are not shared between imports
    EXPECT_EQ(second.id, 4);
    AssetInfo a{};
    ASSERT_EQ(tc_asset_info(doc.get(), 3, &a), 0);
    EXPECT_STREQ(a.name, "logo");
    EXPECT_EQ(first.in.effect, TC_EFFECT_FADE);
    EXPECT_EQ(first.keepAspect, 1);
    const TitleInfo i = info();
    EXPECT_EQ(i.dirty, 1);
    EXPECT_EQ(i.revision, 3u);

    struct Case {
        const char* file;
        const char* name;
    };
    // The last extension is dropped ("a.b.png" gives "a.b"); an empty stem or a name that is not
    // valid UTF-8 falls back to "Image", and a name without an extension is kept whole.
    const Case cases[] = {{"a.b.png", "a.b"},
                          {".png", "Image"},
                          {"noext", "noext"},
                          {"bad\xFF.png", "Image"},
                          {"  spaced  .png", "  spaced  "}};
    for (const Case& c : cases) {
        const int32_t index = tc_import_image(doc.get(), picture(c.file, 2, 2).c_str());
        ASSERT_GE(index, 0) << tc_last_error();
        const ObjectRecord r = get(index);
        ASSERT_EQ(tc_asset_info(doc.get(), static_cast<int32_t>(r.asset), &a), 0);
        EXPECT_STREQ(a.name, c.name) << c.file; // the asset keeps the name as it is
    }
    // The "  spaced  " case comes last, so it is the last layer; its layer name is trimmed while
    // its asset name keeps the spaces.
    EXPECT_STREQ(get(info().objectCount - 1).name,
                 "spaced"); // the layer's name is made unique (trimmed)
}

TEST_F(ImportTest, FailuresLeaveTheTitleUnchanged) {
    const fs::path text = dir / "notes.png";
    { std::ofstream(text) << "this is not a picture"; }
    // A value-initialised table, with no decoder, release or other function set.
    const CodecTable none{};
    CodecTable no_release = hv_codec_table();
    no_release.release = nullptr;
    CodecTable throwing = hv_codec_table();
    // An exception thrown by the decoder is expected to come back as the internal-error text
    // below, with the title untouched.
    throwing.decode_image = [](const uint8_t*, uint64_t, int32_t*, int32_t*) -> uint8_t* {
        throw std::runtime_error("decoder exploded");
    };
    CodecTable zero_size = hv_codec_table();
    // A zero width is refused as unsupported even though a buffer is returned.
    zero_size.decode_image = [](const uint8_t*, uint64_t, int32_t* w, int32_t* h) -> uint8_t* {
        *w = 0;
        *h = 4;
        return static_cast<uint8_t*>(std::malloc(16));
    };
    const std::string good = picture("good.png", 3, 3);
    const std::string missing = (dir / "missing.png").string();
    const std::string unsupported = "' is not a supported image (PNG, JPG, BMP, TGA, GIF)";
    struct Case {
        const char* what;
        std::string path;
        const CodecTable* codecs;
        std::string error;
    };
    const Case cases[] = {
            {"text file", text.string(), nullptr, "'" + text.string() + unsupported},
            {"missing", missing, nullptr,
             "cannot read '" + missing + "': No such file or directory"},
            {"folder", dir.string(), nullptr, "cannot read '" + dir.string() + "': Is a directory"},
            {"null path", "", nullptr, "cannot read '': No such file or directory"},
            {"no decoder", good, &none, "'" + good + unsupported},
            {"no release", good, &no_release, "'" + good + unsupported},
            {"size 0", good, &zero_size, "'" + good + unsupported},
            {"fault", good, &throwing,
             "internal error while importing the image: decoder exploded"},
    };
    // One rectangle brings nextId to 2; every failing case must leave it at 2 and the asset list
    // empty, so a failure neither uses up an id nor keeps a decoded picture.
    tc_add_object(doc.get(), TC_KIND_RECT);
    const TitleInfo before = info();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.codecs) tc_set_codecs(c.codecs);
        // An empty path in the table stands for passing nullptr.
        const char* path = c.path.empty() ? nullptr : c.path.c_str();
        EXPECT_EQ(tc_import_image(doc.get(), path), -1);
        EXPECT_EQ(std::string(tc_last_error()), c.error);
        // Restores the normal codecs after every case; the cases with no table of their own rely
        // on this.
        hv_register_codecs();
        const TitleInfo after = info();
        EXPECT_EQ(after.revision, before.revision);
        EXPECT_EQ(after.objectCount, before.objectCount);
        EXPECT_TRUE(tc::content_of(*doc).assets.empty());
        EXPECT_EQ(tc::content_of(*doc).nextId, 2u);
    }
}

} // namespace
