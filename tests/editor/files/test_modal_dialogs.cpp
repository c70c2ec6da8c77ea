// The modal dialogs drawn by a headless toolkit: the path prompt typed into, the recovery
// dialog's buttons, and the Unsaved changes dialog of an untitled title.
#include "editor_files_fixture.h"
#include "headless_imgui.h"

#include "files/autosave.h"
#include "files/file_commands.h"
#include "files/file_dialogs.h"
#include "files/modal_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ModalDialogs : public hvtest::EditorFiles {
protected:
    // Frames with the dialogs alone, as build_frame draws them (no window of the test's own
    // that could take the keyboard focus from a dialog).
    void frame() {
        ui.raw_frame([&] { draw_modal_dialogs(s); });
    }
    void press(ImGuiKey key) {
        ui.key(key, true);
        frame();
        ui.key(key, false);
        frame();
    }
    bool open(const char* title) {
        bool is_open = false;
        ui.raw_frame([&] {
            draw_modal_dialogs(s);
            is_open = ImGui::IsPopupOpen(title);
        });
        return is_open;
    }
    HeadlessImGui ui;
};

TEST_F(ModalDialogs, ThePathPromptTakesATypedPathAndEnter) {
    std::string chosen;
    open_path_prompt(
            s, [&](const std::string& p) { chosen = p; }, "");
    EXPECT_TRUE(open("Enter file path"));
    frame(); // the field takes the keyboard focus as it appears
    ui.type_text("/tmp/ti tle");
    frame();
    press(ImGuiKey_Enter);
    EXPECT_EQ(chosen, "/tmp/ti tle");
    EXPECT_FALSE(open("Enter file path"));

    // Cancel drops the action; an empty field cannot be confirmed.
    chosen = "none";
    open_path_prompt(
            s, [&](const std::string& p) { chosen = p; }, "");
    frame();
    s.dialogs.test_press = "OK"; // disabled while empty
    frame();
    EXPECT_EQ(chosen, "none");
    s.dialogs.test_press = "Cancel";
    frame();
    EXPECT_EQ(chosen, "none");
    EXPECT_FALSE(s.dialogs.path_prompt_action);
}

TEST_F(ModalDialogs, TheRecoveryDialogRecoversOrDiscards) {
    const std::string file = autosave_file_of(999999);
    TitleDocument* doc = tc_new_title(1920, 1080);
    tc_add_object(doc, TC_KIND_TEXT);
    ASSERT_EQ(tc_save_copy(doc, file.c_str()), 0);
    tc_free_title(doc);
    scan_for_recovery(s);
    EXPECT_TRUE(open("Recover unsaved work"));
    press(ImGuiKey_Escape);
    EXPECT_TRUE(open("Recover unsaved work")) << "Escape does nothing";
    press(ImGuiKey_Enter);
    EXPECT_EQ(layer_count(s), 1) << "Enter recovers";
    EXPECT_TRUE(fs::exists(file)) << "kept until this editor's own autosave holds the work";
    autosave_tick_at(s, 0.0);
    EXPECT_FALSE(fs::exists(file));

    ASSERT_EQ(tc_save_copy(s.document, file.c_str()), 0);
    std::ofstream(note_file_of(file)) << "/t/Promo.hvnt";
    scan_for_recovery(s);
    s.dialogs.test_press = "Discard";
    frame();
    frame();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(note_file_of(file)));
    EXPECT_EQ(layer_count(s), 1);
}

TEST_F(ModalDialogs, SaveInTheUnsavedDialogOfAnUntitledTitleAsksForAPath) {
    make_dirty();
    request_quit(s);
    s.dialogs.test_press = "Save";
    frame();
    frame();
    EXPECT_TRUE(open("Enter file path"));
    EXPECT_FALSE(s.quit);
}

} // namespace
