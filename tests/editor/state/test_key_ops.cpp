// Key edits on a layer record: upsert (insert, update, refusal of a 49th key), removal, and
// stopping an animation without the layer jumping.
#include "state/key_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// NaN serves as an input time below, where the upsert row shows it is stored as 0 like a negative
// time.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The whole track is zeroed first, so unused slots and padding bytes are zero, and the listed keys
// are then copied into the first slots in order with count set to how many there are.
KeyTrack track_of(std::initializer_list<Keyframe> keys) {
    KeyTrack t;
    std::memset(&t, 0, sizeof t);
    for (const Keyframe& k : keys) t.keys[t.count++] = k;
    return t;
}

// Copies only the first count keys, so whatever sits in the slots past count never affects a
// comparison.
std::vector<Keyframe> keys_of(const KeyTrack& t) { return {t.keys, t.keys + t.count}; }

// Compares time, x, y and interp exactly, with no tolerance, so expected rows must give the same
// float literals the code under test produces or keeps.
bool same_keys(const std::vector<Keyframe>& a, const std::vector<Keyframe>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].time != b[i].time || a[i].x != b[i].x || a[i].y != b[i].y ||
            a[i].interp != b[i].interp)
            return false;
    return true;
}

TEST(KeyOps, LimitMessage) {
    EXPECT_EQ(key_limit_message(), "No key added: a property can have at most 48 keys");
}

TEST(KeyOps, UpsertInsertsOrUpdates) {
    // The three keys carry interps LINEAR, EASE and HOLD, which the expected rows write as 0, 1
    // and 2; untouched keys must come back with those numbers.
    const KeyTrack base = track_of({{1, 10, 11, TC_INTERP_LINEAR},
                                    {2, 20, 21, TC_INTERP_EASE},
                                    {3, 30, 31, TC_INTERP_HOLD}});
    // Each row gives an input time, the expected index, added and refused flags, and the full key
    // list afterwards.
    const struct {
        const char* name;
        float time;
        UpsertResult result;
        std::vector<Keyframe> after;
    } rows[] = {
            {"first key is linear",
             0.5f,
             {0, true, false},
             {{0.5f, 7, 8, 0}, {1, 10, 11, 0}, {2, 20, 21, 1}, {3, 30, 31, 2}}},
            {"takes the interp of the key before",
             2.5f,
             {2, true, false},
             {{1, 10, 11, 0}, {2, 20, 21, 1}, {2.5f, 7, 8, 1}, {3, 30, 31, 2}}},
            {"after the last key",
             5,
             {3, true, false},
             {{1, 10, 11, 0}, {2, 20, 21, 1}, {3, 30, 31, 2}, {5, 7, 8, 2}}},
            {"0.5 ms away updates, keeping time and interp",
             2.0005f,
             {1, false, false},
             {{1, 10, 11, 0}, {2, 7, 8, 1}, {3, 30, 31, 2}}},
            {"0.45 ms before updates too",
             0.99955f,
             {0, false, false},
             {{1, 7, 8, 0}, {2, 20, 21, 1}, {3, 30, 31, 2}}},
            {"0.6 ms away is a new key",
             2.0006f,
             {2, true, false},
             {{1, 10, 11, 0}, {2, 20, 21, 1}, {2.0006f, 7, 8, 1}, {3, 30, 31, 2}}},
            {"negative time is 0",
             -4,
             {0, true, false},
             {{0, 7, 8, 0}, {1, 10, 11, 0}, {2, 20, 21, 1}, {3, 30, 31, 2}}},
            {"NaN time is 0",
             kNaN,
             {0, true, false},
             {{0, 7, 8, 0}, {1, 10, 11, 0}, {2, 20, 21, 1}, {3, 30, 31, 2}}},
            {"beyond 600 s is 600 s",
             1e30f,
             {3, true, false},
             {{1, 10, 11, 0}, {2, 20, 21, 1}, {3, 30, 31, 2}, {600, 7, 8, 2}}},
    };
    // Every row starts from a fresh copy of base, so rows do not see each other's edits.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KeyTrack t = base;
        // Every row writes x 7 and y 8, so the inserted or updated key is easy to spot: for 2.0005
        // the key at 2 keeps its time and interp and becomes {2, 7, 8, 1}.
        const UpsertResult r = upsert_key(t, row.time, 7, 8);
        EXPECT_EQ(r.index, row.result.index);
        EXPECT_EQ(r.added, row.result.added);
        EXPECT_FALSE(r.refused);
        EXPECT_TRUE(same_keys(keys_of(t), row.after));
    }
}

// Forty-eight inserts at 0.5 s steps fill times 0 to 23.5 with x equal to the index, each reported
// as added.
TEST(KeyOps, FullTrackRefusesNewKeysButUpdatesExisting) {
    KeyTrack t;
    std::memset(&t, 0, sizeof t);
    for (int i = 0; i < 48; ++i) EXPECT_TRUE(upsert_key(t, i * 0.5f, float(i), 0).added);
    ASSERT_EQ(t.count, 48);
    const KeyTrack full = t;

    // 0.25 lies between two keys, 100 lies past the end, and 23.75 is 0.25 s after the last key,
    // so each would need a new slot on a full track.
    for (float time : {0.25f, 100.0f, 23.75f}) {
        const UpsertResult r = upsert_key(t, time, 99, 99);
        EXPECT_TRUE(r.refused) << time;
        EXPECT_EQ(r.index, -1);
        // memcmp compares raw bytes including padding, which works because t started from a zeroed
        // buffer and a refusal must write nothing.
        EXPECT_EQ(std::memcmp(&t, &full, sizeof t), 0) << "a refusal changes nothing";
    }
    // Key 20 sits at 20 × 0.5 = 10 s, and 10.0004 is 0.4 ms from it, so it counts as that key: it
    // updates even on a full track and keeps the stored time 10.
    const UpsertResult r = upsert_key(t, 10.0004f, 99, 98);
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.index, 20);
    EXPECT_EQ(t.count, 48);
    EXPECT_EQ(t.keys[20].x, 99.0f);
    EXPECT_EQ(t.keys[20].time, 10.0f);

    // A count beyond the 48 slots is read as 48, never past the array.
    t.count = 5000;
    EXPECT_TRUE(upsert_key(t, 100, 1, 1).refused);
}

// Removing index 1 shifts the later key down, giving count 2; then -1, 2 (equal to count), 48 and
// INT32_MAX are all rejected without changing count.
TEST(KeyOps, RemoveKeyAt) {
    KeyTrack t = track_of({{1, 10, 0, 0}, {2, 20, 0, 1}, {3, 30, 0, 2}});
    EXPECT_TRUE(remove_key_at(t, 1));
    EXPECT_TRUE(same_keys(keys_of(t), {{1, 10, 0, 0}, {3, 30, 0, 2}}));
    for (int32_t bad : {-1, 2, 48, INT32_MAX}) EXPECT_FALSE(remove_key_at(t, bad)) << bad;
    EXPECT_EQ(t.count, 2);
    EXPECT_TRUE(remove_key_at(t, 1));
    EXPECT_TRUE(remove_key_at(t, 0));
    EXPECT_EQ(t.count, 0);
    // On an empty track even index 0 is out of range.
    EXPECT_FALSE(remove_key_at(t, 0));
}

// Every track has two keys, at 0 s and 2 s, so at 1 s the layer is midway: position (100, 50),
// scale 2, rotation 45, opacity 0.5, while the base rotation is 5.
std::unique_ptr<ObjectRecord> animated_layer() {
    auto r = std::make_unique<ObjectRecord>();
    std::memset(r.get(), 0, sizeof *r);
    r->kind = TC_KIND_RECT;
    r->x = 100;
    r->y = 50;
    r->w = 200;
    r->h = 100;
    r->rotation = 5;
    r->opacity = 0.9f;
    r->scale = 1;
    r->keys[TC_KEY_POSITION] = track_of({{0, 0, 0, 0}, {2, 200, 100, 0}});
    r->keys[TC_KEY_SCALE] = track_of({{0, 1, 0, 0}, {2, 3, 0, 0}});
    r->keys[TC_KEY_ROTATION] = track_of({{0, 0, 0, 0}, {2, 90, 0, 1}});
    r->keys[TC_KEY_OPACITY] = track_of({{0, 0, 0, 0}, {2, 1, 0, 0}});
    return r;
}

// Evaluates in the edit phase on a 1920 by 1080 frame, and the check expects status 0 before the
// sample is used.
AnimSample at(const ObjectRecord& r, float t) {
    AnimSample s;
    EXPECT_EQ(tc_evaluate_animation(&r, 1920, 1080, TC_PHASE_EDIT, t, &s), 0);
    return s;
}

// After stopping, the layer looks at the playhead exactly as before, and the property's base
// value holds what the track gave there.
TEST(KeyOps, StopAnimatingKeepsTheLayerInPlace) {
    // 1 s is halfway between the keys at 0 and 2 s, so each expected value is the midpoint of its
    // two keys.
    const float playhead = 1.0f;
    const struct {
        int32_t property;
        // A pointer to member picks which base field the stop must overwrite with the track's
        // value at the playhead.
        float ObjectRecord::*field;
        float expected;
    } rows[] = {
            {TC_KEY_POSITION, &ObjectRecord::x, 100}, // keyed (100, 50) at 1 s, scaled by 2
            {TC_KEY_SCALE, &ObjectRecord::scale, 2},
            {TC_KEY_ROTATION, &ObjectRecord::rotation, 45},
            {TC_KEY_OPACITY, &ObjectRecord::opacity, 0.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.property);
        auto r = animated_layer();
        // The sample and the base position are captured before the stop, so drawn positions can be
        // compared after it.
        const AnimSample before = at(*r, playhead);
        const float baseX = r->x, baseY = r->y;
        ASSERT_TRUE(stop_animating(*r, row.property, playhead));
        EXPECT_EQ(r->keys[row.property].count, 0);
        EXPECT_NEAR((*r).*row.field, row.expected, 1e-3f);
        const AnimSample after = at(*r, playhead);
        // Offsets are relative to the base, so compare drawn positions.
        EXPECT_NEAR(r->x + after.offsetX, baseX + before.offsetX, 1e-3f);
        EXPECT_NEAR(r->y + after.offsetY, baseY + before.offsetY, 1e-3f);
        EXPECT_NEAR(after.scaleX, before.scaleX, 1e-4f);
        // Before the stop the base rotation is 5, so the drawn angle is base plus offset on both
        // sides.
        EXPECT_NEAR(r->rotation + after.rotation, 5 + before.rotation, 1e-3f);
        EXPECT_NEAR(after.opacity, before.opacity, 1e-4f);
        // Only the stopped property's track is cleared, and every other track keeps its two keys.
        for (int32_t p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
            if (p != row.property) {
                EXPECT_EQ(r->keys[p].count, 2) << "other tracks untouched";
            }
        }
    }

    auto r = animated_layer();
    // Indices outside 0 to TC_KEY_PROPERTY_COUNT - 1 are refused.
    EXPECT_FALSE(stop_animating(*r, -1, playhead));
    EXPECT_FALSE(stop_animating(*r, TC_KEY_PROPERTY_COUNT, playhead));
    r->keys[TC_KEY_ROTATION].count = 0;
    // A track with no keys has nothing to stop, so the call is refused and the base rotation stays
    // 5.
    EXPECT_FALSE(stop_animating(*r, TC_KEY_ROTATION, playhead));
    EXPECT_EQ(r->rotation, 5.0f);
}

} // namespace
