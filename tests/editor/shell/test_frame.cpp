// build_frame in a headless toolkit: the default dock layout and when it is (not) rebuilt, the
// keyboard shortcuts, and how long a status message shows.
#include "state/key_ops.h"
#include "canvas/canvas_interaction.h"
#include "headless_imgui.h"
#include "item_locator.h"

#include "shell/demo_title.h"
#include "state/editor_state.h"
#include "shell/frame.h"
#include "shell/frame_pacing.h"
#include "shell/panel_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <string>

namespace {

class Frame : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dir =
                (std::filesystem::temp_directory_path() / "hv_shell_frame").string();
        setenv("HALVORN_DESIGNER_DIR", dir.c_str(), 1);
        state.unattended = true;
        start_up(state);
        add_demo_title(state.document);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) ui.raw_frame([&] { build_frame(state); });
    }
    // One drawn frame and the undrawn frames that take what it left queued.
    int frame_and_catch_up() {
        run_input_frame([&] { frames(1); });
        return catch_up_queued_input([&] { frames(1); });
    }
    // Queues text as key presses with their characters (lower-case letters and spaces).
    void queue_typing(const std::string& text) {
        for (char c : text) {
            const ImGuiKey k =
                    c == ' ' ? ImGuiKey_Space : static_cast<ImGuiKey>(ImGuiKey_A + (c - 'a'));
            ui.key(k, true);
            ui.io().AddInputCharacter(static_cast<unsigned>(c));
            ui.key(k, false);
        }
    }
    // Presses key (with modifiers) for one frame and releases it in the next.
    void press(ImGuiKey key, bool ctrl = false, bool shift = false) {
        ui.modifiers(ctrl, shift);
        ui.key(key, true);
        frames(1);
        ui.key(key, false);
        ui.modifiers(false, false);
        frames(1);
    }
    // Gives the Timeline panel keyboard focus, as a click into it does.
    void focus_timeline() {
        ui.raw_frame([&] {
            build_frame(state);
            ImGui::SetWindowFocus("Timeline");
        });
        frames(1);
        ASSERT_TRUE(state.timeline.focused);
    }
    ImRect window_rect(const char* name) {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w ? w->Rect() : ImRect();
    }
    ObjectRecord layer(int index) {
        ObjectRecord r{};
        tc_get_object(state.document, index, &r);
        return r;
    }
    bool any_popup_open() {
        bool open = false;
        ui.raw_frame([&] {
            build_frame(state);
            open = ImGui::IsPopupOpen("",
                                      ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        });
        return open;
    }

    HeadlessImGui ui{ImVec2(1600, 900)};
    EditorState state;
};

// The four panels docked as the default split: Inspector right 0.25 over the full height, the
// Timeline 0.4 under Layers and Canvas only, Layers 0.21 of what remains at the left.
void expect_default_layout(const ImRect& inspector, const ImRect& timeline, const ImRect& layers,
                           const ImRect& canvas) {
    const float total_w = inspector.Max.x - layers.Min.x;
    EXPECT_NEAR(inspector.GetWidth() / total_w, 0.25f, 0.02f);
    const float left_w = timeline.GetWidth();
    EXPECT_NEAR(layers.GetWidth() / left_w, 0.21f, 0.02f);
    const float left_h = timeline.Max.y - layers.Min.y;
    EXPECT_NEAR(timeline.GetHeight() / left_h, 0.4f, 0.03f);
    EXPECT_LE(timeline.Max.x, inspector.Min.x + 1.0f);
    EXPECT_NEAR(inspector.GetHeight(), left_h, 2.0f);
    EXPECT_NEAR(canvas.Min.x, layers.Max.x, 2.0f);
    EXPECT_NEAR(canvas.Max.y, layers.Max.y, 1.0f);
}

TEST_F(Frame, DefaultLayoutDocksTheFourPanels) {
    frames(3);
    // Every row of the panel table is drawn and docked; the centre is the dock space's own
    // central node, which keeps its share when the window shrinks.
    for (const Panel& p : panel_table()) {
        ImGuiWindow* w = ImGui::FindWindowByName(p.window);
        ASSERT_NE(w, nullptr) << p.window;
        ASSERT_NE(w->DockNode, nullptr) << p.window;
        EXPECT_EQ(w->DockNode->IsCentralNode(), p.slot == DockSlot::Centre) << p.window;
    }
    ASSERT_EQ(panel_table().size(), 4u);
    expect_default_layout(window_rect("Inspector"), window_rect("Timeline"), window_rect("Layers"),
                          window_rect("Canvas"));
    // The dock area lies between the 60-pixel toolbar and the status bar.
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    EXPECT_GE(window_rect("Layers").Min.y, vp->WorkPos.y + kToolbarHeight);
    EXPECT_LE(window_rect("Timeline").Max.y,
              vp->WorkPos.y + vp->WorkSize.y - status_bar_height() + 1.0f);
    EXPECT_TRUE(state.shell.layout_examined);
}

TEST_F(Frame, SavedLayoutIsKeptAndResetRestoresTheDefault) {
    // A saved arrangement: Inspector at the left half, everything else docked with it.
    ui.raw_frame([&] {
        ImGui::Begin("##DockHost");
        const ImGuiID dock = ImGui::GetID("MainDockV2");
        ImGui::End();
        ImGui::DockBuilderAddNode(dock, ImGuiDockNodeFlags_DockSpace);
        ImGui::DockBuilderSetNodeSize(dock, ImVec2(1600, 700));
        ImGuiID left = 0, right = 0;
        ImGui::DockBuilderSplitNode(dock, ImGuiDir_Left, 0.5f, &left, &right);
        ImGui::DockBuilderDockWindow("Inspector", left);
        ImGui::DockBuilderDockWindow("Layers", right);
        ImGui::DockBuilderDockWindow("Canvas", right);
        ImGui::DockBuilderDockWindow("Timeline", right);
        ImGui::DockBuilderFinish(dock);
    });
    frames(3);
    EXPECT_LT(window_rect("Inspector").Min.x, window_rect("Canvas").Min.x);
    EXPECT_NEAR(window_rect("Inspector").GetWidth() / 1592.0f, 0.5f, 0.05f);

    state.shell.layout_reset_requested = true;
    frames(3);
    EXPECT_FALSE(state.shell.layout_reset_requested);
    expect_default_layout(window_rect("Inspector"), window_rect("Timeline"), window_rect("Layers"),
                          window_rect("Canvas"));
}

TEST_F(Frame, ShortcutsEditTheTitle) {
    frames(2);
    press(ImGuiKey_T);
    ASSERT_EQ(layer_count(state), 8);
    EXPECT_EQ(layer(7).kind, TC_KIND_TEXT);
    EXPECT_EQ(state.selection.size(), 1u);
    // A new text layer puts the keys in its text box; Escape hands them back to the title.
    frames(1);
    EXPECT_TRUE(ImGui::GetIO().WantTextInput);
    press(ImGuiKey_Escape);
    frames(1);
    EXPECT_FALSE(ImGui::GetIO().WantTextInput);
    EXPECT_EQ(state.selection.size(), 1u);

    press(ImGuiKey_Z, true);
    EXPECT_EQ(layer_count(state), 7);
    press(ImGuiKey_Z, true, true); // Ctrl+Shift+Z redoes
    EXPECT_EQ(layer_count(state), 8);
    press(ImGuiKey_Z, true);
    press(ImGuiKey_Y, true);
    EXPECT_EQ(layer_count(state), 8);

    select_layer_at(state, 0);
    const float x0 = layer(0).x;
    press(ImGuiKey_RightArrow);
    EXPECT_FLOAT_EQ(layer(0).x, x0 + 1.0f);
    press(ImGuiKey_LeftArrow, false, true);
    EXPECT_FLOAT_EQ(layer(0).x, x0 - 9.0f);

    press(ImGuiKey_RightBracket, true, true); // Bring to Front
    EXPECT_STREQ(layer(7).name, "Bar");
    press(ImGuiKey_Delete);
    EXPECT_EQ(layer_count(state), 7);
    EXPECT_TRUE(state.selection.empty());

    select_layer_at(state, 0);
    press(ImGuiKey_Escape);
    EXPECT_TRUE(state.selection.empty());
    press(ImGuiKey_A, true);
    EXPECT_EQ(state.selection.size(), 7u);
}

TEST_F(Frame, ActualSizeSurvivesAWindowResize) {
    frames(3);
    ASSERT_TRUE(state.canvas.auto_fit) << "the first canvas frame fits the title";
    ASSERT_NE(state.view.zoom, 1.0f);
    press(ImGuiKey_1, true);
    EXPECT_FLOAT_EQ(state.view.zoom, 1.0f);
    ui.io().DisplaySize = ImVec2(1300, 800); // the canvas panel shrinks
    frames(3);
    EXPECT_FLOAT_EQ(state.view.zoom, 1.0f) << "no refit after Actual Size";
    EXPECT_FLOAT_EQ(state.view.pan_x, 20.0f);
}

TEST_F(Frame, NoShortcutsWhileADialogIsOpen) {
    frames(2);
    state.dialogs.about = true;
    frames(2);
    EXPECT_FALSE(state.dialogs.about); // consumed: the dialog is open now
    press(ImGuiKey_T);
    press(ImGuiKey_A, true);
    EXPECT_EQ(layer_count(state), 7);
    EXPECT_TRUE(state.selection.empty());
}

TEST_F(Frame, TimelineFocusMovesThePlayheadInsteadOfLayers) {
    frames(2);
    select_layer_at(state, 0);
    const float x0 = layer(0).x;
    focus_timeline();
    press(ImGuiKey_RightArrow);
    EXPECT_NEAR(state.playhead, 1.0f / 30.0f, 1e-5);
    press(ImGuiKey_RightArrow, false, true);
    EXPECT_NEAR(state.playhead, 11.0f / 30.0f, 1e-5);
    press(ImGuiKey_End);
    EXPECT_NEAR(state.playhead, tc_animation_length(state.document, 0), 1.0f / 30.0f);
    press(ImGuiKey_Home);
    EXPECT_FLOAT_EQ(state.playhead, 0.0f);
    press(ImGuiKey_Delete); // no keys selected: nothing, and no layer deleted
    EXPECT_EQ(layer_count(state), 7);
    EXPECT_FLOAT_EQ(layer(0).x, x0);
}

TEST_F(Frame, TimelineDeleteRemovesTheSelectedKeysInOneStep) {
    frames(2);
    const ObjectRecord bug = layer(5); // "LiveBug": scale keys at 1.4, 1.7, 2.0 s
    ASSERT_EQ(bug.keys[TC_KEY_SCALE].count, 3);
    focus_timeline();
    state.timeline.key_selection = {{bug.id, TC_KEY_SCALE, 1.7002f},
                                    {bug.id, TC_KEY_ROTATION, 2.1f}};
    press(ImGuiKey_Backspace);
    EXPECT_TRUE(state.timeline.key_selection.empty());
    EXPECT_EQ(layer(5).keys[TC_KEY_SCALE].count, 2);
    EXPECT_FLOAT_EQ(layer(5).keys[TC_KEY_SCALE].keys[1].time, 2.0f);
    EXPECT_EQ(layer(5).keys[TC_KEY_ROTATION].count, 1);
    EXPECT_EQ(layer_count(state), 7); // no layer deleted
    undo(state);
    EXPECT_EQ(layer(5).keys[TC_KEY_SCALE].count, 3);
    EXPECT_EQ(layer(5).keys[TC_KEY_ROTATION].count, 2);
}

TEST_F(Frame, EscapeDuringAPreviewKeepsTheSelection) {
    frames(2);
    select_layer_at(state, 0);
    state.preview.mode = PreviewMode::In;
    press(ImGuiKey_Escape);
    EXPECT_EQ(state.selection.size(), 1u);
    state.preview.mode = PreviewMode::Off;
    press(ImGuiKey_Escape);
    EXPECT_TRUE(state.selection.empty());
}

TEST_F(Frame, TransportKeys) {
    frames(2);
    press(ImGuiKey_P);
    EXPECT_TRUE(state.preview.playing);
    EXPECT_EQ(state.preview.mode, PreviewMode::In);
    press(ImGuiKey_P, false, true);
    EXPECT_EQ(state.preview.mode, PreviewMode::Out);
    press(ImGuiKey_Space); // the Out plays: Space pauses, as the button's pause icon says
    EXPECT_EQ(state.preview.mode, PreviewMode::Off);
    press(ImGuiKey_P, false, true);
    press(ImGuiKey_Escape);
    EXPECT_EQ(state.preview.mode, PreviewMode::Off);
    press(ImGuiKey_Space); // plays In from the playhead on release ...
    EXPECT_TRUE(state.preview.playing);
    frames(10);
    press(ImGuiKey_Space); // ... and pauses on a frame
    EXPECT_FALSE(state.preview.playing);
    EXPECT_GT(state.playhead, 0.0f);
    EXPECT_NEAR(state.playhead * 30.0f, std::round(state.playhead * 30.0f), 1e-4f);
}

TEST_F(Frame, EscapeInTheTimelineClearsKeysAndKeepsThePreview) {
    frames(2);
    focus_timeline();
    const ObjectRecord bug = layer(5);
    state.timeline.key_selection = {{bug.id, TC_KEY_SCALE, 1.7f}};
    press(ImGuiKey_P);
    press(ImGuiKey_Escape);
    EXPECT_TRUE(state.timeline.key_selection.empty());
    EXPECT_TRUE(state.preview.playing);
    EXPECT_EQ(state.preview.mode, PreviewMode::In);
    press(ImGuiKey_Escape); // no keys selected now: Escape stops the preview, as in the canvas
    EXPECT_EQ(state.preview.mode, PreviewMode::Off);
    EXPECT_EQ(layer_count(state), 7);
}

TEST_F(Frame, CtrlShiftSIsSaveAsNotSave) {
    frames(2);
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("hv_frame_save_" + std::to_string(::getpid()) + ".hvnt");
    state.path = file.string();
    press(ImGuiKey_S, true, true);
    EXPECT_FALSE(std::filesystem::exists(file)) << "Save As asks for a path first";
    EXPECT_TRUE(state.dialogs.path_prompt_action);
    state.dialogs.test_press = "Cancel";
    frames(2);
    EXPECT_FALSE(state.dialogs.path_prompt_action);
    press(ImGuiKey_S, true);
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
}

TEST_F(Frame, EscapeClosesAnOpenMenu) {
    frames(2);
    ui.mouse_move(ImVec2(16, 8)); // "File", the first title of the menu bar
    frames(1);
    ui.mouse_button(0, true);
    frames(1);
    ui.mouse_button(0, false);
    ASSERT_TRUE(any_popup_open()) << "the File menu opened";
    select_layer_at(state, 0);
    press(ImGuiKey_Escape);
    EXPECT_FALSE(any_popup_open());
    EXPECT_EQ(state.selection.size(), 1u) << "the Escape that closes the menu deselects nothing";
}

// Input queued before one frame is all taken by that frame and its catch-up, as the app runs
// them: a burst of typing (a character with its key down and up, 50 times) and a fast click
// (down and up before the frame), which still lands as a click.
TEST_F(Frame, InputQueuedBeforeAFrameIsTakenInThatFrame) {
    frames(2);
    add_layer(state, TC_KIND_TEXT); // selected; its Text box takes the keys
    frames(3);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    const std::string burst = "pack my box with five dozen liquor jugs and go hom";
    ASSERT_EQ(burst.size(), 50u);
    queue_typing(burst);
    EXPECT_GT(frame_and_catch_up(), 10) << "the toolkit alone spreads the burst over frames";
    EXPECT_NE(std::string(layer(7).text).find(burst), std::string::npos) << layer(7).text;

    const ImVec2 row = hvtest::locate_item(
            ui, [&] { build_frame(state); },
            hvtest::item_id(hvtest::child_window("Layers", "##layerlist"), layer(0).id, {"##row"}));
    ASSERT_GT(row.x, 0.0f);
    ui.mouse_move(row);
    ui.mouse_button(0, true);
    ui.mouse_button(0, false);
    frame_and_catch_up();
    ASSERT_EQ(state.selection.size(), 1u);
    EXPECT_EQ(state.selection[0], layer(0).id);
}

// Typing queued before a click on a Layers row is taken first, and the click still lands on the
// row: the press held back for its pointer move waits behind what the frame left of the typing.
TEST_F(Frame, TypingQueuedBeforeAClickIsTakenBeforeIt) {
    frames(2);
    add_layer(state, TC_KIND_TEXT);
    frames(3);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    const ImVec2 row = hvtest::locate_item(
            ui, [&] { build_frame(state); },
            hvtest::item_id(hvtest::child_window("Layers", "##layerlist"), layer(0).id, {"##row"}));
    ASSERT_GT(row.x, 0.0f);
    queue_typing("abc");
    ui.mouse_move(row);
    ui.mouse_button(0, true);
    ui.mouse_button(0, false);
    frame_and_catch_up();
    EXPECT_NE(std::string(layer(7).text).find("abc"), std::string::npos) << layer(7).text;
    ASSERT_EQ(state.selection.size(), 1u);
    EXPECT_EQ(state.selection[0], layer(0).id);
}

// Where the centre of layer r lies on the screen, as the canvas draws the title.
ImVec2 Frame_on_canvas(EditorState& s, const ObjectRecord& r) {
    ImGuiWindow* canvas = ImGui::FindWindowByName("Canvas");
    const RenderView view = canvas_view(s, canvas->DC.CursorStartPos);
    return ImVec2(view.origin_x + (r.x + r.w / 2) * s.view.zoom,
                  view.origin_y + (r.y + r.h / 2) * s.view.zoom);
}

// A double-click on a text layer puts the keys in its Text box, also while another layer's Text
// box has them and on a layer with keys; what is typed then goes into that layer's text.
TEST_F(Frame, DoubleClickingATextLayerPutsTheKeysInItsTextBox) {
    frames(3);
    ObjectRecord title = layer(4);
    ASSERT_EQ(title.kind, TC_KIND_TEXT);
    upsert_key(title.keys[0], 0.0f, title.x + title.w / 2, title.y + title.h / 2);
    upsert_key(title.keys[0], 1.0f, title.x + title.w / 2, title.y + title.h / 2);
    tc_set_object(state.document, 4, &title);
    for (const int target : {3, 4}) {
        const int other = target == 3 ? 4 : 3;
        SCOPED_TRACE(layer(target).name);
        select_layer_at(state, other);
        state.inspector.focus_text_box = true;
        frames(3);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
        const std::string other_text = layer(other).text;

        const ImVec2 at = Frame_on_canvas(state, layer(target));
        ui.mouse_move(at);
        frames(1);
        for (int click = 0; click < 2; ++click) {
            ui.mouse_button(0, true);
            frames(1);
            ui.mouse_button(0, false);
            frames(1);
        }
        frames(2);
        ASSERT_EQ(state.selection.size(), 1u);
        EXPECT_EQ(state.selection[0], layer(target).id);
        EXPECT_TRUE(ImGui::GetIO().WantTextInput);
        ui.type_text("Q");
        frames(2);
        EXPECT_NE(std::string(layer(target).text).find('Q'), std::string::npos)
                << layer(target).text;
        EXPECT_EQ(layer(other).text, other_text);
        EXPECT_EQ(layer_count(state), 7) << "nothing typed ran as a shortcut";
        ui.press_key(ImGuiKey_Escape, [&] { build_frame(state); });
        frames(1);
    }
}

// A window made small (640 x 400) after the layout was built at full size: the canvas keeps a
// useful share of the dock area, and the toolbar's buttons and "Save to Halvorn" never overlap.
TEST_F(Frame, ASmallWindowKeepsTheCanvasAndAToolbarThatFits) {
    frames(3);
    ui.io().DisplaySize = ImVec2(640, 400);
    frames(4);
    const ImRect host = window_rect("##DockHost"), canvas = window_rect("Canvas");
    EXPECT_GE(canvas.GetWidth(), 0.45f * host.GetWidth());
    EXPECT_GE(canvas.GetHeight(), 0.45f * host.GetHeight());
    EXPECT_GT(state.view.zoom, 0.06f) << "the title shows at a usable size (it was 2 %)";

    const auto body = [&] { build_frame(state); };
    const ImRect stop =
            hvtest::locate_rect(ui, body, hvtest::item_id("##Toolbar", {"stop_preview"}));
    const ImRect library =
            hvtest::locate_rect(ui, body, hvtest::item_id("##Toolbar", {"###library"}));
    ASSERT_GT(stop.GetWidth(), 0.0f);
    ASSERT_GT(library.GetWidth(), 0.0f);
    EXPECT_LE(stop.Max.x, library.Min.x) << "the last tool ends before the library button";
    EXPECT_LE(library.Max.x, 640.0f + 4.0f);
}

TEST(StatusBar, MessageShowsForTwelveSeconds) {
    EditorState s;
    s.status_text = "Saved a.hvnt";
    s.status_time = 100.0;
    EXPECT_TRUE(status_message_visible(s, 100.0));
    EXPECT_TRUE(status_message_visible(s, 111.9));
    EXPECT_FALSE(status_message_visible(s, 112.0));
    s.status_text.clear();
    EXPECT_FALSE(status_message_visible(s, 100.0));
}

} // namespace
