#include "state/transport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/editor_state.h"

namespace {

constexpr float kMaxStep = 0.1f;     // seconds a frame may advance the preview at most
constexpr float kHoldTime = 1.5f;    // the loop holds the end of the In this long
constexpr float kRepeatPause = 0.6f; // pause after the Out before the loop plays In again
constexpr float kEndPause = 0.7f;    // pause after the Out before a preview ends
constexpr float kPastEnd = 0.001f;   // shown past the Out's end so layers just gone stay hidden

float in_length(const EditorState& s) { return tc_animation_length(s.document, 0); }
float out_length(const EditorState& s) { return tc_animation_length(s.document, 1); }

void start(PreviewState& p, PreviewMode mode, LoopStage stage, float time) {
    p.mode = mode;
    p.time = time;
    p.playing = true;
    p.loop_stage = stage;
    p.stage_timer = 0.0f;
}

void tick_play_in(EditorState& s, float dt) {
    PreviewState& p = s.preview;
    const float length = in_length(s);
    p.time += dt;
    s.playhead = std::min(p.time, length); // unrounded while playing
    if (p.time < length) return;
    if (p.loop) {
        p.time = length;
        p.loop_stage = LoopStage::Hold;
        p.stage_timer = 0.0f;
    } else {
        set_playhead(s, length);
        stop_preview(s);
    }
}

void tick_play_out(EditorState& s, float dt) {
    PreviewState& p = s.preview;
    const float length = out_length(s);
    p.time += dt;
    if (p.time < length) return;
    p.time = length + kPastEnd;
    p.stage_timer = 0.0f;
    p.loop_stage = p.loop ? LoopStage::RepeatPause : LoopStage::EndPause;
}

// Waiting stages: true when the wait of limit seconds is over.
bool waited(PreviewState& p, float dt, float limit) {
    p.stage_timer += dt;
    return p.stage_timer >= limit;
}

// Whole frames of a time at a rate (below 2 counts as 1), rounded half away from zero.
long long frames_of(float seconds, int frame_rate, int& rate) {
    rate = frame_rate < 2 ? 1 : frame_rate;
    return std::llround(static_cast<double>(std::max(seconds, 0.0f)) * rate);
}

} // namespace

void play_in(EditorState& s) { start(s.preview, PreviewMode::In, LoopStage::PlayIn, 0.0f); }

void play_out(EditorState& s) { start(s.preview, PreviewMode::Out, LoopStage::PlayOut, 0.0f); }

void stop_preview(EditorState& s) {
    s.preview.mode = PreviewMode::Off;
    s.preview.time = 0.0f;
    s.preview.playing = false;
}

void toggle_play_pause(EditorState& s) {
    if (s.preview.playing && s.preview.mode == PreviewMode::In) {
        set_playhead(s, s.preview.time);
        stop_preview(s);
        return;
    }
    // A playing Out (Shift+P, or the Out of a loop) shows the pause button too: it stops there,
    // leaving the playhead where the editing was.
    if (s.preview.playing) {
        stop_preview(s);
        return;
    }
    const float from = s.playhead >= in_length(s) - 0.001f ? 0.0f : s.playhead;
    start(s.preview, PreviewMode::In, LoopStage::PlayIn, from);
}

bool previewing(const EditorState& s) { return s.preview.mode != PreviewMode::Off; }

void tick_preview(EditorState& s, float dt) {
    PreviewState& p = s.preview;
    if (!p.playing || !s.document) return;
    dt = std::clamp(dt, 0.0f, kMaxStep);
    switch (p.loop_stage) {
    case LoopStage::PlayIn: tick_play_in(s, dt); break;
    case LoopStage::Hold:
        if (waited(p, dt, kHoldTime)) start(p, PreviewMode::Out, LoopStage::PlayOut, 0.0f);
        break;
    case LoopStage::PlayOut: tick_play_out(s, dt); break;
    case LoopStage::RepeatPause:
        if (waited(p, dt, kRepeatPause)) start(p, PreviewMode::In, LoopStage::PlayIn, 0.0f);
        break;
    case LoopStage::EndPause:
        if (waited(p, dt, kEndPause)) stop_preview(s);
        break;
    }
}

std::string format_timecode(float seconds, int frame_rate) {
    int rate = 1;
    const long long n = frames_of(seconds, frame_rate, rate);
    const long long s = n / rate;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", s / 3600, (s / 60) % 60, s % 60,
                  n % rate);
    return text;
}

std::string format_short_timecode(float seconds, int frame_rate) {
    int rate = 1;
    const long long n = frames_of(seconds, frame_rate, rate);
    const long long s = n / rate;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 60, s % 60, n % rate);
    return text;
}
