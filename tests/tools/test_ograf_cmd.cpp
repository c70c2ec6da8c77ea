// hvtool export-ograf, run as the built program: the graphic in a folder named after the title,
// and the rule for another title's graphic there (refused unless --replace).
#include "run_program.h"
#include "test_folder.h"
#include "title_core.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The fixture only needs hvtool to have been built. Every export writes into this test's own
// folder.
struct OgrafCommand : ::testing::Test {
    hvtest::TestFolder dir{"hv_hvtool_ograf"};
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(HV_BIN_DIR) / "hvtool")) << "build hvtool first";
    }

    // A title named "Promo" at dir/file.
    std::string title(const std::string& file) {
        // Every title is named "Promo" whatever its file, so the titles in a/ and b/ export to the
        // same out/Promo folder. The parent folder is created first so the save can succeed.
        TitleDocument* doc = tc_new_title(640, 360);
        tc_set_title_name(doc, "Promo");
        tc_add_object(doc, TC_KIND_TEXT);
        const std::string path = (dir / file).string();
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_EQ(tc_save_title(doc, path.c_str()), 0) << tc_last_error();
        tc_free_title(doc);
        return path;
    }
    hvtest::ProgramRun run(const std::vector<std::string>& args) {
        return hvtest::run_program(hvtest::command_line(HV_BIN_DIR "/hvtool", args),
                                   dir / "stderr.txt");
    }
};

// After the --replace run, out/Promo holds b's graphic, so exporting b again would count as the
// same title. The final status of 1 therefore comes from the --force option itself, not from the
// folder rule.
TEST_F(OgrafCommand, AnotherTitlesGraphicIsReplacedOnlyWithReplace) {
    const std::string out = (dir / "out").string(), graphic = out + "/Promo";
    const std::string a = title("a/Promo.hvnt"), b = title("b/Promo.hvnt");
    const auto first = run({"export-ograf", a, out});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "{\"folder\":\"" + graphic + "\",\"manifest\":\"Promo.ograf.json\"}\n");
    EXPECT_EQ(run({"export-ograf", a, out}).status, 0) << "the same title is replaced";

    const auto refused = run({"export-ograf", b, out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "hvtool: '" + graphic +
                                   "' holds the OGraf graphic of another title (give --replace "
                                   "to replace it)\n");
    EXPECT_EQ(run({"export-ograf", b, out, "--replace"}).status, 0);
    EXPECT_EQ(run({"export-ograf", b, out, "--force"}).status, 1);
}

} // namespace
