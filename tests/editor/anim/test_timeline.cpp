// The Timeline panel driven with the mouse in a headless toolkit: bar drags, key drags with
// snapping to the playhead, group moves that stop at 0, the marquee, the value fields, the
// stopwatch and double-clicks on lanes. Each drag is one undo step.
#include "anim/timeline.h"

#include "headless_imgui.h"
#include "title_builder.h"

#include "anim/transport_bar.h"
#include "state/editor_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>

namespace {

using hvtest::add_layer;

// Each test draws the real Timeline panel into a headless 1280 x 800 toolkit, so positions are
// found from the drawn body window.
class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.unattended = true;
        replace_document(s, tc_new_title(1920, 1080), "");
    }
    // The same drawing body goes to every simulated frame, click and drag, so the panel is redrawn
    // on each input event.
    std::function<void()> body() {
        return [this] { draw_timeline_panel(s); };
    }
    // At least one frame must run before positions are computed, because body_rect and shown_zoom
    // come from a drawn panel.
    void frame() { ui.frame(body()); }

    // A box with keys on one track (time, x) and its lanes open.
    ObjectId add_keyed(int32_t property, std::initializer_list<std::pair<float, float>> keys,
                       const char* name = "Box") {
        // Each (t, x) pair is appended as one key at time t holding value x; the 0.5 s fade In
        // gives the layer a bar.
        const int32_t i =
                add_layer(s.document, TC_KIND_RECT, name, 100, 100, 200, 100, [&](ObjectRecord& r) {
                    r.in = AnimPreset{TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.0f, 0.5f};
                    for (const auto& [t, x] : keys)
                        r.keys[property].keys[r.keys[property].count++] = Keyframe{t, x, x, 0};
                });
        ObjectRecord r{};
        tc_get_object(s.document, i, &r);
        // Expanding the layer makes its property lanes drawn; the row arithmetic in the tests
        // depends on those lane rows.
        s.timeline.expanded_layers.push_back(r.id);
        return r.id;
    }
    ObjectRecord layer(ObjectId id) {
        ObjectRecord r{};
        tc_get_object(s.document, tc_find_object(s.document, id), &r);
        return r;
    }
    // Returns key times in stored order, so the comparisons also check that keys stay sorted after
    // a move.
    std::vector<float> times(ObjectId id, int32_t property) {
        const ObjectRecord r = layer(id);
        std::vector<float> out;
        for (int32_t k = 0; k < r.keys[property].count; ++k)
            out.push_back(r.keys[property].keys[k].time);
        return out;
    }

    // The body's visible area, where the ruler and the name column start.
    ImRect body_rect() {
        // Matches the body window by the "##tlbody" part of its name; the returned inner rect is
        // where rows and the ruler begin.
        for (ImGuiWindow* w : ui.context()->Windows)
            if (std::strstr(w->Name, "##tlbody")) return w->InnerRect;
        ADD_FAILURE() << "no Timeline body";
        return ImRect();
    }
    // Name column of 300 px, a 12 px pad, then zoom px per second; at 160 px/s, t = 0.5 lands 392
    // px right of the body's left edge.
    float in_x(float t) { return body_rect().Min.x + 300.0f + 12.0f + s.timeline.shown_zoom * t; }
    // The y of the middle of row `row` (0 the topmost), rows listed as their heights.
    float row_mid(std::initializer_list<float> heights_above, float height) {
        // Rows begin below a 30 px ruler, and each height listed is added in top-to-bottom order.
        float y = body_rect().Min.y + 30.0f;
        for (float h : heights_above) y += h;
        return y + height * 0.5f;
    }

    HeadlessImGui ui{ImVec2(1280, 800)};
    EditorState s;
};

// Lanes below a layer row come in the order Position, Scale, Rotation, Opacity, as the row_mid
// calls in the tests show.
constexpr float kLayerRow = 32.0f, kLane = 26.0f;

// At 25 fps one frame is 0.04 s, so dragging the In end far left of its start leaves a one-frame
// bar.
TEST_F(TimelineTest, DraggingABarEndStopsAtOneFrameInOneUndoStep) {
    const int32_t i =
            add_layer(s.document, TC_KIND_RECT, "Bar", 0, 0, 100, 100, [](ObjectRecord& r) {
                r.in = AnimPreset{TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.0f, 0.5f};
            });
    ObjectRecord r{};
    tc_get_object(s.document, i, &r);
    s.frames_per_second = 25;
    frame();
    const float y = body_rect().Min.y + 30.0f + 13.0f; // inside the bar (4 to 23 below the row top)
    // The press is 2 px inside the bar's right end, which grabs the end rather than moving the
    // whole bar.
    ui.drag(ImVec2(in_x(0.5f) - 2.0f, y), ImVec2(in_x(0.0f) - 60.0f, y), 4, body());
    EXPECT_NEAR(layer(r.id).in.duration, 0.04f, 1e-5f);
    EXPECT_FLOAT_EQ(layer(r.id).in.delay, 0.0f);
    EXPECT_TRUE(is_selected(s, r.id)) << "pressing a bar selects its layer";
    // After one undo nothing else can be undone, so the four-step drag produced a single undo
    // step.
    undo(s);
    EXPECT_FLOAT_EQ(layer(r.id).in.duration, 0.5f);
    EXPECT_FALSE(can_undo(s)) << "the whole drag is one undo step";

    // Two clicks at one point form a double-click; neither moves the bar, so no undo step appears.
    ui.click(ImVec2(in_x(0.25f), y), body());
    ui.click(ImVec2(in_x(0.25f), y), body());
    EXPECT_TRUE(s.inspector.request_animate_tab) << "a double-click asks for the Animate tab";
    EXPECT_FALSE(can_undo(s)) << "clicks without a move change nothing";
}

// The key starts at 0.5 s and is dropped 6 px before the 1.0 s playhead; at 160 px/s that is
// 0.0375 s away, close enough to land on it.
TEST_F(TimelineTest, AKeyDroppedNearThePlayheadLandsOnItUnlessAltIsHeld) {
    const ObjectId id = add_keyed(TC_KEY_OPACITY, {{0.5f, 1.0f}, {1.5f, 0.2f}});
    set_playhead(s, 1.0f);
    frame();
    // Fourth lane below the layer row: Position, Scale and Rotation lie above Opacity.
    const float y = row_mid({kLayerRow, kLane, kLane, kLane}, kLane); // the Opacity lane
    const ImVec2 from(in_x(0.5f), y), to(in_x(1.0f) - 6.0f, y);
    ui.drag(from, to, 5, body());
    EXPECT_EQ(times(id, TC_KEY_OPACITY), (std::vector<float>{1.0f, 1.5f}));
    ASSERT_EQ(s.timeline.key_selection.size(), 1u);
    EXPECT_FLOAT_EQ(s.timeline.key_selection[0].time, 1.0f) << "the selection follows the key";
    undo(s);
    EXPECT_EQ(times(id, TC_KEY_OPACITY), (std::vector<float>{0.5f, 1.5f}));

    // The third modifier is Alt, which turns off both the playhead snap and the frame rounding.
    ui.modifiers(false, false, true);
    ui.drag(from, to, 5, body());
    ui.modifiers(false, false, false);
    const std::vector<float> moved = times(id, TC_KEY_OPACITY);
    ASSERT_EQ(moved.size(), 2u);
    // 6 px at 160 px/s is 0.0375 s, so the key ends at 0.9625 s rather than on a frame.
    EXPECT_NEAR(moved[0], 1.0f - 6.0f / 160.0f, 1e-4f)
            << "with Alt the key moves freely, off the frame grid";
}

// B, added last, is drawn on top; its four lanes lie above A's row, which is why A's Position lane
// is at that offset.
TEST_F(TimelineTest, SelectedKeysOfSeveralLayersMoveTogetherAndStopAtZero) {
    const ObjectId a = add_keyed(TC_KEY_POSITION, {{0.5f, 10.0f}, {1.0f, 20.0f}}, "A");
    const ObjectId b = add_keyed(TC_KEY_OPACITY, {{0.3f, 1.0f}, {1.0f, 0.5f}}, "B"); // the top row
    s.timeline.key_selection = {
            {a, TC_KEY_POSITION, 0.5f}, {a, TC_KEY_POSITION, 1.0f}, {b, TC_KEY_OPACITY, 0.3f}};
    frame();
    const float y = row_mid({kLayerRow, 4 * kLane, kLayerRow}, kLane); // A's Position lane
    // The press is on A's key at 1.0 s and the pointer ends well before 0; B's key at 0.3 s, the
    // earliest selected, limits the move to -0.3 s.
    ui.drag(ImVec2(in_x(1.0f), y), ImVec2(in_x(0.0f) - 100.0f, y), 4, body());
    const std::vector<float> ta = times(a, TC_KEY_POSITION), tb = times(b, TC_KEY_OPACITY);
    ASSERT_EQ(ta.size(), 2u);
    ASSERT_EQ(tb.size(), 2u);
    EXPECT_NEAR(ta[0], 0.2f, 1e-5f);
    EXPECT_NEAR(ta[1], 0.7f, 1e-5f);
    EXPECT_NEAR(tb[0], 0.0f, 1e-6f) << "the earliest selected key stops at 0";
    EXPECT_FLOAT_EQ(tb[1], 1.0f) << "keys not selected stay";
    // One undo restores both layers, so a move across layers is one step.
    undo(s);
    EXPECT_EQ(times(a, TC_KEY_POSITION), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(times(b, TC_KEY_OPACITY), (std::vector<float>{0.3f, 1.0f}));
    EXPECT_FALSE(can_undo(s));
}

TEST_F(TimelineTest, AMarqueeSelectsTheSameKeysWhicheverWayItIsDragged) {
    const ObjectId id =
            add_keyed(TC_KEY_OPACITY, {{0.5f, 1.0f}, {1.0f, 0.8f}, {1.5f, 0.6f}, {2.0f, 0.4f}});
    frame();
    // The marquee spans 0.8 s to 1.7 s and 10 px above and below the Opacity lane's middle,
    // enclosing the keys at 1.0 and 1.5 s.
    const float mid = row_mid({kLayerRow, kLane, kLane, kLane}, kLane);
    const ImVec2 a(in_x(0.8f), mid - 10.0f), b(in_x(1.7f), mid + 10.0f);
    // Gathers selected key times and checks each belongs to the one keyed layer.
    auto selected = [&] {
        std::set<float> t;
        for (const KeyRef& k : s.timeline.key_selection) {
            EXPECT_EQ(k.layer, id);
            t.insert(k.time);
        }
        return t;
    };
    ui.drag(a, b, 3, body());
    const std::set<float> left_to_right = selected();
    EXPECT_EQ(left_to_right, (std::set<float>{1.0f, 1.5f}));
    ui.drag(b, a, 3, body()); // a press on the lane starts again from an empty selection
    EXPECT_EQ(selected(), left_to_right);
}

// With Scale keys 1 at 0 s and 2 at 2 s, the field shows 150 % at 1 s; dragging it adds a key
// there rather than changing the base scale.
TEST_F(TimelineTest, ChangingTheScaleOfAnAnimatedLayerAddsAKeyAtThePlayhead) {
    const ObjectId id = add_keyed(TC_KEY_SCALE, {{0.0f, 1.0f}, {2.0f, 2.0f}});
    set_playhead(s, 1.0f);
    frame();
    const float y = row_mid({kLayerRow, kLane}, kLane); // the Scale lane
    // The "##vs" value field sits 130 px into the name column; the press is 35 px inside it.
    const float x = body_rect().Min.x + 130.0f + 35.0f; // "##vs"
    ui.drag(ImVec2(x, y), ImVec2(x + 40.0f, y), 4, body());
    const ObjectRecord r = layer(id);
    // The new key is inserted between the two existing ones, at index 1.
    ASSERT_EQ(r.keys[TC_KEY_SCALE].count, 3);
    EXPECT_FLOAT_EQ(r.keys[TC_KEY_SCALE].keys[1].time, 1.0f);
    EXPECT_GT(r.keys[TC_KEY_SCALE].keys[1].x, 1.55f) << "dragged up from the 150 % shown there";
    EXPECT_FLOAT_EQ(r.scale, 1.0f) << "the base scale stays";
    undo(s);
    EXPECT_EQ(layer(id).keys[TC_KEY_SCALE].count, 2);
    EXPECT_FALSE(can_undo(s)) << "one drag of the field is one undo step";
}

// The layer has no Opacity keys, so the double-click creates the first key with the layer's plain
// opacity, 0.8.
TEST_F(TimelineTest, DoubleClickingALaneAddsAKeyWithTheValueThere) {
    const int32_t i = add_layer(s.document, TC_KIND_RECT, "Box", 0, 0, 100, 100,
                                [](ObjectRecord& r) { r.opacity = 0.8f; });
    ObjectRecord r{};
    tc_get_object(s.document, i, &r);
    s.timeline.expanded_layers.push_back(r.id);
    frame();
    // 1.01 s on the Opacity lane; the new key is expected on the frame at 1.0 s.
    const ImVec2 at(in_x(1.01f), row_mid({kLayerRow, kLane, kLane, kLane}, kLane));
    ui.click(at, body());
    ui.click(at, body());
    const ObjectRecord after = layer(r.id);
    ASSERT_EQ(after.keys[TC_KEY_OPACITY].count, 1);
    EXPECT_FLOAT_EQ(after.keys[TC_KEY_OPACITY].keys[0].time, 1.0f) << "snapped to a frame";
    EXPECT_FLOAT_EQ(after.keys[TC_KEY_OPACITY].keys[0].x, 0.8f);
    ASSERT_EQ(s.timeline.key_selection.size(), 1u);
    EXPECT_EQ(s.timeline.key_selection[0].property, TC_KEY_OPACITY);
}

// Rotation keys are 10 at 0.5 s and 30 at 1.5 s; with the playhead at 1.0 s the next-key button
// jumps to 1.5 s.
TEST_F(TimelineTest, StopwatchAndNextKeyButtonsOfALane) {
    const ObjectId id = add_keyed(TC_KEY_ROTATION, {{0.5f, 10.0f}, {1.5f, 30.0f}});
    set_playhead(s, 1.0f);
    frame();
    const float y = row_mid({kLayerRow, kLane, kLane}, kLane); // the Rotation lane
    const float left = body_rect().Min.x;
    // The lane's buttons start 70 px before the name column's end, 22 px apart; this hits the
    // third one, "##next", 10 px into it.
    ui.click(ImVec2(left + 300.0f - 70.0f + 22.0f * 2 + 10.0f, y), body()); // "##next"
    EXPECT_FLOAT_EQ(s.playhead, 1.5f);
    // The stopwatch sits 28 px into the name column; clicking it with keys present removes them
    // all and stores the value at the playhead, 30.
    ui.click(ImVec2(left + 28.0f + 11.0f, y), body()); // "##sw": stop animating
    ObjectRecord r = layer(id);
    EXPECT_EQ(r.keys[TC_KEY_ROTATION].count, 0);
    EXPECT_FLOAT_EQ(r.rotation, 30.0f) << "the value at the playhead stays";
    // Clicking the stopwatch on an unkeyed lane adds one key at the playhead holding the current
    // value.
    ui.click(ImVec2(left + 28.0f + 11.0f, y), body()); // animate again: one key at the playhead
    r = layer(id);
    ASSERT_EQ(r.keys[TC_KEY_ROTATION].count, 1);
    EXPECT_FLOAT_EQ(r.keys[TC_KEY_ROTATION].keys[0].time, 1.5f);
    EXPECT_FLOAT_EQ(r.keys[TC_KEY_ROTATION].keys[0].x, 30.0f);
}

// Clicks on the rulers land where they are clicked, one after another: a playhead set in the
// In section (3 s for an In of 1.57 s) does not lengthen it, so the Out section stays put.
TEST_F(TimelineTest, ClicksOnTheRulersLandWhereTheyAreClicked) {
    // The In ends at 0.07 + 1.5 = 1.57 s, giving a 3 s In section.
    add_layer(s.document, TC_KIND_RECT, "Box", 0, 0, 100, 100, [](ObjectRecord& r) {
        r.in = AnimPreset{TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.07f, 1.5f};
    });
    s.frames_per_second = 30;
    // Several frames let the panel settle its layout and zoom before positions are read.
    ui.frames(3, body());
    // 15 px below the body top is inside the 30 px ruler band.
    const float ruler_y = body_rect().Min.y + 15.0f;
    // The Out section starts 66 px after the end of the 3 s In section; adding zoom px reaches 1 s
    // into it.
    const float out_at_1s = in_x(3.0f) + 66.0f + s.timeline.shown_zoom * 1.0f;
    for (const float at : {2.0333f, 2.9f}) {
        ui.click(ImVec2(in_x(at), ruler_y), body());
        // A one-frame tolerance at 30 fps allows the click to round to a frame.
        EXPECT_NEAR(s.playhead, at, 1.0f / 30.0f) << at;
    }
    // A click on the Out ruler switches the preview to the Out section and sets the preview time
    // there instead of moving the playhead.
    ui.click(ImVec2(out_at_1s, ruler_y), body());
    EXPECT_EQ(s.preview.mode, PreviewMode::Out);
    EXPECT_NEAR(s.preview.time, 1.0f, 0.01f);
}

TEST(TransportBar, ANewFrameRatePutsThePlayheadOnItsFrames) {
    EditorState s;
    // 0.1 s at 25 fps is 2.5 frames, which rounds up to 3 frames, or 0.12 s.
    s.playhead = 0.1f; // 3 frames at 30 fps
    set_frame_rate(s, 25);
    EXPECT_NEAR(s.playhead, 0.12f, 1e-6f) << "2.5 frames round up";
    EXPECT_EQ(s.frames_per_second, 25);
}

} // namespace
