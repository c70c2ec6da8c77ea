// video_decode.h — reading a written video back with FFmpeg's demuxers and decoders (VP9 through
// libvpx, the decoder that keeps the alpha plane), every frame as straight RGBA for comparing.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace hvtest {

struct DecodedVideo {
    bool ok = false;
    std::string error;
    std::string codec;        // the decoder's name: "prores", "qtrle", "libvpx-vp9", "h264"
    std::string format;       // the container: "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm"
    int profile = -1;         // of the stream (ProRes 4444 is 4)
    std::string pixel_format; // of the decoded frames
    bool alpha_plane = false; // the decoded frames carry alpha
    std::string alpha_mode;   // the stream's "alpha_mode" tag ("" when absent)
    int width = 0, height = 0;
    double fps = 0;
    std::vector<std::vector<uint8_t>> frames; // RGBA, straight alpha, top row first
};

// Decodes every frame of path (at most max_frames kept as pixels; the rest only counted in
// counted).
inline DecodedVideo decode_video(const std::string& path, size_t* counted = nullptr,
                                 size_t max_frames = SIZE_MAX) {
    DecodedVideo v;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
        v.error = "cannot open " + path;
        return v;
    }
    avformat_find_stream_info(fmt, nullptr);
    AVStream* st = fmt->streams[0];
    v.format = fmt->iformat->name;
    v.profile = st->codecpar->profile;
    if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "alpha_mode", nullptr, 0))
        v.alpha_mode = e->value;
    v.fps = av_q2d(st->avg_frame_rate);
    const AVCodec* codec = st->codecpar->codec_id == AV_CODEC_ID_VP9
                                   ? avcodec_find_decoder_by_name("libvpx-vp9")
                                   : avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, st->codecpar);
    dec->thread_count = 1;
    if (avcodec_open2(dec, codec, nullptr) < 0) {
        v.error = "cannot open the decoder";
        avformat_close_input(&fmt);
        return v;
    }
    v.codec = codec->name;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    size_t count = 0;
    auto take = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            ++count;
            v.width = frame->width;
            v.height = frame->height;
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
            v.pixel_format = d->name;
            v.alpha_plane = (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
            if (v.frames.size() >= max_frames) continue;
            sws = sws_getCachedContext(sws, frame->width, frame->height,
                                       AVPixelFormat(frame->format), frame->width, frame->height,
                                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            const bool full = frame->color_range == AVCOL_RANGE_JPEG;
            const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
            sws_setColorspaceDetails(sws, sws_getCoefficients(space), full ? 1 : 0,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            std::vector<uint8_t> rgba(size_t(frame->width) * frame->height * 4);
            uint8_t* dst[1] = {rgba.data()};
            const int stride[1] = {frame->width * 4};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            v.frames.push_back(std::move(rgba));
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == st->index && avcodec_send_packet(dec, pkt) >= 0) take();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(dec, nullptr);
    take();
    if (counted) *counted = count;
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    v.ok = count > 0;
    return v;
}

// The mean absolute difference of two pictures' colour channels where the expected pixel is not
// transparent, and of the alpha channel everywhere (colour under alpha 0 means nothing), in
// levels; a large number when the sizes differ.
inline double mean_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    if (got.size() != want.size() || want.empty()) return 1e9;
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i + 3 < want.size(); i += 4) {
        sum += std::abs(int(got[i + 3]) - int(want[i + 3]));
        ++n;
        if (want[i + 3] == 0) continue;
        for (size_t c = 0; c < 3; ++c) {
            sum += std::abs(int(got[i + c]) - int(want[i + c]));
            ++n;
        }
    }
    return sum / double(n);
}

} // namespace hvtest
