// The Canvas panel in a headless toolkit frame: what the scene draws around the layers, the fit
// on the first frame, and the mouse reaching the interaction through the toolkit.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "canvas/canvas_interaction.h"
#include "canvas/canvas_panel.h"
#include "canvas/canvas_parts.h"
#include "files/file_dialogs.h"
#include "headless_imgui.h"
#include "item_locator.h"
#include "shell/connect_shell.h"
#include "state/editor_state.h"

namespace {

class CanvasPanel : public ::testing::Test {
protected:
    void SetUp() override {
        replace_document(s, tc_new_title(1920, 1080), std::string());
        connect_shell(s); // the empty title's card runs the command table
        s.fonts.default_face = ImGui::GetIO().Fonts->Fonts[0];
    }
    // Vertices the lower layer of the canvas adds for the current settings at zoom.
    int scene_vertices(float zoom) {
        int n = 0;
        ui.frame([&] {
            ImDrawList* dl = ImGui::GetWindowDrawList();
            const int before = dl->VtxBuffer.Size;
            s.view.zoom = zoom;
            draw_canvas_scene(s, dl, PanelRect{ImVec2(0, 0), ImVec2(1200, 700)},
                              RenderView{10, 10, zoom, true});
            n = dl->VtxBuffer.Size - before;
        });
        return n;
    }
    // Press and release at p, each in a frame of body (which opens its own window).
    void click(ImVec2 p, const std::function<void()>& body) {
        ui.mouse_move(p);
        ui.raw_frame(body);
        for (bool down : {true, false}) {
            ui.mouse_button(0, down);
            ui.raw_frame(body);
        }
    }
    HeadlessImGui ui;
    EditorState s;
};

TEST_F(CanvasPanel, GridNeedsFourScreenPixelsBetweenLines) {
    s.view.safe_areas = false;
    s.view.background = CanvasBackground::Black;
    s.view.grid = false;
    const int plainFar = scene_vertices(0.05f), plainNear = scene_vertices(0.5f);
    s.view.grid = true;
    EXPECT_EQ(scene_vertices(0.05f), plainFar) << "40 x 0.05 < 4: no grid";
    // 0.5: lines every 20 screen pixels, 47 vertical and 26 horizontal, 4 vertices each.
    EXPECT_EQ(scene_vertices(0.5f) - plainNear, (47 + 26) * 4);
}

TEST_F(CanvasPanel, SafeAreasAndCheckerboardDrawOnlyWhenChosen) {
    s.view.grid = false;
    s.view.background = CanvasBackground::Black;
    s.view.safe_areas = false;
    const int plain = scene_vertices(0.5f);
    s.view.safe_areas = true;
    EXPECT_GT(scene_vertices(0.5f), plain);
    s.view.safe_areas = false;
    s.view.background = CanvasBackground::Checkerboard;
    EXPECT_GT(scene_vertices(0.5f), plain + 4 * 100) << "white squares of 12 pixels";
}

TEST_F(CanvasPanel, FirstFrameFitsAndRightClickOpensTheMenu) {
    const int32_t i = tc_add_object(s.document, TC_KIND_RECT);
    ASSERT_GE(i, 0);
    ImVec2 panelMin;
    auto body = [&] {
        panelMin = ImGui::GetCursorScreenPos();
        draw_canvas_panel(s);
    };
    ui.frame(body);
    EXPECT_FALSE(s.view.fit_requested);
    EXPECT_TRUE(s.canvas.auto_fit);
    EXPECT_GT(s.view.zoom, 0.02f);
    EXPECT_LE(s.view.zoom, 8.0f);

    ObjectRecord r;
    tc_get_object(s.document, i, &r);
    const RenderView v = canvas_view(s, panelMin);
    const ImVec2 onLayer(v.origin_x + (r.x + r.w / 2) * v.zoom,
                         v.origin_y + (r.y + r.h / 2) * v.zoom);
    ui.click(onLayer, body, ImGuiMouseButton_Right);
    ASSERT_EQ(s.selection.size(), 1u) << "right press selects the layer";
    bool open = false;
    ui.frame([&] {
        draw_canvas_panel(s);
        open = ImGui::IsPopupOpen("##canvasctx");
    });
    EXPECT_TRUE(open);
}

// The empty title's card runs the menu's commands: its Photoshop and picture buttons ask for a
// file and hand it to the same import as File > Import.
TEST_F(CanvasPanel, TheEmptyTitleCardRunsTheMenuCommands) {
    s.unattended = true; // the path prompt stands for the file dialogs
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1000, 700));
        ImGui::Begin("Canvas");
        draw_canvas_panel(s);
        ImGui::End();
    };
    struct Case {
        const char* button;
        const char* status; // after a file that does not exist is given
    };
    for (const Case& c : {Case{"Import PSD", "Could not read the Photoshop file"},
                          Case{"Image", "Could not import the picture"}}) {
        ui.raw_frame(body);
        const ImVec2 at = hvtest::locate_item(ui, body, hvtest::item_id("Canvas", {c.button}));
        ASSERT_GT(at.x, 0.0f) << c.button;
        click(at, body);
        ASSERT_TRUE(s.dialogs.path_prompt) << c.button;
        s.dialogs.path_prompt = false;
        std::snprintf(s.dialogs.path_prompt_text, sizeof s.dialogs.path_prompt_text, "%s",
                      "/nonexistent/file");
        testing::internal::CaptureStderr(); // unattended runs report there
        confirm_path_prompt(s);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.status_text, c.status);
    }
    ui.raw_frame(body);
    click(hvtest::locate_item(ui, body, hvtest::item_id("Canvas", {"Text"})), body);
    EXPECT_EQ(layer_count(s), 1);
}

} // namespace
