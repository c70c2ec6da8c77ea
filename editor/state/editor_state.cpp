// editor_state.cpp — the document, status line and playhead of EditorState, and the rules that
// read layers at the playhead and store edits back (keys for animated properties).
#include "state/editor_state.h"
#include "state/redraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imgui.h"
#include "imgui_internal.h"

#include "state/key_ops.h"
#include "state/transport.h"

namespace {

bool has_any_key(const ObjectRecord& r) {
    for (const KeyTrack& t : r.keys)
        if (t.count > 0) return true;
    return false;
}

// Adds or updates a key; a full track leaves it unchanged and flags the refusal for the status
// line of the next frame.
void add_key(EditorState& s, KeyTrack& track, float x, float y) {
    if (upsert_key(track, s.playhead, x, y).refused) s.key_refused = true;
}

} // namespace

EditorState::EditorState() = default;

EditorState::~EditorState() {
    // Resources owned through shared pointers (Photoshop handle, textures, logo, export list)
    // are released by their deleters when the members go.
    tc_free_title(document);
    document = nullptr;
}

// [SECTION] Document, status, playhead

void start_up(EditorState& s) {
    build_font_list(s.fonts);
    replace_document(s, tc_new_title(1920, 1080), std::string());
    set_status(s, "Ready", false);
}

namespace {

// What belonged to the replaced document, panel by panel. Anything of the old title that a
// panel keeps must be reset here: its ids, indexes and revisions mean other layers (or
// nothing) in the new one.
void reset_for_new_document(EditorState& s) {
    s.selection.clear();
    s.edit_checkpoint_id = 0;
    s.colour_checkpoint_id = 0;
    s.textures.reset();
    s.view.reset_for_new_document();
    s.canvas.reset_for_new_document();
    stop_preview(s);
    s.timeline.reset_for_new_document();
    s.inspector.reset_for_new_document();
    s.layers.reset_for_new_document();
    s.title_panel.reset_for_new_document();
    s.live.reset_for_new_document();
}

} // namespace

void replace_document(EditorState& s, TitleDocument* doc, const std::string& path) {
    if (!doc || doc == s.document) return;
    tc_free_title(s.document);
    s.document = doc;
    ++s.document_serial;
    s.path = path;
    reset_for_new_document(s);
}

bool title_info(const EditorState& s, TitleInfo& out) {
    if (tc_title_info(s.document, &out) == 0) return true;
    std::memset(&out, 0, sizeof out);
    return false;
}

bool is_dirty(const EditorState& s) {
    TitleInfo info;
    return title_info(s, info) && info.dirty != 0;
}

bool can_undo(const EditorState& s) {
    TitleInfo info;
    return title_info(s, info) && info.canUndo != 0;
}

bool can_redo(const EditorState& s) {
    TitleInfo info;
    return title_info(s, info) && info.canRedo != 0;
}

int32_t layer_count(const EditorState& s) {
    TitleInfo info;
    return title_info(s, info) ? static_cast<int32_t>(info.objectCount) : 0;
}

// An undo or redo can take away layers that are selected: the status bar would count them.
// Nothing to undo (or redo) is no failure: the title stays as it is.
void undo(EditorState& s) {
    tc_undo(s.document);
    prune_selection(s);
}

void redo(EditorState& s) {
    tc_redo(s.document);
    prune_selection(s);
}

void set_status(EditorState& s, const std::string& text, bool is_error) {
    s.status_text = text;
    s.status_is_error = is_error;
    s.status_time = ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0;
}

void report_key_refusal(EditorState& s) {
    if (!s.key_refused) return;
    s.key_refused = false;
    set_status(s, key_limit_message(), true);
}

void set_playhead(EditorState& s, float t) {
    const float fps = s.frames_per_second < 2 ? 1.0f : static_cast<float>(s.frames_per_second);
    float snapped = std::round(t * fps) / fps;
    if (!(snapped >= 0.0f)) snapped = 0.0f; // NaN too
    s.playhead = std::min(snapped, TC_MAX_ANIM_TIME);
}

// [SECTION] Reading and storing layers

bool read_layer_at_playhead(const EditorState& s, int32_t index, ObjectRecord& out) {
    if (tc_get_object(s.document, index, &out) != 0) return false;
    // Cannot fail: both records are given.
    if (has_any_key(out) || out.scale != 1.0f) tc_sample_object(&out, s.playhead, &out);
    return true;
}

void commit_layer_edit(EditorState& s, int32_t index, const ObjectRecord& e) {
    ObjectRecord stored;
    if (tc_get_object(s.document, index, &stored) != 0) return;
    ObjectRecord out = e;
    std::memcpy(out.keys, stored.keys, sizeof out.keys);
    if (!has_any_key(stored) && stored.scale == 1.0f && e.scale == 1.0f) {
        tc_set_object(s.document, index, &out); // cannot fail: the index was read above
        return;
    }
    ObjectRecord p;
    tc_sample_object(&stored, s.playhead, &p); // cannot fail: both records are given
    const bool scale_changed = std::fabs(e.scale - p.scale) > 1e-6f;

    // The displayed size is the base size times the scale: a resize of a scaled layer changes
    // the base size, a scale change keeps it.
    float w = stored.w, h = stored.h;
    if (!scale_changed) {
        const float div = std::max(p.scale, 1e-4f);
        if (std::fabs(e.w - p.w) > 1e-4f) w = std::max(e.w / div, 1.0f);
        if (std::fabs(e.h - p.h) > 1e-4f) h = std::max(e.h / div, 1.0f);
    }
    out.w = w;
    out.h = h;

    KeyTrack& scale_track = out.keys[TC_KEY_SCALE];
    out.scale = stored.scale;
    if (scale_track.count == 0) {
        if (scale_changed) out.scale = std::max(e.scale, 0.0f);
    } else if (scale_changed) {
        add_key(s, scale_track, std::max(e.scale, 0.0f), 0.0f);
    }

    // The displayed centre stays where the user put it.
    const float nx = e.x + e.w / 2 - w / 2;
    const float ny = e.y + e.h / 2 - h / 2;
    KeyTrack& pos_track = out.keys[TC_KEY_POSITION];
    if (pos_track.count == 0) {
        out.x = nx;
        out.y = ny;
    } else {
        out.x = stored.x;
        out.y = stored.y;
        const float px = p.x + p.w / 2 - stored.w / 2;
        const float py = p.y + p.h / 2 - stored.h / 2;
        if (std::fabs(nx - px) > 0.001f || std::fabs(ny - py) > 0.001f)
            add_key(s, pos_track, nx, ny);
    }

    KeyTrack& rot_track = out.keys[TC_KEY_ROTATION];
    if (rot_track.count > 0) {
        out.rotation = stored.rotation;
        if (e.rotation != p.rotation) add_key(s, rot_track, e.rotation, 0.0f);
    }

    KeyTrack& op_track = out.keys[TC_KEY_OPACITY];
    if (op_track.count > 0) {
        out.opacity = stored.opacity;
        if (e.opacity != p.opacity) add_key(s, op_track, std::clamp(e.opacity, 0.0f, 1.0f), 0.0f);
    }
    tc_set_object(s.document, index, &out); // cannot fail: the index was read above
}

void checkpoint_for_interaction(EditorState& s, bool changed, uint32_t active_id,
                                uint32_t deactivated_id) {
    // While no widget (or another one) is active, the interaction that took the last checkpoint
    // is over, even when its deactivation was reported by a later item of a composite widget.
    if (s.edit_checkpoint_id != 0 && active_id != s.edit_checkpoint_id) s.edit_checkpoint_id = 0;
    if (changed && (active_id == 0 || active_id != s.edit_checkpoint_id)) {
        // A change with no active widget (a click that starts and ends in one frame) is a step
        // of its own: there is nothing to merge it with.
        tc_checkpoint(s.document);
        s.edit_checkpoint_id = active_id;
    }
    if (deactivated_id != 0 && deactivated_id == s.edit_checkpoint_id) s.edit_checkpoint_id = 0;
}

bool cancel_widget_edit(EditorState& s, uint32_t widget_id) {
    if (widget_id == 0 || s.edit_checkpoint_id != widget_id) return false;
    s.edit_checkpoint_id = 0;
    return tc_cancel_step(s.document) == 1;
}

void checkpoint_on_edit(EditorState& s, bool changed) {
    uint32_t active = 0, deactivated = 0;
    if (ImGui::GetCurrentContext()) {
        active = ImGui::GetActiveID();
        if (ImGui::IsItemDeactivated()) deactivated = ImGui::GetItemID();
    }
    checkpoint_for_interaction(s, changed, active, deactivated);
}

// [SECTION] Frames asked of the loop (state/redraw.h)

void request_redraw(EditorState& s) { s.redraw.continuous = true; }

void request_redraw_at(EditorState& s, double time) {
    if (s.redraw.wake_at <= 0.0 || time < s.redraw.wake_at) s.redraw.wake_at = time;
}
