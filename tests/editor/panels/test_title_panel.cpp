// The Title panel (size, one animation for all layers) and the New Title dialog with its starters,
// placed on pictures of other sizes.
#include "panel_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include "anim/quick_presets.h"
#include "panels/inspector.h"
#include "panels/new_title_dialog.h"
#include "panels/starters.h"
#include "panels/title_panel.h"
#include "shell/panel_table.h"

namespace {

using hvtest::item_id;
using hvtest::locate_item;

// [SECTION] Starters

struct Placed {
    // A copy of one placed layer's name and geometry; corner is its corner radius.
    std::string name;
    float x, y, w, h, corner;
};

// Builds a temporary title of the given size, lets the starter add its layers, and copies each
// object out in index order. The name is copied into a std::string before the document is freed,
// so the result does not depend on it.
std::vector<Placed> starter_layers(int32_t starter_index, uint32_t w, uint32_t h) {
    TitleDocument* doc = tc_new_title(w, h);
    add_starter_layers(doc, starter_index, w, h);
    std::vector<Placed> out;
    TitleInfo info{};
    tc_title_info(doc, &info);
    for (uint32_t i = 0; i < info.objectCount; ++i) {
        ObjectRecord r{};
        tc_get_object(doc, static_cast<int32_t>(i), &r);
        out.push_back({r.name, r.x, r.y, r.w, r.h, r.cornerRadius});
    }
    tc_free_title(doc);
    return out;
}

// Returns the first layer with that name, or nullptr. The pointer points into the vector and is
// only valid while that vector lives.
const Placed* find(const std::vector<Placed>& layers, const char* name) {
    for (const Placed& p : layers)
        if (p.name == name) return &p;
    return nullptr;
}

// Expected values are a base measure times a scale. For example, Band on 1280 x 720 uses 2/3: y =
// 720 - 210 x 2/3 = 580 and h = 110 x 2/3 ≈ 73.33. On 3840 x 2160 it uses 2: y = 2160 - 420 = 1740
// and h = 220. It stays full width and on the bottom edge.
TEST(Starters, PlacedOnOtherPictureSizes) {
    struct Case {
        int32_t starter;
        uint32_t w, h;
        const char* layer;
        Placed want;
    } cases[] = {
            {1, 1280, 720, "Bar", {"", 113.333f, 546.667f, 600.0f, 61.333f, 2.667f}},
            {3, 3840, 2160, "BugBox", {"", 3100.0f, 140.0f, 400.0f, 120.0f, 60.0f}},
            {4, 1080, 1920, "Background", {"", 0.0f, 0.0f, 1080.0f, 1920.0f, 0.0f}},
            {4, 1080, 1920, "Title", {"", 144.0f, 960.0f - 160.0f * 0.9f, 792.0f, 135.0f, 0.0f}},
            {4, 1080, 1920, "Line", {"", 468.0f, 960.0f + 8.0f * 0.9f, 144.0f, 5.4f, 2.7f}},
            {2,
             1280,
             720,
             "Band",
             {"", 0.0f, 720.0f - 210.0f * 2.0f / 3.0f, 1280.0f, 110.0f * 2.0f / 3.0f, 0.0f}},
            {2, 3840, 2160, "Band", {"", 0.0f, 2160.0f - 420.0f, 3840.0f, 220.0f, 0.0f}},
            {2,
             1000,
             4000,
             "Band",
             {"", 0.0f, 4000.0f - 210.0f * 1000.0f / 1200.0f, 1000.0f, 110.0f * 1000.0f / 1200.0f,
              0.0f}},
    };
    for (const Case& c : cases) {
        // Each case builds and frees its own title, so the cases do not share state. ASSERT_NE
        // stops at a missing layer before p is dereferenced.
        const std::vector<Placed> layers = starter_layers(c.starter, c.w, c.h);
        const Placed* p = find(layers, c.layer);
        ASSERT_NE(p, nullptr) << c.layer;
        EXPECT_NEAR(p->x, c.want.x, 0.01f) << c.layer << " on " << c.w << " x " << c.h;
        EXPECT_NEAR(p->y, c.want.y, 0.01f) << c.layer << " on " << c.w << " x " << c.h;
        EXPECT_NEAR(p->w, c.want.w, 0.01f) << c.layer << " on " << c.w << " x " << c.h;
        EXPECT_NEAR(p->h, c.want.h, 0.01f) << c.layer << " on " << c.w << " x " << c.h;
        EXPECT_NEAR(p->corner, c.want.corner, 0.01f) << c.layer << " on " << c.w << " x " << c.h;
    }
}

// Every layer gets its starter's name, kind, In and Out presets, and text layers their look.
TEST(Starters, LayersCarryTheirTableValues) {
    // Each starter is placed at 1920 x 1080, where the table's x is expected unchanged. There must
    // be exactly as many objects as table layers, in table order.
    for (int32_t i = 0; i < kStarterCount; ++i) {
        const Starter& st = *starter(i);
        TitleDocument* doc = tc_new_title(1920, 1080);
        add_starter_layers(doc, i, 1920, 1080);
        TitleInfo info{};
        tc_title_info(doc, &info);
        ASSERT_EQ(info.objectCount, st.layers.size()) << st.name;
        for (size_t k = 0; k < st.layers.size(); ++k) {
            const StarterLayer& l = st.layers[k];
            ObjectRecord r{};
            tc_get_object(doc, static_cast<int32_t>(k), &r);
            EXPECT_STREQ(r.name, l.name);
            EXPECT_EQ(r.kind, l.kind) << l.name;
            // The In and Out presets are compared byte for byte as whole structs.
            EXPECT_EQ(std::memcmp(&r.in, &l.in, sizeof r.in), 0) << l.name << " In";
            EXPECT_EQ(std::memcmp(&r.out, &l.out, sizeof r.out), 0) << l.name << " Out";
            EXPECT_FLOAT_EQ(r.x, l.x) << l.name;
            // Non-text layers only have their fill's red channel checked, and then the loop moves
            // on. Text layers must also carry their text, size and horizontal alignment, with
            // vertical alignment 1, autofit on and wrap off whatever the table says.
            if (l.kind != TC_KIND_TEXT) {
                EXPECT_FLOAT_EQ(r.fill.r, l.colour.r) << l.name;
                continue;
            }
            EXPECT_STREQ(r.text, l.text);
            EXPECT_FLOAT_EQ(r.fontSize, l.font_size) << l.name;
            EXPECT_EQ(r.alignH, l.align_h) << l.name;
            EXPECT_EQ(r.alignV, 1) << l.name;
            EXPECT_EQ(r.autofit, 1) << l.name;
            EXPECT_EQ(r.wrap, 0) << l.name;
        }
        tc_free_title(doc);
    }
}

// [SECTION] Title panel

class TitlePanel : public hvtest::PanelTest {
protected:
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(440, 990));
        draw_panel(s, *find_panel("Inspector")); // nothing selected: the Title panel
    };
    ImGuiWindow* window() { return ImGui::FindWindowByName("Inspector"); }
    // A frame is drawn first so that the Inspector window and the item exist before item_id
    // resolves the path.
    ImVec2 at(std::initializer_list<const char*> path) {
        ui.raw_frame(body);
        return locate_item(ui, body, item_id(window(), path));
    }
};

TEST_F(TitlePanel, ApplySizeTakesTheTypedSizeInOneStep) {
    // The box starts at x = 500 so the test can show that resizing the title leaves layers where
    // they are.
    add(TC_KIND_RECT, "Box", [](ObjectRecord& r) { r.x = 500; });
    ui.raw_frame(body);
    click(at({"Apply size"}), body); // the pending size is the title's: disabled
    EXPECT_FALSE(can_undo(s));
    type_into(at({"##w"}), "1280", body);
    type_into(at({"##h"}), "720", body);
    // fit_requested is cleared first, so finding it true afterwards shows that Apply size asked
    // for a fit.
    s.view.fit_requested = false;
    click(at({"Apply size"}), body);
    TitleInfo info{};
    title_info(s, info);
    EXPECT_EQ(info.width, 1280u);
    EXPECT_EQ(info.height, 720u);
    EXPECT_TRUE(s.view.fit_requested);
    EXPECT_FLOAT_EQ(layer(layer_at(0)).x, 500.0f); // layers are not moved
    EXPECT_EQ(undo_all(), 1);
    // After the undo the title is 1920 again, and one frame copies the title's size back into the
    // pending width.
    ui.raw_frame(body); // the pending size follows the title back
    EXPECT_EQ(s.title_panel.pending_width, 1920);
}

// The button label has three forms: none for zero layers, singular for one, and the count for
// more.
TEST(TitlePanelText, ApplyButtonLabelFollowsTheLayerCount) {
    EXPECT_EQ(animate_all_label(0), "Apply (add layers first)");
    EXPECT_EQ(animate_all_label(1), "Apply to the layer");
    EXPECT_EQ(animate_all_label(5), "Apply to all 5 layers");
}

TEST_F(TitlePanel, AnimateAllAppliesTheChosenStyleAndPlaysIn) {
    const char* apply = "Apply (add layers first)";
    // With no layers the button is disabled, so the preview mode stays Off.
    click(at({apply}), body); // disabled without layers
    EXPECT_EQ(s.preview.mode, PreviewMode::Off);
    for (const char* n : {"A", "B", "C"}) add(TC_KIND_RECT, n);
    // "##qp" opens the list of quick styles. Picking "Pop" stores its list position, 6, in
    // quick_preset_index.
    click(at({"##qp"}), body);
    ImGuiWindow* list = open_popup();
    ASSERT_NE(list, nullptr);
    click(locate_item(ui, body, item_id(list, {"Pop"})), body);
    EXPECT_EQ(s.animate.quick_preset_index, 6);
    // The label now carries the count. One click sets Pop as the In effect of all three layers,
    // starts the In preview playing, and makes a single undo step.
    click(at({"Apply to all 3 layers"}), body);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(layer(layer_at(i)).in.effect, TC_EFFECT_POP) << i;
    EXPECT_EQ(s.preview.mode, PreviewMode::In);
    EXPECT_TRUE(s.preview.playing);
    EXPECT_EQ(undo_all(), 1);
}

// [SECTION] New Title dialog

class NewTitleDialog : public hvtest::PanelTest {
protected:
    // The fixture sets the flag that opens the dialog and draws it twice before any test looks for
    // its cards.
    std::function<void()> body = [this] { draw_new_title_dialog(s); };
    void SetUp() override {
        PanelTest::SetUp();
        s.dialogs.new_title = true;
        ui.raw_frame(body);
        ui.raw_frame(body);
    }
    ImGuiWindow* window() { return ImGui::FindWindowByName("New Title"); }
    // A size card's id is "##size" under the card index as a seed in the "New Title" window;
    // starter cards use "##starter" the same way.
    ImVec2 card(int index) {
        ui.raw_frame(body);
        return locate_item(ui, body, item_id(window(), index, {"##size"}));
    }
    ImVec2 starter_card(int index) {
        ui.raw_frame(body);
        return locate_item(ui, body, item_id(window(), index, {"##starter"}));
    }
    bool open() { return window() && window()->Active; } // drawn in the last frame
};

TEST_F(NewTitleDialog, CustomCardShowsItsFieldsAndIgnoresDoubleClicks) {
    const uint64_t serial = s.document_serial;
    ui.raw_frame(body);
    // The custom width field "##nw" is not drawn until the custom card, index 5, is chosen.
    EXPECT_EQ(locate_item(ui, body, item_id(window(), {"##nw"})).x, -1.0f);
    // A double-click on the custom card only selects it: the document serial is unchanged and the
    // dialog stays open with its fields shown.
    double_click(card(5), body);
    EXPECT_TRUE(open());
    EXPECT_EQ(s.document_serial, serial);
    EXPECT_EQ(s.new_title.size_card, 5);
    EXPECT_GE(locate_item(ui, body, item_id(window(), {"##nw"})).x, 0.0f);
}

// Starter 1 is chosen, then a double-click on card 2 creates a 1280 x 720 title with starter 1's
// five layers. It closes the dialog and clears the path, since the new title is unsaved.
TEST_F(NewTitleDialog, DoubleClickOnASizeCreatesWithTheChosenStarter) {
    click(starter_card(1), body);
    double_click(card(2), body); // HD 720
    ui.raw_frame(body);
    EXPECT_FALSE(open());
    TitleInfo info{};
    title_info(s, info);
    EXPECT_EQ(info.width, 1280u);
    EXPECT_EQ(info.height, 720u);
    EXPECT_EQ(info.objectCount, 5u);
    EXPECT_TRUE(s.path.empty());
    EXPECT_EQ(s.new_title.starter, 1); // kept for the next opening
}

TEST_F(NewTitleDialog, TypedCustomSizeIsClampedAndEnterCreates) {
    // The typed width of 99999 is clamped to 16384, the height keeps 1080, and the Enter that
    // type_into sends creates the title.
    click(card(5), body);
    type_into(locate_item(ui, body, item_id(window(), {"##nw"})), "99999",
              body); // Enter presses Create
    ui.raw_frame(body);
    EXPECT_FALSE(open());
    TitleInfo info{};
    title_info(s, info);
    EXPECT_EQ(info.width, 16384u);
    EXPECT_EQ(info.height, 1080u);
}

TEST(CreateNewTitle, ClampsEachSideAndAddsTheStarter) {
    EditorState s;
    s.unattended = true;
    replace_document(s, tc_new_title(1920, 1080), "/tmp/old.hvnt");
    // Each side is clamped on its own: 20000 drops to 16384 and 2 rises to 16. Starter 3 adds two
    // layers, and the old path is cleared.
    create_new_title(s, 20000, 2, 3);
    TitleInfo info{};
    title_info(s, info);
    EXPECT_EQ(info.width, 16384u);
    EXPECT_EQ(info.height, 16u);
    EXPECT_EQ(info.objectCount, 2u);
    EXPECT_TRUE(s.path.empty());
}

} // namespace
