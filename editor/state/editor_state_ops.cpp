// editor_state_ops.cpp — selection and the editing operations of EditorState: add, delete, copy,
// paste, duplicate, nudge, arrange, align, and deleting the selected keyframes. Each operation
// that changes the title takes exactly one checkpoint first; ids that are no longer found are
// skipped.
#include "state/editor_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "state/key_ops.h"
#include "state/layer_geometry.h"
#include "utf.h"

namespace {

using Bounds = std::array<float, 4>; // min x, min y, max x, max y, as layer_bounds gives them

ObjectId id_at(const EditorState& s, int32_t index) {
    ObjectRecord r;
    return tc_get_object(s.document, index, &r) == 0 ? r.id : 0;
}

// name + " copy", cut to the record's capacity at a character boundary.
void set_copy_name(ObjectRecord& r) {
    std::string name(r.name, strnlen(r.name, sizeof r.name));
    name += " copy";
    const size_t len = hv::utf8_cut_length(name, sizeof r.name - 1);
    std::memcpy(r.name, name.data(), len);
    r.name[len] = '\0';
}

} // namespace

// [SECTION] Selection

void select_layer(EditorState& s, ObjectId id, bool additive) {
    if (!additive) {
        s.selection.assign(1, id);
        return;
    }
    auto it = std::find(s.selection.begin(), s.selection.end(), id);
    if (it != s.selection.end())
        s.selection.erase(it);
    else
        s.selection.push_back(id);
}

void clear_selection(EditorState& s) { s.selection.clear(); }

std::vector<int32_t> selected_indexes(const EditorState& s) {
    std::vector<int32_t> out;
    for (ObjectId id : s.selection) {
        const int32_t i = tc_find_object(s.document, id);
        if (i >= 0) out.push_back(i);
    }
    return out;
}

void select_all(EditorState& s) {
    s.selection.clear();
    const int32_t n = layer_count(s);
    for (int32_t i = 0; i < n; ++i)
        if (ObjectId id = id_at(s, i)) s.selection.push_back(id);
}

bool is_selected(const EditorState& s, ObjectId id) {
    return std::find(s.selection.begin(), s.selection.end(), id) != s.selection.end();
}

void select_layer_at(EditorState& s, int32_t index) {
    if (ObjectId id = id_at(s, index)) s.selection.assign(1, id);
}

ObjectId primary_selection(const EditorState& s) {
    for (ObjectId id : s.selection)
        if (tc_find_object(s.document, id) >= 0) return id;
    return 0;
}

void prune_selection(EditorState& s) {
    std::erase_if(s.selection, [&](ObjectId id) { return tc_find_object(s.document, id) < 0; });
}

// [SECTION] Adding, deleting, copying

namespace {

// The core refuses a layer only when the title is full or out of ids; nothing else would show
// why the layer did not come.
void report_refused_layer(EditorState& s) {
    set_status(s, std::string("No layer added: ") + tc_last_error(), true);
}

} // namespace

void add_layer(EditorState& s, ObjectKind kind) {
    if (kind != TC_KIND_TEXT && kind != TC_KIND_RECT && kind != TC_KIND_ELLIPSE) return;
    if (!s.document) return;
    tc_checkpoint(s.document);
    const int32_t index = tc_add_object(s.document, static_cast<uint32_t>(kind));
    if (index < 0) {
        tc_drop_checkpoint(s.document); // cannot fail: the checkpoint was just taken
        report_refused_layer(s);
        return;
    }
    ObjectRecord r;
    if (!read_layer_at_playhead(s, index, r)) return;
    if (kind == TC_KIND_TEXT) {
        std::snprintf(r.text, sizeof r.text, "%s", "Your text here");
        commit_layer_edit(s, index, r);
        s.inspector.focus_text_box = true;
    }
    s.selection.assign(1, r.id);
}

bool layer_name_accepted(std::string_view name) { return !name.empty(); }

void delete_selection(EditorState& s) {
    if (s.selection.empty() || !s.document) return;
    tc_checkpoint(s.document);
    for (ObjectId id : s.selection) {
        const int32_t i = tc_find_object(s.document, id);
        if (i >= 0) tc_delete_object(s.document, i); // cannot fail: the index was found
    }
    s.selection.clear();
}

void copy_selection(EditorState& s) {
    s.clipboard.clear();
    const int32_t n = layer_count(s);
    for (int32_t i = 0; i < n; ++i) {
        ObjectRecord r;
        if (tc_get_object(s.document, i, &r) == 0 && is_selected(s, r.id)) s.clipboard.push_back(r);
    }
    const size_t count = s.clipboard.size();
    if (count > 0)
        set_status(s, "Copied " + std::to_string(count) + (count == 1 ? " object" : " objects"),
                   false);
}

void cut_selection(EditorState& s) {
    copy_selection(s);
    delete_selection(s);
}

void paste_layers(EditorState& s) {
    if (s.clipboard.empty() || !s.document) return;
    tc_checkpoint(s.document);
    std::vector<ObjectId> pasted;
    for (const ObjectRecord& source : s.clipboard) {
        AssetInfo asset;
        // The clipboard outlives the title it came from: a picture needs its asset here.
        if (source.kind == TC_KIND_IMAGE &&
            tc_asset_info(s.document, static_cast<int32_t>(source.asset), &asset) != 0)
            continue;
        const int32_t index = tc_add_object(s.document, static_cast<uint32_t>(source.kind));
        if (index < 0) {
            report_refused_layer(s);
            break; // the next would be refused too
        }
        ObjectRecord fresh;
        if (tc_get_object(s.document, index, &fresh) != 0) continue;
        ObjectRecord r = source;
        r.id = fresh.id;
        set_copy_name(r);
        r.x += 20;
        r.y += 20;
        KeyTrack& pos = r.keys[TC_KEY_POSITION];
        for (int32_t k = 0; k < std::min(pos.count, TC_MAX_KEYS); ++k) {
            pos.keys[k].x += 20;
            pos.keys[k].y += 20;
        }
        tc_set_object(s.document, index, &r); // cannot fail: the index was read above
        pasted.push_back(fresh.id);
    }
    if (pasted.empty()) {
        // Cannot fail (the checkpoint was just taken): no undo step, the selection stays.
        tc_drop_checkpoint(s.document);
        return;
    }
    s.selection = std::move(pasted);
}

void duplicate_selection(EditorState& s) {
    if (s.selection.empty() || !s.document) return;
    tc_checkpoint(s.document);
    std::vector<ObjectId> copies;
    for (ObjectId id : s.selection) {
        const int32_t i = tc_find_object(s.document, id);
        if (i < 0) continue;
        const int32_t copy = tc_duplicate_object(s.document, i);
        if (copy < 0) {
            report_refused_layer(s);
            break;
        }
        if (ObjectId copy_id = id_at(s, copy)) copies.push_back(copy_id);
    }
    if (copies.empty()) {
        // Cannot fail (the checkpoint was just taken): no undo step, the selection stays.
        tc_drop_checkpoint(s.document);
        return;
    }
    s.selection = std::move(copies);
}

// [SECTION] Moving and stacking

void nudge_selection(EditorState& s, float dx, float dy) {
    if (s.selection.empty() || !s.document) return;
    tc_checkpoint(s.document);
    for (int32_t i : selected_indexes(s)) {
        ObjectRecord r;
        if (!read_layer_at_playhead(s, i, r) || r.locked) continue;
        r.x += dx;
        r.y += dy;
        commit_layer_edit(s, i, r);
    }
}

void arrange_selection(EditorState& s, ArrangeMode mode) {
    if (s.selection.empty() || !s.document) return;
    tc_checkpoint(s.document);
    std::vector<int32_t> sel = selected_indexes(s);
    std::sort(sel.begin(), sel.end());
    sel.erase(std::unique(sel.begin(), sel.end()), sel.end());
    const int32_t k = static_cast<int32_t>(sel.size());
    const int32_t n = layer_count(s);
    TitleDocument* doc = s.document;
    // The moves below cannot fail: every index stays inside 0..n-1 as the block shifts.
    switch (mode) {
    case ArrangeMode::BringToFront:
        for (int32_t i = 0; i < k; ++i) tc_move_object(doc, sel[i] - i, n - 1);
        break;
    case ArrangeMode::SendToBack:
        for (int32_t i = k - 1, m = 0; i >= 0; --i, ++m) tc_move_object(doc, sel[i] + m, 0);
        break;
    case ArrangeMode::BringForward:
        // A layer directly under another selected one stays: the block keeps its order.
        for (int32_t i = k - 1; i >= 0; --i)
            if (sel[i] < n - 1 && (i == k - 1 || sel[i + 1] != sel[i] + 1))
                tc_move_object(doc, sel[i], sel[i] + 1);
        break;
    case ArrangeMode::SendBackward:
        for (int32_t i = 0; i < k; ++i)
            if (sel[i] > 0 && (i == 0 || sel[i - 1] != sel[i] - 1))
                tc_move_object(doc, sel[i], sel[i] - 1);
        break;
    }
}

void align_selection(EditorState& s, AlignMode mode) {
    if (s.selection.empty() || !s.document) return;
    const std::vector<int32_t> sel = selected_indexes(s);
    // Two or more layers align to the union of their turned boxes, one layer to the title.
    Bounds ref = kEmptyBounds;
    if (sel.size() >= 2) {
        for (int32_t i : sel) {
            ObjectRecord r;
            if (read_layer_at_playhead(s, i, r)) add_bounds(ref, layer_bounds(r));
        }
    } else {
        TitleInfo info;
        title_info(s, info);
        ref = {0, 0, static_cast<float>(info.width), static_cast<float>(info.height)};
    }
    tc_checkpoint(s.document);
    for (int32_t i : sel) {
        ObjectRecord r;
        if (!read_layer_at_playhead(s, i, r) || r.locked) continue;
        const Bounds b = layer_bounds(r);
        float dx = 0, dy = 0;
        switch (mode) {
        case AlignMode::Left: dx = ref[0] - b[0]; break;
        case AlignMode::Centre: dx = (ref[0] + ref[2]) / 2 - (b[0] + b[2]) / 2; break;
        case AlignMode::Right: dx = ref[2] - b[2]; break;
        case AlignMode::Top: dy = ref[1] - b[1]; break;
        case AlignMode::Middle: dy = (ref[1] + ref[3]) / 2 - (b[1] + b[3]) / 2; break;
        case AlignMode::Bottom: dy = ref[3] - b[3]; break;
        }
        r.x = std::round(r.x + dx);
        r.y = std::round(r.y + dy);
        commit_layer_edit(s, i, r);
    }
}

// [SECTION] Keyframes

void delete_selected_keys(EditorState& s) {
    tc_checkpoint(s.document);
    for (const KeyRef& ref : s.timeline.key_selection) {
        const int32_t index = tc_find_object(s.document, ref.layer);
        ObjectRecord r;
        if (index < 0 || ref.property < 0 || ref.property >= TC_KEY_PROPERTY_COUNT ||
            tc_get_object(s.document, index, &r) != 0)
            continue;
        KeyTrack& track = r.keys[ref.property];
        for (int32_t k = 0; k < track.count; ++k) {
            if (std::fabs(track.keys[k].time - ref.time) <= kKeyMatchDistance) {
                remove_key_at(track, k);
                break;
            }
        }
        tc_set_object(s.document, index, &r); // cannot fail: the index was read above
    }
    s.timeline.key_selection.clear();
}
