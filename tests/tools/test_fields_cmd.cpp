// hvtool fields, run as the built program: the live fields of a title file as one JSON array.
#include "document.h" // to store a text longer than a record holds
#include "json_checked.h"
#include "run_program.h"
#include "test_folder.h"
#include "title_core.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets its own TestFolder. SetUp stops the test before anything is run if hvtool has not
// been built, and calls hv_register_codecs before any title is saved.
struct FieldsCommand : ::testing::Test {
    hvtest::TestFolder dir{"hv_hvtool_fields"};
    void SetUp() override {
        ASSERT_TRUE(fs::exists(fs::path(HV_BIN_DIR) / "hvtool")) << "build hvtool first";
        hv_register_codecs();
    }

    // A title file with one layer per (kind, name), bottom first; text layers hold "<name> text".
    std::string title(const std::vector<std::pair<int32_t, std::string>>& layers) {
        // Only the record's name and text are changed. Each iteration refills r through
        // tc_get_object, so nothing from the previous layer's record carries over. The return
        // codes of tc_get_object and tc_set_object are not checked here.
        TitleDocument* doc = tc_new_title(1920, 1080);
        auto r = std::make_unique<ObjectRecord>();
        for (const auto& [kind, name] : layers) {
            const int32_t i = tc_add_object(doc, static_cast<uint32_t>(kind));
            tc_get_object(doc, i, r.get());
            // snprintf cuts a name that is too long for the record's buffer and still ends it with
            // a terminator, so the file holds at most what the record can carry.
            std::snprintf(r->name, sizeof r->name, "%s", name.c_str());
            std::snprintf(r->text, sizeof r->text, "%s text", name.c_str());
            tc_set_object(doc, i, r.get());
        }
        // Only when the bottom layer is text, its text is replaced through the core's content
        // after tc_set_object has run. This puts 5000 bytes into the saved file, more than a
        // record can hand over.
        if (!layers.empty() && layers[0].first == TC_KIND_TEXT)
            tc::content_of(*doc).objects[0].text =
                    std::string(5000, 'y'); // only a file holds this much
        // Every call writes the same t.hvnt. fields_of runs the command before the next call
        // overwrites the file, so each run lists the title that was built for it.
        const std::string path = (dir / "t.hvnt").string();
        EXPECT_EQ(tc_save_title(doc, path.c_str()), 0) << tc_last_error();
        tc_free_title(doc);
        return path;
    }
    // Standard error goes to stderr.txt in the test folder, so a test can compare r.err with the
    // exact message.
    hvtest::ProgramRun run(const std::vector<std::string>& args) {
        return hvtest::run_program(hvtest::command_line(HV_BIN_DIR "/hvtool", args),
                                   dir / "stderr.txt");
    }
    // The fields array, as (name, duplicate, generic) per entry.
    struct Field {
        std::string name;
        bool duplicate, generic;
        bool operator==(const Field&) const = default;
    };
    // Each entry is reduced to its name and its two flags, so whole arrays can be compared in one
    // EXPECT_EQ. A missing name reads as "?" and then fails the comparison.
    std::vector<Field> fields_of(const std::vector<std::pair<int32_t, std::string>>& layers) {
        const hvtest::ProgramRun r = run({"fields", title(layers)});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Field> out;
        const tc::JsonValue root = hvtest::parse_json_checked(r.out);
        for (const auto& f : root.items())
            out.push_back({f.get_string("name", "?"), f.find("duplicate")->as_bool(),
                           f.find("generic")->as_bool()});
        return out;
    }
};

constexpr int32_t T = TC_KIND_TEXT;

// The rectangle "Bar" is left out, so the second entry keeps index 2, its place among all layers.
// The key is the name lowercased with its space turned into an underscore. Checking for seven
// members makes any added member show up here.
TEST_F(FieldsCommand, ListsEveryTextLayerBottomFirstWithItsWholeText) {
    const hvtest::ProgramRun r =
            run({"fields", title({{T, "Guest Name"}, {TC_KIND_RECT, "Bar"}, {T, "Role"}})});
    ASSERT_EQ(r.status, 0) << r.err;
    const tc::JsonValue root = hvtest::parse_json_checked(r.out);
    ASSERT_TRUE(root.is_array());
    const auto& f = root.items();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].get_int("id", 0), 1);
    EXPECT_EQ(f[0].get_int("index", -1), 0);
    EXPECT_EQ(f[0].get_string("name", ""), "Guest Name");
    EXPECT_EQ(f[0].get_string("key", ""), "guest_name");
    EXPECT_EQ(f[0].get_string("text", ""), std::string(5000, 'y'));
    EXPECT_EQ(f[1].get_int("index", -1), 2);
    EXPECT_EQ(f[1].get_string("text", ""), "Role text");
    EXPECT_EQ(f[0].members().size(), 7u);
}

// The expected flags show that names differing only in case, or in a space against an underscore,
// count as duplicates. "Guest  Name", with two spaces, matches neither of the others.
TEST_F(FieldsCommand, DuplicateAndGenericFlags) {
    using F = Field;
    EXPECT_EQ(fields_of({{T, "Guest Name"}, {T, "guest_name"}, {T, "Guest  Name"}}),
              (std::vector<F>{{"Guest Name", true, false},
                              {"guest_name", true, false},
                              {"Guest  Name", false, false}}));
    // Two names given as escaped bytes are expected to be flagged as duplicates of each other, and
    // neither is generic.
    EXPECT_EQ(fields_of({{T, "Gr\xC3\xB6\xC3\x9F"
                             "e"},
                         {T, "Gr\xC3\xBC\xC3\x9F"
                             "e"}}),
              (std::vector<F>{{"Gr\xC3\xB6\xC3\x9F"
                               "e",
                               true, false},
                              {"Gr\xC3\xBC\xC3\x9F"
                               "e",
                               true, false}}));
    // Two empty names are each both duplicate and generic.
    EXPECT_EQ(fields_of({{T, ""}, {T, ""}}), (std::vector<F>{{"", true, true}, {"", true, true}}));
    // Only "Text" and "Text 2" count as generic. A suffix after the number ("Text 2b"), a trailing
    // space ("Text ") or another word ("Title") is not, and none of the five counts as a
    // duplicate.
    EXPECT_EQ(fields_of({{T, "Text"}, {T, "Text 2"}, {T, "Text 2b"}, {T, "Text "}, {T, "Title"}}),
              (std::vector<F>{{"Text", false, true},
                              {"Text 2", false, true},
                              {"Text 2b", false, false},
                              {"Text ", false, false},
                              {"Title", false, false}}));
}

// A title with no text layer prints "[]" and exits with 0. A missing file gives 2, with nothing on
// standard output and the reason on standard error. No file argument at all gives 1 and the usage
// line.
TEST_F(FieldsCommand, NoTextLayerPrintsAnEmptyArrayAndFailuresGoToStandardError) {
    hvtest::ProgramRun r = run({"fields", title({{TC_KIND_RECT, "Bar"}})});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[]\n");
    const std::string missing = (dir / "missing.hvnt").string();
    r = run({"fields", missing});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cannot read '" + missing + "': No such file or directory\n");
    r = run({"fields"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("usage: hvtool fields FILE.hvnt"), std::string::npos);
}

} // namespace
