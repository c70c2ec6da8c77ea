// video_export.cpp — Export Video: the frame timing, the job's rendering, read-back and hand-over.
#include "files/video_export.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>

#include "canvas/layer_renderer.h"
#include "files/file_commands.h"
#include "files/png_export.h"
#include "gl/gl_helpers.h"
#include "gl/texture_cache.h"
#include "imgui.h"
#include "state/editor_state.h"
#include "video_writer.h"

// The phases left out count as 0 seconds. For example, in 1.5 s, hold 2 s, out 0.5 s at 30 fps
// gives 4 s, so 120 frames; with phase In it gives 3.5 s, so 105 frames.
int64_t VideoTiming::frame_count() const {
    const double length = (phase != VideoPhase::Out ? in_length : 0.0) + hold +
                          (phase != VideoPhase::In ? out_length : 0.0);
    return std::max<int64_t>(0, std::llround(length * fps));
}

VideoFrameTime VideoTiming::frame(int64_t k) const {
    const double t = double(k) / fps;
    const double in = phase != VideoPhase::Out ? in_length : 0.0;
    // Inside the In part, each frame's time is simply k / fps.
    if (t < in) return {TC_PHASE_IN, float(t)};
    // The hold, and with phase In every later frame, shows the In animation at its end, so
    // consecutive frames repeat the same time.
    if (t < in + hold || phase == VideoPhase::In) return {TC_PHASE_IN, in_length};
    // Counted in frames from the Out's start, so that an Out starting on a frame shows the very
    // times --preview out gives (k / fps, not that less a rounded start).
    double start = (in + hold) * fps;
    // A start within a thousandth of a frame of a whole frame is snapped to it. Otherwise floating
    // error in (in + hold) * fps could shift every Out time slightly off k / fps.
    if (std::abs(start - std::round(start)) < 1e-3) start = std::round(start);
    return {TC_PHASE_OUT, float((double(k) - start) / fps)};
}

// One frame on its way: its draw list until it is rasterised (null for a repeat of the frame
// before it), then its pixels.
struct PendingFrame {
    // Set to null once the list is rasterised; pixels is then shared with any repeats that follow.
    std::shared_ptr<ImDrawList> list;
    hv::VideoWriter::Frame pixels;
};

// The job is shared by every export call. request_video_frames builds draw lists inside the frame,
// finish_video_frames rasterises them and hands them to the writer, and video_export_progress
// reads it. pending holds frames that are requested but not yet pushed.
struct VideoExportJob {
    VideoExportOptions options;
    VideoTiming timing;
    hv::VideoWriter writer;
    int width = 0, height = 0; // of the frames, as encoded
    float zoom = 1.0f, origin_x = 0.0f, origin_y = 0.0f;
    int64_t total = 0;
    int64_t requested = 0; // frames whose draw list is built (or that repeat)
    int64_t pushed = 0;    // frames handed to the writer
    // This is the time of the last requested frame. A frame at the same time reuses last_pixels
    // and is not drawn again.
    VideoFrameTime last_time{-1, -1.0f};
    // This is the most recently rasterised frame; repeats hold the same shared buffer.
    hv::VideoWriter::Frame last_pixels;
    std::deque<PendingFrame> pending;
    std::unique_ptr<ReadbackTarget> target; // made on the first frame; needs the GL context
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    bool ended = false;
    std::string result; // after the end: "" written, else why not
};

namespace {

std::string check_options(const VideoExportOptions& o) {
    if (o.fps < 1 || o.fps > 240) return "the frame rate must be 1 to 240 frames a second";
    // Written as a negation, so a NaN hold is refused too.
    if (!(o.hold >= 0.0f && o.hold <= 36000.0f)) return "the hold must be 0 to 36000 seconds";
    // 0 x 0 means the title's own size; a single zero is refused.
    if (o.width < 0 || o.height < 0 || (o.width == 0) != (o.height == 0))
        return "the size must be two positive numbers";
    return std::string();
}

// Scales the title to fit the frame, centred.
void place_title(VideoExportJob& job, const TitleInfo& info, int out_w, int out_h) {
    // The smaller ratio keeps the whole title inside the frame. A 1920 x 1080 title in 1280 x 1280
    // gets zoom 0.667, origin_x 0 and origin_y round((1280 - 720) / 2) = 280.
    job.zoom = std::min(float(out_w) / float(info.width), float(out_h) / float(info.height));
    job.origin_x = std::round((float(out_w) - float(info.width) * job.zoom) * 0.5f);
    job.origin_y = std::round((float(out_h) - float(info.height) * job.zoom) * 0.5f);
}

void end_job(EditorState& s, VideoExportJob& job, std::string why) {
    // ended makes every later request, finish and cancel return at once. The pending frames,
    // pixels and target are freed before the writer is finished.
    job.ended = true;
    job.pending.clear();
    job.last_pixels.reset();
    job.target.reset();
    const std::string name = file_name_of(job.options.path);
    // finish is tried only without a reason; when it fails it sets why, and the file is cancelled
    // like any failed export.
    if (why.empty() && job.writer.finish(why)) {
        set_status(s, "Exported " + name + " (" + std::to_string(job.total) + " frames)", false);
        return;
    }
    job.writer.cancel();
    job.result = why;
    // A cancel is not an error: it shows only a status and no dialog.
    if (why == "cancelled") {
        set_status(s, "Export of " + name + " cancelled", false);
        return;
    }
    set_status(s, "Could not export the video", true);
    // In unattended runs the reason is left in result for video_export_result.
    if (!s.unattended) show_error(s, "Could not export the video", name + ": " + why);
}

// The draw list's pixels, premultiplied as blending onto transparent leaves them; null when the
// memory cannot be had.
hv::VideoWriter::Frame rasterize(VideoExportJob& job, ImDrawList* list) {
    const GlFunctions& gl = gl_functions();
    const GlStateGuard guard;
    std::vector<uint8_t> pixels;
    try {
        pixels.resize(size_t(job.width) * size_t(job.height) * 4); // every byte is read
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Every row is cleared and read back. The pixels stay premultiplied, as the writer is opened
    // with premultiplied set, so rows are copied unchanged.
    job.target->clear_rows(0, job.height - 1);
    gl.Viewport(0, 0, job.width, job.height);
    render_export_list(list, job.width, job.height);
    auto copy_row = [](const uint8_t* row, uint8_t* out, size_t n) {
        std::memcpy(out, row, n * 4);
    };
    if (!job.target->read(pixels.data(), copy_row, 0, job.height - 1)) return nullptr;
    // The buffer is shared and const, so repeated frames point at it without copying.
    return std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
}

} // namespace

bool start_video_export(EditorState& s, const VideoExportOptions& options, int max_side,
                        std::string& error, std::string& note) {
    // A new export cancels a running one and drops its job.
    cancel_video_export(s);
    s.video_export.reset();
    note.clear();
    TitleInfo info{};
    if (!s.document || tc_title_info(s.document, &info) != 0 || info.width == 0) {
        error = "there is no title to export";
        return false;
    }
    auto job = std::make_shared<VideoExportJob>();
    job->options = options;
    // An fps of 0 means the editor's own frame rate.
    if (job->options.fps == 0) job->options.fps = s.frames_per_second;
    hv::VideoKind kind{};
    error = check_options(job->options);
    if (!error.empty() || !hv::video_kind_of(options.path, options.codec, kind, error))
        return false;
    if (error = hv::video_encoder_problem(kind); !error.empty()) return false;
    // A title side is capped at 1 << 20 so it fits in an int.
    int w = options.width ? options.width : int(std::min<uint32_t>(info.width, 1 << 20));
    int h = options.height ? options.height : int(std::min<uint32_t>(info.height, 1 << 20));
    place_title(*job, info, w, h);
    hv::video_encoded_size(kind, w, h, note);
    // When max_side is 0 or less, the size is not checked against the graphics card.
    if (max_side > 0) {
        if (error = export_size_problem(w, h, max_side); !error.empty()) return false;
    }
    job->width = w;
    job->height = h;
    job->timing =
            VideoTiming{tc_animation_length(s.document, 0), tc_animation_length(s.document, 1),
                        job->options.hold, options.phase, job->options.fps};
    job->total = job->timing.frame_count();
    if (job->total == 0) {
        error = "the video would have no frames: the title has no animation and the hold is 0";
        return false;
    }
    hv::VideoSettings settings;
    settings.path = options.path;
    settings.kind = kind;
    settings.width = w;
    settings.height = h;
    settings.fps = job->options.fps;
    settings.background = options.background;
    // The frames reach the writer still premultiplied (see rasterize).
    settings.premultiplied = true;
    if (!job->writer.open(settings, error)) return false;
    // The job is stored only after the writer has opened, so a failed start leaves no job.
    s.video_export = job;
    return true;
}

void request_video_frames(EditorState& s, int renders) {
    VideoExportJob* job = s.video_export.get();
    if (!job || job->ended) return;
    constexpr size_t kMaxPending = 256; // repeats are only pointers, but the list stays short
    if (!s.textures) s.textures = std::make_shared<TextureCache>();
    LayerRenderer renderer{&s.fonts, s.textures.get(), nullptr};
    while (job->requested < job->total && job->pending.size() < kMaxPending) {
        const VideoFrameTime t = job->timing.frame(job->requested);
        PendingFrame frame;
        // Only new times spend the renders budget. With renders 2 and a long hold, two lists are
        // built, and repeats then fill pending up to kMaxPending.
        if (!(t == job->last_time)) {
            // The loop breaks before requested moves on, so this frame is built on the next call.
            if (renders-- <= 0) break;
            frame.list = render_for_export(renderer, s.document, job->width, job->height, t.phase,
                                           t.time, job->zoom, job->origin_x, job->origin_y);
        }
        job->last_time = t;
        job->pending.push_back(std::move(frame));
        ++job->requested;
    }
}

void finish_video_frames(EditorState& s, bool wait) {
    VideoExportJob* job = s.video_export.get();
    if (!job || job->ended) return;
    if (!job->target) {
        job->target = std::make_unique<ReadbackTarget>();
        if (!job->target->ensure(job->width, job->height)) {
            end_job(s, *job, "the frames could not be drawn off screen");
            return;
        }
    }
    // Pending stays in frame order, so last_pixels holds the preceding frame when a repeat takes
    // it. A null result ends the job.
    for (PendingFrame& f : job->pending) {
        if (f.pixels) continue;
        if (f.list) job->last_pixels = rasterize(*job, f.list.get());
        f.list.reset();
        f.pixels = job->last_pixels;
        if (!f.pixels) {
            end_job(s, *job, "not enough memory for a frame");
            return;
        }
    }
    // Without wait, frames go only while the writer has room; the rest stay pending for a later
    // frame.
    while (!job->pending.empty() && (wait || job->writer.has_room())) {
        if (!job->writer.push(std::move(job->pending.front().pixels))) break;
        job->pending.pop_front();
        ++job->pushed;
    }
    // The writer is closed once every frame has been handed over.
    if (job->pushed == job->total) job->writer.close();
    const hv::VideoProgress p = job->writer.progress();
    // The job ends when the writer reports done, or when waiting and every frame has been pushed.
    if (p.done || (wait && job->pushed == job->total)) end_job(s, *job, "");
}

void cancel_video_export(EditorState& s) {
    VideoExportJob* job = s.video_export.get();
    if (job && !job->ended) end_job(s, *job, "cancelled");
}

VideoExportProgress video_export_progress(const EditorState& s) {
    const VideoExportJob* job = s.video_export.get();
    VideoExportProgress p;
    if (!job) return p;
    p.running = !job->ended;
    p.total = job->total;
    // After the end, written is total on success and 0 otherwise.
    p.written =
            job->ended ? (job->result.empty() ? job->total : 0) : job->writer.progress().written;
    const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - job->started).count();
    if (p.running && p.written > 0)
        p.seconds_left = elapsed * double(p.total - p.written) / double(p.written);
    return p;
}

bool parse_background(const std::string& text, uint32_t& rgb) {
    rgb = 0;
    // Empty text is black, and it is accepted.
    if (text.empty()) return true;
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // std::stoul cannot throw here: the text has just been checked to be six hex digits.
    rgb = uint32_t(std::stoul(text, nullptr, 16));
    return true;
}

std::string video_export_result(const EditorState& s) {
    // The result is "" both on success and when no export has been started.
    return s.video_export ? s.video_export->result : std::string();
}
