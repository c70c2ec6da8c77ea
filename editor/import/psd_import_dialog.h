// psd_import_dialog.h — the Photoshop import dialog: a modal that shows a Photoshop file's layer
// tree with tick boxes and a preview, lets the designer choose layers and options and adds them
// to the open title; and the dialog-less import of every layer that the command line uses.
//
// Reading a large file takes a while (the core reads it whole inside tc_open_psd), so an
// interactive open reads it on a worker thread while the window keeps drawing, and a progress
// line shows when the read takes longer than a moment. The worker only makes the handle; every
// other call on it happens on the interface thread after the read is over, so the handle is used
// by one thread at a time. Unattended runs read at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "title_core.h"

struct EditorState;

// One read of a Photoshop file on a worker thread. The worker writes handle and error, then sets
// done; the interface thread reads them only after it saw done (or joined).
struct PsdLoad {
    std::string path;
    std::thread worker;
    std::atomic<bool> done{false};
    PsdHandle* handle = nullptr; // the worker's result; null on failure
    std::string error;           // the worker's tc_last_error on failure
    double started = 0.0;        // toolkit clock seconds when the read began
    bool abandoned = false;      // cancelled from the progress line: the result is thrown away

    PsdLoad() = default;
    PsdLoad(const PsdLoad&) = delete;
    PsdLoad& operator=(const PsdLoad&) = delete;
    ~PsdLoad(); // waits for the worker and frees a handle nobody took
};

// The dialog's state, part of EditorState for the whole run. Options other than set_title_size
// keep their values from one import to the next.
struct PsdImportDialog {
    PsdHandle* handle = nullptr; // the loaded file; owned, null when none is loaded
    std::string path;
    PsdInfo info{};
    std::vector<PsdLayerInfo> layers; // index 0 is the topmost layer
    std::vector<uint8_t> ticked;      // one per layer
    int32_t preview_index = -1;       // layer in the preview; -1 the merged image
    // Preview textures made on first display, by preview index; 0 when one could not be made
    // (so it is not tried again every frame).
    std::map<int32_t, uint32_t> preview_textures;
    bool open_request = false; // open the popup on the next frame

    bool text_as_text = true;     // "Text layers as editable text"
    bool scale_to_fit = true;     // "Scale to fit %u x %u title"
    bool set_title_size = false;  // "Set title size to %u x %u": decided at every load
    bool prefix_group = false;    // "Prefix names with group"
    bool include_hidden = false;  // "Include hidden layers"
    bool animate_in_order = true; // "Animate layers in one after another"

    std::unique_ptr<PsdLoad> load; // a read in progress, null when none

    PsdImportDialog() = default;
    PsdImportDialog(const PsdImportDialog&) = delete;
    PsdImportDialog& operator=(const PsdImportDialog&) = delete;
    ~PsdImportDialog(); // frees the handle and the textures (needs the GL context still current)
};

// The editor's dialog state, made on first use.
PsdImportDialog& psd_dialog(EditorState& s);

// Loads the file into the dialog and requests the popup. Interactive runs read it on a worker
// thread (the popup opens once the read is done, see finish_psd_load); unattended runs read it
// at once. A file that cannot be read reports "Could not read the Photoshop file" in the status
// line and the error dialog, and changes nothing else. A read still running is waited for and
// thrown away first. False when an unattended run could not read the file; true otherwise.
bool open_psd_dialog(EditorState& s, const std::string& path);
// Whether a read started by open_psd_dialog is still running.
bool psd_dialog_loading(const EditorState& s);
// Takes the result of a finished read into the dialog (or reports its failure); with wait, waits
// for a running read first. Called every frame by draw_psd_import_dialog.
void finish_psd_load(EditorState& s, bool wait);

// Called once per frame by build_frame: the progress line while a file is read, then the modal
// "Import Photoshop File" while it is open, carrying out its buttons.
void draw_psd_import_dialog(EditorState& s);

// Imports every layer of the file at path without the dialog (the command line): one checkpoint,
// then tc_import_psd_layers with flags. Returns its result, or -1 when the file cannot be read.
// Failures are reported in the status line ("Could not read PSD: ...", "PSD import failed: ...").
int32_t import_psd_all_layers(EditorState& s, const std::string& path, uint32_t flags);

// [SECTION] The dialog's rules, used by the drawing and by tests

// Ticks or unticks a row; a group passes the state on to every following row deeper than it,
// up to the first row that is not.
void set_row_ticked(PsdImportDialog& d, int32_t row, bool ticked);
// Ticked layers that are not groups.
int32_t ticked_layer_count(const PsdImportDialog& d);
// The import flags of the options (PSD_IMPORT_FLATTENED not included).
uint32_t psd_import_flags(const PsdImportDialog& d);
// "1 layer", "3 layers"; a negative count reads as 0.
std::string layer_count_text(int32_t n);
// "RGB", "CMYK" ... for a PsdColorMode number; "" for 5 and 6, "?" for unknown ones.
const char* colour_mode_name(int32_t mode);

// Where a picture of pic_w x pic_h goes in a preview area: scaled by min((w - 16) / pic_w,
// (h - 16) / pic_h, 4) and centred. Zero size for an empty picture.
struct PreviewPlacement {
    float x = 0, y = 0, w = 0, h = 0;
};
PreviewPlacement place_preview(float area_x, float area_y, float area_w, float area_h,
                               int32_t pic_w, int32_t pic_h);

// The footer's buttons: "Import" with the ticked layers, the merged image, and closing without
// importing. Each closes the dialog and frees the file.
void import_ticked_layers(EditorState& s);
void import_flattened_image(EditorState& s);
void close_psd_dialog(EditorState& s);
