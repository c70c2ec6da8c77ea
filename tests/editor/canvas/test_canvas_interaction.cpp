// Canvas interaction: the view maths, the handle rules, and whole drags driven through
// handle_canvas_input on an editor state (one undo step each).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "canvas/canvas_interaction.h"
#include "canvas/canvas_math.h"
#include "state/editor_state.h"

namespace {

// An editor state with a 1920 x 1080 title drawn at the panel's top-left at zoom 1.
class Canvas : public ::testing::Test {
protected:
    // Zoom 1 and zero pan make title coordinates equal panel coordinates; snapping, safe areas and
    // fitting are off unless a test turns them on.
    void SetUp() override {
        replace_document(s, tc_new_title(1920, 1080), std::string());
        s.view.zoom = 1.0f;
        s.view.pan_x = s.view.pan_y = 0.0f;
        s.view.fit_requested = false;
        s.view.snapping = false;
        s.view.safe_areas = false;
    }

    // Rotation is set to 0 so picks and handles in the tests are axis-aligned; the returned id
    // stays valid across index changes.
    ObjectId add(float x, float y, float w, float h, int32_t kind = TC_KIND_RECT) {
        const int32_t i = tc_add_object(s.document, static_cast<uint32_t>(kind));
        ObjectRecord r;
        tc_get_object(s.document, i, &r);
        r.x = x, r.y = y, r.w = w, r.h = h;
        r.rotation = 0.0f;
        tc_set_object(s.document, i, &r);
        return r.id;
    }
    ObjectRecord get(ObjectId id) {
        ObjectRecord r;
        EXPECT_EQ(tc_get_object(s.document, tc_find_object(s.document, id), &r), 0);
        return r;
    }
    // A plain function pointer, so callers pass captureless lambdas that change one field.
    void edit(ObjectId id, void (*change)(ObjectRecord&)) {
        ObjectRecord r = get(id);
        change(r);
        tc_set_object(s.document, tc_find_object(s.document, id), &r);
    }
    RenderView view() const { return canvas_view(s, ImVec2(0, 0)); }

    // Converts a title point to the mouse position at the current zoom, and copies the fixture's
    // modifier flags into the input.
    CanvasInput at(ImVec2 title) const {
        CanvasInput in;
        in.mouse = ImVec2(view().origin_x + title.x * s.view.zoom,
                          view().origin_y + title.y * s.view.zoom);
        in.hovered = true;
        in.shift = shift, in.ctrl = ctrl, in.alt = alt;
        return in;
    }
    // A press sets both pressed and down in the same frame, as the toolkit reports it.
    void press(ImVec2 p) {
        CanvasInput in = at(p);
        in.left_pressed = in.left_down = true;
        handle_canvas_input(s, view(), ImVec2(0, 0), in);
    }
    void move(ImVec2 p) {
        CanvasInput in = at(p);
        in.left_down = true;
        handle_canvas_input(s, view(), ImVec2(0, 0), in);
    }
    void release(ImVec2 p) {
        CanvasInput in = at(p);
        in.left_released = true;
        handle_canvas_input(s, view(), ImVec2(0, 0), in);
    }
    // The midpoint move gives the drag an intermediate frame before the final position, then
    // release ends it.
    void drag(ImVec2 from, ImVec2 to) {
        press(from);
        move(ImVec2((from.x + to.x) / 2, (from.y + to.y) / 2));
        move(to);
        release(to);
    }
    // Undoes until tc_undo stops returning 1, so it empties the history; call it once, at the end
    // of a test.
    int undo_steps() {
        int n = 0;
        while (tc_undo(s.document) == 1) ++n;
        return n;
    }

    EditorState s;
    bool shift = false, ctrl = false, alt = false;
};

// [View] ------------------------------------------------------------------------------------------

TEST_F(Canvas, WheelZoomKeepsThePointUnderTheMouseAndClamps) {
    // A remembered panel size is set up front, before the wheel input is handled.
    s.canvas.last_panel_size[0] = 800, s.canvas.last_panel_size[1] = 600;
    s.canvas.auto_fit = true;
    CanvasInput in = at(ImVec2(300, 200));
    in.wheel = 1.0f;
    handle_canvas_input(s, view(), ImVec2(0, 0), in);
    // One wheel notch multiplies zoom by 1.15; for title point 300 to stay under the mouse at 300,
    // pan_x must be 300 - 345 = -45.
    EXPECT_FLOAT_EQ(s.view.zoom, 1.15f);
    EXPECT_NEAR(s.view.pan_x + 300 * s.view.zoom, 300.0f, 1e-3f)
            << "title point 300 stays under the mouse";
    EXPECT_NEAR(s.view.pan_y + 200 * s.view.zoom, 200.0f, 1e-3f);
    EXPECT_FALSE(s.canvas.auto_fit);
    // 15 x 1.15³ exceeds the 16 upper limit, and 0.03 / 1.15⁵ falls below the 0.02 lower limit.
    EXPECT_FLOAT_EQ(wheel_zoom(15.0f, 3.0f), 16.0f);
    EXPECT_FLOAT_EQ(wheel_zoom(0.03f, -5.0f), 0.02f);
    // A direct zoom request is clamped to the same 16.
    set_zoom(s, 100.0f);
    EXPECT_FLOAT_EQ(s.view.zoom, 16.0f);
}

TEST_F(Canvas, FitHoldsUntilTheFirstZoomOrPan) {
    TitleInfo info{};
    title_info(s, info);
    s.view.fit_requested = true;
    // (1000 - 40) / 1920 = 0.5 and (600 - 40) / 1080 ≈ 0.52, so the smaller, 0.5, is used and
    // pan_x centres it at floor((1000 - 960) / 2) = 20.
    update_fit(s, 1000, 600);
    const ViewFit f = fit_view(1000, 600, 1920, 1080);
    EXPECT_FLOAT_EQ(s.view.zoom, f.zoom);
    EXPECT_FLOAT_EQ(f.zoom, 0.5f) << "(1000 - 40) / 1920 is the smaller";
    EXPECT_FLOAT_EQ(s.view.pan_x, std::floor((1000 - 1920 * f.zoom) / 2));
    EXPECT_TRUE(s.canvas.auto_fit);
    update_fit(s, 1400, 900); // panel resized: refits
    EXPECT_FLOAT_EQ(s.view.zoom, fit_view(1400, 900, 1920, 1080).zoom);
    // An explicit zoom clears auto_fit, so later panel sizes no longer refit.
    set_zoom(s, 1.0f);
    update_fit(s, 800, 500);
    EXPECT_FLOAT_EQ(s.view.zoom, 1.0f) << "no refit after a zoom";
    EXPECT_FLOAT_EQ(fit_view(5000, 5000, 16, 16).zoom, 8.0f) << "fit never beyond 8";
}

// The first event presses the middle button; the second moves the mouse by (40, -15), which
// becomes the pan.
TEST_F(Canvas, MiddleButtonPans) {
    s.canvas.auto_fit = true;
    CanvasInput in = at(ImVec2(10, 10));
    in.middle_pressed = in.middle_down = true;
    handle_canvas_input(s, view(), ImVec2(0, 0), in);
    in = at(ImVec2(10, 10));
    in.mouse.x += 40, in.mouse.y -= 15;
    in.middle_down = true;
    in.hovered = false; // a running drag continues outside the panel
    handle_canvas_input(s, view(), ImVec2(0, 0), in);
    EXPECT_FLOAT_EQ(s.view.pan_x, 40.0f);
    EXPECT_FLOAT_EQ(s.view.pan_y, -15.0f);
    // Releasing ends the pan with no drag mode, and the pan has turned auto_fit off.
    in.middle_down = false;
    handle_canvas_input(s, view(), ImVec2(0, 0), in);
    EXPECT_EQ(s.canvas.drag_mode, DragMode::None);
    EXPECT_FALSE(s.canvas.auto_fit);
}

// [Picking and moving] ----------------------------------------------------------------------

TEST_F(Canvas, LockedLayersCannotBePicked) {
    // Both layers cover (200, 200); the later-added one is on top but locked, so the click falls
    // through to the one below.
    const ObjectId below = add(100, 100, 200, 200);
    const ObjectId above = add(150, 150, 200, 200);
    edit(above, [](ObjectRecord& r) { r.locked = 1; });
    press(ImVec2(200, 200));
    release(ImVec2(200, 200));
    ASSERT_EQ(s.selection.size(), 1u);
    EXPECT_EQ(s.selection[0], below);
    // With both locked, the click selects nothing, leaving the selection empty.
    edit(below, [](ObjectRecord& r) { r.locked = 1; });
    press(ImVec2(200, 200));
    release(ImVec2(200, 200));
    EXPECT_TRUE(s.selection.empty());
}

// 200 x 20 rotated 90° about its centre (200, 110) covers x 190..210 and y 10..210; the third
// argument is an extra hit margin.
TEST_F(Canvas, PickingHonoursRotationAndTheTwoPixelMargin) {
    const ObjectId id = add(100, 100, 200, 20);
    edit(id, [](ObjectRecord& r) { r.rotation = 90.0f; }); // now spans x 190..210, y 10..210
    EXPECT_EQ(pick_layer(s, ImVec2(200, 30), 0.0f), 0);
    EXPECT_EQ(pick_layer(s, ImVec2(120, 110), 0.0f), -1);
    // 211.5 is 1.5 px outside the rotated edge: a miss with no margin, a hit with a margin of 2.
    EXPECT_EQ(pick_layer(s, ImVec2(211.5f, 100), 0.0f), -1);
    EXPECT_EQ(pick_layer(s, ImVec2(211.5f, 100), 2.0f), 0);
}

// Shift constrains the (30, 5) move to its larger axis, so only x changes: 100 + 30 = 130.
TEST_F(Canvas, ShiftDragKeepsTheLargerAxisInOneUndoStep) {
    const ObjectId id = add(100, 100, 200, 100);
    shift = true;
    drag(ImVec2(150, 150), ImVec2(180, 155));
    const ObjectRecord r = get(id);
    EXPECT_FLOAT_EQ(r.x, 130.0f);
    EXPECT_FLOAT_EQ(r.y, 100.0f);
    EXPECT_EQ(undo_steps(), 1);
}

// Shift held before dragging a selected layer constrains the move and keeps the selection; a
// Shift or Ctrl click without a drag still takes the layer out of the selection.
TEST_F(Canvas, ShiftDragOnASelectedLayerConstrainsAndClickDeselects) {
    const ObjectId a = add(100, 100, 200, 100);
    const ObjectId b = add(400, 100, 100, 100);
    s.selection = {a, b};
    shift = true;
    drag(ImVec2(150, 150), ImVec2(180, 155));
    EXPECT_FLOAT_EQ(get(a).x, 130.0f);
    EXPECT_FLOAT_EQ(get(a).y, 100.0f);
    EXPECT_FLOAT_EQ(get(b).x, 430.0f) << "the whole selection moved";
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{a, b}));
    // A Shift press and release on b without moving takes b out of the selection.
    drag(ImVec2(450, 150), ImVec2(450, 150));
    EXPECT_EQ(s.selection, std::vector<ObjectId>{a});
    shift = false, ctrl = true;
    // Ctrl adds the layer at the press, so the click puts b back in the selection.
    drag(ImVec2(450, 150), ImVec2(450, 150));
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{a, b})) << "Ctrl adds at the press";
}

// Every unlocked selected layer moves by (10, 20); the locked one keeps its position even though
// it is selected.
TEST_F(Canvas, MovesEverySelectedUnlockedLayer) {
    const ObjectId a = add(100, 100, 100, 100);
    const ObjectId b = add(400, 100, 100, 100);
    const ObjectId locked = add(700, 100, 100, 100);
    edit(locked, [](ObjectRecord& r) { r.locked = 1; });
    s.selection = {a, b, locked};
    drag(ImVec2(150, 150), ImVec2(160, 170));
    EXPECT_FLOAT_EQ(get(a).x, 110.0f);
    EXPECT_FLOAT_EQ(get(b).y, 120.0f);
    EXPECT_FLOAT_EQ(get(locked).x, 700.0f);
    EXPECT_EQ(undo_steps(), 1);
}

// Space with a left press starts a pan instead of a pick; space_panned records that Space was used
// this way.
TEST_F(Canvas, SpaceDragPansAndKeepsSpaceFromTogglingPlayback) {
    add(100, 100, 200, 200);
    CanvasInput in = at(ImVec2(150, 150));
    in.space = true;
    in.left_pressed = in.left_down = true;
    handle_canvas_input(s, view(), ImVec2(0, 0), in);
    EXPECT_EQ(s.canvas.drag_mode, DragMode::Pan);
    EXPECT_TRUE(s.canvas.space_panned);
    EXPECT_TRUE(s.selection.empty()) << "a pan picks nothing";
}

// A 0.2 px movement stays below the drag threshold, so nothing changes and no undo step is made.
TEST_F(Canvas, PressWithoutMovingChangesNothing) {
    add(100, 100, 200, 100);
    drag(ImVec2(150, 150), ImVec2(150.2f, 150.2f));
    EXPECT_EQ(undo_steps(), 0);
}

TEST_F(Canvas, SnapsToTheTitleCentreUnlessAltIsHeld) {
    s.view.snapping = true;
    const ObjectId id = add(800, 500, 100, 100);
    press(ImVec2(850, 550));
    // The box moves 155 px, putting its left edge at 955; that is within snapping distance of the
    // title's centre line at 960, so x snaps to 960.
    move(ImVec2(1005, 550)); // left edge at 955: 5 pixels from the centre line 960
    ASSERT_EQ(s.canvas.vertical_guides.size(), 1u);
    EXPECT_FLOAT_EQ(s.canvas.vertical_guides[0], 960.0f);
    EXPECT_FLOAT_EQ(get(id).x, 960.0f);
    // Releasing ends the drag and clears the guides.
    release(ImVec2(1005, 550));
    EXPECT_TRUE(s.canvas.vertical_guides.empty());

    alt = true;
    // With Alt held, the -5 px move is applied without snapping, leaving x at 955.
    drag(ImVec2(1010, 550), ImVec2(1005, 550)); // from 960 back by 5
    EXPECT_FLOAT_EQ(get(id).x, 955.0f);
}

TEST_F(Canvas, SnapsToTheLinesOfOtherLayersOnBothAxes) {
    s.view.snapping = true;
    add(400, 300, 100, 100); // lines x 400, 450, 500 and y 300, 350, 400
    const ObjectId id = add(100, 100, 50, 50);
    press(ImVec2(125, 125));
    move(ImVec2(397, 278)); // box x 372..422 (centre 397), y 253..303
    EXPECT_EQ(s.canvas.vertical_guides, std::vector<float>{400}) << "centre 397 -> 400";
    EXPECT_EQ(s.canvas.horizontal_guides, std::vector<float>{300}) << "bottom 303 -> 300";
    EXPECT_FLOAT_EQ(get(id).x, 375.0f);
    EXPECT_FLOAT_EQ(get(id).y, 250.0f);
    release(ImVec2(397, 278));
}

TEST_F(Canvas, SnapAxisPicksTheNearestPairAndKeepsTheFirstOnTies) {
    std::vector<float> guides;
    float delta = 0.0f;
    // Arguments: the box's min and max, candidate lines, threshold 6, then outputs delta and
    // guides; both edges are 5 away, and the min-edge pair is found first.
    EXPECT_TRUE(snap_axis(95, 195, {0, 100, 200}, 6, delta, guides));
    EXPECT_FLOAT_EQ(delta, 5.0f)
            << "min edge 95 -> 100 (5) ties max 195 -> 200: the first pair wins";
    EXPECT_EQ(guides, std::vector<float>{100});
    delta = 0.0f;
    EXPECT_FALSE(snap_axis(10, 20, {30}, 6, delta, guides));
    EXPECT_FLOAT_EQ(delta, 0.0f);
}

TEST_F(Canvas, MarqueeAddsVisibleUnlockedLayersItOverlaps) {
    const ObjectId a = add(100, 100, 50, 50);
    const ObjectId b = add(300, 100, 50, 50);
    const ObjectId hidden = add(200, 100, 50, 50);
    const ObjectId locked = add(250, 300, 50, 50);
    add(1000, 1000, 50, 50);
    edit(hidden, [](ObjectRecord& r) { r.visible = 0; });
    edit(locked, [](ObjectRecord& r) { r.locked = 1; });
    // The marquee covers 50..320 on both axes: a and b overlap it; hidden and locked overlap but
    // are skipped; the far layer is outside it.
    drag(ImVec2(50, 50), ImVec2(320, 320));
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{a, b}));
    // Changing the selection makes no undo step.
    EXPECT_EQ(undo_steps(), 0);
}

// [Handles] -------------------------------------------------------------------------------------

TEST_F(Canvas, HandleDragResizesWithProportionsKeepingTheOppositeCorner) {
    const ObjectId id = add(100, 100, 200, 100);
    s.selection = {id};
    // Handle 4 is the bottom-right corner (x 100 + 200); the rotation handle is 26 px above the
    // top edge.
    const auto h = canvas_handles(get(id), view());
    EXPECT_FLOAT_EQ(h[4].x, 300.0f);
    EXPECT_FLOAT_EQ(h[kRotationHandle].y, 100.0f - 26.0f);
    shift = true;
    // A Shift corner drag keeps the 2:1 ratio: width grows by 50 to 250, so height becomes 125
    // while the top-left corner stays.
    drag(h[4], ImVec2(h[4].x + 50, h[4].y + 10));
    const ObjectRecord r = get(id);
    EXPECT_FLOAT_EQ(r.w, 250.0f);
    EXPECT_FLOAT_EQ(r.h, 125.0f);
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    EXPECT_FLOAT_EQ(r.y, 100.0f);
    EXPECT_EQ(undo_steps(), 1);
}

TEST_F(Canvas, RotationHandleSnapsWithShiftAndWrapsPast180) {
    const ObjectId id = add(100, 100, 200, 100);
    s.selection = {id};
    const auto h = canvas_handles(get(id), view());
    shift = true;
    // From straight up (−90°) to a point at −90° + 37°: snaps to 30°.
    const float a = (-90.0f + 37.0f) * 3.14159265f / 180.0f;
    drag(h[kRotationHandle], ImVec2(200 + 100 * std::cos(a), 150 + 100 * std::sin(a)));
    EXPECT_FLOAT_EQ(get(id).rotation, 30.0f);
    // Angles wrap into -180 up to but not including 180: 190 becomes -170, 180 becomes -180, and
    // -190.04 rounds to 170.
    EXPECT_FLOAT_EQ(normalize_rotation(190.0f), -170.0f);
    EXPECT_FLOAT_EQ(normalize_rotation(180.0f), -180.0f);
    EXPECT_FLOAT_EQ(normalize_rotation(-190.04f), 170.0f);
    EXPECT_FLOAT_EQ(rotate_angle(ImVec2(0, 0), ImVec2(1, 1), 0.0f, 0.0f, false), 45.0f);
}

// Handle indices in these cases: 0 top-left, 3 right, 4 bottom-right, 5 bottom, 7 left; the x, y,
// w, h expected follow each case's keys.
TEST(CanvasMath, ResizeRules) {
    ObjectRecord box;
    std::memset(&box, 0, sizeof box);
    box.kind = TC_KIND_RECT;
    box.x = 100, box.y = 100, box.w = 200, box.h = 100;
    ObjectRecord picture = box;
    picture.kind = TC_KIND_IMAGE;
    picture.keepAspect = 1;
    struct Case {
        const char* what;
        const ObjectRecord* start;
        int handle;
        ImVec2 delta;
        DragKeys keys;
        float x, y, w, h;
    } cases[] = {
            {"free corner", &box, 4, {50, 10}, {}, 100, 100, 250, 110},
            {"shift corner", &box, 4, {50, 10}, {true, false, false}, 100, 100, 250, 125},
            {"shift on a side: no proportions",
             &box,
             3,
             {50, 10},
             {true, false, false},
             100,
             100,
             250,
             100},
            {"top-left keeps bottom-right", &box, 0, {-20, -10}, {}, 80, 90, 220, 110},
            {"alt right from the centre",
             &box,
             3,
             {10, 0},
             {false, false, true},
             90,
             100,
             220,
             100},
            {"never below one pixel", &box, 7, {500, 0}, {}, 299, 100, 1, 100},
            {"picture keeps aspect", &picture, 4, {50, 10}, {}, 100, 100, 250, 125},
            {"picture with shift is free",
             &picture,
             4,
             {50, 10},
             {true, false, false},
             100,
             100,
             250,
             110},
    };
    // Each case starts from its own record, so the results do not depend on earlier cases.
    for (const Case& c : cases) {
        const ObjectRecord r = resize_record(*c.start, c.handle, c.delta, c.keys);
        EXPECT_FLOAT_EQ(r.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.y) << c.what;
        EXPECT_FLOAT_EQ(r.w, c.w) << c.what;
        EXPECT_FLOAT_EQ(r.h, c.h) << c.what;
    }
}

// The skew angle is atan(2 x offset / size across): on the right handle atan(2 x 100 / 200) = 45°,
// and the left handle gives the opposite sign.
TEST(CanvasMath, CtrlOnSideHandlesSkews) {
    ObjectRecord box;
    std::memset(&box, 0, sizeof box);
    box.w = 200, box.h = 100;
    const DragKeys ctrl{false, true, false};
    EXPECT_FLOAT_EQ(resize_record(box, 3, ImVec2(0, 100), ctrl).skewY, 45.0f);
    EXPECT_FLOAT_EQ(resize_record(box, 7, ImVec2(0, 100), ctrl).skewY, -45.0f);
    EXPECT_FLOAT_EQ(resize_record(box, 5, ImVec2(50, 0), ctrl).skewX, -45.0f)
            << "bottom handle: 2 x 50 / height 100";
    // A huge offset is clamped to 75°.
    EXPECT_FLOAT_EQ(resize_record(box, 3, ImVec2(0, 10000), ctrl).skewY, 75.0f) << "clamped";
    // Ctrl has no skew effect on a corner handle, which still resizes: the width grows by 10 to
    // 210.
    const ObjectRecord corner = resize_record(box, 4, ImVec2(10, 10), ctrl);
    EXPECT_FLOAT_EQ(corner.skewX, 0.0f) << "corners resize even with Ctrl";
    EXPECT_FLOAT_EQ(corner.w, 210.0f);
}

TEST(CanvasMath, HandleHitsAndCursors) {
    ObjectRecord box;
    std::memset(&box, 0, sizeof box);
    box.x = 0, box.y = 0, box.w = 100, box.h = 100;
    // Title origin at (10, 10) and zoom 2, so handles are in screen pixels.
    const RenderView v{10, 10, 2, true};
    const auto h = canvas_handles(box, v);
    // An offset of (4, 4) is about 5.7 px from the handle and hits; (5, 5) is about 7.1 px and
    // misses.
    EXPECT_EQ(hit_handle(h, ImVec2(h[2].x + 4, h[2].y + 4)), 2);
    EXPECT_EQ(hit_handle(h, ImVec2(h[2].x + 5, h[2].y + 5)), -1) << "outside 7 pixels";
    EXPECT_EQ(hit_handle(h, h[kRotationHandle]), kRotationHandle);
    // Cursors follow the handle's angle on screen: the right side is east-west at 0° and
    // north-south at 90°; the two diagonals use the NWSE and NESW cursors.
    EXPECT_EQ(handle_cursor(3, 0), ImGuiMouseCursor_ResizeEW);
    EXPECT_EQ(handle_cursor(4, 0), ImGuiMouseCursor_ResizeNWSE);
    EXPECT_EQ(handle_cursor(3, 90), ImGuiMouseCursor_ResizeNS);
    EXPECT_EQ(handle_cursor(2, 0), ImGuiMouseCursor_ResizeNESW);
    EXPECT_EQ(handle_cursor(kRotationHandle, 0), ImGuiMouseCursor_Hand);
}

} // namespace
