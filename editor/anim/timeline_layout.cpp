/*
 * Pure time and geometry arithmetic for the Timeline: section lengths in whole seconds, where each
 * section sits on screen, snapping to frames, ruler tick steps and labels, and the times that a
 * bar drag or a key drag produces. None of it reads the document or calls the UI toolkit, so the
 * panel calls these each frame with the current zoom, frame rate and snap flag. The drag helpers
 * take the values captured at the press (the starting preset, the pressed key's time), so each
 * result is an absolute position rather than a step added to the last frame.
 */
#include "anim/timeline_layout.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kMajorSpacing = 84.0f; // pixels between major ticks, at least
constexpr float kMinorSpacing = 6.0f;
constexpr float kPlayheadSnap = 8.0f; // pixels

// A rate below 2, including 0 or a negative one, counts as 1, so no division by zero follows.
int32_t rate_of(int32_t frame_rate) { return frame_rate < 2 ? 1 : frame_rate; }

} // namespace

float in_section_length(float playhead, float in_length) {
    // A playhead set inside the section (a click or a scrub on its ruler) never lengthens it:
    // the Out section would move under the pointer. Only one past its end does.
    const float section = std::max(std::ceil(in_length + 1.0f), 3.0f);
    // in_length 2.3 gives max(ceil(3.3), 3) = 4 seconds; a playhead at 5.2 past that gives
    // ceil(6.2) = 7.
    return playhead > section ? std::ceil(playhead + 1.0f) : section;
}

float out_section_length(float out_length) { return std::max(std::ceil(out_length + 1.0f), 3.0f); }

TimelineSections layout_sections(float area_left, float zoom, float in_length, float out_length) {
    TimelineSections t;
    t.zoom = zoom;
    t.in_length = in_length;
    t.out_length = out_length;
    t.in_start = area_left + kTimelineLead;
    t.out_start = t.in_end() + kTimelineGap;
    return t;
}

float timeline_content_width(const TimelineSections& t) {
    return kTimelineLead + t.zoom * (t.in_length + t.out_length) + kTimelineGap + kTimelineTrailing;
}

float frame_seconds(int32_t frame_rate) { return 1.0f / static_cast<float>(rate_of(frame_rate)); }

float snap_time(float t, int32_t frame_rate, bool snap) {
    if (snap) {
        const float rate = static_cast<float>(rate_of(frame_rate));
        t = std::round(t * rate) / rate;
    }
    return t > 0.0f ? t : 0.0f;
}

RulerSteps ruler_steps(float zoom, int32_t frame_rate) {
    const int32_t r = rate_of(frame_rate);
    // Candidates in frames, tried in order; at rate 25 and zoom 160 they lie 6.4, 12.8, 32, 64,
    // 76.8 and 160 pixels apart, so the major step is 25 frames.
    const int32_t candidates[] = {1,     2,      5,      10,    std::max(r / 2, 1), r, 2 * r,
                                  5 * r, 10 * r, 30 * r, 60 * r};
    const auto spacing = [&](int32_t frames) {
        return static_cast<float>(frames) / static_cast<float>(r) * zoom;
    };
    RulerSteps s;
    // When no candidate reaches 84 pixels, a minute of frames is the major step.
    s.major = 60 * r;
    for (int32_t c : candidates) {
        if (spacing(c) >= kMajorSpacing) {
            s.major = c;
            break;
        }
    }
    // A fifth of the major step, else a half, else 1: 25 gives a minor step of 5, which at zoom
    // 160 lies 32 pixels apart and is kept.
    s.minor = s.major % 5 == 0 ? s.major / 5 : s.major % 2 == 0 ? s.major / 2 : 1;
    if (spacing(s.minor) < kMinorSpacing) s.minor = s.major;
    return s;
}

void ruler_label(char* out, int size, int64_t frame, int32_t frame_rate) {
    const int64_t r = rate_of(frame_rate);
    // At rate 25, frame 50 reads "2s" and frame 60 reads "2s 10f".
    if (frame % r == 0)
        std::snprintf(out, static_cast<size_t>(size), "%" PRId64 "s", frame / r);
    else
        std::snprintf(out, static_cast<size_t>(size), "%" PRId64 "s %02" PRId64 "f", frame / r,
                      frame % r);
}

AnimPreset drag_bar(const AnimPreset& start, BarDrag mode, float dt, int32_t frame_rate,
                    bool snap) {
    AnimPreset p = start;
    const float frame = frame_seconds(frame_rate);
    const float end0 = start.delay + start.duration;
    switch (mode) {
    case BarDrag::Move: p.delay = snap_time(start.delay + dt, frame_rate, snap); break;
    case BarDrag::End:
        // The end follows the mouse but the bar keeps at least one frame.
        p.duration = std::max(snap_time(end0 + dt, frame_rate, snap) - start.delay, frame);
        break;
    case BarDrag::Start:
        // The start moves while the end stays put, never before 0 and never within one frame of
        // the end; a bar shorter than a frame clamps the start at 0.
        p.delay = std::clamp(snap_time(start.delay + dt, frame_rate, snap), 0.0f,
                             std::max(end0 - frame, 0.0f));
        p.duration = end0 - p.delay;
        break;
    case BarDrag::None: break;
    }
    return p;
}

KeyDragMove key_drag_move(float moved, float anchor, float earliest, float playhead, float zoom,
                          int32_t frame_rate, bool snap) {
    KeyDragMove m;
    float t = snap_time(moved + anchor, frame_rate, snap);
    // The playhead pulls the anchor only when snapping is on and it lies within 8 pixels on
    // screen.
    if (snap && std::fabs(t - playhead) * zoom <= kPlayheadSnap) {
        t = playhead;
        m.on_playhead = true;
    }
    // Delta never goes below minus the earliest key's time, so no selected key ends before 0.
    m.delta = std::max(t - anchor, -std::max(earliest, 0.0f));
    return m;
}
