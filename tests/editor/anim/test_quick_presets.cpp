// Quick presets and the stagger: delays from the bottom layer up, one undo step, the status.
#include "anim/quick_presets.h"

#include <gtest/gtest.h>

#include <vector>

#include "state/editor_state.h"

namespace {

// Each test starts from a fresh, empty 1920 x 1080 title, so layer indices match the order
// add_layers creates them in.
class QuickPresetTest : public ::testing::Test {
protected:
    EditorState s;
    std::vector<ObjectId> ids; // bottom first

    void SetUp() override {
        s.unattended = true;
        replace_document(s, tc_new_title(1920, 1080), "");
    }
    void add_layers(int n) {
        for (int i = 0; i < n; ++i) {
            ObjectRecord r;
            // tc_add_object returns an index, not an id, so the record is read back to learn the
            // id that later lookups use.
            tc_get_object(s.document, tc_add_object(s.document, TC_KIND_RECT), &r);
            ids.push_back(r.id);
        }
    }
    ObjectRecord get(ObjectId id) {
        ObjectRecord r{};
        // Looks up by id on every call, so reads stay correct after an undo; a non-zero result
        // fails the test and returns the zeroed record.
        EXPECT_EQ(tc_get_object(s.document, tc_find_object(s.document, id), &r), 0);
        return r;
    }
    // Returns one delay per layer in ids order (bottom first), from the In preset when in is true
    // and from the Out preset otherwise.
    std::vector<float> delays(bool in) {
        std::vector<float> out;
        for (ObjectId id : ids) out.push_back(in ? get(id).in.delay : get(id).out.delay);
        return out;
    }
};

// Preset 8 with a 0.08 s step on 3 layers: In delays climb 0, 0.08, 0.16 from the bottom, while
// Out delays run from the top at half the step (0, 0.04, 0.08).
TEST_F(QuickPresetTest, CutStaggersInDelaysWithoutMotion) {
    add_layers(3);
    apply_quick_preset(s, 8, 0.08f, false);
    EXPECT_EQ(delays(true), (std::vector<float>{0.0f, 0.08f, 0.16f}));
    EXPECT_EQ(delays(false), (std::vector<float>{0.08f, 0.04f, 0.0f}));
    EXPECT_EQ(get(ids[1]).in.effect, TC_EFFECT_NONE);
    EXPECT_EQ(s.status_text, "Applied \"Cut (no animation)\" to 3 layers. Press P to preview.");
    // tc_undo returns 1 when it undid a step and 0 when none is left, so 1 then 0 proves exactly
    // one step.
    EXPECT_EQ(tc_undo(s.document), 1); // one step takes it all back
    EXPECT_EQ(delays(true), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(tc_undo(s.document), 0);
}

TEST_F(QuickPresetTest, SelectedOnlyAndOneLayerStatus) {
    add_layers(3);
    s.selection = {ids[2]};
    // Captured before the apply so the check below shows an unselected layer kept whatever effect
    // it had.
    const int32_t untouched = get(ids[0]).in.effect;
    apply_quick_preset(s, 4, 0.08f, true);
    EXPECT_EQ(get(ids[2]).in.effect, TC_EFFECT_WIPE);
    EXPECT_EQ(get(ids[2]).out.from, TC_FROM_RIGHT);
    EXPECT_EQ(get(ids[0]).in.effect, untouched);
    EXPECT_EQ(s.status_text, "Applied \"Wipe\" to 1 layer. Press P to preview.");
}

TEST_F(QuickPresetTest, NothingToActOnTakesNoStep) {
    apply_quick_preset(s, 0, 0.08f, false); // no layers
    // Layers added straight through tc_add_object make no undo step, so the final count still
    // measures only the preset calls.
    add_layers(1);                          // added without a checkpoint
    apply_quick_preset(s, 0, 0.08f, true);  // nothing selected
    apply_quick_preset(s, 9, 0.08f, false); // no such preset
    stagger_layers(s, 0.1f);                // nothing selected
    EXPECT_EQ(tc_undo(s.document), 0);
    EXPECT_TRUE(s.status_text.find("Applied") == std::string::npos);
}

// The base delays come from ids[3], the first in the selection: In runs 0.2 upward by 0.1 from the
// bottom, Out runs 0.1 upward by half the step, 0.05, from the top.
TEST_F(QuickPresetTest, StaggerStartsFromTheFirstSelectedLayersDelays) {
    add_layers(4);
    ObjectRecord top = get(ids[3]);
    top.in.delay = 0.2f;
    top.out.delay = 0.1f;
    // Index 3 is ids[3], because the title started empty and layers were added in order.
    tc_set_object(s.document, 3, &top);
    s.selection = {ids[3], ids[0], ids[2], ids[1]}; // selection order does not decide the order
    stagger_layers(s, 0.1f);
    EXPECT_EQ(delays(true), (std::vector<float>{0.2f, 0.3f, 0.4f, 0.5f}));
    EXPECT_EQ(delays(false), (std::vector<float>{0.25f, 0.2f, 0.15f, 0.1f}));
    EXPECT_EQ(tc_undo(s.document), 1);
    EXPECT_EQ(get(ids[3]).in.delay, 0.2f);
    EXPECT_EQ(get(ids[0]).in.delay, 0.0f);
}

} // namespace
