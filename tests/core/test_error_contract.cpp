// The error contract of the flat interface over a table of failures: every failure sets a text
// and a code together (a null path included), texts that quote a path are valid UTF-8, failing
// calls leave the title as it was, and null handles leave the last error alone.
#include "codecs.h"
#include "document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;
// The three bytes that stand in for a byte that is not valid UTF-8 when a path is quoted in an
// error text; shown_bad below is bad_name with its one Latin-1 byte swapped for them.
const std::string kFFFD = "\xEF\xBF\xBD";

// Each test gets a fresh 640 x 360 title holding one rectangle, so every case can compare
// revision, object count and dirty flag before and after a failing call.
struct ErrorContract : ::testing::Test {
    // The process id in the folder name keeps two runs of the suite on one machine from writing
    // into, or removing, each other's folder.
    fs::path dir = fs::temp_directory_path() / ("hv-error-contract-" + std::to_string(::getpid()));
    // The title is owned by the unique_ptr and freed with tc_free_title when the fixture is
    // destroyed.
    DocPtr doc{tc_new_title(640, 360), tc_free_title};
    void SetUp() override {
        // The cases decode and write pictures through the registered codecs, so these are set up
        // before every test.
        hv_register_codecs();
        fs::create_directories(dir);
        tc_add_object(doc.get(), TC_KIND_RECT);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes the bytes unchanged, in binary mode, into the test folder and returns the full path;
    // TearDown removes the file with the folder.
    std::string file(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // The return value of tc_title_info is not checked; if it fails, the zero-initialised record
    // is returned.
    TitleInfo info() const {
        TitleInfo i{};
        tc_title_info(doc.get(), &i);
        return i;
    }
};

// Only whether the open returned null matters; a title that did open is freed before returning.
bool open_title_fails(const char* path) {
    TitleDocument* d = tc_open_title(path);
    tc_free_title(d);
    return d == nullptr;
}

// Same as open_title_fails, for PSD files: the result is tested for null and anything opened is
// freed.
bool open_psd_fails(const char* path) {
    PsdHandle* p = tc_open_psd(path);
    tc_free_psd(p);
    return p == nullptr;
}

// A Photoshop header of the given version, 1 x 1 RGB, 8 bits, with empty sections.
std::string psd_bytes(uint8_t version) {
    std::string b = "8BPS";
    // The version goes in the byte after a zero byte following the signature, so psd_bytes(3) and
    // psd_bytes(1) differ in that one byte only.
    b += std::string("\0", 1) + char(version) + std::string(6, '\0');
    b += std::string("\0\3\0\0\0\1\0\0\0\1\0\x08\0\3", 14);
    return b + std::string(12, '\0');
}

// Each case first plants a stale text and code, so a failure that set only one of them, or
// neither, shows up as "stale" or TC_ERROR_INTERNAL still being read back.
TEST_F(ErrorContract, EveryFailureSetsTextAndCodeTogether) {
    const uint8_t px[16] = {};
    // The byte after "caf" is Latin-1 and not valid UTF-8; the expected text, shown_bad, carries
    // kFFFD in its place.
    const std::string bad_name = "/no/such/folder/caf\xE9.x"; // Latin-1, not UTF-8
    const std::string shown_bad = "/no/such/folder/caf" + kFFFD + ".x";
    const std::string newer = std::string(HV_TEST_FIXTURES) + "/hvnt/newer-version.hvnt";
    const std::string damaged = std::string(HV_TEST_FIXTURES) + "/hvnt/wrong-magic.hvnt";
    const std::string not_psd = file("a.psd", "hello, not a Photoshop file");
    const std::string psd_v3 = file("v3.psd", psd_bytes(3));
    // Null and empty paths are both quoted as an empty pair of quotes, so one expected text serves
    // open, PSD open and import.
    const std::string no_file = "cannot read '': No such file or directory";
    const std::string no_write = "cannot write '': No such file or directory";
    struct Case {
        const char* name;
        std::function<bool()> fails;
        int32_t code;
        std::string text;
    };
    const Case cases[] = {
            {"open title, null path", [] { return open_title_fails(nullptr); }, TC_ERROR_IO,
             no_file},
            {"open title, empty path", [] { return open_title_fails(""); }, TC_ERROR_IO, no_file},
            {"open Photoshop file, null path", [] { return open_psd_fails(nullptr); }, TC_ERROR_IO,
             no_file},
            {"import picture, null path", [&] { return tc_import_image(doc.get(), nullptr) == -1; },
             TC_ERROR_IO, no_file},
            {"save, null path", [&] { return tc_save_title(doc.get(), nullptr) == -1; },
             TC_ERROR_IO, no_write},
            {"save a copy, null path", [&] { return tc_save_copy(doc.get(), nullptr) == -1; },
             TC_ERROR_IO, no_write},
            {"write PNG, null path", [&] { return tc_write_png(nullptr, 2, 2, px) == -1; },
             TC_ERROR_IO, no_write},
            {"write PNG, no pixels", [&] { return tc_write_png("x.png", 0, 2, px) == -1; },
             TC_ERROR_INVALID_ARGUMENT, "no image data"},
            {"open title, path not UTF-8", [&] { return open_title_fails(bad_name.c_str()); },
             TC_ERROR_IO, "cannot read '" + shown_bad + "': No such file or directory"},
            {"open Photoshop file, path not UTF-8",
             [&] { return open_psd_fails(bad_name.c_str()); }, TC_ERROR_IO,
             "cannot read '" + shown_bad + "': No such file or directory"},
            {"import picture, path not UTF-8",
             [&] { return tc_import_image(doc.get(), bad_name.c_str()) == -1; }, TC_ERROR_IO,
             "cannot read '" + shown_bad + "': No such file or directory"},
            {"save, path not UTF-8",
             [&] { return tc_save_copy(doc.get(), bad_name.c_str()) == -1; }, TC_ERROR_IO,
             "cannot write '" + shown_bad + "': No such file or directory"},
            {"write PNG, path not UTF-8",
             [&] { return tc_write_png(bad_name.c_str(), 2, 2, px) == -1; }, TC_ERROR_IO,
             "cannot write '" + shown_bad + "': No such file or directory"},
            {"open title, newer version", [&] { return open_title_fails(newer.c_str()); },
             TC_ERROR_NEWER_VERSION, "file was made by a newer Halvorn Designer (format v3)"},
            {"open title, damaged", [&] { return open_title_fails(damaged.c_str()); },
             TC_ERROR_DAMAGED, "not a Halvorn title file or file is damaged"},
            {"open Photoshop file, not one", [&] { return open_psd_fails(not_psd.c_str()); },
             TC_ERROR_DAMAGED, "not a Photoshop file (missing 8BPS signature)"},
            {"open Photoshop file, version 3", [&] { return open_psd_fails(psd_v3.c_str()); },
             TC_ERROR_UNSUPPORTED, "unsupported PSD version 3"},
    };
    // SCOPED_TRACE labels any failed expectation with the case's name, since all cases run in one
    // test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tc::set_error(TC_ERROR_INTERNAL, "stale"); // what an earlier failure left
        // Taken after the stale error is set and before the call, so the comparisons below see
        // only what the failing call changed.
        const TitleInfo before = info();
        EXPECT_TRUE(c.fails());
        EXPECT_EQ(tc_last_error(), c.text);
        EXPECT_EQ(tc_last_error_code(), c.code);
        // Holds for every case, including the ones that quote a path that is not valid UTF-8.
        EXPECT_TRUE(hv::is_valid_utf8(tc_last_error()));
        EXPECT_EQ(info().revision, before.revision);
        EXPECT_EQ(info().objectCount, before.objectCount);
        EXPECT_EQ(info().dirty, before.dirty);
    }
}

// psd_bytes(1) has empty sections and so no merged image; asking for the flattened image together
// with the size change must fail without resizing the title first, which the width check below
// shows.
TEST_F(ErrorContract, FailedPhotoshopImportLeavesTheTitleAsItWas) {
    // The merged image is missing: nothing happens, not even the size change asked for.
    std::string bytes = psd_bytes(1);
    PsdHandle* psd = tc_open_psd(file("no-merged.psd", bytes).c_str());
    ASSERT_NE(psd, nullptr) << tc_last_error();
    const TitleInfo before = info();
    EXPECT_EQ(tc_import_psd_layers(doc.get(), psd, nullptr, 0,
                                   PSD_IMPORT_FLATTENED | PSD_IMPORT_SET_SIZE),
              -1);
    EXPECT_EQ(tc_last_error_code(), TC_ERROR_UNSUPPORTED);
    const TitleInfo after = info();
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.revision, before.revision);
    tc_free_psd(psd);
}

// Calls that get a null handle, or an index the title lacks (object 7 and asset 99 with one object
// present), return -1 and leave the planted text and code in place.
TEST_F(ErrorContract, NullHandlesLeaveTheLastErrorAlone) {
    tc::set_error(TC_ERROR_DAMAGED, "kept");
    TitleInfo ti{};
    AssetInfo ai{};
    PsdInfo pi{};
    EXPECT_EQ(tc_title_info(nullptr, &ti), -1);
    EXPECT_EQ(tc_import_image(nullptr, "x.png"), -1);
    EXPECT_EQ(tc_save_title(nullptr, "x.hvnt"), -1);
    EXPECT_EQ(tc_save_copy(nullptr, "x.hvnt"), -1);
    EXPECT_EQ(tc_add_object(nullptr, TC_KIND_TEXT), -1);
    EXPECT_EQ(tc_duplicate_object(doc.get(), 7), -1);
    EXPECT_EQ(tc_asset_info(doc.get(), 99, &ai), -1);
    EXPECT_EQ(tc_psd_info(nullptr, &pi), -1);
    EXPECT_EQ(tc_import_psd_layers(doc.get(), nullptr, nullptr, 0, 0), -1);
    EXPECT_STREQ(tc_last_error(), "kept");
    EXPECT_EQ(tc_last_error_code(), TC_ERROR_DAMAGED);
}

} // namespace
