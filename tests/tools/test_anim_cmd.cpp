// hvtool sample and hvtool length on a title written through the interface.
#include <gtest/gtest.h>

#include "run_program.h"
#include "title_core.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using hvtest::ProgramRun;

// Runs hvtool with the arguments (already quoted for the shell); stdout only.
ProgramRun hvtool(const std::string& args) {
    return hvtest::run_program(hvtest::shell_quote(HV_BIN_DIR "/hvtool") + " " + args +
                               " 2>/dev/null");
}

class AnimCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::string(HV_BIN_DIR) + "/hvtool"))
                << "build hvtool first";
        path_ = (std::filesystem::temp_directory_path() /
                 ("anim_cmd_" + std::to_string(getpid()) + ".hvnt"))
                        .string();
        TitleDocument* doc = tc_new_title(1280, 720);
        const int32_t index = tc_add_object(doc, TC_KIND_RECT);
        auto r = std::make_unique<ObjectRecord>();
        ASSERT_EQ(tc_get_object(doc, index, r.get()), 0);
        r->x = 100;
        r->y = 100;
        r->w = 400;
        r->h = 100;
        r->in = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, 1};
        r->out = AnimPreset{TC_EFFECT_FLY, TC_FROM_RIGHT, TC_EASE_LINEAR, 0.5f, 2};
        r->keys[TC_KEY_POSITION].count = 2;
        r->keys[TC_KEY_POSITION].keys[0] = Keyframe{0, 100, 100, TC_INTERP_LINEAR};
        r->keys[TC_KEY_POSITION].keys[1] = Keyframe{3, 400, 100, TC_INTERP_LINEAR};
        ASSERT_EQ(tc_set_object(doc, index, r.get()), 0);
        ASSERT_EQ(tc_save_title(doc, path_.c_str()), 0) << tc_last_error();
        tc_free_title(doc);
    }
    void TearDown() override { std::filesystem::remove(path_); }
    std::string path_;
};

TEST_F(AnimCommands, SampleAndLength) {
    const std::string q = hvtest::shell_quote(path_);
    // In at 0.5 s: the keys have moved the layer 50 pixels right, the slide (half of the
    // 400-pixel box) is half-way and holds it 100 pixels left.
    const ProgramRun in = hvtool("sample " + q + " 0 0 0.5");
    ASSERT_EQ(in.status, 0);
    EXPECT_EQ(in.out,
              "{\"offsetX\":-50.0,\"offsetY\":0.0,\"scaleX\":1.0,\"scaleY\":1.0,\"rotation\":0.0,"
              "\"effectOpacity\":0.5,\"clipLeft\":0.0,\"clipTop\":0.0,\"clipRight\":1.0,"
              "\"clipBottom\":1.0,\"reveal\":1.0,\"visible\":1,\"opacity\":1.0}\n");
    // Out at 1.5 s: the final key moves the layer 300 pixels right; the fly to the right is
    // half-way from the box's left side (400) to the picture's edge (1280): 440 more.
    const ProgramRun out = hvtool("sample " + q + " 0 1 1.5");
    ASSERT_EQ(out.status, 0);
    EXPECT_NE(out.out.find("\"offsetX\":740.0,"), std::string::npos) << out.out;

    EXPECT_EQ(hvtool("length " + q + " in").out, "3.0\n");
    EXPECT_EQ(hvtool("length " + q + " out").out, "2.5\n");
}

TEST_F(AnimCommands, BadArgumentsFail) {
    const std::string q = hvtest::shell_quote(path_);
    // Usage errors and a layer the title lacks give 1; a file that cannot be read gives 2.
    const std::pair<std::string, int> cases[] = {
            {"sample " + q + " 1 0 0", 1},    {"sample " + q + " -1 0 0", 1},
            {"sample " + q + " x 0 0", 1},    {"sample " + q + " 0 0 0.5s", 1},
            {"sample " + q + " 0 0", 1},      {"sample /nonexistent.hvnt 0 0 0", 2},
            {"length " + q + " sideways", 1}, {"length /nonexistent.hvnt in", 2},
    };
    for (const auto& [args, status] : cases) {
        const ProgramRun r = hvtool(args);
        EXPECT_EQ(r.status, status) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

} // namespace
