// The Timeline's arithmetic: section lengths, bar drags with their one-frame minimum, key drags
// that land on the playhead or stop at 0, and the ruler's steps.
#include "anim/timeline_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TimelineLayout, SectionLengths) {
    EXPECT_FLOAT_EQ(in_section_length(7.2f, 2.0f), 9.0f)
            << "the playhead beyond the In lengthens the section";
    EXPECT_FLOAT_EQ(in_section_length(0.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(in_section_length(0.0f, 2.1f), 4.0f);
    // A click at 2 s (or anywhere up to the end) of a 3 s section for an In of 1.57 s keeps it.
    for (const float clicked : {2.0333f, 2.99f, 3.0f})
        EXPECT_FLOAT_EQ(in_section_length(clicked, 1.57f), 3.0f) << clicked;
    EXPECT_FLOAT_EQ(out_section_length(0.0f), 3.0f);
    EXPECT_FLOAT_EQ(out_section_length(2.5f), 4.0f);
    const TimelineSections t = layout_sections(100.0f, 160.0f, 3.0f, 4.0f);
    EXPECT_FLOAT_EQ(t.in_x(0.0f), 112.0f);
    EXPECT_FLOAT_EQ(t.out_start, 112.0f + 480.0f + 66.0f);
    EXPECT_FLOAT_EQ(timeline_content_width(t), 12.0f + 160.0f * 7.0f + 66.0f + 60.0f);
}

TEST(TimelineLayout, BarDrags) {
    const AnimPreset bar{TC_EFFECT_FADE, 0, 0, 0.2f, 0.5f};
    const struct {
        BarDrag mode;
        float dt;
        int fps;
        bool snap;
        float delay, duration;
        const char* what;
    } cases[] = {
            {BarDrag::End, -3.0f, 25, true, 0.2f, 0.04f, "the end stops one frame after the start"},
            {BarDrag::End, 0.013f, 30, true, 0.2f, 0.5f, "the end snaps back to its frame"},
            {BarDrag::End, 0.013f, 30, false, 0.2f, 0.513f, "with Alt the end moves freely"},
            {BarDrag::Start, 2.0f, 25, true, 0.66f, 0.04f,
             "the start stops one frame before the end"},
            {BarDrag::Start, -1.0f, 25, true, 0.0f, 0.7f, "the start stops at 0 and the end stays"},
            {BarDrag::Move, -1.0f, 30, true, 0.0f, 0.5f, "a bar never moves before 0"},
            {BarDrag::Move, 0.31f, 30, true, 0.5f, 0.5f, "moves land on frames"},
    };
    for (const auto& c : cases) {
        const AnimPreset p = drag_bar(bar, c.mode, c.dt, c.fps, c.snap);
        EXPECT_NEAR(p.delay, c.delay, 1e-5f) << c.what;
        EXPECT_NEAR(p.duration, c.duration, 1e-5f) << c.what;
        EXPECT_EQ(p.effect, bar.effect) << c.what;
    }
}

TEST(TimelineLayout, KeyDragsLandOnThePlayheadAndStopAtZero) {
    // At 160 px/s, 8 pixels are 0.05 s: a key dropped 0.04 s from the playhead lands on it.
    KeyDragMove m = key_drag_move(0.46f, 0.5f, 0.5f, 1.0f, 160.0f, 30, true);
    EXPECT_TRUE(m.on_playhead);
    EXPECT_FLOAT_EQ(0.5f + m.delta, 1.0f);
    m = key_drag_move(0.46f, 0.5f, 0.5f, 1.0f, 160.0f, 30, false); // Alt held
    EXPECT_FALSE(m.on_playhead);
    EXPECT_NEAR(0.5f + m.delta, 0.96f, 1e-5f) << "free, not rounded to a frame";
    m = key_drag_move(0.3f, 0.5f, 0.5f, 2.0f, 160.0f, 30, true);
    EXPECT_NEAR(0.5f + m.delta, 0.8f, 1e-5f) << "far from the playhead: frames only";
    // The pressed key is at 1.0, the earliest selected at 0.3: the group stops when that one hits
    // 0.
    m = key_drag_move(-5.0f, 1.0f, 0.3f, 2.0f, 160.0f, 30, true);
    EXPECT_FLOAT_EQ(m.delta, -0.3f);
}

TEST(TimelineLayout, RulerSteps) {
    const struct {
        float zoom;
        int fps;
        int major, minor;
    } cases[] = {
            {160.0f, 30, 30, 6},  // half a second is 80 px, too close: a second, minor every 6
                                  // frames
            {2000.0f, 30, 2, 1},  // 1 frame is 67 px, 2 frames 133
            {20.0f, 25, 125, 25}, // 5 seconds = 100 px; minor ticks a second apart
            {1500.0f, 24, 2, 1},
            {0.5f, 30, 1800, 360},  // nothing is far enough apart: a minute
            {0.4f, 30, 1800, 1800}, // minor ticks would be 4.8 px apart: only the major ones
    };
    for (const auto& c : cases) {
        const RulerSteps r = ruler_steps(c.zoom, c.fps);
        EXPECT_EQ(r.major, c.major) << c.zoom << " px/s at " << c.fps << " fps";
        EXPECT_EQ(r.minor, c.minor) << c.zoom << " px/s at " << c.fps << " fps";
    }
    char text[32];
    ruler_label(text, sizeof text, 60, 30);
    EXPECT_EQ(std::string(text), "2s");
    ruler_label(text, sizeof text, 65, 30);
    EXPECT_EQ(std::string(text), "2s 05f");
}

} // namespace
