// video_writer.h — animations written as video files with FFmpeg's libraries (ProRes 4444 or
// QuickTime Animation in .mov, VP9 with alpha in .webm, H.264 in .mp4) or as numbered PNG files.
// No toolkit, GL or window code: frames come in as RGBA pixels, top row first.
//
// Encoding runs on worker threads while the caller makes the next frames; at most a few frames
// wait in between, so memory stays flat however long the video is. Everything goes to a
// temporary file (or folder) beside the target and is moved over it only when the whole video
// is written: a cancelled or failed export leaves the old file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hv {

enum class VideoKind {
    ProRes4444,  // .mov, prores_ks profile 4444, yuva444p10le: alpha kept
    QtRle,       // .mov with --codec qtrle: QuickTime Animation, lossless ARGB
    Vp9,         // .webm, libvpx-vp9 yuva420p, the alpha mode marked
    H264,        // .mp4, libx264 yuv420p over a solid background
    PngSequence, // a name holding %04d, or a folder (ending in /): one PNG per frame
};

// The kind a name asks for: by its extension (any case), with codec ("" or "qtrle", which only
// .mov takes). False with error naming the formats for any other name:
//   "cannot tell the video format of '<name>': use .mov (ProRes 4444, or QuickTime Animation
//    with --codec qtrle), .webm (VP9 with alpha), .mp4 (H.264), or a name holding %04d or
//    ending in / for PNG files"
bool video_kind_of(const std::string& path, const std::string& codec, VideoKind& kind,
                   std::string& error);

// "ProRes 4444", "QuickTime Animation", "VP9", "H.264", "PNG sequence".
const char* video_kind_name(VideoKind kind);

// "" when the installed FFmpeg has the encoder (and container) kind needs, else the text:
//   "the installed FFmpeg has no <encoder> encoder (needed for <kind name>)"
std::string video_encoder_problem(VideoKind kind);

// The sides kind encodes for a width x height picture: 4:2:0 kinds (VP9, H.264) need even
// sides, so an odd one grows by one pixel (transparent, or the background). note says so, or
// is emptied when nothing changed:
//   "<kind name> needs even sides: written <W> x <H> (one pixel added)"
void video_encoded_size(VideoKind kind, int& width, int& height, std::string& note);

struct VideoSettings {
    std::string path; // the target: a file, a pattern holding %04d, or a folder ending in /
    VideoKind kind = VideoKind::ProRes4444;
    int width = 0; // of every frame given; for 4:2:0 kinds already even (video_encoded_size)
    int height = 0;
    int fps = 30;
    uint32_t background = 0x000000; // 0xRRGGBB under H.264
    bool premultiplied = true;      // frames as blended onto a target cleared to transparent
    int threads = 0;                // 0: one per core
};

// The frame count written so far and whether the writer has finished, for progress displays.
struct VideoProgress {
    int64_t written = 0;
    bool done = false;
};

class VideoWriter {
public:
    using Frame = std::shared_ptr<const std::vector<uint8_t>>;

    VideoWriter();
    ~VideoWriter(); // cancels an unfinished video
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Opens the encoder and the temporary output and starts the workers. False with error:
    // "<encoder> refused ...: <FFmpeg's text>", "cannot write '<path>': <reason>" and the texts
    // of video_encoder_problem.
    bool open(const VideoSettings& settings, std::string& error);
    // Hands over the next frame (width x height x 4 bytes; the same buffer may be given again
    // for a frame that repeats the last, which is then not converted again). Waits while the
    // workers are a few frames behind. False once writing failed (the error is kept for close).
    bool push(Frame frame);
    // Whether push would take a frame now without waiting.
    bool has_room() const;
    // After the last frame: the workers flush the encoder and end the file in the background.
    void close();
    // The frames encoded so far; done once close's work is over (or writing failed).
    VideoProgress progress() const;
    // Waits for close's work and moves the result over the target. False with error when any
    // step failed; nothing is then left of the new video and the target is as it was.
    bool finish(std::string& error);
    // Stops the workers and removes everything written; the target is as it was.
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hv
