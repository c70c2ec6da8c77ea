// What a run does before its first frame: the demonstration title, the command-line options
// applied to the editor, the title file commands they use, and the window caption.
#include "codecs.h"
#include "files/file_commands.h"
#include "shell/apply_options.h"
#include "shell/demo_title.h"
#include "state/editor_state.h"
#include "shell/run_options.h"
#include "shell/window_title.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets an editor that has been through start_up in unattended mode. Codecs are
// registered first and HALVORN_DESIGNER_DIR points at a folder of the test's own, which TearDown
// deletes.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        hv_register_codecs();
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing files.
        dir = fs::temp_directory_path() / ("hv_shell_startup_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The third argument, 1, overwrites any value the environment already held, so the
        // variable names this test's folder.
        setenv("HALVORN_DESIGNER_DIR", dir.c_str(), 1);
        // This is set before start_up so that start-up itself runs unattended.
        // FailedSaveKeepsPathAndDirtyTitle shows that in this mode an error fills the status and
        // message but raises no dialog.
        state.unattended = true;
        start_up(state);
    }
    void TearDown() override {
        // The error_code overload of remove_all reports failure in ec instead of throwing, so a
        // folder that cannot be removed does not break TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Reads the layer at a stacking index, where 0 is the bottom. The record starts zeroed, so
    // after a failed read, which EXPECT_EQ reports, callers compare zeros rather than leftover
    // memory.
    ObjectRecord layer(int index) {
        ObjectRecord r{};
        EXPECT_EQ(tc_get_object(state.document, index, &r), 0);
        return r;
    }
    // Only the demonstration title is asked for here; each test fills in the other options it
    // needs.
    RunOptions demo_options() {
        RunOptions o;
        o.demo = true;
        return o;
    }
    fs::path dir;
    EditorState state;
};

// add_demo_title returns the number of layers it added. The rows below follow the stacking order
// from the bottom, so rows[0] is layer 0.
TEST_F(Startup, DemoTitleHasSevenLayersBottomToTop) {
    ASSERT_EQ(add_demo_title(state.document), 7);
    struct Row {
        const char* name;
        int kind;
        float x, y, w, h;
        int in_effect, in_ease, out_effect;
        float in_delay, in_duration;
    };
    const Row rows[] = {
            {"Bar", TC_KIND_RECT, 190, 820, 900, 92, TC_EFFECT_GROW, TC_EASE_OUT, TC_EFFECT_GROW, 0,
             0.6f},
            {"Accent", TC_KIND_RECT, 170, 820, 14, 140, TC_EFFECT_WIPE, TC_EASE_OUT, TC_EFFECT_FADE,
             0, 0.35f},
            {"TitleStrip", TC_KIND_RECT, 190, 912, 640, 48, TC_EFFECT_SLIDE, TC_EASE_OUT,
             TC_EFFECT_SLIDE, 0.3f, 0.5f},
            {"Name", TC_KIND_TEXT, 220, 826, 840, 80, TC_EFFECT_TYPEWRITER, TC_EASE_LINEAR,
             TC_EFFECT_FADE, 0.35f, 0.9f},
            {"Title", TC_KIND_TEXT, 214, 914, 600, 44, TC_EFFECT_FADE, TC_EASE_OUT, TC_EFFECT_FADE,
             0.6f, 0.4f},
            {"LiveBug", TC_KIND_RECT, 1580, 70, 170, 54, TC_EFFECT_POP, TC_EASE_OVERSHOOT,
             TC_EFFECT_ZOOM, 0.8f, 0.5f},
            {"LiveText", TC_KIND_TEXT, 1580, 70, 170, 54, TC_EFFECT_POP, TC_EASE_OVERSHOOT,
             TC_EFFECT_ZOOM, 0.8f, 0.5f},
    };
    for (int i = 0; i < 7; ++i) {
        const Row& e = rows[i];
        const ObjectRecord r = layer(i);
        // SCOPED_TRACE adds the row's name to every failure in this pass, so a mismatch says which
        // layer broke.
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(r.name, e.name);
        EXPECT_EQ(r.kind, e.kind);
        EXPECT_FLOAT_EQ(r.x, e.x);
        EXPECT_FLOAT_EQ(r.y, e.y);
        EXPECT_FLOAT_EQ(r.w, e.w);
        EXPECT_FLOAT_EQ(r.h, e.h);
        EXPECT_EQ(r.in.effect, e.in_effect);
        EXPECT_EQ(r.in.ease, e.in_ease);
        EXPECT_EQ(r.out.effect, e.out_effect);
        EXPECT_FLOAT_EQ(r.in.delay, e.in_delay);
        EXPECT_FLOAT_EQ(r.in.duration, e.in_duration);
    }
    EXPECT_STREQ(layer(4).text, "Role  \xC2\xB7  Organisation");
    EXPECT_EQ(layer(0).out.from, TC_FROM_RIGHT);
    EXPECT_EQ(layer(1).in.from, TC_FROM_TOP);

    // Layer 5 is LiveBug, the only layer whose gradient, corners, skew, shadow and reflection are
    // checked.
    const ObjectRecord bug = layer(5);
    EXPECT_EQ(bug.fillGradient.enabled, 1);
    EXPECT_FLOAT_EQ(bug.fillGradient.angle, 90.0f);
    EXPECT_FLOAT_EQ(bug.cornerRadius, 27.0f);
    EXPECT_FLOAT_EQ(bug.skewX, 12.0f);
    EXPECT_FLOAT_EQ(bug.shadowBlur, 10.0f);
    EXPECT_FLOAT_EQ(bug.reflect, 0.45f);
    EXPECT_FLOAT_EQ(bug.reflectGap, 4.0f);
    // LiveBug and LiveText carry the same keys: three scale keys with the middle one at 1.7
    // seconds, and two rotation keys starting at -8.
    for (int i : {5, 6}) {
        const ObjectRecord r = layer(i);
        ASSERT_EQ(r.keys[TC_KEY_SCALE].count, 3);
        EXPECT_FLOAT_EQ(r.keys[TC_KEY_SCALE].keys[1].time, 1.7f);
        EXPECT_FLOAT_EQ(r.keys[TC_KEY_SCALE].keys[1].x, 1.18f);
        EXPECT_EQ(r.keys[TC_KEY_SCALE].keys[2].interp, TC_INTERP_LINEAR);
        ASSERT_EQ(r.keys[TC_KEY_ROTATION].count, 2);
        EXPECT_FLOAT_EQ(r.keys[TC_KEY_ROTATION].keys[0].x, -8.0f);
    }
}

// An edit time of 1.02 is 30.6 frames at 30 frames a second, which snaps to frame 31, so the
// playhead reads 31/30. Index 2 picks TitleStrip, and the named error dialog carries save-failure
// text naming the demo's file.
TEST_F(Startup, OptionsSelectPlayheadAndDialogs) {
    RunOptions o = demo_options();
    o.select_index = 2;
    o.edit_time = 1.02f;
    o.dialog_name = "error";
    o.show_tracks = true;
    o.animate_tab = true;
    apply_run_options(state, o);
    // show_tracks expands the track of every layer, one entry for each of the seven demo layers.
    EXPECT_EQ(state.timeline.expanded_layers.size(), 7u);
    EXPECT_TRUE(state.inspector.request_animate_tab);
    EXPECT_EQ(layer_count(state), 7);
    ASSERT_EQ(state.selection.size(), 1u);
    EXPECT_EQ(state.selection[0], layer(2).id);
    EXPECT_NEAR(state.playhead, 31.0f / 30.0f, 1e-5);
    // A dialog named in the options is raised even though the fixture is unattended, unlike the
    // error from a failed save.
    EXPECT_TRUE(state.dialogs.error);
    EXPECT_EQ(state.dialogs.error_message, "Could not save the title");
    EXPECT_NE(state.dialogs.error_details.find("Lower third.hvnt"), std::string::npos);
}

// Each option with nothing to act on is dropped on its own, and the title keeps its 1920 by 1080
// size.
TEST_F(Startup, OptionsThatFindNothingDoNothing) {
    RunOptions o = demo_options();
    o.select_index = 9;         // fewer layers: selects nothing
    o.dialog_name = "nonsense"; // unknown names are ignored
    o.new_width = 1280;         // the size applies to a starter only
    o.new_height = 720;
    apply_run_options(state, o);
    EXPECT_TRUE(state.selection.empty());
    EXPECT_FALSE(state.dialogs.error || state.dialogs.about || state.dialogs.shortcuts ||
                 state.dialogs.unsaved);
    TitleInfo info{};
    ASSERT_TRUE(title_info(state, info));
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.height, 1080u);
}

TEST_F(Startup, NamedDialogsRaiseTheirFlags) {
    // The name "keys" raises the shortcuts flag. Each call sets only its own flag, so error stays
    // down.
    open_named_dialog(state, "about");
    open_named_dialog(state, "keys");
    open_named_dialog(state, "unsaved");
    EXPECT_TRUE(state.dialogs.about);
    EXPECT_TRUE(state.dialogs.shortcuts);
    EXPECT_TRUE(state.dialogs.unsaved);
    EXPECT_FALSE(state.dialogs.error);
}

// A path with no extension gets .hvnt, and the title takes the file's stem as its name. The
// caption then shows the file name without the unsaved mark.
TEST_F(Startup, SaveAppendsExtensionRenamesAndReopens) {
    add_demo_title(state.document);
    ASSERT_TRUE(save_to_path(state, (dir / "Promo").string()));
    EXPECT_EQ(state.path, (dir / "Promo.hvnt").string());
    EXPECT_EQ(state.status_text, "Saved Promo.hvnt");
    EXPECT_FALSE(is_dirty(state));
    TitleInfo info{};
    ASSERT_TRUE(title_info(state, info));
    EXPECT_STREQ(info.name, "Promo");
    EXPECT_EQ(window_title(state), "Promo.hvnt - Halvorn Title Designer");

    // An extension that differs only in letter case counts as the right one, so nothing is
    // appended.
    ASSERT_TRUE(save_to_path(state, (dir / "Upper.HVNT").string())); // kept as it is
    EXPECT_EQ(state.path, (dir / "Upper.HVNT").string());

    // A second editor opens the saved file through the files option, which shows that the save
    // wrote a title that loads with all seven layers.
    EditorState other;
    other.unattended = true;
    start_up(other);
    RunOptions o;
    o.files = {(dir / "Promo.hvnt").string()};
    apply_run_options(other, o);
    EXPECT_EQ(other.path, (dir / "Promo.hvnt").string());
    EXPECT_EQ(layer_count(other), 7);
    EXPECT_EQ(other.status_text, "Opened Promo.hvnt");
}

// Undoing every step back to the saved title clears the mark; redoing brings it back.
TEST_F(Startup, UndoingBackToTheSavedTitleClearsTheMark) {
    // The save marks the empty start-up title as saved. Each add_layer is one undo step, so one
    // undo still leaves the title changed and the second lands exactly on the saved state.
    ASSERT_TRUE(save_to_path(state, (dir / "Promo").string()));
    add_layer(state, TC_KIND_RECT);
    add_layer(state, TC_KIND_TEXT);
    EXPECT_EQ(window_title(state), "Promo.hvnt * - Halvorn Title Designer");
    undo(state);
    EXPECT_EQ(window_title(state), "Promo.hvnt * - Halvorn Title Designer");
    undo(state);
    EXPECT_EQ(window_title(state), "Promo.hvnt - Halvorn Title Designer");
    redo(state);
    EXPECT_EQ(window_title(state), "Promo.hvnt * - Halvorn Title Designer");
}

TEST_F(Startup, OptionsReturnTheFilesThatCouldNotBeOpened) {
    add_demo_title(state.document);
    ASSERT_TRUE(save_to_path(state, (dir / "Promo.hvnt").string()));
    std::ofstream(dir / "broken.hvnt") << "not a title";
    std::ofstream(dir / "notes.txt") << "not a picture";
    std::ofstream(dir / "art.psd") << "not a Photoshop file";
    std::ofstream(dir / "ART.PSD") << "not a Photoshop file";
    RunOptions o;
    o.import_psd = true;
    for (const char* name : {"Promo.hvnt", "broken.hvnt", "notes.txt", "art.psd", "ART.PSD"})
        o.files.push_back((dir / name).string());
    const std::vector<std::string> failed = apply_run_options(state, o);
    EXPECT_EQ(failed, std::vector<std::string>(o.files.begin() + 1, o.files.end()));
    EXPECT_EQ(state.path, (dir / "Promo.hvnt").string());

    // With only the good file left, the returned list is empty.
    o.files.resize(1);
    EXPECT_TRUE(apply_run_options(state, o).empty());
}

// A save into a folder that does not exist fails. The path stays empty and the title dirty, the
// status and error message say why, and the caption still reads Untitled with the unsaved mark.
TEST_F(Startup, FailedSaveKeepsPathAndDirtyTitle) {
    add_demo_title(state.document);
    const std::string target = (dir / "missing" / "folder" / "Lower third.hvnt").string();
    EXPECT_FALSE(save_to_path(state, target));
    EXPECT_TRUE(state.path.empty());
    EXPECT_TRUE(is_dirty(state));
    EXPECT_TRUE(state.status_is_error);
    EXPECT_EQ(state.status_text, "Could not save the title");
    EXPECT_EQ(state.dialogs.error_message, "Could not save the title");
    EXPECT_NE(state.dialogs.error_details.find("try another folder with Save As."),
              std::string::npos);
    EXPECT_FALSE(state.dialogs.error); // unattended: no dialog
    TitleInfo info{};
    ASSERT_TRUE(title_info(state, info));
    EXPECT_STREQ(info.name, "Lower third"); // renamed before the attempt
    EXPECT_EQ(window_title(state), "Untitled * - Halvorn Title Designer");
}

TEST_F(Startup, FailedOpensKeepTheOpenTitle) {
    add_demo_title(state.document);
    TitleDocument* before = state.document;
    std::ofstream(dir / "notes.txt") << "not a picture";
    std::ofstream(dir / "broken.hvnt") << "not a title";
    // The editor is attended from here on, so failures raise the error dialog.
    state.unattended = false;

    // A failed picture import leaves the title exactly as it was: no new undo or redo step, the
    // redo step it had kept, the revision unchanged.
    tc_checkpoint(state.document);
    // Adding a layer and undoing it leaves a redo step, which the failed import has to keep.
    tc_add_object(state.document, TC_KIND_RECT);
    tc_undo(state.document);
    TitleInfo before_import{};
    ASSERT_TRUE(title_info(state, before_import));
    open_path(state, (dir / "notes.txt").string());
    EXPECT_EQ(state.status_text, "Could not import the picture");
    EXPECT_TRUE(state.dialogs.error);
    EXPECT_EQ(layer_count(state), 7);
    TitleInfo after_import{};
    ASSERT_TRUE(title_info(state, after_import));
    EXPECT_EQ(after_import.revision, before_import.revision);
    EXPECT_EQ(after_import.canRedo, 1);
    EXPECT_EQ(after_import.canUndo, before_import.canUndo);

    state.dialogs.error = false;
    open_path(state, (dir / "broken.hvnt").string()); // dirty: waits for the unsaved prompt
    EXPECT_TRUE(state.dialogs.unsaved);
    settle_unsaved(state, 1); // Don't save
    // Choosing Don't save lets the open go ahead; the open then fails, and the same document
    // object stays in place.
    EXPECT_EQ(state.document, before);
    EXPECT_EQ(state.status_text, "Could not open the title");
    // rfind with position 0 can match only at the start, so this checks that the details begin
    // with the file name.
    EXPECT_EQ(state.dialogs.error_details.rfind("broken.hvnt: ", 0), 0u);
    EXPECT_EQ(layer_count(state), 7);
}

TEST_F(Startup, DroppedFilesStopAfterATitle) {
    // The buffer holds 4 by 4 pixels of four bytes each. Only the first pixel is written; the rest
    // are zero.
    const uint8_t red[4 * 4 * 4] = {255, 0, 0, 255};
    std::vector<std::string> pictures;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        pictures.push_back((dir / name).string());
        ASSERT_EQ(tc_write_png(pictures.back().c_str(), 4, 4, red), 0) << tc_last_error();
    }
    // Each picture becomes a layer, and the status names the last one imported.
    drop_files(state, pictures);
    EXPECT_EQ(layer_count(state), 3);
    EXPECT_EQ(state.status_text, "Imported c.png");

    ASSERT_TRUE(save_to_path(state, (dir / "three.hvnt").string()));
    EditorState other;
    other.unattended = true;
    start_up(other);
    // A title in a drop is opened, and the files after it are left alone.
    drop_files(other, {(dir / "three.hvnt").string(), pictures[0]});
    EXPECT_EQ(other.path, (dir / "three.hvnt").string());
    EXPECT_EQ(layer_count(other), 3); // the picture after the title was not imported
}

// settle_unsaved answers the prompt: 2 cancels, 0 saves and 1 discards. The quit flag is set only
// when quitting from a clean title or after discarding.
TEST_F(Startup, QuitWaitsForTheUnsavedPrompt) {
    request_quit(state); // clean title: at once
    EXPECT_TRUE(state.quit);
    state.quit = false;
    add_demo_title(state.document);
    request_quit(state);
    EXPECT_FALSE(state.quit);
    EXPECT_TRUE(state.dialogs.unsaved);
    settle_unsaved(state, 2); // Cancel
    EXPECT_FALSE(state.quit);
    request_quit(state);
    settle_unsaved(state, 0); // Save without a path: nothing to save to, nothing runs
    EXPECT_FALSE(state.quit);
    request_quit(state);
    settle_unsaved(state, 1);
    EXPECT_TRUE(state.quit);
}

} // namespace
