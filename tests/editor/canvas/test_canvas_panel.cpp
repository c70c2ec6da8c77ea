// The Canvas panel in a headless toolkit frame: what the scene draws around the layers, the fit
// on the first frame, and the mouse reaching the interaction through the toolkit.
#include <gtest/gtest.h>

#include "canvas/canvas_interaction.h"
#include "canvas/canvas_panel.h"
#include "canvas/canvas_parts.h"
#include "headless_imgui.h"
#include "shell/editor_state.h"

namespace {

class CanvasPanel : public ::testing::Test {
protected:
    void SetUp() override {
        replace_document(s, tc_new_title(1920, 1080), std::string());
        s.fonts.defaultFace = ImGui::GetIO().Fonts->Fonts[0];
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

} // namespace
