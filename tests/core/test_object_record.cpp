// Reading a layer into an ObjectRecord and storing it back: clamps, the long-text rule, UTF-8
// cuts and repairs, track normalisation and change detection; the field table against the record.
#include "document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

struct Fixture : ::testing::Test {
    // The title is owned with tc_free_title as its deleter, so it is released at the end of every
    // test, including one stopped early by a failed ASSERT.
    DocPtr doc{tc_new_title(1920, 1080), tc_free_title};
    // One record is shared by get and set: get overwrites it and returns it, so edits made through
    // the returned reference are exactly what the next set stores.
    std::unique_ptr<ObjectRecord> rec = std::make_unique<ObjectRecord>();

    // Returns whatever tc_add_object gives; the tests then address objects as 0, 1, … in the order
    // they were added.
    int32_t add(uint32_t kind = TC_KIND_TEXT) { return tc_add_object(doc.get(), kind); }
    ObjectRecord& get(int32_t index = 0) {
        // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
        // returning void, and this one returns a reference.
        EXPECT_EQ(tc_get_object(doc.get(), index, rec.get()), 0);
        return *rec;
    }
    // Being void, set can ASSERT, so a rejected store ends the test at once instead of letting
    // later reads compare stale data.
    void set(int32_t index = 0) { ASSERT_EQ(tc_set_object(doc.get(), index, rec.get()), 0); }
    // The revision is read through tc_title_info; tests compare it before and after a store to
    // tell whether that store counted as a change.
    uint64_t revision() {
        TitleInfo info{};
        tc_title_info(doc.get(), &info);
        return info.revision;
    }
    // Reads the document's own object directly, past any record cut, so a test can see stored text
    // longer than a record holds.
    const tc::TitleObject& stored(int32_t index = 0) {
        return tc::content_of(*doc).objects[static_cast<size_t>(index)];
    }
};

using ObjectRecordTest = Fixture;

// Each case writes one field through a fresh record, stores it and reads it back; for example
// scale 500 comes back 100, a fill angle of -90 wraps to 270, and 725 wraps to 5.
TEST_F(ObjectRecordTest, ClampsEveryRangedField) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A case pairs a writer and a reader for one field, both as functions, so fields of different
    // types share one loop and one float comparison.
    struct Case {
        const char* what;
        std::function<void(ObjectRecord&)> write;
        std::function<float(const ObjectRecord&)> read;
        float expected;
    };
    const Case cases[] = {
            {"opacity 1.5", [](ObjectRecord& r) { r.opacity = 1.5f; },
             [](const ObjectRecord& r) { return r.opacity; }, 1},
            {"opacity NaN", [&](ObjectRecord& r) { r.opacity = nan; },
             [](const ObjectRecord& r) { return r.opacity; }, 0},
            {"w 0", [](ObjectRecord& r) { r.w = 0; }, [](const ObjectRecord& r) { return r.w; }, 1},
            {"h -5", [](ObjectRecord& r) { r.h = -5; }, [](const ObjectRecord& r) { return r.h; },
             1},
            {"scale NaN", [&](ObjectRecord& r) { r.scale = nan; },
             [](const ObjectRecord& r) { return r.scale; }, 1},
            {"scale inf", [&](ObjectRecord& r) { r.scale = inf; },
             [](const ObjectRecord& r) { return r.scale; }, 1},
            {"scale 500", [](ObjectRecord& r) { r.scale = 500; },
             [](const ObjectRecord& r) { return r.scale; }, 100},
            {"scale -1", [](ObjectRecord& r) { r.scale = -1; },
             [](const ObjectRecord& r) { return r.scale; }, 0},
            {"strokeWidth", [](ObjectRecord& r) { r.strokeWidth = -1; },
             [](const ObjectRecord& r) { return r.strokeWidth; }, 0},
            {"cornerRadius", [](ObjectRecord& r) { r.cornerRadius = -1; },
             [](const ObjectRecord& r) { return r.cornerRadius; }, 0},
            {"outlineWidth", [](ObjectRecord& r) { r.outlineWidth = -3; },
             [](const ObjectRecord& r) { return r.outlineWidth; }, 0},
            {"fontSize low", [](ObjectRecord& r) { r.fontSize = 0; },
             [](const ObjectRecord& r) { return r.fontSize; }, 1},
            {"fontSize high", [](ObjectRecord& r) { r.fontSize = 5000; },
             [](const ObjectRecord& r) { return r.fontSize; }, 2000},
            {"alignH", [](ObjectRecord& r) { r.alignH = 7; },
             [](const ObjectRecord& r) { return float(r.alignH); }, 2},
            {"alignV", [](ObjectRecord& r) { r.alignV = -7; },
             [](const ObjectRecord& r) { return float(r.alignV); }, 0},
            {"lineSpacing", [](ObjectRecord& r) { r.lineSpacing = 0.1f; },
             [](const ObjectRecord& r) { return r.lineSpacing; }, 0.3f},
            {"skewX", [](ObjectRecord& r) { r.skewX = 80; },
             [](const ObjectRecord& r) { return r.skewX; }, 75},
            {"skewY", [](ObjectRecord& r) { r.skewY = -80; },
             [](const ObjectRecord& r) { return r.skewY; }, -75},
            {"shadowBlur", [](ObjectRecord& r) { r.shadowBlur = 900; },
             [](const ObjectRecord& r) { return r.shadowBlur; }, 500},
            {"feather", [](ObjectRecord& r) { r.feather = 1e6f; },
             [](const ObjectRecord& r) { return r.feather; }, 1000},
            {"reflect", [](ObjectRecord& r) { r.reflect = 2; },
             [](const ObjectRecord& r) { return r.reflect; }, 1},
            {"reflectSize", [](ObjectRecord& r) { r.reflectSize = 0; },
             [](const ObjectRecord& r) { return r.reflectSize; }, 0.05f},
            {"reflectGap", [](ObjectRecord& r) { r.reflectGap = -3000; },
             [](const ObjectRecord& r) { return r.reflectGap; }, -2000},
            {"fill angle -90", [](ObjectRecord& r) { r.fillGradient.angle = -90; },
             [](const ObjectRecord& r) { return r.fillGradient.angle; }, 270},
            {"color angle 720", [](ObjectRecord& r) { r.colorGradient.angle = 725; },
             [](const ObjectRecord& r) { return r.colorGradient.angle; }, 5},
            {"angle just below 0", [](ObjectRecord& r) { r.fillGradient.angle = -1e-6f; },
             [](const ObjectRecord& r) { return r.fillGradient.angle; }, 0},
            {"angle NaN", [&](ObjectRecord& r) { r.fillGradient.angle = nan; },
             [](const ObjectRecord& r) { return r.fillGradient.angle; }, 0},
            {"in effect", [](ObjectRecord& r) { r.in.effect = 42; },
             [](const ObjectRecord& r) { return float(r.in.effect); }, 8},
            {"out from", [](ObjectRecord& r) { r.out.from = -3; },
             [](const ObjectRecord& r) { return float(r.out.from); }, 0},
            {"in delay NaN", [&](ObjectRecord& r) { r.in.delay = nan; },
             [](const ObjectRecord& r) { return r.in.delay; }, 0},
            {"out duration inf", [&](ObjectRecord& r) { r.out.duration = inf; },
             [](const ObjectRecord& r) { return r.out.duration; }, 0.5f},
            {"in duration 90", [](ObjectRecord& r) { r.in.duration = 90; },
             [](const ObjectRecord& r) { return r.in.duration; }, 60},
            {"x as it is", [](ObjectRecord& r) { r.x = -12345.5f; },
             [](const ObjectRecord& r) { return r.x; }, -12345.5f},
            {"colour as it is", [](ObjectRecord& r) { r.color.r = 3; },
             [](const ObjectRecord& r) { return r.color.r; }, 3},
            {"bool nonzero", [](ObjectRecord& r) { r.wrap = -9; },
             [](const ObjectRecord& r) { return float(r.wrap); }, 1},
            {"asset as it is", [](ObjectRecord& r) { r.asset = 99; },
             [](const ObjectRecord& r) { return float(r.asset); }, 99},
    };
    // All cases run on this one text object in turn, so each starts from what the cases before it
    // stored; only the field a case writes is checked.
    add();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The write goes into a freshly read record, so any other field it holds is the stored
        // value and stays unchanged by set.
        c.write(get());
        set();
        // The read uses a new get, so it sees what the document kept rather than the record just
        // written.
        EXPECT_EQ(c.read(get()), c.expected);
    }
}

// set ignores the record's id and kind: the first object keeps id 1 and stays a rect even though
// the record claims 77 and text.
TEST_F(ObjectRecordTest, IdAndKindNeverComeFromTheRecord) {
    add(TC_KIND_RECT);
    ObjectRecord& r = get();
    r.id = 77;
    r.kind = TC_KIND_TEXT;
    set();
    EXPECT_EQ(get().id, 1);
    EXPECT_EQ(get().kind, TC_KIND_RECT);
}

TEST_F(ObjectRecordTest, UnchangedRecordLeavesDocumentUntouched) {
    add();
    add(TC_KIND_RECT);
    ObjectRecord& r = get(1);
    // Object 1 gets a two-key position track, so the unchanged-record check below also covers key
    // tracks.
    r.keys[TC_KEY_POSITION].count = 2;
    r.keys[TC_KEY_POSITION].keys[0] = Keyframe{0.0f, 10, 20, TC_INTERP_EASE};
    r.keys[TC_KEY_POSITION].keys[1] = Keyframe{1.0f, 30, 40, TC_INTERP_LINEAR};
    // NaN compares unequal to itself, so a field-by-field comparison would report a change on
    // every store.
    r.x = std::numeric_limits<float>::quiet_NaN(); // stored as it is; must not count as a change
                                                   // each time
    set(1);
    // Taken after the NaN store, so only the round trips below can move it.
    const uint64_t rev = revision();
    // Reading each object and storing the record straight back must not count as an edit.
    for (int32_t i = 0; i < 2; ++i) {
        get(i);
        set(i);
    }
    EXPECT_EQ(revision(), rev);

    get(1).rotation = 5;
    set(1);
    // A real edit, rotation 0 to 5, raises the revision by exactly one.
    EXPECT_EQ(revision(), rev + 1);
}

TEST_F(ObjectRecordTest, LongTextSurvivesEditsOfOtherFields) {
    add();
    // Each round adds four two-byte sequences and one ASCII byte; 2000 rounds give 18000 bytes,
    // cut to 10000, which is 1111 whole rounds and one byte more.
    std::string long_text;
    for (int i = 0; i < 2000; ++i)
        long_text += "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                     "e"; // 9 bytes per round
    long_text.resize(10000);
    // Written into the content directly, so neither the record cut nor UTF-8 repair applies to it.
    tc::content_of(*doc).objects[0].text = long_text;
    // tc_object_text_length reports the full stored byte length, not what a record can hold.
    EXPECT_EQ(tc_object_text_length(doc.get(), 0), 10000);

    ObjectRecord& r = get();
    // The record never holds a broken character: 4095 falls inside one, so the cut is earlier.
    const size_t held = std::strlen(r.text);
    EXPECT_LE(held, 4095u);
    EXPECT_EQ(held, tc::utf8_cut_length(long_text, 4095));
    EXPECT_TRUE(tc::is_valid_utf8(r.text));

    const uint64_t rev = revision();
    // Only x changes; the record's text still equals the cut the document would make of its stored
    // text, so set keeps the full stored text.
    r.x = 5;
    set();
    // All 10000 bytes survive, and the x edit is the one counted change.
    EXPECT_EQ(stored().text, long_text);
    EXPECT_EQ(revision(), rev + 1);

    // Any other text replaces the whole.
    get().text[8] = 'X'; // an ASCII byte of the pattern
    set();
    // The record's held bytes now become the whole stored text.
    EXPECT_EQ(stored().text.size(), held);
    EXPECT_EQ(stored().text[8], 'X');
}

TEST_F(ObjectRecordTest, ShorterPrefixIsANewText) {
    add();
    tc::content_of(*doc).objects[0].text = "Hello world";
    // "Hello" starts the stored text but is not its record-sized cut, so it is taken as new text.
    std::snprintf(get().text, TC_TEXT_CAPACITY, "Hello");
    set();
    EXPECT_EQ(stored().text, "Hello"); // only the exact record-sized cut keeps a longer text
}

TEST_F(ObjectRecordTest, TextsAreCutAtCharacterBoundariesAndRepaired) {
    add();
    tc::TitleObject& o = tc::content_of(*doc).objects[0];
    // 126 bytes plus a three-byte sequence; a 127-byte limit would end inside that sequence.
    o.name = std::string(126, 'n') + "\xE2\x82\xAC"; // 129 bytes: the euro sign would straddle 127
    o.font = std::string(300, 'f');
    ObjectRecord& r = get();
    // The cut stops before the sequence, at 126 bytes, rather than at 127.
    EXPECT_EQ(std::string(r.name), std::string(126, 'n'));
    // The font is cut to 255 bytes.
    EXPECT_EQ(std::string(r.font), std::string(255, 'f'));

    // Names and fonts longer than a record holds come back cut: that counts as a change.
    const uint64_t rev = revision();
    set();
    EXPECT_EQ(revision(), rev + 1);
    EXPECT_EQ(stored().name, std::string(126, 'n'));
    EXPECT_EQ(stored().font.size(), 255u);

    // A record from elsewhere with a broken sequence: U+FFFD in its place.
    std::snprintf(get().text, TC_TEXT_CAPACITY, "ab\xE2\x82");
    // 0xFF never occurs in valid UTF-8, so it is replaced.
    std::snprintf(rec->name, TC_NAME_CAPACITY, "\xFFname");
    set();
    EXPECT_EQ(stored().text, "ab\xEF\xBF\xBD");
    EXPECT_EQ(stored().name, "\xEF\xBF\xBDname");

    // A field without a zero byte is read to its capacity.
    std::memset(get().name, 'z', TC_NAME_CAPACITY);
    set();
    EXPECT_EQ(stored().name, std::string(128, 'z'));
}

TEST_F(ObjectRecordTest, TracksAreClampedAndNormalised) {
    add();
    ObjectRecord& r = get();
    KeyTrack& t = r.keys[TC_KEY_SCALE];
    t.count = 4;
    // Times 2, NaN, 1 and 700: the NaN key is dropped, the rest sorted by time, so the time-1 key
    // with interp 9 comes first and reads back as TC_INTERP_HOLD.
    t.keys[0] = Keyframe{2.0f, 3, 0, TC_INTERP_LINEAR};
    t.keys[1] = Keyframe{std::numeric_limits<float>::quiet_NaN(), 1, 0, 0}; // dropped
    t.keys[2] = Keyframe{1.0f, 2, 0, 9};                                    // interp clamped
    t.keys[3] = Keyframe{700.0f, 4, 0, 0};                                  // time clamped
    // A count past the slots is cut to 48; only TC_MAX_KEYS slots are filled, so no key beyond the
    // array is read.
    r.keys[TC_KEY_ROTATION].count = 500; // more than the slots: 48 taken
    for (int i = 0; i < TC_MAX_KEYS; ++i)
        r.keys[TC_KEY_ROTATION].keys[i] = Keyframe{float(i), float(i), 0, 0};
    // A negative count becomes an empty track.
    r.keys[TC_KEY_OPACITY].count = -3;
    set();
    const ObjectRecord& back = get();
    // Four keys less the dropped NaN key leave three.
    ASSERT_EQ(back.keys[TC_KEY_SCALE].count, 3);
    EXPECT_EQ(back.keys[TC_KEY_SCALE].keys[0].time, 1.0f);
    EXPECT_EQ(back.keys[TC_KEY_SCALE].keys[0].interp, TC_INTERP_HOLD);
    EXPECT_EQ(back.keys[TC_KEY_SCALE].keys[1].time, 2.0f);
    // The time of 700 is held at 600.
    EXPECT_EQ(back.keys[TC_KEY_SCALE].keys[2].time, 600.0f);
    EXPECT_EQ(back.keys[TC_KEY_ROTATION].count, 48);
    EXPECT_EQ(back.keys[TC_KEY_OPACITY].count, 0);
}

// Each invalid byte of an overlong, surrogate or out-of-range sequence gets its own U+FFFD, while
// a lead byte cut short by its end or by a non-continuation byte gives one.
TEST(Utf8, RepairsEachBrokenSequenceOnce) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
            {"plain", "plain"},
            {"\xC3\xA9", "\xC3\xA9"},
            {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
            {"a\x80z", "a\xEF\xBF\xBDz"},
            {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
            {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
            {"\xF4\x90\x80\x80",
             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
            {"\xE2\x82x", "\xEF\xBF\xBDx"},                       // truncated: one replacement
            {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tc::sanitize_utf8(c.in), c.out) << c.in;
        // Whatever the input, the repaired output passes the validity check.
        EXPECT_TRUE(tc::is_valid_utf8(tc::sanitize_utf8(c.in)));
    }
    // text_arg turns a null pointer into an empty string.
    EXPECT_EQ(tc::text_arg(nullptr), "");
}

// [SECTION] The field table

// The rows add up to the record: in record order, each starting where the one before ends, the
// last ending with the record; each row's size is that of its type; every key once.
TEST(ObjectFields, CoverTheRecordFieldByField) {
    // Expected byte size per fixed-size field type; string and font fields are not listed, as
    // their sizes are their buffer capacities.
    const std::map<int32_t, size_t> type_sizes = {
            {TC_FIELD_ID, sizeof(int32_t)},
            {TC_FIELD_KIND, sizeof(int32_t)},
            {TC_FIELD_FLOAT, sizeof(float)},
            {TC_FIELD_INT, sizeof(int32_t)},
            {TC_FIELD_FLAG, sizeof(int32_t)},
            {TC_FIELD_COLOR, sizeof(Rgba)},
            {TC_FIELD_GRADIENT, sizeof(Gradient)},
            {TC_FIELD_ASSET, sizeof(uint32_t)},
            {TC_FIELD_PRESET, sizeof(AnimPreset)},
            {TC_FIELD_KEYS, sizeof(KeyTrack) * TC_KEY_PROPERTY_COUNT}};
    int32_t count = 0;
    // The table comes back as a pointer with its row count written through the out parameter.
    const ObjectField* fields = tc_object_fields(&count);
    ASSERT_NE(fields, nullptr);
    // A null count pointer still returns the same table.
    EXPECT_EQ(tc_object_fields(nullptr), fields);
    size_t end = 0;
    std::set<std::string> keys;
    for (int32_t i = 0; i < count; ++i) {
        const ObjectField& f = fields[i];
        SCOPED_TRACE(f.key);
        // Each row must start where the previous one ended, so no byte of the record lies between
        // rows.
        EXPECT_EQ(f.offset, end);
        end = f.offset + f.size;
        // insert reports false for a key already seen, so a duplicate fails here.
        EXPECT_TRUE(keys.insert(f.key).second);
        const auto size = type_sizes.find(f.type);
        if (size != type_sizes.end())
            EXPECT_EQ(f.size, size->second);
        else
            EXPECT_TRUE(f.type == TC_FIELD_STRING || f.type == TC_FIELD_FONT) << f.type;
        // kinds must name at least one kind and only bits inside TC_ON_ALL.
        EXPECT_NE(f.kinds, 0u);
        EXPECT_EQ(f.kinds & ~TC_ON_ALL, 0u);
        EXPECT_LE(f.min, f.max);
        // Integer fields need finite bounds; change_field in the title file tests compares float(v
        // + 1) against max.
        if (f.type == TC_FIELD_INT) EXPECT_TRUE(std::isfinite(f.min) && std::isfinite(f.max));
    }
    // The last row must end at sizeof(ObjectRecord), so no trailing bytes go uncovered.
    EXPECT_EQ(end, sizeof(ObjectRecord));
    EXPECT_EQ(keys.size(), size_t(count));
}

TEST(ObjectFields, KindNamesAreTheFilesOwn) {
    EXPECT_STREQ(tc_kind_name(TC_KIND_TEXT), "text");
    EXPECT_STREQ(tc_kind_name(TC_KIND_IMAGE), "image");
    EXPECT_STREQ(tc_kind_name(TC_KIND_RECT), "rect");
    EXPECT_STREQ(tc_kind_name(TC_KIND_ELLIPSE), "ellipse");
    // Any kind outside the four, negative or huge, is named "text".
    for (int32_t out_of_range : {-1, 4, INT32_MAX})
        EXPECT_STREQ(tc_kind_name(out_of_range), "text");
}

} // namespace
