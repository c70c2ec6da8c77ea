// Text in every script on the command line: stills from field data with Arabic, Hebrew,
// Devanagari, Japanese, Chinese, Korean and Thai names, read back as pictures.
#include "codecs.h"
#include "run_program.h"
#include "script_names.h"
#include "title_builder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A still's alpha; ink is what is more than half opaque.
struct Picture {
    // Alpha is kept row by row, one byte per pixel, so pixel (x, y) is at y * w + x.
    int w = 0, h = 0;
    std::vector<uint8_t> alpha;
    // There is no bounds check, so callers keep x and y inside the picture; a value of 128 or more
    // counts as ink.
    bool ink(int x, int y) const { return alpha[size_t(y) * size_t(w) + size_t(x)] > 127; }
};

// Imports the PNG into a throwaway 16 x 16 title as an image layer, then copies every fourth byte
// of its RGBA asset. A failed import or a missing asset leaves w at 0, which the tests check
// before using the picture.
Picture read_picture(const fs::path& png) {
    Picture p;
    auto doc = hvtest::new_title(16, 16);
    if (tc_import_image(doc.get(), png.c_str()) < 0) return p;
    ObjectRecord r{};
    // The imported picture is taken to be object 0, the only layer of the fresh title.
    tc_get_object(doc.get(), 0, &r);
    AssetInfo info{};
    if (tc_asset_info(doc.get(), static_cast<int32_t>(r.asset), &info) != 0) return p;
    const uint8_t* px = tc_asset_pixels(doc.get(), static_cast<int32_t>(r.asset));
    p.w = static_cast<int>(info.width);
    p.h = static_cast<int>(info.height);
    // The alpha of pixel i is byte i * 4 + 3: for pixel 2 that is byte 11.
    for (size_t i = 0; i < size_t(p.w) * size_t(p.h); ++i) p.alpha.push_back(px[i * 4 + 3]);
    return p;
}

// Separate pieces of ink (8-connected), specks of under 4 pixels left out.
int ink_pieces(const Picture& p) {
    // A flood fill with an explicit stack, so a large piece of ink does not deepen the call stack.
    std::vector<bool> seen(p.alpha.size());
    int pieces = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (!p.ink(x, y) || seen[size_t(y) * p.w + x]) continue;
            std::vector<std::pair<int, int>> stack{{x, y}};
            // A pixel is marked when it is pushed, not when it is popped, so it enters the stack
            // once and size counts it once.
            seen[size_t(y) * p.w + x] = true;
            int size = 0;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= p.w || ny >= p.h || !p.ink(nx, ny) ||
                            seen[size_t(ny) * p.w + nx])
                            continue;
                        seen[size_t(ny) * p.w + nx] = true;
                        stack.emplace_back(nx, ny);
                    }
            }
            // A piece of 1 to 3 pixels is filled, so it is not counted again, but it adds nothing
            // to the count.
            pieces += size >= 4 ? 1 : 0;
        }
    return pieces;
}

// Which columns (or rows) hold ink.
std::vector<bool> inked(const Picture& p, bool columns) {
    // One flag per column when columns is true, otherwise one flag per row.
    std::vector<bool> out(size_t(columns ? p.w : p.h));
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.ink(x, y)) out[size_t(columns ? x : y)] = true;
    return out;
}

int first_ink_column(const Picture& p) {
    const auto c = inked(p, true);
    // A picture with no ink gives w, one past the last column.
    return static_cast<int>(std::find(c.begin(), c.end(), true) - c.begin());
}
int last_ink_column(const Picture& p) {
    const auto c = inked(p, true);
    // Searches from the right. With w 10 and ink only in column 7, the reverse search stops 2
    // places in, rend minus that position is 8, and 8 - 1 gives 7. A picture with no ink gives -1.
    return static_cast<int>(c.rend() - std::find(c.rbegin(), c.rend(), true)) - 1;
}

// Bands of inked rows: the lines of a text.
int ink_bands(const Picture& p) {
    const auto rows = inked(p, false);
    int bands = 0;
    // Counts the inked rows whose row above is empty, or that are row 0. Rows 0110011 give 2
    // bands.
    for (size_t i = 0; i < rows.size(); ++i) bands += rows[i] && (i == 0 || !rows[i - 1]) ? 1 : 0;
    return bands;
}

int differing_pixels(const Picture& a, const Picture& b) {
    // Pictures of different sizes give -1, which fails every "more than 200" check.
    if (a.alpha.size() != b.alpha.size()) return -1;
    int n = 0;
    // Only the ink/no-ink state is compared, so two pixels that are both more than half opaque
    // agree even if their alpha differs.
    for (size_t i = 0; i < a.alpha.size(); ++i) n += (a.alpha[i] > 127) != (b.alpha[i] > 127);
    return n;
}

// All five fonts must exist. If any one is missing, SetUp skips the test.
bool fonts_installed() {
    for (const char* f : {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                          "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                          "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
                          "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
                          "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"})
        if (!fs::exists(f)) return false;
    return true;
}

class TextScriptsCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fonts_installed()) GTEST_SKIP() << "the Liberation, Droid, Noto or Nanum fonts";
        hv_register_codecs();
        // The folder carries the test's name and the process id, so two tests never share stills.
        dir = fs::temp_directory_path() /
              ("hv_scripts_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(::getpid()));
        // Clears whatever an earlier run with the same name and process id left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A title with one text layer "Name" (the default font, 48 pixels) in a box of box_width.
    void make_title(float box_width, bool wrap) {
        // The text box starts at x 20, so its right edge is 20 + box_width, the limit checked in
        // the Japanese test.
        auto doc = hvtest::new_title(1000, 400);
        hvtest::add_text(doc.get(), "Name", "Designed", 20, 20, box_width, 360,
                         [&](ObjectRecord& r) {
                             r.fontSize = 48;
                             r.wrap = wrap ? 1 : 0;
                         });
        ASSERT_EQ(tc_save_title(doc.get(), (dir / "t.hvnt").c_str()), 0);
    }

    // One still per name, read back in order.
    std::vector<Picture> stills(const std::vector<std::string>& names) {
        // Builds a JSON array such as [{"name": "a"}, {"name": "b"}], one row per still, inserting
        // each name as it stands.
        std::string data = "[";
        for (size_t i = 0; i < names.size(); ++i)
            data += (i ? ", " : "") + std::string(R"({"name": ")") + names[i] + "\"}";
        std::ofstream(dir / "data.json") << data << "]";
        // The designer exports one PNG per data row, with {n} counting from 1, so row i becomes
        // s-(i+1).png below.
        const std::string args = " " + hvtest::shell_quote((dir / "t.hvnt").string()) +
                                 " --fields " + hvtest::shell_quote((dir / "data.json").string()) +
                                 " --export-png " +
                                 hvtest::shell_quote((dir / "s-{n}.png").string());
        const auto r = hvtest::run_program(
                hvtest::designer_command(args, dir / "settings",
                                         std::string(HV_TEST_FIXTURES) + "/../lsan.supp", 120) +
                " 2>&1");
        // A failed run is only reported here; its missing stills come back as empty pictures with
        // w 0.
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<Picture> out;
        for (size_t i = 0; i < names.size(); ++i)
            out.push_back(read_picture(dir / ("s-" + std::to_string(i + 1) + ".png")));
        return out;
    }

    fs::path dir;
};

// Each name draws ink, and not the row of question marks the toolkit draws for characters its
// face lacks.
TEST_F(TextScriptsCli, NamesInEveryScriptDrawTheirOwnLetters) {
    make_title(960, false);
    const std::vector<std::string> names(std::begin(hvtest::kScriptNames),
                                         std::end(hvtest::kScriptNames));
    std::vector<std::string> all = names;
    for (const std::string& n : names) { // the same number of characters as question marks
        std::string marks;
        for (size_t i = 0; i < n.size(); ++i)
            if ((n[i] & 0xC0) != 0x80) marks += n[i] == ' ' ? ' ' : '?';
        all.push_back(marks);
    }
    // The first names.size() stills are the names, and the question-mark rows follow, so name i
    // pairs with still i + names.size().
    const std::vector<Picture> p = stills(all);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_GT(p[i].w, 0);
        EXPECT_GT(ink_pieces(p[i]), 0);
        // The name must differ from its row of question marks in more than 200 pixels of ink.
        EXPECT_GT(differing_pixels(p[i], p[i + names.size()]), 200);
    }
}

TEST_F(TextScriptsCli, ArabicJoinsAndNumbersAndLatinKeepTheirPlaceRightToLeft) {
    make_title(960, false);
    const std::vector<Picture> p = stills({
            "\u0645\u0631\u062D\u0628\u0627",     // marhaba, joined
            "\u0645 \u0631 \u062D \u0628 \u0627", // its letters apart
            "\u0639\u0627\u0645 2026",            // "year 2026"
            "2026",
            "\u05E9\u05DC\u05D5\u05DD World", // Hebrew, then a Latin word
            "World",
    });
    ASSERT_EQ(p.size(), 6u);
    // Joined letters touch, so the word forms fewer pieces than the same five letters with spaces
    // between them.
    EXPECT_LT(ink_pieces(p[0]), ink_pieces(p[1]));
    EXPECT_GE(ink_pieces(p[1]), 5);
    // Left-aligned right-to-left paragraphs: the number and the Latin word come first from the
    // left, drawn as on their own (within a pixel), the right-to-left letters after them.
    for (size_t i : {2u, 4u}) {
        SCOPED_TRACE(i);
        // The number or Latin word in the mixed line starts within one column of where it starts
        // when drawn alone.
        EXPECT_NEAR(first_ink_column(p[i]), first_ink_column(p[i + 1]), 1);
        const auto mixed = inked(p[i], true), alone = inked(p[i + 1], true);
        int agree = 0, span = 0;
        // Over the columns of the number or word drawn alone, at least nine tenths must agree in
        // holding ink (span * 9 / 10, so 45 of a span of 50).
        for (int x = first_ink_column(p[i + 1]); x <= last_ink_column(p[i + 1]); ++x, ++span)
            agree += mixed[size_t(x)] == alone[size_t(x)];
        EXPECT_GE(agree, span * 9 / 10);
        // The right-to-left letters reach at least 40 pixels further right than the number or
        // Latin word alone.
        EXPECT_GT(last_ink_column(p[i]), last_ink_column(p[i + 1]) + 40);
    }
}

TEST_F(TextScriptsCli, JapaneseWrapsBetweenCharactersInANarrowBox) {
    make_title(220, true);
    const std::vector<Picture> p =
            stills({"\u6771\u4EAC\u30C6\u30EC\u30D3\u306E\u30CB\u30E5\u30FC\u30B9\u3067\u3059"});
    ASSERT_EQ(p.size(), 1u);
    // Three or more bands of inked rows mean the name broke into at least three lines.
    EXPECT_GE(ink_bands(p[0]), 3);
    // No ink may pass the box's right edge at 20 + 220 = 240.
    EXPECT_LE(last_ink_column(p[0]), 20 + 220);
}

} // namespace
