// video_export.h — Export Video: the title's In, a held stretch and its Out rendered frame by
// frame exactly as the preview shows them (frame k shows time k / fps) and handed to the video
// writer (video/), which encodes on worker threads and moves the file into place at the end.
//
// A job renders a few frames per editor frame: request_video_frames builds their draw lists
// inside the toolkit frame (new glyphs reach the atlas), finish_video_frames rasterises them off
// screen after the frame's own drawing and passes the pixels on. Frames that repeat the one
// before (the whole held stretch) are rendered once and handed over again. The job's logic
// needs no window; only its rasterising needs the GL context.
#pragma once

#include <cstdint>
#include <string>

#include "title_core.h"

struct EditorState;

enum class VideoPhase { In, Out, All };

// What one export writes. Zero sizes and rate mean the title's own size and the Timeline's rate.
struct VideoExportOptions {
    std::string path;
    std::string codec;                  // "" or "qtrle" (.mov only)
    float hold = 3.0f;                  // seconds of the held state between the In and the Out
    VideoPhase phase = VideoPhase::All; // In: the In and the hold; Out: the hold and the Out
    int fps = 0;
    int width = 0;
    int height = 0;
    uint32_t background = 0x000000; // 0xRRGGBB under H.264
};

// What frame k shows: the animation clock (TC_PHASE_IN or TC_PHASE_OUT) and its time.
struct VideoFrameTime {
    int32_t phase = TC_PHASE_IN;
    float time = 0.0f;
    bool operator==(const VideoFrameTime&) const = default;
};

// The timing of one export: the lengths of the title's In and Out and the options' hold, phase
// and rate.
struct VideoTiming {
    float in_length = 0.0f;
    float out_length = 0.0f;
    float hold = 3.0f;
    VideoPhase phase = VideoPhase::All;
    int fps = 30;

    // round(length * fps), where length is In + hold + Out for All, In + hold for In and
    // hold + Out for Out.
    int64_t frame_count() const;
    // Frame k shows time k / fps of that stretch: the In at that time, then the end of the In
    // for the hold, then the Out from its start.
    VideoFrameTime frame(int64_t k) const;
};

// Where an export stands, for the progress bar and the command line.
struct VideoExportProgress {
    bool running = false; // a job exists and has not ended
    int64_t written = 0;  // frames encoded
    int64_t total = 0;
    double seconds_left = -1.0; // estimated; below 0 while not known
};

// Checks options against the open title and starts the job (replacing any job before it):
// the format from the name, the encoder in the installed FFmpeg, a positive rate (1..240) and
// hold (0..36000 seconds), sides within the graphics card's limit (max_side; 0 skips that check).
// note is set when the size was adjusted for the encoder. False with error when nothing started.
bool start_video_export(EditorState& s, const VideoExportOptions& options, int max_side,
                        std::string& error, std::string& note);
// Builds the draw lists of up to renders new frames (frames repeating the one before cost no
// rendering and are taken along, up to a few hundred). Must run inside a toolkit frame.
void request_video_frames(EditorState& s, int renders);
// Rasterises the requested frames and hands them to the writer; wait: block while the writer is
// behind (command line) instead of keeping frames for the next editor frame. Ends the job when
// the last frame is written: sets the status (and the error dialog on failure, outside
// unattended runs). Needs the GL context current; does nothing without a job.
void finish_video_frames(EditorState& s, bool wait);
// Stops the job; nothing of the new video is left and the old file stays.
void cancel_video_export(EditorState& s);
VideoExportProgress video_export_progress(const EditorState& s);
// "RRGGBB" (hex digits, either case; "" is black) as 0xRRGGBB; false for anything else.
bool parse_background(const std::string& text, uint32_t& rgb);

// After a job ended: "" when it wrote its file, else why not ("cancelled" after a cancel).
std::string video_export_result(const EditorState& s);
