// editor_state.h — everything the editor knows during a run, and the editing operations over it.
//
// One EditorState exists per run. Every panel, the canvas, the menus and the keyboard handler get
// the same object and change the title only through the operations declared here and the core's
// flat interface (title_core.h). Undo lives in the core; the editor takes exactly one checkpoint
// (tc_checkpoint) before each user action that changes the title.
//
// Layers are identified by id between frames; their index is looked up again (tc_find_object)
// every time, and an id that is no longer found is skipped without a message.
//
// Sections:
//   [SECTION] Per-panel state (small structs, one per panel or dialog)
//   [SECTION] EditorState
//   [SECTION] Process-wide state outside EditorState
//   [SECTION] Document, status, playhead
//   [SECTION] Reading and storing layers
//   [SECTION] Selection
//   [SECTION] Editing operations
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "title_core.h"
#include "ui/font_cache.h"
#include "live_field_rules.h"
#include "state/shell_hooks.h"

struct ImDrawList;
struct LayerGeometryCache; // editor/canvas: the canvas's layer triangles kept between frames
struct PictureImports;     // editor/files: pictures being read on a worker
struct PsdImportDialog;    // editor/import: the Photoshop import dialog's state
struct VideoExportJob;     // editor/files: a running or ended Export Video
struct TextureCache;       // editor/gl: asset id -> GPU texture; its destructor deletes them
class ReadbackTarget;      // editor/gl: an off-screen target and its read-back buffer, freed likewise

using ObjectId = int32_t;

enum class ArrangeMode : int32_t {
    BringToFront = 0,
    BringForward = 1,
    SendBackward = 2,
    SendToBack = 3
};
enum class AlignMode : int32_t { Left = 0, Centre = 1, Right = 2, Top = 3, Middle = 4, Bottom = 5 };
enum class CanvasBackground : int32_t { Checkerboard = 0, Black = 1, Green = 2, Custom = 3 };

// [SECTION] Per-panel state ----------------------------------------------------------------
//
// Each struct that holds something of the open document has reset_for_new_document, which
// replace_document calls (the list is in editor_state.cpp); what is not reset there (view
// settings, options, the clipboard) carries over from one title to the next.

// Canvas view settings (the view menu and the Title panel's "Canvas view" edit these).
struct CanvasView {
    float zoom = 0.5f;  // screen pixels per title pixel
    float pan_x = 0.0f; // screen offset of the title's top-left inside the canvas panel
    float pan_y = 0.0f;
    bool fit_requested = true; // fit the title into the panel on the next canvas frame
    bool safe_areas = true;
    bool grid = false;
    bool snapping = true;
    bool show_off_canvas = true;
    int32_t grid_spacing = 40; // title pixels
    CanvasBackground background = CanvasBackground::Checkerboard;
    float custom_background[3] = {0.1f, 0.1f, 0.12f}; // red, green, blue 0..1

    // A new title is fitted into the panel; the other view settings stay.
    void reset_for_new_document() { fit_requested = true; }
};

enum class DragMode : int32_t { None = 0, Move = 1, Resize = 2, Rotate = 3, Marquee = 4, Pan = 5 };

// Mouse interaction state of the canvas, kept between frames.
struct CanvasInteraction {
    bool auto_fit = false; // set by a fit; cleared by any zoom or pan
    float last_panel_size[2] = {0, 0};
    bool hovered = false; // mouse over the canvas (not over the empty-title card)
    float mouse_in_title[2] = {0, 0};
    DragMode drag_mode = DragMode::None;
    int32_t handle = -1;          // 0..7 resize handles, 8 rotation handle
    float drag_start[2] = {0, 0}; // title pixels (screen pixels for a pan)
    float pan_at_start[2] = {0, 0};
    float start_angle = 0.0f; // degrees
    std::vector<std::pair<ObjectId, ObjectRecord>> start_records;
    std::vector<float> vertical_guides; // title pixels, the snap lines hit this frame
    std::vector<float> horizontal_guides;
    bool drag_checkpoint_taken = false;
    bool space_panned = false;        // Space was held to pan: its release does not toggle play
    bool double_clicked_text = false; // the press was a double-click on a text layer
    bool drag_moved = false;          // the drag went past half a screen pixel since the press
    ObjectId deselect_on_release = 0; // Shift/Ctrl pressed on a selected layer: it leaves the
                                      // selection at a release without a drag

    // A drag of the old title's layers ends; the fit, hover and Space-pan state stay.
    void reset_for_new_document() {
        drag_mode = DragMode::None;
        handle = -1;
        start_records.clear();
        vertical_guides.clear();
        horizontal_guides.clear();
        drag_checkpoint_taken = false;
        double_clicked_text = false;
        drag_moved = false;
        deselect_on_release = 0;
    }
};

enum class PreviewMode : int32_t { In = 0, Out = 1, Off = 2 };
enum class LoopStage : int32_t { PlayIn = 0, Hold = 1, PlayOut = 2, RepeatPause = 3, EndPause = 4 };

// Preview transport (the playhead and frame rate themselves are EditorState fields).
struct PreviewState {
    PreviewMode mode = PreviewMode::Off;
    float time = 0.0f; // seconds on the clock of mode
    bool playing = false;
    bool loop = false;
    LoopStage loop_stage = LoopStage::PlayIn;
    float stage_timer = 0.0f;
    // A new title stops the preview (stop_preview, state/transport.h; the loop setting stays).
};

struct KeyRef {
    ObjectId layer = 0;
    int32_t property = 0; // KeyProperty
    float time = 0.0f;
};

enum class TimelineDrag : int32_t { None = 0, Keys = 1, Marquee = 2, Scrub = 3 };
enum class BarDrag : int32_t { None = 0, Move = 1, Start = 2, End = 3 };

// Timeline view state, kept for the running program only.
struct TimelineState {
    float zoom = 160.0f;       // target pixels per second, 20..1500
    float shown_zoom = 160.0f; // glides toward zoom
    bool zoom_anchor_out = false;
    float zoom_anchor_time = 0.0f;
    float pending_scroll = -1.0f;
    float scroll_x = 0.0f; // horizontal scroll of the lanes as last drawn
    bool snap_keys = true;
    std::vector<ObjectId> expanded_layers; // ordered, no duplicates
    std::vector<KeyRef> key_selection;
    float snap_guide_x = -1.0f;
    bool focused = false; // the Timeline or one of its children has keyboard focus

    // A key drag, marquee or scrub: from the press to the release of the mouse button.
    TimelineDrag drag = TimelineDrag::None;
    float drag_start[2] = {0, 0}; // mouse at the press, screen pixels
    float drag_anchor = 0.0f;     // key drags: time of the pressed key
    bool drag_moved = false;      // key drags: the mouse went past 2 pixels
    bool drag_checkpoint_taken = false;
    std::vector<KeyRef> drag_selection; // key drags: the selection at the press
    std::vector<ObjectRecord>
            drag_records; // key drags: stored records of the layers with selected keys
    KeyRef menu_key;      // the key whose context menu is open

    // One bar (In or Out preset of one layer): from the press to the release.
    BarDrag bar_drag = BarDrag::None;
    ObjectId bar_drag_layer = 0;
    bool bar_drag_out = false;
    float bar_drag_start_x = 0.0f;
    AnimPreset bar_drag_preset{}; // the stored preset at the press
    bool bar_checkpoint_taken = false;

    // Lanes, keys and drags name layers of the old title; the zoom and snapping stay.
    void reset_for_new_document() {
        expanded_layers.clear();
        key_selection.clear();
        drag = TimelineDrag::None;
        drag_selection.clear();
        drag_records.clear();
        bar_drag = BarDrag::None;
        bar_drag_layer = 0;
        drag_checkpoint_taken = false;
        bar_checkpoint_taken = false;
        snap_guide_x = -1.0f;
    }
};

// Animate tab settings.
struct AnimateState {
    float stagger_gap = 0.08f;      // seconds
    int32_t quick_preset_index = 1; // "Slide up"
};

struct InspectorState {
    int32_t tab = 0; // 0 Design, 1 Animate
    bool request_design_tab = false;
    bool request_animate_tab = false;
    bool linked_proportions = false;
    bool focus_text_box = false; // put keyboard focus in the text box on the next frame
    // The size when the W or H field became active: linked proportions keep this ratio through
    // the whole drag or typing, instead of a ratio worn down by rounding at every step.
    float linked_base_w = 0.0f;
    float linked_base_h = 0.0f;

    // The text box belonged to a layer of the old title; the tab and its requests stay.
    void reset_for_new_document() { focus_text_box = false; }
};

struct LayersPanelState {
    char filter[64] = {};
    int32_t renaming_row = -1;
    char rename_buffer[128] = {};

    // A rename in progress named a row of the old title; the filter stays.
    void reset_for_new_document() {
        renaming_row = -1;
        rename_buffer[0] = '\0';
    }
};

struct NewTitleChoice {
    int32_t size_card = 0;
    int32_t starter = 0;
    int32_t width = 1920;
    int32_t height = 1080;
};

struct TitlePanelState {
    int32_t pending_width = 0;
    int32_t pending_height = 0;
    uint64_t revision = UINT64_MAX; // title revision the pending size was taken from

    // Revisions of two titles can be equal: the pending size is taken again from the new one.
    void reset_for_new_document() { revision = UINT64_MAX; }
};

struct LiveFieldsState {
    std::vector<LiveFieldEntry>
            fields;         // stacking order from the bottom (fields/live_field_rules.h)
    uint64_t built_for = 0; // document serial the list was built for, 0 none
    uint64_t built_revision = UINT64_MAX;
    bool test_text_on = false;
    int32_t test_text_mode = 0; // 0 Long, 1 Short, 2 As designed
    std::map<ObjectId, std::string> test_texts;
    uint64_t test_text_title = 0; // document serial the test texts were made for, 0 none

    // The list is rebuilt for the new title, and its test text is switched off (the texts name
    // layers of the old one); the mode stays.
    void reset_for_new_document() {
        fields.clear();
        built_for = 0;
        built_revision = UINT64_MAX;
        test_text_on = false;
        test_texts.clear();
        test_text_title = 0;
    }
};

// Modal dialog requests and the file commands' bookkeeping.
struct DialogState {
    std::function<void()> pending_action; // waits for the Unsaved changes dialog
    bool unsaved = false;
    bool new_title = false;
    bool about = false;
    bool shortcuts = false;
    bool error = false;
    bool recover = false;
    std::string error_message;
    std::string error_details;
    bool path_prompt = false;                                   // request to open the path prompt
    std::function<void(const std::string&)> path_prompt_action; // waits for the path prompt's OK
    char path_prompt_text[1024] = {};
    bool replace_export = false;       // request to ask before replacing another title's graphic
    std::string replace_export_folder; // the folder chosen for that Export OGraf
    std::string test_press; // --test-press: the button to press in the next dialog showing it
};

struct ExternalFileDialog; // files/file_dialogs.cpp: a running dialog program; dropping it ends the
                           // program

// The desktop's file dialog programs (zenity, kdialog).
struct FileDialogState {
    bool external_allowed = false; // interactive runs (and --real-dialogs) may use them
    uint64_t owner_window = 0;     // the main window's X11 id, for dialogs that can belong to it
    std::shared_ptr<ExternalFileDialog> running; // the one dialog open now, null when none
};

struct AutosaveState {
    uint64_t autosaved_revision = 0; // 0: no autosave file
    double last_autosave_time = 0.0; // toolkit clock seconds of the last attempt
    std::string recovery_candidate;  // autosave file the recovery dialog offers, "" none
    std::string recovery_note;       // the title's own path its note names, read once, "" none
    // A recovered candidate, kept until the work is safe elsewhere: this process's own autosave
    // is written, the title is saved or replaced, or the editor ends normally. "" none.
    std::string recovered_copy;
};

struct ShellState {
    bool layout_examined = false;
    bool layout_reset_requested = false;
    // GL texture name of the toolbar logo; made once by the toolbar with a deleter that deletes
    // the texture, so dropping the state frees it. Null until made.
    std::shared_ptr<const uint32_t> logo_texture;
    int32_t logo_width = 0;
    int32_t logo_height = 0;
    bool logo_tried = false;
};

// The layer renderer's pending export list (owned; destroyed by whoever consumes it).
struct ExportState {
    std::string path;                      // last path chosen for Export PNG
    std::shared_ptr<ImDrawList> draw_list; // pending export, null when none
    int32_t width = 0;
    int32_t height = 0;
    // What the export shows: the title fully on (Held) unless the command line asked for one
    // frame of the In or Out animation (--export-png with --preview).
    int32_t phase = TC_PHASE_HELD;
    float time = 0.0f;
    // Kept from one export to the next while the size stays (a run of stills reuses it).
    std::shared_ptr<ReadbackTarget> target;
};

// File > Export Video...: the form's choices, kept between exports of a run.
struct VideoDialogState {
    bool open_request = false;
    int format = 0;         // files/video_export_dialog.h: kVideoFormats index
    float hold = 3.0f;      // seconds
    int range = 2;          // 0 the In and the hold, 1 the hold and the Out, 2 all three
    bool title_size = true; // else width x height
    int width = 1920;
    int height = 1080;
    char path[1024] = {};
    std::string error;             // why the last Export did not start, shown in the form
    bool showing_progress = false; // the dialog shows the running export
};

// What the frame loop needs to know to sleep between frames (shell/frame_pacing.h). build_frame
// clears it at its start; a part that shows something moving asks for the frames it needs.
struct RedrawState {
    bool continuous = false; // something moves on screen: draw the next frame at once
    double wake_at = 0.0;    // toolkit clock time at which a change is due (0 none)
    void begin_frame() {
        continuous = false;
        wake_at = 0.0;
    }
};

// [SECTION] EditorState ---------------------------------------------------------------------

struct EditorState {
    EditorState();
    ~EditorState(); // removes this process's autosave and frees the document and every resource
    EditorState(const EditorState&) = delete;
    EditorState& operator=(const EditorState&) = delete;

    TitleDocument* document = nullptr; // never null after start_up; owned, freed with tc_free_title
    // Tells documents apart: a new number for every document replace_document installs (0 before
    // the first). A freed document's address can be reused by the next one, so state made for a
    // document remembers this number, never the pointer.
    uint64_t document_serial = 0;
    std::string path;                    // UTF-8; empty for a title never saved
    std::vector<ObjectId> selection;     // in the order selected, no id twice
    std::vector<ObjectRecord> clipboard; // full stored copies, bottom layer first
    std::vector<std::string> recent;     // the recent list as last read (refresh_recent)

    uint32_t edit_checkpoint_id = 0;   // widget whose current edit already took a checkpoint
    uint32_t colour_checkpoint_id = 0; // colour picker whose current opening took a checkpoint
    bool key_refused = false;          // a key track was full this frame; shown next frame

    std::string status_text;
    bool status_is_error = false;
    double status_time = 0.0; // toolkit clock seconds

    float playhead = 0.0f; // seconds on the In clock, 0..600, whole frames
    int32_t frames_per_second = 30;

    bool unattended = false; // screenshot runs: no autosave, recovery or error dialogs
    bool quit = false;

    CanvasView view;
    CanvasInteraction canvas;
    PreviewState preview;
    TimelineState timeline;
    AnimateState animate;
    InspectorState inspector;
    LayersPanelState layers;
    NewTitleChoice new_title;
    TitlePanelState title_panel;
    LiveFieldsState live;
    DialogState dialogs;
    FileDialogState file_dialog;
    AutosaveState autosave;
    ShellState shell;
    ExportState png_export;
    VideoDialogState video_dialog;
    RedrawState redraw;

    FontCache fonts;
    // Created by their owners on first use; dropping them frees their resources.
    std::shared_ptr<TextureCache> textures; // emptied by replace_document
    std::shared_ptr<PsdImportDialog> psd_import;
    std::shared_ptr<LayerGeometryCache> layer_geometry;
    std::shared_ptr<PictureImports> picture_import;
    std::shared_ptr<VideoExportJob> video_export; // the last Export Video, running or ended
    ShellHooks hooks; // installed by the shell (connect_shell)
};

// [SECTION] Process-wide state outside EditorState --------------------------------------------
//
// Everything the editor knows lives in EditorState, except these, each global for a reason:
// - The toolkit's current context (Dear ImGui's GImGui): the toolkit imposes it.
// - The GL function table (gl/gl_functions.cpp, g_gl): entry points of the one GL context of
//   the process, loaded once at start-up; the GL helpers and the texture cache call through it
//   from code that has no EditorState (texture deleters, the export's read-back).
// - The interface faces (ui/widgets.cpp, g_fonts): pointers into the toolkit's font atlas,
//   set once after the fonts are loaded and read by every widget of the kit, most of which are
//   called without an EditorState.
// - The viewport window hooks (shell/viewport_windows.cpp): the toolkit's platform callbacks
//   carry no user data, so the wrapped originals, the main window and the windows held back
//   until it shows are kept beside them.
// - The splash (shell/splash.cpp, g_splash): its window and picture, shown before the editor
//   exists and redrawn from GLFW's refresh callback, which carries no data of ours.
// - In the core, behind the flat interface: the codec table and the per-thread error text.
// The editor of the run is not global: GLFW's file-drop callback finds it through the window's
// user pointer.

// [SECTION] Document, status, playhead ------------------------------------------------------

// Builds the font list, installs a new 1920 x 1080 title and sets "Ready". (The application then
// scans for recoverable autosaves: scan_for_recovery, files/autosave.h.)
void start_up(EditorState& s);
// Frees the current document and takes doc (owned from now on; null is ignored) with its path,
// under a new document serial; clears the selection and the
// texture cache and resets every panel's state of the old document (which requests a canvas fit
// and stops the preview).
void replace_document(EditorState& s, TitleDocument* doc, const std::string& path);

// TitleInfo of the open document; false (out zeroed) when it can't be read.
bool title_info(const EditorState& s, TitleInfo& out);
bool is_dirty(const EditorState& s);
bool can_undo(const EditorState& s);
bool can_redo(const EditorState& s);
int32_t layer_count(const EditorState& s);
// tc_undo / tc_redo; the selection keeps the layers that still exist.
void undo(EditorState& s);
void redo(EditorState& s);

// Sets the status line; its time is the toolkit clock, or 0 without a toolkit context.
void set_status(EditorState& s, const std::string& text, bool is_error);
// Turns a key refusal of the last frame into the error status (once), called by build_frame.
void report_key_refusal(EditorState& s);
// Rounds t to the frame grid (a rate below 2 counts as 1), clamps to 0..600 and stores it.
void set_playhead(EditorState& s, float t);

// [SECTION] Reading and storing layers -------------------------------------------------------

// The layer at index as shown at the playhead: sampled when it has any key or a scale other
// than exactly 1. False when it can't be read.
bool read_layer_at_playhead(const EditorState& s, int32_t index, ObjectRecord& out);
// Stores a record read with read_layer_at_playhead and edited: animated properties get keys at
// the playhead, the others change the base fields. Takes no checkpoint.
void commit_layer_edit(EditorState& s, int32_t index, const ObjectRecord& edited);
// Call right after a widget that edits the title, with whether it changed its value this frame,
// and before the change is stored (so the checkpoint holds the state before the interaction);
// takes one checkpoint per interaction with one widget.
void checkpoint_on_edit(EditorState& s, bool changed);
// The rule behind checkpoint_on_edit with the toolkit's ids passed in: active_id is the widget
// active now (0 for none), deactivated_id the widget whose interaction ended this frame (0 for
// none). A change with no active widget (a click that starts and ends in one frame) always takes
// its own checkpoint.
void checkpoint_for_interaction(EditorState& s, bool changed, uint32_t active_id,
                                uint32_t deactivated_id);
// An edit the user cancelled in widget_id (Esc in a text field): the step that widget's
// interaction began is taken back whole (tc_cancel_step), so the title is as before it (clean if
// it was) and nothing is left to redo. False, and nothing changes, when that widget took no
// checkpoint in its current interaction.
bool cancel_widget_edit(EditorState& s, uint32_t widget_id);

// [SECTION] Selection ---------------------------------------------------------------------------

void select_layer(EditorState& s, ObjectId id, bool additive);
void clear_selection(EditorState& s);
void select_all(EditorState& s);
bool is_selected(const EditorState& s, ObjectId id);
void select_layer_at(EditorState& s, int32_t index);
// Id of the first selected layer that still exists, 0 when none.
ObjectId primary_selection(const EditorState& s);
// Current indexes of the selected layers that still exist, in selection order.
std::vector<int32_t> selected_indexes(const EditorState& s);
// Drops the ids of layers that no longer exist (after undo or redo), keeping the order.
void prune_selection(EditorState& s);

// [SECTION] Editing operations -------------------------------------------------------------------

// kind: TC_KIND_TEXT, TC_KIND_RECT or TC_KIND_ELLIPSE.
void add_layer(EditorState& s, ObjectKind kind);
// Whether a name typed for a layer (in Layers or the Inspector) may be stored: an empty one is
// refused and the layer keeps its name, since operators find a live field by it.
bool layer_name_accepted(std::string_view name);
void delete_selection(EditorState& s);
void copy_selection(EditorState& s);
void cut_selection(EditorState& s); // copy, then delete
void paste_layers(EditorState& s);
void duplicate_selection(EditorState& s);
void nudge_selection(EditorState& s, float dx, float dy);
void arrange_selection(EditorState& s, ArrangeMode mode);
void align_selection(EditorState& s, AlignMode mode);
// Removes the Timeline's selected keyframes in one undo step, each matched by time within
// 0.0005 s; clears the key selection.
void delete_selected_keys(EditorState& s);
