// The widget kit driven through a headless toolkit context: clicks, drags, keys, and the undo
// steps its interactions produce on a title.
#include <gtest/gtest.h>

#include <string>

#include "headless_imgui.h"
#include "panels/inspector_parts.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

namespace {

// Undoes until tc_undo stops returning 1 and counts the steps taken, leaving the document at its
// oldest state.
int undo_steps(TitleDocument* doc) {
    int n = 0;
    while (tc_undo(doc) == 1) ++n;
    return n;
}

// Channels are clamped to 0..1 and scaled to 0..255 with rounding: 0.5 → 127.5 → 0x80, 0.25 →
// 63.75 → 0x40, 0.1 → 25.5 → 0x1A. Alpha appears as a percentage after two spaces only when it
// rounds below 100%. 0.9995 shows none, 0.333 shows 33%, and 0.0005 reads "None".
TEST(WidgetText, ColourTextAndCapitals) {
    struct Case {
        Rgba c;
        const char* want;
    } cases[] = {
            {{1, 0, 0, 1}, "#FF0000"},
            {{1, 0, 0, 0.5f}, "#FF0000  50%"},
            {{0.5f, 0.25f, 1, 0.9995f}, "#8040FF"},
            {{1, 1, 1, 0.0005f}, "None"},
            {{2, -1, 0.1f, 0.333f}, "#FF001A  33%"},
    };
    for (const Case& c : cases) EXPECT_EQ(colour_text(c.c), c.want);
    // ASCII letters are upper-cased while spaces and punctuation are kept; the non-ASCII bytes
    // must come out exactly as in the expected string.
    EXPECT_EQ(upper_case_utf8("live gr\xC3\xB6\xC3\x9F"
                              "e \xC3\xB1!"),
              "LIVE GR\xC3\x96\xC3\x9F"
              "E \xC3\x91!");
}

// The last argument picks a logarithmic scale. For example, log(10)/log(100) = 0.5 for 10 in
// 1..100. A value that is not positive falls back to the linear scale and is clamped. An empty
// range gives 0, and values past the maximum give 1.
TEST(WidgetText, ValueBarFraction) {
    EXPECT_FLOAT_EQ(value_fraction(25, 0, 100, false), 0.25f);
    EXPECT_FLOAT_EQ(value_fraction(10, 1, 100, true), 0.5f);
    EXPECT_FLOAT_EQ(value_fraction(-5, 1, 100, true), 0.0f); // not positive: linear, clamped
    EXPECT_FLOAT_EQ(value_fraction(3, 3, 3, false), 0.0f);
    EXPECT_FLOAT_EQ(value_fraction(300, 0, 100, false), 1.0f);
}

TEST(Icons, EveryIndexDrawsAndOthersDoNot) {
    HeadlessImGui ui;
    ui.frame([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        // The loop runs from -1 to kIconCount inclusive, so one index just outside the range at
        // each end is checked to draw nothing. Drawing is detected by growth of the vertex buffer.
        for (int i = -1; i <= kIconCount; ++i) {
            const int before = dl->VtxBuffer.Size;
            draw_icon(dl, ImVec2(100, 100), 24.0f, i, IM_COL32_WHITE);
            const bool drew = dl->VtxBuffer.Size > before;
            EXPECT_EQ(drew, i >= 0 && i < kIconCount) << "icon " << i;
        }
    });
}

TEST(Buttons, DisabledIconButtonReportsNoClick) {
    HeadlessImGui ui;
    for (bool enabled : {true, false}) {
        int clicks = 0;
        auto body = [&] {
            // remember_item stores the button's centre for the click. A disabled button must
            // report no press, so clicks stays 0.
            if (icon_button("##b", ICON_PLUS, "Larger", false, 24.0f, enabled)) ++clicks;
            ui.remember_item();
        };
        ui.frame(body);
        ui.click(ui.last_item_centre, body);
        EXPECT_EQ(clicks, enabled ? 1 : 0);
    }
}

TEST(Controls, SegmentsTogglesHeadersAndTabs) {
    HeadlessImGui ui;
    const char* labels[] = {"Left", "Centre", "Right"};
    int selected = 0, changes = 0;
    bool on = false, open = true;
    int tab = 0;
    ImVec2 seg_min, seg_max, toggle_label, header, tab_rect_max;
    auto body = [&] {
        // With 300 pixels for three labels, a point 250 pixels in falls in the third segment.
        ImGui::SetNextItemWidth(300);
        // changes counts only the frames where the control reports a change, so clicking the
        // segment already selected adds nothing.
        if (segmented_control("align", &selected, labels, 3)) ++changes;
        seg_min = ImGui::GetItemRectMin(), seg_max = ImGui::GetItemRectMax();
        toggle_switch("Show grid", &on);
        // The point is 5 pixels inside the right end of the toggle item at mid-height, which lies
        // on its label rather than the switch.
        toggle_label = ImVec2(ImGui::GetItemRectMax().x - 5,
                              (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        // The header's point is taken from the cursor before section_header draws: 40 pixels right
        // and 13 down, inside the header row.
        header = ImVec2(ImGui::GetCursorScreenPos().x + 40, ImGui::GetCursorScreenPos().y + 13);
        open = section_header("Canvas view", true);
        const char* tabs[] = {"Design", "Animate"};
        tab_bar("tabs", tabs, 2, &tab);
        tab_rect_max = ImGui::GetItemRectMax();
    };
    ui.frame(body);
    const float mid_y = (seg_min.y + seg_max.y) / 2;
    ui.click(ImVec2(seg_min.x + 250, mid_y), body); // third segment
    EXPECT_EQ(selected, 2);
    ui.click(ImVec2(seg_min.x + 250, mid_y), body); // already selected: no change
    EXPECT_EQ(changes, 1);

    ui.click(toggle_label, body); // the label flips it too
    EXPECT_TRUE(on);

    EXPECT_TRUE(open);
    ui.click(header, body);
    EXPECT_FALSE(open);
    ui.frame(body);
    EXPECT_FALSE(open); // remembered in the window's storage

    // The point is near the bottom-right corner of the tab bar's item rect, which lies on the last
    // tab.
    ui.click(ImVec2(tab_rect_max.x - 5, tab_rect_max.y - 10), body); // the last tab
    EXPECT_EQ(tab, 1);
}

TEST(Stepper, ButtonsStopAtLimitsAndSliderRangeGrows) {
    HeadlessImGui ui;
    float value = 0.0f;
    bool changed = false;
    ImVec2 start, plus_min;
    auto body = [&] {
        start = ImGui::GetCursorScreenPos();
        // The arguments are the minimum 0, the slider's own maximum 20, and the hard maximum 50;
        // "No outline" is presumably the text shown at the minimum. changed is ORed with its old
        // value so it stays true once any frame reports a change.
        changed =
                stepper("outline", &value, 0.0f, 20.0f, 50.0f, "%.0f px", "No outline") || changed;
        plus_min = ImGui::GetItemRectMin(); // the last of its three items is the plus button
    };
    ui.frame(body);
    const float fh = ImGui::GetFrameHeight();
    const ImVec2 minus(start.x + fh / 2, start.y + fh / 2),
            plus(plus_min.x + fh / 2, plus_min.y + fh / 2);
    // The slider runs from just past the minus button, one frame height plus a 4-pixel gap, to 4
    // pixels before the plus button.
    const ImVec2 slider_min(start.x + fh + 4, minus.y), slider_max(plus_min.x - 4, minus.y);

    ui.click(minus, body); // at the minimum: minus is disabled
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FALSE(changed);

    ui.modifiers(false, true); // Shift: by 10
    // Seven Shift clicks of 10 would reach 70, but the value stops at the hard maximum of 50.
    for (int i = 0; i < 7; ++i) ui.click(plus, body);
    ui.modifiers(false, false);
    EXPECT_FLOAT_EQ(value, 50.0f); // stops at the hard maximum
    EXPECT_TRUE(changed);

    // The slider now spans 0..50 (the value is above its own maximum of 20): its middle is 25.
    ui.click(ImVec2((slider_min.x + slider_max.x) / 2, slider_min.y), body);
    EXPECT_NEAR(value, 25.0f, 0.5f);
    // The drag ends 40 pixels left of the slider's start, past its left end, so the value clamps
    // to the minimum 0.
    ui.drag(ImVec2(slider_min.x + 20, slider_min.y), ImVec2(slider_min.x - 40, slider_min.y), 4,
            body);
    EXPECT_FLOAT_EQ(value, 0.0f);
}

TEST(Drag, LabelledDragClampsTypedValues) {
    HeadlessImGui ui;
    float w = 100.0f;
    auto body = [&] {
        // The arguments are speed 1, range 1..400 and width 120. A Ctrl+click turns the drag into
        // a text field.
        labelled_drag("##w", "W", &w, 1.0f, 1.0f, 400.0f, "%.0f", 120.0f);
        ui.remember_item();
    };
    ui.frame(body);
    ui.modifiers(true, false); // Ctrl+click: type the value
    ui.click(ui.last_item_centre, body);
    ui.modifiers(false, false);
    ui.type_text("5000"); // the typed field starts with its text selected
    ui.frame(body);
    // Enter commits the typed 5000, which is clamped to the maximum of 400.
    ui.press_key(ImGuiKey_Enter, body);
    ui.frame(body);
    EXPECT_FLOAT_EQ(w, 400.0f);
}

// Each test gets a fresh 1920 x 1080 title holding one rectangle; index is that object's position
// in the document.
class WidgetUndo : public ::testing::Test {
protected:
    EditorState s;
    HeadlessImGui ui;
    int32_t index = -1;

    void SetUp() override {
        s.unattended = true;
        replace_document(s, tc_new_title(1920, 1080), "");
        index = tc_add_object(s.document, TC_KIND_RECT);
    }
};

TEST_F(WidgetUndo, EachSliderDragIsOneUndoStep) {
    auto body = [&] {
        ObjectRecord r;
        // Each frame re-reads the layer at the playhead, so the slider always starts from the
        // stored opacity.
        ASSERT_TRUE(read_layer_at_playhead(s, index, r));
        ImGui::SetNextItemWidth(400);
        const bool changed = value_slider("##opacity", &r.opacity, 0.0f, 1.0f, "%.2f");
        ui.remember_item();
        // A 60-frame drag gives one undo step, so checkpoint_on_edit records only at the start of
        // an edit; it runs before the commit so the checkpoint holds the old value. The second
        // drag of the same slider adds a second step, and undoing both brings opacity back to 1.0.
        checkpoint_on_edit(s, changed); // before the change is stored
        if (changed) commit_layer_edit(s, index, r);
    };
    ui.frame(body);
    const ImVec2 a = ui.last_item_min, b = ui.last_item_max;
    const float y = (a.y + b.y) / 2;
    ui.drag(ImVec2(a.x + 10, y), ImVec2(b.x - 10, y), 60, body); // 60 frames of changes
    ui.drag(ImVec2(b.x - 10, y), ImVec2(a.x + 50, y), 5, body);  // the same slider again
    ObjectRecord r;
    tc_get_object(s.document, index, &r);
    EXPECT_LT(r.opacity, 0.5f);
    EXPECT_EQ(undo_steps(s.document), 2);
    tc_get_object(s.document, index, &r);
    EXPECT_FLOAT_EQ(r.opacity, 1.0f);
}

TEST_F(WidgetUndo, ColourPickerTakesOneStepPerOpening) {
    Rgba colour{1, 1, 1, 1};
    ImVec2 button;
    bool popup_open = false;
    auto body = [&] {
        ImGui::SetNextItemWidth(200);
        edit_colour(s, "##fill", colour);
        button = ImVec2(ImGui::GetItemRectMin().x + 10, ImGui::GetItemRectMin().y + 5);
        ImGui::PushID("##fill");
        // The picker popup's id "##picker" lives under "##fill", so the same ID push is needed to
        // ask whether it is open.
        popup_open = ImGui::IsPopupOpen("##picker");
        ImGui::PopID();
    };
    ui.frame(body);
    ui.click(button, body);
    ASSERT_TRUE(popup_open);
    // The swatches sit below the 230-pixel picker; find them through the popup window.
    ImGuiWindow* popup = nullptr;
    ui.frame([&] {
        body();
        // The popup's window is the top of the open-popup stack, which holds it while the picker
        // is open.
        popup = GImGui->OpenPopupStack.empty() ? nullptr : GImGui->OpenPopupStack.back().Window;
    });
    ASSERT_NE(popup, nullptr);
    const ImVec2 bottom_left(popup->Pos.x + popup->WindowPadding.x,
                             popup->Pos.y + popup->Size.y - popup->WindowPadding.y);
    // The swatch positions are measured from the popup's bottom-left inside its padding, with
    // 28-pixel steps and a 12-pixel offset. Black is the second swatch one row up, and transparent
    // is the eighth on the bottom row.
    const ImVec2 black(bottom_left.x + 28 + 12, bottom_left.y - 28 - 12); // second of the first row
    const ImVec2 transparent(bottom_left.x + 7 * 28 + 12,
                             bottom_left.y - 12); // last of the second row
    ui.click(black, body);
    EXPECT_FLOAT_EQ(colour.r, 0.0f);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
    ui.click(transparent, body);
    EXPECT_FLOAT_EQ(colour.a, 0.0f);
    EXPECT_TRUE(popup_open);
    ui.click(ImVec2(1200, 780), body); // outside: the popup closes
    EXPECT_FALSE(popup_open);
    ui.click(button, body);
    ASSERT_TRUE(popup_open);
    ui.click(black, body);
    // Two swatch clicks in the first opening make one step, and the reopening and click make a
    // second.
    EXPECT_EQ(undo_steps(s.document), 2);
}

// Enter and keypad Enter press the default button, index 0, unless it is disabled, in which case
// the result is -1. Escape presses cancel, index 1. Each case builds its own headless context so
// popup state does not carry over.
TEST(Dialog, EnterAndEscapePressDefaultAndCancel) {
    struct Case {
        bool default_disabled;
        ImGuiKey key;
        int want;
    } cases[] = {{false, ImGuiKey_Enter, 0},
                 {false, ImGuiKey_KeypadEnter, 0},
                 {true, ImGuiKey_Enter, -1},
                 {false, ImGuiKey_Escape, 1}};
    for (const Case& c : cases) {
        HeadlessImGui ui;
        int pressed = -1;
        bool closed = false;
        auto body = [&] {
            // The modal is reopened whenever it is not open, so every frame draws it.
            if (!ImGui::IsPopupOpen("Save changes?")) ImGui::OpenPopup("Save changes?");
            if (modal_window("Save changes?", &closed, ImVec2(400, 300), 360.0f)) {
                ImGui::TextUnformatted("The title has unsaved changes.");
                DialogButton buttons[2];
                buttons[0].label = "Save";
                buttons[0].primary = true;
                buttons[0].disabled = c.default_disabled;
                buttons[1].label = "Cancel";
                const int p = dialog_footer(buttons, 2, 0, 1, "note");
                if (p >= 0) pressed = p;
                ImGui::EndPopup();
            }
        };
        // Three frames are drawn so the modal is open and drawn before the key press is sent.
        ui.frames(3, body);
        ui.press_key(c.key, body);
        EXPECT_EQ(pressed, c.want) << "key " << c.key << " disabled " << c.default_disabled;
    }
}

} // namespace
