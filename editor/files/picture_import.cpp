// picture_import.cpp — large pictures read, decoded and reduced on a worker.
#include "files/picture_import.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "files/file_commands.h"
#include "gl/gl_helpers.h"
#include "gl/texture_cache.h"
#include "imgui.h"
#include "picture_header.h"
#include "state/editor_state.h"
#include "state/redraw.h"

namespace {

// One picture on its way in. The worker alone writes the fields below `done` until it sets it;
// the frame reads them only after.
struct PictureJob {
    std::string path;
    uint32_t title_w = 0, title_h = 0; // the title it is shown in, at the canvas's zoom
    float zoom = 1.0f;
    int max_side = 0;                  // the graphics card's limit, read on the frame's thread
    std::atomic<int> rows_reduced{-1}; // -1 while reading and decoding
    std::atomic<int> rows{0};
    std::atomic<bool> done{false};

    PictureHandle* picture = nullptr;
    std::string error;
    int level = 0; // the canvas copy: the picture reduced by 2^level a side, empty when none
    int reduced_w = 0, reduced_h = 0;
    std::vector<uint8_t> reduced;

    std::thread worker;
    ~PictureJob() {
        if (worker.joinable()) worker.join();
        tc_free_picture(picture);
    }
};

// The reduction of rows [y0, y0 + n) of the picture, appended band after band so that progress
// can be told: bands of whole squares of 2^level rows reduce exactly as the whole picture does.
void reduce_in_bands(PictureJob& job, const uint8_t* px, int w, int h) {
    const int side = 1 << job.level;
    const int band = side * std::max(1, 256 / side);
    const int64_t out_w = (int64_t(w) + side - 1) / side, out_h = (int64_t(h) + side - 1) / side;
    job.rows = h;
    job.rows_reduced = 0;
    try {
        job.reduced.reserve(static_cast<size_t>(out_w * out_h * 4));
    } catch (const std::bad_alloc&) {
        return; // the texture is then made when the canvas first draws the picture
    }
    for (int y = 0; y < h; y += band) {
        const int n = std::min(band, h - y);
        const std::vector<uint8_t> part = reduce_rgba(
                px + static_cast<size_t>(y) * static_cast<size_t>(w) * 4, w, n, job.level);
        if (part.empty()) {
            job.reduced.clear();
            return;
        }
        job.reduced.insert(job.reduced.end(), part.begin(), part.end());
        job.rows_reduced = y + n;
    }
    job.reduced_w = static_cast<int>(out_w);
    job.reduced_h = static_cast<int>(out_h);
}

void work(PictureJob& job) {
    job.picture = tc_read_picture(job.path.c_str());
    if (!job.picture) {
        job.error = tc_last_error();
        job.done = true;
        return;
    }
    uint32_t w = 0, h = 0;
    const uint8_t* px = tc_picture_pixels(job.picture, &w, &h);
    // The box the picture gets: shrunk to fit the title, never enlarged (tc_add_picture).
    const double fit = std::min({double(job.title_w) / w, double(job.title_h) / h, 1.0});
    const double shown_w = std::max(1.0, std::round(fit * w)) * job.zoom;
    const double shown_h = std::max(1.0, std::round(fit * h)) * job.zoom;
    job.level = reduction_level(static_cast<int>(w), static_cast<int>(h), shown_w, shown_h,
                                job.max_side);
    if (job.level > 0) reduce_in_bands(job, px, static_cast<int>(w), static_cast<int>(h));
    job.done = true;
}

void start_job(EditorState& s, std::unique_ptr<PictureJob>& slot, const std::string& path) {
    slot = std::make_unique<PictureJob>();
    PictureJob& job = *slot;
    job.path = path;
    TitleInfo info{};
    title_info(s, info);
    job.title_w = info.width, job.title_h = info.height;
    job.zoom = s.view.zoom > 0.0f ? s.view.zoom : 1.0f;
    job.max_side = max_texture_side();
    job.worker = std::thread([&job] { work(job); });
}

double toolkit_time() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

} // namespace

struct PictureImports {
    std::unique_ptr<PictureJob> running;
    std::deque<std::string> waiting;
};

bool picture_is_large(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> head(256 * 1024); // a JPEG's size may follow its metadata
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    const hv::PictureHeader header =
            hv::read_picture_header(head.data(), static_cast<uint64_t>(in.gcount()));
    return uint64_t(header.width) * header.height > kBackgroundPicturePixels;
}

int32_t add_read_picture(EditorState& s, const std::string& path, PictureHandle* picture,
                         const std::string& read_error) {
    std::string why = read_error;
    int32_t index = -1;
    if (picture) {
        tc_checkpoint(s.document);
        index = tc_add_picture(s.document, picture);
        if (index < 0) {
            why = tc_last_error();
            tc_drop_checkpoint(s.document); // nothing changed since it was taken
        }
    }
    if (index < 0) {
        set_status(s, "Could not import the picture", true);
        show_error(s, "Could not import the picture", file_name_of(path) + ": " + why);
        return -1;
    }
    select_layer_at(s, index);
    set_status(s, "Imported " + file_name_of(path), false);
    return index;
}

void start_picture_import(EditorState& s, const std::string& path) {
    if (!s.picture_import) s.picture_import = std::make_shared<PictureImports>();
    s.picture_import->waiting.push_back(path);
    poll_picture_import(s);
}

bool picture_import_running(const EditorState& s) {
    return s.picture_import && (s.picture_import->running || !s.picture_import->waiting.empty());
}

namespace {

void finish_job(EditorState& s, PictureJob& job) {
    job.worker.join();
    const int32_t index = add_read_picture(s, job.path, job.picture, job.error);
    if (index < 0 || job.reduced.empty()) return;
    auto rec = std::make_unique<ObjectRecord>();
    if (tc_get_object(s.document, index, rec.get()) != 0) return;
    if (!s.textures) s.textures = std::make_shared<TextureCache>();
    adopt_asset_texture(*s.textures, rec->asset, job.level, job.reduced.data(), job.reduced_w,
                        job.reduced_h);
}

} // namespace

void poll_picture_import(EditorState& s) {
    if (!s.picture_import || !s.document) return;
    PictureImports& q = *s.picture_import;
    if (q.running && q.running->done) {
        finish_job(s, *q.running);
        q.running.reset();
    }
    if (!q.running && !q.waiting.empty()) {
        const std::string path = q.waiting.front();
        q.waiting.pop_front();
        start_job(s, q.running, path);
    }
    // The progress moves and the result is taken without waiting for input; a few frames a
    // second leave the worker the processor.
    if (q.running) request_redraw_at(s, toolkit_time() + 0.1);
}

float picture_import_progress(const EditorState& s) {
    if (!picture_import_running(s)) return -1.0f;
    const PictureJob* job = s.picture_import->running.get();
    if (!job || job->rows_reduced < 0 || job->rows <= 0) return 0.0f;
    return static_cast<float>(job->rows_reduced) / static_cast<float>(job->rows);
}

void draw_picture_import_progress(EditorState& s) {
    const float progress = picture_import_progress(s);
    if (progress < 0.0f || !s.picture_import->running) return;
    ImGui::SameLine(0.0f, 24.0f);
    ImGui::TextUnformatted(("Importing " + file_name_of(s.picture_import->running->path)).c_str());
    ImGui::SameLine(0.0f, 8.0f);
    // Without a measure (decoding) the bar moves back and forth.
    ImGui::ProgressBar(progress > 0.0f ? progress : -static_cast<float>(ImGui::GetTime()),
                       ImVec2(160.0f, 0.0f), progress > 0.0f ? nullptr : "");
}
