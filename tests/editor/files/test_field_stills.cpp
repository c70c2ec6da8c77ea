// Stills from field data: the data file read against a title's live fields, the output path
// filled for each entry, and the fields set before each export.
#include "files/field_stills.h"
#include "title_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using hvtest::add_layer;
using hvtest::add_text;
using hvtest::no_change;

namespace {

// Builds the shared test title: text layers "Guest Name" at index 0 and "Role" at index 1 (the
// indices text_of reads below), an unnamed text layer at index 2, and a rectangle named "Bar".
// Each has its designed text, which a still falls back to when its entry gives none.
hvtest::TitlePtr strap() {
    auto doc = hvtest::new_title(1920, 1080);
    add_text(doc.get(), "Guest Name", "Designed name", 0, 0, 500, 80, no_change);
    add_text(doc.get(), "Role", "Designed role", 0, 100, 500, 80, no_change);
    add_text(doc.get(), "", "Unnamed", 0, 200, 500, 80, no_change);
    add_layer(doc.get(), TC_KIND_RECT, "Bar", 0, 0, 500, 300, no_change);
    return doc;
}

// Reads the layer at index into a fresh record and returns its text up to the first NUL. This is
// how the tests see what apply_field_still wrote into the title.
std::string text_of(const TitleDocument* doc, int index) {
    auto r = std::make_unique<ObjectRecord>();
    tc_get_object(doc, index, r.get());
    return r->text;
}

// Data keys match layer names without regard to case, with a space read as an underscore, so
// "guest_name" and "ROLE" fill "Guest Name" and "Role". {n} in the path counts entries from 1.
TEST(FieldStills, AnArrayGivesOneStillPerEntryWithItsPath) {
    auto doc = strap();
    const FieldStillsPlan plan = plan_field_stills(
            doc.get(),
            R"([{"guest_name": "Ada / Lovelace", "Extra": "x"}, {"Guest Name": "Grace", "ROLE": "Admiral"}, {"_unnamed_": "u"}])",
            "out/{n}-{Guest Name}-{role}.png");
    ASSERT_EQ(plan.error, "");
    ASSERT_EQ(plan.stills.size(), 3u);
    // A "/" in a value becomes "_" in the path, so one value cannot add a folder. {role} is absent
    // from entry 1, so the path takes the designed text "Designed role".
    EXPECT_EQ(plan.stills[0].path, "out/1-Ada _ Lovelace-Designed role.png")
            << "values are made safe; missing ones are designed";
    EXPECT_EQ(plan.stills[1].path, "out/2-Grace-Admiral.png");
    EXPECT_EQ(plan.stills[2].values.at("_unnamed_"), "u");
    // An unknown key does not stop the plan. It gives one warning that counts the entries using
    // it: "Extra" appears only in entry 1 of the 3.
    ASSERT_EQ(plan.warnings.size(), 1u);
    EXPECT_EQ(plan.warnings[0],
              "\"Extra\" names no live field of the title; ignored (in 1 of 3 entries)");

    // Each still sets its fields and puts the others back as designed.
    apply_field_still(doc.get(), plan, plan.stills[1]);
    EXPECT_EQ(text_of(doc.get(), 0), "Grace");
    EXPECT_EQ(text_of(doc.get(), 1), "Admiral");
    // Applying entry 1 after entry 2 puts Role back to its designed text, because entry 1 gives no
    // role. An empty FieldStill puts every field back.
    apply_field_still(doc.get(), plan, plan.stills[0]);
    EXPECT_EQ(text_of(doc.get(), 0), "Ada / Lovelace");
    EXPECT_EQ(text_of(doc.get(), 1), "Designed role");
    apply_field_still(doc.get(), plan, FieldStill{});
    EXPECT_EQ(text_of(doc.get(), 0), "Designed name");
}

// An unnamed layer and one named "_unnamed_" are two fields with two keys, filled apart.
TEST(FieldStills, AnUnnamedLayerAndOneNamedLikeItsKeyAreTwoFields) {
    // The unnamed layer takes the key "_unnamed_". The layer that is really named "_unnamed_"
    // therefore gets "__unnamed_", as the texts "A" and "B" landing at indices 0 and 1 show.
    auto doc = hvtest::new_title(1920, 1080);
    add_text(doc.get(), "", "a", 0, 0, 500, 80, no_change);
    add_text(doc.get(), "_unnamed_", "b", 0, 100, 500, 80, no_change);
    const FieldStillsPlan plan =
            plan_field_stills(doc.get(), R"({"_unnamed_": "A", "__unnamed_": "B"})", "s.png");
    ASSERT_EQ(plan.error, "");
    ASSERT_EQ(plan.stills.size(), 1u);
    apply_field_still(doc.get(), plan, plan.stills[0]);
    EXPECT_EQ(text_of(doc.get(), 0), "A");
    EXPECT_EQ(text_of(doc.get(), 1), "B");
}

TEST(FieldStills, OneObjectIsOneStill) {
    // A top-level object, rather than an array, is a single entry numbered 1. Lowercase "role"
    // still fills the layer "Role", so no warning is raised.
    auto doc = strap();
    const FieldStillsPlan plan =
            plan_field_stills(doc.get(), R"({"role": "Host"})", "still-{n}.png");
    ASSERT_EQ(plan.error, "");
    ASSERT_EQ(plan.stills.size(), 1u);
    EXPECT_EQ(plan.stills[0].path, "still-1.png");
    EXPECT_TRUE(plan.warnings.empty());
}

TEST(FieldStills, MalformedDataOrPathsPlanNothing) {
    auto doc = strap();
    // Each case pairs some data with a fragment that the error must contain. The path uses {role},
    // so two entries with role "a" would both write still-a.png. Every refused plan must hold no
    // stills.
    const std::pair<std::string, const char*> cases[] = {
            {"{\"role\": ", "not valid JSON"},
            {"\"just text\"", "neither an object"},
            {"[]", "no entries"},
            {"[{\"role\": \"a\"}, 5]", "entry 2 is not an object"},
            {"{\"role\": 5}", "\"role\" in the data is not a text"},
            {"[{\"role\": null}]", "\"role\" in entry 1 is not a text"},
            {"{\"Role\": \"a\", \"role\": \"b\"}", "gives the field \"role\" twice"},
            {"[{\"role\": \"a\"}, {\"role\": \"a\"}]",
             "entries 1 and 2 would both be written to still-a.png"},
            {"1e400", "not valid JSON: [json.exception.out_of_range.406] number overflow"},
            {"{\"role\": 1e999999}", "number overflow"},
            {"[{\"Unknown\": -1e400}]", "number overflow"},
            {std::string(40, '[') + std::string(40, ']'), "nests deeper than 32 levels"},
    };
    for (const auto& [data, expected] : cases) {
        const FieldStillsPlan plan = plan_field_stills(doc.get(), data, "still-{role}.png");
        EXPECT_NE(plan.error.find(expected), std::string::npos) << data << ": " << plan.error;
        EXPECT_TRUE(plan.stills.empty()) << data;
    }
    // A text of 4096 characters is one longer than the 4095 the error allows.
    EXPECT_NE(
            plan_field_stills(doc.get(), "{\"role\": \"" + std::string(4096, 'x') + "\"}", "s.png")
                    .error.find("longer than 4095"),
            std::string::npos);
    // A path key that matches no field is refused even when the data itself, "{}", is valid.
    EXPECT_EQ(plan_field_stills(doc.get(), "{}", "still-{nope}.png").error,
              "{nope} in the output path names no live field of the title");
}

TEST(FieldStills, PathsAreTheFilesWrittenAndNoFileIsWrittenTwice) {
    auto doc = strap();
    // ".png" is added as Export PNG adds it, so a text "x" and a text "x.png" name one file.
    const FieldStillsPlan plan = plan_field_stills(
            doc.get(), R"([{"role": "x"}, {"role": "y.PNG"}, {"role": "x.png"}])", "{role}");
    EXPECT_EQ(plan.error, "entries 1 and 3 would both be written to x.png: put {n} or a {KEY} of a "
                          "field in the path");
    EXPECT_TRUE(plan.stills.empty());

    const FieldStillsPlan apart =
            plan_field_stills(doc.get(), R"([{"role": "x"}, {"role": "y.PNG"}])", "{role}");
    ASSERT_EQ(apart.error, "");
    ASSERT_EQ(apart.stills.size(), 2u);
    EXPECT_EQ(apart.stills[0].path, "x.png");
    EXPECT_EQ(apart.stills[1].path, "y.PNG");
}

// Each refused source must fail at once and with its own message. The fifo has no writer, so a
// plain open would block.
TEST(FieldStills, DataFilesAreReadWholeOnlyWhenRegularAndSmallEnough) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("hv-field-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (dir / "big.json").string();
    // The file is the size limit plus two bracket bytes, so it is just over kMaxFieldDataBytes.
    std::ofstream(big) << "[" << std::string(kMaxFieldDataBytes, ' ') << "]";
    const std::string good = (dir / "good.json").string();
    std::ofstream(good) << R"({"role": "Host"})";

    auto doc = strap();
    const std::pair<std::string, std::string> refused[] = {
            {dir.string(), "cannot read '" + dir.string() + "': Is a directory"},
            {"/dev/zero", "'/dev/zero' is not a regular file"},
            {fifo, "'" + fifo + "' is not a regular file"}, // at once: no writer is waited for
            {big, "'" + big + "' is too large to read (5 MB; at most 4 MB)"},
            {(dir / "missing.json").string(), "No such file or directory"},
    };
    for (const auto& [path, expected] : refused) {
        const FieldStillsPlan plan = plan_field_stills_file(doc.get(), path, "s-{n}.png");
        EXPECT_NE(plan.error.find(expected), std::string::npos) << path << ": " << plan.error;
        EXPECT_TRUE(plan.stills.empty());
    }
    // The path "s-{n}" has no extension, so the single entry writes s-1.png.
    const FieldStillsPlan plan = plan_field_stills_file(doc.get(), good, "s-{n}");
    EXPECT_EQ(plan.error, "");
    ASSERT_EQ(plan.stills.size(), 1u);
    EXPECT_EQ(plan.stills[0].path, "s-1.png");

    // A file named .csv is a table: a header of layer names or keys, a row per still; no text of
    // a row leads its file out of the output folder.
    const std::string table = (dir / "names.CSV").string();
    // This table begins with a UTF-8 byte-order mark and uses CRLF rows. It has a quoted comma, a
    // quoted line break, doubled quotes and an empty last cell. Its header "Guest Name" becomes
    // the key "guest_name".
    std::ofstream(table) << "\xEF\xBB\xBFGuest Name,role\r\n"
                            "\"Lovelace, Ada\",\"Chair\r\nof the board\"\r\n"
                            "../../x,-rf\r\n"
                            "\"Grace \"\"Amazing\"\"\",\r\n";
    const FieldStillsPlan rows =
            plan_field_stills_file(doc.get(), table, "out/{n}-{Guest Name}-{role}");
    ASSERT_EQ(rows.error, "");
    ASSERT_EQ(rows.stills.size(), 3u);
    EXPECT_EQ(rows.stills[0].values.at("guest_name"), "Lovelace, Ada");
    // Inside a quoted cell the CRLF is read back as "\n". In the path that break becomes "_".
    EXPECT_EQ(rows.stills[0].values.at("role"), "Chair\nof the board");
    EXPECT_EQ(rows.stills[0].path, "out/1-Lovelace, Ada-Chair_of the board.png");
    // "../../x" turns into "_.._x" and "-rf" into "_rf", so neither can leave "out/" nor begin a
    // file name with a dash.
    EXPECT_EQ(rows.stills[1].path, "out/2-_.._x-_rf.png");
    EXPECT_EQ(rows.stills[2].values.at("guest_name"), "Grace \"Amazing\"");
    EXPECT_EQ(rows.stills[2].values.at("role"), "") << "an empty cell is an empty text";
    // Rewrites the same file. "role" and "Role" differ as header texts but fill one field, so the
    // error is reported per entry. An exact repeat is caught in the header itself.
    std::ofstream(table) << "role,Role\nx,y\n";
    EXPECT_EQ(plan_field_stills_file(doc.get(), table, "s-{n}").error,
              "entry 1 gives the field \"role\" twice");
    std::ofstream(table) << "role,role\nx,y\n";
    EXPECT_EQ(plan_field_stills_file(doc.get(), table, "s-{n}").error,
              "the header names \"role\" twice");
    std::ofstream(table) << "role\n\"x\n";
    // Data rows are counted after the header, so the unclosed quote is in row 1.
    EXPECT_EQ(plan_field_stills_file(doc.get(), table, "s-{n}").error,
              "row 1: a quoted cell is not closed");
    // Removes the folder along with the fifo, the tables and the JSON files written above.
    std::filesystem::remove_all(dir);
}

// A run of stills tells each failure by its entry; a terminal gets one progress line.
TEST(FieldStills, ReportsTellFailuresByEntry) {
    // index counts from 0 but reports show it from 1. A terminal rewrites one progress line with
    // "\r" and ends it with "\n" after the last entry. A failure there gets its own line before
    // the progress line is drawn again.
    const struct {
        size_t index;
        const char* why;
        bool terminal;
        const char* says;
    } cases[] = {
            {0, "", false, "wrote s.png\n"},
            {1, "disk full", false, "entry 2: could not write s.png: disk full\n"},
            {0, "", true, "\rentry 1 of 3"},
            {1, "disk full", true, "\rentry 2: could not write s.png: disk full\n\rentry 2 of 3"},
            {2, "", true, "\rentry 3 of 3\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(still_report(c.index, 3, "s.png", c.why, c.terminal), c.says) << c.says;
}

} // namespace
