// When the frame loop draws: at once while something moves or input is fresh, otherwise it
// sleeps until the next change is due, never longer than a second.
#include "shell/frame_pacing.h"

#include "headless_imgui.h"

#include "state/transport.h"
#include "files/autosave.h"
#include "import/psd_import_dialog.h"
#include "state/editor_state.h"
#include "shell/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

TEST(FramePacing, WaitRules) {
    RedrawState moving, due, idle;
    moving.continuous = true;
    due.wake_at = 100.4;
    PacingInput rest;
    rest.now = 100.0;
    rest.last_input = 90.0;
    PacingInput fresh = rest, held = rest, queued = rest, typing = rest;
    fresh.last_input = 99.5;
    held.input_held = true;
    queued.input_pending = true;
    typing.text_input = true;
    const struct {
        const RedrawState& r;
        const PacingInput& in;
        double wait;
        const char* what;
    } cases[] = {
            {idle, rest, kMaxIdleWait, "at rest: sleep, but wake for the loop's timers"},
            {moving, rest, 0.0, "something moves"},
            {due, rest, 0.4, "a change is due"},
            {idle, fresh, 0.0, "input half a second ago"},
            {idle, held, 0.0, "a held key repeats"},
            {idle, queued, 0.0, "queued input is handled first"},
            {idle, typing, kCaretWait, "a focused text field blinks"},
    };
    for (const auto& c : cases) EXPECT_NEAR(frame_wait_seconds(c.r, c.in), c.wait, 1e-9) << c.what;
}

// build_frame asks for frames while a preview plays and for a wake-up when the status message
// is due to go; at rest it asks for nothing.
TEST(FramePacing, BuildFrameAsksForWhatMoves) {
    setenv("HALVORN_DESIGNER_DIR", (std::filesystem::temp_directory_path() / "hv_pacing").c_str(),
           1);
    HeadlessImGui ui(ImVec2(1600, 900));
    EditorState s;
    s.unattended = true;
    start_up(s);
    tc_add_object(s.document, TC_KIND_RECT); // fades in over 0.5 s
    s.status_text.clear();
    auto frame = [&] { ui.raw_frame([&] { build_frame(s); }); };
    frame();
    frame();
    EXPECT_FALSE(s.redraw.continuous);
    EXPECT_EQ(s.redraw.wake_at, 0.0);

    play_in(s);
    frame();
    EXPECT_TRUE(s.redraw.continuous);
    EXPECT_GT(s.preview.time, 0.0f) << "build_frame advances the preview clock";
    for (int i = 0; i < 60 && s.preview.playing; ++i) frame();
    EXPECT_FALSE(s.preview.playing) << "the In (0.5 s) ended within a second of frames";
    frame();
    EXPECT_FALSE(s.redraw.continuous);

    set_status(s, "Saved", false);
    frame();
    EXPECT_NEAR(s.redraw.wake_at, s.status_time + 12.0, 1e-9);

    // A file read on a worker (here one that never ends): frames keep coming until it is over.
    s.psd_import = std::make_shared<PsdImportDialog>();
    s.psd_import->load = std::make_unique<PsdLoad>();
    frame();
    EXPECT_TRUE(s.redraw.continuous);
    s.psd_import->load.reset();
    frame();
    EXPECT_FALSE(s.redraw.continuous);

    // Unsaved changes in an attended editor: the loop wakes when the next autosave falls due.
    s.unattended = false;
    s.status_text.clear();
    frame();
    tc_checkpoint(s.document);
    tc_add_object(s.document, TC_KIND_ELLIPSE);
    frame();
    const double due = autosave_wait(s, ImGui::GetTime());
    ASSERT_GE(due, 0.0);
    EXPECT_NEAR(s.redraw.wake_at, ImGui::GetTime() + std::max(due, 0.001), 0.05);
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / "hv_pacing");
}

// A dialog that closes (a file dialog program's note among them) counts as input: the frames
// after it come at once, so a click at the still pointer finds what lies under it hovered.
TEST(FramePacing, AClosingDialogKeepsFramesComing) {
    HeadlessImGui ui;
    PacingInput in;
    bool open = true;
    auto frame = [&] {
        ui.raw_frame([&] {
            if (open && !ImGui::IsPopupOpen("note")) ImGui::OpenPopup("note");
            if (ImGui::BeginPopupModal("note")) {
                if (!open) ImGui::CloseCurrentPopup();
                ImGui::EndPopup();
            }
        });
        note_frame_end(in);
    };
    for (int i = 0; i < 120; ++i) frame(); // two seconds with the dialog open and no input
    const RedrawState idle;
    EXPECT_GT(frame_wait_seconds(idle, in), 0.0);
    open = false;
    frame();
    EXPECT_EQ(frame_wait_seconds(idle, in), 0.0);
}

} // namespace
