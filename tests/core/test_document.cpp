// The document model through the flat interface: new titles, naming, adding, duplicating,
// moving, deleting, title size and name, undo and redo.
#include "document.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using DocPtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;
DocPtr new_title(uint32_t w = 1920, uint32_t h = 1080) {
    // The unique_ptr frees the document with tc_free_title even when an ASSERT ends the test
    // early. The default 1920 x 1080 is the size the AddObject expectations are computed from.
    return DocPtr(tc_new_title(w, h), tc_free_title);
}

TitleInfo info_of(const TitleDocument* doc) {
    TitleInfo info{};
    // A failing call is recorded by EXPECT but still returns the zeroed struct, so later checks
    // see zeros instead of garbage.
    EXPECT_EQ(tc_title_info(doc, &info), 0);
    return info;
}

std::unique_ptr<ObjectRecord> record_of(const TitleDocument* doc, int32_t index) {
    auto r = std::make_unique<ObjectRecord>();
    // On failure the test is marked failed, and the caller still gets a default-constructed record
    // it can read.
    EXPECT_EQ(tc_get_object(doc, index, r.get()), 0);
    return r;
}

std::vector<std::string> names(const TitleDocument* doc) {
    std::vector<std::string> out;
    // Object order follows the document's list, index 0 first; info_of is called again on every
    // pass through the loop.
    for (int32_t i = 0; i < static_cast<int32_t>(info_of(doc).objectCount); ++i)
        out.push_back(record_of(doc, i)->name);
    return out;
}

TEST(NewTitle, StartsEmptyCleanAndRaisesTinySizes) {
    // Width 8 is below the minimum of 16 and is raised to it; height 20000 is kept.
    auto doc = new_title(8, 20000);
    const TitleInfo info = info_of(doc.get());
    EXPECT_STREQ(info.name, "Untitled");
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 20000u); // no upper limit for a new title
    EXPECT_EQ(info.objectCount, 0u);
    EXPECT_EQ(info.dirty, 0);
    EXPECT_EQ(info.canUndo, 0);
    EXPECT_EQ(info.canRedo, 0);
    // A new title starts at revision 1, and each change raises it by one.
    EXPECT_EQ(info.revision, 1u);
}

TEST(TitleSize, ClampsAndAlwaysCountsAsChange) {
    auto doc = new_title();
    // Both sides are clamped to 16..16384, and the revision goes from 1 to 2.
    tc_set_title_size(doc.get(), 8, 20000);
    TitleInfo info = info_of(doc.get());
    EXPECT_EQ(info.width, 16u);
    EXPECT_EQ(info.height, 16384u);
    EXPECT_EQ(info.revision, 2u);
    // The revision rises from 2 to 3 even though the size did not change.
    tc_set_title_size(doc.get(), 16, 16384); // the same size still marks a change
    info = info_of(doc.get());
    EXPECT_EQ(info.revision, 3u);
    EXPECT_EQ(info.dirty, 1);
}

TEST(TitleName, TakenAsItIsAndCutInTheInfo) {
    auto doc = new_title();
    // The name is stored without trimming, unlike object names.
    tc_set_title_name(doc.get(), "  Lower third  ");
    EXPECT_STREQ(info_of(doc.get()).name, "  Lower third  ");
    // A null name is stored as an empty name rather than rejected.
    tc_set_title_name(doc.get(), nullptr);
    EXPECT_STREQ(info_of(doc.get()).name, "");
    // 126 ASCII bytes then a 3-byte character: the info cuts before the character.
    const std::string long_name = std::string(126, 'a') + "\xE2\x82\xAC";
    tc_set_title_name(doc.get(), long_name.c_str());
    EXPECT_EQ(std::string(info_of(doc.get()).name), std::string(126, 'a'));
}

TEST(AddObject, SizesPositionsAndDefaultsByKind) {
    struct Case {
        uint32_t kind;
        int32_t storedKind;
        float w, h, x, y;
        const char* name;
    };
    // Positions centre each kind in 1920 x 1080: a box of 480 x 120 gives x = (1920 - 480) / 2 =
    // 720 and y = (1080 - 120) / 2 = 480, and text of 960 x 100 gives y = 490. Kinds outside the
    // known range become text and take the next free "Text" name.
    const Case cases[] = {
            {TC_KIND_TEXT, TC_KIND_TEXT, 960, 100, 480, 490, "Text"},
            {TC_KIND_IMAGE, TC_KIND_IMAGE, 400, 120, 760, 480, "Image"},
            {TC_KIND_RECT, TC_KIND_RECT, 480, 120, 720, 480, "Box"},
            {TC_KIND_ELLIPSE, TC_KIND_ELLIPSE, 200, 200, 860, 440, "Circle"},
            {77, TC_KIND_TEXT, 960, 100, 480, 490, "Text 2"},          // out of range: text
            {0x80000001u, TC_KIND_TEXT, 960, 100, 480, 490, "Text 3"}, // negative as int32: text
    };
    auto doc = new_title();
    // Ids count up from 1, one per added object, across all kinds.
    int32_t expected_id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t index = tc_add_object(doc.get(), c.kind);
        const auto r = record_of(doc.get(), index);
        EXPECT_EQ(r->kind, c.storedKind);
        EXPECT_EQ(r->id, expected_id++);
        EXPECT_EQ(r->w, c.w);
        EXPECT_EQ(r->h, c.h);
        EXPECT_EQ(r->x, c.x);
        EXPECT_EQ(r->y, c.y);
        EXPECT_STREQ(r->name, c.name);
        EXPECT_STREQ(r->text, "Text");
        EXPECT_EQ(r->in.effect, TC_EFFECT_FADE);
        EXPECT_EQ(r->in.duration, 0.5f);
        EXPECT_EQ(r->out.effect, TC_EFFECT_FADE);
        EXPECT_EQ(r->out.duration, 0.4f);
        // Text objects start with a fully transparent fill; every other kind starts opaque.
        EXPECT_EQ(r->fill.a, c.storedKind == TC_KIND_TEXT ? 0.0f : 1.0f);
        EXPECT_EQ(r->fillGradient.enabled, 0);
        EXPECT_EQ(r->alignV, 1);
        EXPECT_EQ(r->autofit, 1);
        EXPECT_EQ(r->keepAspect, 1);
        EXPECT_EQ(r->reflectSize, 0.5f);
        // Every key track of a new object is empty.
        for (const KeyTrack& t : r->keys) EXPECT_EQ(t.count, 0);
    }
    const TitleInfo info = info_of(doc.get());
    EXPECT_EQ(info.objectCount, 6u);
    // The revision is 7: 1 for the new title plus one for each of the six additions.
    EXPECT_EQ(info.revision, 7u);
    EXPECT_EQ(info.dirty, 1);
    EXPECT_EQ(info.canUndo, 0); // the core never takes a checkpoint by itself
}

TEST(AddObject, CentresWithHalvesRoundedAwayFromZero) {
    auto doc = new_title(1921, 1081); // text w = round(960.5) = 961, x = round(480) ...
    const auto r = record_of(doc.get(), tc_add_object(doc.get(), TC_KIND_RECT));
    EXPECT_EQ(r->x, 721.0f); // (1921 - 480) / 2 = 720.5
    EXPECT_EQ(r->y, 481.0f); // (1081 - 120) / 2 = 480.5
    const auto t = record_of(doc.get(), tc_add_object(doc.get(), TC_KIND_TEXT));
    // The text width is half the title width: 1921 / 2 = 960.5, rounded to 961. That gives x =
    // (1921 - 961) / 2 = 480 exactly.
    EXPECT_EQ(t->w, 961.0f);
    EXPECT_EQ(t->x, 480.0f);
}

TEST(UniqueNames, NumbersFromTwoAndReusesFreedNames) {
    auto doc = new_title();
    for (int i = 0; i < 3; ++i) tc_add_object(doc.get(), TC_KIND_RECT);
    EXPECT_EQ(names(doc.get()), (std::vector<std::string>{"Box", "Box 2", "Box 3"}));
    // Deleting index 1 removes "Box 2" and frees that name for reuse.
    ASSERT_EQ(tc_delete_object(doc.get(), 1), 0);
    tc_add_object(doc.get(), TC_KIND_RECT);
    // The new box takes the lowest free number, 2, rather than 4, and is appended at the end of
    // the list.
    EXPECT_EQ(names(doc.get()), (std::vector<std::string>{"Box", "Box 3", "Box 2"}));
}

TEST(UniqueNames, TrimsUnicodeSpaceAndFallsBackToObject) {
    // unique_object_name works on bare content: it trims leading and trailing whitespace, falls
    // back to "Object" when nothing is left, and numbers a taken name from 2 upward.
    tc::TitleContent c;
    EXPECT_EQ(tc::unique_object_name(c, "   "), "Object");
    EXPECT_EQ(tc::unique_object_name(c, ""), "Object");
    EXPECT_EQ(tc::unique_object_name(c, "\xC2\xA0\xE3\x80\x80 Logo\t\xE2\x80\xA8"),
              "Logo"); // NBSP, ideographic space, LS
    EXPECT_EQ(tc::unique_object_name(c, "a \xC2\xA0 b"), "a \xC2\xA0 b"); // inner spaces stay
    c.objects.resize(2);
    c.objects[0].name = "Logo";
    c.objects[1].name = "Logo 2";
    // " Logo " trims to "Logo". "Logo" and "Logo 2" are both taken, so the result is "Logo 3".
    EXPECT_EQ(tc::unique_object_name(c, " Logo "), "Logo 3");
    EXPECT_EQ(tc::unique_object_name(c, "logo"), "logo"); // byte-wise: case matters
}

TEST(Duplicate, CopiesAboveSourceWithNewIdNameAndOffset) {
    auto doc = new_title();
    for (int i = 0; i < 3; ++i) tc_add_object(doc.get(), TC_KIND_RECT);
    auto src = record_of(doc.get(), 0);
    // Gives the source a hold keyframe and custom text so the copy can be checked for both.
    src->keys[TC_KEY_OPACITY].count = 1;
    src->keys[TC_KEY_OPACITY].keys[0] = Keyframe{1.0f, 0.5f, 0, TC_INTERP_HOLD};
    std::snprintf(src->text, sizeof src->text, "copied text");
    ASSERT_EQ(tc_set_object(doc.get(), 0, src.get()), 0);
    // The object now at index 1 moves to index 2 once the copy is inserted right after the source.
    const int32_t former_second = record_of(doc.get(), 1)->id;
    const uint64_t rev = info_of(doc.get()).revision;

    ASSERT_EQ(tc_duplicate_object(doc.get(), 0), 1);
    const auto copy = record_of(doc.get(), 1);
    // Three boxes used ids 1 to 3, so the copy gets 4, and its name "Box 4" follows from the name
    // rule.
    EXPECT_EQ(copy->id, 4);
    EXPECT_STREQ(copy->name, "Box 4");
    EXPECT_EQ(copy->x, src->x + 20);
    EXPECT_EQ(copy->y, src->y + 20);
    EXPECT_STREQ(copy->text, "copied text");
    ASSERT_EQ(copy->keys[TC_KEY_OPACITY].count, 1);
    EXPECT_EQ(copy->keys[TC_KEY_OPACITY].keys[0].interp, TC_INTERP_HOLD);
    EXPECT_EQ(record_of(doc.get(), 2)->id, former_second);
    EXPECT_EQ(info_of(doc.get()).revision, rev + 1);

    // The rule appends to the whole name.
    ASSERT_EQ(tc_duplicate_object(doc.get(), 2), 3); // "Box 2"
    EXPECT_STREQ(record_of(doc.get(), 3)->name, "Box 2 2");
    // An index past the end makes no copy and returns -1.
    EXPECT_EQ(tc_duplicate_object(doc.get(), 9), -1);
}

TEST(Move, ReordersAndIgnoresMovesInPlace) {
    auto doc = new_title();
    for (int i = 0; i < 3; ++i) tc_add_object(doc.get(), TC_KIND_RECT);
    // The object at index 2 is taken out and inserted at index 0, and the others shift down.
    ASSERT_EQ(tc_move_object(doc.get(), 2, 0), 0);
    EXPECT_EQ(names(doc.get()), (std::vector<std::string>{"Box 3", "Box", "Box 2"}));
    ASSERT_EQ(tc_move_object(doc.get(), 0, 2), 0);
    EXPECT_EQ(names(doc.get()), (std::vector<std::string>{"Box", "Box 2", "Box 3"}));

    const TitleInfo before = info_of(doc.get());
    EXPECT_EQ(tc_move_object(doc.get(), 1, 1), 0);
    // Moving to the same index succeeds but is not a change, so the revision stays.
    EXPECT_EQ(info_of(doc.get()).revision, before.revision);
    // Each out-of-range index, source or target, fails with -1 and leaves the order and revision
    // alone.
    for (auto [from, to] : {std::pair{-1, 0}, {0, 3}, {3, 0}, {0, -1}}) {
        EXPECT_EQ(tc_move_object(doc.get(), from, to), -1) << from << " -> " << to;
    }
    EXPECT_EQ(info_of(doc.get()).revision, before.revision);
}

TEST(FindAndDelete, ById) {
    auto doc = new_title();
    for (int i = 0; i < 3; ++i) tc_add_object(doc.get(), TC_KIND_ELLIPSE);
    // Lookup is by id and returns the object's current index: id 2 is the second ellipse.
    EXPECT_EQ(tc_find_object(doc.get(), 2), 1);
    EXPECT_EQ(tc_find_object(doc.get(), 99), -1);
    ASSERT_EQ(tc_delete_object(doc.get(), 1), 0);
    // After the delete, id 2 is gone and id 3 moves up to index 1.
    EXPECT_EQ(tc_find_object(doc.get(), 2), -1);
    EXPECT_EQ(tc_find_object(doc.get(), 3), 1);
    // Only two objects remain, so index 2 is out of range.
    EXPECT_EQ(tc_delete_object(doc.get(), 2), -1);
    // Ids are never handed out twice, even after deleting the newest object.
    ASSERT_EQ(tc_delete_object(doc.get(), 1), 0);
    EXPECT_EQ(record_of(doc.get(), tc_add_object(doc.get(), TC_KIND_TEXT))->id, 4);
}

TEST(NullAndRange, FailureValuesWithoutErrorText) {
    // Seeds an error text so the last check can show that none of these failures replaced it.
    tc::set_error(TC_ERROR_DAMAGED, "untouched");
    auto doc = new_title();
    ObjectRecord* no_record = nullptr;
    auto rec = std::make_unique<ObjectRecord>();
    TitleInfo info{};
    AssetInfo asset{};
    EXPECT_EQ(tc_title_info(nullptr, &info), -1);
    EXPECT_EQ(tc_title_info(doc.get(), nullptr), -1);
    EXPECT_EQ(tc_undo(nullptr), 0);
    EXPECT_EQ(tc_redo(nullptr), 0);
    EXPECT_EQ(tc_add_object(nullptr, 0), -1);
    // The title has no objects yet, so index 0 is still out of range.
    EXPECT_EQ(tc_get_object(doc.get(), 0, rec.get()), -1);
    EXPECT_EQ(tc_get_object(doc.get(), -1, rec.get()), -1);
    // Adds one object so that index 0 exists for the null-record checks below.
    tc_add_object(doc.get(), 0);
    EXPECT_EQ(tc_get_object(doc.get(), 0, no_record), -1);
    EXPECT_EQ(tc_set_object(doc.get(), 0, no_record), -1);
    EXPECT_EQ(tc_set_object(doc.get(), 1, rec.get()), -1);
    EXPECT_EQ(tc_object_text_length(doc.get(), 1), -1);
    EXPECT_EQ(tc_find_object(nullptr, 1), -1);
    EXPECT_EQ(tc_asset_info(doc.get(), 1, &asset), -1);
    EXPECT_EQ(tc_asset_pixels(doc.get(), 1), nullptr);
    EXPECT_EQ(tc_import_image(nullptr, "x.png"), -1);
    tc_checkpoint(nullptr);
    tc_set_title_name(nullptr, "x");
    // These void calls take a null document without crashing and without setting an error.
    tc_set_title_size(nullptr, 1, 1);
    tc_free_title(nullptr);
    EXPECT_STREQ(tc_last_error(), "untouched");
}

TEST(Undo, RestoresWholeContentAndRedoesIt) {
    auto doc = new_title();
    tc_add_object(doc.get(), TC_KIND_RECT);
    // The checkpoint saves the whole content, including size, name, objects and the id counter, as
    // one undo step.
    tc_checkpoint(doc.get());
    const TitleInfo at_checkpoint = info_of(doc.get());
    EXPECT_EQ(at_checkpoint.canUndo, 1);
    EXPECT_EQ(at_checkpoint.revision, 2u); // a checkpoint is no change
    tc_set_title_size(doc.get(), 720, 576);
    tc_set_title_name(doc.get(), "Changed");
    tc_add_object(doc.get(), TC_KIND_TEXT);

    // Undo replaces every change since the checkpoint at once and moves the current content onto
    // the redo list.
    ASSERT_EQ(tc_undo(doc.get()), 1);
    TitleInfo info = info_of(doc.get());
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.height, 1080u);
    EXPECT_STREQ(info.name, "Untitled");
    EXPECT_EQ(info.objectCount, 1u);
    EXPECT_EQ(info.canUndo, 0);
    EXPECT_EQ(info.canRedo, 1);
    // Undo raises the revision instead of restoring the old number.
    EXPECT_GT(info.revision, at_checkpoint.revision);
    // Only one checkpoint was taken, so there is nothing further to undo.
    EXPECT_EQ(tc_undo(doc.get()), 0);
    // nextId came back too: the next object gets id 2 again.
    tc_checkpoint(doc.get()); // a new checkpoint empties redo
    EXPECT_EQ(info_of(doc.get()).canRedo, 0);
    // The text added after the checkpoint had id 2, and undo also reset the id counter.
    EXPECT_EQ(record_of(doc.get(), tc_add_object(doc.get(), TC_KIND_TEXT))->id, 2);

    ASSERT_EQ(tc_undo(doc.get()), 1);
    // Undo goes back to one box, and redo brings the two-object content back.
    ASSERT_EQ(tc_redo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).objectCount, 2u);
    EXPECT_EQ(tc_redo(doc.get()), 0);
}

TEST(Undo, KeepsAtMost200Steps) {
    auto doc = new_title();
    // 201 checkpoints are taken, but the history keeps only 200, so the oldest state, the empty
    // title, is dropped.
    for (int i = 0; i < 201; ++i) {
        tc_checkpoint(doc.get());
        tc_add_object(doc.get(), TC_KIND_RECT);
    }
    int undone = 0;
    while (tc_undo(doc.get()) == 1) ++undone;
    EXPECT_EQ(undone, 200);
    EXPECT_EQ(info_of(doc.get()).objectCount, 1u); // the state before the first checkpoint is gone
    int redone = 0;
    while (tc_redo(doc.get()) == 1) ++redone;
    EXPECT_EQ(redone, 200);
    EXPECT_EQ(info_of(doc.get()).objectCount, 201u);
}

TEST(Undo, DroppingACheckpointGivesTheHistoryBack) {
    // A saved title with one undo and one redo step; then an action that changes nothing.
    auto doc = new_title();
    // Builds one undo step plus one redo step, so the title shows both lists.
    tc_checkpoint(doc.get());
    tc_add_object(doc.get(), TC_KIND_RECT);
    tc_checkpoint(doc.get());
    tc_add_object(doc.get(), TC_KIND_RECT);
    ASSERT_EQ(tc_undo(doc.get()), 1);
    const TitleInfo before = info_of(doc.get());
    ASSERT_EQ(before.canRedo, 1);
    tc_checkpoint(doc.get());
    EXPECT_EQ(info_of(doc.get()).canRedo, 0);
    // Removing the no-change checkpoint also brings back the redo step it had cleared, and the
    // revision and dirty state stay as they were.
    EXPECT_EQ(tc_drop_checkpoint(doc.get()), 1);
    const TitleInfo after = info_of(doc.get());
    EXPECT_EQ(after.revision, before.revision);
    EXPECT_EQ(after.dirty, before.dirty);
    EXPECT_EQ(after.canRedo, 1);
    EXPECT_EQ(tc_drop_checkpoint(doc.get()), 0); // only once
    ASSERT_EQ(tc_undo(doc.get()), 1);
    EXPECT_EQ(tc_undo(doc.get()), 0); // the undo list is as it was: one step
    EXPECT_EQ(tc_redo(doc.get()), 1);
    EXPECT_EQ(tc_redo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).objectCount, 2u);

    // After a change the checkpoint is a real undo step and stays.
    tc_checkpoint(doc.get());
    tc_add_object(doc.get(), TC_KIND_TEXT);
    // The text was added after this checkpoint, so there is something to keep and the call returns
    // 0.
    EXPECT_EQ(tc_drop_checkpoint(doc.get()), 0);
    EXPECT_EQ(tc_drop_checkpoint(nullptr), 0);

    // At the 200-step limit the step pushed out comes back too.
    auto full = new_title();
    for (int i = 0; i < 200; ++i) {
        tc_checkpoint(full.get());
        tc_add_object(full.get(), TC_KIND_RECT);
    }
    tc_checkpoint(full.get());
    // The 201st checkpoint had pushed out the oldest step, and dropping it puts that step back.
    // So, unlike KeepsAtMost200Steps, undo reaches the empty title.
    EXPECT_EQ(tc_drop_checkpoint(full.get()), 1);
    int undone = 0;
    while (tc_undo(full.get()) == 1) ++undone;
    EXPECT_EQ(undone, 200);
    EXPECT_EQ(info_of(full.get()).objectCount, 0u);
}

// Dirty means "differs from the content last saved or opened": undo and redo bring a content
// back with its own state, and a cancelled step leaves no trace.
TEST(Undo, DirtyFollowsTheContentBackToTheSavedOne) {
    auto doc = new_title();
    // A checkpoint followed by undo with no change in between returns the same content, which is
    // still clean.
    tc_checkpoint(doc.get());
    ASSERT_EQ(tc_undo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).dirty, 0) << "a checkpoint without a change";

    tc_checkpoint(doc.get());
    tc_add_object(doc.get(), TC_KIND_RECT);
    tc_checkpoint(doc.get());
    tc_add_object(doc.get(), TC_KIND_TEXT);
    const uint64_t before = info_of(doc.get()).revision;
    // One box remains after this undo, which differs from the empty content the title started
    // with.
    ASSERT_EQ(tc_undo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).dirty, 1);
    ASSERT_EQ(tc_undo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).dirty, 0) << "back to the opened content";
    EXPECT_GT(info_of(doc.get()).revision, before) << "the revision never goes back";
    ASSERT_EQ(tc_redo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).dirty, 1);

    // Saved with one box: undo leaves that content, redo comes back to it.
    const std::string path =
            (fs::temp_directory_path() / ("hv_undo_dirty_" + std::to_string(::getpid()) + ".hvnt"))
                    .string();
    // Saving makes the current one-box content the clean reference. The process id keeps the
    // temporary name unique, and the file is deleted right away because only the effect on dirty
    // is tested.
    ASSERT_EQ(tc_save_title(doc.get(), path.c_str()), 0) << tc_last_error();
    fs::remove(path);
    ASSERT_EQ(tc_undo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).dirty, 1);
    ASSERT_EQ(tc_redo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).dirty, 0);

    // A cancelled step: the content and its clean state come back, and nothing is left to redo.
    tc_checkpoint(doc.get());
    tc_add_object(doc.get(), TC_KIND_TEXT);
    tc_set_title_name(doc.get(), "Typed");
    // Cancelling restores the checkpoint's content and discards that checkpoint without keeping
    // the change for redo. The restored one-box content is the saved one, so it is clean.
    ASSERT_EQ(tc_cancel_step(doc.get()), 1);
    TitleInfo info = info_of(doc.get());
    EXPECT_EQ(info.objectCount, 1u);
    EXPECT_STREQ(info.name, "Untitled");
    EXPECT_EQ(info.dirty, 0);
    EXPECT_EQ(info.canRedo, 0);
    // Only the cancelled step was removed; the earlier step, from the empty title to one box, is
    // still there.
    EXPECT_EQ(info.canUndo, 1);
    ASSERT_EQ(tc_undo(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).objectCount, 0u) << "the step before the cancelled one";

    // Without a change since the checkpoint, cancelling gives the history back as it was.
    tc_checkpoint(doc.get());
    EXPECT_EQ(info_of(doc.get()).canRedo, 0);
    // With nothing changed since the checkpoint, cancelling works like tc_drop_checkpoint and
    // brings back the redo step the checkpoint had cleared.
    ASSERT_EQ(tc_cancel_step(doc.get()), 1);
    EXPECT_EQ(info_of(doc.get()).canRedo, 1);
    EXPECT_EQ(tc_cancel_step(nullptr), 0);
    auto fresh = new_title();
    // A fresh title has no checkpoint, so there is nothing to cancel.
    EXPECT_EQ(tc_cancel_step(fresh.get()), 0);
}

TEST(Assets, SharedBetweenUndoCopiesAndKeptAfterDelete) {
    auto doc = new_title();
    tc::TitleContent& c = tc::content_of(*doc);
    // 2 x 1 RGBA pixels take 8 bytes. The asset takes id 1, so the object made next gets id 2.
    const uint32_t id = tc::add_asset(c, "logo", 2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(id, 1u);
    tc::TitleObject o = tc::make_added_object(c, TC_KIND_IMAGE);
    EXPECT_EQ(o.id, 2);
    o.asset = id;
    // The object is appended directly to the content instead of going through tc_add_object.
    c.objects.push_back(o);

    const uint8_t* pixels = tc_asset_pixels(doc.get(), static_cast<int32_t>(id));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[7], 8);
    // The checkpoint lets the image object be brought back after it is deleted.
    tc_checkpoint(doc.get());
    ASSERT_EQ(tc_delete_object(doc.get(), 0), 0);
    EXPECT_EQ(tc_asset_pixels(doc.get(), static_cast<int32_t>(id)), pixels); // the asset stays
    ASSERT_EQ(tc_undo(doc.get()), 1);
    EXPECT_EQ(tc_asset_pixels(doc.get(), static_cast<int32_t>(id)), pixels); // same buffer, no copy

    AssetInfo info{};
    ASSERT_EQ(tc_asset_info(doc.get(), static_cast<int32_t>(id), &info), 0);
    EXPECT_EQ(info.id, id);
    EXPECT_EQ(info.width, 2u);
    EXPECT_EQ(info.height, 1u);
    EXPECT_STREQ(info.name, "logo");
}

} // namespace

TEST(ObjectText, CopiesTheWholeTextOrCutsAtACharacterBoundary) {
    // Uses a raw pointer freed at the end; only EXPECT checks follow, so the function always
    // reaches tc_free_title.
    TitleDocument* doc = tc_new_title(1920, 1080);
    const int32_t i = tc_add_object(doc, TC_KIND_TEXT);
    // The text is set directly in the content: 5002 bytes ending in a two-byte character.
    tc::content_of(*doc).objects[static_cast<size_t>(i)].text = std::string(5000, 'x') + "\xC3\xA9";
    std::string buffer(5003, '?');
    // The return value counts the bytes copied without the terminating zero: 5002 bytes plus the
    // zero exactly fill 5003.
    EXPECT_EQ(tc_object_text(doc, i, buffer.data(), 5003), 5002);
    EXPECT_EQ(std::string(buffer.c_str()), std::string(5000, 'x') + "\xC3\xA9");
    // One byte short of the last character: the é is left out whole, never split.
    EXPECT_EQ(tc_object_text(doc, i, buffer.data(), 5002), 5000);
    EXPECT_EQ(std::string(buffer.c_str()), std::string(5000, 'x'));
    EXPECT_EQ(tc_object_text(doc, i, nullptr, 10), -1);
    // A zero capacity leaves no room even for the terminating zero, so it fails like a null
    // buffer.
    EXPECT_EQ(tc_object_text(doc, i, buffer.data(), 0), -1);
    EXPECT_EQ(tc_object_text(doc, i + 1, buffer.data(), 10), -1);
    tc_free_title(doc);
}
