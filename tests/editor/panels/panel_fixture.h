// panel_fixture.h — an editor with a title and a headless toolkit, for driving the panels' real
// code with clicks, drags and typed text. Header-only, for the panel tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "headless_imgui.h"
#include "item_locator.h"
#include "shell/connect_shell.h"
#include "state/editor_state.h"

namespace hvtest {

class PanelTest : public ::testing::Test {
protected:
    EditorState s;
    HeadlessImGui ui{ImVec2(1280, 1000)};

    void SetUp() override {
        s.unattended = true;
        replace_document(s, tc_new_title(1920, 1080), "");
        connect_shell(s); // the Layers panel runs rows of the command table
    }

    // A layer added by the core (not undoable), named name; fill may change it. Returns its id.
    template <typename Fill>
    int32_t add(int32_t kind, const char* name, Fill fill) {
        const int32_t index = tc_add_object(s.document, static_cast<uint32_t>(kind));
        auto r = std::make_unique<ObjectRecord>();
        tc_get_object(s.document, index, r.get());
        std::snprintf(r->name, sizeof r->name, "%s", name);
        fill(*r);
        tc_set_object(s.document, index, r.get());
        return r->id;
    }
    int32_t add(int32_t kind, const char* name) {
        return add(kind, name, [](ObjectRecord&) {});
    }

    ObjectRecord layer(int32_t id) const {
        ObjectRecord r{};
        tc_get_object(s.document, tc_find_object(s.document, id), &r);
        return r;
    }

    int32_t layer_at(int32_t index) const {
        ObjectRecord r{};
        return tc_get_object(s.document, index, &r) == 0 ? r.id : 0;
    }

    // Undo steps available, taken back one by one (the title ends at its oldest state).
    int undo_all() {
        int n = 0;
        while (tc_undo(s.document) == 1) ++n;
        return n;
    }

    // Holds or releases Ctrl and Shift; one frame passes, as the toolkit takes a key change and a
    // mouse event of the same frame one after the other.
    void modifiers(bool ctrl, bool shift, const std::function<void()>& body) {
        ui.modifiers(ctrl, shift);
        ui.raw_frame(body);
    }

    // The gestures of HeadlessImGui, with bodies that open their own windows (raw frames).
    void click(ImVec2 p, const std::function<void()>& body, int button = 0) {
        ui.mouse_move(p);
        ui.raw_frame(body);
        ui.mouse_button(button, true);
        ui.raw_frame(body);
        ui.mouse_button(button, false);
        ui.raw_frame(body);
    }
    void drag(ImVec2 from, ImVec2 to, int steps, const std::function<void()>& body) {
        ui.mouse_move(from);
        ui.raw_frame(body);
        ui.mouse_button(0, true);
        ui.raw_frame(body);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            ui.mouse_move(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
            ui.raw_frame(body);
        }
        ui.mouse_button(0, false);
        ui.raw_frame(body);
    }
    void press(ImGuiKey key, const std::function<void()>& body) {
        ui.key(key, true);
        ui.raw_frame(body);
        ui.key(key, false);
        ui.raw_frame(body);
    }
    void double_click(ImVec2 p, const std::function<void()>& body) {
        ui.mouse_move(p);
        ui.raw_frame(body);
        for (int i = 0; i < 2; ++i) {
            ui.mouse_button(0, true);
            ui.raw_frame(body);
            ui.mouse_button(0, false);
            ui.raw_frame(body);
        }
    }

    // The innermost open popup window (a menu or combo list), null when none is open.
    static ImGuiWindow* open_popup() {
        return GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
    }

    // Ctrl+click on a drag or slider field to type a value, then Enter.
    void type_into(ImVec2 field, const char* text, const std::function<void()>& body) {
        modifiers(true, false, body);
        click(field, body);
        modifiers(false, false, body);
        type_and_enter(text, body);
    }

    // Types text into the widget that has keyboard focus and presses Enter.
    void type_and_enter(const char* text, const std::function<void()>& body) {
        ui.type_text(text);
        ui.raw_frame(body);
        press(ImGuiKey_Enter, body);
    }
};

} // namespace hvtest
