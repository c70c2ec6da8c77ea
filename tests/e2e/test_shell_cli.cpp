// The real program, run as a user or a script would: screenshot runs under a virtual display,
// saving from the command line, and a run without any display.
#include "codecs.h"
#include "hvtool_output.h"
#include "run_program.h"
#include "test_folder.h"
#include "shell/demo_title.h"
#include "title_core.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kDesigner = HV_BIN_DIR "/halvorn-designer";
const std::string kHvtool = HV_BIN_DIR "/hvtool";

struct RunResult {
    int status = -1; // exit status, -1 when the program did not exit normally
    std::string out; // standard output and standard error, interleaved
    double seconds = 0.0;
};

using hvtest::objects_json;
using hvtest::read_whole_file;
using hvtest::shell_quote;

class ShellCli : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "settings"); }

    // Runs command (already quoted) with the settings folder in the temp folder and the leak
    // suppressions of the GL driver, never longer than a bounded time.
    RunResult run(const std::string& command, int timeout_seconds = 180) {
        // Interactive runs register the program with the desktop: in a private data folder.
        std::string env = "HALVORN_DESIGNER_DIR=" + shell_quote((dir / "settings").string()) +
                          " XDG_DATA_HOME=" + shell_quote((dir / "data").string());
        // Mesa leaks a few blocks whose allocation stacks the sanitizer's fast unwinder cannot
        // follow into the driver (no frame pointers there), so no suppression can name them. The
        // leak check is therefore off here (the editor's own code is leak-checked by the unit
        // tests); every other sanitizer report still ends the program with its own exit status.
        hvtest::set_sanitizer_exit_codes();
        const char* asan = std::getenv("ASAN_OPTIONS");
        env += " ASAN_OPTIONS=" + shell_quote(std::string(asan ? asan : "") + ":detect_leaks=0");
        const fs::path err = dir / "stderr.txt";
        const std::string full = "cd " + shell_quote(dir.string()) + " && env " + env +
                                 " timeout " + std::to_string(timeout_seconds) + " " + command +
                                 " > " + shell_quote(err.string()) + " 2>&1";
        const auto start = std::chrono::steady_clock::now();
        // Both streams go to the file, so a helper process that outlives the program cannot
        // hold the capture open.
        const int status = hvtest::run_program(full).status;
        RunResult r;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        r.status = status;
        r.out = read_whole_file(err);
        return r;
    }
    RunResult designer(const std::string& args) {
        return run(hvtest::xvfb_run(dir) + shell_quote(kDesigner) + " " + args);
    }

    hvtest::TestFolder dir{"hv_e2e_shell"};
};

// Width and height from a PNG's header chunk; 0, 0 when it is not a PNG.
std::pair<uint32_t, uint32_t> png_size(const fs::path& p) {
    const std::string b = read_whole_file(p);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
               (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
    };
    return {be32(16), be32(20)};
}

TEST_F(ShellCli, DemoShotWritesTheWindowAsPng) {
    const RunResult r = designer("--demo --shot shot.png");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("wrote shot.png"), std::string::npos) << r.out;
    const auto [w, h] = png_size(dir / "shot.png");
    EXPECT_EQ(w, 1600u);
    EXPECT_EQ(h, 900u);
    // Screenshot runs keep no layout file.
    EXPECT_FALSE(fs::exists(dir / "settings" / "layout.ini"));
}

TEST_F(ShellCli, DemoSavedFromTheCommandLineIsTheDemonstrationTitle) {
    const RunResult r = designer("--demo --save demo.hvnt --shot shot.png");
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::exists(dir / "demo.hvnt")) << r.out;

    // The same seven layers made in this process, saved, and described by hvtool.
    hv_register_codecs();
    TitleDocument* doc = tc_new_title(1920, 1080);
    ASSERT_EQ(add_demo_title(doc), 7);
    ASSERT_EQ(tc_save_title(doc, (dir / "expected.hvnt").c_str()), 0) << tc_last_error();
    tc_free_title(doc);

    const RunResult saved = run(shell_quote(kHvtool) + " title demo.hvnt");
    ASSERT_EQ(saved.status, 0) << saved.out;
    const RunResult expected = run(shell_quote(kHvtool) + " title expected.hvnt");
    ASSERT_EQ(expected.status, 0) << expected.out;
    EXPECT_NE(saved.out.find("\"objectCount\":7"), std::string::npos) << saved.out;
    EXPECT_NE(saved.out.find("\"name\":\"demo\""), std::string::npos)
            << "the title is named after its file";
    const std::string objects = objects_json(saved.out);
    EXPECT_FALSE(objects.empty());
    EXPECT_EQ(objects, objects_json(expected.out));
    for (const char* name : {"Bar", "Accent", "TitleStrip", "Name", "Title", "LiveBug", "LiveText"})
        EXPECT_NE(objects.find(std::string("\"name\":\"") + name + "\""), std::string::npos)
                << name;
}

TEST_F(ShellCli, SaveToAMissingFolderIsReportedAndStillEndsWell) {
    const std::string target = (dir / "no" / "such" / "folder" / "t.hvnt").string();
    const RunResult r = designer("--demo --save " + shell_quote(target) + " --shot shot.png");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("could not save " + target), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote shot.png"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ShellCli, WithoutADisplayTheGlfwErrorIsPrintedAndTheRunFails) {
    const RunResult r = run("env -u DISPLAY -u WAYLAND_DISPLAY " + shell_quote(kDesigner) +
                                    " --demo --shot shot.png",
                            60);
    EXPECT_EQ(r.status, 1) << r.out;
    // GLFW's own line (the Wayland client library may print a note of its own before it).
    const size_t at = r.out.find("GLFW error ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_TRUE(at == 0 || r.out[at - 1] == '\n') << r.out;
    EXPECT_NE(r.out.find(": ", at), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
    EXPECT_LT(r.seconds, 30.0);
}

TEST_F(ShellCli, DialogShotsAndOptionsWithoutEffectStillWrite) {
    // Named dialogs, an unknown dialog and a size without a starter: each run draws its 40
    // frames and writes the picture.
    for (const char* args : {"--dialog about", "--dialog keys", "--dialog error",
                             "--dialog nonsense --size 1280 720"}) {
        const RunResult r = designer(std::string(args) + " --demo --select 5 --shot shot.png");
        EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
        EXPECT_EQ(png_size(dir / "shot.png"), (std::pair<uint32_t, uint32_t>(1600u, 900u))) << args;
        fs::remove(dir / "shot.png");
    }
}

TEST_F(ShellCli, ExportPngWritesTheTitleAtItsSize) {
    RunResult r = designer("--demo --export-png title");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("wrote title.png"), std::string::npos) << r.out;
    EXPECT_EQ(png_size(dir / "title.png"), (std::pair<uint32_t, uint32_t>(1920u, 1080u)));

    r = designer("--demo --export-png " + shell_quote((dir / "missing" / "t.png").string()));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("could not write " + (dir / "missing" / "t.png").string()),
              std::string::npos)
            << r.out;
}

TEST_F(ShellCli, InteractiveRunKeepsItsLayoutInTheSettingsFolder) {
    // An old layout file in the working folder is carried over once; the toolkit then saves
    // the layout (it does so a few seconds after a change) to the settings folder only.
    std::ofstream(dir / "halvorn_designer.ini")
            << "[Window][Carried Over]\nPos=10,10\nSize=200,100\nCollapsed=0\n\n";
    const RunResult r = run(
            hvtest::xvfb_run(dir) + "timeout -s TERM 20 " + shell_quote(kDesigner) + " --demo", 60);
    EXPECT_EQ(r.status, 124) << r.out; // still running when stopped: it did not fail on its own
    const std::string layout = read_whole_file(dir / "settings" / "layout.ini");
    EXPECT_NE(layout.find("[Window][Carried Over]"), std::string::npos) << layout;
    EXPECT_NE(layout.find("[Window][Canvas]"), std::string::npos) << layout;
    EXPECT_NE(layout.find("[Docking][Data]"), std::string::npos) << layout;
    EXPECT_FALSE(fs::exists(dir / "imgui.ini"));
}

} // namespace
