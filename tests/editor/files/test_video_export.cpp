// Export Video without a window: which frame shows which time, the dialog's form and its
// refusals, a started job's progress, and a cancel that leaves the old file.
#include "editor_files_fixture.h"
#include "headless_imgui.h"

#include "files/video_export.h"
#include "files/video_export_dialog.h"
#include "state/editor_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// frame_count is the stretch times fps, rounded. In the first case 1 + 0.5 + 0.6 = 2.1 s at 25 fps
// gives 52.5, which rounds to 53. Frame 25 (1.0 s) ends the In, and frames up to 37 (1.48 s) hold
// at In 1.0. Frame 38 is 1.52 s, 0.02 s past the Out's start at 1.5 s. With a 0.48 s hold, 2.08 s
// gives 52 frames, and frame 37 lands exactly on the Out's start.
TEST(VideoTiming, FramesCountTheStretchAndShowTimeKOverFps) {
    struct Case {
        VideoPhase phase;
        float in, out, hold;
        int fps;
        int64_t count;
        std::vector<std::pair<int64_t, VideoFrameTime>> frames;
    } cases[] = {
            // In 1 s, hold 0.5 s, Out 0.6 s at 25: 52.5 rounds to 53; the Out starts mid-frame.
            {VideoPhase::All,
             1.0f,
             0.6f,
             0.5f,
             25,
             53,
             {{0, {TC_PHASE_IN, 0.0f}},
              {10, {TC_PHASE_IN, 0.4f}},
              {25, {TC_PHASE_IN, 1.0f}},
              {37, {TC_PHASE_IN, 1.0f}},
              {38, {TC_PHASE_OUT, 0.02f}}}},
            // An Out starting on a frame shows k / fps exactly, as --preview out gives it.
            {VideoPhase::All,
             1.0f,
             0.6f,
             0.48f,
             25,
             52,
             {{37, {TC_PHASE_OUT, 0.0f}}, {42, {TC_PHASE_OUT, 0.2f}}}},
            {VideoPhase::In,
             1.0f,
             0.6f,
             3.0f,
             30,
             120,
             {{29, {TC_PHASE_IN, 29.0f / 30}}, {119, {TC_PHASE_IN, 1.0f}}}},
            {VideoPhase::Out,
             1.0f,
             0.6f,
             0.0f,
             30,
             18,
             {{0, {TC_PHASE_OUT, 0.0f}}, {9, {TC_PHASE_OUT, 0.3f}}}},
            {VideoPhase::All, 0.0f, 0.0f, 600.0f, 30, 18000, {{17999, {TC_PHASE_IN, 0.0f}}}},
    };
    // The In phase spans In plus hold, so 4 s × 30 gives 120 frames, with the last shown at In
    // 1.0. The Out phase has no hold: 0.6 × 30 gives 18. Zero-length animations with a 600 s hold
    // give 18000 frames, all at In 0.
    for (const Case& c : cases) {
        const VideoTiming t{c.in, c.out, c.hold, c.phase, c.fps};
        EXPECT_EQ(t.frame_count(), c.count);
        for (const auto& [k, want] : c.frames) {
            const VideoFrameTime got = t.frame(k);
            EXPECT_EQ(got.phase, want.phase) << "frame " << k;
            // The times are float quotients such as 29/30, so they are compared to within float
            // precision.
            EXPECT_FLOAT_EQ(got.time, want.time) << "frame " << k;
        }
    }
}

class VideoExportForm : public hvtest::EditorFiles {
protected:
    // A single rectangle with a 1 s fade In and a 0.5 s fade Out gives the form a timing to
    // export: 1 + hold + 0.5 seconds.
    void SetUp() override {
        EditorFiles::SetUp();
        ObjectRecord r{};
        const int32_t i = tc_add_object(s.document, TC_KIND_RECT);
        tc_get_object(s.document, i, &r);
        r.in = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0, 1.0f};
        r.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.5f};
        tc_set_object(s.document, i, &r);
    }
    void frame() {
        ui.raw_frame([&] { draw_video_export_dialog(s); });
    }
    HeadlessImGui ui;
};

// The format index replaces the extension: 1 gives .mov, 2 gives .webm and 4 gives a folder with a
// trailing slash. An extension that is not a video format is kept and the new one appended, and a
// dot in a folder name is ignored.
TEST_F(VideoExportForm, TheFormatSetsTheExtensionAndTheFormDescribesTheExport) {
    s.path = (tmp / "Lower third.hvnt").string();
    open_video_export_dialog(s);
    EXPECT_EQ(std::string(s.video_dialog.path), (tmp / "Lower third.mov").string());
    choose_video_format(s, 2);
    EXPECT_EQ(std::string(s.video_dialog.path), (tmp / "Lower third.webm").string());
    choose_video_format(s, 4);
    EXPECT_EQ(std::string(s.video_dialog.path), (tmp / "Lower third/").string());
    choose_video_format(s, 1);
    EXPECT_EQ(std::string(s.video_dialog.path), (tmp / "Lower third.mov").string());
    EXPECT_EQ(path_for_video_format("a.b/name.txt", 3), "a.b/name.txt.mp4");

    // Range 1 gives VideoPhase::Out. Turning off title_size lets the typed width and height apply,
    // and the .mov path gives codec qtrle.
    s.video_dialog.hold = 2.0f;
    s.video_dialog.range = 1;
    s.video_dialog.title_size = false;
    s.video_dialog.width = 640;
    s.video_dialog.height = 360;
    s.frames_per_second = 50;
    const VideoExportOptions o = video_dialog_options(s);
    EXPECT_EQ(o.codec, "qtrle");
    EXPECT_EQ(o.phase, VideoPhase::Out);
    EXPECT_EQ(o.fps, 50);
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.hold, 2.0f);

    // Time left is rounded up to whole seconds (11.2 gives 12), with seconds shown as two digits
    // past a minute. A negative time gives no text.
    EXPECT_EQ(time_left_text(-1), "");
    EXPECT_EQ(time_left_text(11.2), "12 s left");
    EXPECT_EQ(time_left_text(65), "1 m 05 s left");
}

// An .avi path matches no format, so confirming is refused, the reason stays in the form, and no
// job starts.
TEST_F(VideoExportForm, ARefusedExportStaysInTheFormWithItsReason) {
    open_video_export_dialog(s);
    std::snprintf(s.video_dialog.path, sizeof s.video_dialog.path, "%s",
                  (tmp / "clip.avi").c_str());
    EXPECT_FALSE(confirm_video_dialog(s, 0));
    EXPECT_NE(s.video_dialog.error.find("cannot tell the video format"), std::string::npos);
    EXPECT_FALSE(video_export_progress(s).running);

    s.video_dialog.format = 0;
    std::snprintf(s.video_dialog.path, sizeof s.video_dialog.path, "%s",
                  (tmp / "clip.mov").c_str());
    s.video_dialog.title_size = false;
    s.video_dialog.width = 5000;
    s.video_dialog.height = 200;
    // The second argument is the largest side allowed, and 5000 is over 4096.
    EXPECT_FALSE(confirm_video_dialog(s, 4096));
    EXPECT_NE(s.video_dialog.error.find("at most 4096 pixels a side"), std::string::npos)
            << s.video_dialog.error;
}

TEST_F(VideoExportForm, ARunningExportShowsItsProgressAndCancelLeavesTheOldFile) {
    // The old content is written first, so the cancel can be shown to leave it untouched.
    const fs::path target = tmp / "clip.mov";
    std::ofstream(target) << "the old clip";
    open_video_export_dialog(s);
    std::snprintf(s.video_dialog.path, sizeof s.video_dialog.path, "%s", target.c_str());
    s.video_dialog.hold = 1.0f;
    s.frames_per_second = 30;
    frame();
    ASSERT_TRUE(confirm_video_dialog(s, 0)) << s.video_dialog.error;
    VideoExportProgress p = video_export_progress(s);
    EXPECT_TRUE(p.running);
    EXPECT_EQ(p.total, 75); // (1 + 1 + 0.5) x 30
    EXPECT_EQ(p.written, 0);
    frame(); // the progress view

    // The press is acted on in the next frame. It stops the job, whose result then reads
    // "cancelled".
    s.dialogs.test_press = "Cancel";
    frame();
    EXPECT_FALSE(video_export_progress(s).running);
    EXPECT_EQ(video_export_result(s), "cancelled");
    // The popup is still drawn in this frame. It closes once the ended export has been seen, which
    // the later frames check.
    bool open = true;
    ui.raw_frame([&] {
        draw_video_export_dialog(s);
        open = ImGui::IsPopupOpen("Export Video");
    });
    frame();
    ui.raw_frame([&] { open = ImGui::IsPopupOpen("Export Video"); });
    EXPECT_FALSE(open); // it closed once the export had ended
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old clip");
    std::vector<std::string> names;
    // Exactly one entry starts with "clip", so the cancelled export left no partial file beside
    // the old clip.
    for (const auto& e : fs::directory_iterator(tmp.path())) names.push_back(e.path().filename());
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find("clip") == 0; }),
              1);
}

} // namespace
