// Hostile titles through the real editor under a virtual display: sizes the graphics driver
// would abort on are refused with a clear error before they reach it.
#include "run_program.h"
#include "test_folder.h"

#include "codecs.h"
#include "document.h" // a title side beyond what tc_set_title_size allows, as a file may say
#include "title_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kSuppressions = HV_TEST_FIXTURES "/../lsan.supp";

class HostileCli : public ::testing::Test {
protected:
    void SetUp() override {
        HV_SKIP_WITHOUT_XVFB();
        hv_register_codecs();
    }
    hvtest::ProgramRun designer(const std::string& args) {
        return hvtest::run_program(hvtest::designer_command(args, tmp / "settings", kSuppressions),
                                   tmp / "stderr.txt");
    }
    hvtest::TestFolder tmp{"hv_e2e_hostile"};
};

// A title 2^30 pixels wide (or high) exports nothing and says why, instead of the driver
// aborting with "stack smashing detected".
TEST_F(HostileCli, ACanvasSideBeyondTheGraphicsCardIsRefusedWithAClearError) {
    for (const auto& [w, h] : {std::pair{1u << 30, 1080u}, std::pair{1920u, 1u << 31}}) {
        TitleDocument* doc = tc_new_title(1920, 1080);
        tc::content_of(*doc).width = w;
        tc::content_of(*doc).height = h;
        tc_add_object(doc, TC_KIND_RECT);
        const fs::path file = tmp / "huge.hvnt", png = tmp / "huge.png";
        ASSERT_EQ(tc_save_title(doc, file.c_str()), 0) << tc_last_error();
        tc_free_title(doc);
        const hvtest::ProgramRun run =
                designer(hvtest::shell_quote(file.string()) + " --export-png " +
                         hvtest::shell_quote(png.string()));
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string said = "could not write " + png.string() + ": the title is " +
                                 std::to_string(std::min<uint32_t>(w, INT32_MAX)) + " x " +
                                 std::to_string(std::min<uint32_t>(h, INT32_MAX)) +
                                 " pixels; this graphics card draws at most ";
        EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(png));
    }
}

} // namespace
