// Live fields in the editor: the list following the title, test texts (Long, Short, As designed)
// and the Title panel's "Live fields" section driven by clicks and typing.
#include "panel_fixture.h"

#include <string>
#include <vector>

#include "panels/live_fields.h"
#include "panels/title_panel.h"
#include "shell/apply_options.h"
#include "shell/run_options.h"

namespace {

using hvtest::item_id;
using hvtest::locate_item;

// The short text takes the text up to the first space, newline or separator, and keeps it whole
// when there is none. A leading space does not make it empty. The long text repeats the text with
// single spaces: 10 bytes gives three copies and two spaces, 10 x 3 + 2 = 32.
TEST(TestTexts, LongAndShort) {
    struct Case {
        std::string text, long_text, short_text;
    } cases[] = {
            {"Guest Name", "Guest Name Guest Name Guest Name", "Guest"}, // 10 bytes: to 32
            {"12345678901234567890",
             "12345678901234567890 12345678901234567890 12345678901234567890",
             "12345678901234567890"}, // 20 bytes: to 50
            {"", "Sample text Sample text Sample text", ""},
            {"Role \xC2\xB7 Organisation", "", "Role"},
            {"BREAKING", "", "BREAKING"},
            {"Two\nlines", "", "Two"},
            {" leading", "", " leading"},
    };
    for (const Case& c : cases) {
        // An empty expected long text marks a case where only the short form is checked. The
        // empty-input row expects a non-empty long text, so its long form is checked.
        if (!c.long_text.empty()) {
            EXPECT_EQ(long_test_text(c.text), c.long_text) << c.text;
        }
        EXPECT_EQ(short_test_text(c.text), c.short_text) << c.text;
    }
    // 32 bytes is three copies of the 10-byte name joined by two spaces. An empty text falls back
    // to a repeated sample phrase of 35 bytes.
    EXPECT_EQ(long_test_text("Guest Name").size(), 32u);
    EXPECT_EQ(long_test_text("").size(), 35u);
}

// The fixture draws the Title panel directly inside a "Title" window at the origin, 440 x 990,
// rather than through the panel table.
class LiveFields : public hvtest::PanelTest {
protected:
    std::function<void()> body = [this] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(440, 990));
        ImGui::Begin("Title");
        draw_title_panel(s);
        ImGui::End();
    };
    ImGuiWindow* window() { return ImGui::FindWindowByName("Title"); }
    // A frame is drawn before the lookup so the item exists. locate_item gives an x of -1 when the
    // item is not drawn, which the no-fields test relies on.
    ImVec2 at(ImGuiID id) {
        ui.raw_frame(body);
        return locate_item(ui, body, id);
    }
    ImVec2 at(std::initializer_list<const char*> path) { return at(item_id(window(), path)); }
    // Types text at the end of layer's test-text line.
    void append_test_text(int32_t layer, const char* text) {
        // A test-text line's id is "##tt" under an id seeded with the layer id inside the Title
        // window. The click focuses it, and End moves the cursor past the current text so the
        // typed text is appended.
        click(at(ImGui::GetIDWithSeed("##tt", nullptr, ImGui::GetIDWithSeed(layer, window()->ID))),
              body);
        press(ImGuiKey_End, body);
        ui.type_text(text);
        ui.raw_frame(body);
    }
};

// Only text layers are fields: two of the three layers, and the bar gives nullptr. Renaming b to
// "guest_name" makes it clash with "Guest Name", so both are flagged duplicate. After the undo and
// the document replacement, the list reflects the document as it now is.
TEST_F(LiveFields, ListFollowsTheTitleRevisionAndDocument) {
    const int32_t a = add(TC_KIND_TEXT, "Guest Name");
    add(TC_KIND_RECT, "Bar");
    const int32_t b = add(TC_KIND_TEXT, "Role");
    ASSERT_EQ(live_fields(s).size(), 2u);
    EXPECT_FALSE(find_live_field(s, a)->duplicate);
    EXPECT_EQ(find_live_field(s, layer_at(1)), nullptr); // a box is not a field

    // The checkpoint makes the raw tc_set_object edit a single undo step, so undo(s) reverts
    // exactly that rename.
    tc_checkpoint(s.document);
    ObjectRecord r = layer(b);
    std::snprintf(r.name, sizeof r.name, "guest_name");
    tc_set_object(s.document, tc_find_object(s.document, b), &r);
    EXPECT_TRUE(find_live_field(s, a)->duplicate);
    EXPECT_TRUE(find_live_field(s, b)->duplicate);
    undo(s);
    EXPECT_FALSE(find_live_field(s, a)->duplicate);

    replace_document(s, tc_new_title(1920, 1080), "");
    EXPECT_TRUE(live_fields(s).empty());
}

TEST_F(LiveFields, MakingTestTextsNeverChangesTheTitle) {
    const int32_t a = add(TC_KIND_TEXT, "Name", [](ObjectRecord& r) {
        std::snprintf(r.text, sizeof r.text, "Guest Name");
    });
    const int32_t b = add(TC_KIND_TEXT, "Role", [](ObjectRecord& r) {
        std::snprintf(r.text, sizeof r.text, "Role \xC2\xB7 Org");
    });
    // The title's revision is recorded before and compared after: making test texts must not count
    // as an edit.
    TitleInfo before{};
    title_info(s, before);
    // Test texts are kept in s.live.test_texts by layer id, never in the layers. Short gives the
    // first word, and "as designed" copies the layer's own text. test_text_title records which
    // document they belong to.
    make_test_texts(s, TEST_TEXT_SHORT);
    EXPECT_EQ(s.live.test_texts[a], "Guest");
    EXPECT_EQ(s.live.test_texts[b], "Role");
    make_test_texts(s, TEST_TEXT_AS_DESIGNED);
    EXPECT_EQ(s.live.test_texts[a], "Guest Name");
    EXPECT_EQ(s.live.test_text_title, s.document_serial);
    TitleInfo after{};
    title_info(s, after);
    EXPECT_EQ(after.revision, before.revision);
    EXPECT_STREQ(layer(a).text, "Guest Name");
}

TEST_F(LiveFields, CommandLineTestTextTurnsItOnWithTheWord) {
    const int32_t a = add(TC_KIND_TEXT, "Name", [](ObjectRecord& r) {
        std::snprintf(r.text, sizeof r.text, "Guest Name");
    });
    // "--test-text short" turns test text on with short texts. The second run shows any other word
    // gives the long form: three copies of "Guest Name".
    const char* argv[] = {"designer", "--test-text", "short"};
    apply_run_options(s, parse_command_line(3, argv));
    EXPECT_TRUE(s.live.test_text_on);
    EXPECT_EQ(s.live.test_texts[a], "Guest");
    const char* argv_long[] = {"designer", "--test-text", "anything"};
    apply_run_options(s, parse_command_line(3, argv_long));
    EXPECT_EQ(s.live.test_texts[a], "Guest Name Guest Name Guest Name");
}

TEST_F(LiveFields, SectionSelectsAFieldAndEditsTestTextsButNotTheTitle) {
    add(TC_KIND_TEXT, "Name",
        [](ObjectRecord& r) { std::snprintf(r.text, sizeof r.text, "Guest Name"); });
    const int32_t role = add(TC_KIND_TEXT, "Role", [](ObjectRecord& r) {
        std::snprintf(r.text, sizeof r.text, "Anchor");
    });
    ui.raw_frame(body);
    // A field's row id is "##lf" under the layer-id seed in the Title window, the same pattern as
    // the test-text line.
    const ImGuiID role_row =
            ImGui::GetIDWithSeed("##lf", nullptr, ImGui::GetIDWithSeed(role, window()->ID));
    click(at(role_row), body);
    EXPECT_EQ(s.selection, std::vector<int32_t>{role});
    clear_selection(s);

    // Turning test text on starts in long mode, so role's text becomes long_test_text("Anchor").
    click(at({"Try with test text"}), body);
    ASSERT_TRUE(s.live.test_text_on);
    EXPECT_EQ(s.live.test_texts[role], long_test_text("Anchor"));
    ui.raw_frame(body);
    // The Short segment's id is seeded with TEST_TEXT_SHORT before its label.
    click(at(item_id(window(), TEST_TEXT_SHORT, {"Short"})), body);
    EXPECT_EQ(s.live.test_text_mode, TEST_TEXT_SHORT);
    // In short mode "Anchor" stays "Anchor" because it is one word, so appending gives "Anchor
    // Extra". The layer's text stays "Anchor", and there is still nothing to undo.
    append_test_text(role, " Extra");
    EXPECT_EQ(s.live.test_texts[role], "Anchor Extra");
    EXPECT_STREQ(layer(role).text, "Anchor");
    EXPECT_FALSE(can_undo(s));

    replace_document(s, tc_new_title(1920, 1080), ""); // another title: test text goes off
    EXPECT_FALSE(s.live.test_text_on);
}

// A text layer added while test text is on has no test text: drawing the panel must not give it
// an empty one (the canvas would draw nothing); its line shows its own text until edited.
TEST_F(LiveFields, ALayerAddedWhileTestTextIsOnKeepsItsOwnText) {
    add(TC_KIND_TEXT, "Name",
        [](ObjectRecord& r) { std::snprintf(r.text, sizeof r.text, "Guest Name"); });
    ui.raw_frame(body);
    click(at({"Try with test text"}), body);
    ASSERT_TRUE(s.live.test_text_on);
    const int32_t later = add(TC_KIND_TEXT, "Role", [](ObjectRecord& r) {
        std::snprintf(r.text, sizeof r.text, "Anchor");
    });
    ui.raw_frame(body);
    ui.raw_frame(body);
    // Two frames have drawn the panel and the new layer still has no entry, so drawing did not
    // create an empty one. Appending then starts from the layer's own "Anchor".
    EXPECT_EQ(s.live.test_texts.count(later), 0u);
    append_test_text(later, "!");
    EXPECT_EQ(s.live.test_texts[later], "Anchor!") << "the line started from the layer's text";
    EXPECT_STREQ(layer(later).text, "Anchor");
}

TEST_F(LiveFields, SectionSaysSoWhenThereAreNoFields) {
    add(TC_KIND_RECT, "Bar");
    ui.raw_frame(body);
    // With only a box there are no fields, so the toggle is not drawn and locate_item reports x =
    // -1.
    EXPECT_EQ(at({"Try with test text"}).x, -1.0f);
}

} // namespace
