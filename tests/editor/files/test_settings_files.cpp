// The editor's settings files (the recent list, the panel layout, the recovery notes) when they
// are not what they should be: a FIFO, a link to /dev/zero, a folder or more bytes than a
// settings file holds are skipped at once with a note for the status line; nothing waits for a
// writer, reads without end, or writes into them.
#include "editor_files_fixture.h"
#include "headless_imgui.h"

#include "files/app_paths.h"
#include "files/autosave.h"
#include "files/layout_file.h"
#include "files/recent_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

enum class Odd { fifo, zero_link, folder, too_large };
constexpr Odd kOdd[] = {Odd::fifo, Odd::zero_link, Odd::folder, Odd::too_large};
const char* name_of(Odd odd) {
    const char* names[] = {"a FIFO", "a link to /dev/zero", "a folder", "too large"};
    return names[static_cast<int>(odd)];
}

// Puts an odd thing at path in place of a settings file.
void plant(const fs::path& path, Odd odd) {
    fs::remove_all(path);
    switch (odd) {
    case Odd::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Odd::zero_link: fs::create_symlink("/dev/zero", path); break;
    case Odd::folder: fs::create_directories(path); break;
    case Odd::too_large:
        std::ofstream(path, std::ios::binary) << std::string(kSettingsFileMax + 1, '\n');
        break;
    }
}

// What is at path now: its kind and size, to show that nothing was written there.
std::string shape_of(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    const bool regular = fs::is_regular_file(st);
    return std::to_string(static_cast<int>(st.type())) + "/" +
           (regular ? std::to_string(fs::file_size(path)) : "-");
}

using SettingsFiles = hvtest::EditorFiles;

TEST_F(SettingsFiles, OddFilesAreSkippedWithANoteAndLeftAlone) {
    const fs::path folder = settings_folder();
    for (const Odd odd : kOdd) {
        SCOPED_TRACE(name_of(odd));
        const fs::path recent = folder / "recent.txt";
        plant(recent, odd);
        std::string note;
        EXPECT_EQ(read_settings_file(recent.string(), note), "");
        EXPECT_EQ(note.rfind("Skipped a settings file: ", 0), 0u) << note;
        s.status_text.clear();
        refresh_recent(s);
        EXPECT_TRUE(s.recent.empty());
        EXPECT_EQ(s.status_text, note);
        EXPECT_TRUE(s.status_is_error);

        // A recovery note: the copy is still offered, as a title never saved.
        const std::string copy = autosave_file_of(999999);
        TitleDocument* doc = tc_new_title(640, 360);
        ASSERT_EQ(tc_save_copy(doc, copy.c_str()), 0);
        tc_free_title(doc);
        plant(note_file_of(copy), odd);
        s.status_text.clear();
        scan_for_recovery(s);
        EXPECT_TRUE(s.dialogs.recover);
        EXPECT_EQ(s.autosave.recovery_note, "");
        EXPECT_EQ(s.status_text.rfind("Skipped a settings file: ", 0), 0u) << s.status_text;
        discard_candidate(s);

        // The layout: nothing is loaded, and the end of the run writes nothing there.
        const fs::path layout = folder / "layout.ini";
        plant(layout, odd);
        const std::string before = shape_of(layout);
        HeadlessImGui ui;
        LayoutFile file{layout.string()};
        note.clear();
        load_layout_file(file, note);
        EXPECT_FALSE(file.writable);
        EXPECT_EQ(note.rfind("Skipped a settings file: ", 0), 0u) << note;
        save_layout_file(file, true);
        EXPECT_EQ(shape_of(layout), before);
        fs::remove_all(layout);
    }
}

TEST_F(SettingsFiles, TheLayoutIsReadOnceAndWrittenBack) {
    const fs::path layout = fs::path(settings_folder()) / "layout.ini";
    std::ofstream(layout) << "[Window][Inspector]\nPos=60,60\nSize=320,500\nCollapsed=0\n";
    HeadlessImGui ui;
    LayoutFile file{layout.string()};
    std::string note;
    load_layout_file(file, note);
    EXPECT_TRUE(file.writable);
    EXPECT_EQ(note, "");
    fs::remove(layout); // what the toolkit now holds is written back whole
    save_layout_file(file, false);
    EXPECT_FALSE(fs::exists(layout)) << "written only when the toolkit asks, or at the end";
    save_layout_file(file, true);
    std::ifstream in(layout);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Window][Inspector]\nPos=60,60\nSize=320,500"), std::string::npos) << text;

    LayoutFile missing{(fs::path(settings_folder()) / "none.ini").string()};
    load_layout_file(missing, note);
    EXPECT_TRUE(missing.writable) << "a first run writes its layout";
    EXPECT_EQ(note, "");
}

} // namespace
