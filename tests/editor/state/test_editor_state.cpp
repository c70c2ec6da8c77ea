// Editor state without a window: selection, clipboard, editing operations, undo steps, and the
// rules that store edits at the playhead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "state/editor_state.h"
#include "title_builder.h"

namespace {

// Each test starts unattended, with a fresh empty 1920 by 1080 title that has no path.
class EditorStateTest : public ::testing::Test {
protected:
    EditorState s;

    void SetUp() override {
        s.unattended = true;
        // replace_document takes over the new title. ReplaceDocumentResetsPerDocumentState shows
        // that a null title is ignored and leaves the path as it was.
        replace_document(s, tc_new_title(1920, 1080), "");
    }

    // Adds a box at x, y, w, h and returns its id.
    ObjectId add_box(float x, float y, float w = 100, float h = 50, const char* name = nullptr) {
        // Works straight through tc_ calls and takes no checkpoint, so boxes added here leave no
        // undo step; CopyWithNothingSelectedPastesNothing relies on can_undo being false
        // afterwards. The helper returns the id, which stays the same when stacking order changes,
        // unlike the index.
        const int32_t i = tc_add_object(s.document, TC_KIND_RECT);
        ObjectRecord r;
        EXPECT_EQ(tc_get_object(s.document, i, &r), 0);
        r.x = x, r.y = y, r.w = w, r.h = h;
        // snprintf truncates the name to fit the fixed buffer and always terminates it.
        if (name) std::snprintf(r.name, sizeof r.name, "%s", name);
        EXPECT_EQ(tc_set_object(s.document, i, &r), 0);
        return r.id;
    }
    // Looks the index up by id on every call, so it still works after layers have been reordered.
    ObjectRecord get(ObjectId id) {
        ObjectRecord r{};
        EXPECT_EQ(tc_get_object(s.document, tc_find_object(s.document, id), &r), 0);
        return r;
    }
    void put(const ObjectRecord& r) {
        ASSERT_EQ(tc_set_object(s.document, tc_find_object(s.document, r.id), &r), 0);
    }
    // Layer ids from the bottom of the stack to the top.
    std::vector<ObjectId> order() {
        std::vector<ObjectId> ids;
        for (int32_t i = 0; i < layer_count(s); ++i) {
            ObjectRecord r;
            tc_get_object(s.document, i, &r);
            ids.push_back(r.id);
        }
        return ids;
    }
    // Undoes until tc_undo stops returning 1 and counts the steps, leaving the title at its oldest
    // state. Tests use this to check both the step count and that the original order comes back.
    int undo_steps() {
        int n = 0;
        while (tc_undo(s.document) == 1) ++n;
        return n;
    }
};

TEST_F(EditorStateTest, PlayheadSnapsToFramesAndClamps) {
    struct Case {
        int fps;
        float t;
        float want;
    } cases[] = {{30, 1.02f, 31.0f / 30.0f}, {30, 700.0f, 600.0f}, {1, 2.4f, 2.0f}, {0, 2.6f, 3.0f},
                 {30, -3.0f, 0.0f},          {25, NAN, 0.0f},      {60, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        s.frames_per_second = c.fps;
        set_playhead(s, c.t);
        EXPECT_NEAR(s.playhead, c.want, 1e-5f) << c.fps << " fps, t " << c.t;
    }
}

// An additive select toggles a layer in or out, and a plain select replaces the selection. Layer c
// is hidden and locked, and select_all takes it anyway.
TEST_F(EditorStateTest, SelectionTogglesReplacesAndSelectsEverything) {
    const ObjectId a = add_box(0, 0), b = add_box(10, 10), c = add_box(20, 20);
    ObjectRecord rc = get(c);
    rc.visible = 0, rc.locked = 1;
    put(rc);

    select_layer(s, b, false);
    select_layer(s, a, true);
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{b, a}));
    select_layer(s, b, true); // toggles off
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{a}));
    select_layer(s, c, false);
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{c}));

    select_all(s); // hidden and locked too, in stacking order
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{a, b, c}));
    select_layer_at(s, 7); // no layer there: nothing happens
    EXPECT_EQ(s.selection.size(), 3u);
    // select_layer_at takes a stacking index; index 1 is b, and any index past the top is ignored.
    select_layer_at(s, 1);
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{b}));
    clear_selection(s);
    EXPECT_TRUE(s.selection.empty());
}

// A selected layer whose neighbour in the direction of the move is also selected stays put. So
// with {2, 3} moving forward only 3 passes 4, and with {1, 2} moving backward only 1 passes 0.
TEST_F(EditorStateTest, ArrangeMovesAsOneUndoStep) {
    struct Case {
        const char* name;
        std::vector<int> selected; // indexes into the five layers
        ArrangeMode mode;
        std::vector<int> want; // resulting order, as original indexes from the bottom
    } cases[] = {
            {"forward keeps a block", {2, 3}, ArrangeMode::BringForward, {0, 1, 2, 4, 3}},
            {"backward keeps a block", {1, 2}, ArrangeMode::SendBackward, {1, 0, 2, 3, 4}},
            {"forward one", {1}, ArrangeMode::BringForward, {0, 2, 1, 3, 4}},
            {"backward one", {3}, ArrangeMode::SendBackward, {0, 1, 3, 2, 4}},
            {"forward at top", {4}, ArrangeMode::BringForward, {0, 1, 2, 3, 4}},
            {"to front", {1, 3}, ArrangeMode::BringToFront, {0, 2, 4, 1, 3}},
            {"to back", {1, 3}, ArrangeMode::SendToBack, {1, 3, 0, 2, 4}},
    };
    for (const Case& c : cases) {
        replace_document(s, tc_new_title(1920, 1080), "");
        std::vector<ObjectId> ids;
        for (int i = 0; i < 5; ++i) ids.push_back(add_box(i * 10.0f, 0));
        for (int i : c.selected) select_layer(s, ids[i], true);
        // The stale id is pushed past select_layer to check that arrange_selection skips it
        // instead of failing.
        s.selection.push_back(9999); // an id that no longer exists is skipped
        arrange_selection(s, c.mode);
        std::vector<ObjectId> want;
        for (int i : c.want) want.push_back(ids[i]);
        EXPECT_EQ(order(), want) << c.name;
        // Every move in one arrange is a single undo step, and undoing it restores the original
        // order.
        EXPECT_EQ(undo_steps(), 1) << c.name;
        EXPECT_EQ(order(), ids) << c.name;
    }
}

// With nothing selected, each editing operation returns without changing the title or taking a
// checkpoint, so can_undo stays false throughout.
TEST_F(EditorStateTest, CopyWithNothingSelectedPastesNothing) {
    add_box(0, 0);
    copy_selection(s);
    EXPECT_TRUE(s.clipboard.empty());
    paste_layers(s);
    EXPECT_EQ(layer_count(s), 1);
    EXPECT_FALSE(can_undo(s)); // no checkpoint taken
    delete_selection(s);
    duplicate_selection(s);
    nudge_selection(s, 5, 5);
    align_selection(s, AlignMode::Left);
    arrange_selection(s, ArrangeMode::BringToFront);
    EXPECT_FALSE(can_undo(s));
}

// The clipboard is in stacking order whatever the selection order. Pasting puts copies above every
// layer, names each "<name> copy", and shifts both the base position and the position keys by 20,
// 20: 100, 200 becomes 120, 220 and the key at 40, 60 becomes 60, 80.
TEST_F(EditorStateTest, PasteAddsRenamedShiftedCopiesOnTop) {
    const ObjectId a = add_box(100, 200, 100, 50, "Box");
    const ObjectId b = add_box(300, 300, 10, 10, "Top");
    ObjectRecord ra = get(a);
    ra.keys[TC_KEY_POSITION].count = 1;
    ra.keys[TC_KEY_POSITION].keys[0] = Keyframe{0.5f, 40.0f, 60.0f, TC_INTERP_LINEAR};
    put(ra);
    select_layer(s, b, false);
    select_layer(s, a, true);
    copy_selection(s);
    ASSERT_EQ(s.clipboard.size(), 2u);
    EXPECT_EQ(s.clipboard[0].id, a); // bottom layer first, whatever the selection order
    EXPECT_EQ(s.status_text, "Copied 2 objects");
    EXPECT_FALSE(s.status_is_error);

    paste_layers(s);
    ASSERT_EQ(layer_count(s), 4);
    ASSERT_EQ(s.selection.size(), 2u);
    const ObjectRecord pa = get(s.selection[0]);
    EXPECT_EQ(tc_find_object(s.document, pa.id), 2);
    EXPECT_STREQ(pa.name, "Box copy");
    EXPECT_FLOAT_EQ(pa.x, 120.0f);
    EXPECT_FLOAT_EQ(pa.y, 220.0f);
    EXPECT_FLOAT_EQ(pa.keys[TC_KEY_POSITION].keys[0].x, 60.0f);
    EXPECT_FLOAT_EQ(pa.keys[TC_KEY_POSITION].keys[0].y, 80.0f);
    EXPECT_STREQ(get(s.selection[1]).name, "Top copy");
    EXPECT_EQ(undo_steps(), 1);

    select_layer(s, a, false);
    copy_selection(s);
    EXPECT_EQ(s.status_text, "Copied 1 object");
}

// The clipboard outlives replace_document. The picture entry points at an asset the new 640 by 360
// title does not have, so only the box is pasted.
TEST_F(EditorStateTest, PastedPictureNeedsItsAssetInTheNewTitle) {
    const ObjectId box = add_box(0, 0, 10, 10, "Box");
    select_layer(s, box, false);
    copy_selection(s);
    ObjectRecord picture = s.clipboard[0];
    picture.kind = TC_KIND_IMAGE;
    picture.asset = 77;
    s.clipboard.insert(s.clipboard.begin(), picture);

    replace_document(s, tc_new_title(640, 360), ""); // the clipboard survives
    ASSERT_EQ(s.clipboard.size(), 2u);
    paste_layers(s);
    ASSERT_EQ(layer_count(s), 1);
    EXPECT_EQ(get(s.selection.at(0)).kind, TC_KIND_RECT);
}

// Duplicating puts each copy directly above its source and shifts it by 20, so b's copy moves from
// x 50 to 70. Duplicate, delete and cut are one undo step each; undoing all three leaves the two
// boxes added without checkpoints.
TEST_F(EditorStateTest, DeleteDuplicateAndCutAreOneStepEach) {
    const ObjectId a = add_box(0, 0), b = add_box(50, 50);
    select_layer(s, a, false);
    select_layer(s, b, true);
    duplicate_selection(s);
    ASSERT_EQ(layer_count(s), 4);
    ASSERT_EQ(s.selection.size(), 2u);
    EXPECT_EQ(tc_find_object(s.document, s.selection[0]), 1); // directly above its source
    EXPECT_FLOAT_EQ(get(s.selection[1]).x, 70.0f);

    delete_selection(s);
    EXPECT_EQ(layer_count(s), 2);
    EXPECT_TRUE(s.selection.empty());

    select_layer(s, a, false);
    cut_selection(s);
    EXPECT_EQ(layer_count(s), 1);
    EXPECT_EQ(s.clipboard.size(), 1u);
    EXPECT_EQ(undo_steps(), 3);
    EXPECT_EQ(layer_count(s), 2);
}

TEST_F(EditorStateTest, UndoKeepsTheSelection) {
    const ObjectId a = add_box(0, 0);
    select_layer(s, a, false);
    nudge_selection(s, 1, 0);
    undo(s);
    EXPECT_EQ(s.selection, (std::vector<ObjectId>{a}));
    EXPECT_TRUE(can_redo(s));
    redo(s);
    EXPECT_FLOAT_EQ(get(a).x, 1.0f);
}

// A new layer is selected, and a text layer gets placeholder text plus a request to focus the text
// box. An image kind is refused and takes no step, so two undo steps remain.
TEST_F(EditorStateTest, AddLayerSelectsItAndTextGetsPlaceholder) {
    add_layer(s, TC_KIND_TEXT);
    ASSERT_EQ(layer_count(s), 1);
    ASSERT_EQ(s.selection.size(), 1u);
    EXPECT_STREQ(get(s.selection[0]).text, "Your text here");
    EXPECT_TRUE(s.inspector.focus_text_box);
    add_layer(s, TC_KIND_ELLIPSE);
    EXPECT_EQ(get(s.selection.at(0)).kind, TC_KIND_ELLIPSE);
    add_layer(s, TC_KIND_IMAGE); // not a kind the editor adds without a picture
    EXPECT_EQ(layer_count(s), 2);
    EXPECT_EQ(undo_steps(), 2);
}

// A title already at the 10000-layer limit refuses add, duplicate and paste alike, with the same
// status message, no new undo step and the selection unchanged.
TEST_F(EditorStateTest, AFullTitleSaysWhyNoLayerCame) {
    // Ten thousand boxes, read from a file (adding them one by one names each against all).
    const std::string file = ::testing::TempDir() + "full-title.hvnt";
    std::ofstream(file, std::ios::binary) << hvtest::description_file_bytes(
            hvtest::layers_description(10000, R"({"type": "rect"})", true));
    TitleDocument* full = tc_open_title(file.c_str());
    ASSERT_NE(full, nullptr) << tc_last_error();
    replace_document(s, full, "");
    std::remove(file.c_str());
    // Id 1 is taken as a layer of the title read from the file; the selection check in the loop
    // depends on it.
    const ObjectId first = 1;
    ASSERT_EQ(layer_count(s), 10000);
    const std::string refused = "No layer added: a title holds at most 10000 layers";
    const TitleInfo before = [&] {
        TitleInfo i{};
        tc_title_info(s.document, &i);
        return i;
    }();
    add_layer(s, TC_KIND_TEXT);
    EXPECT_EQ(s.status_text, refused);
    EXPECT_TRUE(s.status_is_error);
    TitleInfo after{};
    tc_title_info(s.document, &after);
    EXPECT_EQ(after.canUndo, before.canUndo) << "a refused layer leaves no undo step";

    // The status is cleared before each operation, so the refusal message must come from that
    // operation itself.
    for (auto op : {duplicate_selection, paste_layers}) {
        set_status(s, "", false);
        select_layer(s, first, false);
        copy_selection(s);
        op(s);
        EXPECT_EQ(s.status_text, refused);
        EXPECT_EQ(layer_count(s), 10000);
        EXPECT_EQ(s.selection, std::vector<ObjectId>{first});
        tc_title_info(s.document, &after);
        EXPECT_EQ(after.canUndo, before.canUndo);
    }
}

// select_all includes the locked box, but the nudge leaves it where it is. The keyed box gets a
// new position key at the playhead, at 1.0: the value there, 100, 100 from its only key, plus 10,
// -5 gives 110, 95, while its base x stays 100.
TEST_F(EditorStateTest, NudgeSkipsLockedAndKeysAnimatedPosition) {
    const ObjectId locked = add_box(10, 10), keyed = add_box(100, 100);
    ObjectRecord rl = get(locked);
    rl.locked = 1;
    put(rl);
    ObjectRecord rk = get(keyed);
    rk.keys[TC_KEY_POSITION].count = 1;
    rk.keys[TC_KEY_POSITION].keys[0] = Keyframe{0.0f, 100.0f, 100.0f, TC_INTERP_LINEAR};
    put(rk);
    select_all(s);
    set_playhead(s, 1.0f);
    nudge_selection(s, 10, -5);
    EXPECT_FLOAT_EQ(get(locked).x, 10.0f);
    const ObjectRecord after = get(keyed);
    EXPECT_FLOAT_EQ(after.x, 100.0f); // base stays
    ASSERT_EQ(after.keys[TC_KEY_POSITION].count, 2);
    EXPECT_FLOAT_EQ(after.keys[TC_KEY_POSITION].keys[1].time, 1.0f);
    EXPECT_FLOAT_EQ(after.keys[TC_KEY_POSITION].keys[1].x, 110.0f);
    EXPECT_FLOAT_EQ(after.keys[TC_KEY_POSITION].keys[1].y, 95.0f);
}

// A base of 200 wide at scale 2 shows as 400 wide about the centre x of 200. Resizing it to 300
// about that centre stores 300 / 2 = 150 as the base width and keeps the centre at 200. A later
// change of scale alone leaves the base width at 150.
TEST_F(EditorStateTest, ResizingAScaledLayerChangesItsBaseSize) {
    const ObjectId id = add_box(100, 100, 200, 100);
    ObjectRecord r = get(id);
    r.scale = 2.0f;
    put(r);
    const int32_t i = tc_find_object(s.document, id);
    ObjectRecord shown;
    ASSERT_TRUE(read_layer_at_playhead(s, i, shown));
    EXPECT_FLOAT_EQ(shown.w, 400.0f); // displayed size includes the scale
    const float cx = shown.x + shown.w / 2;
    shown.w = 300.0f;
    shown.x = cx - 150.0f; // resized about its centre
    commit_layer_edit(s, i, shown);
    const ObjectRecord stored = get(id);
    EXPECT_FLOAT_EQ(stored.w, 150.0f);
    EXPECT_FLOAT_EQ(stored.h, 100.0f);
    EXPECT_FLOAT_EQ(stored.scale, 2.0f);
    EXPECT_FLOAT_EQ(stored.x + stored.w / 2, 200.0f); // centre kept

    ASSERT_TRUE(read_layer_at_playhead(s, i, shown));
    shown.scale = 3.0f; // a scale change keeps the base size
    commit_layer_edit(s, i, shown);
    EXPECT_FLOAT_EQ(get(id).w, 150.0f);
    EXPECT_FLOAT_EQ(get(id).scale, 3.0f);
}

// Both properties already have keys, so an edit at playhead 2 becomes a second key on each track
// while the base values 5 and 0.8 stay. An opacity of 1.5 is stored in the key as 1.
TEST_F(EditorStateTest, AnimatedPropertiesGetKeysAndKeepBaseValues) {
    const ObjectId id = add_box(0, 0);
    ObjectRecord r = get(id);
    r.rotation = 5.0f;
    r.opacity = 0.8f;
    r.keys[TC_KEY_ROTATION].count = 1;
    r.keys[TC_KEY_ROTATION].keys[0] = Keyframe{0.0f, 10.0f, 0.0f, TC_INTERP_LINEAR};
    r.keys[TC_KEY_OPACITY].count = 1;
    r.keys[TC_KEY_OPACITY].keys[0] = Keyframe{0.0f, 1.0f, 0.0f, TC_INTERP_LINEAR};
    put(r);
    set_playhead(s, 2.0f);
    const int32_t i = tc_find_object(s.document, id);
    ObjectRecord shown;
    ASSERT_TRUE(read_layer_at_playhead(s, i, shown));
    shown.rotation = 45.0f;
    shown.opacity = 1.5f; // clamped into the key
    commit_layer_edit(s, i, shown);
    const ObjectRecord stored = get(id);
    EXPECT_FLOAT_EQ(stored.rotation, 5.0f);
    EXPECT_FLOAT_EQ(stored.opacity, 0.8f);
    ASSERT_EQ(stored.keys[TC_KEY_ROTATION].count, 2);
    EXPECT_FLOAT_EQ(stored.keys[TC_KEY_ROTATION].keys[1].x, 45.0f);
    ASSERT_EQ(stored.keys[TC_KEY_OPACITY].count, 2);
    EXPECT_FLOAT_EQ(stored.keys[TC_KEY_OPACITY].keys[1].x, 1.0f);
}

// The position track is full, so the new key is refused while the other edited fields are still
// stored. key_refused stays set until report_key_refusal turns it into a status message; a second
// report finds it already cleared and says nothing.
TEST_F(EditorStateTest, FullTrackRefusesTheKeyAndReportsItOnce) {
    const ObjectId id = add_box(0, 0);
    ObjectRecord r = get(id);
    KeyTrack& t = r.keys[TC_KEY_POSITION];
    t.count = TC_MAX_KEYS;
    for (int k = 0; k < TC_MAX_KEYS; ++k)
        t.keys[k] = Keyframe{k * 0.1f, 0.0f, 0.0f, TC_INTERP_LINEAR};
    put(r);
    set_playhead(s, 100.0f);
    const int32_t i = tc_find_object(s.document, id);
    ObjectRecord shown;
    ASSERT_TRUE(read_layer_at_playhead(s, i, shown));
    shown.x += 50;
    shown.fill.r = 0.25f; // other fields are still stored
    commit_layer_edit(s, i, shown);
    const ObjectRecord stored = get(id);
    EXPECT_EQ(stored.keys[TC_KEY_POSITION].count, TC_MAX_KEYS);
    EXPECT_FLOAT_EQ(stored.fill.r, 0.25f);
    EXPECT_TRUE(s.key_refused);
    report_key_refusal(s);
    EXPECT_EQ(s.status_text, "No key added: a property can have at most 48 keys");
    EXPECT_TRUE(s.status_is_error);
    s.status_text.clear();
    report_key_refusal(s); // once
    EXPECT_TRUE(s.status_text.empty());
}

// Turned 90 degrees, the 200 by 100 box has bounds 100 wide and 200 high about the centre 600,
// 350. Aligning left moves the bounds' left edge to 0, so the centre is 50 and x is 50 - 100 =
// -50. Aligning bottom puts the centre at 980, so y is 980 - 50 = 930.
TEST_F(EditorStateTest, AlignUsesRotatedBoundsAndSkipsLocked) {
    const ObjectId a = add_box(500, 300, 200, 100);
    ObjectRecord ra = get(a);
    ra.rotation = 90.0f; // bounds 100 wide, 200 high about the centre (600, 350)
    put(ra);
    select_layer(s, a, false);
    align_selection(s, AlignMode::Left); // one layer: to the title
    EXPECT_FLOAT_EQ(get(a).x, -50.0f);
    align_selection(s, AlignMode::Bottom);
    EXPECT_FLOAT_EQ(get(a).y, 1080.0f - 150.0f);

    const ObjectId b = add_box(1000, 10, 100, 100), c = add_box(20, 20, 10, 10);
    ObjectRecord rc = get(c);
    rc.locked = 1;
    put(rc);
    select_layer(s, b, true);
    select_layer(s, c, true);
    // The locked box c counts toward the union but does not move. a's bounds end at 1100, so its
    // centre x is 1050, which the check below reads as x + 100.
    align_selection(s, AlignMode::Right); // union right edge is b's 1100
    EXPECT_FLOAT_EQ(get(a).x + 100.0f, 1100.0f - 50.0f);
    EXPECT_FLOAT_EQ(get(b).x, 1000.0f);
    EXPECT_FLOAT_EQ(get(c).x, 20.0f); // locked: counted in the box, not moved
}

// Frames of one continuous drag of the same widget share a single checkpoint. Dragging it again
// after a release starts a new step, and each of the two clicks with no active widget takes its
// own step, for 1 + 1 + 2 = 4 undo steps.
TEST_F(EditorStateTest, OneCheckpointPerWidgetInteraction) {
    const ObjectId id = add_box(0, 0);
    const int32_t i = tc_find_object(s.document, id);
    auto edit = [&](float x) {
        ObjectRecord r;
        read_layer_at_playhead(s, i, r);
        r.x = x;
        commit_layer_edit(s, i, r);
    };
    for (int f = 0; f < 60; ++f) { // one slider dragged over 60 frames
        edit(static_cast<float>(f));
        checkpoint_for_interaction(s, true, 0x51u, 0);
    }
    checkpoint_for_interaction(s, false, 0,
                               0); // released (reported by another item, or not at all)
    for (int f = 0; f < 3; ++f) {  // the same slider dragged again: a new step
        edit(100.0f + f);
        checkpoint_for_interaction(s, true, 0x51u, 0);
    }
    checkpoint_for_interaction(s, false, 0, 0x51u);
    for (int k = 0; k < 2; ++k) { // two clicks with no active widget: a step each
        edit(200.0f + k);
        checkpoint_for_interaction(s, true, 0, 0);
    }
    checkpoint_for_interaction(s, false, 0x77u, 0); // unchanged frames take nothing
    EXPECT_EQ(undo_steps(), 4);
}

// Replacing the title clears everything tied to the old title's layers, including selection, drag
// state, expanded tracks, selected keys and test texts. It keeps view and panel settings and the
// clipboard, raises document_serial, and sets the title panel's revision to UINT64_MAX so it no
// longer matches either title.
TEST_F(EditorStateTest, ReplaceDocumentResetsPerDocumentState) {
    const ObjectId a = add_box(0, 0);
    select_layer(s, a, false);
    copy_selection(s);
    // State of this title in every panel, and settings that must outlive it.
    s.view.fit_requested = false;
    s.view.grid = true;
    s.preview.mode = PreviewMode::In;
    s.preview.playing = true;
    s.preview.loop = true;
    s.edit_checkpoint_id = 5;
    s.canvas.drag_mode = DragMode::Move;
    s.canvas.start_records.push_back({a, get(a)});
    s.timeline.expanded_layers = {a};
    s.timeline.key_selection = {{a, TC_KEY_POSITION, 0.5f}};
    s.timeline.zoom = 400.0f;
    s.inspector.focus_text_box = true;
    s.inspector.tab = 1;
    s.layers.renaming_row = 0;
    std::snprintf(s.layers.filter, sizeof s.layers.filter, "%s", "bar");
    s.title_panel.revision = 1;
    s.live.test_text_on = true;
    s.live.test_text_title = s.document_serial;
    s.live.test_texts[a] = "LONG TEST TEXT";
    s.live.built_for = s.document_serial;
    const uint64_t serial = s.document_serial;

    replace_document(s, tc_new_title(800, 600), "/tmp/x.hvnt");
    EXPECT_GT(s.document_serial, serial);
    EXPECT_TRUE(s.selection.empty());
    EXPECT_EQ(s.clipboard.size(), 1u);
    EXPECT_TRUE(s.view.fit_requested);
    EXPECT_TRUE(s.view.grid);
    EXPECT_EQ(s.preview.mode, PreviewMode::Off);
    EXPECT_FALSE(s.preview.playing);
    EXPECT_TRUE(s.preview.loop);
    EXPECT_EQ(s.edit_checkpoint_id, 0u);
    EXPECT_EQ(s.canvas.drag_mode, DragMode::None);
    EXPECT_TRUE(s.canvas.start_records.empty());
    EXPECT_TRUE(s.timeline.expanded_layers.empty())
            << "ids of the old title name other layers here";
    EXPECT_TRUE(s.timeline.key_selection.empty());
    EXPECT_FLOAT_EQ(s.timeline.zoom, 400.0f);
    EXPECT_FALSE(s.inspector.focus_text_box);
    EXPECT_EQ(s.inspector.tab, 1);
    EXPECT_EQ(s.layers.renaming_row, -1);
    EXPECT_STREQ(s.layers.filter, "bar");
    EXPECT_EQ(s.title_panel.revision, UINT64_MAX) << "two titles can share a revision number";
    EXPECT_FALSE(s.live.test_text_on);
    EXPECT_TRUE(s.live.test_texts.empty());
    EXPECT_NE(s.live.built_for, s.document_serial);
    EXPECT_EQ(s.path, "/tmp/x.hvnt");
    TitleInfo info;
    ASSERT_TRUE(title_info(s, info));
    EXPECT_EQ(info.width, 800u);
    // A null title leaves the state as it was, path included.
    replace_document(s, nullptr, "ignored");
    EXPECT_EQ(s.path, "/tmp/x.hvnt");
}

// The status bar counts the selection: ids an undo or redo took away must leave it.
TEST_F(EditorStateTest, UndoAndRedoDropSelectedLayersThatAreGone) {
    const ObjectId kept = add_box(0, 0);
    add_layer(s, TC_KIND_RECT);
    ASSERT_EQ(s.selection.size(), 1u);
    const ObjectId added = s.selection[0];
    select_layer(s, kept, true);
    // Undo removes the added box from the selection and keeps the box that still exists.
    undo(s); // takes the added box away
    EXPECT_EQ(s.selection, std::vector<ObjectId>{kept});
    redo(s);
    EXPECT_EQ(s.selection, std::vector<ObjectId>{kept})
            << "redo brings the layer back but does not select it";
    select_layer(s, added, true);
    delete_selection(s);
    // Undoing the delete brings both layers back but selects neither, and redoing it removes both
    // from a selection that held them.
    undo(s);
    EXPECT_TRUE(s.selection.empty());
    select_all(s);
    redo(s); // deletes both again
    EXPECT_TRUE(s.selection.empty());
}

// With no toolkit running, the status records a time of 0.
TEST_F(EditorStateTest, StatusWithoutToolkitHasTimeZero) {
    set_status(s, "Saved", false);
    EXPECT_EQ(s.status_text, "Saved");
    EXPECT_FALSE(s.status_is_error);
    EXPECT_EQ(s.status_time, 0.0);
}

} // namespace

namespace {

// Before start_up there is no title, and the view defaults are a zoom of 0.5 and a grid spacing of
// 40. After it, the title is an empty, clean 1920 by 1080 with no path, a status of Ready and a
// request to fit the view.
TEST(EditorStartUp, MakesAnEmptyFullHdTitleAndSaysReady) {
    EditorState s;
    s.unattended = true;
    EXPECT_EQ(s.document, nullptr);
    EXPECT_FLOAT_EQ(s.view.zoom, 0.5f);
    EXPECT_EQ(s.view.grid_spacing, 40);
    start_up(s);
    ASSERT_NE(s.document, nullptr);
    TitleInfo info;
    ASSERT_TRUE(title_info(s, info));
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.height, 1080u);
    EXPECT_EQ(info.objectCount, 0u);
    EXPECT_FALSE(is_dirty(s));
    EXPECT_TRUE(s.path.empty());
    EXPECT_EQ(s.status_text, "Ready");
    EXPECT_FALSE(s.status_is_error);
    EXPECT_TRUE(s.view.fit_requested);
}

} // namespace
