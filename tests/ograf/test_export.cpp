// The OGraf export: manifests valid against the OGraf v1 schema (Debian's python3-jsonschema),
// live fields as schema properties, the folder's files, names made safe, and failures reported.
#include "codecs.h"
#include "ograf_export.h"
#include "run_program.h"
#include "panels/starters.h"
#include "shell/demo_title.h"
#include "title_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using hvtest::add_layer;
using hvtest::add_text;
using hvtest::no_change;
using nlohmann::json;

namespace {

const fs::path kOgrafFixtures = fs::path(HV_TEST_FIXTURES) / "ograf";

class OgrafExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hv_register_codecs(); }
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("hv_ograf_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Exports doc into dir/name and returns the parsed manifest.
    json export_to(const TitleDocument* doc, const std::string& name) {
        const std::string error =
                ograf::export_title(doc, (dir / name).string(), ograf::ExportOptions{});
        EXPECT_EQ(error, "");
        TitleInfo info{};
        tc_title_info(doc, &info);
        return json::parse(
                hvtest::read_whole_file(dir / name / ograf::manifest_file_name(info.name)), nullptr,
                false);
    }

    fs::path dir;
};

// The validator's verdict on manifests, one line each.
hvtest::ProgramRun validate(const std::vector<std::string>& manifests) {
    std::vector<std::string> args = {(kOgrafFixtures / "validate_manifest.py").string(),
                                     (kOgrafFixtures / "schema").string()};
    args.insert(args.end(), manifests.begin(), manifests.end());
    return hvtest::run_program(hvtest::command_line("/usr/bin/python3", args) + " 2>&1");
}

bool have_validator() {
    return hvtest::run_program("/usr/bin/python3 -c 'import jsonschema' 2>/dev/null").status == 0;
}

TEST_F(OgrafExport, ManifestsValidateAgainstTheOgrafSchema) {
    if (!have_validator())
        GTEST_SKIP() << "python3-jsonschema is not installed (scripts/setup installs it)";
    std::vector<std::string> manifests;
    // The demonstration title; a title without text layers; one with every kind of name.
    auto demo = hvtest::new_title(1920, 1080);
    add_demo_title(demo.get());
    tc_set_title_name(demo.get(), "Lower third / news");
    export_to(demo.get(), "demo");
    manifests.push_back((dir / "demo" / "Lower third _ news.ograf.json").string());

    auto shapes = hvtest::new_title(1280, 720);
    add_layer(shapes.get(), TC_KIND_RECT, "Box", 10, 10, 100, 100, no_change);
    export_to(shapes.get(), "shapes");
    manifests.push_back((dir / "shapes" / "Untitled.ograf.json").string());

    auto names = hvtest::new_title(1920, 1080);
    tc_set_title_name(names.get(), "");
    for (const char* n : {"", "Größe", "Text 2", "line\nbreak"})
        add_text(names.get(), n, "x", 0, 0, 100, 50, no_change);
    export_to(names.get(), "names");
    manifests.push_back((dir / "names" / "Untitled.ograf.json").string());

    // Every starter, placed on a picture other than the one it was designed on.
    for (int32_t i = 0; i < kStarterCount; ++i) {
        auto doc = hvtest::new_title(1280, 720);
        add_starter_layers(doc.get(), i, 1280, 720);
        tc_set_title_name(doc.get(), "Starter");
        const std::string folder = "starter" + std::to_string(i);
        export_to(doc.get(), folder);
        manifests.push_back((dir / folder / "Starter.ograf.json").string());
    }

    // The schema's own examples pass, and a manifest with an empty property name does not: the
    // validator really checks.
    for (const char* example : {"minimal.ograf.json", "manifest.ograf.json"})
        manifests.push_back((kOgrafFixtures / "schema" / "examples" / example).string());
    const hvtest::ProgramRun good = validate(manifests);
    EXPECT_EQ(good.status, 0) << good.out;

    json bad = json::parse(hvtest::read_whole_file(manifests[0]));
    bad["schema"]["properties"][""] = {{"type", "string"}};
    std::ofstream(dir / "bad.ograf.json") << bad.dump();
    const hvtest::ProgramRun rejected = validate({(dir / "bad.ograf.json").string()});
    EXPECT_EQ(rejected.status, 1) << rejected.out;
}

TEST_F(OgrafExport, ManifestDescribesTheTitleAndOneStringPropertyPerField) {
    auto doc = hvtest::new_title(1280, 720);
    tc_set_title_name(doc.get(), "Guest strap");
    add_text(doc.get(), "Guest Name", "Ada Lovelace", 0, 0, 400, 80, no_change);
    add_layer(doc.get(), TC_KIND_RECT, "Bar", 0, 0, 400, 80, no_change);
    add_text(doc.get(), "guest_name", "Someone else", 0, 100, 400, 80,
             no_change); // same key: one field
    add_text(doc.get(), "", "unnamed", 0, 200, 400, 80, no_change);
    add_text(doc.get(), "Role", "First\nSecond", 0, 300, 400, 80, no_change);
    const json m = export_to(doc.get(), "g");
    ASSERT_TRUE(m.is_object());
    EXPECT_EQ(m["name"], "Guest strap");
    EXPECT_EQ(m["id"], "halvorn.guest_strap");
    EXPECT_EQ(m["main"], "graphic.mjs");
    EXPECT_EQ(m["supportsRealTime"], true);
    EXPECT_EQ(m["supportsNonRealTime"], true);
    EXPECT_EQ(m["stepCount"], 1);
    EXPECT_EQ(m["renderRequirements"][0]["resolution"]["width"]["exact"], 1280);
    EXPECT_EQ(m["renderRequirements"][0]["resolution"]["height"]["exact"], 720);
    const json& p = m["schema"]["properties"];
    ASSERT_EQ(p.size(), 3u) << p.dump();
    EXPECT_EQ(p["guest_name"]["title"], "Guest Name")
            << "the bottom layer of a shared key names the field";
    EXPECT_EQ(p["guest_name"]["default"], "Ada Lovelace");
    EXPECT_EQ(p["guest_name"]["type"], "string");
    EXPECT_EQ(p["_unnamed_"]["title"], "(unnamed)");
    EXPECT_EQ(p["role"]["gddType"], "multi-line");
    EXPECT_EQ(p["guest_name"]["gddType"], "single-line");
}

TEST_F(OgrafExport, FolderHoldsModulesDataPicturesFontsAndReadme) {
    auto doc = hvtest::new_title(640, 360);
    // A 3 x 2 picture with a transparent pixel, imported as a layer.
    const uint8_t px[] = {255, 0,  0,  255, 0,   255, 0,   255, 0, 0, 255, 255,
                          10,  20, 30, 0,   255, 255, 255, 128, 1, 2, 3,   255};
    ASSERT_EQ(tc_write_png((dir / "pic.png").c_str(), 3, 2, px), 0);
    ASSERT_GE(tc_import_image(doc.get(), (dir / "pic.png").c_str()), 0);
    add_text(doc.get(), "Name", "Text", 0, 0, 300, 60, no_change);
    add_layer(doc.get(), TC_KIND_IMAGE, "Broken", 0, 0, 30, 30,
              [](ObjectRecord& r) { r.asset = 999; });
    ograf::ExportOptions options;
    options.default_font =
            (fs::path(HV_BIN_DIR) / "assets" / "fonts" / "LiberationSans-Regular.ttf").string();
    std::vector<float> progress;
    options.progress = [&](float f, const std::string&) { progress.push_back(f); };
    ASSERT_EQ(ograf::export_title(doc.get(), (dir / "out").string(), options), "");
    for (const char* f : {"Untitled.ograf.json", "graphic.mjs", "evaluate.mjs", "text.mjs",
                          "draw.mjs", "title.mjs", "README.txt"})
        EXPECT_TRUE(fs::is_regular_file(dir / "out" / f)) << f;
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);

    // The data module is "export default" and one JSON value.
    std::string data = hvtest::read_whole_file(dir / "out" / "title.mjs");
    const size_t at = data.find("export default ");
    ASSERT_NE(at, std::string::npos);
    data = data.substr(at + 15);
    data = data.substr(0, data.rfind(';'));
    const json d = json::parse(data, nullptr, false);
    ASSERT_TRUE(d.is_object());
    ASSERT_EQ(d["layers"].size(), 3u);
    EXPECT_EQ(d["layers"][0]["kind"], TC_KIND_IMAGE);
    const std::string picture = d["layers"][0]["picture"];
    EXPECT_TRUE(d["layers"][2]["picture"].is_null())
            << "a missing asset is drawn as the placeholder";
    EXPECT_EQ(d["layers"][1]["field"], "name");
    EXPECT_EQ(d["layers"][1]["face"], 0);
    const std::string font = d["fonts"][0]["file"];
    EXPECT_GT(d["fonts"][0]["unitsPerEm"].get<int>(), 0);
    EXPECT_GT(d["fonts"][0]["ascent"].get<int>(), d["fonts"][0]["descent"].get<int>());

    // The picture's pixels come back as they went in; the font is a copy of the file.
    const std::string png = hvtest::read_whole_file(dir / "out" / picture);
    const CodecTable codecs = hv_codec_table();
    int32_t w = 0, h = 0;
    uint8_t* decoded =
            codecs.decode_image(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &w, &h);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(std::memcmp(decoded, px, sizeof px), 0);
    codecs.release(decoded);
    if (fs::exists(options.default_font)) {
        EXPECT_EQ(hvtest::read_whole_file(dir / "out" / font),
                  hvtest::read_whole_file(options.default_font));
    }
    const std::string readme = hvtest::read_whole_file(dir / "out" / "README.txt");
    EXPECT_NE(readme.find(font), std::string::npos) << readme;
    EXPECT_NE(readme.find("Untitled.ograf.json"), std::string::npos) << readme;
}

TEST_F(OgrafExport, FailuresAreReportedWithThePath) {
    auto doc = hvtest::new_title(640, 360);
    std::ofstream(dir / "file") << "x";
    const std::string error =
            ograf::export_title(doc.get(), (dir / "file").string(), ograf::ExportOptions{});
    EXPECT_EQ(error.rfind("cannot write '" + (dir / "file").string() + "'", 0), 0u) << error;
    EXPECT_EQ(ograf::export_title(nullptr, (dir / "x").string(), ograf::ExportOptions{}),
              "no title to export");
}

// Links planted in an output folder (at a file's name, at its temporary file's, or in place of a
// folder the export makes) never lead a write outside it.
TEST_F(OgrafExport, PlantedLinksAreNeverWrittenThrough) {
    auto doc = hvtest::new_title(640, 360);
    const uint8_t px[] = {255, 0, 0, 255};
    ASSERT_EQ(tc_write_png((dir / "pic.png").c_str(), 1, 1, px), 0);
    ASSERT_GE(tc_import_image(doc.get(), (dir / "pic.png").c_str()), 0);
    add_text(doc.get(), "Name", "Text", 0, 0, 300, 60, no_change);
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "victim") << "keep";
    const fs::path out = dir / "out";
    fs::create_directories(out);
    for (const char* name : {"graphic.mjs", "title.mjs.tmp", "README.txt", "Untitled.ograf.json"})
        fs::create_symlink(outside / "victim", out / name);
    ASSERT_EQ(ograf::export_title(doc.get(), out.string(), ograf::ExportOptions{}), "");
    for (const char* name : {"graphic.mjs", "title.mjs", "README.txt", "Untitled.ograf.json"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name))) << name;
    EXPECT_EQ(hvtest::read_whole_file(outside / "victim"), "keep");

    // A link in place of the pictures folder: refused, nothing lands outside.
    const fs::path second = dir / "second";
    fs::create_directories(second);
    fs::create_symlink(outside, second / "pictures");
    const std::string error =
            ograf::export_title(doc.get(), second.string(), ograf::ExportOptions{});
    EXPECT_EQ(error, "cannot write '" + (second / "pictures").string() +
                             "': a symbolic link stands in the folder's place");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

// Runs f while no file may grow past limit bytes, as on a nearly full disk (a write past it
// fails with EFBIG).
template <class F>
void with_file_size_limit(rlim_t limit, F f) {
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit tiny{limit, old_limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    f();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::signal(SIGXFSZ, SIG_DFL);
}

std::map<std::string, std::string> folder_contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] =
                e.is_regular_file() ? hvtest::read_whole_file(e.path()) : "(folder)";
    return files;
}

// A write that fails half way reports the system's own reason and removes what the export made:
// new folders go, an earlier export and the files of others stay exactly as they were.
TEST_F(OgrafExport, AFailedWriteRemovesWhatTheExportMadeAndNothingElse) {
    auto doc = hvtest::new_title(640, 360);
    const uint8_t px[] = {255, 0, 0, 255};
    ASSERT_EQ(tc_write_png((dir / "pic.png").c_str(), 1, 1, px), 0);
    ASSERT_GE(tc_import_image(doc.get(), (dir / "pic.png").c_str()), 0);
    add_text(doc.get(), "Name", "Text", 0, 0, 300, 60, no_change);

    const fs::path earlier = dir / "earlier";
    ASSERT_EQ(ograf::export_title(doc.get(), earlier.string(), ograf::ExportOptions{}), "");
    std::ofstream(earlier / "notes.txt") << "someone else's";
    const auto before = folder_contents(earlier);
    add_text(doc.get(), "Role", "Changed", 0, 100, 300, 60, no_change);

    for (const fs::path& out : {earlier, dir / "new" / "deeper"}) {
        SCOPED_TRACE(out.string());
        std::string error;
        with_file_size_limit(4096, [&] {
            error = ograf::export_title(doc.get(), out.string(), ograf::ExportOptions{});
        });
        EXPECT_NE(error.find("': File too large"), std::string::npos) << error;
    }
    EXPECT_EQ(folder_contents(earlier), before);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(OgrafFileNames, AreSafeInAnyFileSystem) {
    const std::pair<std::string, std::string> cases[] = {
            {"Lower third", "Lower third"},
            {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
            {"  ..hidden.. ", "hidden"},
            {"..", "_"},
            {"", "_"},
            {"tab\there", "tab_here"},
            {std::string(98, 'x') + "\xC3\xA9\xC3\xA9",
             std::string(98, 'x') + "\xC3\xA9"}, // cut on a character boundary
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ograf::safe_file_name(in), out) << in;
    EXPECT_EQ(ograf::manifest_file_name(""), "Untitled.ograf.json");
}

} // namespace
