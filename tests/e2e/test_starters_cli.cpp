// Starter titles made by the real program on other picture sizes (--starter N --size W H), saved
// from the command line and read back with hvtool title.
#include "json_checked.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// One layer's expected placement in a saved starter, found by its name; each number is compared
// with hvtool's "x", "y", "w", "h" or "cornerRadius" within 0.01.
struct Expected {
    const char* name;
    float x, y, w, h, corner;
};

// One run of the designer: its starter and size arguments, the picture size hvtool must report
// under "info", and two layers whose placement is checked.
struct Case {
    const char* args;
    uint32_t width, height;
    Expected layers[2];
};

TEST(StartersCli, SavedStartersKeepTheirPlacementOnOtherSizes) {
    // The process id in the folder name keeps simultaneous runs of this test from sharing files.
    const fs::path dir =
            fs::temp_directory_path() / ("hv_e2e_starters_" + std::to_string(::getpid()));
    fs::create_directories(dir / "settings");
    // The fractional values are matched within 0.01 below, so a float result a few thousandths off
    // still passes.
    const Case cases[] = {
            {"--starter 1 --size 1280 720",
             1280,
             720,
             {{"Bar", 113.333f, 546.667f, 600, 61.333f, 2.667f},
              {"Role", 137.333f, 609.333f, 386.667f, 26.667f, 0}}},
            {"--starter 3 --size 3840 2160",
             3840,
             2160,
             {{"BugBox", 3100, 140, 400, 120, 60}, {"Bug", 3100, 140, 400, 120, 0}}},
            {"--starter 4 --size 1080 1920",
             1080,
             1920,
             {{"Background", 0, 0, 1080, 1920, 0}, {"Title", 144, 816, 792, 135, 0}}},
    };
    for (const Case& c : cases) {
        // Every case saves to the same t.hvnt. It is removed at the end of each pass, so hvtool
        // can never read the previous case's file.
        const fs::path saved = dir / "t.hvnt";
        const std::string args = std::string(c.args) + " --shot " +
                                 hvtest::shell_quote((dir / "shot.png").string()) + " --save " +
                                 hvtest::shell_quote(saved.string());
        // The screenshot and the save both go into the temp folder, and the settings folder keeps
        // the program's own settings away from the user's.
        const hvtest::ProgramRun run = hvtest::run_program(
                hvtest::designer_command(args, dir / "settings", HV_TEST_FIXTURES "/../lsan.supp"),
                dir / "stderr.txt");
        ASSERT_EQ(run.status, 0) << c.args << "\n" << run.err;
        const hvtest::ProgramRun described = hvtest::run_program(
                hvtest::command_line(HV_BIN_DIR "/hvtool", {"title", saved.string()}),
                dir / "stderr.txt");
        ASSERT_EQ(described.status, 0) << described.err;
        const tc::JsonValue root = hvtest::parse_json_checked(described.out);
        // A missing "width" or "height" reads as 0 and fails against every expected size.
        EXPECT_EQ(root.get_object("info")->get_int("width", 0), c.width) << c.args;
        EXPECT_EQ(root.get_object("info")->get_int("height", 0), c.height) << c.args;
        for (const Expected& e : c.layers) {
            const tc::JsonValue* found = nullptr;
            // If two layers share a name, the last one in the array is the one checked.
            for (const tc::JsonValue& o : root.get_array("objects"))
                if (o.get_string("name", "") == e.name) found = &o;
            ASSERT_NE(found, nullptr) << e.name;
            // A missing field reads as -1, which is more than 0.01 from every expected value,
            // including a corner of 0.
            EXPECT_NEAR(found->get_float("x", -1), e.x, 0.01f) << e.name;
            EXPECT_NEAR(found->get_float("y", -1), e.y, 0.01f) << e.name;
            EXPECT_NEAR(found->get_float("w", -1), e.w, 0.01f) << e.name;
            EXPECT_NEAR(found->get_float("h", -1), e.h, 0.01f) << e.name;
            EXPECT_NEAR(found->get_float("cornerRadius", -1), e.corner, 0.01f) << e.name;
        }
        fs::remove(saved);
    }
    fs::remove_all(dir);
}

} // namespace
