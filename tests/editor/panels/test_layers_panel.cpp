// The Layers panel driven like a user: filter, selection clicks, drag-and-drop reorder, rename in
// place, eye and lock, the LIVE badge, the context menu and the bottom bar.
#include "panel_fixture.h"

#include <vector>

#include "panels/layers_panel.h"
#include "shell/panel_table.h"
#include "ui/widgets.h"

namespace {

using hvtest::child_window;
using hvtest::item_id;
using hvtest::locate_item;

// Each test gets a fresh panel fixture and then one drawn frame, so the "##layerlist" child window
// exists before list(), slot() or row_item() look it up.
class LayersPanel : public hvtest::PanelTest {
protected:
    // The panel is pinned to the origin at 360 x 700 on every frame, so the list child keeps the
    // same place and the row positions computed in slot() stay valid from frame to frame.
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(360, 700));
        draw_panel(s, *find_panel("Layers"));
    };

    void SetUp() override {
        PanelTest::SetUp();
        ui.raw_frame(body);
    }
    ImGuiWindow* list() { return child_window("Layers", "##layerlist"); }
    // The centre of the name area of the listed row at slot (0 = the top row shown).
    ImVec2 slot(int i) {
        ImGuiWindow* w = list();
        // One row is 34 pixels high plus the style's vertical item spacing, and the point is 120
        // pixels in and 17 down, the middle of that row. If the spacing were 4, slot 2 would sit
        // at list top + 2 x 38 + 17 = top + 93.
        const float step = 34.0f + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(w->Pos.x + 120.0f, w->Pos.y + static_cast<float>(i) * step + 17.0f);
    }
    // A button of the row of layer id ("##eye", "##lock").
    ImVec2 row_item(int32_t id, const char* name) {
        // A frame is drawn first so the row's items exist this frame; item_id builds the id from
        // the list window, the layer id as a seed and the name, and locate_item turns it into the
        // item's centre.
        ui.raw_frame(body);
        return locate_item(ui, body, item_id(list(), id, {name}));
    }
    // The filter field and the bottom-bar buttons live in the panel window itself, not in the list
    // child, so they are looked up by path from "Layers".
    ImVec2 bar_item(const char* name) { return locate_item(ui, body, "Layers", {name}); }
    // Adds rectangles A to E in that order and draws one frame so the new rows are listed. The
    // returned ids are in creation order, while the list shows the newest on top, so ids[0] is the
    // bottom row.
    std::vector<int32_t> five() {
        std::vector<int32_t> ids;
        for (const char* n : {"A", "B", "C", "D", "E"}) ids.push_back(add(TC_KIND_RECT, n));
        ui.raw_frame(body);
        return ids;
    }
    // Vertices of the window's lists in exactly this colour.
    int vertices_in(ImU32 colour) {
        // Both the panel window's draw list and the list child's are scanned, since a mark may be
        // drawn into either. Only vertices whose packed colour matches exactly are counted, so a
        // different alpha of the same hue counts as another colour.
        int n = 0;
        for (ImGuiWindow* w : {ImGui::FindWindowByName("Layers"), list()})
            for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == colour;
        return n;
    }
};

// A name is listed when it contains the filter with ASCII letters compared regardless of case. An
// empty filter lists everything, and a filter longer than the name never matches. Bytes outside
// ASCII are not case-folded, so the pair with differing non-ASCII bytes is not listed even though
// its ASCII letters match.
TEST(LayerFilter, MatchesAsciiLettersInAnyCase) {
    struct Case {
        const char* name;
        const char* filter;
        bool listed;
    } cases[] = {{"Box", "BOX", true},
                 {"box 2", "BOX", true},
                 {"Red box", "BOX", true},
                 {"Circle", "BOX", false},
                 {"Anything", "", true},
                 {"Gr\xC3\xB6\xC3\x9F"
                  "e",
                  "gr\xC3\x96", false},
                 {"Bo", "Box", false}};
    // The name and filter go into the failure message so a failing case can be told apart from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(layer_matches_filter(c.name, c.filter), c.listed) << c.name << " / " << c.filter;
}

// Filtering on "BOX" hides Circle and Text. The three rows left keep the newest-first order: Red
// box at slot 0, box 2 at slot 1, Box at slot 2.
TEST_F(LayersPanel, TypedFilterListsOnlyMatchingRowsTopFirst) {
    add(TC_KIND_RECT, "Box");
    add(TC_KIND_ELLIPSE, "Circle");
    const int32_t box2 = add(TC_KIND_RECT, "box 2");
    add(TC_KIND_TEXT, "Text");
    const int32_t red = add(TC_KIND_RECT, "Red box");
    // The click focuses the filter field so the typed text reaches it, and the extra frame applies
    // the filter before the rows are clicked.
    click(bar_item("##filter"), body);
    ui.type_text("BOX");
    ui.raw_frame(body);
    click(slot(1), body); // rows: Red box, box 2, Box
    EXPECT_EQ(s.selection, std::vector<int32_t>{box2});
    click(slot(0), body);
    EXPECT_EQ(s.selection, std::vector<int32_t>{red});
}

TEST_F(LayersPanel, ClicksSelectAloneAddWithCtrlAndRangeWithShift) {
    const std::vector<int32_t> ids = five(); // rows top down: E D C B A
    // The first flag is Ctrl and the second is Shift, and they stay held until changed again.
    modifiers(false, true, body);
    click(slot(2), body); // Shift with nothing selected: only this row
    EXPECT_EQ(s.selection, std::vector<int32_t>{ids[2]});
    modifiers(false, false, body);
    // A plain click on E sets the anchor. Shift on slot 3 (B) then selects E, D, C and B, which
    // are ids[4] down to ids[1].
    click(slot(0), body);
    modifiers(false, true, body);
    click(slot(3), body); // E down to B
    EXPECT_EQ(s.selection.size(), 4u);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(is_selected(s, ids[static_cast<size_t>(i)])) << i;
    modifiers(true, false, body);
    // Slot 1 is D, which is ids[3]. Ctrl toggles it, so the selection drops from four to three.
    click(slot(1), body); // Ctrl takes D out again
    modifiers(false, false, body);
    EXPECT_FALSE(is_selected(s, ids[3]));
    EXPECT_EQ(s.selection.size(), 3u);
}

// Document index 0 is the bottom row, since after the undo E is back at index 4. Dropping E (top)
// onto A (bottom) moves E to index 0 and pushes A up to 1. The 8 intermediate frames of the drag
// must still add up to a single undo step.
TEST_F(LayersPanel, DraggingTheTopRowOntoTheBottomRowIsOneUndoStep) {
    const std::vector<int32_t> ids = five();
    drag(slot(0), slot(4), 8, body);
    EXPECT_EQ(tc_find_object(s.document, ids[4]), 0);
    EXPECT_EQ(tc_find_object(s.document, ids[0]), 1);
    EXPECT_EQ(undo_all(), 1);
    EXPECT_EQ(tc_find_object(s.document, ids[4]), 4);
}

TEST_F(LayersPanel, RenameInPlaceTakesOneStepAndAnEmptyNameKeepsTheOld) {
    const int32_t id = add(TC_KIND_TEXT, "Text");
    ui.raw_frame(body);
    double_click(slot(0), body);
    ui.raw_frame(body); // focus moves into the field
    ui.raw_frame(body);
    type_and_enter("Guest name", body);
    EXPECT_STREQ(layer(id).name, "Guest name");
    // A renaming_row of -1 means no row is in edit mode after Enter.
    EXPECT_EQ(s.layers.renaming_row, -1);

    double_click(slot(0), body);
    ui.raw_frame(body);
    ui.raw_frame(body);
    // Confirming an empty name leaves the previous name in place. undo_all then returns 1, so the
    // empty confirm made no undo step of its own, and one undo brings back "Text".
    press(ImGuiKey_Backspace, body); // the whole name was selected
    press(ImGuiKey_Enter, body);
    EXPECT_STREQ(layer(id).name, "Guest name");
    EXPECT_EQ(s.layers.renaming_row, -1);
    EXPECT_EQ(undo_all(), 1);
    EXPECT_STREQ(layer(id).name, "Text");
}

TEST_F(LayersPanel, EyeAndLockToggleWithOneStepEachAndHiddenShowsOrange) {
    const int32_t id = add(TC_KIND_RECT, "Box");
    ui.raw_frame(body);
    const ImU32 orange = hex_colour(0xF0A43A);
    // Nothing is drawn in exactly this colour before the layer is hidden, so any orange vertices
    // counted later come from the closed eye.
    EXPECT_EQ(vertices_in(orange), 0);
    click(row_item(id, "##eye"), body);
    EXPECT_EQ(layer(id).visible, 0);
    // The click changed the state during that frame, so another frame is needed to redraw the row
    // with the closed eye before counting.
    ui.raw_frame(body);
    EXPECT_GT(vertices_in(orange), 0); // the closed eye
    click(row_item(id, "##lock"), body);
    EXPECT_EQ(layer(id).locked, 1);
    // The eye and the lock each make their own step: two undos restore visible to 1 and locked to
    // 0.
    EXPECT_EQ(undo_all(), 2);
    EXPECT_EQ(layer(id).visible, 1);
    EXPECT_EQ(layer(id).locked, 0);
}

// Text layers get a badge and the rectangle gets none. Both badge colours use alpha 46/255. "Guest
// Name" and "guest name" differ only in case yet clash, so after the second text layer is added,
// both badges switch from the accent colour to orange.
TEST_F(LayersPanel, SameFieldKeyGivesBothTextLayersTheOrangeBadge) {
    add(TC_KIND_TEXT, "Guest Name");
    add(TC_KIND_RECT, "Box");
    ui.raw_frame(body);
    const ImU32 green_badge = hex_colour(kColourAccent, 46.0f / 255.0f);
    const ImU32 orange_badge = hex_colour(0xF0A43A, 46.0f / 255.0f);
    // One badge's vertex count is the unit: after the clash there are two orange badges, so the
    // expected count is exactly twice it.
    const int one_badge = vertices_in(green_badge);
    EXPECT_GT(one_badge, 0);
    EXPECT_EQ(vertices_in(orange_badge), 0);
    add(TC_KIND_TEXT, "guest name");
    ui.raw_frame(body);
    EXPECT_EQ(vertices_in(green_badge), 0);
    EXPECT_EQ(vertices_in(orange_badge), 2 * one_badge);
}

TEST_F(LayersPanel, ContextMenuSelectsTheRowAndAsksForTheAnimateTab) {
    const std::vector<int32_t> ids = five();
    // A is selected first so that the right click can be seen to replace the selection rather than
    // add to it.
    select_layer(s, ids[0], false);
    // The third argument 1 means the right button. Slot 1 is D, ids[3], and the right click
    // selects D alone.
    click(slot(1), body, 1); // right click on D
    EXPECT_EQ(s.selection, std::vector<int32_t>{ids[3]});
    ImGuiWindow* menu = open_popup();
    ASSERT_NE(menu, nullptr);
    // The menu item only sets a request flag that the inspector reads; no tab is switched here.
    click(locate_item(ui, body, item_id(menu, {"Edit animation..."})), body);
    EXPECT_TRUE(s.inspector.request_animate_tab);

    // The menu is opened again because the previous choice closed it. Delete removes D, so
    // tc_find_object returns a negative index and five layers become four.
    click(slot(1), body, 1);
    menu = open_popup();
    ASSERT_NE(menu, nullptr);
    click(locate_item(ui, body, item_id(menu, {"Delete"})), body);
    EXPECT_LT(tc_find_object(s.document, ids[3]), 0);
    EXPECT_EQ(layer_count(s), 4);
}

TEST_F(LayersPanel, BottomBarAddsAndActsOnTheSelection) {
    // With nothing selected, Delete is disabled; can_undo staying false shows the click changed
    // nothing.
    click(bar_item("##del"), body); // nothing selected: disabled
    EXPECT_FALSE(can_undo(s));
    // The add button opens a popup of kinds; picking Box adds one layer and selects it, which lets
    // the duplicate and delete buttons act on it.
    click(bar_item("##add"), body);
    ImGuiWindow* menu = open_popup();
    ASSERT_NE(menu, nullptr);
    const ImVec2 box = locate_item(ui, body, item_id(menu, {"Box"}));
    click(box, body);
    ASSERT_EQ(layer_count(s), 1);
    EXPECT_EQ(s.selection.size(), 1u);
    click(bar_item("##dup"), body);
    EXPECT_EQ(layer_count(s), 2);
    click(bar_item("##del"), body);
    EXPECT_EQ(layer_count(s), 1);
    // Add, duplicate and delete make one undo step each, three in all.
    EXPECT_EQ(undo_all(), 3);
}

} // namespace
