// Per-thread error texts, the guard, the codec table (and the editor's stb codecs behind it),
// tc_write_png and tc_version.
#include "document.h"

#include "codecs.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test starts with the stb codecs registered and leaves them registered.
struct CodecsTest : ::testing::Test {
    hvtest::TestFolder dir{"hv_core_codecs"};
    // Scratch folder for the files the PNG-writing tests create; paths inside it are built as dir
    // / name.
    void SetUp() override { hv_register_codecs(); }
    // Registering again on teardown matters because several tests install a partial or altered
    // table with tc_set_codecs, and the next test must not inherit it.
    void TearDown() override { hv_register_codecs(); }
};

// Builds w * h RGBA pixels, four bytes each, in a varied pattern so that a dropped or reordered
// byte fails a round-trip comparison. For example, i = 13 gives 13 * 7 + 1 = 92. The size is
// computed in size_t so w * h * 4 is not done in int.
std::vector<uint8_t> gradient_pixels(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 + i / 13);
    return px;
}

std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    // Reads the whole file as raw bytes, without text-mode translation, for decoding with
    // tc::decode_image.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(Errors, PerThreadEmptyAtFirstAndZeroBytesBecomeSpaces) {
    // The explicit length 9 makes the std::string keep the embedded zero byte; a plain literal
    // would stop the text at "bad".
    tc::set_error(TC_ERROR_DAMAGED, std::string("bad\0thing", 9));
    EXPECT_STREQ(tc_last_error(), "bad thing");
    EXPECT_EQ(tc_last_error_code(), TC_ERROR_DAMAGED);
    std::string seen = "unset";
    int32_t seen_code = -1;
    // The other thread reads its own error slot. join() finishes before seen and seen_code are
    // checked, so capturing them by reference is fine.
    std::thread([&] {
        seen = tc_last_error();
        seen_code = tc_last_error_code();
    }).join();
    EXPECT_EQ(seen, "");
    EXPECT_EQ(seen_code, TC_ERROR_NONE);
    EXPECT_STREQ(tc_last_error(), "bad thing");
}

TEST(Errors, GuardTurnsFaultsIntoErrorTexts) {
    // The guard returns the given fallback, -1, whenever the body throws. An InternalFault keeps
    // its message after the "internal error while <what>:" prefix.
    EXPECT_EQ(tc::run_guarded("testing", -1, []() -> int { throw tc::InternalFault("broken"); }),
              -1);
    EXPECT_STREQ(tc_last_error(), "internal error while testing: broken");
    // A standard exception with an empty message is reported as "unknown error", the same text
    // used for something that is not an exception at all, such as the int thrown next.
    EXPECT_EQ(tc::run_guarded("testing", -1, []() -> int { throw std::runtime_error(""); }), -1);
    EXPECT_STREQ(tc_last_error(), "internal error while testing: unknown error");
    EXPECT_EQ(tc::run_guarded("testing", -1, []() -> int { throw 5; }), -1);
    EXPECT_STREQ(tc_last_error(), "internal error while testing: unknown error");
    // All three faults above share TC_ERROR_INTERNAL; only bad_alloc gets its own text and code.
    EXPECT_EQ(tc_last_error_code(), TC_ERROR_INTERNAL);
    // Running out of memory inside a guarded reader is a failure too, not the end of the program.
    EXPECT_EQ(tc::run_guarded("testing", -1, []() -> int { throw std::bad_alloc(); }), -1);
    EXPECT_STREQ(tc_last_error(), "not enough memory while testing");
    EXPECT_EQ(tc_last_error_code(), TC_ERROR_OUT_OF_MEMORY);
    // When the body returns normally, its value passes through in place of the fallback.
    EXPECT_EQ(tc::run_guarded("testing", -1, [] { return 3; }), 3);
    EXPECT_EQ(tc_last_error_code(), TC_ERROR_OUT_OF_MEMORY); // success leaves text and code alone
}

TEST_F(CodecsTest, PngRoundTripThroughTheCoreWrappers) {
    // Odd sizes (13 x 7) keep the round trip from relying on even dimensions.
    const auto px = gradient_pixels(13, 7);
    std::vector<uint8_t> png;
    ASSERT_TRUE(tc::have_png_encoder());
    ASSERT_TRUE(tc::encode_png(px.data(), 13, 7, png));
    ASSERT_GT(png.size(), 8u);
    // Bytes 1 to 3 of the standard PNG signature spell "PNG", so this shows the encoder really
    // produced PNG data.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(tc::decode_image(png.data(), png.size(), w, h, back));
    EXPECT_EQ(w, 13u);
    EXPECT_EQ(h, 7u);
    // PNG is lossless, so the decoded RGBA must match the input byte for byte.
    EXPECT_EQ(back, px);
    std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
    // Five arbitrary bytes are not a known image format, so decoding fails and returns false.
    EXPECT_FALSE(tc::decode_image(junk.data(), junk.size(), w, h, back));
}

TEST_F(CodecsTest, SixteenBitPngArrivesAsEightBitRgba) {
    // A 1 x 1 16-bit greyscale PNG of the value 0x8040.
    const std::vector<uint8_t> png = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
            0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00,
            0x00, 0x6A, 0xEE, 0x47, 0x16, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78,
            0x9C, 0x63, 0x68, 0x70, 0x00, 0x00, 0x01, 0x43, 0x00, 0xC1, 0x5F, 0xD4, 0x95, 0x0D,
            0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(tc::decode_image(png.data(), png.size(), w, h, px));
    // One pixel always comes back as four bytes, whatever the source bit depth.
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[0], 0x80);
    EXPECT_EQ(px[1], 0x80);
    // Grey is spread into the colour channels and alpha is set opaque, since the source has no
    // alpha. Only the eight-bit result is checked, not the original 16-bit precision.
    EXPECT_EQ(px[3], 0xFF);
}

TEST_F(CodecsTest, InflateReadsZlibThenRawAndNeverOverflows) {
    // "hello" as a zlib stream and as raw deflate data.
    const std::vector<uint8_t> zlib = {0x78, 0xDA, 0xCB, 0x48, 0xCD, 0xC9, 0xC9,
                                       0x07, 0x00, 0x06, 0x2C, 0x02, 0x15};
    const std::vector<uint8_t> raw = {0xCB, 0x48, 0xCD, 0xC9, 0xC9, 0x07, 0x00};
    uint8_t out[16];
    // Filling the whole 16-byte buffer with 0xAA marks every byte that inflate_bytes leaves
    // untouched. The capacity passed is 8, so out[8] onward must keep the marker.
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(tc::inflate_bytes(zlib.data(), zlib.size(), out, 8), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "hello");
    EXPECT_EQ(out[5], 0); // the rest of the destination is zero-filled
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(out[8], 0xAA); // ... and nothing beyond the capacity is touched
    // A stream without the zlib header is also accepted and gives the same 5 bytes.
    EXPECT_EQ(tc::inflate_bytes(raw.data(), raw.size(), out, 8), 5);
    // The checksum is not checked: a stream whose checksum is wrong still reads.
    std::vector<uint8_t> bad_sum = zlib;
    // Flipping the last byte damages only the stream's trailing checksum; the compressed data
    // itself stays intact.
    bad_sum.back() ^= 0xFF;
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(tc::inflate_bytes(bad_sum.data(), bad_sum.size(), out, 8), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "hello");
    std::memset(out, 0xAA, sizeof out);
    // With room for only 3 of the 5 bytes the call fails with -1 rather than returning a cut
    // result. out[3], the first byte past that capacity, keeps its marker.
    EXPECT_EQ(tc::inflate_bytes(zlib.data(), zlib.size(), out, 3), -1); // needs more room
    EXPECT_EQ(out[3], 0xAA);
    const uint8_t junk[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Four 0xFF bytes are neither a valid zlib stream nor valid raw deflate data, so both attempts
    // fail.
    EXPECT_EQ(tc::inflate_bytes(junk, sizeof junk, out, 8), -1);
}

TEST_F(CodecsTest, EncoderAndDecoderNeedRelease) {
    // Copies the editor's full table so that only the release entry differs.
    CodecTable t = hv_codec_table();
    t.release = nullptr;
    tc_set_codecs(&t);
    EXPECT_FALSE(tc::have_png_encoder());
    EXPECT_FALSE(tc::have_image_decoder());
    EXPECT_TRUE(tc::have_inflater()); // the inflater returns nothing to release
    // A null table is ignored, so the table installed above, without release, stays in effect.
    tc_set_codecs(nullptr);           // ignored
    EXPECT_FALSE(tc::have_image_decoder());
    const auto px = gradient_pixels(2, 2);
    // tc_write_png reports that the encoder is missing instead of writing anything.
    EXPECT_EQ(tc_write_png((dir / "a.png").c_str(), 2, 2, px.data()), -1);
    EXPECT_STREQ(tc_last_error(), "PNG encoder not available");
}

TEST_F(CodecsTest, WritePngChecksDataEncoderAndPath) {
    const auto px = gradient_pixels(4, 3);
    const fs::path out = dir / "out.png";
    {
        // Seeds the output path with longer text, so the successful write below must replace an
        // existing file.
        std::ofstream(out)
                << "old contents that are longer than nothing at all, to be replaced entirely";
    }
    // The written file must decode back to exactly the input pixels, so none of the old text may
    // survive in it.
    ASSERT_EQ(tc_write_png(out.c_str(), 4, 3, px.data()), 0);
    const auto bytes = read_bytes(out);
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(tc::decode_image(bytes.data(), bytes.size(), w, h, back));
    EXPECT_EQ(back, px);

    // Zero width and a null pixel pointer both fail with the same "no image data" text.
    EXPECT_EQ(tc_write_png(out.c_str(), 0, 3, px.data()), -1);
    EXPECT_STREQ(tc_last_error(), "no image data");
    EXPECT_EQ(tc_write_png(out.c_str(), 4, 3, nullptr), -1);
    EXPECT_STREQ(tc_last_error(), "no image data");
    const fs::path missing = dir / "no-such-folder" / "x.png";
    EXPECT_EQ(tc_write_png(missing.c_str(), 4, 3, px.data()), -1);
    // The message quotes the path and appends the system's text for the failed open.
    EXPECT_EQ(std::string(tc_last_error()),
              "cannot write '" + missing.string() + "': No such file or directory");
    EXPECT_FALSE(fs::exists(missing));

    // A value-initialised table has every codec entry null.
    const CodecTable none{};
    tc_set_codecs(&none);
    // The order of checks is visible here: with no encoder installed, empty data is still the
    // reported error.
    EXPECT_EQ(tc_write_png(out.c_str(), 0, 3, px.data()), -1);
    EXPECT_STREQ(tc_last_error(), "no image data"); // checked before the encoder
    EXPECT_EQ(tc_write_png(out.c_str(), 4, 3, px.data()), -1);
    EXPECT_STREQ(tc_last_error(), "PNG encoder not available");
}

// Stills and exports go to folders others can write into: a link planted at the output's name
// (or at its temporary file's) is replaced by the picture, and what it points to stays as it was.
TEST_F(CodecsTest, WritePngReplacesALinkInsteadOfWritingThroughIt) {
    const auto px = gradient_pixels(4, 3);
    fs::create_directories(dir / "outside");
    const fs::path victim = dir / "outside" / "victim";
    std::ofstream(victim) << "keep";
    // Three cases are set up: a link at the final name, a link at the temporary name (final name
    // plus ".tmp"), and a link at the final name whose target does not exist.
    fs::create_symlink(victim, dir / "still.png");
    fs::create_symlink(victim, dir / "other.png.tmp");
    fs::create_symlink(dir / "outside" / "new", dir / "dangling.png");
    for (const char* name : {"still.png", "other.png", "dangling.png"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(tc_write_png((dir / name).c_str(), 4, 3, px.data()), 0) << tc_last_error();
        // symlink_status does not follow links, so this checks that the entry itself is now a
        // regular file and not a link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
        // The temporary file, whether written fresh or replacing a planted link, must be gone
        // after a successful write.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / (std::string(name) + ".tmp"))));
    }
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    // Writing through the dangling link would have created this target; its absence shows the link
    // was replaced instead.
    EXPECT_FALSE(fs::exists(dir / "outside" / "new"));
}

// A codec that registers codecs itself would deadlock if codecs ran under the table's lock.
uint8_t* reregistering_decoder(const uint8_t* bytes, uint64_t length, int32_t* w, int32_t* h) {
    // Re-registering from inside a decode call would block if tc::decode_image held the table's
    // lock while calling the codec. The actual decoding is then done by the stock decoder fetched
    // again from hv_codec_table.
    hv_register_codecs();
    return hv_codec_table().decode_image(bytes, length, w, h);
}

TEST_F(CodecsTest, CodecsNeverRunUnderTheLock) {
    CodecTable t = hv_codec_table();
    // Only the decoder is swapped; encode_png below still uses the stock encoder.
    t.decode_image = reregistering_decoder;
    tc_set_codecs(&t);
    const auto px = gradient_pixels(2, 2);
    std::vector<uint8_t> png;
    ASSERT_TRUE(tc::encode_png(px.data(), 2, 2, png));
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> back;
    // The decode must finish and return the same pixels even though the table was replaced while
    // it ran.
    EXPECT_TRUE(tc::decode_image(png.data(), png.size(), w, h, back));
    EXPECT_EQ(back, px);
}

TEST(Version, IsStatic) { EXPECT_STREQ(tc_version(), "0.1.0"); }

} // namespace
