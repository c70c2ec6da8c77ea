// item_locator.h — where a panel drew one of its widgets, found by the widget's id, so that a
// headless test can click, drag or type into it like a user. Header-only, for tests.
//
//   const ImGuiID id = item_id("Inspector", {"##x"});            // the "##x" field of the window
//   const ImVec2 at = locate_item(ui, body, id);                 // its centre on screen
//   ui.click(at, body);
//
// The window must have been drawn at least once; an item inside a child window is looked up in
// that child (child_window). Each lookup runs one frame of body.
#pragma once

#include <initializer_list>
#include <string>

#include "headless_imgui.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace hvtest {

// The id of the widget reached by pushing path's strings in window (a PushID per element, the
// last being the widget's own label), as the panel's code computes it.
inline ImGuiID item_id(ImGuiWindow* window, std::initializer_list<const char*> path) {
    ImGuiID seed = window ? window->ID : 0;
    for (const char* p : path) seed = ImGui::GetIDWithSeed(p, nullptr, seed);
    return seed;
}
inline ImGuiID item_id(const char* window_name, std::initializer_list<const char*> path) {
    return item_id(ImGui::FindWindowByName(window_name), path);
}
// The same with an integer scope first (PushID(int), as rows of layers use their ids).
inline ImGuiID item_id(ImGuiWindow* window, int scope, std::initializer_list<const char*> path) {
    ImGuiID seed = ImGui::GetIDWithSeed(scope, window ? window->ID : 0);
    for (const char* p : path) seed = ImGui::GetIDWithSeed(p, nullptr, seed);
    return seed;
}

// The toolkit's name of child window child_id inside parent ("Parent/child_ABCD1234").
inline ImGuiWindow* child_window(const char* parent_name, const char* child_id) {
    ImGuiWindow* parent = ImGui::FindWindowByName(parent_name);
    if (!parent) return nullptr;
    const ImGuiID id = ImGui::GetIDWithSeed(child_id, nullptr, parent->ID);
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->ParentWindow == parent && w->ChildId == id) return w;
    return nullptr;
}

// The rectangle (screen pixels) where id was drawn during one frame of body, grown by about four
// pixels on each side; an empty rectangle when it was not drawn. The toolkit's debug locator
// outlines the item in the foreground list (and draws a line to it from the mouse, which is moved
// away for that frame so the line's far end can be left out).
inline ImRect locate_rect(HeadlessImGui& ui, const std::function<void()>& body, ImGuiID id) {
    if (id == 0) return ImRect();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    ui.mouse_move(ImVec2(-FLT_MAX, -FLT_MAX));
    ui.raw_frame([&] {
        GImGui->DebugLocateId = id;
        body();
    });
    ImRect r(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    const ImU32 outline = IM_COL32(0, 255, 0, 255); // the locator's colour
    for (const ImDrawVert& v : ImGui::GetForegroundDrawList(ImGui::GetMainViewport())->VtxBuffer)
        if (v.col == outline && v.pos.x > -1e6f && v.pos.y > -1e6f) r.Add(v.pos);
    ui.mouse_move(mouse);
    return r.Min.x < r.Max.x ? r : ImRect();
}

// The centre of where id was drawn; (-1, -1) when it was not.
inline ImVec2 locate_item(HeadlessImGui& ui, const std::function<void()>& body, ImGuiID id) {
    const ImRect r = locate_rect(ui, body, id);
    return r.GetWidth() > 0.0f ? r.GetCenter() : ImVec2(-1, -1);
}
inline ImVec2 locate_item(HeadlessImGui& ui, const std::function<void()>& body,
                          const char* window_name, std::initializer_list<const char*> path) {
    return locate_item(ui, body, item_id(window_name, path));
}

} // namespace hvtest
