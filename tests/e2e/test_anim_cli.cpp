// The real program exporting frames of an animation (--export-png with --preview) and taking a
// screenshot of a frozen preview with the Timeline's lanes open, under a virtual display.
#include "codecs.h"
#include "run_program.h"
#include "test_folder.h"
#include "title_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hvtest::shell_quote;

struct Picture {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> rgba;
    uint8_t alpha(int x, int y) const {
        return rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 +
                    3];
    }
};

Picture read_png(const fs::path& p) {
    const std::string bytes = hvtest::read_whole_file(p);
    const CodecTable codecs = hv_codec_table();
    Picture pic;
    uint8_t* px = codecs.decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      &pic.w, &pic.h);
    if (!px) return Picture{};
    pic.rgba.assign(px, px + static_cast<size_t>(pic.w) * static_cast<size_t>(pic.h) * 4);
    codecs.release(px);
    return pic;
}

class AnimCli : public ::testing::Test {
protected:
    void SetUp() override {
        HV_SKIP_WITHOUT_XVFB();
        hv_register_codecs();
        fs::create_directories(dir / "settings");
        // A bar growing from the left over 0.5 s, fading out over 0.4 s.
        hvtest::TitlePtr doc = hvtest::new_title(640, 360);
        hvtest::add_layer(doc.get(), TC_KIND_RECT, "Bar", 100, 200, 400, 60, [](ObjectRecord& r) {
            r.fill = Rgba{0.9f, 0.2f, 0.1f, 1.0f};
            r.in = AnimPreset{TC_EFFECT_GROW, TC_FROM_LEFT, TC_EASE_LINEAR, 0.0f, 0.5f};
            r.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.0f, 0.4f};
        });
        title = dir / "bar.hvnt";
        ASSERT_EQ(tc_save_title(doc.get(), title.c_str()), 0) << tc_last_error();
    }
    // Runs the editor on the title with args (on no file with starter set); returns its exit
    // status (output in out).
    int designer(const std::string& args) {
        const std::string file = starter ? std::string() : shell_quote(title.string()) + " ";
        const std::string cmd = hvtest::designer_command(file + args, dir / "settings",
                                                         HV_TEST_FIXTURES "/../lsan.supp");
        const hvtest::ProgramRun r = hvtest::run_program(cmd, dir / "stderr.txt");
        out = r.err;
        return r.status;
    }
    Picture frame(const char* name, const std::string& preview) {
        const fs::path png = dir / name;
        EXPECT_EQ(designer("--export-png " + shell_quote(png.string()) + " " + preview), 0) << out;
        return read_png(png);
    }
    // Opaque pixels along the bar's middle row.
    static int opaque_in_row(const Picture& p) {
        int n = 0;
        for (int x = 0; x < p.w; ++x) n += p.alpha(x, 230) > 128;
        return n;
    }

    hvtest::TestFolder dir{"hv_e2e_anim"};
    fs::path title;
    bool starter = false;
    std::string out;
};

TEST_F(AnimCli, ExportWritesTheFrameOfTheAnimation) {
    const Picture start = frame("in0.png", "--preview in 0");
    const Picture half = frame("in025.png", "--preview in 0.25");
    const Picture late = frame("in2.png", "--preview in 2");
    const Picture held = frame("held.png", "");
    const Picture gone = frame("out.png", "--preview out 0.4");
    ASSERT_EQ(held.w, 640);
    ASSERT_EQ(held.h, 360);
    EXPECT_EQ(opaque_in_row(held), 400);
    EXPECT_EQ(opaque_in_row(start), 0) << "nothing has grown yet";
    EXPECT_NEAR(opaque_in_row(half), 200, 2) << "half the bar, from the left";
    EXPECT_GT(half.alpha(110, 230), 128);
    EXPECT_LT(half.alpha(490, 230), 128);
    EXPECT_EQ(late.rgba, held.rgba) << "after the In the frame is the title fully on";
    EXPECT_EQ(opaque_in_row(gone), 0) << "the end of the Out shows nothing";
}

// The Lower third starter on 1920 x 1080: its Bar (x 170 to 1070 from y 820) grows from the left
// over 0.5 s while the 10-pixel Accent at its left wipes in from the top over 0.35 s; row 821 holds
// nothing else. Its Out lasts 0.7 s.
TEST_F(AnimCli, LowerThirdStarterFrames) {
    starter = true;
    const auto bar_pixels = [](const Picture& p) {
        int n = 0;
        for (int x = 181; x < 1070; ++x) n += p.alpha(x, 821) > 128;
        return n;
    };
    const Picture start = frame("lt0.png", "--starter 1 --preview in 0");
    const Picture quarter = frame("lt025.png", "--starter 1 --preview in 0.25");
    const Picture late = frame("lt2.png", "--starter 1 --preview in 2");
    const Picture held = frame("lt.png", "--starter 1");
    const Picture gone = frame("ltout.png", "--starter 1 --preview out 0.7");
    ASSERT_EQ(held.w, 1920);
    ASSERT_EQ(held.h, 1080);
    const int full = bar_pixels(held); // the rounded corner takes a pixel or two off the row
    EXPECT_GT(full, 880);
    EXPECT_EQ(bar_pixels(start), 0) << "the bar has not grown yet";
    const int grown = bar_pixels(quarter);
    EXPECT_GT(grown, full / 2) << "half the time, eased out: more than half the bar";
    EXPECT_LT(grown, full - 100);
    EXPECT_GT(quarter.alpha(182, 821), 128) << "it grows from the left";
    EXPECT_LT(quarter.alpha(1068, 821), 128);
    EXPECT_EQ(late.rgba, held.rgba) << "after the In the frame is the title fully on";
    bool any = false;
    for (size_t i = 3; i < gone.rgba.size() && !any; i += 4) any = gone.rgba[i] != 0;
    EXPECT_FALSE(any) << "the end of the Out shows nothing";
}

TEST_F(AnimCli, FrozenPreviewShotWithTheLanesOpen) {
    const fs::path shot = dir / "shot.png";
    ASSERT_EQ(designer("--select 0 --tracks --edit-time 0.2 --preview in 0.3 --shot " +
                       shell_quote(shot.string())),
              0)
            << out;
    EXPECT_NE(out.find("wrote " + shot.string()), std::string::npos) << out;
    const Picture p = read_png(shot);
    EXPECT_EQ(p.w, 1600);
    EXPECT_EQ(p.h, 900);
}

} // namespace
