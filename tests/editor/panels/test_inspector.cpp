// The Inspector driven like a user: typed values, linked proportions, keys at the playhead, the
// long-text guard, Solid to Gradient, the picture's size buttons, the effect rows, the keyframe
// stopwatch, the multi-selection form and the tab requests. Each edit is one undo step.
#include "panel_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "state/key_ops.h"
#include "codecs.h"
#include "document.h" // to give a layer a text longer than a record holds
#include "panels/inspector.h"
#include "shell/panel_table.h"
#include "ui/widgets.h"

namespace {

using hvtest::item_id;
using hvtest::locate_item;
namespace fs = std::filesystem;

class Inspector : public hvtest::PanelTest {
protected:
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(440, 990));
        draw_panel(s, *find_panel("Inspector"));
    };

    ImGuiWindow* window() { return ImGui::FindWindowByName("Inspector"); }
    // Where a widget of the Inspector is, after one frame of the current state.
    ImVec2 at(std::initializer_list<const char*> path) {
        ui.raw_frame(body);
        return locate_item(ui, body, item_id(window(), path));
    }
    ImVec2 at(ImGuiID id) {
        ui.raw_frame(body);
        return locate_item(ui, body, id);
    }
    // Segment i of a segmented control id inside the scope of a colour field editor.
    ImGuiID segment(const char* scope, const char* control, int i) {
        const ImGuiID c = ImGui::GetIDWithSeed(control, nullptr,
                                               ImGui::GetIDWithSeed(scope, nullptr, window()->ID));
        return ImGui::GetIDWithSeed("##seg", nullptr, ImGui::GetIDWithSeed(i, c));
    }
    int32_t select_new(int32_t kind, const char* name,
                       const std::function<void(ObjectRecord&)>& fill) {
        const int32_t id = add(kind, name, fill);
        select_layer(s, id, false);
        ui.raw_frame(body);
        return id;
    }
    void open_section(const char* label) { click(at({label}), body); }
};

TEST_F(Inspector, LinkedWidthKeepsTheProportionsWhileTyped) {
    const int32_t id =
            select_new(TC_KIND_RECT, "Box", [](ObjectRecord& r) { r.w = 200, r.h = 100; });
    click(at({"##link"}), body);
    ASSERT_TRUE(s.inspector.linked_proportions);
    modifiers(true, false, body);
    click(at({"##w"}), body);
    modifiers(false, false, body);
    for (const char* c : {"3", "0", "0"}) { // one key at a time: every step is stored
        ui.type_text(c);
        ui.raw_frame(body);
    }
    press(ImGuiKey_Enter, body);
    EXPECT_FLOAT_EQ(layer(id).w, 300.0f);
    EXPECT_FLOAT_EQ(layer(id).h, 150.0f);
    EXPECT_EQ(undo_all(), 1);
    EXPECT_FLOAT_EQ(layer(id).w, 200.0f);
    EXPECT_FLOAT_EQ(layer(id).h, 100.0f);
}

TEST_F(Inspector, DraggingXIsOneStepAndUndoRestoresTheExactValue) {
    const int32_t id = select_new(TC_KIND_RECT, "Box", [](ObjectRecord& r) { r.x = 123.25f; });
    const ImVec2 x = at({"##x"});
    drag(x, ImVec2(x.x + 90, x.y), 30, body);
    EXPECT_GT(layer(id).x, 150.0f);
    EXPECT_EQ(undo_all(), 1);
    EXPECT_EQ(layer(id).x, 123.25f);
}

TEST_F(Inspector, TypingXBetweenTwoPositionKeysAddsAKeyAtThePlayhead) {
    const int32_t id = select_new(TC_KIND_RECT, "Box", [](ObjectRecord& r) {
        r.x = 100, r.y = 50;
        upsert_key(r.keys[TC_KEY_POSITION], 0.0f, 100, 50);
        upsert_key(r.keys[TC_KEY_POSITION], 2.0f, 500, 50);
    });
    set_playhead(s, 1.0f);
    type_into(at({"##x"}), "700", body);
    const ObjectRecord r = layer(id);
    ASSERT_EQ(r.keys[TC_KEY_POSITION].count, 3);
    EXPECT_FLOAT_EQ(r.keys[TC_KEY_POSITION].keys[1].time, 1.0f);
    EXPECT_FLOAT_EQ(r.keys[TC_KEY_POSITION].keys[1].x, 700.0f);
    EXPECT_FLOAT_EQ(r.keys[TC_KEY_POSITION].keys[0].x, 100.0f); // the animation is not moved
    EXPECT_FLOAT_EQ(r.keys[TC_KEY_POSITION].keys[2].x, 500.0f);
    EXPECT_FLOAT_EQ(r.x, 100.0f);
}

TEST_F(Inspector, TextLongerThanTheBoxIsReadOnlyAndSavedWhole) {
    const int32_t id = add(TC_KIND_TEXT, "Crawl");
    tc::content_of(*s.document).objects[0].text = std::string(5000, 'x');
    select_layer(s, id, false);
    click(at({"##text"}), body);
    ui.type_text("abc");
    ui.raw_frame(body);
    EXPECT_EQ(tc_object_text_length(s.document, 0), 5000);
    type_into(at({"##fs"}), "80", body); // another edit stores the record
    EXPECT_FLOAT_EQ(layer(id).fontSize, 80.0f);
    const fs::path file = fs::temp_directory_path() /
                          ("hv_inspector_long_" + std::to_string(::getpid()) + ".hvnt");
    ASSERT_EQ(tc_save_copy(s.document, file.c_str()), 0) << tc_last_error();
    TitleDocument* back = tc_open_title(file.c_str());
    fs::remove(file);
    ASSERT_NE(back, nullptr) << tc_last_error();
    EXPECT_EQ(tc_object_text_length(back, 0), 5000);
    tc_free_title(back);
}

// Autofit's size is shown under Size once it differs from the layer's own, as a warning when
// the text became too small to read (a 419-character name drawn 2 pixels high).
TEST(InspectorRules, FittedSizeNoteShowsTheShrunkSizeAndWarnsWhenTiny) {
    struct Case {
        float size, fitted;
        const char* note;
        bool warning;
    };
    for (const Case& c :
         {Case{30, 30, "", false}, Case{30, 29.995f, "", false}, Case{30, 0, "", false},
          Case{30, 18, "Shrunk to 18.0 px to fit the box.", false},
          Case{30, 2.04f,
               "Shrunk to 2.0 px to fit the box, too small to read. Make the box larger or the text shorter.",
               true}}) {
        bool warning = !c.warning;
        EXPECT_EQ(fitted_size_note(c.size, c.fitted, warning), c.note) << c.fitted;
        EXPECT_EQ(warning, c.warning) << c.fitted;
    }
}

TEST_F(Inspector, SolidToGradientGivesADarkerEndAtNinetyDegrees) {
    const int32_t id = select_new(TC_KIND_RECT, "Box", [](ObjectRecord& r) {
        r.fill = Rgba{1.0f, 0.5f, 0.25f, 0.8f};
        r.fillGradient = Gradient{};
    });
    click(at(segment("fill", "mode", 1)), body);
    const Gradient g = layer(id).fillGradient;
    EXPECT_EQ(g.enabled, 1);
    EXPECT_FLOAT_EQ(g.to.r, 0.4f);
    EXPECT_FLOAT_EQ(g.to.g, 0.2f);
    EXPECT_FLOAT_EQ(g.to.b, 0.1f);
    EXPECT_FLOAT_EQ(g.to.a, 0.8f);
    EXPECT_FLOAT_EQ(g.angle, 90.0f);
    EXPECT_EQ(undo_all(), 1);
    EXPECT_EQ(layer(id).fillGradient.enabled, 0);
}

TEST(InspectorRules, GradientKeepsAnEndColourItAlreadyHas) {
    Gradient g{0, {0.1f, 0.2f, 0.3f, 1.0f}, 45.0f};
    switch_gradient_on(Rgba{1, 1, 1, 0}, g);
    EXPECT_EQ(g.enabled, 1);
    EXPECT_FLOAT_EQ(g.to.r, 0.1f);
    EXPECT_FLOAT_EQ(g.angle, 45.0f);
    Gradient fresh{};
    switch_gradient_on(Rgba{1, 1, 1, 0}, fresh); // a transparent start gives an opaque end
    EXPECT_FLOAT_EQ(fresh.to.a, 1.0f);
}

TEST_F(Inspector, PictureOriginalSizeAndFitToCanvas) {
    hv_register_codecs();
    const fs::path png = fs::temp_directory_path() /
                         ("hv_inspector_wide_" + std::to_string(::getpid()) + ".png");
    const std::vector<uint8_t> pixels(4000u * 1000u * 4u, 0x80);
    ASSERT_EQ(tc_write_png(png.c_str(), 4000, 1000, pixels.data()), 0) << tc_last_error();
    const int32_t index = tc_import_image(s.document, png.c_str());
    fs::remove(png);
    ASSERT_GE(index, 0) << tc_last_error();
    const int32_t id = layer_at(index);
    select_layer(s, id, false);
    click(at({"Original size"}), body);
    EXPECT_FLOAT_EQ(layer(id).w, 4000.0f);
    EXPECT_FLOAT_EQ(layer(id).h, 1000.0f);
    click(at({"Fit to canvas"}), body);
    const ObjectRecord r = layer(id);
    EXPECT_FLOAT_EQ(r.x, 0.0f);
    EXPECT_FLOAT_EQ(r.y, 300.0f);
    EXPECT_FLOAT_EQ(r.w, 1920.0f);
    EXPECT_FLOAT_EQ(r.h, 480.0f);
    EXPECT_EQ(undo_all(), 2);
}

TEST_F(Inspector, ReflectionRowsShowOnlyWhileThereIsAReflection) {
    const int32_t id = select_new(TC_KIND_ELLIPSE, "Dot", [](ObjectRecord& r) { r.reflect = 0; });
    open_section("Skew & effects");
    EXPECT_EQ(at({"##rsize"}).x, -1.0f);
    EXPECT_GE(at({"##feather"}).x, 0.0f);
    type_into(at({"##refl"}), "50", body);
    EXPECT_FLOAT_EQ(layer(id).reflect, 0.5f);
    EXPECT_GE(at({"##rsize"}).x, 0.0f);
    EXPECT_GE(at({"##rgap"}).x, 0.0f);
}

TEST_F(Inspector, EffectRowsFollowTheKind) {
    select_new(TC_KIND_TEXT, "Name", [](ObjectRecord&) {});
    open_section("Skew & effects");
    EXPECT_GE(at({"##skx"}).x, 0.0f);
    EXPECT_EQ(at({"##sblur"}).x, -1.0f); // text shadows are sharp: no blur row
    EXPECT_EQ(at({"##feather"}).x, -1.0f);
    EXPECT_GE(at({"##fs"}).x, 0.0f);
    EXPECT_EQ(at({"Fill & border"}).x, -1.0f);
}

TEST_F(Inspector, StopwatchSwitchesToKeysAndBackAndTheKeyButtonAddsOne) {
    const int32_t id = select_new(TC_KIND_RECT, "Box", [](ObjectRecord& r) { r.x = 40; });
    const ImGuiID sw = item_id(window(), {"kpos", "##sw"}),
                  key = item_id(window(), {"kpos", "##key"});
    EXPECT_EQ(at(key).x, -1.0f); // no keys: no key button
    click(at(sw), body);
    EXPECT_EQ(layer(id).keys[TC_KEY_POSITION].count, 1);
    EXPECT_EQ(s.timeline.expanded_layers, std::vector<int32_t>{id});
    set_playhead(s, 1.0f);
    click(at(key), body);
    EXPECT_EQ(layer(id).keys[TC_KEY_POSITION].count, 2);
    click(at(key), body); // now on a key: removes it
    EXPECT_EQ(layer(id).keys[TC_KEY_POSITION].count, 1);
    click(at(sw), body);
    EXPECT_EQ(layer(id).keys[TC_KEY_POSITION].count, 0);
    EXPECT_FLOAT_EQ(layer(id).x, 40.0f);
    EXPECT_EQ(undo_all(), 4);
}

TEST_F(Inspector, AFullTrackRefusesTheKeyButStillStopsAnimating) {
    const int32_t id = select_new(TC_KIND_RECT, "Box", [](ObjectRecord& r) {
        for (int i = 0; i < TC_MAX_KEYS; ++i)
            upsert_key(r.keys[TC_KEY_OPACITY], 0.1f * static_cast<float>(i), 1.0f, 0.0f);
    });
    set_playhead(s, 20.0f);
    click(at({"kop", "##key"}), body);
    EXPECT_EQ(layer(id).keys[TC_KEY_OPACITY].count, TC_MAX_KEYS);
    EXPECT_TRUE(s.key_refused);
    EXPECT_FALSE(can_undo(s)); // nothing changed, no empty step
    click(at({"kop", "##sw"}), body);
    EXPECT_EQ(layer(id).keys[TC_KEY_OPACITY].count, 0);
}

TEST_F(Inspector, SeveralLayersShowOnlyArrangeAndAlignToEachOther) {
    const int32_t a = add(TC_KIND_RECT, "A", [](ObjectRecord& r) { r.x = 100, r.w = 50; });
    const int32_t b = add(TC_KIND_RECT, "B", [](ObjectRecord& r) { r.x = 300, r.w = 50; });
    select_layer(s, a, false);
    select_layer(s, b, true);
    EXPECT_EQ(at({"##x"}).x, -1.0f);
    click(at(item_id(window(), 0, {"##align"})), body); // Align left
    EXPECT_FLOAT_EQ(layer(a).x, 100.0f);
    EXPECT_FLOAT_EQ(layer(b).x, 100.0f);
}

// Esc in the Text box puts the text back and takes back the typing's step: the title is clean
// again when it was, and neither Undo nor Redo brings the cancelled typing back.
TEST_F(Inspector, EscInTheTextBoxLeavesNoChangeAndNoStep) {
    const int32_t id = select_new(TC_KIND_TEXT, "Guest", [](ObjectRecord& r) {
        std::snprintf(r.text, sizeof r.text, "Anna");
    });
    tc::clear_dirty(*s.document); // as opened
    click(at({"##text"}), body);
    press(ImGuiKey_End, body);
    ui.type_text(" Berg");
    ui.raw_frame(body);
    ASSERT_STREQ(layer(id).text, "Anna Berg");
    ASSERT_TRUE(is_dirty(s));
    press(ImGuiKey_Escape, body);
    EXPECT_STREQ(layer(id).text, "Anna");
    EXPECT_FALSE(is_dirty(s));
    EXPECT_FALSE(can_undo(s));
    EXPECT_FALSE(can_redo(s));

    // Typing that was kept stays one step; a cancelled second edit adds none.
    click(at({"##text"}), body);
    press(ImGuiKey_End, body);
    ui.type_text("!");
    ui.raw_frame(body);
    click(at({"##name"}), body); // leaves the text box: the edit is kept
    click(at({"##text"}), body);
    ui.type_text("?");
    ui.raw_frame(body);
    press(ImGuiKey_Escape, body);
    EXPECT_STREQ(layer(id).text, "Anna!");
    EXPECT_EQ(undo_all(), 1);
    EXPECT_STREQ(layer(id).text, "Anna");
    EXPECT_FALSE(is_dirty(s));
}

// An empty name is refused, as in Layers: the layer keeps its name while the field is empty.
TEST_F(Inspector, AnEmptyNameIsRefused) {
    const int32_t id = select_new(TC_KIND_TEXT, "Guest", [](ObjectRecord&) {});
    click(at({"##name"}), body);
    press(ImGuiKey_End, body);
    for (int i = 0; i < 4; ++i) press(ImGuiKey_Backspace, body);
    EXPECT_STREQ(layer(id).name, "G") << "typing is stored as it goes";
    press(ImGuiKey_Backspace, body);
    EXPECT_STREQ(layer(id).name, "G") << "refused while the field is empty";
    press(ImGuiKey_Enter, body);
    ui.raw_frame(body);
    EXPECT_STREQ(layer(id).name, "G");
}

TEST_F(Inspector, TabRequestsAndADeletedFirstLayer) {
    const int32_t id = select_new(TC_KIND_RECT, "Box", [](ObjectRecord&) {});
    s.inspector.request_animate_tab = true;
    ui.raw_frame(body);
    EXPECT_EQ(s.inspector.tab, 1);
    EXPECT_FALSE(s.inspector.request_animate_tab);
    s.inspector.request_design_tab = true;
    ui.raw_frame(body);
    EXPECT_EQ(s.inspector.tab, 0);
    tc_delete_object(s.document, tc_find_object(s.document, id));
    ui.raw_frame(body);
    EXPECT_TRUE(s.selection.empty());
}

} // namespace
