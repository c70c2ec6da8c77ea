// png_encoder.cpp — PNG writing: 8-bit RGBA, the chunks written here, the pixels deflated by zlib
// at its fastest level. Titles are mostly transparent, and even zlib's fastest matching spends
// longer on a run of zero bytes than on anything else in a still; so rows that are wholly
// transparent never reach zlib. Each run of them becomes one deflate block written here (a
// literal zero and then matches of 258 bytes at distance 1, three bits each), between full
// flushes of zlib's stream (which end on a byte and make zlib forget what came before, so
// its later matches cannot reach into bytes it was not given). The zlib header and the Adler-32
// of the whole stream are written here too.
//
// Every other row is filtered with Sub (each byte less the same byte of the pixel before): one
// pass, no trial of the five filters per row, and on drawn graphics the smallest of the single
// filters at this level.
#include "codec_parts.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace hv::codecs {
namespace {

constexpr int kCompressionLevel = 1;
constexpr uint32_t kAdlerBase = 65521;
constexpr size_t kChunkData = size_t(1) << 20; // bytes of compressed data per IDAT chunk

// The output, in malloc memory (the codec table's contract).
struct Output {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    bool failed = false;

    // Room for n more bytes; false (and failed set) when the memory cannot be had.
    bool reserve(size_t n) {
        if (failed) return false;
        if (n <= capacity - size) return true;
        size_t grown = capacity ? capacity : 65536;
        while (grown - size < n) {
            if (grown > SIZE_MAX / 2) return failed = true, false;
            grown *= 2;
        }
        auto* bigger = static_cast<uint8_t*>(std::realloc(data, grown));
        if (!bigger) return failed = true, false;
        data = bigger;
        capacity = grown;
        return true;
    }
    void append(const void* bytes, size_t n) {
        if (!reserve(n)) return;
        std::memcpy(data + size, bytes, n);
        size += n;
    }
    void append_u32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        append(b, 4);
    }
};

// Deflate's bit order: values least significant bit first, Huffman codes most significant first.
struct BitWriter {
    Output& out;
    uint64_t bits = 0;
    int count = 0;

    void put(uint32_t value, int n) {
        bits |= uint64_t(value) << count;
        count += n;
        while (count >= 8) {
            const uint8_t byte = uint8_t(bits);
            out.append(&byte, 1);
            bits >>= 8;
            count -= 8;
        }
    }
    void put_code(uint32_t code, int n) {
        for (int i = n - 1; i >= 0; --i) put((code >> i) & 1u, 1);
    }
    // An empty stored block, which ends on a byte: what zlib's flushes end with too.
    void align() {
        put(0, 3);
        if (count > 0) put(0, 8 - count);
        const uint8_t empty[4] = {0x00, 0x00, 0xFF, 0xFF};
        out.append(empty, 4);
    }
};

// One non-final dynamic-Huffman block of n zero bytes (n > 0), ending on a byte. Its codes:
// literal 0 is "0", end of block "10", length 258 "11"; the one distance code (1) is "0".
void put_zero_run(Output& out, uint64_t n) {
    BitWriter w{out};
    w.put(0, 1);  // not the last block
    w.put(2, 2);  // dynamic Huffman codes
    w.put(29, 5); // 286 literal/length codes
    w.put(0, 5);  // 1 distance code
    w.put(14, 4); // 18 code length codes, in the order deflate lists them:
    // 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: only 18 (1 bit), 2 and 1 (2 bits each) are used.
    static constexpr uint8_t kCodeLengthLengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (uint8_t len : kCodeLengthLengths) w.put(len, 3);
    // With those, 18 is "0", 1 is "10", 2 is "11". The lengths: literal 0 has 1 bit, literals
    // 1..255 none (18 x 138, 18 x 117), end of block 2 bits, codes 257..284 none (18 x 28), code
    // 285 (length 258) 2 bits, distance code 0 1 bit.
    w.put_code(2, 2);
    w.put_code(0, 1), w.put(138 - 11, 7);
    w.put_code(0, 1), w.put(117 - 11, 7);
    w.put_code(3, 2);
    w.put_code(0, 1), w.put(28 - 11, 7);
    w.put_code(3, 2);
    w.put_code(2, 2);
    // The data: a literal zero, copies of the 258 bytes before, the rest as literals.
    w.put_code(0, 1);
    uint64_t left = n - 1;
    for (; left >= 258; left -= 258) w.put_code(3, 2), w.put_code(0, 1);
    for (; left > 0; --left) w.put_code(0, 1);
    w.put_code(2, 2); // end of block
    w.align();
}

// Adler-32 of n zero bytes following the data whose checksum is adler.
uint32_t adler_of_zeros(uint32_t adler, uint64_t n) {
    const uint64_t a = adler & 0xFFFFu, b = adler >> 16;
    return uint32_t(((b + (n % kAdlerBase) * a) % kAdlerBase) << 16 | a);
}

bool all_zero(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) { // a cache line at a time, which the compiler vectorises
        uint64_t w[8];
        std::memcpy(w, p + i, 64);
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0) return false;
    }
    uint8_t any = 0;
    for (; i < n; ++i) any |= p[i];
    return any == 0;
}

// The IDAT data: one zlib stream over every row (its filter byte first).
class PixelStream {
public:
    explicit PixelStream(Output& out) : out_(out) {
        ok_ = deflateInit2(&z_, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        const uint8_t header[2] = {0x78, 0x01}; // deflate, 32 KB window, fastest level
        out_.append(header, 2);
    }
    ~PixelStream() {
        if (ok_) deflateEnd(&z_);
    }
    PixelStream(const PixelStream&) = delete;
    PixelStream& operator=(const PixelStream&) = delete;

    void zero_bytes(uint64_t n) {
        zeros_ += n;
        adler_ = adler_of_zeros(adler_, n);
    }
    void bytes(const uint8_t* p, size_t n) {
        end_zero_run();
        adler_ = uint32_t(adler32(adler_, p, uInt(n)));
        deflate_some(p, n, Z_NO_FLUSH);
        fed_ = true;
    }
    bool finish() {
        end_zero_run();
        deflate_some(nullptr, 0, Z_FINISH);
        out_.append_u32(adler_);
        return ok_ && !out_.failed;
    }

private:
    void end_zero_run() {
        if (zeros_ == 0) return;
        if (fed_) deflate_some(nullptr, 0, Z_FULL_FLUSH);
        fed_ = false;
        if (ok_) put_zero_run(out_, zeros_);
        zeros_ = 0;
    }
    void deflate_some(const uint8_t* p, size_t n, int flush) {
        if (!ok_) return;
        z_.next_in = const_cast<Bytef*>(p);
        z_.avail_in = uInt(n);
        int status = Z_OK;
        do {
            const size_t room = std::max<size_t>(deflateBound(&z_, uLong(n)), 4096);
            if (!out_.reserve(room)) return void(ok_ = false);
            z_.next_out = out_.data + out_.size;
            z_.avail_out = uInt(room);
            status = deflate(&z_, flush);
            out_.size += room - z_.avail_out;
        } while (status == Z_OK && (z_.avail_in > 0 || z_.avail_out == 0 ||
                                    (flush == Z_FINISH && status != Z_STREAM_END)));
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) ok_ = false;
    }

    Output& out_;
    z_stream z_{};
    bool ok_ = false;
    bool fed_ = false;   // zlib has had data since its last flush
    uint64_t zeros_ = 0; // zero bytes waiting for their block
    uint32_t adler_ = 1;
};

void put_chunk(Output& out, const char type[4], const uint8_t* data, size_t n) {
    out.append_u32(uint32_t(n));
    out.append(type, 4);
    if (n) out.append(data, n);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    for (size_t done = 0; done < n;) {
        const size_t part = std::min<size_t>(n - done, UINT_MAX);
        crc = crc32(crc, data + done, uInt(part));
        done += part;
    }
    out.append_u32(uint32_t(crc));
}

// Every row, filtered, through stream.
void stream_rows(PixelStream& stream, const uint8_t* rgba, uint32_t width, uint32_t height,
                 std::vector<uint8_t>& line) {
    const size_t stride = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = rgba + stride * y;
        if (all_zero(row, stride)) {
            stream.zero_bytes(stride + 1); // filter None, every byte zero
            continue;
        }
        line[0] = 1; // Sub
        std::memcpy(&line[1], row, 4);
        for (size_t i = 4; i < stride; ++i) line[1 + i] = uint8_t(row[i] - row[i - 4]);
        stream.bytes(line.data(), line.size());
    }
}

} // namespace

uint8_t* encode_png(const uint8_t* rgba, int32_t width, int32_t height, uint64_t* out_length) {
    if (out_length) *out_length = 0;
    // A row goes to zlib in one piece, whose lengths are unsigned ints.
    if (!rgba || width <= 0 || height <= 0 || uint64_t(width) * 4 + 1 > UINT_MAX ||
        uint64_t(width) * 4 + 1 > SIZE_MAX / uint64_t(height))
        return nullptr;
    std::vector<uint8_t> line;
    Output idat, png;
    bool ok = false;
    try {
        line.resize(size_t(width) * 4 + 1);
        PixelStream stream(idat);
        stream_rows(stream, rgba, uint32_t(width), uint32_t(height), line);
        ok = stream.finish();
    } catch (const std::bad_alloc&) {}
    if (ok) {
        static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        png.append(kSignature, 8);
        uint8_t ihdr[13] = {};
        for (int i = 0; i < 4; ++i) {
            ihdr[i] = uint8_t(uint32_t(width) >> (24 - 8 * i));
            ihdr[4 + i] = uint8_t(uint32_t(height) >> (24 - 8 * i));
        }
        ihdr[8] = 8; // bits per sample
        ihdr[9] = 6; // RGBA; compression, filter method and interlace stay 0
        put_chunk(png, "IHDR", ihdr, sizeof ihdr);
        for (size_t done = 0; done < idat.size; done += kChunkData)
            put_chunk(png, "IDAT", idat.data + done, std::min(kChunkData, idat.size - done));
        put_chunk(png, "IEND", nullptr, 0);
        ok = !png.failed;
    }
    std::free(idat.data);
    if (!ok) {
        std::free(png.data);
        return nullptr;
    }
    if (out_length) *out_length = png.size;
    return png.data;
}

} // namespace hv::codecs
