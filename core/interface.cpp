// interface.cpp — the flat interface's document, object list, undo and asset functions.
// Reading and storing records (tc_get_object, tc_set_object) live in object_record.cpp.
#include "document.h"

#include <algorithm>
#include <climits>

using tc::TitleContent;
using tc::TitleObject;

namespace {

constexpr uint32_t kMinTitleSide = 16;
constexpr uint32_t kMaxTitleSide = 16384;

bool valid_index(const TitleDocument* doc, int32_t index) {
    return doc && index >= 0 && static_cast<size_t>(index) < doc->content.objects.size();
}

} // namespace

extern "C" {

// [SECTION] Documents

TitleDocument* tc_new_title(uint32_t width, uint32_t height) {
    return tc::no_unwind([&] {
        TitleContent content;
        content.width = std::max(width, kMinTitleSide); // no upper limit for a new title
        content.height = std::max(height, kMinTitleSide);
        return tc::make_document(std::move(content));
    });
}

void tc_free_title(TitleDocument* doc) { delete doc; }

int32_t tc_title_info(const TitleDocument* doc, TitleInfo* out) {
    if (!doc || !out) return -1;
    const TitleContent& c = doc->content;
    tc::copy_to_field(out->name, sizeof out->name, c.name);
    out->width = c.width;
    out->height = c.height;
    out->objectCount = static_cast<uint32_t>(std::min<size_t>(c.objects.size(), UINT32_MAX));
    out->dirty = tc::is_dirty(*doc) ? 1 : 0;
    out->canUndo = doc->undo.empty() ? 0 : 1;
    out->canRedo = doc->redo.empty() ? 0 : 1;
    out->revision = doc->revision;
    return 0;
}

void tc_set_title_name(TitleDocument* doc, const char* name) {
    return tc::no_unwind([&] {
        if (!doc) return;
        doc->content.name = tc::text_arg(name); // taken as it is: no trimming, no uniqueness
        tc::mark_changed(*doc);
    });
}

void tc_set_title_size(TitleDocument* doc, uint32_t width, uint32_t height) {
    if (!doc) return;
    doc->content.width = std::clamp(width, kMinTitleSide, kMaxTitleSide);
    doc->content.height = std::clamp(height, kMinTitleSide, kMaxTitleSide);
    tc::mark_changed(*doc); // even when the size stays the same
}

// [SECTION] Object list

int32_t tc_add_object(TitleDocument* doc, uint32_t kind) {
    return tc::no_unwind([&] {
        if (!doc) return -1;
        TitleContent& c = doc->content;
        tc::Failure failure;
        if (!tc::ids_available(c, 1, failure) || !tc::room_for_objects(c, 1, failure)) {
            tc::set_error(failure);
            return -1;
        }
        // Values past INT32_MAX turn negative here; make_added_object makes every value
        // outside 0..3 a text object.
        c.objects.push_back(tc::make_added_object(c, static_cast<int32_t>(kind)));
        tc::mark_changed(*doc);
        return static_cast<int32_t>(c.objects.size() - 1);
    });
}

int32_t tc_duplicate_object(TitleDocument* doc, int32_t index) {
    return tc::no_unwind([&] {
        if (!valid_index(doc, index)) return -1;
        TitleContent& c = doc->content;
        tc::Failure failure;
        if (!tc::ids_available(c, 1, failure) || !tc::room_for_objects(c, 1, failure)) {
            tc::set_error(failure);
            return -1;
        }
        TitleObject copy = c.objects[static_cast<size_t>(index)];
        copy.id = static_cast<int32_t>(c.nextId++);
        copy.name = tc::unique_object_name(c, copy.name); // appends to the whole name: "Box 2 2"
        copy.x += 20;
        copy.y += 20;
        c.objects.insert(c.objects.begin() + index + 1, std::move(copy));
        tc::mark_changed(*doc);
        return index + 1;
    });
}

int32_t tc_delete_object(TitleDocument* doc, int32_t index) {
    return tc::no_unwind([&] {
        if (!valid_index(doc, index)) return -1;
        // The object's asset stays: saving drops assets nobody uses.
        doc->content.objects.erase(doc->content.objects.begin() + index);
        tc::mark_changed(*doc);
        return 0;
    });
}

int32_t tc_move_object(TitleDocument* doc, int32_t from, int32_t to) {
    return tc::no_unwind([&] {
        if (!valid_index(doc, from) || !valid_index(doc, to)) return -1;
        if (from == to) return 0; // nothing moves: dirty and revision stay
        auto& objects = doc->content.objects;
        if (from < to) {
            std::rotate(objects.begin() + from, objects.begin() + from + 1,
                        objects.begin() + to + 1);
        } else {
            std::rotate(objects.begin() + to, objects.begin() + from, objects.begin() + from + 1);
        }
        tc::mark_changed(*doc);
        return 0;
    });
}

int32_t tc_find_object(const TitleDocument* doc, int32_t id) {
    if (!doc) return -1;
    const auto& objects = doc->content.objects;
    for (size_t i = 0; i < objects.size() && i <= static_cast<size_t>(INT32_MAX); ++i) {
        if (objects[i].id == id) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t tc_object_text_length(const TitleDocument* doc, int32_t index) {
    if (!valid_index(doc, index)) return -1;
    const size_t n = doc->content.objects[static_cast<size_t>(index)].text.size();
    return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
}

int32_t tc_object_text(const TitleDocument* doc, int32_t index, char* buffer, int32_t capacity) {
    if (!valid_index(doc, index) || !buffer || capacity <= 0) return -1;
    const std::string& text = doc->content.objects[static_cast<size_t>(index)].text;
    tc::copy_to_field(buffer, static_cast<size_t>(capacity), text);
    return static_cast<int32_t>(tc::utf8_cut_length(text, static_cast<size_t>(capacity) - 1));
}

// [SECTION] Undo
// Each step is a whole copy of the content; the pixel buffers are shared_ptrs, so a copy costs
// the objects and strings but never the pictures.

void tc_checkpoint(TitleDocument* doc) {
    return tc::no_unwind([&] {
        if (!doc) return;
        // What the checkpoint pushes out is kept until the next change, so that
        // tc_drop_checkpoint can give it back.
        tc::DroppedByCheckpoint& kept = doc->dropped;
        kept = tc::DroppedByCheckpoint{};
        doc->undo.push_back({doc->content, doc->made_by});
        if (doc->undo.size() > tc::kMaxUndoSteps) {
            kept.oldest = std::move(doc->undo.front());
            doc->undo.pop_front();
        }
        kept.redo = std::move(doc->redo);
        doc->redo.clear();
        kept.active = true;
    });
}

int32_t tc_drop_checkpoint(TitleDocument* doc) {
    return tc::no_unwind([&] {
        if (!doc || !doc->dropped.active) return 0;
        tc::DroppedByCheckpoint kept = std::move(doc->dropped);
        doc->dropped = tc::DroppedByCheckpoint{};
        doc->undo.pop_back();
        if (kept.oldest) doc->undo.push_front(std::move(*kept.oldest));
        doc->redo = std::move(kept.redo);
        return 1;
    });
}

namespace {

// Makes the last step of from the content; the content it replaces is returned as a step. The
// content comes back with the change that made it, so returning to the saved content is clean;
// revision still rises, as the content changed.
tc::HistoryStep step_back_to(TitleDocument& doc, std::deque<tc::HistoryStep>& from) {
    tc::HistoryStep replaced{std::move(doc.content), doc.made_by};
    doc.content = std::move(from.back().content);
    const uint64_t made_by = from.back().made_by;
    from.pop_back();
    tc::mark_changed(doc);
    doc.made_by = made_by;
    return replaced;
}

} // namespace

int32_t tc_undo(TitleDocument* doc) {
    return tc::no_unwind([&] {
        if (!doc || doc->undo.empty()) return 0;
        doc->redo.push_back(step_back_to(*doc, doc->undo));
        return 1;
    });
}

int32_t tc_redo(TitleDocument* doc) {
    return tc::no_unwind([&] {
        if (!doc || doc->redo.empty()) return 0;
        doc->undo.push_back(step_back_to(*doc, doc->redo));
        return 1;
    });
}

int32_t tc_cancel_step(TitleDocument* doc) {
    if (tc_drop_checkpoint(doc)) return 1; // nothing changed since the checkpoint
    return tc::no_unwind([&] {
        if (!doc || doc->undo.empty()) return 0;
        step_back_to(*doc, doc->undo); // the cancelled content is dropped, not kept for redo
        return 1;
    });
}

// [SECTION] Assets

int32_t tc_asset_info(const TitleDocument* doc, int32_t id, AssetInfo* out) {
    if (!doc || !out) return -1;
    const tc::ImageAsset* a = tc::find_asset(doc->content, static_cast<uint32_t>(id));
    if (!a) return -1;
    out->id = a->id;
    out->width = a->width;
    out->height = a->height;
    tc::copy_to_field(out->name, sizeof out->name, a->name);
    return 0;
}

const uint8_t* tc_asset_pixels(const TitleDocument* doc, int32_t id) {
    if (!doc) return nullptr;
    const tc::ImageAsset* a = tc::find_asset(doc->content, static_cast<uint32_t>(id));
    if (!a || !a->pixels) return nullptr;
    return a->pixels->data();
}

} // extern "C"
