#include "shell/frame_pacing.h"

#include <algorithm>

#include "state/transport.h"
#include "files/autosave.h"
#include "files/file_dialogs.h"
#include "imgui.h"
#include "import/psd_import_dialog.h"
#include "imgui_internal.h" // the toolkit's queue of input events
#include "state/editor_state.h"

void begin_paced_frame(EditorState& s) {
    s.redraw.begin_frame();
    tick_preview(s, ImGui::GetIO().DeltaTime);
    if (s.preview.playing) request_redraw(s);
}

void end_paced_frame(EditorState& s) {
    if (!s.fonts.pending.empty()) request_redraw(s);
    // A Photoshop file read on a worker: its progress line moves, and its result is taken in
    // the first frame after the read ends rather than when the next event happens to arrive.
    if (psd_dialog_loading(s)) request_redraw(s);
    // A file dialog program's answer is read inside a frame: look for it a few times a second.
    const double now = ImGui::GetTime();
    if (file_dialog_running(s)) request_redraw_at(s, now + kDialogPollWait);
    // Autosave writes inside a frame too: wake when its next copy falls due.
    if (const double due = autosave_wait(s, now); due >= 0.0)
        request_redraw_at(s, now + std::max(due, 0.001));
}

double frame_wait_seconds(const RedrawState& redraw, const PacingInput& in) {
    if (redraw.continuous || in.input_pending || in.input_held) return 0.0;
    if (in.now - in.last_input < kAwakeAfterInput) return 0.0;
    double wait = in.text_input ? kCaretWait : kMaxIdleWait;
    if (redraw.wake_at > 0.0) wait = std::min(wait, redraw.wake_at - in.now);
    return std::max(wait, 0.0);
}

void note_new_input(PacingInput& in) {
    if (GImGui && GImGui->InputEventsQueue.Size > 0) in.last_input = ImGui::GetTime();
}

void note_frame_end(PacingInput& in) {
    const ImGuiIO& io = ImGui::GetIO();
    in.now = ImGui::GetTime();
    in.input_pending = GImGui->InputEventsQueue.Size > 0; // spread over frames by the toolkit
    in.text_input = io.WantTextInput;
    if (io.DisplaySize.x != in.display_w || io.DisplaySize.y != in.display_h)
        in.last_input = in.now;
    // The toolkit hovers some items (the canvas, the rows of Layers) only from the frame after
    // the pointer reached them unblocked; after a dialog closes (a file dialog program's note
    // among them) the pointer may rest where a click follows, so frames keep coming.
    if (GImGui->OpenPopupStack.Size < in.popups) in.last_input = in.now;
    in.popups = GImGui->OpenPopupStack.Size;
    float others = 0.0f;
    for (const ImGuiViewport* vp : ImGui::GetPlatformIO().Viewports)
        if (vp != ImGui::GetMainViewport()) others += vp->Size.x + 3.0f * vp->Size.y;
    if (others != in.other_windows) in.last_input = in.now;
    in.other_windows = others;
    in.display_w = io.DisplaySize.x;
    in.display_h = io.DisplaySize.y;
    in.input_held = ImGui::IsAnyMouseDown();
    for (int k = ImGuiKey_NamedKey_BEGIN; k < ImGuiKey_NamedKey_END && !in.input_held; ++k)
        in.input_held = ImGui::IsKeyDown(static_cast<ImGuiKey>(k));
}

namespace {

// Where the queue is cut for this frame: at a press that follows a move of the pointer away from
// where the toolkit last saw it (the events before the first change of a button are those the
// toolkit takes together); the queue's size when nothing waits.
int press_after_move(const ImVector<ImGuiInputEvent>& queue, ImVec2 pointer) {
    bool moved = false;
    for (int i = 0; i < queue.Size; ++i) {
        const ImGuiInputEvent& e = queue[i];
        if (e.Type == ImGuiInputEventType_MousePos)
            moved = e.MousePos.PosX != pointer.x || e.MousePos.PosY != pointer.y;
        if (e.Type != ImGuiInputEventType_MouseButton) continue;
        return e.MouseButton.Down && moved ? i : queue.Size;
    }
    return queue.Size;
}

} // namespace

void run_input_frame(const std::function<void()>& frame) {
    ImVector<ImGuiInputEvent>& queue = GImGui->InputEventsQueue;
    const int cut = press_after_move(queue, ImGui::GetIO().MousePos);
    ImVector<ImGuiInputEvent> held;
    if (cut < queue.Size) {
        held.reserve(queue.Size - cut);
        for (int i = cut; i < queue.Size; ++i) held.push_back(queue[i]);
        queue.resize(cut);
    }
    frame();
    // What the frame left of the events before the cut came first: the held press goes after it.
    for (const ImGuiInputEvent& e : held) queue.push_back(e);
}

int catch_up_queued_input(const std::function<void()>& frame) {
    // Each frame takes at least the first queued event; a frame that takes none (input added
    // while frames run) ends the catch-up, as does the bound.
    constexpr int kMaxFrames = 2000;
    int frames = 0;
    int left = GImGui->InputEventsQueue.Size;
    while (left > 0 && frames < kMaxFrames) {
        run_input_frame(frame);
        ++frames;
        const int now = GImGui->InputEventsQueue.Size;
        if (now >= left) break;
        left = now;
    }
    return frames;
}
