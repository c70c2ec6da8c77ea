// Fonts: name tables of built font files and of the installed fonts, the list and its name
// index, faces loaded between frames, and line layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ui/font_cache.h"
#include "headless_imgui.h"
#include "test_folder.h"

namespace fs = std::filesystem;

namespace {

// [Font files built in memory] ---------------------------------------------------------------

std::string be16(uint32_t v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
// Builds the high half first, so the bytes come out big-endian: 0x00010000 gives 00 01 00 00.
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Writes each UTF-16 code unit as two big-endian bytes. A surrogate pair is two units, so a
// character outside the basic plane takes four bytes.
std::string utf16be(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += be16(c);
    return out;
}

// One name-table record: the four identifying fields, plus the string bytes already in the
// encoding its platform uses.
struct NameRecord {
    uint16_t platform, encoding, language, nameId;
    std::string bytes;
};

// A Windows record (platform 3, encoding 1) whose text is stored as UTF-16BE. Tests that need
// another language, such as the German records, pass it in.
NameRecord win(uint16_t id, const std::u16string& text, uint16_t language = 0x0409) {
    return {3, 1, language, id, utf16be(text)};
}
// A Macintosh record (platform 1, encoding 0, language 0) stores the text's bytes unchanged, so
// only plain ASCII is given here.
NameRecord mac(uint16_t id, const std::string& text) { return {1, 0, 0, id, text}; }

// Lays out a format 0 name table: a 6-byte header (format, count, storage offset), then 12 bytes
// per record, then the strings. Each record's offset is the storage size before its bytes are
// appended, so it counts from the start of storage. With two records, storage begins at 6 + 24 =
// 30.
std::string name_table(const std::vector<NameRecord>& names) {
    std::string records, storage;
    for (const NameRecord& n : names) {
        records += be16(n.platform) + be16(n.encoding) + be16(n.language) + be16(n.nameId) +
                   be16(uint32_t(n.bytes.size())) + be16(uint32_t(storage.size()));
        storage += n.bytes;
    }
    return be16(0) + be16(uint32_t(names.size())) + be16(uint32_t(6 + records.size())) + records +
           storage;
}

// A font whose tables start at base (offsets in a collection count from the file's start).
std::string font_bytes(const std::vector<NameRecord>& names, uint32_t magic = 0x00010000,
                       uint32_t base = 0) {
    const std::string name = name_table(names);
    const std::string head(54, '\0');
    // The table directory is a 12-byte header plus 16 bytes for each table. Two tables give 44,
    // added to base.
    const uint32_t dataStart = base + 12 + 2 * 16;
    // Header: magic, table count 2, and three fields left at zero.
    std::string out = be32(magic) + be16(2) + be16(0) + be16(0) + be16(0);
    // Each directory entry holds a tag, a zero checksum, an offset and a length. The 54 zero bytes
    // of head come first, so name starts 54 bytes later.
    out += "head" + be32(0) + be32(dataStart) + be32(uint32_t(head.size()));
    out += "name" + be32(0) + be32(dataStart + uint32_t(head.size())) + be32(uint32_t(name.size()));
    // The offsets count from base, but the returned bytes begin at zero. The caller must place
    // them at base within a collection.
    return out + head + name;
}

// Name IDs 1, 2, 4 and 6 become family, style, display name and PostScript name, as the
// expectations below read them.
std::vector<NameRecord> family(const std::u16string& fam, const std::u16string& style,
                               const std::u16string& full, const std::u16string& ps) {
    return {win(1, fam), win(2, style), win(4, full), win(6, ps)};
}

// Gives each test its own folder. write creates any missing parent folders, so nested paths such
// as sub/deeper work.
class FontFolder : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before any reader opens it. Binary mode keeps the bytes untranslated.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    hvtest::TestFolder dir{"hv_fonts"};
};

// [Keys] ----------------------------------------------------------------------------------------

TEST(FontKeys, NormalizeDropsPunctuationAndVendorSuffixes) {
    // The cases show that letters are lowercased and everything else is dropped, non-ASCII letters
    // included ("Grüße 12" gives "gre12"). A "-Regular" suffix goes, but "-Bold" stays. "MT" is
    // stripped only from names longer than four letters: "ABCMT" loses it, "ABMT" keeps it.
    const std::pair<const char*, const char*> cases[] = {
            {"Arial MT", "arial"},
            {"ArialMT", "arial"},
            {"TimesNewRomanPSMT", "timesnewroman"},
            {"Inter-Regular", "inter"},
            {"Regular", "regular"},
            {"DejaVuSans-Bold", "dejavusansbold"},
            {"Segoe UI", "segoeui"},
            {"MT", "mt"},
            {"ABMT", "abmt"},
            {"ABCMT", "abc"}, // "mt" goes only from more than four letters
            {"Grüße 12", "gre12"},
            {"", ""},
    };
    // Streaming the input names the failing case.
    for (const auto& [in, want] : cases) EXPECT_EQ(normalize_font_key(in), want) << in;
}

// Both strings are normalized, and the query must appear inside the name's key.
TEST(FontKeys, SearchMatchesContainedKeysOnly) {
    EXPECT_TRUE(font_matches_search("Segoe UI Semibold", "segoe"));
    EXPECT_TRUE(font_matches_search("Segoe UI", "SEGOE ui"));
    // "seg ui" normalizes to "segui", which is not a substring of "segoeui".
    EXPECT_FALSE(font_matches_search("Segoe UI", "seg ui")) << "segui is not in segoeui";
    // A query of only spaces and punctuation normalizes to empty, and every key contains the empty
    // string.
    EXPECT_TRUE(font_matches_search("Anything", "  -- "));
}

// [Name tables] -----------------------------------------------------------------------------------

TEST_F(FontFolder, NameTableRecordsAreScoredAndDecoded) {
    // The typographic family (ID 16) beats ID 1 here. There is no full name (ID 4), so the display
    // name is built as family, a space, and style.
    const std::string path =
            write("a.ttf", font_bytes({
                                   mac(1, "Mac Family"),
                                   win(1, u"German Family", 0x0407),
                                   {0, 3, 0, 1, utf16be(u"Unicode Family")},
                                   win(1, u"Best Family"),
                                   win(16, u"Typo Family"),
                                   win(2, u"Bold"),
                                   win(6, u"Clef\xD834\xDD1E-Bold"), // U+1D11E as a surrogate pair
                           }));
    // The PostScript name's surrogate pair must decode to the single four-byte UTF-8 sequence for
    // U+1D11E.
    const auto e = read_font_names(path);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->family, "Typo Family");
    EXPECT_EQ(e->style, "Bold");
    EXPECT_EQ(e->display_name, "Typo Family Bold") << "no full name: family and style";
    EXPECT_EQ(e->postscript_name, "Clef\xF0\x9D\x84\x9E-Bold");
    EXPECT_EQ(e->path, path);

    // Only a Macintosh record and a non-default-language Windows record exist, and the Windows one
    // is still chosen.
    const auto fallback = read_font_names(
            write("b.ttf", font_bytes({mac(1, "Mac Family"), win(1, u"German", 0x0407)})));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->family, "German") << "any Windows language beats Macintosh";
}

TEST_F(FontFolder, MacintoshOnlyFontIsListedUnderThoseNames) {
    // A font with the other accepted magic and only Macintosh records still yields all four names,
    // read as plain bytes.
    const auto e = read_font_names(
            write("mac.otf", font_bytes({mac(1, "Old Face"), mac(2, "Roman"),
                                         mac(4, "Old Face Roman"), mac(6, "OldFace-Roman")},
                                        0x4F54544F)));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->family, "Old Face");
    EXPECT_EQ(e->display_name, "Old Face Roman");
    EXPECT_EQ(e->postscript_name, "OldFace-Roman");
}

TEST_F(FontFolder, MalformedFilesGiveNoEntry) {
    const std::string good = font_bytes(family(u"Good", u"Regular", u"Good", u"Good"));
    // Bytes 4 and 5 hold the table count, set here to 201.
    std::string manyTables = good;
    manyTables[4] = char(0), manyTables[5] = char(201);
    std::string shortName = good;
    // The name entry is the second directory entry, at 28. Its length field sits at 28 + 12 = 40,
    // and 5 is less than the 6-byte table header.
    shortName.replace(12 + 16 + 12, 4, be32(5)); // name length below 6
    std::string zeroOffset = good;
    // The name entry's offset field sits at 28 + 8 = 36.
    zeroOffset.replace(12 + 16 + 8, 4, be32(0));
    // Each case is written over the same bad.ttf. Eleven bytes is less than the 12-byte header,
    // and a font with no ID 1 family gives no entry even though it has a style and full name.
    const std::pair<const char*, std::string> cases[] = {
            {"bad magic", font_bytes(family(u"X", u"Y", u"X", u"X"), 0x12345678)},
            {"201 tables", manyTables},
            {"name length 5", shortName},
            {"name offset 0", zeroOffset},
            {"truncated", good.substr(0, good.size() - 10)},
            {"eleven bytes", good.substr(0, 11)},
            {"no family", font_bytes({win(2, u"Bold"), win(4, u"Nameless")})},
            {"empty", ""},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_FALSE(read_font_names(write("bad.ttf", bytes))) << what;
    EXPECT_FALSE(read_font_names((dir / "absent.ttf").string()));
    // The built fonts have only head and name tables. Such a file is readable for names but must
    // not reach the font atlas.
    EXPECT_FALSE(font_file_loadable(write("names-only.ttf", good)))
            << "no glyph tables: the atlas must not see it";
}

TEST_F(FontFolder, CollectionGivesOnlyItsFirstFont) {
    // Each font is built with base equal to where it lands in the collection, so its table offsets
    // count from the start of the file. The first font lands at 20: tag, version, count and two
    // 4-byte offsets.
    const std::string first =
            font_bytes(family(u"First", u"Regular", u"First", u"First"), 0x00010000, 20);
    const std::string second = font_bytes(family(u"Second", u"Regular", u"Second", u"Second"),
                                          0x00010000, 20 + uint32_t(first.size()));
    const std::string ttc = "ttcf" + be32(0x00010000) + be32(2) + be32(20) +
                            be32(20 + uint32_t(first.size())) + first + second;
    write("pair.ttc", ttc);
    FontCache cache;
    // The collection yields one entry, the font at the first offset.
    build_font_list(cache, {dir.string()});
    ASSERT_EQ(cache.entries.size(), 1u);
    EXPECT_EQ(cache.entries[0].family, "First");
}

// [List and index] ------------------------------------------------------------------------------

TEST_F(FontFolder, ListIsSortedDeduplicatedAndIndexedByEveryName) {
    // The files cover a nested folder, an upper-case extension, an .otf copy with the same names
    // as ArialMT, a font with an empty PostScript name, and a .txt file that the scan skips.
    write("ArialMT.ttf", font_bytes(family(u"Arial", u"Regular", u"Arial", u"ArialMT")));
    write("sub/deeper/ArialBold.TTF",
          font_bytes(family(u"Arial", u"Bold", u"Arial Bold", u"Arial-BoldMT")));
    write("copy/ArialAgain.otf",
          font_bytes(family(u"Arial", u"Regular", u"Arial", u"ArialMT"), 0x4F54544F));
    write("Zed.ttf", font_bytes(family(u"Zed", u"Regular", u"Zed", u"")));
    write("Aardvark.ttf",
          font_bytes(family(u"Aardvark", u"Regular", u"Aardvark Sans", u"Aardvark-Regular")));
    write("notes.txt", font_bytes(family(u"Text", u"Regular", u"Text", u"Text")));
    FontCache cache;
    // A folder that does not exist in the list is tolerated.
    build_font_list(cache, {dir.string(), (dir / "missing").string()});
    ASSERT_EQ(cache.entries.size(), 4u) << "the second 'Arial' is dropped, the .txt is ignored";
    EXPECT_EQ(cache.entries[0].display_name, "Aardvark Sans");
    EXPECT_EQ(cache.entries[1].display_name, "Arial");
    EXPECT_EQ(cache.entries[2].display_name, "Arial Bold");
    EXPECT_EQ(cache.entries[3].display_name, "Zed");

    struct Lookup {
        const char* name;
        const char* display; // nullptr: not found
    } lookups[] = {
            {"ArialMT", "Arial"},
            {"Arial MT", "Arial"},
            {"Arial-BoldMT", "Arial Bold"},
            {"arialbold", "Arial Bold"},
            {"Arial-BoldItalicMT", "Arial"}, // falls back to the part before "-"
            {"Zed.ttf", "Zed"},
            {"Aardvark", "Aardvark Sans"},
            {"Aardvark-Regular", "Aardvark Sans"},
            {"Nope", nullptr},
            {"", nullptr},
            {"Nope-Arial", nullptr},
    };
    // A lookup may match a PostScript name, a display name, a normalized key, a file name or a
    // family. If nothing matches, only the part before the first "-" is tried. So
    // "Arial-BoldItalicMT" finds Arial, while "Nope-Arial" finds nothing.
    for (const Lookup& l : lookups) {
        const FontEntry* e = find_font(cache, l.name);
        if (l.display) {
            ASSERT_NE(e, nullptr) << l.name;
            EXPECT_EQ(e->display_name, l.display) << l.name;
        } else {
            EXPECT_EQ(e, nullptr) << l.name;
        }
    }
    // An unknown name is shown with " (missing)". The empty name means the default face.
    EXPECT_EQ(font_display_name(cache, "Nope"), "Nope (missing)");
    EXPECT_EQ(font_display_name(cache, "ArialMT"), "Arial");
    EXPECT_EQ(font_display_name(cache, ""), "Default");
    // The default path names an entry here, and its display name is added in brackets.
    cache.default_path = cache.entries[3].path;
    EXPECT_EQ(font_display_name(cache, ""), "Default (Zed)");
    // A different folder still matches Zed, so the match goes by file name. Other.ttf matches no
    // entry, so just "Default" is shown.
    cache.default_path = "/opt/program/assets/fonts/Zed.ttf"; // a copy beside the program
    EXPECT_EQ(font_display_name(cache, ""), "Default (Zed)");
    cache.default_path = "/opt/program/assets/fonts/Other.ttf";
    EXPECT_EQ(font_display_name(cache, ""), "Default");
}

TEST(InstalledFonts, CommonNamesResolveToInstalledFamilies) {
    FontCache cache;
    // With no folder argument the list is built from the installed fonts, so the test is skipped
    // where there are none.
    build_font_list(cache);
    if (cache.entries.empty()) GTEST_SKIP() << "no fonts installed";
    const std::pair<const char*, const char*> names[] = {
            {"DejaVu Sans", "DejaVu Sans"},
            {"DejaVuSans-Bold", "DejaVu Sans"},
            {"Liberation Serif", "Liberation Serif"},
            {"LiberationSans-Regular", "Liberation Sans"},
    };
    for (const auto& [name, fam] : names) {
        const FontEntry* e = find_font(cache, name);
        // Liberation names are only required where the liberation2 folder exists.
        if (!e && std::string(name).find("Liberation") != std::string::npos &&
            !fs::exists("/usr/share/fonts/truetype/liberation2"))
            continue;
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->family, fam) << name;
        EXPECT_TRUE(font_file_loadable(e->path)) << e->path;
    }
    EXPECT_EQ(find_font(cache, "Definitely Not A Font"), nullptr);
    // The list must be ordered by family, then by display name.
    for (size_t i = 1; i < cache.entries.size(); ++i)
        EXPECT_LE(std::tie(cache.entries[i - 1].family, cache.entries[i - 1].display_name),
                  std::tie(cache.entries[i].family, cache.entries[i].display_name));
}

// Vertical metrics size text in the web graphic as the rasteriser sizes it here; the default
// face's file is the copy beside the program when there is one.
TEST_F(FontFolder, MetricsAndTheDefaultTextFace) {
    // Known values of two installed files, checked only when the file exists.
    const std::tuple<const char*, int, int, int> known[] = {
            {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 2048, 1854, -434},
            {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 2048, 1901, -483},
    };
    for (const auto& [path, em, ascent, descent] : known) {
        if (!fs::exists(path)) continue;
        const auto m = read_font_metrics(path);
        ASSERT_TRUE(m) << path;
        EXPECT_EQ(m->units_per_em, em) << path;
        EXPECT_EQ(m->ascent, ascent) << path;
        EXPECT_EQ(m->descent, descent) << path;
    }
    // The built font's head table is only zeros and it has no hhea table, so it gives no metrics.
    EXPECT_FALSE(read_font_metrics(write("names-only.ttf", font_bytes({win(1, u"Family")}))))
            << "no head or hhea table";
    EXPECT_FALSE(read_font_metrics((dir / "absent.ttf").string()));

    const std::string beside = (dir / "DejaVuSans.ttf").string();
    // The file holds just "x", so the choice below depends on the file existing, not on what it
    // contains.
    std::ofstream(beside) << "x";
    EXPECT_EQ(default_text_font_file(dir.string()),
              fs::exists("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")
                      ? "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
                      : beside)
            << "Liberation Sans wins over DejaVu Sans wherever it is";
    std::ofstream(dir / "LiberationSans-Regular.ttf") << "x";
    // Once the folder has its own Liberation Sans, that file wins over the installed one.
    EXPECT_EQ(default_text_font_file(dir.string()), (dir / "LiberationSans-Regular.ttf").string());
}

// [Faces] ---------------------------------------------------------------------------------------

TEST(FontFaces, NewFontDrawsWithDefaultUntilLoadedBetweenFrames) {
    HeadlessImGui ui;
    FontCache cache;
    build_font_list(cache);
    const FontEntry* entry = find_font(cache, "DejaVuSans-Bold");
    if (!entry) GTEST_SKIP() << "DejaVu Sans Bold not installed";
    // A frame runs first so the atlas has a font to serve as the default face.
    ui.frame([] {});
    cache.default_face = ImGui::GetIO().Fonts->Fonts[0];
    ImFont* first = nullptr;
    // Both names resolve to the same entry. The first request draws with the default and queues a
    // load, and the second must not queue it again.
    ui.frame([&] {
        first = face_for_font(cache, "DejaVuSans-Bold");
        face_for_font(cache, "DejaVu Sans Bold");
    });
    EXPECT_EQ(first, cache.default_face);
    ASSERT_EQ(cache.pending.size(), 1u) << "queued once";
    // Loading happens here, between frames, and empties the queue.
    update_font_cache(cache);
    EXPECT_TRUE(cache.pending.empty());
    ImFont* second = nullptr;
    ui.frame([&] { second = face_for_font(cache, "DejaVuSans-Bold"); });
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, cache.default_face);
    // An unknown name falls back to the default without queuing anything.
    EXPECT_EQ(face_for_font(cache, "Unknown Font"), cache.default_face);

    // A null face recorded for the path keeps the default and queues no new attempt.
    cache.faces[entry->path] = nullptr; // a failed load falls back for good
    EXPECT_EQ(face_for_font(cache, "DejaVuSans-Bold"), cache.default_face);
    EXPECT_TRUE(cache.pending.empty());
}

// [Layout] --------------------------------------------------------------------------------------

TEST(TextLayout, LinesBreakAtLineFeedsAndByWords) {
    HeadlessImGui ui;
    // begin_raw opens a frame so font measuring works. end_frame closes it at the end of the test.
    ui.begin_raw();
    ImFont* face = ImGui::GetIO().Fonts->Fonts[0];
    const float size = 20.0f;
    const float wordWidth = face->CalcTextSizeA(size, FLT_MAX, 0, "Hello").x;
    auto texts = [](std::string_view text, const std::vector<TextLine>& lines) {
        std::vector<std::string> out;
        for (const TextLine& l : lines) out.emplace_back(text.substr(l.start, l.end - l.start));
        return out;
    };
    using Lines = std::vector<std::string>;
    const std::string twoSpaces = "Hello  World";
    // The box fits "Hello" but not the whole text. The break falls at the spaces, and neither
    // space stays in a line.
    EXPECT_EQ(texts(twoSpaces, layout_text_lines(twoSpaces, face, size, true, wordWidth + 1)),
              (Lines{"Hello", "World"}));
    const auto unwrapped = layout_text_lines(twoSpaces, face, size, false, wordWidth + 1);
    // Without wrapping there is one line, and its width is the measured width of the whole text.
    EXPECT_EQ(texts(twoSpaces, unwrapped), (Lines{"Hello  World"}));
    EXPECT_FLOAT_EQ(unwrapped[0].width, face->CalcTextSizeA(size, FLT_MAX, 0, "Hello  World").x);
    EXPECT_EQ(texts(twoSpaces, layout_text_lines(twoSpaces, face, size, true, 1.0f)),
              (Lines{"Hello  World"}))
            << "a box of width 1 does not wrap";

    const std::string blank = "one\n\ntwo";
    // An empty line between two line feeds is kept, with zero width.
    const auto three = layout_text_lines(blank, face, size, true, 500);
    EXPECT_EQ(texts(blank, three), (Lines{"one", "", "two"}));
    EXPECT_EQ(three[1].width, 0.0f);
    // A trailing line feed gives a final empty line, and empty text gives one line.
    EXPECT_EQ(texts("end\n", layout_text_lines("end\n", face, size, false, 0)), (Lines{"end", ""}));
    EXPECT_EQ(layout_text_lines("", face, size, true, 100).size(), 1u);

    // A word wider than the box still makes progress, one character at a time at worst.
    const std::string longWord = "Wwwwwwwwww\xC3\xA9";
    // With a 2-pixel box the pieces must join back to the exact bytes, so nothing is dropped or
    // repeated and the loop ends.
    const auto pieces = layout_text_lines(longWord, face, size, true, 2.0f);
    std::string joined;
    for (const std::string& p : texts(longWord, pieces)) joined += p;
    EXPECT_EQ(joined, longWord);
    ui.end_frame();
}

} // namespace

namespace {

TEST(FontPicker, OpeningFocusesAClearedSearchField) {
    HeadlessImGui ui;
    FontCache cache;
    // 200 entries make the list long enough to need the search field.
    for (int i = 0; i < 200; ++i) {
        FontEntry e;
        e.path = "/fonts/f" + std::to_string(i) + ".ttf";
        e.family = e.display_name = "Face " + std::to_string(i);
        e.postscript_name = "Face-" + std::to_string(i);
        cache.entries.push_back(e);
    }
    // A search left from earlier must be cleared when the list opens.
    std::snprintf(cache.search, sizeof cache.search, "%s", "stale");
    char buffer[16] = "Face-7";
    bool changed = false;
    ImVec2 combo{0, 0};
    auto body = [&] {
        font_picker(cache, nullptr, "##font", buffer, sizeof buffer, changed);
        // The combo's centre is taken from the first frame only, while combo.x is still 0.
        if (combo.x == 0) {
            ui.remember_item();
            combo = ui.last_item_centre;
        }
    };
    ui.frame(body);
    ui.click(combo, body);
    EXPECT_STREQ(cache.search, "") << "cleared when the list opens";
    // The focus request takes effect one frame after opening, so typing waits for it.
    ui.frame(body); // the focus request lands
    ui.type_text("face 1");
    ui.frames(2, body);
    EXPECT_STREQ(cache.search, "face 1") << "the search field has the keyboard focus";
    // Typing only filters the list. Nothing is picked, so the buffer and changed stay as they
    // were.
    EXPECT_FALSE(changed);
    EXPECT_STREQ(buffer, "Face-7");
}

} // namespace
