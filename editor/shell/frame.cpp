#include "shell/frame.h"

#include "files/autosave.h"
#include "files/file_dialogs.h"
#include "files/picture_import.h"
#include "files/modal_dialogs.h"
#include "files/video_export_dialog.h"
#include "import/psd_import_dialog.h"
#include "panels/new_title_dialog.h"
#include "state/editor_state.h"
#include "shell/frame_pacing.h"
#include "shell/panel_table.h"

#include <imgui.h>
#include <imgui_internal.h> // the dock builder and its nodes

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kDockSpaceName = "MainDockV2";

// Right 0.25 (full height); the rest down 0.4; the top left 0.21; what remains is the centre.
// Each panel of the table goes to its slot.
void build_default_layout(ImGuiID dock, ImVec2 size) {
    ImGui::DockBuilderRemoveNode(dock);
    ImGui::DockBuilderAddNode(dock, ImGuiDockNodeFlags_DockSpace);
    ImGui::DockBuilderSetNodeSize(dock, size);
    ImGuiID rest = 0, right = 0, top = 0, bottom = 0, left = 0, centre = 0;
    ImGui::DockBuilderSplitNode(dock, ImGuiDir_Right, 0.25f, &right, &rest);
    ImGui::DockBuilderSplitNode(rest, ImGuiDir_Down, 0.4f, &bottom, &top);
    ImGui::DockBuilderSplitNode(top, ImGuiDir_Left, 0.21f, &left, &centre);
    const ImGuiID slots[] = {right, bottom, left, centre}; // in DockSlot order
    for (const Panel& p : panel_table())
        ImGui::DockBuilderDockWindow(p.window, slots[static_cast<int>(p.slot)]);
    ImGui::DockBuilderFinish(dock);
}

// The default layout is built on request, or once per run when no saved arrangement exists.
void ensure_layout(EditorState& s, ImGuiID dock, ImVec2 size) {
    ShellState& sh = s.shell;
    bool build = sh.layout_reset_requested;
    if (!sh.layout_examined && !build) {
        const ImGuiDockNode* node = ImGui::DockBuilderGetNode(dock);
        build = !node || !node->IsSplitNode();
    }
    sh.layout_examined = true;
    if (!build) return;
    build_default_layout(dock, size);
    sh.layout_reset_requested = false;
}

// The canvas keeps at least half the dock area's width and height, or this many pixels where
// that is less (panels beside it can still grow in a large window). The toolkit gives a
// shrinking window's loss to the canvas (the central node) alone, so a layout made in a large
// window left a sliver of canvas in a small one.
constexpr float kMinCanvasShare = 0.5f;
constexpr float kEnoughCanvas = 360.0f;

// Takes what the canvas lacks along axis from the panels beside it, each in proportion to its
// size; the toolkit applies the new sizes in the next frame.
void widen_canvas(ImGuiDockNode* canvas, float least, int axis) {
    const float deficit = least - canvas->Size[axis];
    if (deficit <= 1.0f) return;
    std::vector<ImGuiDockNode*> others;
    float others_size = 0.0f;
    for (ImGuiDockNode* n = canvas; n->ParentNode; n = n->ParentNode) {
        ImGuiDockNode* parent = n->ParentNode;
        if (parent->SplitAxis != axis) continue;
        ImGuiDockNode* other = parent->ChildNodes[parent->ChildNodes[0] == n ? 1 : 0];
        if (!other || !other->IsVisible) continue;
        others.push_back(other);
        others_size += other->Size[axis];
    }
    for (ImGuiDockNode* other : others) {
        ImVec2 size = other->Size;
        size[axis] = std::max(size[axis] - deficit * other->Size[axis] / others_size, 1.0f);
        ImGui::DockBuilderSetNodeSize(other->ID, size);
    }
}

void keep_canvas_share(ImGuiID dock) {
    ImGuiDockNode* root = ImGui::DockBuilderGetNode(dock);
    ImGuiDockNode* canvas = ImGui::DockBuilderGetCentralNode(dock);
    if (!root || !canvas || canvas == root) return;
    for (int axis : {ImGuiAxis_X, ImGuiAxis_Y})
        widen_canvas(canvas, std::min(root->Size[axis] * kMinCanvasShare, kEnoughCanvas), axis);
}

} // namespace

float status_bar_height() { return ImGui::GetFrameHeight() + 6.0f; }

void draw_dock_host(EditorState& s) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    const ImVec2 pos(vp->WorkPos.x, vp->WorkPos.y + kToolbarHeight);
    const ImVec2 size(vp->WorkSize.x, vp->WorkSize.y - kToolbarHeight - status_bar_height());
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::SetNextWindowViewport(vp->ID);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 2));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
            ImGuiWindowFlags_NoNavFocus | ImGuiWindowFlags_NoDocking;
    ImGui::Begin("##DockHost", nullptr, flags);
    ImGui::PopStyleVar(2);
    const ImGuiID dock = ImGui::GetID(kDockSpaceName);
    ensure_layout(s, dock, size);
    ImGui::DockSpace(dock, ImVec2(0, 0), ImGuiDockNodeFlags_None);
    keep_canvas_share(dock);
    ImGui::End();
}

void draw_panels(EditorState& s) {
    for (const Panel& p : panel_table()) draw_panel(s, p);
}

void build_frame(EditorState& s) {
    if (!s.document) return;
    begin_paced_frame(s); // the preview transport ticks here, before input
    autosave_tick(s);
    poll_file_dialog(s); // a file dialog program's answer is acted on inside the frame
    poll_picture_import(s);
    report_key_refusal(s);
    handle_shortcuts(s);
    draw_main_menu(s);
    draw_toolbar(s);
    draw_dock_host(s);
    draw_panels(s);
    draw_status_bar(s);
    draw_psd_import_dialog(s);
    draw_modal_dialogs(s);
    draw_help_dialogs(s);
    draw_new_title_dialog(s);
    draw_video_export_dialog(s);
    end_paced_frame(s);
}
