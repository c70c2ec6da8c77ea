// hvtool title and hvtool import-image, run as the built program.
#include "document.h"
#include "json_checked.h"
#include "run_program.h"
#include "test_folder.h"
#include "title_builder.h"
#include "title_core.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using hvtest::parse_json_checked;
using hvtest::ProgramRun;

// This fixture has the same shape as the others: a folder per test, and a check that hvtool has
// been built before codecs are registered.
struct HvtoolTest : ::testing::Test {
    hvtest::TestFolder dir{"hv_hvtool_title"};
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(HV_BIN_DIR) / "hvtool")) << "build hvtool first";
        hv_register_codecs();
    }

    ProgramRun run(const std::vector<std::string>& args) {
        return hvtest::run_program(hvtest::command_line(HV_BIN_DIR "/hvtool", args),
                                   dir / "stderr.txt");
    }
    // Writes a w by h PNG with four bytes per pixel, every byte 0x33. w is widened to size_t
    // before the multiply. For example, 8 x 4 x 4 = 128 bytes.
    std::string picture(const std::string& name, int w, int h) {
        const std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0x33);
        const std::string path = (dir / name).string();
        EXPECT_EQ(tc_write_png(path.c_str(), w, h, px.data()), 0) << tc_last_error();
        return path;
    }
};

// Numbers of an array as floats (hvtool writes the records' floats with 9 digits).
std::vector<float> numbers(const tc::JsonValue& array) {
    // Converting each number to float lets EXPECT_EQ compare exactly with float literals such as
    // 0.2f.
    std::vector<float> out;
    for (const auto& v : array.items()) out.push_back(static_cast<float>(v.as_number()));
    return out;
}

TEST_F(HvtoolTest, TitleListsInfoEveryFieldAndUsedAssets) {
    TitleDocument* doc = tc_new_title(1280, 720);
    // The quotes in the name must come back unchanged after the JSON output is parsed, which
    // checks that hvtool escapes them.
    tc_set_title_name(doc, "Lower \"third\"");
    const int32_t text = tc_add_object(doc, TC_KIND_TEXT);
    auto r = std::make_unique<ObjectRecord>();
    tc_get_object(doc, text, r.get());
    // The gradient is stored with angle -90, while the listing is expected to show 270 (-90 +
    // 360). Its from colour is left at zero, as the fill check below relies on.
    r->fillGradient = Gradient{1, {0.2f, 0.4f, 0, 1}, -90};
    r->in = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_TOP, TC_EASE_SMOOTH, 0.25f, 1.5f};
    r->keys[TC_KEY_POSITION].count = 1;
    r->keys[TC_KEY_POSITION].keys[0] = Keyframe{1, 10, 20, TC_INTERP_HOLD};
    ASSERT_EQ(tc_set_object(doc, text, r.get()), 0);
    // Longer than any record carries: only a file (or the core itself) holds such a text.
    tc::content_of(*doc).objects[static_cast<size_t>(text)].text = std::string(5000, 'x');
    // tc_import_image returns a negative index on failure. The 8 by 4 picture becomes the asset
    // that is checked at the end.
    const int32_t image = tc_import_image(doc, picture("logo.png", 8, 4).c_str());
    ASSERT_GE(image, 0) << tc_last_error();
    tc_get_object(doc, image, r.get());
    const uint32_t asset = r->asset;
    // The second image layer is pointed at the first layer's asset id, so two layers use one
    // asset.
    const int32_t second = tc_add_object(doc, TC_KIND_IMAGE); // shares the picture
    tc_get_object(doc, second, r.get());
    r->asset = asset;
    tc_set_object(doc, second, r.get());
    const std::string path = (dir / "t.hvnt").string();
    ASSERT_EQ(tc_save_title(doc, path.c_str()), 0) << tc_last_error();
    tc_free_title(doc);

    const ProgramRun run_result = run({"title", path});
    ASSERT_EQ(run_result.status, 0) << run_result.err;
    const tc::JsonValue root = parse_json_checked(run_result.out);
    const tc::JsonValue* info = root.get_object("info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_string("name", ""), "Lower \"third\"");
    EXPECT_EQ(info->get_int("width", 0), 1280);
    // The title was just read from a file, so it is expected to be clean (dirty false) and at
    // revision 1.
    EXPECT_EQ(info->get_int("objectCount", 0), 3);
    EXPECT_FALSE(info->find("dirty")->as_bool());
    EXPECT_EQ(info->get_int("revision", 0), 1);

    const auto& objects = root.get_array("objects");
    ASSERT_EQ(objects.size(), 3u);
    int32_t field_count = 0;
    // tc_object_fields gives the table of record field keys. Every listed object must carry each
    // key, so a field that is added to the table but not to the listing fails here.
    const ObjectField* fields = tc_object_fields(&field_count);
    for (const auto& o : objects)
        for (int32_t i = 0; i < field_count; ++i)
            EXPECT_NE(o.find(fields[i].key), nullptr) << fields[i].key;

    const tc::JsonValue& t = objects[0];
    EXPECT_EQ(t.get_string("type", ""), "text"); // the kind as title files spell it
    EXPECT_EQ(objects[1].get_string("type", ""), "image");
    EXPECT_EQ(t.get_string("text", ""),
              std::string(5000, 'x')); // whole, beyond a record's 4095 bytes
    // The text layer's fill is expected to be four zeros.
    EXPECT_EQ(numbers(*t.find("fill")), (std::vector<float>{0, 0, 0, 0}));
    const tc::JsonValue* g = t.get_object("fillGradient");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->find("enabled")->as_bool());
    EXPECT_EQ(g->get_float("angle", 0), 270.0f);
    EXPECT_EQ(numbers(*g->find("to")), (std::vector<float>{0.2f, 0.4f, 0, 1}));
    // Floats are written in the shortest form that reads back as the same float.
    EXPECT_NE(run_result.out.find("\"to\":[0.2,0.4,0.0,1.0]"), std::string::npos);
    const tc::JsonValue* in = t.get_object("in");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->get_int("effect", -1), TC_EFFECT_SLIDE);
    EXPECT_EQ(in->get_int("from", -1), TC_FROM_TOP);
    EXPECT_EQ(in->get_float("duration", 0), 1.5f);
    const tc::JsonValue* k = t.get_object("keys");
    ASSERT_NE(k, nullptr);
    // A keyframe is listed as the array [time, x, y, interpolation], matching the order of the
    // Keyframe's fields. A track with no keys is an empty array.
    ASSERT_EQ(k->get_array("position").size(), 1u);
    EXPECT_EQ(numbers(k->get_array("position")[0]),
              (std::vector<float>{1, 10, 20, TC_INTERP_HOLD}));
    EXPECT_TRUE(k->get_array("opacity").empty());

    const auto& assets = root.get_array("assets");
    // The asset is expected once although two layers use it. Its name is the picture's file name
    // without the .png extension.
    ASSERT_EQ(assets.size(), 1u); // listed once although two layers use it
    EXPECT_EQ(assets[0].get_int("id", 0), asset);
    EXPECT_EQ(assets[0].get_int("width", 0), 8);
    EXPECT_EQ(assets[0].get_int("height", 0), 4);
    EXPECT_EQ(assets[0].get_string("name", ""), "logo");
}

// Failures leave standard output empty. A missing file exits with 2 and a reason on standard
// error, and a missing argument exits with 1 and the usage text.
TEST_F(HvtoolTest, TitleFailuresGoToStandardError) {
    const std::string missing = (dir / "missing.hvnt").string();
    ProgramRun r = run({"title", missing});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cannot read '" + missing + "': No such file or directory\n");
    r = run({"title"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage: hvtool title"), std::string::npos);
}

// Each kind of failure has its own exit status (listed in README's hvtool section), so that a
// script tells a missing title from a damaged one, a newer one or one too large to open.
TEST_F(HvtoolTest, ExitStatusTellsTheKindOfFailure) {
    // bytes is the file's content. An empty value means the file is never written, which is how
    // the missing case is made.
    struct Case {
        const char* file;
        std::string bytes; // "" leaves the file missing
        int status;
    };
    // The huge case has 10001 layers, one more than the 10000 that the million-layer test's
    // message gives as the most that can be opened.
    const Case cases[] = {
            {"missing.hvnt", "", 2},
            {"damaged.hvnt", "not a title at all", 3},
            {"newer.hvnt", "HVNT" + std::string("\x02\0\0\0", 4) + std::string(8, '\0'), 4},
            {"huge.hvnt",
             hvtest::description_file_bytes(hvtest::layers_description(10001, "{}", false)), 6},
    };
    for (const Case& c : cases) {
        const std::string file = (dir / c.file).string();
        // The temporary ofstream is closed at the end of this statement, so the bytes are on disk
        // before hvtool reads them.
        if (!c.bytes.empty()) std::ofstream(file, std::ios::binary) << c.bytes;
        const ProgramRun r = run({"title", file});
        EXPECT_EQ(r.status, c.status) << c.file << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.file;
    }
    EXPECT_EQ(run({"title"}).status, 1); // usage
}

// With a million layers, the command must exit with 6 and print the count and the limit on
// standard error, with nothing on standard output.
TEST_F(HvtoolTest, TitleOfTooManyLayersFailsAtOnce) {
    // A 3 MB file claiming a million layers once made hvtool take 11 s and 1.5 GB.
    const std::string file = (dir / "million.hvnt").string();
    std::ofstream(file, std::ios::binary)
            << hvtest::description_file_bytes(hvtest::layers_description(1000000, "{}", false));
    const ProgramRun r = run({"title", file});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "the title has 1000000 layers; at most 10000 can be opened\n");
}

// On the release build, under `ulimit -v`: a title whose listing needs more memory than there is
// (30 MB of control characters, escaped six bytes each) fails with the memory error, never
// an abort. (A sanitizer build cannot run under such a limit.)
TEST_F(HvtoolTest, RunningOutOfMemoryIsAnErrorNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    // The case is skipped under AddressSanitizer, which cannot run within the address-space limit
    // set below.
    GTEST_SKIP() << "needs a build without AddressSanitizer";
#else
    const std::string file = (dir / "control.hvnt").string();
    // 30 << 20 is 31,457,280 bytes of one control character. Written six bytes each, the listing
    // would need about 189 MB on top of the 30 MB input.
    std::ofstream(file, std::ios::binary) << hvtest::description_file_bytes(
            R"({"objects": [{"text": ")" + std::string(30 << 20, '\x01') + R"("}]})");
    // ulimit -v counts in kilobytes, so 300000 caps hvtool's whole address space near 293 MB. exec
    // makes the shell's status hvtool's own.
    const std::string cmd =
            "ulimit -v 300000; exec " + hvtest::command_line(HV_BIN_DIR "/hvtool", {"title", file});
    const ProgramRun r = hvtest::run_program("sh -c " + hvtest::shell_quote(cmd) + " >/dev/null",
                                             dir / "stderr.txt");
    EXPECT_EQ(r.status, 7) << r.err;
    // Memory may run out while the title is opened or while its listing is built. Both end with
    // status 7, so either message passes.
    EXPECT_TRUE(r.err == "hvtool: not enough memory while running title\n" ||
                r.err == "not enough memory while opening the title\n")
            << r.err;
#endif
}

// Importing into "-" makes a new 1920 x 1080 title. The 1940 x 20 picture is scaled to the width:
// 20 x 1920 / 1940 = 19.79, kept as height 20. It is centred vertically at y = (1080 - 20) / 2 =
// 530.
TEST_F(HvtoolTest, ImportImageIntoNewOrExistingTitle) {
    const std::string pic = picture("band.png", 1940, 20);
    const std::string first = (dir / "first.hvnt").string();
    ProgramRun r = run({"import-image", "-", pic, first});
    ASSERT_EQ(r.status, 0) << r.err;
    TitleDocument* doc = tc_open_title(first.c_str());
    ASSERT_NE(doc, nullptr) << tc_last_error();
    TitleInfo info{};
    tc_title_info(doc, &info);
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.height, 1080u);
    ASSERT_EQ(info.objectCount, 1u);
    auto rec = std::make_unique<ObjectRecord>();
    tc_get_object(doc, 0, rec.get());
    EXPECT_STREQ(rec->name, "band");
    EXPECT_EQ(rec->w, 1920.0f);
    EXPECT_EQ(rec->h, 20.0f); // 20 x 1920 / 1940 = 19.79
    EXPECT_EQ(rec->y, 530.0f);
    tc_free_title(doc);

    const std::string second = (dir / "second.hvnt").string();
    // Importing the same picture into the first title writes the second. The new layer gets index
    // 1, and its name becomes "band 2" because "band" is taken. The listing counts two assets, so
    // the second import does not reuse the first one's.
    r = run({"import-image", first, pic, second});
    ASSERT_EQ(r.status, 0) << r.err;
    const tc::JsonValue out = parse_json_checked(r.out);
    EXPECT_EQ(out.get_int("index", -1), 1);
    EXPECT_EQ(out.get_string("name", ""), "band 2");
    const tc::JsonValue listed = parse_json_checked(run({"title", second}).out);
    EXPECT_EQ(listed.get_array("objects").size(), 2u);
    EXPECT_EQ(listed.get_array("assets").size(), 2u);
}

TEST_F(HvtoolTest, ImportImageFailuresWriteNothing) {
    const fs::path notes = dir / "notes.png";
    { std::ofstream(notes) << "not a picture"; }
    const std::string out = (dir / "out.hvnt").string();
    // A file that is not a picture exits with 5 and leaves no output title behind.
    ProgramRun r = run({"import-image", "-", notes.string(), out});
    EXPECT_EQ(r.status, 5); // unsupported
    EXPECT_EQ(r.err,
              "'" + notes.string() + "' is not a supported image (PNG, JPG, BMP, TGA, GIF)\n");
    EXPECT_FALSE(fs::exists(out));
    const std::string missing = (dir / "none.hvnt").string();
    // A missing input title exits with 2 before anything is written.
    r = run({"import-image", missing, notes.string(), out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("cannot read '", 0), 0u) << r.err;
    // Leaving out the output file argument gives the usage text and status 1.
    r = run({"import-image", "-", notes.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage: hvtool import-image"), std::string::npos);
}

} // namespace
