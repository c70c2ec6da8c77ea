// "Save to Halvorn": where the library folder is, which titles count as in it, updating in
// place with the note about shared live-field names, and the toolbar button's tooltip.
#include "editor_files_fixture.h"
#include "title_builder.h"

#include "files/app_paths.h"
#include "files/file_commands.h"
#include "files/file_dialogs.h"
#include "files/library.h"
#include "files/recent_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Library = hvtest::EditorFiles;

// Each case sets all three variables and the first non-empty one decides the folder.
// HALVORN_DATA_DIR gives <dir>/templates. XDG_CONFIG_HOME gives <xdg>/Halvorn/native/templates.
// HOME gives <home>/.config/Halvorn/native/templates. With none of them set, the result is empty.
TEST_F(Library, TheLibraryIsTemplatesInTheDataFolder) {
    using Value = std::optional<std::string>;
    const std::string r = tmp.path().string();
    struct Case {
        Value data_dir, xdg, home;
        std::string expected;
    };
    const Case cases[] = {
            {r + "/data", r + "/xdg", r + "/home", r + "/data/templates"},
            {"", r + "/xdg", r + "/home",
             r + "/xdg/Halvorn/native/templates"}, // empty counts as unset
            {std::nullopt, std::nullopt, r + "/home", r + "/home/.config/Halvorn/native/templates"},
            {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // It is declared inside the loop, so it goes out of scope at the end of each case before
        // the next one sets its variables.
        hvtest::ScopedEnv case_env;
        case_env.set("HALVORN_DATA_DIR", c.data_dir);
        case_env.set("XDG_CONFIG_HOME", c.xdg);
        case_env.set("HOME", c.home);
        const std::string folder = library_folder();
        EXPECT_EQ(folder, c.expected);
        // An empty result names no folder. A non-empty one must exist as a directory even in a
        // fresh temporary folder, so library_folder creates it.
        if (!folder.empty()) {
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
        }
    }
}

// With no library folder, save_to_library reports the error both on the status line and in the
// error dialog. It opens no path prompt and leaves the title untitled.
TEST_F(Library, WithoutALibraryFolderNothingIsSaved) {
    env.set("HALVORN_DATA_DIR", std::nullopt);
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    // The title is made dirty first, so the last check shows that the refused save kept the
    // unsaved change.
    make_dirty();
    save_to_library(s);
    EXPECT_EQ(s.status_text, "Halvorn's library folder was not found");
    EXPECT_TRUE(s.status_is_error);
    EXPECT_EQ(s.dialogs.error_message, "Halvorn's library folder was not found");
    EXPECT_EQ(s.dialogs.error_details,
              "Use Save As and pick the folder Halvorn reads titles from.");
    EXPECT_FALSE(s.dialogs.path_prompt);
    EXPECT_TRUE(s.path.empty());
    EXPECT_TRUE(is_dirty(s));
}

TEST_F(Library, ATitleInASubfolderOfTheLibraryIsUpdatedInPlace) {
    // The folder is two levels below the library, so the in-place check must cover nested folders
    // as well as the top level.
    const fs::path sub = fs::path(library_folder()) / "Shows" / "Evening";
    fs::create_directories(sub);
    // The path is given without an extension, yet the status names Promo.hvnt, so save_to_path
    // adds the extension.
    ASSERT_TRUE(save_to_path(s, (sub / "Promo").string()));
    EXPECT_TRUE(title_is_in_library(s));
    // The title is made dirty before the library save, so is_dirty being false afterwards shows
    // the update wrote the title's own file.
    make_dirty();
    save_to_library(s);
    EXPECT_EQ(s.status_text, "Updated in Halvorn: Promo.hvnt");
    EXPECT_FALSE(s.status_is_error);
    EXPECT_FALSE(is_dirty(s));
    EXPECT_FALSE(s.dialogs.path_prompt);
}

TEST_F(Library, UpdatingWithSharedFieldNamesAddsTheNoteAsAnError) {
    // Guest appears twice and Role once, so duplicate_live_field_count returns 2. That counts the
    // fields that share a name (both Guest layers), not the single repeated name.
    for (const char* name : {"Guest", "Role", "Guest"})
        hvtest::add_text(s.document, name, "x", 0, 0, 200, 50, hvtest::no_change);
    ASSERT_TRUE(save_to_path(s, (fs::path(library_folder()) / "Promo").string()));
    EXPECT_EQ(duplicate_live_field_count(s), 2);
    // The update is still written. The note follows " - " and sets status_is_error even though the
    // save succeeded.
    save_to_library(s);
    EXPECT_EQ(
            s.status_text,
            "Updated in Halvorn: Promo.hvnt - 2 live fields share a name: rename them so operators can "
            "tell them apart");
    EXPECT_TRUE(s.status_is_error);
}

TEST_F(Library, OnlyTheLibraryAndItsSubfoldersCount) {
    const std::string lib = library_folder();
    struct Case {
        std::string path;
        bool in;
    };
    const Case cases[] = {
            {lib + "/a.hvnt", true},
            {lib + "/x/y/a.hvnt", true},
            {lib + "/../templates/a.hvnt", true},  // normalised
            {lib + "2/a.hvnt", false},             // a sibling that starts with the same text
            {lib + "/../TEMPLATES/a.hvnt", false}, // letter case names another folder here
            {lib + "\\a.hvnt", false},             // a file "templates\a.hvnt" beside it
            {(tmp / "elsewhere/a.hvnt").string(), false},
            {"", false},
    };
    for (const Case& c : cases) {
        // Only the path text is set and no file exists there, so title_is_in_library judges the
        // path alone.
        s.path = c.path;
        EXPECT_EQ(title_is_in_library(s), c.in) << c.path;
    }
}

// Outside the library it asks where to save, starting in the library with the title's name, and
// writes a copy there: the title goes on with its own file, path and unsaved changes.
TEST_F(Library, ATitleOutsideTheLibraryIsCopiedIntoIt) {
    const std::string own = (tmp / "Promo.hvnt").string();
    ASSERT_TRUE(save_to_path(s, own));
    make_dirty();
    save_to_library(s);
    // The prompt is filled in advance with the library folder followed by the title's own file
    // name.
    ASSERT_TRUE(s.dialogs.path_prompt);
    EXPECT_EQ(std::string(s.dialogs.path_prompt_text), library_folder() + "/Promo.hvnt");
    confirm_path_prompt(s);
    const fs::path copy = fs::path(library_folder()) / "Promo.hvnt";
    EXPECT_EQ(s.status_text, "Saved to Halvorn: Promo.hvnt is in Graphics, under your templates");
    EXPECT_FALSE(s.status_is_error);
    EXPECT_EQ(s.path, own);
    EXPECT_FALSE(title_is_in_library(s));
    EXPECT_TRUE(is_dirty(s)) << "its own file does not hold the change yet";
    EXPECT_EQ(recent_list(), std::vector<std::string>{own}) << "the copy is not a recent title";
    // The export folder still follows s.path, so it stays in tmp and does not move to the library.
    EXPECT_EQ(file_action_request(s, FileAction::ExportOgraf).folder, tmp.path().string());

    // The copy is opened straight from disk, so its contents are checked apart from the editor's
    // state.
    TitleDocument* in_library = tc_open_title(copy.c_str());
    ASSERT_NE(in_library, nullptr) << tc_last_error();
    TitleInfo info{};
    tc_title_info(in_library, &info);
    tc_free_title(in_library);
    EXPECT_EQ(info.objectCount, 1u) << "the copy holds the unsaved change";

    // A copy that cannot be written says so, and the title stays as it was.
    save_to_library(s);
    // This replaces the prompt's text with a path whose folder does not exist, so the copy cannot
    // be written. snprintf keeps the text within the buffer.
    std::snprintf(s.dialogs.path_prompt_text, sizeof s.dialogs.path_prompt_text, "%s",
                  (tmp / "missing" / "Promo.hvnt").c_str());
    confirm_path_prompt(s);
    EXPECT_EQ(s.status_text, "Could not save the title");
    EXPECT_EQ(s.path, own);
}

// The first line says Save or Update depending on whether the title is in the library. The second
// lists live fields in layer order, with an empty name shown as "(unnamed)".
TEST_F(Library, TheTooltipNamesTheLiveFields) {
    EXPECT_EQ(library_button_tooltip(s),
              "Save this title into Halvorn's Graphics library, ready to play\n"
              "No live fields: add a text layer for anything operators should change live.");
    hvtest::add_text(s.document, "Guest", "x", 0, 0, 200, 50, hvtest::no_change);
    hvtest::add_text(s.document, "", "y", 0, 0, 200, 50, hvtest::no_change);
    ASSERT_TRUE(save_to_path(s, (fs::path(library_folder()) / "Promo").string()));
    EXPECT_EQ(library_button_tooltip(s), "Update this title in Halvorn's Graphics library\n"
                                         "Live fields operators can change: Guest, (unnamed)");
}

} // namespace
