// The video writer read back with FFmpeg's decoders: each format's codec and alpha, the frame
// count, the pixels, and what a cancel, a failure or a full disk leave behind.
#include "codecs.h"
#include "video_decode.h"
#include "video_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Six frames let the square move 8 pixels each time and still fit: at k = 5 it covers x 48 to 67,
// inside the 96-pixel width.
constexpr int kW = 96, kH = 64, kFrames = 6;

// Frame k: a half-transparent gradient over the width, a square moving with k, opaque red, as
// the renderer reads them back (premultiplied).
std::vector<uint8_t> premultiplied_frame(int k) {
    // RGBA, four bytes per pixel, row after row.
    std::vector<uint8_t> px(size_t(kW) * kH * 4, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &px[(size_t(y) * kW + x) * 4];
            // The square spans x [8 + 8k, 28 + 8k) and y [20, 44), so each frame differs from the
            // one before.
            const bool square = x >= 8 + 8 * k && x < 28 + 8 * k && y >= 20 && y < 44;
            // Outside the square, alpha rises with x and is halved: 0 at x = 0, 255 / 2 = 127 at x
            // = 95.
            const unsigned a = square ? 255 : unsigned(x * 255 / (kW - 1)) / 2;
            const unsigned r = square ? 255 : 40, g = square ? 0 : 200, b = square ? 0 : 120;
            // Premultiplies with rounding: green 200 at alpha 127 gives (25400 + 127) / 255 = 100.
            p[0] = uint8_t((r * a + 127) / 255);
            p[1] = uint8_t((g * a + 127) / 255);
            p[2] = uint8_t((b * a + 127) / 255);
            p[3] = uint8_t(a);
        }
    return px;
}

// Undoes the premultiply with rounding by a / 2 and clamps to 255; zero alpha gives black. The
// round trip is not exact: 100 at alpha 127 gives (25500 + 63) / 127 = 201, not 200.
std::vector<uint8_t> straight(const std::vector<uint8_t>& pre) {
    std::vector<uint8_t> s(pre.size());
    for (size_t i = 0; i < pre.size(); i += 4) {
        const unsigned a = pre[i + 3];
        for (size_t c = 0; c < 3; ++c)
            s[i + c] = a ? uint8_t(std::min((pre[i + c] * 255u + a / 2) / a, 255u)) : 0;
        s[i + 3] = uint8_t(a);
    }
    return s;
}

// Composites a premultiplied frame over an opaque background; channel c takes bits 16 - 8c of bg,
// so for 0x204060 red comes from 0x20. A fully transparent pixel becomes the background exactly.
std::vector<uint8_t> over(const std::vector<uint8_t>& pre, uint32_t bg) {
    std::vector<uint8_t> s(pre.size());
    for (size_t i = 0; i < pre.size(); i += 4) {
        const unsigned a = pre[i + 3];
        for (size_t c = 0; c < 3; ++c)
            s[i + c] = uint8_t(
                    (pre[i + c] * 255u + ((bg >> (16 - 8 * c)) & 255) * (255 - a) + 127) / 255);
        s[i + 3] = 255;
    }
    return s;
}

class VideoWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        hv_register_codecs();
        // The test name and process id keep concurrent tests and runs apart; remove_all first
        // clears anything left from an earlier run.
        dir = fs::temp_directory_path() /
              ("hv_video_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    hv::VideoSettings settings(const std::string& name, hv::VideoKind kind) const {
        hv::VideoSettings s;
        s.path = (dir / name).string();
        s.kind = kind;
        s.width = kW;
        s.height = kH;
        s.fps = 25;
        // The colour the alpha-less H.264 output is expected over, as in over().
        s.background = 0x204060;
        return s;
    }

    // Writes kFrames frames, frame 3 given as a repeat of frame 2's buffer.
    bool write(const hv::VideoSettings& s, std::string& error) {
        hv::VideoWriter w;
        if (!w.open(s, error)) return false;
        hv::VideoWriter::Frame last;
        for (int k = 0; k < kFrames; ++k) {
            // Frame 3 reuses frame 2's shared buffer, so one buffer is pushed twice and frame 3
            // must read back as frame 2.
            if (k != 3) last = std::make_shared<std::vector<uint8_t>>(premultiplied_frame(k));
            // A refused push stops the loop, but finish still runs so its error is reported.
            if (!w.push(last)) break;
        }
        return w.finish(error);
    }

    // Only the named files are left in dir (no temporary file or folder).
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // The iteration is not recursive, so a frame folder counts as one name.
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

struct Case {
    const char* name;
    hv::VideoKind kind;
    const char* decoder;
    bool alpha;
    // A zero tolerance also demands byte-for-byte equality below.
    double tolerance; // mean levels
};

TEST_F(VideoWriterTest, EachFormatReadsBackWithItsCodecAlphaFrameCountAndPixels) {
    const Case cases[] = {
            {"a.mov", hv::VideoKind::ProRes4444, "prores", true, 2.0},
            {"b.mov", hv::VideoKind::QtRle, "qtrle", true, 0.0},
            {"c.webm", hv::VideoKind::Vp9, "libvpx-vp9", true, 6.0},
            {"d.mp4", hv::VideoKind::H264, "h264", false, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const hv::VideoSettings s = settings(c.name, c.kind);
        ASSERT_TRUE(write(s, error)) << error;
        size_t count = 0;
        const hvtest::DecodedVideo v = hvtest::decode_video(s.path, &count);
        ASSERT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.codec, c.decoder);
        EXPECT_EQ(count, size_t(kFrames));
        EXPECT_EQ(v.alpha_plane, c.alpha) << v.pixel_format;
        EXPECT_EQ(v.width, kW);
        EXPECT_NEAR(v.fps, 25.0, 0.01);
        if (c.kind == hv::VideoKind::ProRes4444) { // encoded 10-bit; the decoder gives 12
            EXPECT_EQ(v.profile, 4) << "ProRes 4444";
            EXPECT_EQ(v.pixel_format.rfind("yuva444p", 0), 0u) << v.pixel_format;
        }
        if (c.kind == hv::VideoKind::Vp9) {
            EXPECT_EQ(v.alpha_mode, "1");
        }
        for (int k = 0; k < kFrames; ++k) {
            const std::vector<uint8_t> pre = premultiplied_frame(k == 3 ? 2 : k);
            // Formats with alpha are compared with the straight colours; H.264 with the frame
            // composited over the background.
            const std::vector<uint8_t> want = c.alpha ? straight(pre) : over(pre, s.background);
            const double diff = hvtest::mean_difference(v.frames[size_t(k)], want);
            EXPECT_LE(diff, c.tolerance) << "frame " << k;
            if (c.tolerance == 0.0) {
                EXPECT_EQ(v.frames[size_t(k)], want) << "frame " << k;
            }
        }
    }
    // Exactly the four outputs remain; any leftover temporary file would show here.
    EXPECT_EQ(files(), (std::vector<std::string>{"a.mov", "b.mov", "c.webm", "d.mp4"}));
}

TEST_F(VideoWriterTest, PngSequencesWriteEveryFrameExactlyByPatternOrIntoAFolder) {
    // A printf-style pattern names the files; a trailing slash asks for a folder of numbered
    // frames.
    for (const std::string name : {"strap_%04d.png", "frames/"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(write(settings(name, hv::VideoKind::PngSequence), error)) << error;
        const fs::path first =
                name == "frames/" ? dir / "frames" / "0000.png" : dir / "strap_0000.png";
        for (int k = 0; k < kFrames; ++k) {
            fs::path p = first;
            // Swapping "0000" for "000" plus k holds only for single-digit k, which kFrames = 6
            // keeps.
            p.replace_filename(first.filename().string().replace(
                    first.filename().string().find("0000"), 4, "000" + std::to_string(k)));
            const hvtest::DecodedVideo v = hvtest::decode_video(p.string());
            ASSERT_TRUE(v.ok) << p;
            EXPECT_EQ(v.frames[0], straight(premultiplied_frame(k == 3 ? 2 : k))) << p;
        }
        // No seventh file: the count is exact and numbering starts at 0.
        EXPECT_FALSE(fs::exists(first.parent_path() / ("000" + std::to_string(kFrames) + ".png")));
    }
    // Six pattern files plus the one folder: 7 names.
    EXPECT_EQ(files().size(), size_t(kFrames) + 1); // the six strap files and the folder
}

TEST_F(VideoWriterTest, ACancelOrAFullDiskLeavesTheOldFileAndNoPartialOne) {
    for (const std::string name : {"old.mov", "old.webm", "old_%04d.png"}) {
        SCOPED_TRACE(name);
        // Each case starts from a directory holding only its old file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // For the pattern the old file is one the sequence itself would write.
        const fs::path old =
                name.find('%') != std::string::npos ? dir / "old_0001.png" : dir / name;
        std::ofstream(old) << "the old file";
        hv::VideoSettings s =
                settings(name, name.find('%') != std::string::npos ? hv::VideoKind::PngSequence
                               : name.ends_with(".mov")            ? hv::VideoKind::ProRes4444
                                                                   : hv::VideoKind::Vp9);
        // A larger frame so the output passes the 4096-byte limit set below.
        s.width = 640;
        s.height = 360;
        {
            hv::VideoWriter w;
            std::string error;
            ASSERT_TRUE(w.open(s, error)) << error;
            auto frame = std::make_shared<std::vector<uint8_t>>(size_t(640) * 360 * 4, 200);
            // Push results are ignored; the cancel comes mid-stream and the writer is destroyed at
            // the block's end.
            for (int k = 0; k < 3; ++k) w.push(frame);
            w.cancel();
        }
        EXPECT_EQ(files(), std::vector<std::string>{old.filename().string()});

        // A file size limit stands for the full disk: the writes fail the same way.
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending
        // the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit drops; the hard limit stays so the old one can be put back.
        const rlimit tiny{4096, old_limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        std::string error;
        hv::VideoWriter w;
        bool ok = w.open(s, error);
        std::vector<uint8_t> noise(size_t(640) * 360 * 4);
        // Bytes that vary from pixel to pixel so that encoding does not shrink four frames under
        // the limit.
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 2654435761u >> 24);
        for (int k = 0; ok && k < 4; ++k)
            ok = w.push(std::make_shared<std::vector<uint8_t>>(noise));
        // finish is evaluated first, so it runs even after a failed open or push.
        ok = w.finish(error) && ok;
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, SIG_DFL);
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
        // The error names no temporary file.
        EXPECT_EQ(error.find(".tmp"), std::string::npos) << error;
        EXPECT_EQ(files(), std::vector<std::string>{old.filename().string()});
        std::ifstream in(old);
        // The old file's content is untouched, not only its name.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
    }
}

// Extensions match in any case; the codec name qtrle picks QuickTime Animation for .mov but is
// refused for .webm.
TEST(VideoFormats, NamesChooseTheFormatAndOthersAreRefusedWithTheList) {
    struct Name {
        const char* path;
        const char* codec;
        bool ok;
        hv::VideoKind kind;
    } names[] = {
            {"a.mov", "", true, hv::VideoKind::ProRes4444},
            {"a.MOV", "qtrle", true, hv::VideoKind::QtRle},
            {"a.webm", "", true, hv::VideoKind::Vp9},
            {"a.Mp4", "", true, hv::VideoKind::H264},
            {"out/a_%04d.png", "", true, hv::VideoKind::PngSequence},
            {"out/", "", true, hv::VideoKind::PngSequence},
            {"a.avi", "", false, {}},
            {"a", "", false, {}},
            {"a.webm", "qtrle", false, {}},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.path);
        hv::VideoKind kind{};
        std::string error;
        EXPECT_EQ(hv::video_kind_of(n.path, n.codec, kind, error), n.ok);
        if (n.ok) {
            EXPECT_EQ(kind, n.kind);
        } else if (!*n.codec) {
            EXPECT_NE(error.find(".mov (ProRes 4444, or QuickTime Animation with --codec "
                                 "qtrle), .webm (VP9 with alpha), .mp4 (H.264)"),
                      std::string::npos)
                    << error;
        }
    }
    for (hv::VideoKind k :
         {hv::VideoKind::ProRes4444, hv::VideoKind::QtRle, hv::VideoKind::Vp9, hv::VideoKind::H264})
        EXPECT_EQ(hv::video_encoder_problem(k), "");

    // An odd width: VP9 adds one pixel (321 to 322) and says so; ProRes keeps 321 with no note.
    // The height 180 is already even.
    int w = 321, h = 180;
    std::string note;
    hv::video_encoded_size(hv::VideoKind::Vp9, w, h, note);
    EXPECT_EQ(w, 322);
    EXPECT_EQ(note, "VP9 needs even sides: written 322 x 180 (one pixel added)");
    w = 321;
    hv::video_encoded_size(hv::VideoKind::ProRes4444, w, h, note);
    EXPECT_EQ(w, 321);
    EXPECT_EQ(note, "");
}

} // namespace
