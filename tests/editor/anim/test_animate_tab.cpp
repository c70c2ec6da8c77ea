// The Animate tab in a headless toolkit: an edit of one field reaches every selected layer and
// keeps their other fields, typewriter's own timing, the stagger button, the tile previews, and
// the Animation menu's quick presets.
#include "anim/animate_tab.h"

#include "headless_imgui.h"
#include "title_builder.h"

#include "anim/animate_internal.h"
#include "shell/commands.h"
#include "state/editor_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using hvtest::add_layer;

// Draws the Animate tab in a headless toolkit window 420 pixels wide and drives it with mouse and
// keyboard events against a fresh 1920 x 1080 title.
class AnimateTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        s.unattended = true;
        // A new empty title with no file path, set up before each test.
        replace_document(s, tc_new_title(1920, 1080), "");
    }
    std::function<void()> body() {
        return [this] { draw_animate_tab(s); };
    }
    // Returns the layer's id rather than its index; the tests look the layer up again by id with
    // tc_find_object.
    ObjectId add_box(AnimPreset in,
                     AnimPreset out = AnimPreset{TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.0f, 0.4f}) {
        const int32_t i =
                add_layer(s.document, TC_KIND_RECT, "Box", 0, 0, 100, 100, [&](ObjectRecord& r) {
                    r.in = in;
                    r.out = out;
                });
        ObjectRecord r{};
        tc_get_object(s.document, i, &r);
        return r.id;
    }
    ObjectRecord layer(ObjectId id) {
        ObjectRecord r{};
        tc_get_object(s.document, tc_find_object(s.document, id), &r);
        return r;
    }
    // The id of a widget of the In ("in") or Out ("out") preset editor.
    ImGuiID id_in(const char* phase, const char* id, int index = -1) {
        ImGuiID out = 0;
        ui.frame([&] {
            draw_animate_tab(s);
            ImGui::PushID(phase);
            if (index >= 0) ImGui::PushID(index);
            out = ImGui::GetID(id);
            if (index >= 0) ImGui::PopID();
            ImGui::PopID();
        });
        return out;
    }
    // Where the item is: the mouse goes down a column at x until the item is hovered.
    std::optional<ImVec2> find(ImGuiID id, float x) {
        // Moves the mouse down the column at x in 3-pixel steps from y = 2, drawing one frame per
        // step, until the toolkit reports the item as hovered; an item it never finds gives
        // nullopt.
        for (float y = 2.0f; y < ui.io().DisplaySize.y; y += 3.0f) {
            ui.mouse_move(ImVec2(x, y));
            ui.frame(body());
            if (ui.context()->HoveredId == id) return ImVec2(x, y);
        }
        return std::nullopt;
    }
    // Presses a button (or tile) through the toolkit's activation, as the keyboard would.
    void activate(ImGuiID id) {
        ui.frame([&] {
            draw_animate_tab(s);
            ImGui::ActivateItemByID(id);
        });
        ui.frames(2, body());
    }

    // A display 420 pixels wide and 1000 pixels tall.
    HeadlessImGui ui{ImVec2(420, 1000)}; // about an Inspector's width
    EditorState s;
};

TEST_F(AnimateTabTest, ChangingTheDurationOfSeveralLayersKeepsTheirEffects) {
    const ObjectId a = add_box({TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.1f, 0.5f});
    const ObjectId b = add_box({TC_EFFECT_WIPE, TC_FROM_TOP, TC_EASE_SMOOTH, 0.3f, 0.6f});
    const ObjectId c = add_box({TC_EFFECT_FADE, TC_FROM_RIGHT, TC_EASE_LINEAR, 0.0f, 0.7f});
    s.selection = {a, b, c};
    // The duration field is searched for in the column at x 300.
    const std::optional<ImVec2> dur = find(id_in("in", "##dur"), 300.0f);
    ASSERT_TRUE(dur.has_value());
    // A 30-pixel drag to the right over 3 frames is one edit.
    ui.drag(*dur, ImVec2(dur->x + 30.0f, dur->y), 3, body());
    const float d = layer(a).in.duration;
    EXPECT_GT(d, 0.5f);
    for (ObjectId id : {a, b, c})
        EXPECT_FLOAT_EQ(layer(id).in.duration, d) << "every selected layer takes it";
    EXPECT_EQ(layer(b).in.effect, TC_EFFECT_WIPE);
    EXPECT_EQ(layer(b).in.from, TC_FROM_TOP);
    EXPECT_FLOAT_EQ(layer(b).in.delay, 0.3f);
    EXPECT_EQ(layer(c).in.ease, TC_EASE_LINEAR);
    EXPECT_EQ(layer(c).in.effect, TC_EFFECT_FADE);
    // A single undo puts all three layers back: b's duration returns to 0.6 and no undo step is
    // left.
    undo(s);
    EXPECT_FLOAT_EQ(layer(b).in.duration, 0.6f);
    EXPECT_FALSE(can_undo(s)) << "one drag, one undo step";
}

// A double-click on Start after types the value: the clicks do not set it where they land.
TEST_F(AnimateTabTest, DoubleClickOnStartAfterTypesTheValue) {
    const ObjectId a = add_box({TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.3f, 0.5f});
    s.selection = {a};
    const std::optional<ImVec2> delay = find(id_in("in", "##delay"), 300.0f);
    ASSERT_TRUE(delay.has_value());
    // Two press-and-release pairs in a row make a double-click at the position find returned.
    for (int click = 0; click < 2; ++click) {
        ui.mouse_button(0, true);
        ui.frame(body());
        ui.mouse_button(0, false);
        ui.frame(body());
    }
    EXPECT_FLOAT_EQ(layer(a).in.delay, 0.3f) << "no jump to the click position";
    ASSERT_TRUE(ui.io().WantTextInput) << "the field takes the typed value";
    ui.type_text("1.25"); // replaces the whole value, selected when typing starts
    ui.frame(body());
    ui.press_key(ImGuiKey_Enter, body());
    EXPECT_FLOAT_EQ(layer(a).in.delay, 1.25f);
    EXPECT_FLOAT_EQ(layer(a).in.duration, 0.5f);
}

TEST_F(AnimateTabTest, TypewriterTakesASteadyPaceAndTime) {
    const ObjectId a = add_box({TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.0f, 0.5f});
    s.selection = {a};
    // The Out editor's tile whose index is TC_EFFECT_TYPEWRITER.
    activate(id_in("out", "##tile", TC_EFFECT_TYPEWRITER));
    const ObjectRecord r = layer(a);
    EXPECT_EQ(r.out.effect, TC_EFFECT_TYPEWRITER);
    EXPECT_EQ(r.out.ease, TC_EASE_LINEAR);
    EXPECT_FLOAT_EQ(r.out.duration, 0.8f);
    EXPECT_EQ(r.in.effect, TC_EFFECT_FADE) << "the In stays";
    EXPECT_TRUE(can_undo(s));
}

TEST_F(AnimateTabTest, StaggerButtonSpreadsTheDelaysFromTheBottomUp) {
    std::vector<ObjectId> ids; // bottom first
    for (int i = 0; i < 4; ++i)
        ids.push_back(add_box({TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.2f, 0.5f},
                              {TC_EFFECT_FADE, 0, TC_EASE_OUT, 0.1f, 0.4f}));
    // The selection is listed out of order, but the delays follow the layer order from the bottom.
    // The In delays grow by the 0.1 gap from 0.2. The Out delays shrink by 0.05 to 0.1 on the top
    // layer.
    s.selection = {ids[2], ids[0], ids[3], ids[1]};
    s.animate.stagger_gap = 0.1f;
    ImGuiID button = 0;
    ui.frame([&] {
        draw_animate_tab(s);
        button = ImGui::GetID("Stagger the selected layers");
    });
    activate(button);
    const float in[] = {0.2f, 0.3f, 0.4f, 0.5f}, out[] = {0.25f, 0.2f, 0.15f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(layer(ids[i]).in.delay, in[i], 1e-5f) << i;
        EXPECT_NEAR(layer(ids[i]).out.delay, out[i], 1e-5f) << i;
    }
}

TEST(TilePreview, TypewriterOnABoxWipesFromTheLeft) {
    const AnimPreset typewriter{TC_EFFECT_TYPEWRITER, TC_FROM_TOP, TC_EASE_SMOOTH, 0.0f, 0.5f};
    ObjectRecord r{};
    AnimSample box{}, text{};
    // Samples the preset as a box (false) and, below, as text (true), at 0.375 s in a 100 x 28
    // tile.
    tile_sample(typewriter, false, false, 100.0f, 28.0f, 0.375f, r, box); // halfway through 0.75 s
    EXPECT_EQ(r.kind, TC_KIND_RECT);
    EXPECT_FLOAT_EQ(box.clipLeft, 0.0f);
    EXPECT_GT(box.clipRight, 0.2f);
    EXPECT_LT(box.clipRight, 0.9f);
    EXPECT_FLOAT_EQ(box.clipBottom, 1.0f) << "from the left, whatever the stored direction";
    tile_sample(typewriter, false, true, 100.0f, 28.0f, 0.375f, r, text);
    EXPECT_EQ(r.kind, TC_KIND_TEXT);
    EXPECT_NEAR(text.reveal, 0.5f, 1e-5f) << "letters appear at a steady pace";
    // A clock of 3.2 gives an In time of 0.2 and an Out time of 0; at 4.4 the Out is at 1.4 - 0.35
    // = 1.05.
    EXPECT_FLOAT_EQ(tile_preview_time(3.2, false), 0.2f);
    EXPECT_FLOAT_EQ(tile_preview_time(3.2, true), 0.0f) << "the Out starts 0.35 s later";
    EXPECT_NEAR(tile_preview_time(4.4, true), 1.4f - 0.35f, 1e-5f);
}

// Every effect's name keeps 4 pixels from its tile's border, at the face's own size when it fits
// ("Typewriter" in five tiles across a narrow Inspector did not).
TEST(TileNames, KeepClearOfTheTileBorder) {
    HeadlessImGui ui;
    ui.frame([] {
        const float own = ImGui::GetFontSize();
        for (uint32_t e = 0; e < TC_EFFECT_COUNT; ++e) {
            const char* name = tc_effect_name(e);
            const float natural = ImGui::CalcTextSize(name).x;
            // Tiles narrower than, exactly as wide as, and wider than the name plus its 4-pixel
            // margin on each side.
            for (float width : {40.0f, 56.0f, 64.0f, natural + 8.0f, 200.0f}) {
                const float size = tile_name_size(name, width);
                // The name is measured again at the size tile_name_size chose, so the check holds
                // for the drawn text.
                const float drawn = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, name).x;
                EXPECT_LE(drawn, width - 8.0f) << name << " in " << width;
                EXPECT_GT(size, 0.0f);
                if (natural + 8.0f <= width) {
                    EXPECT_EQ(size, own) << name << " in " << width;
                }
            }
        }
    });
}

TEST(AnimationMenu, QuickPresetsActOnTheSelectionOrOnEveryLayer) {
    EditorState s;
    s.unattended = true;
    replace_document(s, tc_new_title(1920, 1080), "");
    // Three box layers. Selecting the one at index 1 makes the preset act on 1 layer, and after
    // clear_selection it acts on all 3.
    for (int i = 0; i < 3; ++i) tc_add_object(s.document, TC_KIND_RECT);
    select_layer_at(s, 1);
    run_command(s, *find_command("preset_wipe"));
    EXPECT_EQ(s.status_text, "Applied \"Wipe\" to 1 layer. Press P to preview.");
    clear_selection(s);
    run_command(s, *find_command("preset_fade"));
    EXPECT_EQ(s.status_text, "Applied \"Fade\" to 3 layers. Press P to preview.");
}

} // namespace
