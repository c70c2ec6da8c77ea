// hvtool psd and hvtool import-psd, run as the built program over our own Photoshop files and,
// when the shared folder is there, over the real files of the same names.
#include "json_checked.h"
#include "psd_fixtures.h"
#include "run_program.h"
#include "test_folder.h"
#include "title_core.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hvtest::parse_json_checked;
using hvtest::ProgramRun;

// The base SetUp runs first. When it skips the case, for example because a shared file is absent,
// the method returns before the hvtool check can fail a skipped test.
struct PsdCommands : psdtest::SourceTest {
    hvtest::TestFolder dir{"hv_hvtool_psd"};
    void SetUp() override {
        SourceTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(fs::exists(fs::path(HV_BIN_DIR) / "hvtool")) << "build hvtool first";
        hv_register_codecs();
    }

    ProgramRun run(const std::vector<std::string>& args) {
        return hvtest::run_program(hvtest::command_line(HV_BIN_DIR "/hvtool", args),
                                   dir / "stderr.txt");
    }
};

} // namespace

// The TEST_P cases below depend on this line to be run over the fixture's sources.
PSD_OWN_AND_SHARED(PsdCommands);

// opaqueCount 20000 = 100 x 200, so every composite pixel is opaque. Layer 4's alphaSum of 255 x
// 100 x 200 = 5,100,000 means it covers the whole canvas at full alpha. Layer 0, in Pass Through,
// has null pixels, and Layer 3 sits under layer 2 and is not effectively visible.
TEST_P(PsdCommands, DescribesFileAndLayers) {
    const ProgramRun r = run({"psd", path("hidden-groups.psd")});
    ASSERT_EQ(r.status, 0) << r.err;
    const tc::JsonValue v = parse_json_checked(r.out);
    const tc::JsonValue* info = v.get_object("info");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->get_int("width", 0), 100);
    EXPECT_EQ(info->get_int("height", 0), 200);
    EXPECT_EQ(info->get_int("layerCount", 0), 5);
    EXPECT_EQ(info->find("hasComposite")->as_bool(), true);
    EXPECT_EQ(info->get_object("composite")->get_int("opaqueCount", 0), 20000);
    const auto& layers = v.get_array("layers");
    ASSERT_EQ(layers.size(), 5u);
    EXPECT_EQ(layers[3].get_string("name", ""), "Shape 1");
    EXPECT_EQ(layers[3].get_int("parent", 0), 2);
    EXPECT_FALSE(layers[3].find("effectiveVisible")->as_bool());
    EXPECT_EQ(layers[0].get_string("blendMode", ""), "Pass Through");
    EXPECT_EQ(layers[0].find("pixels")->kind(), tc::JsonValue::Kind::Null);
    EXPECT_GT(layers[1].get_object("pixels")->get_float("meanR", 0), 200.0f);
    EXPECT_EQ(layers[4].get_object("pixels")->get_int("alphaSum", 0), 255 * 100 * 200);

    // A Lab file exits with 5 and a message on standard error naming the colour mode.
    const ProgramRun lab = run({"psd", path("colormodes/4x4_8bit_lab.psd")});
    EXPECT_EQ(lab.status, 5); // unsupported
    EXPECT_NE(lab.err.find(
                      "unsupported color mode: Lab \xE2\x80\x94 convert to RGB in Photoshop first"),
              std::string::npos)
            << lab.err;
}

// --fit with --size 800 400 places the 400 x 400 background at width 400, centred at x = (800 -
// 400) / 2 = 200. The text layer at index 1 keeps its lines joined by newlines.
TEST_P(PsdCommands, ImportsIntoANewTitle) {
    const std::string out = (dir / "text.hvnt").string();
    ProgramRun r =
            run({"import-psd", path("text.psd"), out, "--text", "--fit", "--size", "800", "400"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(parse_json_checked(r.out).get_int("added", 0), 2);
    TitleDocument* doc = tc_open_title(out.c_str());
    ASSERT_TRUE(doc) << tc_last_error();
    TitleInfo info{};
    tc_title_info(doc, &info);
    EXPECT_EQ(info.width, 800u);
    EXPECT_EQ(info.objectCount, 2u);
    ObjectRecord rec{};
    ASSERT_EQ(tc_get_object(doc, 1, &rec), 0);
    EXPECT_EQ(rec.kind, TC_KIND_TEXT);
    EXPECT_STREQ(rec.text, "Line 1\nLine 2\nLine 3 and text");
    ASSERT_EQ(tc_get_object(doc, 0, &rec), 0);
    EXPECT_EQ(rec.w, 400.0f) << "the 400 x 400 background fitted into 800 x 400";
    EXPECT_EQ(rec.x, 200.0f);
    tc_free_title(doc);

    // Run again on the same file with --flattened and --set-size, the import adds one layer and
    // reports width 400, the width of text.psd.
    r = run({"import-psd", path("text.psd"), out, "--flattened", "--set-size"});
    ASSERT_EQ(r.status, 0) << r.err;
    const tc::JsonValue v = parse_json_checked(r.out);
    EXPECT_EQ(v.get_int("added", 0), 1);
    EXPECT_EQ(v.get_int("width", 0), 400);

    // An unknown option exits with 1, and an input file that cannot be read exits with 2.
    EXPECT_EQ(run({"import-psd", path("text.psd"), out, "--bogus"}).status, 1);
    EXPECT_EQ(run({"import-psd", (dir / "missing.psd").string(), out}).status, 2);
}
