// timeline_keys.cpp — selecting keys, moving them as a group, the key context menu, and the
// tooltips and cursors of the time area.
#include <algorithm>
#include <cmath>

#include "state/key_ops.h"
#include "anim/timeline_internal.h"
#include "state/transport.h"
#include "ui/widgets.h"

namespace {

// Applied per axis in update_key_drag: until x or y differs from the press by more than 2 pixels,
// a press stays a click, nothing moves and no undo checkpoint is taken.
constexpr float kDragThreshold = 2.0f; // pixels the mouse travels before keys move

// Times are compared with the kKeyMatchDistance tolerance rather than ==, because selection times
// and track times are floats recomputed separately after each move.
bool same_key(const KeyRef& a, ObjectId layer, int32_t property, float time) {
    return a.layer == layer && a.property == property &&
           std::fabs(a.time - time) < kKeyMatchDistance;
}

// Removes every entry that matches, so duplicate refs within the tolerance all go.
void remove_from_selection(EditorState& s, ObjectId layer, int32_t property, float time) {
    std::erase_if(s.timeline.key_selection,
                  [&](const KeyRef& k) { return same_key(k, layer, property, time); });
}

// Copies of the stored records of every layer that has a selected key.
std::vector<ObjectRecord> records_of_selection(const EditorState& s) {
    std::vector<ObjectRecord> out;
    for (const KeyRef& k : s.timeline.key_selection) {
        // A layer with several selected keys yields one record, since later refs to an already
        // copied layer are skipped.
        if (std::any_of(out.begin(), out.end(),
                        [&](const ObjectRecord& r) { return r.id == k.layer; }))
            continue;
        const int32_t index = tc_find_object(s.document, k.layer);
        ObjectRecord r;
        // A layer no longer in the document, or whose read fails, is left out without error.
        if (index >= 0 && tc_get_object(s.document, index, &r) == 0) out.push_back(r);
    }
    return out;
}

// Moves the selected keys of one copied record by delta (none below 0), keeping each track
// sorted by time (stably, so keys that meet keep their order).
void move_keys(ObjectRecord& r, const std::vector<KeyRef>& selection, float delta) {
    for (int32_t p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        KeyTrack& track = r.keys[p];
        // The stored count is clamped into 0..TC_MAX_KEYS, so a bad count cannot index past the
        // keys array or the moved flags.
        const int32_t n = std::clamp(track.count, 0, TC_MAX_KEYS);
        // Keys already shifted in this call are marked so that a later selection ref whose time
        // equals a moved key's new time cannot match and move it a second time.
        bool moved[TC_MAX_KEYS] = {};
        for (const KeyRef& k : selection) {
            if (k.layer != r.id || k.property != p) continue;
            for (int32_t i = 0; i < n; ++i) {
                if (moved[i] || std::fabs(track.keys[i].time - k.time) >= kKeyMatchDistance)
                    continue;
                // Clamped like the selection times in update_key_drag; e.g. a key at 0.3 with
                // delta -0.5 lands on 0.0, so both stay equal and still match.
                track.keys[i].time = std::clamp(track.keys[i].time + delta, 0.0f, TC_MAX_ANIM_TIME);
                moved[i] = true;
                // Each selection ref moves at most one key, the first unmoved one within the
                // tolerance.
                break;
            }
        }
        // Runs on every property's track; tracks with no selected key keep their order if they
        // were already sorted.
        std::stable_sort(track.keys, track.keys + n,
                         [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    }
}

// Any value other than Ease or Hold, including an unknown one, reads as Linear.
const char* interp_name(int32_t interp) {
    switch (interp) {
    case TC_INTERP_EASE: return "Ease";
    case TC_INTERP_HOLD: return "Hold";
    default: return "Linear";
    }
}

// The key's value as the tooltip shows it.
std::string key_value_text(int32_t property, const Keyframe& k) {
    // snprintf truncates to the buffer rather than overrunning it, and the text is copied into the
    // returned string before the buffer goes out of scope.
    char text[64];
    switch (property) {
    case TC_KEY_POSITION:
        std::snprintf(text, sizeof text, "%.0f, %.0f", static_cast<double>(k.x),
                      static_cast<double>(k.y));
        break;
    case TC_KEY_SCALE:
        // Scale is stored as a factor: x = 1.5 shows as "150.0 %".
        std::snprintf(text, sizeof text, "%.1f %%", static_cast<double>(k.x) * 100.0);
        break;
    case TC_KEY_ROTATION:
        // Rotation shows x with one decimal followed by the unit sign, e.g. 45 shows as 45.0.
        std::snprintf(text, sizeof text, "%.1f\xC2\xB0", static_cast<double>(k.x));
        break;
    // Opacity and any other property show x as a whole percentage: 0.5 shows as "50 %".
    default: std::snprintf(text, sizeof text, "%.0f %%", static_cast<double>(k.x) * 100.0); break;
    }
    return text;
}

// Sets the interpolation of every selected key, in one undo step.
void set_selected_interp(EditorState& s, int32_t interp) {
    // The checkpoint comes before any write, so all the records changed below undo together as one
    // step.
    tc_checkpoint(s.document);
    std::vector<ObjectRecord> records = records_of_selection(s);
    for (ObjectRecord& r : records) {
        for (const KeyRef& k : s.timeline.key_selection) {
            // The property range check keeps r.keys from being indexed out of bounds by a bad ref.
            if (k.layer != r.id || k.property < 0 || k.property >= TC_KEY_PROPERTY_COUNT) continue;
            // The selection holds times, not indices, so each key is found again by time in the
            // copied record.
            const int32_t i = find_key(r.keys[k.property], k.time);
            if (i >= 0) r.keys[k.property].keys[i].interp = interp;
        }
        // Cannot fail: the records were just read from the title.
        tc_set_object(s.document, tc_find_object(s.document, r.id), &r);
    }
}

} // namespace

// [SECTION] Selection helpers

int32_t find_key(const KeyTrack& track, float time) {
    // Returns the first key within the tolerance, or -1 when there is none or the count is zero or
    // less.
    const int32_t n = std::clamp(track.count, 0, TC_MAX_KEYS);
    for (int32_t i = 0; i < n; ++i)
        if (std::fabs(track.keys[i].time - time) < kKeyMatchDistance) return i;
    return -1;
}

// A linear scan of the selection using the same tolerance as same_key.
bool key_selected(const EditorState& s, ObjectId layer, int32_t property, float time) {
    const auto& sel = s.timeline.key_selection;
    return std::any_of(sel.begin(), sel.end(),
                       [&](const KeyRef& k) { return same_key(k, layer, property, time); });
}

const char* property_name(int32_t property) {
    // Indexed by the property number, so the order must follow the property constants; a number
    // out of range gets no name.
    static constexpr const char* kNames[] = {"Position", "Scale", "Rotation", "Opacity"};
    return property >= 0 && property < TC_KEY_PROPERTY_COUNT ? kNames[property] : "";
}

// Preview stops before the playhead moves, and the playhead is clamped into 0..TC_MAX_ANIM_TIME.
void go_to_key(EditorState& s, float time) {
    stop_preview(s);
    s.playhead = std::clamp(time, 0.0f, TC_MAX_ANIM_TIME);
}

// [SECTION] Pressing and dragging keys

void handle_key_press(TimelineFrame& f, bool double_click) {
    EditorState& s = f.s;
    const TimelineHover& h = f.hover;
    const ImGuiIO& io = ImGui::GetIO();
    const bool selected = key_selected(s, h.layer, h.property, h.time);
    // Ctrl toggles the pressed key; with no modifier an unselected key replaces the selection,
    // Shift adds it, and an already selected key leaves the selection as it is so the whole group
    // can be dragged.
    if (io.KeyCtrl) {
        if (selected)
            remove_from_selection(s, h.layer, h.property, h.time);
        else
            s.timeline.key_selection.push_back({h.layer, h.property, h.time});
    } else if (!selected) {
        if (!io.KeyShift) s.timeline.key_selection.clear();
        s.timeline.key_selection.push_back({h.layer, h.property, h.time});
    }
    // A double-click also moves the playhead to the key, and still starts a drag below.
    if (double_click) go_to_key(s, h.time);
    TimelineState& t = s.timeline;
    // The selection and layer records are copied at the press; update_key_drag rebuilds every
    // frame from these copies, so a drag back to the start restores the press state exactly.
    t.drag = TimelineDrag::Keys;
    t.drag_start[0] = f.mouse.x;
    t.drag_start[1] = f.mouse.y;
    // The anchor is the pressed key's time; the mouse moves this key and every other selected key
    // follows by the same delta.
    t.drag_anchor = h.time;
    t.drag_moved = false;
    // The undo checkpoint is deferred until the mouse passes the threshold, so a plain click
    // leaves no undo step.
    t.drag_checkpoint_taken = false;
    t.drag_selection = t.key_selection;
    t.drag_records = records_of_selection(s);
}

void update_key_drag(TimelineFrame& f) {
    EditorState& s = f.s;
    TimelineState& t = s.timeline;
    // An empty drag selection, e.g. after Ctrl removed the only key, means there is nothing to
    // move.
    if (t.drag != TimelineDrag::Keys || t.drag_selection.empty()) return;
    // The threshold only gates the start: once drag_moved is set, the keys keep following the
    // mouse even if it returns within 2 pixels of the press.
    if (!t.drag_moved && std::fabs(f.mouse.x - t.drag_start[0]) <= kDragThreshold &&
        std::fabs(f.mouse.y - t.drag_start[1]) <= kDragThreshold)
        return;
    t.drag_moved = true;
    // The earliest selected time at the press lets key_drag_move stop the group at 0: with keys at
    // 0.4 and 1.0, anchor 1.0 and the mouse asking for 0.2, delta is held at -0.4 instead of -0.8.
    float earliest = TC_MAX_ANIM_TIME;
    for (const KeyRef& k : t.drag_selection) earliest = std::min(earliest, k.time);
    // The horizontal offset is converted to seconds through zoom, which is pixels per second: 80
    // pixels at zoom 160 is 0.5 seconds.
    const KeyDragMove m =
            key_drag_move((f.mouse.x - t.drag_start[0]) / f.sec.zoom, t.drag_anchor, earliest,
                          s.playhead, f.sec.zoom, s.frames_per_second, f.snapping());
    if (m.on_playhead) t.snap_guide_x = f.sec.in_x(s.playhead);
    // One checkpoint per drag, taken on the first frame that moves, so the whole drag undoes as a
    // single step.
    if (!t.drag_checkpoint_taken) {
        tc_checkpoint(s.document);
        t.drag_checkpoint_taken = true;
    }
    for (const ObjectRecord& copy : t.drag_records) {
        const int32_t index = tc_find_object(s.document, copy.id);
        // A layer deleted during the drag is skipped rather than written back.
        if (index < 0) continue;
        ObjectRecord r = copy; // each frame starts again from the press: the drag is absolute
        move_keys(r, t.drag_selection, m.delta);
        tc_set_object(s.document, index, &r); // cannot fail: the index was found above
    }
    // The selection is rebuilt from the press copy with the same clamp as move_keys, so the refs
    // keep matching the moved keys on the next frame.
    t.key_selection = t.drag_selection;
    for (KeyRef& k : t.key_selection) k.time = std::clamp(k.time + m.delta, 0.0f, TC_MAX_ANIM_TIME);
}

// [SECTION] Context menu

void open_key_menu(TimelineFrame& f) {
    const TimelineHover& h = f.hover;
    // Right-clicking an unselected key makes it the only selection; right-clicking a selected key
    // keeps the group, so the menu acts on all of it.
    if (!key_selected(f.s, h.layer, h.property, h.time))
        f.s.timeline.key_selection.assign(1, {h.layer, h.property, h.time});
    // The clicked key is remembered for the menu's check mark and for Go to keyframe, since the
    // hover changes while the popup is open.
    f.s.timeline.menu_key = {h.layer, h.property, h.time};
    // The popup id must match the one draw_key_menu begins.
    ImGui::OpenPopup("##keyctx");
}

void draw_key_menu(EditorState& s) {
    if (!ImGui::BeginPopup("##keyctx")) return;
    const KeyRef& k = s.timeline.menu_key;
    ObjectRecord r;
    const int32_t index = tc_find_object(s.document, k.layer);
    // -1 matches none of the interpolation items, so nothing is checked when the clicked key can
    // no longer be found.
    int32_t interp = -1;
    if (index >= 0 && tc_get_object(s.document, index, &r) == 0 && k.property >= 0 &&
        k.property < TC_KEY_PROPERTY_COUNT) {
        const int32_t i = find_key(r.keys[k.property], k.time);
        if (i >= 0) interp = r.keys[k.property].keys[i].interp;
    }
    const size_t n = s.timeline.key_selection.size();
    ImGui::TextDisabled("%zu keyframe%s", n, n == 1 ? "" : "s");
    ImGui::Separator();
    // The check mark shows the clicked key's interpolation, but choosing an item sets it on every
    // selected key.
    if (ImGui::MenuItem("Linear", nullptr, interp == TC_INTERP_LINEAR))
        set_selected_interp(s, TC_INTERP_LINEAR);
    if (ImGui::MenuItem("Ease (smooth in and out)", nullptr, interp == TC_INTERP_EASE))
        set_selected_interp(s, TC_INTERP_EASE);
    if (ImGui::MenuItem("Hold (jump at the next key)", nullptr, interp == TC_INTERP_HOLD))
        set_selected_interp(s, TC_INTERP_HOLD);
    ImGui::Separator();
    if (ImGui::MenuItem("Go to keyframe")) go_to_key(s, k.time);
    // The "Del" text is only shown beside the item; the menu item itself does not bind the key.
    if (ImGui::MenuItem("Delete", "Del")) delete_selected_keys(s);
    ImGui::EndPopup();
}

// [SECTION] Tooltips and cursors

void show_hover_tooltip(TimelineFrame& f) {
    const TimelineState& t = f.s.timeline;
    // An active bar drag takes precedence over the hover, so the resize cursor stays while the
    // pointer leaves the bar mid-drag.
    const BarDrag grab = t.bar_drag != BarDrag::None        ? t.bar_drag
                         : f.hover.kind == TimelineHit::Bar ? f.hover.grab
                                                            : BarDrag::None;
    if (grab != BarDrag::None)
        ImGui::SetMouseCursor(grab == BarDrag::Move ? ImGuiMouseCursor_ResizeAll
                                                    : ImGuiMouseCursor_ResizeEW);
    // Tooltips are suppressed during any drag and when the pointer is outside the time area,
    // although the cursor above is still set.
    if (t.drag != TimelineDrag::None || t.bar_drag != BarDrag::None || !f.area_hovered) return;
    switch (f.hover.kind) {
    case TimelineHit::Bar: show_bar_tooltip(f); break;
    case TimelineHit::Key: {
        ObjectRecord r;
        // The record is read again by index so the tooltip shows the key's current time, value and
        // interpolation.
        if (tc_get_object(f.s.document, f.hover.index, &r) != 0) break;
        const int32_t i = find_key(r.keys[f.hover.property], f.hover.time);
        if (i < 0) break;
        const Keyframe& k = r.keys[f.hover.property].keys[i];
        ImGui::SetTooltip(
                "%s at %s\n%s  \xC2\xB7  %s\nDrag to move, right-click for Linear / Ease / Hold",
                property_name(f.hover.property),
                format_timecode(k.time, f.s.frames_per_second).c_str(),
                key_value_text(f.hover.property, k).c_str(), interp_name(k.interp));
        break;
    }
    case TimelineHit::Lane:
        ImGui::SetTooltip("Double-click to add a keyframe here. Drag to select keyframes.");
        break;
    case TimelineHit::None: break;
    }
}
