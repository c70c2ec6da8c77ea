// The preview clock through its stages, pause and play from the playhead, and the timecode.
#include "state/transport.h"

#include <gtest/gtest.h>

#include "state/editor_state.h"

namespace {

// Each test gets a fresh 1920 by 1080 title with no objects in an unattended editor state.
class TransportTest : public ::testing::Test {
protected:
    EditorState s;

    void SetUp() override {
        s.unattended = true;
        replace_document(s, tc_new_title(1920, 1080), "");
    }
    // One box whose In runs from delay to delay + duration and whose Out lasts out_duration.
    void add_box(float delay, float duration, float out_duration) {
        // The new record is read back before the presets are set, so its other fields keep the
        // document's defaults when the whole record is written back.
        ObjectRecord r;
        const int32_t i = tc_add_object(s.document, TC_KIND_RECT);
        tc_get_object(s.document, i, &r);
        r.in = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_LINEAR, delay, duration};
        r.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, out_duration};
        tc_set_object(s.document, i, &r);
    }
    void run(float seconds) {
        // Steps in fixed 0.05 s ticks until the accumulated float time reaches seconds, so the
        // last tick may run slightly past the given span.
        for (float t = 0; t < seconds; t += 0.05f) tick_preview(s, 0.05f);
    }
};

TEST_F(TransportTest, PlayInStopsAtTheEndWithThePlayheadThere) {
    add_box(0, 1.0f, 0.5f);
    play_in(s);
    tick_preview(s, 0.5f); // a stall advances 0.1 s only
    // The 0.5 s tick was capped to 0.1 s, and the playhead follows the preview time.
    EXPECT_FLOAT_EQ(s.preview.time, 0.1f);
    EXPECT_FLOAT_EQ(s.playhead, 0.1f);
    // Together with the 0.1 s already played, this runs past the 1 s In, so the preview stops and
    // leaves the playhead at the end, 1.0.
    run(1.2f);
    EXPECT_FALSE(previewing(s));
    EXPECT_FALSE(s.preview.playing);
    EXPECT_FLOAT_EQ(s.playhead, 1.0f);
}

TEST_F(TransportTest, EmptyInStopsAtOnceOrHoldsWithTheLoop) {
    // With no objects the In has zero length, so one tick ends the preview without moving the
    // playhead.
    play_in(s);
    tick_preview(s, 0.01f);
    EXPECT_FALSE(previewing(s));
    EXPECT_EQ(s.playhead, 0.0f);
    s.preview.loop = true;
    play_in(s);
    tick_preview(s, 0.01f);
    EXPECT_EQ(s.preview.loop_stage, LoopStage::Hold);
    EXPECT_TRUE(s.preview.playing);
}

// In lasts 0.5 s and Out lasts 0.4 s; the loop plays In, holds at time 0.5, plays Out, pauses in
// RepeatPause, then starts In again.
TEST_F(TransportTest, LoopGoesInHoldOutAndAgain) {
    add_box(0, 0.5f, 0.4f);
    s.preview.loop = true;
    play_in(s);
    run(0.6f);
    EXPECT_EQ(s.preview.loop_stage, LoopStage::Hold);
    EXPECT_FLOAT_EQ(s.preview.time, 0.5f);
    run(1.5f);
    EXPECT_EQ(s.preview.mode, PreviewMode::Out);
    run(0.45f);
    EXPECT_EQ(s.preview.loop_stage, LoopStage::RepeatPause);
    EXPECT_FLOAT_EQ(s.preview.time, 0.401f);
    run(0.65f);
    EXPECT_EQ(s.preview.mode, PreviewMode::In);
    EXPECT_EQ(s.preview.loop_stage, LoopStage::PlayIn);
}

// Out lasts 0.3 s, so after 0.35 s Out is done but the end pause still counts as previewing, and
// the preview ends within the next 0.75 s.
TEST_F(TransportTest, PlayOutEndsAfterItsPause) {
    add_box(0, 0.5f, 0.3f);
    play_out(s);
    run(0.35f);
    EXPECT_EQ(s.preview.loop_stage, LoopStage::EndPause);
    EXPECT_TRUE(previewing(s));
    run(0.75f);
    EXPECT_FALSE(previewing(s));
}

TEST_F(TransportTest, SpacePausesOnAFrameAndPlaysFromThePlayhead) {
    add_box(0, 2.0f, 0.5f);
    s.frames_per_second = 25;
    set_playhead(s, 0.4f);
    toggle_play_pause(s);
    EXPECT_FLOAT_EQ(s.preview.time, 0.4f);
    tick_preview(s, 0.03f);
    toggle_play_pause(s); // 0.43 s lands on frame 11 at 25 fps
    EXPECT_FALSE(previewing(s));
    // 0.43 s × 25 = 10.75 frames, which rounds to frame 11, and 11 / 25 = 0.44 s.
    EXPECT_FLOAT_EQ(s.playhead, 0.44f);
    set_playhead(s, 2.0f); // at the end: plays from 0
    toggle_play_pause(s);
    EXPECT_EQ(s.preview.time, 0.0f);
    play_out(s); // a playing Out shows the pause button: Space stops it, the playhead stays
    set_playhead(s, 1.0f);
    toggle_play_pause(s);
    EXPECT_FALSE(previewing(s));
    EXPECT_FLOAT_EQ(s.playhead, 1.0f);
    toggle_play_pause(s); // then plays In from the playhead
    EXPECT_EQ(s.preview.mode, PreviewMode::In);
    EXPECT_FLOAT_EQ(s.preview.time, 1.0f);
}

TEST(Timecode, FormatsAndRounds) {
    struct Case {
        float t;
        int rate;
        const char* text;
    };
    const Case cases[] = {{3723.5f, 25, "01:02:03:13"}, {-1.0f, 30, "00:00:00:00"},
                          {2.6f, 1, "00:00:03:00"},     {2.4f, 0, "00:00:02:00"},
                          {59.99f, 30, "00:01:00:00"},  {0.5f, 60, "00:00:00:30"}};
    for (const Case& c : cases)
        EXPECT_EQ(format_timecode(c.t, c.rate), c.text) << c.t << " @ " << c.rate;
    // The short form drops the hours field and counts them as minutes: 1 h 2 min shows as 62.
    EXPECT_EQ(format_short_timecode(3723.5f, 25), "62:03:13");
}

} // namespace
