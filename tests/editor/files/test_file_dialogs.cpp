// File dialogs through the desktop's programs: the arguments zenity and kdialog are given, and a
// stand-in zenity on PATH that records its arguments and answers with file names full of quotes,
// spaces, "$(...)" and ";" — which must be saved, opened and exported as they are, with nothing
// run by any shell.
#include "editor_files_fixture.h"
#include "headless_imgui.h"

#include "files/file_commands.h"
#include "files/file_dialogs.h"
#include "ograf_export.h"
#include "files/modal_dialogs.h"
#include "shell/frame.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(DialogArguments, ZenityAndKdialogAreToldTheRequestAsTheyExpectIt) {
    PathRequest save{PathKind::SaveFile, "Save Title As", "Halvorn Title", "*.hvnt", "hvnt",
                     "/t/it's",          "Promo.hvnt"};
    PathRequest open{PathKind::OpenFile, "Import Image", "Images", "*.png;*.jpg", "", "", ""};
    PathRequest folder{PathKind::Folder, "Export OGraf", "", "", "", "/out", ""};
    using Args = std::vector<std::string>;
    EXPECT_EQ(filter_text(save), "Halvorn Title (*.hvnt)");
    EXPECT_EQ(dialog_arguments(DialogProgram::Zenity, save, 77),
              (Args{"--file-selection", "--title=Save Title As", "--save", "--confirm-overwrite",
                    "--filename=/t/it's/Promo.hvnt",
                    "--file-filter=Halvorn Title (*.hvnt) | *.hvnt *.HVNT"}));
    EXPECT_EQ(dialog_arguments(DialogProgram::Zenity, open, 0),
              (Args{"--file-selection", "--title=Import Image",
                    "--file-filter=Images (*.png;*.jpg) | *.png *.PNG *.jpg *.JPG"}));
    EXPECT_EQ(
            dialog_arguments(DialogProgram::Zenity, folder, 0),
            (Args{"--file-selection", "--title=Export OGraf", "--directory", "--filename=/out/"}));
    EXPECT_EQ(dialog_arguments(DialogProgram::Kdialog, save, 77),
              (Args{"--title", "Save Title As", "--attach", "77", "--getsavefilename",
                    "/t/it's/Promo.hvnt", "*.hvnt *.HVNT|Halvorn Title (*.hvnt)"}));
    EXPECT_EQ(dialog_arguments(DialogProgram::Kdialog, open, 0),
              (Args{"--title", "Import Image", "--getopenfilename", ".",
                    "*.png *.PNG *.jpg *.JPG|Images (*.png;*.jpg)"}));
    EXPECT_EQ(dialog_arguments(DialogProgram::Kdialog, folder, 0),
              (Args{"--title", "Export OGraf", "--getexistingdirectory", "/out/"}));
    EXPECT_EQ(dialog_answer("/a b/c.hvnt\n"), "/a b/c.hvnt");
    EXPECT_EQ(dialog_answer("/a/c.hvnt\r\nmore\n"), "/a/c.hvnt");
}

// A stand-in zenity: call n writes its arguments (NUL-separated) to args.<n> and its process id
// to pid, then prints answer.<n> if the test left one (exit 0), else exits 1 (cancelled).
// With a file "hold" it waits before answering.
constexpr const char* kFakeZenity = R"(#!/bin/sh
PATH=/usr/bin:/bin
d="$FAKE_DIALOG_DIR"
n=$(cat "$d/count" 2>/dev/null || echo 0)
n=$((n + 1))
echo "$n" > "$d/count"
for a in "$@"; do printf '%s\0' "$a"; done > "$d/args.$n"
echo $$ > "$d/pid"
while [ -f "$d/hold" ]; do sleep 0.05; done
if [ -f "$d/answer.$n" ]; then cat "$d/answer.$n"; exit 0; fi
exit 1
)";

class FakeZenity : public hvtest::EditorFiles {
protected:
    void SetUp() override {
        hvtest::EditorFiles::SetUp();
        fake = tmp / "fake";
        fs::create_directories(fake);
        const fs::path program = tmp / "bin" / "zenity";
        std::ofstream(program) << kFakeZenity;
        fs::permissions(program, fs::perms::owner_all);
        env.set("FAKE_DIALOG_DIR", fake.string());
        s.file_dialog.external_allowed = true;
    }
    // A prepared export belongs to the toolkit context, which goes before the editor.
    void TearDown() override { s.png_export.draw_list.reset(); }
    void answer(int call, const std::string& path) {
        std::ofstream(fake / ("answer." + std::to_string(call)), std::ios::binary) << path << "\n";
    }
    std::vector<std::string> args(int call) {
        std::ifstream in(fake / ("args." + std::to_string(call)), std::ios::binary);
        std::vector<std::string> out;
        std::string a;
        while (std::getline(in, a, '\0')) out.push_back(a);
        return out;
    }
    // Polls as the frame loop does (inside a toolkit frame) until no dialog runs.
    void wait_for_dialog() {
        for (int i = 0; i < 1000 && file_dialog_running(s); ++i) {
            ui.frame([&] { poll_file_dialog(s); });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(file_dialog_running(s)) << "the dialog program did not end";
    }
    bool has_arg(int call, const std::string& a) {
        const std::vector<std::string> all = args(call);
        return std::find(all.begin(), all.end(), a) != all.end();
    }

    HeadlessImGui ui;
    fs::path fake;
};

TEST_F(FakeZenity, FileNamesFullOfShellCharactersSaveOpenAndExportAsTheyAre) {
    const std::string dir = (tmp / "it's \"here\" $(touch PWNED1); touch PWNED2").string();
    fs::create_directories(dir);
    const std::string name = "Promo's \"cut\" $(touch PWNED3); `touch PWNED4` & x";
    const std::string saved = dir + "/" + name + ".hvnt";
    make_dirty();

    answer(1, saved);
    save_command(s, false); // untitled: Save As
    EXPECT_TRUE(file_dialog_running(s));
    wait_for_dialog();
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(s.path, saved);
    EXPECT_EQ(title_name(), name);
    EXPECT_TRUE(has_arg(1, "--filename=Untitled.hvnt"));

    answer(2, dir + "/again");
    save_command(s, true); // proposes the current name, in its folder, as one argument
    wait_for_dialog();
    EXPECT_TRUE(has_arg(2, "--filename=" + saved)) << "the proposed name reached the program whole";
    EXPECT_TRUE(fs::exists(dir + "/again.hvnt"));

    make_dirty();
    answer(3, saved);
    choose_file(s, FileAction::Open);
    wait_for_dialog();
    settle_unsaved(s, 1); // the open goes through the guard
    EXPECT_EQ(s.path, saved);
    EXPECT_EQ(layer_count(s), 1);

    answer(4, dir + "/" + name);
    ui.frame([&] { choose_file(s, FileAction::ExportPng); });
    wait_for_dialog();
    EXPECT_EQ(s.png_export.path, dir + "/" + name + ".png");
    EXPECT_NE(s.png_export.draw_list, nullptr) << "the export was prepared";

    answer(5, dir + "/graphic");
    choose_file(s, FileAction::ExportOgraf); // a folder chooser
    wait_for_dialog();
    EXPECT_TRUE(has_arg(5, "--directory"));
    EXPECT_TRUE(fs::exists(fs::path(ograf::graphic_folder(dir + "/graphic", title_name())) /
                           "graphic.mjs"))
            << s.status_text;

    for (const fs::path& where : {fs::current_path(), fs::path(dir), tmp.path(), fake})
        for (const char* canary : {"PWNED1", "PWNED2", "PWNED3", "PWNED4"})
            EXPECT_FALSE(fs::exists(where / canary)) << where;
}

TEST_F(FakeZenity, CancellingRunsNothing) {
    make_dirty();
    save_command(s, false);
    wait_for_dialog();
    EXPECT_TRUE(s.path.empty());
    EXPECT_TRUE(is_dirty(s));
    EXPECT_FALSE(s.dialogs.path_prompt);
}

// A typed name without the extension gets it; when that file exists, the dialog comes back
// with the full name, so that it asks before replacing it.
TEST_F(FakeZenity, AnExistingFileIsNotReplacedWithoutTheDialogAsking) {
    const std::string existing = write_title("Promo.hvnt", 5);
    answer(1, (tmp / "Promo").string());
    answer(2, existing);
    save_command(s, true);
    wait_for_dialog();
    EXPECT_TRUE(has_arg(2, "--filename=" + existing));
    EXPECT_EQ(s.path, existing);

    answer(3, (tmp / "Fresh").string());
    save_command(s, true);
    wait_for_dialog();
    EXPECT_EQ(s.path, (tmp / "Fresh.hvnt").string());
    EXPECT_FALSE(fs::exists(fake / "args.4")) << "a new name is not asked again";
}

// Save in the Unsaved changes dialog of an untitled title waits for the dialog's answer and
// then runs the waiting action.
TEST_F(FakeZenity, GuardedActionRunsAfterTheDialogSave) {
    make_dirty();
    answer(1, (tmp / "Kept").string());
    request_quit(s);
    settle_unsaved(s, 0);
    EXPECT_FALSE(s.quit);
    wait_for_dialog();
    EXPECT_TRUE(s.quit);
    EXPECT_TRUE(fs::exists(tmp / "Kept.hvnt"));
}

TEST_F(FakeZenity, CancellingTheWaitEndsTheProgram) {
    std::ofstream(fake / "hold") << "";
    answer(1, (tmp / "Never").string());
    save_command(s, true);
    pid_t pid = 0;
    for (int i = 0; i < 500 && pid == 0; ++i) {
        std::ifstream(fake / "pid") >> pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(pid, 0);
    ui.frame([&] { poll_file_dialog(s); });
    EXPECT_TRUE(file_dialog_running(s));
    EXPECT_EQ(running_dialog_title(s), "Save Title As");
    save_command(s, false); // a second request while one runs is ignored
    cancel_file_dialog(s);
    EXPECT_FALSE(file_dialog_running(s));
    EXPECT_NE(::kill(pid, 0), 0) << "the dialog program was ended and reaped";
    EXPECT_FALSE(fs::exists(tmp / "Never.hvnt"));
}

// While the program runs, a note in the main window keeps the title from changing under it; a
// quit with unsaved changes asks first, and the note comes back when that is cancelled.
TEST_F(FakeZenity, TheWaitingNoteGivesWayToTheUnsavedChangesDialog) {
    std::ofstream(fake / "hold") << "";
    make_dirty();
    save_command(s, true);
    auto top = [&] {
        std::string name;
        ui.raw_frame([&] {
            draw_modal_dialogs(s);
            if (ImGuiWindow* w = ImGui::GetTopMostPopupModal()) name = w->Name;
        });
        return name;
    };
    EXPECT_EQ(top(), "Waiting for the file dialog");
    request_quit(s);
    EXPECT_EQ(top(), "Unsaved changes");
    EXPECT_EQ(top(), "Unsaved changes");
    s.dialogs.test_press = "Cancel";
    top();
    EXPECT_EQ(top(), "Waiting for the file dialog");
    EXPECT_FALSE(s.quit);
    s.dialogs.test_press = "Cancel";
    top();
    EXPECT_FALSE(file_dialog_running(s));
    EXPECT_EQ(top(), "");
}

// While the program runs, keys reach no shortcut, even in a frame without the waiting note.
TEST_F(FakeZenity, NoShortcutsWhileTheProgramRuns) {
    std::ofstream(fake / "hold") << "";
    save_command(s, true);
    ASSERT_TRUE(file_dialog_running(s));
    const int32_t layers = layer_count(s);
    ui.press_key(ImGuiKey_T, [&] { handle_shortcuts(s); });
    EXPECT_EQ(layer_count(s), layers) << "T added no text layer";
    cancel_file_dialog(s);
    ui.press_key(ImGuiKey_T, [&] { handle_shortcuts(s); });
    EXPECT_EQ(layer_count(s), layers + 1);
}

// Without a dialog program, or in screenshot runs (unless real dialogs are asked for), the
// path prompt asks.
TEST_F(FakeZenity, ThePathPromptStandsInWhenNoProgramMayRun) {
    s.file_dialog.external_allowed = false;
    choose_file(s, FileAction::Open);
    EXPECT_TRUE(s.dialogs.path_prompt);
    EXPECT_FALSE(file_dialog_running(s));
    EXPECT_FALSE(fs::exists(fake / "count"));

    s.dialogs.path_prompt = false;
    s.file_dialog.external_allowed = true;
    fs::remove(tmp / "bin" / "zenity");
    choose_file(s, FileAction::Open);
    EXPECT_TRUE(s.dialogs.path_prompt);
}

} // namespace
