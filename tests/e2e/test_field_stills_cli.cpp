// Stills from field data on the command line: --fields DATA.json or DATA.csv with --export-png
// PATH.
#include "codecs.h"
#include "run_program.h"
#include "test_folder.h"
#include "title_builder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How many pixels differ between two pictures of one size (-1 when they cannot be read or differ
// in size). Two runs may differ in a few pixels along a glyph's edge: where a glyph lies in the
// font atlas, and so how the GPU samples it, depends on what the interface drew first. Another
// text differs in hundreds.
int differing_pixels(const fs::path& a, const fs::path& b) {
    const auto pixels = [](const fs::path& png, AssetInfo& info) -> std::vector<uint8_t> {
        auto doc = hvtest::new_title(16, 16);
        if (tc_import_image(doc.get(), png.c_str()) < 0) return {};
        ObjectRecord r{};
        tc_get_object(doc.get(), 0, &r);
        const int32_t id = static_cast<int32_t>(r.asset);
        if (tc_asset_info(doc.get(), id, &info) != 0) return {};
        const uint8_t* p = tc_asset_pixels(doc.get(), id);
        return std::vector<uint8_t>(p, p + size_t(info.width) * info.height * 4);
    };
    AssetInfo ia{}, ib{};
    const std::vector<uint8_t> pa = pixels(a, ia), pb = pixels(b, ib);
    if (pa.empty() || ia.width != ib.width || ia.height != ib.height) return -1;
    int n = 0;
    for (size_t i = 0; i < pa.size(); i += 4) n += std::memcmp(&pa[i], &pb[i], 4) != 0 ? 1 : 0;
    return n;
}

class FieldStillsCli : public ::testing::Test {
protected:
    void SetUp() override {
        HV_SKIP_WITHOUT_XVFB();
        hv_register_codecs();
        auto doc = hvtest::new_title(640, 360);
        hvtest::add_text(doc.get(), "Guest Name", "Designed", 20, 20, 600, 100,
                         [](ObjectRecord& r) { r.fontSize = 60; });
        hvtest::add_text(doc.get(), "Role", "Role", 20, 200, 600, 100, hvtest::no_change);
        EXPECT_EQ(tc_save_title(doc.get(), (dir / "strap.hvnt").c_str()), 0);
    }

    hvtest::ProgramRun designer(const std::string& data, const std::string& path) {
        std::ofstream(dir / "data.json") << data;
        return run({(dir / "strap.hvnt").string(), "--fields", (dir / "data.json").string(),
                    "--export-png", path});
    }

    // The editor in dir with args, standard error with standard output; within 60 seconds.
    hvtest::ProgramRun run(const std::vector<std::string>& args) {
        std::string quoted;
        for (const std::string& a : args) quoted += " " + hvtest::shell_quote(a);
        return hvtest::run_program(
                "cd " + hvtest::shell_quote(dir.string()) + " && " +
                hvtest::designer_command(quoted, dir / "settings",
                                         std::string(HV_TEST_FIXTURES) + "/../lsan.supp", 60) +
                " 2>&1");
    }

    hvtest::TestFolder dir{"hv_stills"};
};

TEST_F(FieldStillsCli, AnArrayOfThreeWritesThreeStillsWhoseTextDiffers) {
    const auto r = designer(
            R"([{"guest_name": "Ada Lovelace"}, {"Guest Name": "Grace Hopper", "Shoe size": "7"}, {"role": "Host"}])",
            "strap-{n}-{guest_name}.png");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(
            r.out.find(
                    "\"Shoe size\" names no live field of the title; ignored (in 1 of 3 entries)"),
            std::string::npos)
            << r.out;
    const std::string a = hvtest::read_whole_file(dir / "strap-1-Ada Lovelace.png");
    const std::string b = hvtest::read_whole_file(dir / "strap-2-Grace Hopper.png");
    const std::string c = hvtest::read_whole_file(dir / "strap-3-Designed.png");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty()) << r.out;
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);

    // The same data through a plain export of each text gives the same pictures.
    const auto single = designer(R"({"guest_name": "Grace Hopper"})", "single.png");
    ASSERT_EQ(single.status, 0) << single.out;
    const int differing = differing_pixels(dir / "single.png", dir / "strap-2-Grace Hopper.png");
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 32);
}

// A spreadsheet's CSV: a byte-order mark, a quoted comma, a line break in a cell and a text that
// would leave the folder. A row that cannot be written is told by its number and the others are
// still written; the exit status says that one failed.
TEST_F(FieldStillsCli, ACsvTableWritesOneStillPerRowAndTellsAFailedRow) {
    std::ofstream(dir / "names.csv") << "\xEF\xBB\xBFGuest Name,role\r\n"
                                        "\"Lovelace, Ada\",\"Chair\r\nof the board\"\r\n"
                                        "../../x,Host\r\n"
                                        "Grace,Admiral\r\n";
    fs::create_directories(dir / "out" / "3-Grace.png"); // a folder where row 3 would be written
    const auto r = run({(dir / "strap.hvnt").string(), "--fields", "names.csv", "--export-png",
                        "out/{n}-{guest_name}"});
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("entry 3: could not write out/3-Grace.png: "), std::string::npos) << r.out;
    const std::string a = hvtest::read_whole_file(dir / "out" / "1-Lovelace, Ada.png");
    const std::string b = hvtest::read_whole_file(dir / "out" / "2-_.._x.png");
    ASSERT_FALSE(a.empty() || b.empty()) << r.out;
    EXPECT_NE(a, b);
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x.png"));
}

TEST_F(FieldStillsCli, MalformedDataFailsBeforeAnythingIsWritten) {
    for (const char* data : {"[{\"guest_name\": \"Ada\"}, {\"guest_name\": ",
                             "[{\"guest_name\": \"Ada\"}, {\"role\": 5}]"}) {
        const auto r = designer(data, "still-{n}.png");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("could not use " + (dir / "data.json").string() + ": "),
                  std::string::npos)
                << r.out;
        EXPECT_FALSE(fs::exists(dir / "still-1.png")) << data;
    }
}

TEST_F(FieldStillsCli, ATitleOrDataFileThatCannotBeUsedWritesNothing) {
    std::ofstream(dir / "broken.hvnt") << "not a title";
    std::ofstream(dir / "data.json") << R"({"role": "Host"})";
    std::ofstream(dir / "overflow.json") << "1e400";
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    const std::string strap = (dir / "strap.hvnt").string();
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
            {{"broken.hvnt", "--export-png", "still.png"},
             "nothing written to still.png: could not open broken.hvnt"},
            {{"missing.hvnt", "--fields", "data.json", "--export-png", "still.png"},
             "nothing written to still.png: could not open missing.hvnt"},
            {{strap, "--fields", "overflow.json", "--export-png", "still.png"},
             "could not use overflow.json: not valid JSON: "},
            {{strap, "--fields", "fifo.json", "--export-png", "still.png"},
             "could not use fifo.json: 'fifo.json' is not a regular file"},
            {{strap, "--fields", ".", "--export-png", "still.png"},
             "could not use .: cannot read '.': Is a directory"},
    };
    for (const Case& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "still.png")) << r.out;
    }
}

} // namespace
