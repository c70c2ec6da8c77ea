// The OGraf export: manifests valid against the OGraf v1 schema (Debian's python3-jsonschema),
// live fields as schema properties, the folder's files, names made safe, and failures reported.
#include "codecs.h"
#include "document.h" // to give a layer a text longer than a record holds
#include "ograf_export.h"
#include "run_program.h"
#include "panels/starters.h"
#include "shell/demo_title.h"
#include "title_builder.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <malloc.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using hvtest::add_layer;
using hvtest::add_text;
using hvtest::no_change;
using nlohmann::json;

// Every operator new of this program is counted, so that a test can see the most the export
// held at once; with g_fail_size set, the first request of at least that many bytes fails as when
// memory runs out (and only that one: the way out may allocate again, as it could once the large
// request had failed).
namespace {
std::atomic<size_t> g_held{0}, g_peak{0}, g_fail_size{SIZE_MAX};
} // namespace

void* operator new(size_t n) {
    if (n >= g_fail_size.load()) {
        g_fail_size = SIZE_MAX;
        throw std::bad_alloc();
    }
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const size_t held = g_held += malloc_usable_size(p);
    for (size_t peak = g_peak.load(); held > peak && !g_peak.compare_exchange_weak(peak, held);) {}
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_held -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

const fs::path kOgrafFixtures = fs::path(HV_TEST_FIXTURES) / "ograf";

class OgrafExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hv_register_codecs(); }

    // Exports doc into dir/name and returns the parsed manifest.
    json export_to(const TitleDocument* doc, const std::string& name) {
        const auto result = ograf::export_title(doc, (dir / name).string(), ograf::ExportOptions{});
        EXPECT_TRUE(result.ok()) << result.text;
        TitleInfo info{};
        tc_title_info(doc, &info);
        return json::parse(hvtest::read_whole_file(fs::path(ograf::graphic_folder(
                                                           (dir / name).string(), info.name)) /
                                                   ograf::manifest_file_name(info.name)),
                           nullptr, false);
    }

    hvtest::TestFolder dir{"hv_ograf"};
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
    manifests.push_back(
            (dir / "demo" / "Lower third _ news" / "Lower third _ news.ograf.json").string());

    auto shapes = hvtest::new_title(1280, 720);
    add_layer(shapes.get(), TC_KIND_RECT, "Box", 10, 10, 100, 100, no_change);
    export_to(shapes.get(), "shapes");
    manifests.push_back((dir / "shapes" / "Untitled" / "Untitled.ograf.json").string());

    auto names = hvtest::new_title(1920, 1080);
    tc_set_title_name(names.get(), "");
    for (const char* n : {"", "Größe", "Text 2", "line\nbreak"})
        add_text(names.get(), n, "x", 0, 0, 100, 50, no_change);
    export_to(names.get(), "names");
    manifests.push_back((dir / "names" / "Untitled" / "Untitled.ograf.json").string());

    // Every starter, placed on a picture other than the one it was designed on.
    for (int32_t i = 0; i < kStarterCount; ++i) {
        auto doc = hvtest::new_title(1280, 720);
        add_starter_layers(doc.get(), i, 1280, 720);
        tc_set_title_name(doc.get(), "Starter");
        const std::string folder = "starter" + std::to_string(i);
        export_to(doc.get(), folder);
        manifests.push_back((dir / folder / "Starter" / "Starter.ograf.json").string());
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
    add_text(doc.get(), "_unnamed_", "named so", 0, 400, 400, 80, no_change);
    add_text(doc.get(), "v_note", "vendor-like", 0, 500, 400, 80, no_change);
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
    ASSERT_EQ(p.size(), 5u) << p.dump();
    EXPECT_EQ(p["guest_name"]["title"], "Guest Name")
            << "the bottom layer of a shared key names the field";
    EXPECT_EQ(p["guest_name"]["default"], "Ada Lovelace");
    EXPECT_EQ(p["guest_name"]["type"], "string");
    EXPECT_EQ(p["_unnamed_"]["title"], "(unnamed)");
    EXPECT_EQ(p["__unnamed_"]["title"], "_unnamed_") << "a name is never the unnamed layer's key";
    EXPECT_EQ(p["_v_note"]["title"], "v_note") << "no key takes the vendor prefix";
    EXPECT_EQ(p["role"]["gddType"], "multi-line");
    EXPECT_EQ(p["guest_name"]["gddType"], "single-line");
    EXPECT_EQ(p["guest_name"]["maxLength"], TC_MAX_FIELD_LENGTH);
}

// The graphic's constants module is generated from title_core.h: the numbers it imports are the
// header's, an enumerator written over two lines and a float limit included.
TEST_F(OgrafExport, TheGraphicsConstantsAreTheHeadersNumbers) {
    auto doc = hvtest::new_title(640, 360);
    ASSERT_TRUE(export_to(doc.get(), "out").is_object());
    std::map<std::string, double> found;
    std::istringstream lines(hvtest::read_whole_file(dir / "out" / "Untitled" / "constants.mjs"));
    for (std::string line; std::getline(lines, line);) {
        char name[64] = {};
        double value = 0;
        if (std::sscanf(line.c_str(), "export const %63s = %lf;", name, &value) == 2) {
            EXPECT_TRUE(found.emplace(name, value).second) << name << " is given twice";
        }
    }
    const std::pair<const char*, double> expected[] = {
            {"PHASE_IN", TC_PHASE_IN},
            {"PHASE_HELD", TC_PHASE_HELD},
            {"KIND_ELLIPSE", TC_KIND_ELLIPSE},
            {"EFFECT_TYPEWRITER", TC_EFFECT_TYPEWRITER},
            {"FROM_BOTTOM", TC_FROM_BOTTOM},
            {"EASE_OVERSHOOT", TC_EASE_OVERSHOOT},
            {"INTERP_HOLD", TC_INTERP_HOLD},
            {"ERROR_UNSUPPORTED", TC_ERROR_UNSUPPORTED},
            {"MAX_KEYS", TC_MAX_KEYS},
            {"MAX_ANIM_TIME", TC_MAX_ANIM_TIME},
            {"MAX_PRESET_DURATION", TC_MAX_PRESET_DURATION},
            {"KEY_MERGE_DISTANCE", double(TC_KEY_MERGE_DISTANCE)},
            {"MAX_FIELD_LENGTH", TC_MAX_FIELD_LENGTH},
    };
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(found.count(name)) << name << " is missing";
        EXPECT_NEAR(found[name], value, 1e-9) << name;
    }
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
    ASSERT_TRUE(ograf::export_title(doc.get(), (dir / "out").string(), options).ok());
    for (const char* f : {"Untitled.ograf.json", "graphic.mjs", "evaluate.mjs", "text.mjs",
                          "draw.mjs", "constants.mjs", "title.mjs", "README.txt"})
        EXPECT_TRUE(fs::is_regular_file(dir / "out" / "Untitled" / f)) << f;
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);

    // The data module is "export default" and one JSON value.
    std::string data = hvtest::read_whole_file(dir / "out" / "Untitled" / "title.mjs");
    const size_t at = data.find("export default ");
    ASSERT_NE(at, std::string::npos);
    data = data.substr(at + 15);
    data = data.substr(0, data.rfind(';'));
    const json d = json::parse(data, nullptr, false);
    ASSERT_TRUE(d.is_object());
    ASSERT_EQ(d["layers"].size(), 3u);
    EXPECT_EQ(d["layers"][0]["type"], "image"); // the kind as title files spell it
    EXPECT_FALSE(d["layers"][0].contains("fill")) << "a field of other kinds is left out";
    EXPECT_FALSE(d["layers"][1].contains("locked")) << "so is one that changes nothing drawn";
    const std::string picture = d["layers"][0]["picture"];
    EXPECT_TRUE(d["layers"][2]["picture"].is_null())
            << "a missing asset is drawn as the placeholder";
    EXPECT_EQ(d["layers"][1]["field"], "name");
    EXPECT_EQ(d["layers"][1]["face"], 0);
    const std::string font = d["fonts"][0]["file"];
    EXPECT_GT(d["fonts"][0]["unitsPerEm"].get<int>(), 0);
    EXPECT_GT(d["fonts"][0]["ascent"].get<int>(), d["fonts"][0]["descent"].get<int>());

    // The picture's pixels come back as they went in; the font is a copy of the file.
    const std::string png = hvtest::read_whole_file(dir / "out" / "Untitled" / picture);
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
        EXPECT_EQ(hvtest::read_whole_file(dir / "out" / "Untitled" / font),
                  hvtest::read_whole_file(options.default_font));
    }
    const std::string readme = hvtest::read_whole_file(dir / "out" / "Untitled" / "README.txt");
    EXPECT_NE(readme.find(font), std::string::npos) << readme;
    if (fs::exists(options.default_font)) {
        EXPECT_EQ(readme.find(options.default_font), std::string::npos)
                << "no path of the exporting machine";
        EXPECT_NE(readme.find("Liberation Sans"), std::string::npos) << readme;
    }
    EXPECT_NE(readme.find("Untitled.ograf.json"), std::string::npos) << readme;
}

TEST_F(OgrafExport, FailuresAreReportedWithThePath) {
    auto doc = hvtest::new_title(640, 360);
    std::ofstream(dir / "file") << "x";
    const auto result =
            ograf::export_title(doc.get(), (dir / "file").string(), ograf::ExportOptions{});
    EXPECT_EQ(result.code, TC_ERROR_IO);
    EXPECT_EQ(result.text.rfind("cannot write '" + (dir / "file").string() + "'", 0), 0u)
            << result.text;
    const auto no_title =
            ograf::export_title(nullptr, (dir / "x").string(), ograf::ExportOptions{});
    EXPECT_EQ(no_title.code, TC_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(no_title.text, "no title to export");
}

// Each title gets a folder of its own named after it. A title of the same name from another file
// is not replaced unless asked; the same title's earlier export is; nothing else is touched.
TEST_F(OgrafExport, TitlesExportedIntoOneFolderNeverShareAFile) {
    auto make = [](const char* name, const char* text) {
        auto doc = hvtest::new_title(640, 360);
        tc_set_title_name(doc.get(), name);
        add_text(doc.get(), "Name", text, 0, 0, 300, 60, no_change);
        return doc;
    };
    auto options = [&](const char* source) {
        ograf::ExportOptions o;
        o.source = (dir / source).string();
        return o;
    };
    const auto news = make("News", "first"), sport = make("Sport", "second");
    const std::string out = (dir / "graphics").string();
    ASSERT_TRUE(ograf::export_title(news.get(), out, options("news.hvnt")).ok());
    ASSERT_TRUE(ograf::export_title(sport.get(), out, options("sport.hvnt")).ok());
    const fs::path news_dir = dir / "graphics" / "News";
    EXPECT_EQ(ograf::graphic_folder(out, "News"), news_dir.string());
    EXPECT_TRUE(fs::is_regular_file(news_dir / "News.ograf.json"));
    EXPECT_TRUE(fs::is_regular_file(dir / "graphics" / "Sport" / "Sport.ograf.json"));
    EXPECT_NE(hvtest::read_whole_file(news_dir / "title.mjs").find("first"), std::string::npos);
    EXPECT_EQ(json::parse(hvtest::read_whole_file(news_dir / "News.ograf.json"))
                      .value("v_halvornSource", "")
                      .size(),
              16u);
    std::ofstream(news_dir / "notes.txt") << "mine";

    // Another title named "News" (another file, or never saved) asks first.
    const auto other = make("News", "other");
    for (const char* source : {"elsewhere/news.hvnt", ""}) {
        ograf::ExportOptions o = options(source);
        if (!*source) o.source.clear();
        EXPECT_TRUE(ograf::holds_other_title(other.get(), out, o));
        const auto refused = ograf::export_title(other.get(), out, o);
        EXPECT_TRUE(refused.other_title);
        EXPECT_EQ(refused.code, TC_ERROR_INVALID_ARGUMENT);
        EXPECT_EQ(refused.text, ograf::other_title_error(news_dir.string()));
    }
    EXPECT_NE(hvtest::read_whole_file(news_dir / "title.mjs").find("first"), std::string::npos);
    // The same title again replaces its export without asking; so does another one when asked.
    EXPECT_FALSE(ograf::holds_other_title(news.get(), out, options("news.hvnt")));
    ograf::ExportOptions replace = options("elsewhere/news.hvnt");
    replace.replace_other = true;
    ASSERT_TRUE(ograf::export_title(other.get(), out, replace).ok());
    EXPECT_NE(hvtest::read_whole_file(news_dir / "title.mjs").find("other"), std::string::npos);
    EXPECT_EQ(hvtest::read_whole_file(news_dir / "notes.txt"), "mine");
    EXPECT_NE(hvtest::read_whole_file(dir / "graphics" / "Sport" / "title.mjs").find("second"),
              std::string::npos);
}

// A title claiming many layers costs the export one layer at a time (and its field keys), not a
// copy of every layer; memory that runs out is an error, and nothing of the export is left.
TEST_F(OgrafExport, MemoryGrowsPerFieldNotPerLayerAndRunningOutIsAnError) {
    auto doc = hvtest::new_title(1920, 1080);
    for (int i = 0; i < 3000; ++i)
        add_text(doc.get(), "Field " + std::to_string(i), "text", 0, 0, 100, 50, no_change);
    const size_t before = g_held.load();
    g_peak = before;
    ASSERT_TRUE(
            ograf::export_title(doc.get(), (dir / "big").string(), ograf::ExportOptions{}).ok());
    // A copy of every layer's record alone would be 3000 x 7860 bytes.
    EXPECT_LT(g_peak.load() - before, size_t(4) << 20);
    const json m =
            json::parse(hvtest::read_whole_file(dir / "big" / "Untitled" / "Untitled.ograf.json"));
    EXPECT_EQ(m["schema"]["properties"].size(), 3000u);
    EXPECT_EQ(m["schema"]["properties"]["field_2999"]["default"], "text");

    // A layer's text too long for the memory left.
    tc::content_of(*doc).objects[0].text = std::string(4 << 20, 'x');
    g_fail_size = 1 << 20;
    const auto result =
            ograf::export_title(doc.get(), (dir / "small").string(), ograf::ExportOptions{});
    EXPECT_EQ(g_fail_size.load(), SIZE_MAX) << "no allocation failed";
    g_fail_size = SIZE_MAX;
    EXPECT_EQ(result.code, TC_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(result.text, "not enough memory while exporting the OGraf graphic");
    EXPECT_FALSE(fs::exists(dir / "small"));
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
    const fs::path out = dir / "out" / "Untitled";
    fs::create_directories(out);
    for (const char* name : {"graphic.mjs", "title.mjs.tmp", "README.txt", "Untitled.ograf.json"})
        fs::create_symlink(outside / "victim", out / name);
    ograf::ExportOptions options;
    options.replace_other = true; // the planted manifest is no export of this title
    ASSERT_TRUE(ograf::export_title(doc.get(), (dir / "out").string(), options).ok());
    for (const char* name : {"graphic.mjs", "title.mjs", "README.txt", "Untitled.ograf.json"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / name))) << name;
    EXPECT_EQ(hvtest::read_whole_file(outside / "victim"), "keep");

    // A link in place of the graphic's folder or its pictures folder: refused, nothing lands
    // outside.
    fs::create_directories(dir / "second" / "Untitled");
    fs::create_symlink(outside, dir / "second" / "Untitled" / "pictures");
    fs::create_directories(dir / "third");
    fs::create_symlink(outside, dir / "third" / "Untitled");
    for (const char* chosen : {"second", "third"}) {
        const std::string error =
                ograf::export_title(doc.get(), (dir / chosen).string(), ograf::ExportOptions{})
                        .text;
        EXPECT_NE(error.find("': a symbolic link stands in the folder's place"), std::string::npos)
                << error;
    }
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

    const fs::path earlier = dir / "earlier" / "Untitled";
    ASSERT_TRUE(
            ograf::export_title(doc.get(), earlier.parent_path().string(), ograf::ExportOptions{})
                    .ok());
    std::ofstream(earlier / "notes.txt") << "someone else's";
    const auto before = folder_contents(earlier);
    add_text(doc.get(), "Role", "Changed", 0, 100, 300, 60, no_change);

    ograf::ExportOptions replacing;
    replacing.replace_other = true; // the earlier export has no mark: the title is untitled
    for (const fs::path& out : {earlier.parent_path(), dir / "new" / "deeper"}) {
        SCOPED_TRACE(out.string());
        std::string error;
        with_file_size_limit(4096, [&] {
            error = ograf::export_title(doc.get(), out.string(), replacing).text;
        });
        EXPECT_NE(error.find("': File too large"), std::string::npos) << error;
        EXPECT_EQ(error.find(".part"), std::string::npos) << "the file's own name: " << error;
    }
    EXPECT_EQ(folder_contents(earlier), before);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(OgrafFileNames, AreSafeInAnyFileSystem) {
    EXPECT_EQ(ograf::manifest_file_name("a/b"), "a_b.ograf.json");
    EXPECT_EQ(ograf::manifest_file_name(""), "Untitled.ograf.json");
}

} // namespace
