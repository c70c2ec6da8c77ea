// video_formats.cpp — which format a name asks for, and what the installed FFmpeg offers.
#include <cctype>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "video_writer.h"

namespace hv {

namespace {

// tail must be given in lower case, since only path's characters are lowered: "Clip.MOV" matches
// ".mov".
bool ends_with_lower(const std::string& path, const char* tail) {
    const std::string t(tail);
    if (path.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - t.size() + i])) != t[i])
            return false;
    return true;
}

} // namespace

bool video_kind_of(const std::string& path, const std::string& codec, VideoKind& kind,
                   std::string& error) {
    error.clear();
    const bool mov = ends_with_lower(path, ".mov");
    // The codec is checked before any pattern. A non-empty codec other than qtrle fails, and so
    // does qtrle on a name not ending in .mov: "f_%04d.png" with qtrle is an error.
    if (!codec.empty() && !(codec == "qtrle" && mov)) {
        error = "--codec " + codec + " is not known for '" + path +
                "': only .mov takes --codec qtrle (QuickTime Animation)";
        return false;
    }
    // Patterns win over extensions: "shot%04d.mov" is a PNG sequence. Any "%0" passes this test,
    // and PngSink::start then rejects a name without a %d or %0Nd slot.
    if (path.find("%0") != std::string::npos || path.find("%d") != std::string::npos ||
        (!path.empty() && path.back() == '/')) {
        kind = VideoKind::PngSequence;
    } else if (mov) {
        // A .mov without --codec becomes ProRes 4444.
        kind = codec == "qtrle" ? VideoKind::QtRle : VideoKind::ProRes4444;
    } else if (ends_with_lower(path, ".webm")) {
        kind = VideoKind::Vp9;
    } else if (ends_with_lower(path, ".mp4")) {
        kind = VideoKind::H264;
    } else {
        error = "cannot tell the video format of '" + path +
                "': use .mov (ProRes 4444, or QuickTime Animation with --codec qtrle), .webm "
                "(VP9 with alpha), .mp4 (H.264), or a name holding %04d or ending in / for PNG "
                "files";
        return false;
    }
    return true;
}

const char* video_kind_name(VideoKind kind) {
    switch (kind) {
    case VideoKind::ProRes4444: return "ProRes 4444";
    case VideoKind::QtRle: return "QuickTime Animation";
    case VideoKind::Vp9: return "VP9";
    case VideoKind::H264: return "H.264";
    case VideoKind::PngSequence: return "PNG sequence";
    }
    // Reached only for a value outside the listed kinds.
    return "";
}

// These encoder and container pairs must match recipe_of in ffmpeg_sink.cpp.
std::string video_encoder_problem(VideoKind kind) {
    const char* encoder = nullptr;
    const char* container = nullptr;
    switch (kind) {
    case VideoKind::ProRes4444: encoder = "prores_ks", container = "mov"; break;
    case VideoKind::QtRle: encoder = "qtrle", container = "mov"; break;
    case VideoKind::Vp9: encoder = "libvpx-vp9", container = "webm"; break;
    case VideoKind::H264: encoder = "libx264", container = "mp4"; break;
    case VideoKind::PngSequence: return std::string(); // the project's own PNG writer
    }
    // The encoder is checked first, so when both pieces are missing only the encoder is named.
    if (!avcodec_find_encoder_by_name(encoder))
        return std::string("the installed FFmpeg has no ") + encoder + " encoder (needed for " +
               video_kind_name(kind) + ")";
    if (!av_guess_format(container, nullptr, nullptr))
        return std::string("the installed FFmpeg has no ") + container + " muxer (needed for " +
               video_kind_name(kind) + ")";
    return std::string();
}

// Only the 4:2:0 kinds grow. For example, 1921 × 1080 becomes 1922 × 1080 and note reports it,
// while 1920 × 1080 returns with note empty.
void video_encoded_size(VideoKind kind, int& width, int& height, std::string& note) {
    note.clear();
    if (kind != VideoKind::Vp9 && kind != VideoKind::H264) return;
    if (width % 2 == 0 && height % 2 == 0) return;
    width += width % 2;
    height += height % 2;
    note = std::string(video_kind_name(kind)) + " needs even sides: written " +
           std::to_string(width) + " x " + std::to_string(height) + " (one pixel added)";
}

} // namespace hv
