// ffmpeg_sink.cpp — frames through libswscale into an FFmpeg encoder and muxer, written through
// the project's replacing file (custom I/O, so a full disk or a cancel leaves the target alone).
#include <cerrno>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "file_write.h"
#include "frame_sink.h"

namespace hv {

namespace {

// What each kind is made of.
struct Recipe {
    // The encoder name passed to avcodec_find_encoder_by_name, and the muxer short name passed to
    // avformat_alloc_output_context2. start also compares container with "mov" to decide whether
    // to add the colour tags.
    const char* encoder;
    const char* container;
    // The format the encoder is opened with and the format swscale converts each frame into. Any
    // format other than ARGB also gets the BT.709 tags and the BT.709 conversion matrix.
    AVPixelFormat format;
    bool alpha; // straight alpha kept; otherwise laid over the background
};

// Any kind not listed, ProRes4444 included, falls to prores_ks in mov. video_encoder_problem in
// video_formats.cpp repeats these encoder and container pairs, so a change here has to be made
// there as well.
Recipe recipe_of(VideoKind kind) {
    switch (kind) {
    case VideoKind::QtRle: return {"qtrle", "mov", AV_PIX_FMT_ARGB, true};
    case VideoKind::Vp9: return {"libvpx-vp9", "webm", AV_PIX_FMT_YUVA420P, true};
    case VideoKind::H264: return {"libx264", "mp4", AV_PIX_FMT_YUV420P, false};
    default: return {"prores_ks", "mov", AV_PIX_FMT_YUVA444P10LE, true};
    }
}

// av_strerror fills the zeroed buffer, and longer texts are cut to AV_ERROR_MAX_STRING_SIZE.
std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return text;
}

// One worker drives the calls in this order: start, then write for each frame in index order, then
// end, then commit or discard. parallel() returns false so that write never runs on two threads at
// once. The destructor calls discard, so an object dropped without a commit removes its temporary
// output.
class FfmpegSink final : public FrameSink {
public:
    ~FfmpegSink() override { discard(); }
    bool start(const VideoSettings& settings, std::string& error) override;
    bool write(int64_t index, const std::vector<uint8_t>& rgba, bool repeat,
               std::string& error) override;
    bool end(std::string& error) override;
    bool commit(std::string& error) override;
    void discard() override;
    bool parallel() const override { return false; }

private:
    bool open_encoder(std::string& error);
    bool open_output(std::string& error);
    bool send(AVFrame* frame, std::string& error); // null flushes
    std::string io_failure(int code) const;
    void free_all();

    // Static because AVIOContext callbacks get this object only through the opaque pointer that
    // open_output registers.
    static int write_packet(void* opaque, uint8_t* data, int size);
    static int64_t seek_packet(void* opaque, int64_t offset, int whence);

    VideoSettings s_;
    Recipe recipe_{};
    ReplacingFile file_;
    int io_errno_ = 0; // the first failure of the file under the muxer
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    SwsContext* sws_ = nullptr;
    AVFrame* last_ = nullptr; // the last frame converted, sent again for repeats
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> scratch_;
    bool header_written_ = false;
};

// On success the callback reports the whole buffer as written. On failure it turns the errno from
// file_.write into AVERROR(err) and keeps only the first errno in io_errno_.
int FfmpegSink::write_packet(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<FfmpegSink*>(opaque);
    if (const int err = self->file_.write(data, size_t(size)); err != 0) {
        if (!self->io_errno_) self->io_errno_ = err;
        return AVERROR(err);
    }
    return size;
}

int64_t FfmpegSink::seek_packet(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<FfmpegSink*>(opaque);
    if (whence & AVSEEK_SIZE) return -1; // not known; the muxers do without
    // The AVSEEK_FORCE bit is masked off so that file_.seek sees a plain SEEK_SET, SEEK_CUR or
    // SEEK_END. A negative result is a negated errno: for example -ENOSPC is stored as ENOSPC and
    // returned as AVERROR(ENOSPC).
    const int64_t at = self->file_.seek(offset, whence & ~AVSEEK_FORCE);
    if (at < 0 && !self->io_errno_) self->io_errno_ = int(-at);
    return at < 0 ? AVERROR(int(-at)) : at;
}

// Prefers the errno the callbacks recorded over FFmpeg's text for code. This way the message names
// the file system's reason when the muxer's status only passes it on.
std::string FfmpegSink::io_failure(int code) const {
    const std::string reason = io_errno_ ? std::strerror(io_errno_) : av_text(code);
    return "cannot write '" + s_.path + "': " + reason;
}

// Reads format_->oformat, so start must allocate the muxer context before calling this.
bool FfmpegSink::open_encoder(std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(recipe_.encoder);
    // Both a missing encoder and a failed allocation leave codec_ null, and both report the
    // encoder as missing.
    codec_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!codec_) {
        error = std::string("the installed FFmpeg has no ") + recipe_.encoder + " encoder";
        return false;
    }
    codec_->width = s_.width;
    codec_->height = s_.height;
    codec_->pix_fmt = recipe_.format;
    // With a time base of 1/fps a pts is just the frame index: at 30 fps, frame 90 falls at 3 s.
    codec_->time_base = AVRational{1, s_.fps};
    codec_->framerate = AVRational{s_.fps, 1};
    codec_->sample_aspect_ratio = AVRational{1, 1};
    // hardware_concurrency may return 0, which is why the count is raised to at least 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    codec_->thread_count = s_.threads > 0 ? s_.threads : int(cores);
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (recipe_.format != AV_PIX_FMT_ARGB) { // the matrix the frames are converted with
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_BT709;
        codec_->color_range = AVCOL_RANGE_MPEG;
    }
    // Containers with this flag want the codec headers in extradata, which
    // avcodec_parameters_from_context later copies into the stream.
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    switch (s_.kind) {
    case VideoKind::ProRes4444:
        av_dict_set(&options, "profile", "4444", 0);
        av_dict_set(&options, "vendor", "apl0", 0); // what editing suites expect to see
        break;
    case VideoKind::Vp9:
        codec_->bit_rate = 0; // constant quality
        av_dict_set(&options, "crf", "24", 0);
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "4", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "auto-alt-ref", "0", 0); // the alpha plane follows no hidden frames
        break;
    case VideoKind::H264:
        av_dict_set(&options, "crf", "18", 0);
        av_dict_set(&options, "preset", "fast", 0);
        break;
    default: break;
    }
    // avcodec_open2 removes the entries it used and leaves unknown keys in options. Those are
    // freed below without being reported.
    const int status = avcodec_open2(codec_, codec, &options);
    av_dict_free(&options);
    if (status < 0) {
        error = std::string(recipe_.encoder) + " refused " + std::to_string(s_.width) + " x " +
                std::to_string(s_.height) + " at " + std::to_string(s_.fps) +
                " frames a second: " + av_text(status);
        return false;
    }
    return true;
}

// file_.open returns 0 or an errno. On a failed avio_alloc_context the 64 KiB buffer is freed
// here, because no context owns it yet. AVFMT_FLAG_CUSTOM_IO keeps libavformat from closing pb, so
// free_all releases it.
bool FfmpegSink::open_output(std::string& error) {
    if (const int err = file_.open(s_.path); err != 0) {
        error = "cannot write '" + s_.path + "': " + std::strerror(err);
        return false;
    }
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    format_->pb = buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr,
                                              &FfmpegSink::write_packet, &FfmpegSink::seek_packet)
                         : nullptr;
    if (!format_->pb) {
        av_free(buffer);
        error = "not enough memory to write '" + s_.path + "'";
        return false;
    }
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

// The order is fixed: the muxer context comes first, because open_encoder reads its flags. The
// stream copies the opened encoder's parameters, including any global header. The file is opened
// only after the steps that touch no file. On failure the pieces stay allocated until discard or
// the destructor.
bool FfmpegSink::start(const VideoSettings& settings, std::string& error) {
    s_ = settings;
    recipe_ = recipe_of(settings.kind);
    if (avformat_alloc_output_context2(&format_, nullptr, recipe_.container, nullptr) < 0 ||
        !format_) {
        error = std::string("the installed FFmpeg has no ") + recipe_.container + " muxer";
        return false;
    }
    if (!open_encoder(error)) return false;
    stream_ = avformat_new_stream(format_, nullptr);
    packet_ = av_packet_alloc();
    if (!stream_ || !packet_ || avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) {
        error = "not enough memory to write '" + s_.path + "'";
        return false;
    }
    // The muxer may replace this time base in avformat_write_header, which is why send rescales
    // each packet.
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    if (recipe_.format == AV_PIX_FMT_YUVA420P) // players keep the alpha only when told
        av_dict_set(&stream_->metadata, "alpha_mode", "1", 0);
    // Input and output sizes are the same, so only the pixel format changes: packed RGBA becomes
    // recipe_.format.
    sws_ = sws_getContext(s_.width, s_.height, AV_PIX_FMT_RGBA, s_.width, s_.height, recipe_.format,
                          SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) {
        error = "cannot convert the frames for " + std::string(recipe_.encoder);
        return false;
    }
    // The 1 marks the source as full range and the 0 marks the destination as limited range.
    // Brightness is 0, and contrast and saturation are 1 << 16, which is 1.0 in 16.16 fixed point.
    if (recipe_.format != AV_PIX_FMT_ARGB) // full-range RGB to BT.709 video range
        sws_setColorspaceDetails(sws_, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    if (!open_output(error)) return false;
    AVDictionary* options = nullptr;
    if (std::strcmp(recipe_.container, "mov") == 0) // the colour tags editing suites read
        av_dict_set(&options, "movflags", "+write_colr", 0);
    // The header goes out through write_packet and seek_packet, so a disk failure here shows up in
    // io_errno_ and io_failure names it.
    const int status = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (status < 0) {
        error = io_failure(status);
        return false;
    }
    header_written_ = true;
    return true;
}

// One send is followed by a drain of every packet ready. EAGAIN means the encoder wants more
// input, and EOF after a null flush means all packets are out; both count as success. Any other
// negative status, from either call, ends as an encoder failure.
bool FfmpegSink::send(AVFrame* frame, std::string& error) {
    int status = avcodec_send_frame(codec_, frame);
    while (status >= 0) {
        status = avcodec_receive_packet(codec_, packet_);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
        if (status < 0) break;
        // Converts from 1/fps to the stream's time base. For example, if the muxer chose 1/15360,
        // pts 3 becomes 3 × 15360 / 30 = 1536.
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // This call takes over the packet's reference and resets packet_, so the same packet is
        // reused for the next receive.
        status = av_interleaved_write_frame(format_, packet_);
        if (status < 0) {
            error = io_failure(status);
            return false;
        }
    }
    error = std::string(recipe_.encoder) + " failed: " + av_text(status);
    return false;
}

bool FfmpegSink::write(int64_t index, const std::vector<uint8_t>& rgba, bool repeat,
                       std::string& error) {
    // A frame is converted when it is no repeat, or when nothing has been converted yet: a repeat
    // flag on the first frame still converts it. Repeats skip the alpha handling and swscale and
    // reuse last_.
    if (!repeat || !last_) {
        if (recipe_.alpha)
            straight_alpha(rgba, s_.premultiplied, scratch_);
        else
            over_background(rgba, s_.premultiplied, s_.background, scratch_);
        // A fresh buffer each time: frame-threaded encoders may still hold the last one.
        av_frame_free(&last_);
        last_ = av_frame_alloc();
        if (!last_) {
            error = "not enough memory for a frame";
            return false;
        }
        last_->width = s_.width;
        last_->height = s_.height;
        last_->format = recipe_.format;
        // The frame's colour tags are copied from the encoder so that frames and stream agree. For
        // ARGB these stay at the values the encoder left.
        last_->colorspace = codec_->colorspace;
        last_->color_range = codec_->color_range;
        last_->color_primaries = codec_->color_primaries;
        last_->color_trc = codec_->color_trc;
        if (av_frame_get_buffer(last_, 0) < 0) {
            error = "not enough memory for a frame";
            return false;
        }
        // scratch_ holds packed RGBA with width × 4 bytes per row, for example 7680 bytes for 1920
        // pixels. It must hold width × height × 4 bytes.
        const uint8_t* source[1] = {scratch_.data()};
        const int stride[1] = {s_.width * 4};
        sws_scale(sws_, source, stride, 0, s_.height, last_->data, last_->linesize);
    }
    // The clone shares last_'s buffers but has its own pts, so a repeat costs no copy, and the
    // encoder may keep its reference after the clone is freed.
    AVFrame* frame = av_frame_clone(last_);
    if (!frame) {
        error = "not enough memory for a frame";
        return false;
    }
    // A repeat still gets its own index, so the timeline advances one frame for each push.
    frame->pts = index;
    const bool ok = send(frame, error);
    av_frame_free(&frame);
    return ok;
}

bool FfmpegSink::end(std::string& error) {
    // A null frame puts the encoder into draining, and send writes every remaining packet before
    // the trailer.
    if (!send(nullptr, error)) return false;
    const int status = av_write_trailer(format_);
    header_written_ = false;
    // A failure the callbacks saw fails end even when av_write_trailer itself returns success.
    if (status < 0 || io_errno_) {
        error = io_failure(status);
        return false;
    }
    // Pushes the bytes still in the AVIO buffer through write_packet before file_.finish.
    avio_flush(format_->pb);
    if (const int err = file_.finish(true); err != 0) {
        error = "cannot write '" + s_.path + "': " + std::strerror(err);
        return false;
    }
    return true;
}

// On failure nothing is freed here; the caller then calls discard, which frees the state and drops
// the temporary file.
bool FfmpegSink::commit(std::string& error) {
    if (const int err = file_.commit(); err != 0) {
        error = "cannot write '" + s_.path + "': " + std::strerror(err);
        return false;
    }
    free_all();
    return true;
}

// Each pointer is left null, so this can run again, for example from discard after commit.
// pb->buffer is freed rather than the original allocation because AVIO may have replaced it.
// stream_ belongs to format_ and is only nulled.
void FfmpegSink::free_all() {
    av_frame_free(&last_);
    av_packet_free(&packet_);
    sws_freeContext(sws_);
    sws_ = nullptr;
    avcodec_free_context(&codec_);
    if (format_) {
        if (format_->pb) {
            av_freep(&format_->pb->buffer);
            avio_context_free(&format_->pb);
        }
        avformat_free_context(format_);
        format_ = nullptr;
    }
    stream_ = nullptr;
}

void FfmpegSink::discard() {
    free_all();
    file_.discard();
}

} // namespace

std::unique_ptr<FrameSink> make_ffmpeg_sink() { return std::make_unique<FfmpegSink>(); }

} // namespace hv
