// commands.cpp — the command table (see commands.h).
//
// [SECTION] Enabled rules and actions
// [SECTION] The table
// [SECTION] Toolbar and Keyboard Shortcuts layout
// [SECTION] Lookup and text
#include "shell/commands.h"

#include "anim/quick_presets.h"
#include "state/transport.h"
#include "canvas/canvas_interaction.h"
#include "files/file_commands.h"
#include "files/library.h"
#include "files/recent_list.h"
#include "files/video_export_dialog.h"
#include "ui/icons.h"
#include "state/editor_state.h"

#include <vector>

namespace {

// [SECTION] Enabled rules and actions

bool has_selection(const EditorState& s) { return !s.selection.empty(); }
// The enabled rule for Paste, so Paste shows disabled until something has been copied or cut.
bool has_clipboard(const EditorState& s) { return !s.clipboard.empty(); }
// The enabled rule for delete_keys and clear_key_selection. When no keys are selected, Escape in
// the Timeline passes to the next row, timeline_stop_preview.
bool has_selected_keys(const EditorState& s) { return !s.timeline.key_selection.empty(); }
// The recent list as read when the File menu opened (refresh_recent); unattended runs show none.
bool has_recent(const EditorState& s) { return !s.unattended && !s.recent.empty(); }

// The Open Recent submenu's items: each entry by its file name, with the full path as tooltip.
void draw_recent_items(EditorState& s) {
    // Unattended runs draw no entries, matching has_recent, which keeps the submenu disabled then.
    if (s.unattended) return;
    // The loop reads a copy because open_recent may rewrite s.recent partway through. Looping over
    // s.recent itself could then read a list that changed mid-loop.
    const std::vector<std::string> list = s.recent; // opening one may refresh s.recent
    for (size_t i = 0; i < list.size(); ++i) {
        // The ID comes from the index, not the name, so two entries with the same file name in
        // different folders still get distinct items.
        ImGui::PushID(static_cast<int>(i));
        const bool chosen = ImGui::MenuItem(file_name_of(list[i]).c_str());
        ImGui::SetItemTooltip("%s", list[i].c_str());
        ImGui::PopID();
        // The entry is opened only after PopID has balanced the ID stack, and it is read from the
        // copy, which stays the same whatever open_recent does to s.recent.
        if (chosen) open_recent(s, list[i]);
    }
}

// One frame of the playhead, ten with Shift (a rate below 2 counts as 1).
float frame_step(const EditorState& s) {
    // At 25 fps a frame is 1/25 = 0.04 s. A rate of 0, 1 or a negative number gives a 1 s step,
    // which also avoids dividing by zero.
    return 1.0f / static_cast<float>(s.frames_per_second < 2 ? 1 : s.frames_per_second);
}

// The Timeline's playhead keys stop a running preview before they move the playhead.
void step_playhead(EditorState& s, float frames) {
    // The preview is stopped before the playhead moves, as the table promises for each Timeline
    // playhead key.
    stop_preview(s);
    // frames may be negative to step back. At 30 fps, frames = 10 moves the playhead by 10 × 1/30
    // ≈ 0.333 s.
    set_playhead(s, s.playhead + frames * frame_step(s));
}

// Quick preset I on the selected layers, or on all of them when none is selected.
template <int32_t I>
void apply_preset(EditorState& s) {
    // The stagger gap and the has-selection flag are passed through, so with an empty selection
    // the preset applies to every layer. Each instantiation is a plain function with no captures,
    // which is what the action pointer field needs.
    apply_quick_preset(s, I, s.animate.stagger_gap, !s.selection.empty());
}

// The label follows the selection, so the submenu names the same layers that apply_preset will act
// on.
const char* animate_menu_label(const EditorState& s) {
    return s.selection.empty() ? "Animate all layers" : "Animate selected layers";
}
// With two or more layers selected, the align rows align them to each other; with one, they align
// it to the canvas.
const char* align_note(const EditorState& s) {
    return s.selection.size() >= 2 ? "(aligns to selection)" : "(aligns to canvas)";
}

// Short names that keep the table rows readable; kSep is the separator flag that the rows or into
// flags.
constexpr ImGuiKeyChord kCtrl = ImGuiMod_Ctrl;
constexpr ImGuiKeyChord kShift = ImGuiMod_Shift;
constexpr uint8_t kSep = kSeparatorBefore;
using K = CommandKind;
using S = KeyScope;

// [SECTION] The table
//
// Each menu's rows in menu order. The Animation menu comes first so that its Stop Preview owns
// Escape before Edit's Deselect; the menu bar draws the menus in its own order. Rows with a null
// action are commands whose feature is not built; they show disabled.
// clang-format off
const Command kCommands[] = {
    // Animation
    {.id = "play_in", .menu = Menu::Animation, .label = "Play In", .chord = ImGuiKey_P, .icon = ICON_PLAY,
     .tool_label = "Play In", .tooltip = "Play the title coming on, from the start", .action = play_in},
    {.id = "play_out", .menu = Menu::Animation, .label = "Play Out", .chord = kShift | ImGuiKey_P, .icon = ICON_PLAY_OUT,
     .tool_label = "Play Out", .tooltip = "Play the title going off", .action = play_out},
    {.id = "stop_preview", .menu = Menu::Animation, .label = "Stop Preview", .chord = ImGuiKey_Escape,
     .scope = S::Canvas, .icon = ICON_STOP, .tool_label = "Stop", .tooltip = "Stop the preview and edit at the playhead",
     .enabled = previewing, .action = stop_preview},
    {.id = "loop_preview", .menu = Menu::Animation, .kind = K::Check, .label = "Loop (In, hold, Out)",
     .action = [](EditorState& s) { s.preview.loop = !s.preview.loop; },
     .checked = [](const EditorState& s) { return s.preview.loop; }},
    {.id = "animate", .menu = Menu::Animation, .kind = K::Submenu, .label = "Animate all layers",
     .dynamic_label = animate_menu_label, .opens = Menu::AnimatePresets, .flags = kSep},
    {.id = "preset_fade", .menu = Menu::AnimatePresets, .label = "Fade", .action = apply_preset<0>},
    {.id = "preset_slide_up", .menu = Menu::AnimatePresets, .label = "Slide up", .action = apply_preset<1>},
    {.id = "preset_slide_left", .menu = Menu::AnimatePresets, .label = "Slide from left", .action = apply_preset<2>},
    {.id = "preset_fly_left", .menu = Menu::AnimatePresets, .label = "Fly in from left", .action = apply_preset<3>},
    {.id = "preset_wipe", .menu = Menu::AnimatePresets, .label = "Wipe", .action = apply_preset<4>},
    {.id = "preset_grow", .menu = Menu::AnimatePresets, .label = "Grow", .action = apply_preset<5>},
    {.id = "preset_pop", .menu = Menu::AnimatePresets, .label = "Pop", .action = apply_preset<6>},
    {.id = "preset_typewriter", .menu = Menu::AnimatePresets, .label = "Typewriter", .action = apply_preset<7>},
    {.id = "preset_cut", .menu = Menu::AnimatePresets, .label = "Cut (no animation)", .action = apply_preset<8>},

    // File
    {.id = "new", .menu = Menu::File, .label = "New Title...", .chord = kCtrl | ImGuiKey_N, .icon = ICON_NEW,
     .tool_label = "New", .tooltip = "New title", .action = [](EditorState& s) { s.dialogs.new_title = true; }},
    {.id = "open", .menu = Menu::File, .label = "Open...", .chord = kCtrl | ImGuiKey_O, .icon = ICON_OPEN,
     .tool_label = "Open", .tooltip = "Open a title, Photoshop file or image",
     // Only a chosen title replaces this one: open_path asks about unsaved changes then.
     .action = [](EditorState& s) { choose_file(s, FileAction::Open); }},
    {.id = "open_recent", .menu = Menu::File, .kind = K::Submenu, .label = "Open Recent", .enabled = has_recent,
     .action = draw_recent_items},
    {.id = "save", .menu = Menu::File, .label = "Save", .chord = kCtrl | ImGuiKey_S, .icon = ICON_SAVE,
     .tool_label = "Save", .tooltip = "Save", .action = [](EditorState& s) { save_command(s, false); }, .flags = kSep},
    {.id = "save_as", .menu = Menu::File, .label = "Save As...", .chord = kCtrl | kShift | ImGuiKey_S,
     .action = [](EditorState& s) { save_command(s, true); }},
    {.id = "save_to_library", .menu = Menu::File, .label = "Save to Halvorn...",
     .tooltip = "Save into the folder Halvorn lists under Graphics, so the title is ready to play there",
     .action = save_to_library, .flags = kMenuTooltip},
    {.id = "psd", .menu = Menu::File, .label = "Import Photoshop (PSD/PSB)...", .chord = kCtrl | ImGuiKey_I,
     .icon = ICON_PHOTOSHOP, .tool_label = "Photoshop", .tooltip = "Import a Photoshop file layer by layer",
     .action = [](EditorState& s) { choose_file(s, FileAction::ImportPhotoshop); }, .flags = kSep},
    {.id = "import_image", .menu = Menu::File, .label = "Import Image...",
     .action = [](EditorState& s) { choose_file(s, FileAction::ImportImage); }},
    {.id = "export_png", .menu = Menu::File, .label = "Export PNG...", .chord = kCtrl | ImGuiKey_E,
     .action = [](EditorState& s) { choose_file(s, FileAction::ExportPng); }, .flags = kSep},
    {.id = "export_video", .menu = Menu::File, .label = "Export Video...",
     .tooltip = "Write the title's In, a hold and its Out as video with a transparent background (ProRes 4444, VP9), as H.264, or as PNG files",
     .action = open_video_export_dialog, .flags = kMenuTooltip},
    {.id = "export_ograf", .menu = Menu::File, .label = "Export OGraf...",
     .tooltip = "Write the title as an OGraf web graphic into a folder named after it, inside the folder you choose, for HTML playout and browser sources",
     .action = [](EditorState& s) { choose_file(s, FileAction::ExportOgraf); }, .flags = kMenuTooltip},
    {.id = "exit", .menu = Menu::File, .label = "Exit", .chord = ImGuiMod_Alt | ImGuiKey_F4, .action = request_quit,
     .flags = kSep | kWindowKey},

    // Edit
    {.id = "undo", .menu = Menu::Edit, .label = "Undo", .chord = kCtrl | ImGuiKey_Z, .icon = ICON_UNDO, .tool_label = "Undo",
     .tooltip = "Undo", .enabled = can_undo, .action = undo},
    {.id = "redo", .menu = Menu::Edit, .label = "Redo", .chord = kCtrl | ImGuiKey_Y, .alt_chord = kCtrl | kShift | ImGuiKey_Z,
     .icon = ICON_REDO, .tool_label = "Redo", .tooltip = "Redo", .enabled = can_redo, .action = redo},
    {.id = "cut", .menu = Menu::Edit, .label = "Cut", .chord = kCtrl | ImGuiKey_X, .enabled = has_selection,
     .action = cut_selection, .flags = kSep},
    {.id = "copy", .menu = Menu::Edit, .label = "Copy", .chord = kCtrl | ImGuiKey_C, .enabled = has_selection,
     .action = copy_selection},
    {.id = "paste", .menu = Menu::Edit, .label = "Paste", .chord = kCtrl | ImGuiKey_V, .enabled = has_clipboard,
     .action = paste_layers},
    {.id = "duplicate", .menu = Menu::Edit, .label = "Duplicate", .chord = kCtrl | ImGuiKey_D, .enabled = has_selection,
     .action = duplicate_selection},
    {.id = "delete", .menu = Menu::Edit, .label = "Delete", .chord = ImGuiKey_Delete, .alt_chord = ImGuiKey_Backspace,
     .scope = S::Canvas, .enabled = has_selection, .action = delete_selection},
    {.id = "select_all", .menu = Menu::Edit, .label = "Select All", .chord = kCtrl | ImGuiKey_A, .action = select_all,
     .flags = kSep},
    {.id = "deselect", .menu = Menu::Edit, .label = "Deselect", .chord = ImGuiKey_Escape, .scope = S::Canvas,
     .action = clear_selection},

    // Insert
    {.id = "text", .menu = Menu::Insert, .label = "Text", .chord = ImGuiKey_T, .icon = ICON_TEXT, .tool_label = "Text",
     .tooltip = "Add a text layer", .action = [](EditorState& s) { add_layer(s, TC_KIND_TEXT); }},
    {.id = "rect", .menu = Menu::Insert, .label = "Box", .chord = ImGuiKey_R, .icon = ICON_BOX, .tool_label = "Box",
     .tooltip = "Add a box", .action = [](EditorState& s) { add_layer(s, TC_KIND_RECT); }},
    {.id = "ell", .menu = Menu::Insert, .label = "Circle", .chord = ImGuiKey_O, .icon = ICON_CIRCLE, .tool_label = "Circle",
     .tooltip = "Add a circle or oval", .action = [](EditorState& s) { add_layer(s, TC_KIND_ELLIPSE); }},
    {.id = "img", .menu = Menu::Insert, .label = "Image...", .icon = ICON_PICTURE, .tool_label = "Image",
     .tooltip = "Add a picture (PNG, JPG ...)", .action = [](EditorState& s) { choose_file(s, FileAction::ImportImage); }},

    // Arrange
    {.id = "bring_to_front", .menu = Menu::Arrange, .label = "Bring to Front", .chord = kCtrl | kShift | ImGuiKey_RightBracket,
     .enabled = has_selection, .action = [](EditorState& s) { arrange_selection(s, ArrangeMode::BringToFront); }},
    {.id = "bring_forward", .menu = Menu::Arrange, .label = "Bring Forward", .chord = kCtrl | ImGuiKey_RightBracket,
     .enabled = has_selection, .action = [](EditorState& s) { arrange_selection(s, ArrangeMode::BringForward); }},
    {.id = "send_backward", .menu = Menu::Arrange, .label = "Send Backward", .chord = kCtrl | ImGuiKey_LeftBracket,
     .enabled = has_selection, .action = [](EditorState& s) { arrange_selection(s, ArrangeMode::SendBackward); }},
    {.id = "send_to_back", .menu = Menu::Arrange, .label = "Send to Back", .chord = kCtrl | kShift | ImGuiKey_LeftBracket,
     .enabled = has_selection, .action = [](EditorState& s) { arrange_selection(s, ArrangeMode::SendToBack); }},
    {.id = "align_left", .menu = Menu::Arrange, .label = "Align Left", .enabled = has_selection,
     .action = [](EditorState& s) { align_selection(s, AlignMode::Left); }, .flags = kSep},
    {.id = "align_centre", .menu = Menu::Arrange, .label = "Align Centre", .enabled = has_selection,
     .action = [](EditorState& s) { align_selection(s, AlignMode::Centre); }},
    {.id = "align_right", .menu = Menu::Arrange, .label = "Align Right", .enabled = has_selection,
     .action = [](EditorState& s) { align_selection(s, AlignMode::Right); }},
    {.id = "align_top", .menu = Menu::Arrange, .label = "Align Top", .enabled = has_selection,
     .action = [](EditorState& s) { align_selection(s, AlignMode::Top); }, .flags = kSep},
    {.id = "align_middle", .menu = Menu::Arrange, .label = "Align Middle", .enabled = has_selection,
     .action = [](EditorState& s) { align_selection(s, AlignMode::Middle); }},
    {.id = "align_bottom", .menu = Menu::Arrange, .label = "Align Bottom", .enabled = has_selection,
     .action = [](EditorState& s) { align_selection(s, AlignMode::Bottom); }},
    {.id = "align_note", .menu = Menu::Arrange, .kind = K::Note, .dynamic_label = align_note},

    // View
    {.id = "fit", .menu = Menu::View, .label = "Fit to Window", .chord = kCtrl | ImGuiKey_0,
     .action = [](EditorState& s) { s.view.fit_requested = true; }},
    {.id = "actual_size", .menu = Menu::View, .label = "Actual Size (100%)", .chord = kCtrl | ImGuiKey_1,
     .action = set_actual_size},
    {.id = "safe_areas", .menu = Menu::View, .kind = K::Check, .label = "Safe Areas",
     .action = [](EditorState& s) { s.view.safe_areas = !s.view.safe_areas; },
     .checked = [](const EditorState& s) { return s.view.safe_areas; }, .flags = kSep},
    {.id = "grid", .menu = Menu::View, .kind = K::Check, .label = "Grid", .action = [](EditorState& s) { s.view.grid = !s.view.grid; },
     .checked = [](const EditorState& s) { return s.view.grid; }},
    {.id = "snapping", .menu = Menu::View, .kind = K::Check, .label = "Snapping",
     .action = [](EditorState& s) { s.view.snapping = !s.view.snapping; },
     .checked = [](const EditorState& s) { return s.view.snapping; }},
    {.id = "show_off_canvas", .menu = Menu::View, .kind = K::Check, .label = "Show Off-Canvas Content",
     .action = [](EditorState& s) { s.view.show_off_canvas = !s.view.show_off_canvas; },
     .checked = [](const EditorState& s) { return s.view.show_off_canvas; }},
    {.id = "background_checkerboard", .menu = Menu::View, .kind = K::Check, .label = "Checkerboard",
     .action = [](EditorState& s) { s.view.background = CanvasBackground::Checkerboard; },
     .checked = [](const EditorState& s) { return s.view.background == CanvasBackground::Checkerboard; }},
    {.id = "background_black", .menu = Menu::View, .kind = K::Check, .label = "Black",
     .action = [](EditorState& s) { s.view.background = CanvasBackground::Black; },
     .checked = [](const EditorState& s) { return s.view.background == CanvasBackground::Black; }},
    {.id = "background_green", .menu = Menu::View, .kind = K::Check, .label = "Green",
     .action = [](EditorState& s) { s.view.background = CanvasBackground::Green; },
     .checked = [](const EditorState& s) { return s.view.background == CanvasBackground::Green; }},
    {.id = "background_custom", .menu = Menu::View, .kind = K::Check, .label = "Custom",
     .action = [](EditorState& s) { s.view.background = CanvasBackground::Custom; },
     .checked = [](const EditorState& s) { return s.view.background == CanvasBackground::Custom; }},
    {.id = "reset_layout", .menu = Menu::View, .label = "Reset Panel Layout",
     .action = [](EditorState& s) { s.shell.layout_reset_requested = true; }, .flags = kSep},

    // Help
    {.id = "keyboard_shortcuts", .menu = Menu::Help, .label = "Keyboard Shortcuts",
     .action = [](EditorState& s) { s.dialogs.shortcuts = true; }},
    {.id = "about", .menu = Menu::Help, .label = "About Halvorn Title Designer",
     .action = [](EditorState& s) { s.dialogs.about = true; }},

    // Keys only: nudging on the canvas (1 pixel, 10 with Shift)
    {.id = "nudge_left", .chord = ImGuiKey_LeftArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, -1, 0); }, .flags = kKeyRepeats},
    {.id = "nudge_right", .chord = ImGuiKey_RightArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, 1, 0); }, .flags = kKeyRepeats},
    {.id = "nudge_up", .chord = ImGuiKey_UpArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, 0, -1); }, .flags = kKeyRepeats},
    {.id = "nudge_down", .chord = ImGuiKey_DownArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, 0, 1); }, .flags = kKeyRepeats},
    {.id = "nudge_left_10", .chord = kShift | ImGuiKey_LeftArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, -10, 0); }, .flags = kKeyRepeats},
    {.id = "nudge_right_10", .chord = kShift | ImGuiKey_RightArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, 10, 0); }, .flags = kKeyRepeats},
    {.id = "nudge_up_10", .chord = kShift | ImGuiKey_UpArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, 0, -10); }, .flags = kKeyRepeats},
    {.id = "nudge_down_10", .chord = kShift | ImGuiKey_DownArrow, .scope = S::Canvas,
     .action = [](EditorState& s) { nudge_selection(s, 0, 10); }, .flags = kKeyRepeats},

    // Keys only: the Timeline's, while it has keyboard focus. Each stops a running preview first.
    {.id = "playhead_back", .chord = ImGuiKey_LeftArrow, .scope = S::Timeline,
     .action = [](EditorState& s) { step_playhead(s, -1.0f); }, .flags = kKeyRepeats},
    {.id = "playhead_forward", .chord = ImGuiKey_RightArrow, .scope = S::Timeline,
     .action = [](EditorState& s) { step_playhead(s, 1.0f); }, .flags = kKeyRepeats},
    {.id = "playhead_back_10", .chord = kShift | ImGuiKey_LeftArrow, .scope = S::Timeline,
     .action = [](EditorState& s) { step_playhead(s, -10.0f); }, .flags = kKeyRepeats},
    {.id = "playhead_forward_10", .chord = kShift | ImGuiKey_RightArrow, .scope = S::Timeline,
     .action = [](EditorState& s) { step_playhead(s, 10.0f); }, .flags = kKeyRepeats},
    {.id = "playhead_start", .chord = ImGuiKey_Home, .scope = S::Timeline,
     .action = [](EditorState& s) { stop_preview(s); set_playhead(s, 0.0f); }},
    {.id = "playhead_end", .chord = ImGuiKey_End, .scope = S::Timeline,
     .action = [](EditorState& s) { stop_preview(s); set_playhead(s, tc_animation_length(s.document, 0)); }},
    {.id = "delete_keys", .chord = ImGuiKey_Delete, .alt_chord = ImGuiKey_Backspace, .scope = S::Timeline,
     .enabled = has_selected_keys, .action = delete_selected_keys},
    // Escape in the Timeline empties the key selection first (a running preview goes on); with
    // no keys selected it stops a preview there too, as the canvas's note promises.
    {.id = "clear_key_selection", .chord = ImGuiKey_Escape, .scope = S::Timeline,
     .enabled = has_selected_keys, .action = [](EditorState& s) { s.timeline.key_selection.clear(); }},
    {.id = "timeline_stop_preview", .chord = ImGuiKey_Escape, .scope = S::Timeline,
     .enabled = previewing, .action = stop_preview},

    // Keys only: play or pause the preview from the playhead.
    {.id = "toggle_play", .chord = ImGuiKey_Space, .action = toggle_play_pause, .flags = kOnRelease},
};
// clang-format on

// [SECTION] Toolbar and Keyboard Shortcuts layout

// The preview transport closes the row: Play In, Play Out and Stop, as in the Animation menu.
// clang-format off
const char* const kToolbar[] = {"new", "open", "save", nullptr, "undo", "redo", nullptr, "text", "rect", "ell", "img", "psd",
                                nullptr, "play_in", "play_out", "stop_preview"};

// The key text in these rows is written by hand, not built by chord_text, so a chord changed in
// kCommands must also be changed here. The ids in each row only decide whether
// shortcut_help_disabled greys the row out. Rows with no ids are canvas gestures and are never
// greyed.
const ShortcutHelp kShortcutHelp[] = {
    {"Ctrl+N / Ctrl+O", "New title / Open", {"new", "open"}},
    {"T / R / O", "Add text / box / circle", {"text", "rect", "ell"}},
    {"Ctrl+I", "Import Photoshop file", {"psd"}},
    {"Ctrl+S, Ctrl+Shift+S", "Save, Save as", {"save", "save_as"}},
    {"Ctrl+E", "Export PNG", {"export_png"}},
    {"Ctrl+Z / Ctrl+Y", "Undo / Redo", {"undo", "redo"}},
    {"Ctrl+C / V / X / D", "Copy / Paste / Cut / Duplicate", {"copy", "paste", "cut", "duplicate"}},
    {"Del", "Delete selection", {"delete"}},
    {"Ctrl+A", "Select all", {"select_all"}},
    {"Esc", "Deselect", {"deselect"}},
    {"Arrows (+Shift)", "Nudge 1 px (10 px)", {"nudge_left", "nudge_right", "nudge_up", "nudge_down"},
     {"nudge_left_10", "nudge_right_10", "nudge_up_10", "nudge_down_10"}},
    {"Ctrl+] / Ctrl+[", "Forward / backward (+Shift: front / back)", {"bring_forward", "send_backward"},
     {"bring_to_front", "send_to_back"}},
    {"Mouse wheel", "Zoom at cursor"},
    {"Middle drag, Space+drag", "Pan"},
    {"Ctrl+0 / Ctrl+1", "Fit / 100%", {"fit", "actual_size"}},
    {"Shift while dragging", "Constrain axis / aspect, snap rotation 15\xC2\xB0"},
    {"Alt while dragging", "Bypass snapping / resize from centre"},
    {"Double-click text", "Edit text"},
    {"P / Shift+P", "Play In / Play Out", {"play_in", "play_out"}},
    {"Space", "Play / pause from the playhead", {"toggle_play"}},
    {"Esc (while playing)", "Stop the preview", {"stop_preview"}},
    {"Left / Right (Timeline, +Shift)", "Playhead 1 frame (10 frames)", {"playhead_back", "playhead_forward"},
     {"playhead_back_10", "playhead_forward_10"}},
    {"Home / End (Timeline)", "Playhead to the start / end of the In", {"playhead_start", "playhead_end"}},
    {"Del / Esc (Timeline)", "Delete / deselect keyframes", {"delete_keys", "clear_key_selection"}},
    {"Esc (Timeline, no keyframe selected)", "Stop the preview", {"timeline_stop_preview"}},
};
// clang-format on

// [SECTION] Lookup and text

// Key names as the menus show them; letters, digits and F-keys use the toolkit's names.
const char* key_text(ImGuiKey key) {
    // These keys get the short names the menus show. Any other key falls back to the toolkit's own
    // name.
    switch (key) {
    case ImGuiKey_Delete: return "Del";
    case ImGuiKey_Escape: return "Esc";
    case ImGuiKey_LeftBracket: return "[";
    case ImGuiKey_RightBracket: return "]";
    case ImGuiKey_LeftArrow: return "Left";
    case ImGuiKey_RightArrow: return "Right";
    case ImGuiKey_UpArrow: return "Up";
    case ImGuiKey_DownArrow: return "Down";
    // Letters, digits, F-keys and Backspace reach this line. Backspace only appears as an
    // alt_chord, which is never shown.
    default: return ImGui::GetKeyName(key);
    }
}

} // namespace

// The span covers the whole array in declaration order. That order decides which row owns a shared
// chord.
std::span<const Command> commands() { return kCommands; }

// A linear scan for an exact id match; the first matching row wins, so a duplicated id hides the
// later row. An unknown id returns null.
const Command* find_command(std::string_view id) {
    for (const Command& c : kCommands)
        if (id == c.id) return &c;
    return nullptr;
}

// A null enabled rule counts as holding. The action is not checked here, so a row that is not
// built still owns its chord and blocks the rows after it.
bool command_applies(const EditorState& s, const Command& c) { return !c.enabled || c.enabled(s); }

// A row runs only when it is built and its rule holds. Check and Submenu rows follow the same
// test.
bool command_enabled(const EditorState& s, const Command& c) {
    return c.action && command_applies(s, c);
}

// Does nothing when the command is disabled, so callers need not test command_enabled first.
void run_command(EditorState& s, const Command& c) {
    if (command_enabled(s, c)) c.action(s);
}

// A dynamic label takes precedence. Note rows such as align_note have only a dynamic label, and
// their static label stays empty.
const char* command_label(const EditorState& s, const Command& c) {
    return c.dynamic_label ? c.dynamic_label(s) : c.label;
}

// Modifiers always come out in the order Ctrl, Shift, Alt, whatever order they were or-ed in. For
// example, kCtrl | kShift | ImGuiKey_S gives "Ctrl+Shift+S", and 0 gives "".
std::string chord_text(ImGuiKeyChord chord) {
    if (chord == 0) return std::string();
    std::string out;
    if (chord & ImGuiMod_Ctrl) out += "Ctrl+";
    if (chord & ImGuiMod_Shift) out += "Shift+";
    if (chord & ImGuiMod_Alt) out += "Alt+";
    // Masking off the modifier bits leaves the bare key for key_text. For example, ImGuiMod_Alt |
    // ImGuiKey_F4 gives "Alt+" followed by the toolkit's name for F4.
    return out + key_text(static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_));
}

std::string tooltip_text(const Command& c) {
    // Falls back to the menu label when the row has no tooltip. Only the main chord is added, so
    // undo gives "Undo (Ctrl+Z)" and redo never mentions Ctrl+Shift+Z.
    std::string tip = c.tooltip ? c.tooltip : c.label;
    if (c.chord) tip += " (" + chord_text(c.chord) + ")";
    return tip;
}

// Ids in toolbar order; null entries are separators. Each id is meant to be looked up with
// find_command.
std::span<const char* const> toolbar_layout() { return kToolbar; }

// The dialog's rows in display order, gestures included.
std::span<const ShortcutHelp> shortcut_help() { return kShortcutHelp; }

// A row is disabled only when none of its listed commands is built. Only the first commands array
// is checked; shift_commands are not.
bool shortcut_help_disabled(const ShortcutHelp& row) {
    // A row that names no command is a gesture, not a command, and is never shown disabled.
    if (!row.commands[0]) return false; // a canvas gesture, not a command
    for (const char* id : row.commands) {
        // Null slots (the zero-filled tail after the listed ids) are skipped. An id with no
        // matching row counts as not built.
        const Command* c = id ? find_command(id) : nullptr;
        // One built command is enough to show the whole row enabled.
        if (c && c->action) return false;
    }
    return true;
}
