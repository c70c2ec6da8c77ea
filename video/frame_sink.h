// frame_sink.h — what the writer's workers hand frames to: the FFmpeg encoder and muxer, or the
// PNG files of a sequence. Private to the video library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video_writer.h"

namespace hv {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Opens the encoder and the temporary output.
    virtual bool start(const VideoSettings& settings, std::string& error) = 0;
    // Frame number index (from 0). repeat: the same pixels as the frame before it.
    virtual bool write(int64_t index, const std::vector<uint8_t>& rgba, bool repeat,
                       std::string& error) = 0;
    // After the last frame: flushes and closes the temporary output.
    virtual bool end(std::string& error) = 0;
    // Moves the finished output over the target.
    virtual bool commit(std::string& error) = 0;
    // Removes the temporary output.
    virtual void discard() = 0;
    // Whether several workers may write frames at once (in any order).
    virtual bool parallel() const = 0;
};

std::unique_ptr<FrameSink> make_ffmpeg_sink();
std::unique_ptr<FrameSink> make_png_sink();

// The pixels as straight alpha into out (a copy when they already are).
void straight_alpha(const std::vector<uint8_t>& rgba, bool premultiplied,
                    std::vector<uint8_t>& out);
// The pixels laid over an opaque background 0xRRGGBB into out (alpha 255).
void over_background(const std::vector<uint8_t>& rgba, bool premultiplied, uint32_t background,
                     std::vector<uint8_t>& out);

} // namespace hv
