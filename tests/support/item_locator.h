// item_locator.h — where a panel drew one of its widgets, found by the widget's id, so that a
// headless test can click, drag or type into it like a user. Header-only, for tests.
//
//   const ImGuiID id = item_id("Inspector", {"##x"});            // the "##x" field of the window
//   const ImVec2 at = locate_item(ui, body, "Inspector", id);    // its centre on screen
//   ui.click(at, body);
//
// The toolkit records the rectangle of the item that has keyboard-navigation focus each time the
// item is drawn: locate_item gives the item that focus for one frame of body and reads the
// rectangle back. The window must have been drawn at least once; an item inside a child window
// is looked up in that child (its name as the toolkit spells it, see child_window_name).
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

// The rectangle (screen pixels) where id was drawn in window during one frame of body; an empty
// rectangle when it was not drawn.
inline ImRect locate_rect(HeadlessImGui& ui, const std::function<void()>& body, ImGuiWindow* window, ImGuiID id) {
    if (!window || id == 0) return ImRect();
    ui.raw_frame([&] {
        body();
        ImGui::SetFocusID(id, window);
    });
    window->NavRectRel[0] = ImRect();
    ui.raw_frame(body);
    if (GImGui->NavId != id || window->NavRectRel[0].GetWidth() <= 0.0f) return ImRect();
    return ImGui::WindowRectRelToAbs(window, window->NavRectRel[0]);
}

// The centre of where id was drawn; (-1, -1) when it was not.
inline ImVec2 locate_item(HeadlessImGui& ui, const std::function<void()>& body, ImGuiWindow* window, ImGuiID id) {
    const ImRect r = locate_rect(ui, body, window, id);
    return r.GetWidth() > 0.0f ? r.GetCenter() : ImVec2(-1, -1);
}
inline ImVec2 locate_item(HeadlessImGui& ui, const std::function<void()>& body, const char* window_name,
                          std::initializer_list<const char*> path) {
    ImGuiWindow* w = ImGui::FindWindowByName(window_name);
    return locate_item(ui, body, w, item_id(w, path));
}

} // namespace hvtest
