// psd_import.cpp — the Photoshop import dialog's state and rules: reading the file (on a worker
// thread in interactive runs), ticking rows, the import flags, the three footer actions and the
// dialog-less import of the command line. The drawing is in psd_import_dialog.cpp.
#include "import/psd_import_dialog.h"

#include "files/file_commands.h"
#include "gl/gl_helpers.h"
#include "state/editor_state.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// ImGui::GetTime needs a current context; without one, for example in a run without the interface,
// the time is 0.
double clock_now() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

void delete_preview_textures(PsdImportDialog& d) {
    for (const auto& [index, texture] : d.preview_textures)
        if (texture) delete_texture(texture);
    d.preview_textures.clear();
}

// Frees the file and its textures; the options stay.
void release_file(PsdImportDialog& d) {
    // The textures are deleted before the handle is freed, and the layer lists are cleared with
    // it.
    delete_preview_textures(d);
    tc_free_psd(d.handle);
    d.handle = nullptr;
    d.layers.clear();
    d.ticked.clear();
    d.info = PsdInfo{};
    d.preview_index = -1;
}

void report_unreadable(EditorState& s, const std::string& path, const std::string& error) {
    set_status(s, "Could not read the Photoshop file", true);
    show_error(s, "Could not read the Photoshop file", file_name_of(path) + ": " + error);
}

// Takes an open handle into the dialog: one record per layer, rows ticked as they show, the
// merged image in the preview, and the title-size option on for a title without layers.
void take_file(EditorState& s, PsdHandle* handle, const std::string& path) {
    PsdImportDialog& d = psd_dialog(s);
    release_file(d);
    d.handle = handle;
    d.path = path;
    tc_psd_info(handle, &d.info); // cannot fail: the handle is open
    // A negative count from the core is treated as no layers.
    const int32_t count = std::max(d.info.layerCount, 0);
    d.layers.assign(static_cast<size_t>(count), PsdLayerInfo{});
    d.ticked.assign(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        tc_psd_layer_info(handle, i, &d.layers[size_t(i)]); // cannot fail: i < layerCount
        // Rows start ticked when the layer is effectively visible.
        d.ticked[size_t(i)] = d.layers[size_t(i)].effectiveVisible ? 1 : 0;
    }
    d.preview_index = -1;
    d.set_title_size = layer_count(s) == 0;
    d.open_request = true;
}

void read_on_worker(PsdLoad* load) {
    load->handle = tc_open_psd(load->path.c_str());
    if (!load->handle) load->error = tc_last_error(); // the error text is per thread: read it here
    // This release pairs with the acquire load in finish_psd_load, so the handle and error written
    // above are seen there once done reads true.
    load->done.store(true, std::memory_order_release);
}

// The new objects k = first, first + 1 ... (bottom first) become the selection; animated in
// order, each starts 0.08 s after the one below it.
void select_imported(EditorState& s, int32_t first, int32_t added, bool animate) {
    clear_selection(s);
    for (int32_t k = first; k < first + added; ++k) {
        ObjectRecord r;
        // A layer that cannot be read at the playhead is left out of the selection.
        if (!read_layer_at_playhead(s, k, r)) continue;
        select_layer(s, r.id, true);
        if (!animate) continue;
        // The delay is rounded to hundredths of a second: the eighth layer, k - first = 7, gets
        // 0.56.
        r.in.delay = std::round(static_cast<float>(k - first) * 0.08f * 100.0f) / 100.0f;
        commit_layer_edit(s, k, r);
    }
}

void report_import_failure(EditorState& s, const std::string& error) {
    set_status(s, "Photoshop import failed", true);
    show_error(s, "Photoshop import failed", error);
}

} // namespace

PsdLoad::~PsdLoad() {
    // The worker writes handle, so it is joined before the handle is freed.
    if (worker.joinable()) worker.join();
    tc_free_psd(handle);
}

PsdImportDialog::~PsdImportDialog() {
    // load is reset first, so a running read is waited for before the file is released.
    load.reset();
    release_file(*this);
}

PsdImportDialog& psd_dialog(EditorState& s) {
    // The dialog state is made on first use and then shared.
    if (!s.psd_import) s.psd_import = std::make_shared<PsdImportDialog>();
    return *s.psd_import;
}

bool open_psd_dialog(EditorState& s, const std::string& path) {
    PsdImportDialog& d = psd_dialog(s);
    d.load.reset(); // a read still running is waited for; its file is not wanted any more
    // In unattended runs the file is read at once on this thread, and errors are reported straight
    // away.
    if (s.unattended) {
        PsdHandle* handle = tc_open_psd(path.c_str());
        if (!handle) {
            report_unreadable(s, path, tc_last_error());
            return false;
        }
        take_file(s, handle, path);
        return true;
    }
    d.load = std::make_unique<PsdLoad>();
    d.load->path = path;
    d.load->started = clock_now();
    // The worker gets a raw pointer; it stays valid because d.load owns the PsdLoad and its
    // destructor joins the thread.
    d.load->worker = std::thread(read_on_worker, d.load.get());
    return true;
}

bool psd_dialog_loading(const EditorState& s) { return s.psd_import && s.psd_import->load; }

void finish_psd_load(EditorState& s, bool wait) {
    if (!psd_dialog_loading(s)) return;
    std::unique_ptr<PsdLoad>& load = s.psd_import->load;
    // Without wait this only polls, so it can be called every frame.
    if (!wait && !load->done.load(std::memory_order_acquire)) return;
    load->worker.join();
    // Moving the load out ends the loading state, and done frees whatever is left when this
    // returns.
    std::unique_ptr<PsdLoad> done = std::move(load);
    if (done->abandoned) return; // its destructor frees the handle
    if (!done->handle) {
        report_unreadable(s, done->path, done->error);
        return;
    }
    PsdHandle* handle = done->handle;
    // The handle's ownership passes to the dialog, so done's destructor does not free it.
    done->handle = nullptr;
    take_file(s, handle, done->path);
}

// [SECTION] Rules

void set_row_ticked(PsdImportDialog& d, int32_t row, bool ticked) {
    const int32_t count = static_cast<int32_t>(d.ticked.size());
    if (row < 0 || row >= count || size_t(row) >= d.layers.size()) return;
    d.ticked[size_t(row)] = ticked ? 1 : 0;
    if (!d.layers[size_t(row)].isGroup) return;
    const int32_t depth = d.layers[size_t(row)].depth;
    // A group's children follow it with a greater depth. For a group of depth 0 at row 2, rows 3
    // and 4 of depth 1 and row 5 of depth 0, rows 2 to 4 get the group's tick.
    for (int32_t i = row + 1; i < count && d.layers[size_t(i)].depth > depth; ++i)
        d.ticked[size_t(i)] = ticked ? 1 : 0;
}

int32_t ticked_layer_count(const PsdImportDialog& d) {
    int32_t n = 0;
    for (size_t i = 0; i < d.ticked.size() && i < d.layers.size(); ++i)
        if (d.ticked[i] && !d.layers[i].isGroup) ++n;
    return n;
}

uint32_t psd_import_flags(const PsdImportDialog& d) {
    // Setting the title size wins over scale to fit; at most one of the two flags is set.
    uint32_t flags = d.set_title_size ? PSD_IMPORT_SET_SIZE : d.scale_to_fit ? PSD_IMPORT_FIT : 0u;
    if (d.include_hidden) flags |= PSD_IMPORT_HIDDEN;
    if (d.prefix_group) flags |= PSD_IMPORT_GROUP_PREFIX;
    if (d.text_as_text) flags |= PSD_IMPORT_TEXT;
    return flags;
}

std::string layer_count_text(int32_t n) {
    if (n < 0) n = 0;
    return std::to_string(n) + (n == 1 ? " layer" : " layers");
}

const char* colour_mode_name(int32_t mode) {
    switch (mode) {
    case 0: return "Bitmap";
    case 1: return "Gray";
    case 2: return "Indexed";
    case 3: return "RGB";
    case 4: return "CMYK";
    case 5:
    case 6: return "";
    case 7: return "Multichannel";
    case 8: return "Duotone";
    case 9: return "Lab";
    default: return "?";
    }
}

PreviewPlacement place_preview(float area_x, float area_y, float area_w, float area_h,
                               int32_t pic_w, int32_t pic_h) {
    PreviewPlacement p;
    if (pic_w <= 0 || pic_h <= 0) return p;
    // This leaves 8 pixels of margin on each side and never enlarges more than 4 times. For
    // example, area 400 x 300 and picture 100 x 50 give a scale of 3.84 (not 5.68), so the picture
    // is 384 x 192, placed 8 pixels in and 54 pixels down.
    float scale = std::min((area_w - 16.0f) / float(pic_w), (area_h - 16.0f) / float(pic_h));
    scale = std::max(std::min(scale, 4.0f), 0.0f);
    p.w = float(pic_w) * scale;
    p.h = float(pic_h) * scale;
    p.x = area_x + (area_w - p.w) * 0.5f;
    p.y = area_y + (area_h - p.h) * 0.5f;
    return p;
}

// [SECTION] Actions

void close_psd_dialog(EditorState& s) {
    // Only the file is released; the options stay for the next import.
    if (s.psd_import) release_file(*s.psd_import);
}

void import_ticked_layers(EditorState& s) {
    PsdImportDialog& d = psd_dialog(s);
    if (!d.handle || !s.document) return;
    std::vector<int32_t> indexes; // groups too: the core skips them
    for (size_t i = 0; i < d.ticked.size(); ++i)
        if (d.ticked[i]) indexes.push_back(static_cast<int32_t>(i));
    // The checkpoint lets undo take back a failed import.
    tc_checkpoint(s.document);
    // The new layers are taken to start at this index, which select_imported uses.
    const int32_t before = layer_count(s);
    const int32_t added =
            tc_import_psd_layers(s.document, d.handle, indexes.data(),
                                 static_cast<int32_t>(indexes.size()), psd_import_flags(d));
    if (added < 0) {
        // The error text is copied before undo calls into the core again.
        const std::string error = tc_last_error();
        undo(s);
        report_import_failure(s, error);
    } else {
        select_imported(s, before, added, d.animate_in_order);
        set_status(s, "Imported " + layer_count_text(added) + " from " + file_name_of(d.path),
                   false);
        s.view.fit_requested = true;
    }
    // The dialog closes whether the import worked or not.
    close_psd_dialog(s);
}

void import_flattened_image(EditorState& s) {
    PsdImportDialog& d = psd_dialog(s);
    if (!d.handle || !s.document) return;
    tc_checkpoint(s.document);
    // A null list with the flattened flag imports the merged image.
    if (tc_import_psd_layers(s.document, d.handle, nullptr, 0,
                             psd_import_flags(d) | PSD_IMPORT_FLATTENED) < 0) {
        const std::string error = tc_last_error();
        undo(s);
        report_import_failure(s, error);
    } else {
        set_status(s, "Imported flattened image", false);
        s.view.fit_requested = true;
    }
    close_psd_dialog(s);
}

// Imports every layer without the dialog; groups are listed too. It returns the count added, or -1
// when the file cannot be read. A failed import is reported but not undone.
int32_t import_psd_all_layers(EditorState& s, const std::string& path, uint32_t flags) {
    PsdHandle* handle = tc_open_psd(path.c_str());
    if (!handle) {
        set_status(s, std::string("Could not read PSD: ") + tc_last_error(), true);
        return -1;
    }
    PsdInfo info{};
    tc_psd_info(handle, &info); // cannot fail: the handle is open
    std::vector<int32_t> indexes(static_cast<size_t>(std::max(info.layerCount, 0)));
    for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = static_cast<int32_t>(i);
    tc_checkpoint(s.document);
    const int32_t added = tc_import_psd_layers(s.document, handle, indexes.data(),
                                               static_cast<int32_t>(indexes.size()), flags);
    if (added < 0) set_status(s, std::string("PSD import failed: ") + tc_last_error(), true);
    // The handle is freed whether or not the import worked.
    tc_free_psd(handle);
    s.view.fit_requested = true;
    return added;
}
