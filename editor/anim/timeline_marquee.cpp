// timeline_marquee.cpp — the selection rectangle dragged over the key lanes: it adds every key
// drawn inside it, whichever way it was dragged.
#include <algorithm>

#include "anim/timeline_internal.h"
#include "ui/widgets.h"

namespace {

// Normalises the press point and the mouse into top-left and bottom-right corners, so any drag
// direction gives the same rectangle.
void marquee_rect(const TimelineFrame& f, ImVec2& a, ImVec2& b) {
    const TimelineState& t = f.s.timeline;
    a = ImVec2(std::min(t.drag_start[0], f.mouse.x), std::min(t.drag_start[1], f.mouse.y));
    b = ImVec2(std::max(t.drag_start[0], f.mouse.x), std::max(t.drag_start[1], f.mouse.y));
}

} // namespace

void start_marquee(TimelineFrame& f) {
    TimelineState& t = f.s.timeline;
    const ImGuiIO& io = ImGui::GetIO();
    // A plain drag replaces the selection; with Ctrl or Shift the keys inside are added to it.
    if (!io.KeyCtrl && !io.KeyShift) t.key_selection.clear();
    t.drag = TimelineDrag::Marquee;
    t.drag_start[0] = f.mouse.x;
    t.drag_start[1] = f.mouse.y;
}

void draw_marquee(TimelineFrame& f) {
    if (f.s.timeline.drag != TimelineDrag::Marquee) return;
    ImVec2 a, b;
    marquee_rect(f, a, b);
    // Clipped to the rows right of the name column, so the rectangle never covers the names or the
    // ruler.
    f.dl->PushClipRect(ImVec2(f.area_left, f.rows_top), f.view_max, true);
    f.dl->AddRectFilled(a, b, selection_blue(0.12f));
    f.dl->AddRect(a, b, selection_blue(0.8f), 0.0f, 0, 1.0f);
    f.dl->PopClipRect();
}

void finish_marquee(TimelineFrame& f) {
    ImVec2 a, b;
    marquee_rect(f, a, b);
    // Only keys drawn this frame, recorded by draw_lane, can be caught; the rectangle's edges
    // count as inside.
    for (const KeyMarker& m : f.markers) {
        if (m.at.x < a.x || m.at.x > b.x || m.at.y < a.y || m.at.y > b.y) continue;
        // Keys already selected are not added again, so the selection holds no duplicates.
        if (!key_selected(f.s, m.layer, m.property, m.time))
            f.s.timeline.key_selection.push_back({m.layer, m.property, m.time});
    }
    f.s.timeline.drag = TimelineDrag::None;
}
