// Inputs that broke readers: hostile pictures, special files, ids at the end of their range,
// titles claiming more layers than a title holds.
// Each fails at once with a clear text and code (or opens), and a failed import leaves the title
// exactly as it was. The hostile files of ../shared/testdata/hostile join the table when present.
#include "codecs.h"
#include "document.h"
#include "psd_fixtures.h"
#include "title_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

const std::string kFixtures = std::string(HV_TEST_FIXTURES) + "/pictures/";
const std::string kNotSupported = " is not a supported image (PNG, JPG, BMP, TGA, GIF)";

struct Outcome {
    int32_t code;
    std::string text;
};

TitleInfo info_of(const TitleDocument* doc) {
    TitleInfo info{};
    tc_title_info(doc, &info);
    return info;
}

// Imports path into a title with one layer and a redo step, as the editor does; the title must
// come out exactly as it went in.
Outcome failed_import(const std::string& path) {
    DocPtr doc(tc_new_title(1920, 1080), tc_free_title);
    tc_checkpoint(doc.get());
    tc_add_object(doc.get(), TC_KIND_RECT);
    tc_undo(doc.get());
    const TitleInfo before = info_of(doc.get());
    tc_checkpoint(doc.get());
    EXPECT_EQ(tc_import_image(doc.get(), path.c_str()), -1);
    const Outcome out{tc_last_error_code(), tc_last_error()};
    EXPECT_EQ(tc_drop_checkpoint(doc.get()), 1);
    const TitleInfo after = info_of(doc.get());
    EXPECT_EQ(after.objectCount, before.objectCount);
    EXPECT_EQ(after.revision, before.revision);
    EXPECT_EQ(after.dirty, before.dirty);
    EXPECT_EQ(after.canRedo, 1);
    return out;
}

Outcome failed_title(const std::string& path) {
    TitleDocument* doc = tc_open_title(path.c_str());
    EXPECT_EQ(doc, nullptr);
    tc_free_title(doc);
    return {tc_last_error_code(), tc_last_error()};
}

Outcome failed_psd(const std::string& path) {
    PsdHandle* psd = tc_open_psd(path.c_str());
    EXPECT_EQ(psd, nullptr);
    tc_free_psd(psd);
    return {tc_last_error_code(), tc_last_error()};
}

struct HostileInputs : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("hv-hostile-" + std::to_string(::getpid()));
    void SetUp() override {
        hv_register_codecs();
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

struct PictureCase {
    const char* file;
    int32_t code;
    std::string message; // after the quoted path
};

const PictureCase kPictures[] = {
        {"min_jpeg_dht.jpg", TC_ERROR_DAMAGED, kNotSupported}, // no frame before its tables end
        {"min_png_empty_idat.png", TC_ERROR_DAMAGED, kNotSupported}, // no image data
        {"min_bmp_height_intmin.bmp", TC_ERROR_UNSUPPORTED, kNotSupported},
        {"tiny-23000-square.tga", TC_ERROR_TOO_LARGE,
         " is too large (23000 x 23000 pixels; at most 16384 a side)"},
        {"one.ppm", TC_ERROR_UNSUPPORTED, kNotSupported},
        {"one.hdr", TC_ERROR_UNSUPPORTED, kNotSupported},
        {"one.psd", TC_ERROR_UNSUPPORTED, kNotSupported},
        {"text.png", TC_ERROR_UNSUPPORTED, kNotSupported},
};

TEST_F(HostileInputs, PicturesFailCleanlyAndLeaveTheTitleAlone) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.file);
        const std::string path = kFixtures + c.file;
        const Outcome out = failed_import(path);
        EXPECT_EQ(out.text, "'" + path + "'" + c.message);
        EXPECT_EQ(out.code, c.code);
    }
}

TEST_F(HostileInputs, SharedHostilePictures) {
    const fs::path shared = fs::path(HV_TESTDATA_DIR) / "hostile";
    if (!fs::exists(shared))
        GTEST_SKIP() << "no " << shared << ": the shared hostile pictures are not checked";
    for (const PictureCase& c : kPictures) {
        const fs::path path = shared / c.file;
        if (!fs::exists(path)) continue;
        SCOPED_TRACE(path.string());
        const Outcome out = failed_import(path.string());
        EXPECT_EQ(out.text, "'" + path.string() + "'" + c.message);
    }
}

// Runs read on a thread and fails the test when it has not returned after a few seconds; a
// reader blocked on the FIFO is then set free by opening its other end.
Outcome at_once(const std::function<Outcome()>& read, const std::string& fifo) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "the reader waits on " << fifo;
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return done.get();
}

TEST_F(HostileInputs, SpecialFilesAreNeverRead) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.string();
    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
            {"/dev/zero", "'/dev/zero' is not a regular file"},
            {fifo, "'" + fifo + "' is not a regular file"},
            {folder, "cannot read '" + folder + "': Is a directory"},
    };
    const std::function<Outcome(const std::string&)> readers[] = {failed_import, failed_title,
                                                                  failed_psd};
    for (const Case& c : cases) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(c.path);
            const Outcome out = at_once([&] { return reader(c.path); }, fifo);
            EXPECT_EQ(out.text, c.text);
            EXPECT_EQ(out.code, TC_ERROR_IO);
        }
    }
}

// A title file of just a JSON description (no assets).
std::string title_file(const fs::path& path, const std::string& json) {
    std::ofstream(path, std::ios::binary) << hvtest::description_file_bytes(json);
    return path.string();
}

TEST_F(HostileInputs, IdsAtTheEndOfTheirRangeOpenButAreNeverWrapped) {
    const std::string no_more_ids = "the title has no free ids left (the largest is 2147483647)";
    struct Case {
        const char* json;
        int ids_left;
    };
    const Case cases[] = {
            {R"({"nextId": 2147483646})", 2},
            {R"({"nextId": 2147483647})", 1},
            {R"({"nextId": 9999999999})", 0},
            {R"({"objects": [{"type": "rect", "id": 2147483647}]})", 0},
            {R"({"objects": [{"type": "rect", "id": 4294967295}], "nextId": -7})", 0},
    };
    const std::string picture = kFixtures + "rgba.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        DocPtr doc(tc_open_title(title_file(dir / "ids.hvnt", c.json).c_str()), tc_free_title);
        ASSERT_TRUE(doc) << tc_last_error();
        int left = c.ids_left;
        // A picture takes two ids: its own and its layer's.
        const int32_t imported = tc_import_image(doc.get(), picture.c_str());
        if (left >= 2) {
            EXPECT_GE(imported, 0) << tc_last_error();
            left -= 2;
        } else {
            EXPECT_EQ(imported, -1);
            EXPECT_EQ(tc_last_error(), no_more_ids);
        }
        for (; left > 0; --left) {
            const int32_t index = tc_add_object(doc.get(), TC_KIND_RECT);
            ASSERT_GE(index, 0);
            ObjectRecord r{};
            ASSERT_EQ(tc_get_object(doc.get(), index, &r), 0);
            EXPECT_GT(r.id, 0);
        }
        const TitleInfo before = info_of(doc.get());
        EXPECT_EQ(tc_add_object(doc.get(), TC_KIND_RECT), -1);
        EXPECT_EQ(tc_last_error(), no_more_ids);
        EXPECT_EQ(tc_last_error_code(), TC_ERROR_TOO_LARGE);
        if (before.objectCount > 0) {
            EXPECT_EQ(tc_duplicate_object(doc.get(), 0), -1);
        }
        EXPECT_EQ(tc_import_image(doc.get(), picture.c_str()), -1);
        const TitleInfo after = info_of(doc.get());
        EXPECT_EQ(after.revision, before.revision);
        EXPECT_EQ(after.objectCount, before.objectCount);
    }
}

TEST_F(HostileInputs, ATitleHoldsAtMostTenThousandLayersHoweverItGetsThem) {
    // Three bytes a layer in the file, half a kilobyte in every copy of the content: a file
    // claiming more is refused before its layers are made.
    const Outcome over = failed_title(title_file(
            dir / "over.hvnt", hvtest::layers_description(tc::kMaxObjects + 1, "{}", false)));
    EXPECT_EQ(over.code, TC_ERROR_TOO_LARGE);
    EXPECT_EQ(over.text, "the title has 10001 layers; at most 10000 can be opened");

    DocPtr doc(tc_open_title(title_file(dir / "full.hvnt",
                                        hvtest::layers_description(tc::kMaxObjects, "{}", false))
                                     .c_str()),
               tc_free_title);
    ASSERT_TRUE(doc) << tc_last_error();
    const TitleInfo before = info_of(doc.get());
    EXPECT_EQ(before.objectCount, 10000u);
    psdtest::TempFile psd(psdtest::own::one_layer());
    PsdHandle* handle = tc_open_psd(psd.path.c_str());
    ASSERT_NE(handle, nullptr) << tc_last_error();
    const int32_t first = 0;
    const std::string picture = kFixtures + "rgba.png";
    // Every way of adding a layer stops there, so no title is saved that cannot be opened.
    const std::function<int32_t()> adds[] = {
            [&] { return tc_add_object(doc.get(), TC_KIND_RECT); },
            [&] { return tc_duplicate_object(doc.get(), 0); },
            [&] { return tc_import_image(doc.get(), picture.c_str()); },
            [&] { return tc_import_psd_layers(doc.get(), handle, &first, 1, 0); },
            [&] {
                return tc_import_psd_layers(doc.get(), handle, nullptr, 0, PSD_IMPORT_FLATTENED);
            },
    };
    for (const auto& add : adds) {
        EXPECT_EQ(add(), -1);
        EXPECT_EQ(tc_last_error(), std::string("a title holds at most 10000 layers"));
        EXPECT_EQ(tc_last_error_code(), TC_ERROR_TOO_LARGE);
    }
    tc_free_psd(handle);
    const TitleInfo after = info_of(doc.get());
    EXPECT_EQ(after.objectCount, before.objectCount);
    EXPECT_EQ(after.revision, before.revision);

    // Room for one is room for one.
    ASSERT_EQ(tc_delete_object(doc.get(), 0), 0);
    EXPECT_EQ(tc_add_object(doc.get(), TC_KIND_RECT), 9999);
    EXPECT_EQ(tc_add_object(doc.get(), TC_KIND_RECT), -1);
}

} // namespace
