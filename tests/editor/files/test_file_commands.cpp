// The file commands over a real editor state: the unsaved-changes guard, the path prompt, the
// extension rules, failed saves, opening by kind and recent entries that went away.
#include "editor_files_fixture.h"
#include "psd_file_bytes.h"
#include "title_builder.h"

#include "files/file_commands.h"
#include "files/file_dialogs.h"
#include "files/ograf_command.h"
#include "files/recent_list.h"
#include "import/psd_import_dialog.h"
#include "shell/commands.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class FileCommands : public hvtest::EditorFiles {
protected:
    void run(const char* id) {
        const Command* c = find_command(id);
        ASSERT_NE(c, nullptr) << id;
        ASSERT_TRUE(command_enabled(s, *c)) << id;
        run_command(s, *c);
    }
    // Types path into the open path prompt and presses OK.
    void answer_prompt(const std::string& path) {
        ASSERT_TRUE(s.dialogs.path_prompt) << "no path prompt was asked for";
        ASSERT_TRUE(s.dialogs.path_prompt_action);
        s.dialogs.path_prompt = false; // the dialog opened
        std::strncpy(s.dialogs.path_prompt_text, path.c_str(),
                     sizeof s.dialogs.path_prompt_text - 1);
        confirm_path_prompt(s);
    }
    // The Unsaved changes dialog is up: choose 0 Save, 1 Don't save, 2 Cancel.
    void answer_unsaved(int choice) {
        ASSERT_TRUE(s.dialogs.unsaved) << "no Unsaved changes dialog was asked for";
        s.dialogs.unsaved = false;
        settle_unsaved(s, choice);
    }
    static std::string bytes_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Open asks about unsaved changes once, after the file is chosen, and only when the chosen file
// would replace the title: a picture is added to it without a question.
TEST_F(FileCommands, OpenAsksOnceAfterTheChoiceAndOnlyForATitle) {
    const std::string file = write_title("Promo.hvnt", 3);
    make_dirty();
    run("open");
    EXPECT_FALSE(s.dialogs.unsaved) << "nothing is replaced before a file is chosen";
    answer_prompt(file);
    EXPECT_EQ(layer_count(s), 1) << "opened without asking";
    answer_unsaved(1);
    EXPECT_EQ(layer_count(s), 3);
    EXPECT_EQ(s.path, file);
    EXPECT_EQ(s.status_text, "Opened Promo.hvnt");
    EXPECT_EQ(recent_list(), std::vector<std::string>{file});

    const std::string picture = (tmp / "dot.png").string();
    const uint8_t rgba[4] = {255, 0, 0, 255};
    ASSERT_EQ(tc_write_png(picture.c_str(), 1, 1, rgba), 0) << tc_last_error();
    make_dirty();
    run("open");
    answer_prompt(picture);
    EXPECT_FALSE(s.dialogs.unsaved) << "a picture joins the title: nothing to settle";
    EXPECT_EQ(layer_count(s), 5);
    EXPECT_EQ(s.path, file);
    EXPECT_EQ(s.status_text, "Imported dot.png");
}

TEST_F(FileCommands, CancelAndEscapeOfTheGuardRunNothing) {
    make_dirty();
    request_quit(s);
    EXPECT_FALSE(s.quit);
    answer_unsaved(2);
    EXPECT_FALSE(s.quit);
    EXPECT_FALSE(s.dialogs.pending_action);
    request_quit(s);
    answer_unsaved(1);
    EXPECT_TRUE(s.quit);

    EditorState clean;
    clean.unattended = true;
    start_up(clean);
    request_quit(clean);
    EXPECT_TRUE(clean.quit) << "a clean title ends at once";
}

// Save on a title that has a path saves there and then runs the waiting action; on an untitled
// title it asks for a path, and with the path prompt the waiting action is dropped.
TEST_F(FileCommands, SaveInTheGuardSavesThenRunsTheAction) {
    const std::string file = write_title("Kept.hvnt", 0);
    open_title(s, file);
    make_dirty();
    request_quit(s);
    answer_unsaved(0);
    EXPECT_TRUE(s.quit);
    EXPECT_FALSE(is_dirty(s));

    EditorState untitled;
    start_up(untitled);
    add_layer(untitled, TC_KIND_RECT);
    request_quit(untitled);
    untitled.dialogs.unsaved = false;
    settle_unsaved(untitled, 0);
    ASSERT_TRUE(untitled.dialogs.path_prompt) << "Save As was not asked";
    std::strcpy(untitled.dialogs.path_prompt_text, (tmp / "Fresh").c_str());
    confirm_path_prompt(untitled);
    EXPECT_TRUE(fs::exists(tmp / "Fresh.hvnt"));
    EXPECT_FALSE(untitled.quit) << "the action waiting for the prompt is dropped";
}

TEST_F(FileCommands, SaveAsAppendsHvntUnlessPresentAndNamesTheTitleAfterTheFile) {
    struct Case {
        const char* typed;
        const char* written;
        const char* name;
    };
    const Case cases[] = {
            {"Promo", "Promo.hvnt", "Promo"},
            {"Lower third.HVNT", "Lower third.HVNT", "Lower third"},
            {"v1.2", "v1.2.hvnt", "v1.2"},
    };
    for (const Case& c : cases) {
        run("save_as");
        answer_prompt((tmp / c.typed).string());
        EXPECT_TRUE(fs::exists(tmp / c.written)) << c.typed;
        EXPECT_EQ(s.path, (tmp / c.written).string());
        EXPECT_EQ(title_name(), c.name);
        EXPECT_EQ(s.status_text, std::string("Saved ") + c.written);
        EXPECT_FALSE(is_dirty(s));
    }
    // Save with a path writes there without asking.
    make_dirty();
    run("save");
    EXPECT_FALSE(s.dialogs.path_prompt);
    EXPECT_FALSE(is_dirty(s));
}

// A save that fails keeps the changes open: still dirty, the path as it was, the old file
// untouched; the title already carries the chosen file's name; the error says why.
TEST_F(FileCommands, FailedSaveKeepsTheTitleDirtyItsPathAndTheOldFile) {
    fs::create_directories(tmp / "blocked");
    const std::string old_file = write_title("blocked/Old.hvnt", 2);
    fs::create_directories(tmp /
                           "blocked/Old.hvnt.tmp/inside"); // the temporary file cannot be made
    fs::create_directories(tmp / "readonly");
    const std::string ro_file = write_title("readonly/Old.hvnt", 2);
    fs::permissions(tmp / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string full_file = write_title("Full.hvnt", 2);
    struct Case {
        std::string target, old_file;
        bool skip;
        bool disk_full =
                false; // files may not grow past 64 bytes while it saves, as on a full disk
    };
    const Case cases[] = {
            {(tmp / "missing/folder/New").string(), "", false},
            {old_file, old_file, false},
            {ro_file, ro_file, ::geteuid() == 0}, // root writes into read-only folders
            {full_file, full_file, false, true},
    };
    for (const Case& c : cases) {
        if (c.skip) continue;
        const std::string before = c.old_file.empty() ? "" : bytes_of(c.old_file);
        const std::string path_before = s.path;
        make_dirty();
        rlimit old_limit{};
        ::getrlimit(RLIMIT_FSIZE, &old_limit);
        if (c.disk_full) {
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
            const rlimit tiny{64, old_limit.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &tiny);
        }
        const bool saved = save_to_path(s, c.target);
        if (c.disk_full) {
            ::setrlimit(RLIMIT_FSIZE, &old_limit);
            ::signal(SIGXFSZ, SIG_DFL);
        }
        EXPECT_FALSE(saved) << c.target;
        EXPECT_TRUE(is_dirty(s));
        EXPECT_EQ(s.path, path_before);
        EXPECT_EQ(title_name(), file_stem_of(c.target));
        EXPECT_TRUE(s.status_is_error);
        EXPECT_EQ(s.status_text, "Could not save the title");
        EXPECT_TRUE(s.dialogs.error);
        EXPECT_EQ(s.dialogs.error_message, "Could not save the title");
        EXPECT_EQ(s.dialogs.error_details.rfind("cannot write '", 0), 0u)
                << s.dialogs.error_details;
        EXPECT_NE(s.dialogs.error_details.find(
                          "\nYour changes are still open here; try another folder with Save As."),
                  std::string::npos);
        if (!c.old_file.empty()) {
            EXPECT_EQ(bytes_of(c.old_file), before) << c.target;
        }
        s.dialogs.error = false;
    }
    EXPECT_FALSE(fs::exists(tmp / "missing"));
}

// Titles open, Photoshop files open the import dialog (whatever the letter case), anything else is
// tried as a picture; failures leave the title as it was.
TEST_F(FileCommands, OpenPathTellsTitlesPhotoshopFilesAndPicturesApart) {
    psdtest::File psd;
    psd.width = 64;
    psd.height = 32;
    psd.layerInfo = psdtest::layer_info({psdtest::solid_layer("Red", 0, 0, 8, 8, 255, 0, 0),
                                         psdtest::solid_layer("Blue", 8, 8, 8, 8, 0, 0, 255)});
    const psdtest::Bytes bytes = psdtest::build(psd);
    std::ofstream((tmp / "Art.PSD").string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    open_path(s, (tmp / "Art.PSD").string());
    finish_psd_load(s, true);
    const PsdImportDialog& d = psd_dialog(s);
    EXPECT_TRUE(d.open_request) << s.dialogs.error_details;
    EXPECT_EQ(d.path, (tmp / "Art.PSD").string());
    EXPECT_EQ(d.layers.size(), 2u);
    EXPECT_EQ(layer_count(s), 0) << "the dialog imports, not the open";

    std::ofstream((tmp / "notes.txt").string()) << "not a picture";
    open_path(s, (tmp / "notes.txt").string());
    EXPECT_EQ(layer_count(s), 0);
    EXPECT_EQ(s.status_text, "Could not import the picture");
    EXPECT_EQ(s.dialogs.error_message, "Could not import the picture");
    EXPECT_NE(s.dialogs.error_details.find("is not a supported image (PNG, JPG, BMP, TGA, GIF)"),
              std::string::npos)
            << s.dialogs.error_details;
    EXPECT_EQ(s.dialogs.error_details.rfind("notes.txt: ", 0), 0u);

    make_dirty();
    open_path(s, (tmp / "gone.hvnt").string()); // dirty: asks first
    answer_unsaved(1);
    EXPECT_EQ(layer_count(s), 1);
    EXPECT_EQ(s.status_text, "Could not open the title");
    EXPECT_EQ(s.dialogs.error_details.rfind("gone.hvnt: cannot read '", 0), 0u)
            << s.dialogs.error_details;
}

// A title that cannot be opened says what to do about it, chosen by the core's error code.
TEST_F(FileCommands, OpenFailureAdvisesByKind) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* advice; // "" for none
    };
    const std::string newer = "HVNT" + std::string("\x02\0\0\0", 4) + std::string(8, '\0');
    const Case cases[] = {
            {"newer.hvnt", newer, "Update Halvorn Title Designer"},
            {"damaged.hvnt", "not a title at all", "The file is damaged or is not a Halvorn title"},
            {"huge.hvnt",
             hvtest::description_file_bytes(hvtest::layers_description(10001, "{}", false)),
             "opens titles of at most 10,000 layers"},
            {"missing.hvnt", "", ""},
    };
    for (const Case& c : cases) {
        const fs::path file = tmp / c.file;
        if (!c.bytes.empty()) std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_FALSE(open_title(s, file.string())) << c.file;
        const std::string& details = s.dialogs.error_details;
        const size_t advice = details.find("\n\n");
        if (*c.advice) {
            ASSERT_NE(advice, std::string::npos) << details;
            EXPECT_NE(details.find(c.advice, advice), std::string::npos) << details;
        } else {
            EXPECT_EQ(advice, std::string::npos) << details;
        }
    }
}

TEST_F(FileCommands, ADeletedRecentEntryIsRemovedWhenChosen) {
    const std::string kept = write_title("Kept.hvnt", 1);
    const std::string gone = write_title("Gone.hvnt", 1);
    add_recent(kept);
    add_recent(gone);
    fs::remove(gone);
    open_recent(s, gone);
    EXPECT_EQ(recent_list(), std::vector<std::string>{kept});
    EXPECT_EQ(s.status_text, "Title not found");
    EXPECT_TRUE(s.status_is_error);
    EXPECT_EQ(s.dialogs.error_details,
              "Gone.hvnt is no longer at\n" + gone + "\nIt was removed from the recent list.");
    open_recent(s, kept);
    EXPECT_EQ(s.path, kept);
}

TEST_F(FileCommands, UnattendedRunsNeitherShowDialogsNorKeepRecentTitles) {
    s.unattended = true;
    const std::string file = write_title("Quiet.hvnt", 1);
    open_title(s, file);
    EXPECT_TRUE(save_to_path(s, (tmp / "Quiet2").string()));
    EXPECT_TRUE(recent_list().empty());
    EXPECT_FALSE(command_enabled(s, *find_command("open_recent")));
    testing::internal::CaptureStderr();
    open_title(s, (tmp / "missing.hvnt").string());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s.dialogs.error);
    EXPECT_EQ(err.rfind("Could not open the title: missing.hvnt: cannot read '", 0), 0u) << err;
}

// Export OGraf writes the graphic's folder and leaves the title alone; a folder it cannot
// make is reported with the exporter's text.
TEST_F(FileCommands, ExportOgrafWritesTheFolderOrReportsWhy) {
    make_dirty();
    ASSERT_TRUE(export_ograf_folder(s, (tmp / "graphic").string()));
    EXPECT_TRUE(fs::exists(tmp / "graphic" / title_name() / "graphic.mjs"));
    EXPECT_TRUE(is_dirty(s));
    EXPECT_EQ(s.status_text.rfind("Exported OGraf graphic ", 0), 0u) << s.status_text;

    const std::string blocker = write_title("Blocker.hvnt", 0);
    EXPECT_FALSE(export_ograf_folder(s, blocker + "/graphic"));
    EXPECT_TRUE(s.dialogs.error);
    EXPECT_EQ(s.dialogs.error_message, "Could not export the OGraf graphic");
    EXPECT_NE(s.dialogs.error_details.find("Blocker.hvnt"), std::string::npos)
            << s.dialogs.error_details;
    EXPECT_TRUE(s.status_is_error);
}

// Every file command has its action now; New asks in the New Title dialog before anything
// is replaced.
TEST_F(FileCommands, FileMenuCommandsAreBuilt) {
    for (const char* id : {"new", "open", "save", "save_as", "save_to_library", "psd",
                           "import_image", "export_png", "export_ograf", "exit", "img"})
        EXPECT_NE(find_command(id)->action, nullptr) << id;
    make_dirty();
    run("new");
    EXPECT_TRUE(s.dialogs.new_title);
    EXPECT_EQ(layer_count(s), 1);
}

} // namespace
