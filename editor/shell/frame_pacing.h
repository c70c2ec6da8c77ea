// frame_pacing.h — when the frame loop draws its next frame. An editor at rest waits for events:
// it draws at once only while something on screen moves (a playing preview, an animated effect
// tile, a gliding Timeline zoom), for a moment after input (so that tooltips, hover states and the
// toolkit's queued input settle), and while a key or mouse button is held; otherwise it sleeps
// until an event arrives or a change falls due (a status message expires).
#pragma once

#include <functional>

#include "state/redraw.h"

struct EditorState;
struct RedrawState;

// The start of each editor frame, before input: forgets the last frame's requests, then advances
// a playing preview by the real clock and keeps frames coming while it plays.
void begin_paced_frame(EditorState& s);
// The end of each editor frame: asks for one more frame where something drawn waits on work the
// loop does between frames (font faces asked for in this frame) or on a worker (a Photoshop file
// being read), and wakes the loop for work done inside frames (a file dialog's answer, autosave).
void end_paced_frame(EditorState& s);

// Seconds the loop keeps drawing after the last input, and the longest it ever sleeps (so that
// timers of the frame loop, such as autosave, still run on an idle editor).
constexpr double kAwakeAfterInput = 1.0;
constexpr double kMaxIdleWait = 1.0;
// While a text field has focus the loop wakes this often, so its caret keeps blinking.
constexpr double kCaretWait = 0.2;
// While a file dialog program runs the loop wakes this often to take its answer.
constexpr double kDialogPollWait = 0.25;

struct PacingInput {
    double now = 0.0;           // toolkit clock, seconds
    double last_input = -1e9;   // toolkit time of the last input event
    bool input_pending = false; // the toolkit still holds queued input events
    bool input_held = false;    // a key or mouse button is down (key repeat needs frames)
    bool text_input = false;    // a text field has keyboard focus
    float display_w = 0.0f;     // the window's size in the last frame: a resize counts as input,
    float display_h = 0.0f;     // so that docked panels settle in the frames after it
    int popups = 0;             // popups open in the last frame: one closing counts as input, so
                                // that what lies under a still pointer is hovered before a click
    float other_windows = 0.0f; // the sizes of the toolkit's other OS windows (dialogs), summed:
                                // a change counts as input, so each is drawn at its new size
};

// Seconds to wait for events before the next frame; 0 draws it at once.
double frame_wait_seconds(const RedrawState& redraw, const PacingInput& in);

// Reading the toolkit's input state for the next wait (need a toolkit context):
// between the back end's NewFrame and ImGui::NewFrame, notes whether input arrived since the
// last frame;
void note_new_input(PacingInput& in);
// after ImGui::Render, notes the clock, queued and held input, text focus and a new window size.
void note_frame_end(PacingInput& in);

// One toolkit frame (`frame` runs NewFrame to Render) in which a mouse button press queued after
// a move of the pointer waits for the next frame: the toolkit then sees the pointer at its place
// before the press, as items that allow overlap (the rows of Layers) take a press only where the
// pointer already was in the frame before. Call after the back end's NewFrame.
void run_input_frame(const std::function<void()>& frame);

// The toolkit takes queued input a little per frame (about one key or character, one change of
// a mouse button), so that a fast click or key press is seen down in one frame and up in the
// next. When frames are slow, a burst of typing would then come in a frame per event. After a
// frame, this runs `frame` (one whole toolkit frame, NewFrame to Render, not drawn) through
// run_input_frame until every event queued before it is taken, so all of it is handled before
// the next drawn frame and nothing fast is lost. Returns the frames it ran.
int catch_up_queued_input(const std::function<void()>& frame);
