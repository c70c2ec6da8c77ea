// The PNG write queue: pictures written on the worker come back in the order handed over, with
// failures (a folder that is missing, a picture that could not be made) in their places.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs.h"
#include "files/png_write_queue.h"

namespace fs = std::filesystem;

namespace {

// Six jobs are handed over. Index 2 points into a missing folder, so its write fails on the
// worker, and index 4 is given as a failure through fail(). The results must come back in
// hand-over order with errors only at 2 and 4.
TEST(PngWriteQueue, WritesInOrderAndReportsFailuresInTheirPlaces) {
    hv_register_codecs();
    const fs::path dir = fs::temp_directory_path() / ("hv-queue-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each 16×9 RGBA picture gets its own shade (1, 41, 81 and so on) and a transparent first row.
    // A decoded file must then match its own job, alpha included.
    auto picture = [](uint8_t shade) {
        std::vector<uint8_t> px(16 * 9 * 4, shade);
        for (size_t i = 0; i < 16 * 4; ++i) px[i] = 0; // a transparent first row
        return px;
    };
    std::vector<std::string> paths;
    {
        PngWriteQueue queue;
        for (int i = 0; i < 6; ++i) {
            const std::string path =
                    (i == 2 ? dir / "missing" / "x.png" : dir / ("s" + std::to_string(i) + ".png"))
                            .string();
            paths.push_back(path);
            if (i == 4)
                queue.fail(path, "drawn off screen: no");
            else
                queue.write(path, picture(uint8_t(40 * i + 1)), 16, 9);
        }
        // With true, this call yields all six results at once. The later call with false finds
        // none left.
        const std::vector<PngWriteResult> results = queue.take_results(true);
        ASSERT_EQ(results.size(), paths.size());
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].path, paths[i]);
            EXPECT_EQ(results[i].error.empty(), i != 2 && i != 4) << i << ": " << results[i].error;
        }
        EXPECT_EQ(results[4].error, "drawn off screen: no");
        EXPECT_TRUE(queue.take_results(false).empty()) << "each result is taken once";
        // The queue keeps one written picture's buffer: 16 × 9 × 4 = 576 bytes.
        EXPECT_EQ(queue.spare_pixels().size(), 16u * 9u * 4u) << "a written picture's memory";
    }
    const CodecTable codecs = hv_codec_table();
    // Only the jobs that succeeded are decoded. Each file must give back exactly the pixels handed
    // over, w × h × 4 bytes.
    for (int i : {0, 1, 3, 5}) {
        std::ifstream in(paths[size_t(i)], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        int32_t w = 0, h = 0;
        uint8_t* px = codecs.decode_image(bytes.data(), bytes.size(), &w, &h);
        ASSERT_TRUE(px) << i;
        EXPECT_EQ(std::vector<uint8_t>(px, px + size_t(w) * size_t(h) * 4),
                  picture(uint8_t(40 * i + 1)));
        codecs.release(px);
    }
    fs::remove_all(dir);
}

} // namespace
