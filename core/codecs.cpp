// codecs.cpp — the process-wide codec table and the core's own wrappers around it.
//
// The table is written by tc_set_codecs and read by every use; each use copies the pointers out
// under the read lock and calls them after releasing it, so a codec never runs under the lock.
#include "document.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

std::shared_mutex g_codec_lock;
CodecTable g_codecs{nullptr, nullptr, nullptr, nullptr};

CodecTable current_codecs() {
    std::shared_lock lock(g_codec_lock);
    return g_codecs;
}

} // namespace

namespace tc {

// The encoder and the decoder hand out buffers the core must give back: without release they
// are unusable and count as absent.
bool have_png_encoder() {
    const CodecTable t = current_codecs();
    return t.encode_png && t.release;
}

bool have_image_decoder() {
    const CodecTable t = current_codecs();
    return t.decode_image && t.release;
}

bool have_inflater() { return current_codecs().inflate != nullptr; }

bool encode_png(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>& png) {
    const CodecTable t = current_codecs();
    if (!t.encode_png || !t.release || !rgba || width <= 0 || height <= 0) return false;
    uint64_t length = 0;
    uint8_t* bytes = t.encode_png(rgba, width, height, &length);
    if (!bytes) return false;
    png.assign(bytes, bytes + length);
    t.release(bytes);
    return length > 0;
}

bool decode_image(const uint8_t* bytes, uint64_t length, uint32_t& width, uint32_t& height,
                  std::vector<uint8_t>& rgba) {
    const CodecTable t = current_codecs();
    if (!t.decode_image || !t.release || !bytes) return false;
    int32_t w = 0, h = 0;
    uint8_t* pixels = t.decode_image(bytes, length, &w, &h);
    if (!pixels) return false;
    if (w <= 0 || h <= 0) {
        t.release(pixels);
        return false;
    }
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    rgba.assign(pixels, pixels + size);
    t.release(pixels);
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

int64_t inflate_bytes(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity) {
    const CodecTable t = current_codecs();
    if (!t.inflate || (!src && length > 0) || (!dst && capacity > 0)) return -1;
    const int64_t produced = t.inflate(src, length, dst, capacity);
    // A result beyond the capacity means the codec broke its contract: never trust it.
    if (produced < 0 || static_cast<uint64_t>(produced) > capacity) return -1;
    if (static_cast<uint64_t>(produced) < capacity) {
        std::memset(dst + produced, 0,
                    static_cast<size_t>(capacity - static_cast<uint64_t>(produced)));
    }
    return produced;
}

} // namespace tc

extern "C" void tc_set_codecs(const CodecTable* table) {
    if (!table) return;
    const CodecTable copy = *table; // the caller's table may be a temporary
    std::unique_lock lock(g_codec_lock);
    g_codecs = copy;
}
