// Large pictures imported on a worker: the editor goes on while they are read, they join the
// title as one undo step in the order asked, and a failure is reported as a direct import's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "codecs.h"
#include "files/file_commands.h"
#include "files/picture_import.h"
#include "headless_imgui.h"
#include "state/editor_state.h"

namespace fs = std::filesystem;

namespace {

class PictureImport : public ::testing::Test {
protected:
    void SetUp() override {
        hv_register_codecs();
        dir = fs::temp_directory_path() / ("hv_picture_import_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        setenv("HALVORN_DESIGNER_DIR", (dir / "settings").c_str(), 1);
        s.unattended = true;
        start_up(s);
        s.unattended = false; // an interactive editor reads large pictures on a worker
    }
    void TearDown() override { fs::remove_all(dir); }

    // A picture of one colour, quick to write and read even when large.
    std::string picture(const char* name, int w, int h) {
        const std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0x7F);
        const std::string path = (dir / name).string();
        EXPECT_EQ(tc_write_png(path.c_str(), w, h, px.data()), 0) << tc_last_error();
        return path;
    }
    // Frames until every import has ended; the number of frames drawn meanwhile.
    int frames_until_done() {
        int frames = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (picture_import_running(s) && std::chrono::steady_clock::now() < give_up) {
            ui.raw_frame([&] { poll_picture_import(s); });
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return frames;
    }

    fs::path dir;
    HeadlessImGui ui;
    EditorState s;
};

TEST_F(PictureImport, LargePicturesJoinTheTitleAfterTheWorkerInTheOrderAsked) {
    const std::string big = picture("Big.png", 4200, 4100), wide = picture("Wide.png", 8200, 2100);
    const std::string small = picture("Small.png", 300, 200);
    EXPECT_TRUE(picture_is_large(big));
    EXPECT_FALSE(picture_is_large(small));

    ASSERT_TRUE(import_image_file(s, big));
    ASSERT_TRUE(import_image_file(s, wide));
    EXPECT_EQ(layer_count(s), 0) << "the pictures are read on a worker";
    EXPECT_TRUE(picture_import_running(s));
    EXPECT_GE(picture_import_progress(s), 0.0f);
    EXPECT_GT(frames_until_done(), 1) << "frames went on while the pictures were read";
    ASSERT_EQ(layer_count(s), 2);
    EXPECT_EQ(picture_import_progress(s), -1.0f);
    EXPECT_EQ(s.status_text, "Imported Wide.png");
    EXPECT_EQ(selected_indexes(s), std::vector<int32_t>{1});
    ObjectRecord r;
    ASSERT_EQ(tc_get_object(s.document, 0, &r), 0);
    EXPECT_STREQ(r.name, "Big");

    ASSERT_TRUE(import_image_file(s, small));
    EXPECT_EQ(layer_count(s), 3) << "a small picture is taken at once";
    tc_undo(s.document);
    tc_undo(s.document);
    EXPECT_EQ(layer_count(s), 1) << "each picture is one undo step";
}

TEST_F(PictureImport, FailureOnTheWorkerIsReportedAsADirectImportsIs) {
    const std::string big = picture("Broken.png", 4200, 4100);
    std::vector<char> head(2000);
    std::ifstream(big, std::ios::binary).read(head.data(), 2000);
    std::ofstream(big, std::ios::binary | std::ios::trunc).write(head.data(), 2000);
    ASSERT_TRUE(picture_is_large(big)) << "the header still names its size";

    import_image_file(s, big);
    frames_until_done();
    EXPECT_EQ(layer_count(s), 0);
    EXPECT_EQ(s.status_text, "Could not import the picture");
    EXPECT_EQ(s.dialogs.error_details.rfind("Broken.png: ", 0), 0u) << s.dialogs.error_details;
    EXPECT_EQ(tc_undo(s.document), 0) << "no undo step was left behind";
}

} // namespace
