// tc_animation_length: the longest In or Out animation over a title's visible layers.
#include "anim_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using anim_test::set_keys;

namespace {

struct Layer {
    AnimPreset in, out;
    float lastKey; // time of a position key, or < 0 for none
    bool visible;
};

// A title made of the given layers, stored through the interface as the editor would.
std::unique_ptr<TitleDocument, decltype(&tc_free_title)>
make_title(std::initializer_list<Layer> layers) {
    // The title owns itself through unique_ptr with tc_free_title as its deleter, so it is freed
    // on every path, including after a failed EXPECT, on a 1920 by 1080 canvas.
    std::unique_ptr<TitleDocument, decltype(&tc_free_title)> doc(tc_new_title(1920, 1080),
                                                                 &tc_free_title);
    // One record is reused for every layer; each tc_get_object refills it from the new object
    // before the edits, so fields not set below keep the values the object was created with.
    auto rec = std::make_unique<ObjectRecord>();
    for (const Layer& l : layers) {
        const int32_t index = tc_add_object(doc.get(), TC_KIND_RECT);
        EXPECT_EQ(tc_get_object(doc.get(), index, rec.get()), 0);
        rec->in = l.in;
        rec->out = l.out;
        rec->visible = l.visible ? 1 : 0;
        // The position track gets two keys, at 0 and at lastKey, so the track's last key time is
        // exactly lastKey.
        if (l.lastKey >= 0)
            set_keys(rec->keys[TC_KEY_POSITION], {{0, 0, 0, 0}, {l.lastKey, 5, 5, 0}});
        EXPECT_EQ(tc_set_object(doc.get(), index, rec.get()), 0);
    }
    return doc;
}

// A cut with zero delay adds nothing to either length even though its duration is 0.5, as the row
// "a cut counts only its delay" requires.
const AnimPreset kCut{TC_EFFECT_NONE, 0, 0, 0, 0.5f};

TEST(AnimationLength, InAndOut) {
    // Expected lengths, traced: "delay plus duration" is 0.25 + 1 = 1.25 for In and 0.5 + 2 = 2.5
    // for Out; "the longest layer wins" is max(0 + 1, 2 + 1) = 3; the hidden layer's delay 9 and
    // key at 20 would otherwise win.
    const struct {
        const char* name;
        std::initializer_list<Layer> layers;
        float in, out;
    } rows[] = {
            {"no layers", {}, 0, 0},
            {"delay plus duration",
             {{{TC_EFFECT_FADE, 0, 0, 0.25f, 1}, {TC_EFFECT_SLIDE, 0, 0, 0.5f, 2}, -1, true}},
             1.25f,
             2.5f},
            {"a cut counts only its delay",
             {{{TC_EFFECT_NONE, 0, 0, 0.3f, 5}, {TC_EFFECT_NONE, 0, 0, 0.7f, 5}, -1, true}},
             0.3f,
             0.7f},
            {"the longest layer wins",
             {{{TC_EFFECT_FADE, 0, 0, 0, 1}, kCut, -1, true},
              {{TC_EFFECT_FADE, 0, 0, 2, 1}, kCut, -1, true}},
             3,
             0},
            {"a last key at 4 s makes In at least 4 s",
             {{{TC_EFFECT_FADE, 0, 0, 0, 0.5f}, kCut, 4, true}},
             4,
             0},
            {"hidden layers never count",
             {{{TC_EFFECT_FADE, 0, 0, 0, 1}, {TC_EFFECT_FADE, 0, 0, 0, 1}, -1, true},
              {{TC_EFFECT_FADE, 0, 0, 9, 1}, {TC_EFFECT_FADE, 0, 0, 9, 1}, 20, false}},
             1,
             1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto doc = make_title(row.layers);
        EXPECT_FLOAT_EQ(tc_animation_length(doc.get(), 0), row.in);
        EXPECT_FLOAT_EQ(tc_animation_length(doc.get(), 7), row.in); // any value but 1 is In
        EXPECT_FLOAT_EQ(tc_animation_length(doc.get(), 1), row.out);
    }
    // A null title gives 0 for both In and Out instead of failing.
    EXPECT_EQ(tc_animation_length(nullptr, 0), 0.0f);
    EXPECT_EQ(tc_animation_length(nullptr, 1), 0.0f);
}

} // namespace
