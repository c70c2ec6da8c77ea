// The real program as a Linux desktop program: --help and --version without a display, the
// splash picture, Photoshop files from the command line, and an interactive start that registers
// the program with the desktop in a private data folder.
#include "psd_file_bytes.h"
#include "hvtool_output.h"
#include "run_program.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "codecs.h"
#include "shell/splash_picture.h"

namespace fs = std::filesystem;
using hvtest::objects_json;
using hvtest::read_whole_file;
using hvtest::shell_quote;

namespace {

// Adjacent string literals join at compile time, so HV_BIN_DIR and HV_TESTDATA_DIR must expand to
// string literals; kPsdDir keeps its trailing slash so a file name can be appended directly.
const std::string kDesigner = HV_BIN_DIR "/halvorn-designer";
const std::string kHvtool = HV_BIN_DIR "/hvtool";
const std::string kPsdDir = HV_TESTDATA_DIR "/psd/";

// Asks the shell's command -v and discards its output; true only when the shell exits with status
// 0. The name is pasted into the command unquoted, so it must be a plain word.
bool have_tool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Each test gets a fresh TestFolder with empty settings and data folders, so a desktop
// registration from one test cannot be seen by another.
class DesktopCli : public ::testing::Test {
protected:
    void SetUp() override {
        hv_register_codecs();
        fs::create_directories(dir / "settings");
        fs::create_directories(dir / "data");
    }
    // Runs command in dir with private settings and data folders; standard output in out, standard
    // error in err.
    hvtest::ProgramRun run(const std::string& command, int timeout = 180) {
        // Keeps the caller's LSAN_OPTIONS when set and non-empty, otherwise points at the
        // suppressions file; exitcode=0 is appended below so a leak report never changes the
        // status a test checks.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string base =
                lsan && *lsan ? std::string(lsan)
                              : "suppressions=" + std::string(HV_TEST_FIXTURES) + "/../lsan.supp";
        // Runs inside the test folder with HALVORN_DESIGNER_DIR and XDG_DATA_HOME redirected, so
        // settings and desktop registration land in the private folders; the outer timeout kills a
        // hung program after timeout seconds.
        const std::string full =
                "cd " + shell_quote(dir.string()) +
                " && env HALVORN_DESIGNER_DIR=" + shell_quote((dir / "settings").string()) +
                " XDG_DATA_HOME=" + shell_quote((dir / "data").string()) +
                " LSAN_OPTIONS=" + shell_quote(base + ":exitcode=0") + " timeout " +
                std::to_string(timeout) + " " + command;
        return hvtest::run_program(full, dir / "stderr.txt");
    }
    // Maps each regular file under data to its last write time; two equal maps mean no file was
    // added, removed or rewritten between them. SetUp must already have created data, or the
    // iterator throws.
    std::map<std::string, fs::file_time_type> data_times() const {
        std::map<std::string, fs::file_time_type> t;
        for (const auto& e : fs::recursive_directory_iterator(dir / "data"))
            if (e.is_regular_file()) t[e.path().string()] = e.last_write_time();
        return t;
    }
    hvtest::TestFolder dir{"hv_desktop_cli"};
};

// Unsets both display variables for the command that follows; the trailing space lets it be used
// as a prefix.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY ";

TEST_F(DesktopCli, HelpAndVersionNeedNoDisplay) {
    hvtest::ProgramRun r = run(kNoDisplay + shell_quote(kDesigner) + " --help");
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 only matches at the start, so this checks that the output begins with
    // the usage line.
    EXPECT_EQ(r.out.rfind("Usage: halvorn-designer", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  --import-psd "), std::string::npos) << r.out;
    r = run(kNoDisplay + shell_quote(kDesigner) + " --version");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Halvorn Title Designer 0.1.0\n");
}

TEST_F(DesktopCli, WithoutADisplayTheCauseIsNamed) {
    const hvtest::ProgramRun r = run(kNoDisplay + shell_quote(kDesigner), 60);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no display: set DISPLAY or WAYLAND_DISPLAY\n"), std::string::npos)
            << r.err;
    // Both the cause and the underlying GLFW message must appear in standard error.
    EXPECT_NE(r.err.find("GLFW error "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "data" / "applications"))
            << "nothing registered for a run that did not start";
}

TEST_F(DesktopCli, SplashShotDrawsTheVersionInItsPlaceWithoutAWindow) {
    const fs::path shipped = fs::path(HV_BIN_DIR) / "assets" / "brand" / "splash.png";
    RgbaPicture plain, shot;
    ASSERT_TRUE(read_picture_file(shipped.string(), plain)) << shipped;
    const hvtest::ProgramRun r =
            run(kNoDisplay + shell_quote(kDesigner) + " --splash-shot splash.png --demo", 60);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wrote splash.png"), std::string::npos) << r.err;
    ASSERT_TRUE(read_picture_file((dir / "splash.png").string(), shot));
    ASSERT_EQ(shot.width, plain.width);
    ASSERT_EQ(shot.height, plain.height);
    // k scales the fixed margins of the version box; for example, k = 2 and a height of 600 give
    // rows 512 to 551 and columns from 56 up to width - 56.
    const int k = splash_scale(plain);
    int changed = 0, outside = 0, min_x = shot.width;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const size_t i = (size_t(y) * size_t(shot.width) + size_t(x)) * 4;
            // A pixel counts as changed only when its first two channels differ by 3 or more in
            // total; red and green each off by 1 give 2 and are skipped as noise.
            if (std::abs(int(shot.pixels[i]) - int(plain.pixels[i])) +
                        std::abs(int(shot.pixels[i + 1]) - int(plain.pixels[i + 1])) <
                3)
                continue;
            const bool inside = x >= 28 * k && x < shot.width - 28 * k &&
                                y >= shot.height - 44 * k && y < shot.height - 24 * k;
            inside ? ++changed : ++outside;
            min_x = std::min(min_x, x);
        }
    EXPECT_GT(changed, 50) << "the version line is drawn";
    EXPECT_EQ(outside, 0) << "and nothing else changes";
    // min_x is the leftmost changed pixel; since it starts at the width, this check alone would
    // pass with nothing drawn, which is why changed > 50 is checked too.
    EXPECT_GT(min_x, shot.width / 2) << "right-aligned";
    EXPECT_FALSE(fs::exists(dir / "data" / "applications")) << "--splash-shot registers nothing";

    // The parent folders do not exist, so the write must fail and the run must exit with status 1.
    const hvtest::ProgramRun failed = run(
            kNoDisplay + shell_quote(kDesigner) + " --splash-shot no/such/folder/splash.png", 60);
    EXPECT_EQ(failed.status, 1) << "a splash that could not be written is a failed run";
    EXPECT_NE(failed.err.find("could not write"), std::string::npos) << failed.err;
}

// A file with text, a hidden layer and a group when ../shared is absent.
std::string photoshop_file(const fs::path& dir) {
    // The shared sample is preferred; otherwise a small file is built and written into dir.
    // Records are listed bottom first, so the group's closing marker comes before its layers and
    // its opening record after them.
    if (fs::exists(kPsdDir + "text.psd")) return kPsdDir + "text.psd";
    psdtest::File f;
    f.width = 64, f.height = 48;
    psdtest::Layer hidden = psdtest::solid_layer("Hidden", 1, 1, 4, 4, 0, 0, 200);
    // Bit 0x02 of the layer flags marks this layer hidden.
    hidden.flags = 0x02;
    f.layerInfo = psdtest::layer_info(
            {psdtest::solid_layer("Back", 0, 0, 64, 48, 10, 20, 30), psdtest::group_end(),
             psdtest::solid_layer("In", 2, 2, 10, 4, 0, 200, 0), hidden,
             psdtest::group_open("Group"), psdtest::solid_layer("Top", 5, 5, 8, 8, 255, 255, 255)});
    const psdtest::Bytes bytes = psdtest::build(f);
    const fs::path p = dir / "fixture.psd";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
}

TEST_F(DesktopCli, ImportPsdFromTheCommandLineMatchesHvtool) {
    const std::string psd = photoshop_file(dir);
    // The editor imports, takes a screenshot and saves; hvtool then imports the same file with
    // text and title size; both saved titles must list the same objects.
    hvtest::ProgramRun r = run(hvtest::xvfb_run(dir) + shell_quote(kDesigner) + " --import-psd " +
                               shell_quote(psd) + " --shot shot.png --save t.hvnt");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run(shell_quote(kHvtool) + " import-psd " + shell_quote(psd) +
            " t2.hvnt --text --set-size");
    ASSERT_EQ(r.status, 0) << r.err;
    const hvtest::ProgramRun designer = run(shell_quote(kHvtool) + " title t.hvnt");
    const hvtest::ProgramRun tool = run(shell_quote(kHvtool) + " title t2.hvnt");
    ASSERT_EQ(designer.status, 0) << designer.err;
    const std::string objects = objects_json(designer.out);
    EXPECT_NE(objects.find("\"name\""), std::string::npos) << designer.out;
    EXPECT_EQ(objects, objects_json(tool.out));
    // The designer's import must have produced at least one object, so the equality above is not
    // two empty lists.
    EXPECT_EQ(designer.out.find("\"objectCount\":0"), std::string::npos) << designer.out;
}

TEST_F(DesktopCli, PhotoshopFileOnTheCommandLineOpensTheDialog) {
    const std::string psd = photoshop_file(dir);
    // A bare Photoshop path opens the import dialog rather than importing straight away.
    const hvtest::ProgramRun r = run(hvtest::xvfb_run(dir) + shell_quote(kDesigner) + " " +
                                     shell_quote(psd) + " --shot shot.png --save t.hvnt");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wrote shot.png"), std::string::npos) << r.err;
    const hvtest::ProgramRun title = run(shell_quote(kHvtool) + " title t.hvnt");
    EXPECT_NE(title.out.find("\"objectCount\":0"), std::string::npos)
            << "the dialog waits for the designer: " << title.out;
}

TEST_F(DesktopCli, InteractiveStartRegistersOnceInThePrivateDataFolder) {
    // The inner timeout sends TERM after 8 seconds; its status 124 shows the editor was still
    // running, that is, it started normally.
    const std::string start = hvtest::xvfb_run(dir) + "timeout -s TERM 8 " + shell_quote(kDesigner);
    hvtest::ProgramRun r = run(start, 60);
    EXPECT_EQ(r.status, 124) << r.err; // still running when stopped
    const fs::path entry = dir / "data" / "applications" / "halvorn-designer.desktop";
    ASSERT_TRUE(fs::exists(entry)) << r.err;
    EXPECT_TRUE(fs::exists(dir / "data" / "mime" / "packages" / "halvorn-designer.xml"));
    EXPECT_TRUE(fs::exists(dir / "data" / "icons" / "hicolor" / "48x48" / "apps" /
                           "halvorn-designer.png"));
    EXPECT_TRUE(fs::exists(dir / "data" / "icons" / "hicolor" / "256x256" / "mimetypes" /
                           "application-x-halvorn-title.png"));
    // The entry must launch the canonical path of the program, quoted, with %F for the files to
    // open.
    EXPECT_NE(read_whole_file(entry).find("Exec=\"" + fs::canonical(kDesigner).string() + "\" %F"),
              std::string::npos)
            << read_whole_file(entry);
    // These checks run only where the tools are installed and are skipped silently otherwise.
    if (have_tool("desktop-file-validate")) {
        const hvtest::ProgramRun v = run("desktop-file-validate " + shell_quote(entry.string()));
        EXPECT_EQ(v.status, 0) << v.out << v.err;
    }
    if (have_tool("xdg-mime") && have_tool("gio") && have_tool("update-mime-database")) {
        std::ofstream(dir / "some.hvnt") << "HVNT";
        const hvtest::ProgramRun q =
                run("env XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype some.hvnt");
        EXPECT_EQ(q.out, "application/x-halvorn-title\n") << q.err;
    }
    // Snapshot taken after the first start so the second start can be shown to change nothing.
    const auto before = data_times();
    r = run(start, 60);
    EXPECT_EQ(r.status, 124) << r.err;
    EXPECT_EQ(data_times(), before) << "a second start writes nothing";
}

} // namespace
