// Keyframe tracks: normalisation, preset repair, sampling between keys, the keyed values of each
// phase, tc_sample_object, and records that are broken in every way a caller could break them.
#include "anim/anim_internal.h"
#include "anim_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using anim_test::make_layer;
using anim_test::set_keys;

namespace {

// Quiet NaN and infinity build the broken keys, presets and times these tests feed in.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One case for tc::normalize_track: the keys given and the exact keys expected after it, in order.
struct NormalizeRow {
    const char* name;
    std::vector<Keyframe> in;
    std::vector<Keyframe> out;
};

// Traced cases: times clamp to 0..600 and interp to 0..2, so 601 and 900 both land on 600 and
// merge, keeping x 2; in the chain 0, 0.0006, 0.0012 the first two merge into 0.0006, which then
// merges with 0.0012, so one key is left.
const NormalizeRow kNormalizeRows[] = {
        {"non-finite keys are dropped",
         {{kNaN, 1, 0, 0},
          {1, kInf, 0, 0},
          {2, 0, -kInf, 0},
          {3, 4, kNaN, 0},
          {kInf, 0, 0, 0},
          {5, 6, 7, 1}},
         {{5, 6, 7, 1}}},
        {"times and interp are clamped",
         {{-5, 1, 0, -1}, {700, 2, 0, 9}},
         {{0, 1, 0, 0}, {600, 2, 0, 2}}},
        {"sorted by time",
         {{3, 3, 0, 0}, {1, 1, 0, 1}, {2, 2, 0, 2}},
         {{1, 1, 0, 1}, {2, 2, 0, 2}, {3, 3, 0, 0}}},
        {"keys 0.4 ms apart keep the later one",
         {{1.0f, 1, 1, 0}, {1.0004f, 2, 2, 2}},
         {{1.0004f, 2, 2, 2}}},
        {"equal times keep their order, so the later replaces",
         {{2, 9, 0, 0}, {1, 1, 0, 0}, {1, 2, 0, 1}},
         {{1, 2, 0, 1}, {2, 9, 0, 0}}},
        {"merging compares with the last kept key",
         {{0, 0, 0, 0}, {0.0006f, 1, 0, 0}, {0.0012f, 2, 0, 0}},
         {{0.0012f, 2, 0, 0}}},
        {"times clamped onto each other merge", {{601, 1, 0, 0}, {900, 2, 0, 0}}, {{600, 2, 0, 0}}},
        {"empty stays empty", {}, {}},
};

TEST(Tracks, Normalize) {
    for (const NormalizeRow& row : kNormalizeRows) {
        SCOPED_TRACE(row.name);
        std::vector<Keyframe> keys = row.in;
        tc::normalize_track(keys);
        ASSERT_EQ(keys.size(), row.out.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            // Times are compared with float tolerance, while x, y and interp must match exactly.
            EXPECT_FLOAT_EQ(keys[i].time, row.out[i].time) << i;
            EXPECT_EQ(keys[i].x, row.out[i].x) << i;
            EXPECT_EQ(keys[i].y, row.out[i].y) << i;
            EXPECT_EQ(keys[i].interp, row.out[i].interp) << i;
        }
    }
}

TEST(Tracks, NormalizeKeepsTheFirst48) {
    // 60 keys, given in reverse, with every fifth one broken: 48 valid keys remain exactly.
    std::vector<Keyframe> keys;
    // Keys where i % 5 == 4 get a NaN y, which drops 12 of the 60.
    for (int i = 59; i >= 0; --i) keys.push_back({i * 0.1f, float(i), i % 5 == 4 ? kNaN : 0, 0});
    tc::normalize_track(keys);
    ASSERT_EQ(keys.size(), 48u);
    // Strictly increasing times show the reversed input was sorted and that no duplicates remain.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].time, keys[i].time);

    // Long tracks (a file may hold thousands) keep the 48 earliest keys.
    keys.clear();
    // Times run 0 to 499.5, all inside the 600 s clamp, so only the 48-key cap trims this track,
    // leaving x 0 through 47.
    for (int i = 999; i >= 0; --i) keys.push_back({i * 0.5f, float(i), 0, 0});
    tc::normalize_track(keys);
    ASSERT_EQ(keys.size(), 48u);
    EXPECT_EQ(keys.front().x, 0.0f);
    EXPECT_EQ(keys.back().x, 47.0f);

    Keyframe one{1, 1, 1, 0};
    // The pointer form returns 0 for a negative count and for a null array.
    EXPECT_EQ(tc::normalize_keys(&one, -3), 0);
    EXPECT_EQ(tc::normalize_keys(nullptr, 5), 0);
}

// Traced cases: effect stays in 0..8, from and ease in 0..3, delay in 0..600 and duration in
// 0..60; a non-finite delay becomes 0 and a non-finite duration becomes 0.5.
TEST(Tracks, ClampPreset) {
    struct Row {
        AnimPreset in, out;
    } rows[] = {
            {{4, 2, 1, 3, 2}, {4, 2, 1, 3, 2}},
            {{-1, -1, -1, -1, -1}, {0, 0, 0, 0, 0}},
            {{9, 4, 4, 601, 61}, {8, 3, 3, 600, 60}},
            {{INT32_MIN, INT32_MAX, INT32_MAX, kNaN, kNaN}, {0, 3, 3, 0, 0.5f}},
            {{1, 0, 0, kInf, kInf}, {1, 0, 0, 0, 0.5f}},
            {{1, 0, 0, -kInf, -kInf}, {1, 0, 0, 0, 0.5f}},
    };
    for (const Row& r : rows) {
        const AnimPreset p = tc::clamp_preset(r.in);
        EXPECT_EQ(p.effect, r.out.effect);
        EXPECT_EQ(p.from, r.out.from);
        EXPECT_EQ(p.ease, r.out.ease);
        EXPECT_EQ(p.delay, r.out.delay);
        EXPECT_EQ(p.duration, r.out.duration);
    }
}

// Evaluates on a 1920 by 1080 canvas, requires success and keeps only the rotation.
float rotation_at(const ObjectRecord& r, int32_t phase, float t) {
    AnimSample s;
    EXPECT_EQ(tc_evaluate_animation(&r, 1920, 1080, phase, t, &s), 0);
    return s.rotation;
}

TEST(Tracks, SamplingBetweenKeys) {
    auto r = make_layer(TC_KIND_RECT, 0, 0, 100, 100);
    // linear 1 -> 2, ease 2 -> 3, hold 3 -> 4.
    set_keys(r->keys[TC_KEY_ROTATION], {{1, 10, 0, TC_INTERP_LINEAR},
                                        {2, 20, 0, TC_INTERP_EASE},
                                        {3, 30, 0, TC_INTERP_HOLD},
                                        {4, 40, 0, 0}});
    // Traced: before the first key, and for NaN or -inf, the first key's 10 is used, and from the
    // last key on, or for +inf, 40 is used; the ease step 20 to 30 reads 20.625 at 2.25 s, 6.25%
    // of the way, and the hold step stays 30 until 4 s.
    const struct {
        float t, rotation;
    } rows[] = {
            {0, 10},    {1, 10},          {1.5f, 15}, {2, 20},     {2.25f, 20.625f},
            {2.5f, 25}, {2.75f, 29.375f}, {3, 30},    {3.5f, 30},  {3.999f, 30},
            {4, 40},    {10, 40},         {kNaN, 10}, {-kInf, 10}, {kInf, 40},
    };
    for (const auto& row : rows) {
        // Edit and In sample at t, so both must follow the keys the same way.
        EXPECT_NEAR(rotation_at(*r, TC_PHASE_EDIT, row.t), row.rotation, 1e-3f) << "t " << row.t;
        EXPECT_NEAR(rotation_at(*r, TC_PHASE_IN, row.t), row.rotation, 1e-3f) << "t " << row.t;
    }
    // Out, Held and any unknown phase show every track's last key, whatever the time.
    for (int32_t phase : {int32_t{TC_PHASE_OUT}, int32_t{TC_PHASE_HELD}, int32_t{7}, int32_t{-2}})
        EXPECT_EQ(rotation_at(*r, phase, 0.0f), 40.0f) << "phase " << phase;
}

TEST(Tracks, EvaluationNormalisesItsOwnCopy) {
    // A record whose keys a panel has just rearranged (unsorted, near-duplicates) evaluates as
    // its normalised form does, and the record itself is left alone.
    auto r = make_layer(TC_KIND_RECT, 0, 0, 100, 100);
    set_keys(r->keys[TC_KEY_ROTATION], {{2, 20, 0, 0}, {0, 0, 0, 0}, {2.0004f, 40, 0, 0}});
    // Merged to 0 -> 40 over 2.0004 s (unsorted it would read 20, unmerged 15).
    EXPECT_NEAR(rotation_at(*r, TC_PHASE_EDIT, 1.5f), 40.0f * 1.5f / 2.0004f, 1e-3f);
    // The first key is still at 2 and the count still 3, so evaluation sorted and merged a copy
    // rather than the record.
    EXPECT_EQ(r->keys[TC_KEY_ROTATION].keys[0].time, 2.0f);
    EXPECT_EQ(r->keys[TC_KEY_ROTATION].count, 3);
}

TEST(Tracks, KeyedValuesReplaceBaseValues) {
    auto r = make_layer(TC_KIND_RECT, 50, 60, 100, 100, 5);
    r->opacity = 0.3f;
    set_keys(r->keys[TC_KEY_POSITION], {{0, 0, 0, 0}, {2, 200, 100, 0}});
    AnimSample s;
    ASSERT_EQ(tc_evaluate_animation(r.get(), 1920, 1080, TC_PHASE_EDIT, 1, &s), 0);
    // Halfway from 0 to 200 is 100, and 100 - 50 = 50; for y, 50 - 60 = -10.
    EXPECT_NEAR(s.offsetX, 50.0f, 1e-3f); // keyed 100 less base 50
    EXPECT_NEAR(s.offsetY, -10.0f, 1e-3f);
    EXPECT_EQ(s.opacity, 0.3f); // empty opacity track: the base opacity
    EXPECT_EQ(s.rotation, 0.0f);
    // Held reads the last key (200, 100), giving 200 - 50 = 150 and 100 - 60 = 40.
    ASSERT_EQ(tc_evaluate_animation(r.get(), 1920, 1080, TC_PHASE_HELD, 1, &s), 0);
    EXPECT_NEAR(s.offsetX, 150.0f, 1e-3f);
    EXPECT_NEAR(s.offsetY, 40.0f, 1e-3f);

    // Opacity keys are clamped to 0..1, negative scales become 0.
    const struct {
        int32_t property;
        float value;
        float opacity, scale;
    } rows[] = {
            {TC_KEY_OPACITY, 1.5f, 1, 1},
            {TC_KEY_OPACITY, -0.5f, 0, 1},
            {TC_KEY_SCALE, -2, 0.3f, 0},
            {TC_KEY_SCALE, 2.5f, 0.3f, 2.5f},
    };
    for (const auto& row : rows) {
        auto k = make_layer(TC_KIND_RECT, 0, 0, 10, 10);
        k->opacity = 0.3f;
        set_keys(k->keys[row.property], {{0, row.value, 0, 0}});
        ASSERT_EQ(tc_evaluate_animation(k.get(), 1920, 1080, TC_PHASE_EDIT, 0, &s), 0);
        EXPECT_EQ(s.opacity, row.opacity) << row.property << " " << row.value;
        EXPECT_EQ(s.scaleX, row.scale) << row.property << " " << row.value;
    }

    // Base scales: non-finite counts as 1, negative as 0.
    for (const auto& [base, shown] :
         {std::pair{kNaN, 1.0f}, {kInf, 1.0f}, {-3.0f, 0.0f}, {0.5f, 0.5f}}) {
        auto k = make_layer(TC_KIND_RECT, 0, 0, 10, 10);
        k->scale = base;
        ASSERT_EQ(tc_evaluate_animation(k.get(), 1920, 1080, TC_PHASE_HELD, 0, &s), 0);
        EXPECT_EQ(s.scaleX, shown) << base;
        EXPECT_EQ(s.scaleY, shown) << base;
    }
}

TEST(Tracks, SampleObject) {
    // The 6th argument, 3, comes back unchanged as the sampled rotation, since no rotation track
    // is keyed.
    auto r = make_layer(TC_KIND_TEXT, 100, 50, 200, 100, 3);
    std::strcpy(r->name, "Headline");
    set_keys(r->keys[TC_KEY_SCALE], {{0, 1, 0, 0}, {2, 3, 0, 0}});
    set_keys(r->keys[TC_KEY_OPACITY], {{0, 0, 0, 0}, {2, 1, 0, 0}});
    // A copy taken before sampling proves the input record is not written.
    auto expected = std::make_unique<ObjectRecord>(*r);

    auto out = std::make_unique<ObjectRecord>();
    ASSERT_EQ(tc_sample_object(r.get(), 1.0f, out.get()), 0);
    // Scale 2 at 1 s: the box doubles about the centre of the unscaled box.
    EXPECT_NEAR(out->x, 0.0f, 1e-3f);
    EXPECT_NEAR(out->y, 0.0f, 1e-3f);
    EXPECT_NEAR(out->w, 400.0f, 1e-3f);
    EXPECT_NEAR(out->h, 200.0f, 1e-3f);
    EXPECT_NEAR(out->scale, 2.0f, 1e-3f);
    EXPECT_NEAR(out->opacity, 0.5f, 1e-3f);
    EXPECT_EQ(out->rotation, 3.0f);
    // Everything else, tracks included, is a copy.
    EXPECT_STREQ(out->name, "Headline");
    EXPECT_EQ(std::memcmp(out->keys, r->keys, sizeof r->keys), 0);
    // Every byte from fillGradient to the end of the record must come through unchanged.
    EXPECT_EQ(std::memcmp(&out->fillGradient, &r->fillGradient,
                          sizeof(ObjectRecord) - offsetof(ObjectRecord, fillGradient)),
              0);
    EXPECT_EQ(std::memcmp(r.get(), expected.get(), sizeof(ObjectRecord)), 0) << "input changed";

    // In place gives the same record.
    ASSERT_EQ(tc_sample_object(r.get(), 1.0f, r.get()), 0);
    EXPECT_EQ(std::memcmp(r.get(), out.get(), sizeof(ObjectRecord)), 0);
}

TEST(Tracks, NullArgumentsFailWithoutTouchingTheError) {
    auto r = make_layer(TC_KIND_RECT, 0, 0, 10, 10);
    AnimSample s;
    // The text is copied into a std::string so the comparison uses the earlier text even if the
    // buffer behind the returned pointer changes.
    const std::string before = tc_last_error();
    EXPECT_EQ(tc_evaluate_animation(nullptr, 1920, 1080, 0, 0, &s), -1);
    EXPECT_EQ(tc_evaluate_animation(r.get(), 1920, 1080, 0, 0, nullptr), -1);
    EXPECT_EQ(tc_sample_object(nullptr, 0, r.get()), -1);
    EXPECT_EQ(tc_sample_object(r.get(), 0, nullptr), -1);
    EXPECT_EQ(before, tc_last_error());
}

// Whatever a caller hands in, evaluation answers with finite numbers and never reads beyond
// a track's 48 slots.
TEST(Tracks, BrokenRecordsNeverCrash) {
    const float times[] = {kNaN, -kInf, kInf, -1, 0, 0.25f, 1e30f};
    const float values[] = {kNaN, kInf, -kInf, 3e38f, -3e38f};
    // Counts below zero, just above the 48 slots and far above them, all with every slot filled
    // with garbage.
    for (int32_t count : {-7, 49, 60, 100000}) {
        for (int32_t effect = -1; effect <= 10; ++effect) {
            // C++ remainder keeps the sign, so effect -1 gives kind -1 and 0..10 give kinds 0..3.
            auto r = make_layer(effect % 4, 10, 10, 500, 80, 33);
            r->in = AnimPreset{effect, effect * 7, -effect, kNaN, kInf};
            r->out = AnimPreset{effect, -effect, effect * 3, -kInf, 0.1f};
            for (int32_t p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
                for (int32_t i = 0; i < TC_MAX_KEYS; ++i) {
                    // Every third time is NaN, values cycle through NaN, both infinities and
                    // near-float-limit numbers, and interp runs from -20000 upward, far outside
                    // 0..2.
                    r->keys[p].keys[i] =
                            Keyframe{i % 3 == 0 ? kNaN : i * 0.5f, values[i % 5],
                                     i % 2 ? values[(i + 1) % 5] : 1.0f, i * 1000 - 20000};
                }
                r->keys[p].count = count;
            }
            // Phases -1 and 4 lie outside the known ones and must still evaluate.
            for (int32_t phase = -1; phase <= 4; ++phase) {
                for (float t : times) {
                    AnimSample s;
                    ASSERT_EQ(tc_evaluate_animation(r.get(), 1920, 1080, phase, t, &s), 0);
                    EXPECT_TRUE(s.visible == 0 || s.visible == 1);
                    for (float f : {s.effectOpacity, s.clipLeft, s.clipTop, s.clipRight,
                                    s.clipBottom, s.reveal, s.opacity})
                        EXPECT_TRUE(std::isfinite(f) && f >= 0 && f <= 1.0001f) << f;
                    EXPECT_TRUE(std::isfinite(s.scaleX) && s.scaleX >= 0);
                }
                auto out = std::make_unique<ObjectRecord>();
                // times[phase + 1] gives each phase its own time, NaN for phase -1 through 0.25
                // for phase 4.
                ASSERT_EQ(tc_sample_object(r.get(), times[phase + 1], out.get()), 0);
            }
        }
    }
}

} // namespace
