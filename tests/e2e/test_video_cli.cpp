// Video on the command line: --export-video read back with FFmpeg's decoders against the
// --preview ... --export-png frames of the same title, the refusals, and batches from field data.
#include "codecs.h"
#include "run_program.h"
#include "title_builder.h"
#include "video_decode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// kIn + kHold is 1.48 s, which is exactly 37 frames at 25 fps.
constexpr int kFps = 25;
constexpr float kIn = 1.0f, kOut = 0.6f, kHold = 0.48f; // the Out starts on a frame

class VideoCli : public ::testing::Test {
protected:
    // Runs once for the whole suite; the strap title and the folder are shared by every test
    // through the static dir.
    static void SetUpTestSuite() {
        hv_register_codecs();
        dir = fs::temp_directory_path() / ("hv_video_cli_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // 320 x 180: a bar sliding in for 1 s and fading out for 0.6 s, a name fading in.
        auto doc = hvtest::new_title(320, 180);
        // The bar slides in over kIn with no delay and fades out over kOut.
        hvtest::add_layer(doc.get(), TC_KIND_RECT, "Bar", 10, 110, 300, 50, [](ObjectRecord& r) {
            r.in = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0, kIn};
            r.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0, kOut};
        });
        hvtest::add_text(
                doc.get(), "Guest Name", "Designed", 20, 112, 280, 46, [](ObjectRecord& r) {
                    r.fontSize = 36;
                    // The name waits 0.2 s and fades in for 0.6 s, so it is fully in by 0.8 s,
                    // inside the bar's 1 s In.
                    r.in = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.2f, 0.6f};
                    r.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0, kOut};
                });
        ASSERT_EQ(tc_save_title(doc.get(), (dir / "strap.hvnt").c_str()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // The editor on the strap with args, standard error with standard output.
    static hvtest::ProgramRun run(const std::vector<std::string>& args) {
        // The strap file always comes first, then each argument, quoted on its own.
        std::string quoted = " " + hvtest::shell_quote((dir / "strap.hvnt").string());
        for (const std::string& a : args) quoted += " " + hvtest::shell_quote(a);
        // Running from dir makes relative outputs such as strap.mov or seq/f_%04d.png land in the
        // test folder.
        return hvtest::run_program(
                "cd " + hvtest::shell_quote(dir.string()) + " && " +
                hvtest::designer_command(quoted, dir / "settings",
                                         std::string(HV_TEST_FIXTURES) + "/../lsan.supp", 120) +
                " 2>&1");
    }

    // Frames at 25, 50 and 75 % of the In and of the Out, each with the frame number that shows
    // it in the video and its --preview PNG (made once for all tests).
    struct Sample {
        int64_t frame;
        std::vector<uint8_t> png;
    };
    // Built on the first call and kept in a function-local static, so the six previews are
    // rendered once for all tests.
    static const std::vector<Sample>& samples() {
        static std::vector<Sample> list = [] {
            std::vector<Sample> out;
            for (const bool in : {true, false})
                for (const double share : {0.25, 0.5, 0.75}) {
                    const double length = in ? kIn : kOut;
                    // k is the frame within the phase. For the In (25 frames) it is 6, 13 and 19,
                    // since llround takes 12.5 to 13. For the Out (15 frames) it is 4, 8 and 11.
                    const int64_t k = std::llround(share * length * kFps);
                    // Out frames are offset by the 37 frames of In and hold, which gives 41, 45
                    // and 48.
                    const int64_t frame = in ? k : std::llround((kIn + kHold) * kFps) + k;
                    char time[32];
                    // The time is the float nearest k / 25, printed with nine significant digits,
                    // which is enough to read back as the same float.
                    std::snprintf(time, sizeof time, "%.9g", double(float(double(k) / kFps)));
                    const fs::path png = dir / ("preview_" + std::to_string(frame) + ".png");
                    const auto r = run(
                            {"--preview", in ? "in" : "out", time, "--export-png", png.string()});
                    EXPECT_EQ(r.status, 0) << r.out;
                    // The preview PNG is read through the same decoder as the videos, so both
                    // sides are compared in the same pixel layout.
                    const hvtest::DecodedVideo v = hvtest::decode_video(png.string());
                    EXPECT_TRUE(v.ok) << png;
                    // A failed preview leaves an empty picture, which the comparisons then report.
                    out.push_back({frame, v.ok ? v.frames[0] : std::vector<uint8_t>{}});
                }
            return out;
        }();
        return list;
    }

    static fs::path dir;
};

fs::path VideoCli::dir;

TEST_F(VideoCli, EachFormatHasTheRightCodecAlphaFrameCountAndThePreviewFrames) {
    // tolerance is the largest mean level difference allowed against the previews. QuickTime
    // Animation has 0, and for it the frames must also match byte for byte.
    struct Case {
        const char* name;
        const char* codec;
        const char* decoder;
        double tolerance; // mean levels
    } cases[] = {
            {"strap.mov", "", "prores", 2.0},
            {"strap_rle.mov", "qtrle", "qtrle", 0.0},
            {"strap.webm", "", "libvpx-vp9", 6.0},
    };
    // In, hold and Out together: (1 + 0.48 + 0.6) * 25 = 52 frames.
    const int64_t count = std::llround((kIn + kHold + kOut) * kFps);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--export-video", c.name, "--hold", "0.48", "--fps", "25"};
        // An empty codec passes no --codec, so the file's extension alone chooses the format.
        if (*c.codec) args.insert(args.end(), {"--codec", c.codec});
        const auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.out;
        size_t decoded = 0;
        const hvtest::DecodedVideo v = hvtest::decode_video((dir / c.name).string(), &decoded);
        ASSERT_TRUE(v.ok) << v.error;
        EXPECT_EQ(v.codec, c.decoder);
        EXPECT_EQ(decoded, size_t(count));
        EXPECT_TRUE(v.alpha_plane) << v.pixel_format;
        if (std::string(c.decoder) == "prores") {
            // ProRes must come out with profile 4.
            EXPECT_EQ(v.profile, 4) << "ProRes 4444";
        }
        if (std::string(c.decoder) == "libvpx-vp9") {
            EXPECT_EQ(v.alpha_mode, "1");
        }
        for (const Sample& s : samples()) {
            // The highest sampled frame, 48, must exist among the 52.
            ASSERT_LT(size_t(s.frame), v.frames.size());
            const double diff = hvtest::mean_difference(v.frames[size_t(s.frame)], s.png);
            EXPECT_LE(diff, c.tolerance) << "frame " << s.frame;
            if (c.tolerance == 0.0) {
                EXPECT_TRUE(v.frames[size_t(s.frame)] == s.png) << "frame " << s.frame;
            }
        }
    }
}

TEST_F(VideoCli, APngSequenceHoldsThePreviewPicturesAndTheOutOnlyPhaseStartsHeld) {
    // With --phase out, the sequence holds the title and then plays the Out; %04d numbers the
    // files from 0.
    const auto r = run({"--export-video", "seq/f_%04d.png", "--hold", "0.48", "--fps", "25",
                        "--phase", "out"});
    ASSERT_EQ(r.status, 0) << r.out;
    // (0.48 + 0.6) * 25 = 27 frames, so f_0026.png is the last file and f_0027.png must not exist.
    // The "f_00" prefix works because both numbers have two digits.
    const int64_t count = std::llround((kHold + kOut) * kFps);
    EXPECT_TRUE(fs::exists(dir / "seq" / ("f_00" + std::to_string(count - 1) + ".png")));
    EXPECT_FALSE(fs::exists(dir / "seq" / ("f_00" + std::to_string(count) + ".png")));
    // The In's 25 frames are not in this video, so the In samples are skipped and Out frames 41,
    // 45 and 48 become files 16, 20 and 23.
    const int64_t skipped = std::llround(kIn * kFps); // the In is not part of the video
    for (const Sample& s : samples()) {
        if (s.frame < skipped) continue;
        char name[32];
        std::snprintf(name, sizeof name, "f_%04d.png", int(s.frame - skipped));
        const hvtest::DecodedVideo v = hvtest::decode_video((dir / "seq" / name).string());
        ASSERT_TRUE(v.ok) << name;
        EXPECT_LE(hvtest::mean_difference(v.frames[0], s.png), 0.05) << name;
    }
}

TEST_F(VideoCli, RefusalsNameTheFormatsOrTheProblemAndOddSidesAreFixedUp) {
    // An unknown extension must fail, name the accepted formats, and leave no file behind.
    const auto unknown = run({"--export-video", "strap.avi"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.out.find("use .mov (ProRes 4444, or QuickTime Animation with --codec "
                               "qtrle), .webm (VP9 with alpha), .mp4 (H.264)"),
              std::string::npos)
            << unknown.out;
    EXPECT_FALSE(fs::exists(dir / "strap.avi"));

    // "red" is not of the form RRGGBB, so the run is refused.
    const auto colour = run({"--export-video", "c.mp4", "--background", "red"});
    EXPECT_EQ(colour.status, 1);
    EXPECT_NE(colour.out.find("--background takes a colour as RRGGBB"), std::string::npos)
            << colour.out;

    // An odd width of 161 is taken to 162 for H.264; a hold of 0 and 10 fps keep the video short.
    const auto odd = run({"--export-video", "odd.mp4", "--size", "161", "90", "--hold", "0",
                          "--fps", "10", "--background", "336699"});
    ASSERT_EQ(odd.status, 0) << odd.out;
    EXPECT_NE(odd.out.find("H.264 needs even sides: written 162 x 90 (one pixel added)"),
              std::string::npos)
            << odd.out;
    const hvtest::DecodedVideo v = hvtest::decode_video((dir / "odd.mp4").string());
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.width, 162);
    // The first frame is the background alone (nothing has come in yet).
    const uint8_t* p = v.frames[0].data();
    EXPECT_NEAR(p[0], 0x33, 3);
    EXPECT_NEAR(p[1], 0x66, 3);
    EXPECT_NEAR(p[2], 0x99, 3);
}

TEST_F(VideoCli, ACsvTableGivesOneVideoPerRowInsideTheOutputFolder) {
    // A byte-order mark, a quoted comma, a line break in a cell, and a row that would climb out.
    fs::create_directories(dir / "out");
    // The table starts with a byte-order mark, ends lines with CRLF, quotes one cell that holds a
    // comma and another that holds a line break, and its last row's name would lead out of the
    // folder.
    std::ofstream(dir / "names.csv", std::ios::binary)
            << "\xEF\xBB\xBFGuest Name,Role\r\n\"Lovelace, Ada\",Host\r\n\"Grace\nHopper\",Guest\r\n"
               "../../x,Guest\r\n";
    const auto r =
            run({"--fields", (dir / "names.csv").string(), "--export-video",
                 "out/{n}-{guest_name}.mov", "--codec", "qtrle", "--hold", "0.2", "--fps", "10"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, hvtest::DecodedVideo> videos;
    for (const auto& e : fs::directory_iterator(dir / "out"))
        videos[e.path().filename().string()] = hvtest::decode_video(e.path().string());
    // All three rows give a video inside out, and the "../../x" row writes nothing two folders up.
    ASSERT_EQ(videos.size(), 3u) << r.out;
    EXPECT_FALSE(fs::exists(dir.parent_path() / "x.mov"));
    // std::map orders the videos by name, so the first entry is row 1's.
    EXPECT_EQ(videos.begin()->first.rfind("1-Lovelace, Ada", 0), 0u) << videos.begin()->first;
    // At 10 fps the In lasts llround(1.0 * 10) = 10 frames, so frame 10 is the first one held.
    const size_t held = size_t(std::llround(kIn * 10)); // the first held frame
    std::vector<std::vector<uint8_t>> held_frames;
    for (const auto& [name, v] : videos) {
        ASSERT_TRUE(v.ok && v.frames.size() > held) << name;
        held_frames.push_back(v.frames[held]);
        // Frame 0 is compared with the first video's frame 0, so every row must begin with the
        // same picture.
        EXPECT_EQ(v.frames[0], videos.begin()->second.frames[0]) << "nothing shows yet";
    }
    // Each pair of held frames must differ, since each row shows its own name.
    EXPECT_NE(held_frames[0], held_frames[1]);
    EXPECT_NE(held_frames[1], held_frames[2]);
    EXPECT_NE(held_frames[0], held_frames[2]);
}

} // namespace
