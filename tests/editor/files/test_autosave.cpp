// Autosave and recovery in one process: when copies are written and removed, which copies are
// offered (not those of running editors), and what Recover and Discard do.
#include "editor_files_fixture.h"

#include "files/autosave.h"
#include "files/file_commands.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

class Autosave : public hvtest::EditorFiles {
protected:
    std::string own_file() { return autosave_file_of(::getpid()); }
    int layers_in(const std::string& file) {
        TitleDocument* doc = tc_open_title(file.c_str());
        if (!doc) return -1;
        TitleInfo info{};
        tc_title_info(doc, &info);
        tc_free_title(doc);
        return static_cast<int>(info.objectCount);
    }
    // An autosave of process pid with a note (none when note is null), last written at age
    // seconds before now.
    std::string plant(int64_t pid, const char* note, int age = 0, int boxes = 2) {
        const std::string file = autosave_file_of(pid);
        TitleDocument* doc = tc_new_title(1920, 1080);
        for (int i = 0; i < boxes; ++i) tc_add_object(doc, TC_KIND_RECT);
        EXPECT_EQ(tc_save_copy(doc, file.c_str()), 0);
        tc_free_title(doc);
        if (note) std::ofstream(note_file_of(file), std::ios::binary) << note;
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        return file;
    }
};

// Waits until pid shows as a zombie (it has ended and is not reaped yet).
void wait_for_zombie(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(Autosave, FirstWrittenAfterTheIntervalThenAtMostOnceAnInterval) {
    autosave_tick_at(s, 1.0);
    EXPECT_EQ(autosave_wait(s, 1.0), -1.0) << "clean: nothing to wait for";
    make_dirty(); // at 5 s
    autosave_tick_at(s, 5.0);
    autosave_tick_at(s, 19.9);
    EXPECT_NEAR(autosave_wait(s, 19.9), 0.1, 1e-9);
    EXPECT_FALSE(fs::exists(own_file()));
    autosave_tick_at(s, 20.0);
    EXPECT_EQ(autosave_wait(s, 20.0), -1.0) << "the changes are written";
    ASSERT_TRUE(fs::exists(own_file()));
    EXPECT_EQ(layers_in(own_file()), 1);
    EXPECT_TRUE(is_dirty(s)) << "an autosave is a copy";
    EXPECT_EQ(recovery_note_path(own_file()), "") << "never saved: an empty note";

    make_dirty(); // at 21 s
    EXPECT_NEAR(autosave_wait(s, 21.0), 19.0, 1e-9);
    autosave_tick_at(s, 21.0);
    autosave_tick_at(s, 39.9);
    EXPECT_EQ(layers_in(own_file()), 1);
    autosave_tick_at(s, 40.0);
    EXPECT_EQ(layers_in(own_file()), 2);
    autosave_tick_at(s, 70.0); // nothing new: not written again
    EXPECT_EQ(s.autosave.last_autosave_time, 40.0);
}

// An undo that leaves changes keeps the copy, one back to the saved title removes it (nothing is
// left to recover); a save removes it, and so does a normal end of the editor.
TEST_F(Autosave, UndoKeepsTheCopySaveAndANormalEndRemoveIt) {
    make_dirty();
    make_dirty();
    autosave_tick_at(s, 20.0);
    ASSERT_TRUE(fs::exists(own_file()));
    undo(s);
    autosave_tick_at(s, 21.0);
    EXPECT_TRUE(fs::exists(own_file()));
    undo(s);
    autosave_tick_at(s, 22.0);
    EXPECT_FALSE(fs::exists(own_file())) << "back to the title as it was: clean";
    redo(s);
    ASSERT_TRUE(save_to_path(s, (tmp / "Promo").string()));
    EXPECT_FALSE(fs::exists(own_file()));
    EXPECT_FALSE(fs::exists(note_file_of(own_file())));

    make_dirty();
    autosave_tick_at(s, 45.0);
    EXPECT_EQ(recovery_note_path(own_file()), (tmp / "Promo.hvnt").string())
            << "the note names the title's file";
    install_title(s, tc_new_title(1920, 1080), std::string());
    EXPECT_FALSE(fs::exists(own_file())) << "a new title drops the old one's copy";

    auto editor = std::make_unique<EditorState>();
    start_up(*editor);
    add_layer(*editor, TC_KIND_RECT);
    autosave_tick_at(*editor, 20.0);
    ASSERT_TRUE(fs::exists(own_file()));
    remove_autosave(*editor); // what the application does at a normal end
    editor.reset();
    EXPECT_FALSE(fs::exists(own_file())) << "a normal end leaves nothing to recover";
}

TEST_F(Autosave, UnattendedRunsNeitherWriteNorOffer) {
    plant(999999, nullptr);
    EditorState quiet;
    quiet.unattended = true;
    start_up(quiet);
    scan_for_recovery(quiet);
    EXPECT_FALSE(quiet.dialogs.recover);
    add_layer(quiet, TC_KIND_RECT);
    autosave_tick_at(quiet, 100.0);
    EXPECT_FALSE(fs::exists(own_file()));
}

TEST_F(Autosave, TheIntervalIsShortenedForTestsOnly) {
    const std::pair<const char*, double> cases[] = {{"2", 2.0},   {"0.5", 0.5}, {"0", 20.0},
                                                    {"-1", 20.0}, {"25", 20.0}, {"abc", 20.0},
                                                    {"3x", 20.0}, {"", 20.0}};
    for (const auto& [value, seconds] : cases) {
        env.set("HALVORN_TEST_AUTOSAVE_SECONDS", value);
        EXPECT_EQ(autosave_interval(), seconds) << value;
    }
}

// Copies of editors still running are never offered: not this process's own, not one of
// another live editor (here a copy of this test program), while ended processes, processes of
// other programs under a reused id and zombies count as gone. The newest orphan is offered.
TEST_F(Autosave, OnlyCopiesOfEditorsThatAreGoneAreOffered) {
    const std::string folder = recovery_folder();
    plant(::getpid(), nullptr);
    EXPECT_EQ(find_recovery_candidate(folder, ::getpid()), "");

    const pid_t editor = ::fork(); // the same program: counts as a running editor
    if (editor == 0) {
        for (;;) ::pause();
    }
    plant(editor, nullptr);
    EXPECT_EQ(find_recovery_candidate(folder, ::getpid()), "");
    EXPECT_TRUE(editor_process_running(editor));
    ::kill(editor, SIGKILL);
    wait_for_zombie(editor);
    EXPECT_FALSE(editor_process_running(editor)) << "a zombie has ended";
    EXPECT_EQ(find_recovery_candidate(folder, ::getpid()), autosave_file_of(editor));
    ::waitpid(editor, nullptr, 0);

    pid_t sleeper = -1; // another program holding an id that an old autosave names
    const char* argv[] = {"sleep", "30", nullptr};
    ASSERT_EQ(::posix_spawn(&sleeper, "/bin/sleep", nullptr, nullptr,
                            const_cast<char* const*>(argv), environ),
              0);
    const std::string reused = plant(sleeper, nullptr, 0);
    fs::last_write_time(autosave_file_of(editor),
                        fs::file_time_type::clock::now() - std::chrono::seconds(60));
    EXPECT_FALSE(editor_process_running(sleeper));
    EXPECT_EQ(find_recovery_candidate(folder, ::getpid()), reused) << "the newest orphan";
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);

    EXPECT_FALSE(editor_process_running(0));
    EXPECT_FALSE(editor_process_running(::getpid()));
}

TEST_F(Autosave, NamesThatAreNotAutosavesAreIgnored) {
    const std::string folder = recovery_folder();
    for (const char* name : {"autosave-12.txt", "other-12.hvnt", "autosave12.hvnt"})
        std::ofstream((fs::path(folder) / name).string()) << "x";
    fs::create_directories(fs::path(folder) / "autosave-13.hvnt");
    EXPECT_EQ(find_recovery_candidate(folder, ::getpid()), "");
    // No digits read as id 0, which never runs; a number too large for an id names no process.
    std::ofstream((fs::path(folder) / "autosave-test.HVNT").string()) << "x";
    EXPECT_NE(find_recovery_candidate(folder, ::getpid()), "");
    fs::remove(fs::path(folder) / "autosave-test.HVNT");
    std::ofstream((fs::path(folder) / "autosave-99999999999999999999.hvnt").string()) << "x";
    EXPECT_NE(find_recovery_candidate(folder, ::getpid()), "");
}

// Recover brings the title back under its own file, dirty, so that Save writes it there; the
// copy is deleted only once this editor's own autosave holds the work (a title that cannot be
// drawn or saved never loses it).
TEST_F(Autosave, RecoverReturnsTheTitleToItsFileAndKeepsTheCopyUntilTheWorkIsSafe) {
    const std::string own_path = (tmp / "Promo.hvnt").string();
    const std::string file = plant(999999, own_path.c_str(), 0, 3);
    scan_for_recovery(s);
    ASSERT_TRUE(s.dialogs.recover);
    ASSERT_EQ(s.autosave.recovery_candidate, file);
    EXPECT_EQ(recovery_saved_as_text(s.autosave.recovery_note), "It was last saved as Promo.hvnt.");
    recover_candidate(s);
    EXPECT_EQ(layer_count(s), 3);
    EXPECT_EQ(title_name(), "Promo");
    EXPECT_EQ(s.path, own_path);
    EXPECT_TRUE(is_dirty(s)) << "so it is autosaved again under this process";
    EXPECT_EQ(s.status_text, "Recovered. Save it to keep it.");
    EXPECT_TRUE(s.autosave.recovery_candidate.empty());
    EXPECT_TRUE(fs::exists(file)) << "nothing holds the work yet but the copy";

    autosave_tick_at(s, 0.0); // the first frame after Recover
    EXPECT_EQ(layers_in(own_file()), 3);
    EXPECT_EQ(recovery_note_path(own_file()), own_path) << "the new note names the title's file";
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(note_file_of(file)));

    ASSERT_TRUE(save_to_path(s, s.path)); // what Ctrl+S does with a path
    EXPECT_EQ(layers_in(own_path), 3);
}

TEST_F(Autosave, ARecoveredCopyGoesWhenTheTitleIsSavedOrReplacedBeforeAnyAutosave) {
    const std::string file = plant(999999, nullptr);
    scan_for_recovery(s);
    recover_candidate(s);
    EXPECT_TRUE(s.path.empty()) << "a title never saved: Save asks where";
    EXPECT_TRUE(fs::exists(file));
    install_title(s, tc_new_title(1920, 1080), ""); // New Title, after Don't save
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(Autosave, ACopyWithoutNoteIsRecoveredAsRecovered) {
    const std::string file = plant(999999, nullptr);
    scan_for_recovery(s);
    EXPECT_EQ(recovery_saved_as_text(recovery_note_path(file)), "It had not been saved yet.");
    recover_candidate(s);
    EXPECT_EQ(title_name(), "Recovered");
}

TEST_F(Autosave, DiscardDeletesBothFilesAndAnUnreadableCopyStays) {
    const std::string file = plant(999999, "/t/Promo.hvnt");
    scan_for_recovery(s);
    discard_candidate(s);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(note_file_of(file)));
    EditorState next;
    start_up(next);
    scan_for_recovery(next);
    EXPECT_FALSE(next.dialogs.recover) << "nothing left to offer";

    const std::string broken = autosave_file_of(999998);
    std::ofstream(broken, std::ios::binary) << "HVNT broken";
    scan_for_recovery(s);
    recover_candidate(s);
    EXPECT_EQ(s.status_text, "Could not recover the title");
    EXPECT_EQ(s.dialogs.error_message, "Could not recover the title");
    EXPECT_EQ(s.dialogs.error_details, "not a Halvorn title file or file is damaged");
    EXPECT_TRUE(fs::exists(broken)) << "offered again at the next start";
}

} // namespace
