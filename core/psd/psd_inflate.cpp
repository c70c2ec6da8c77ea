// psd_inflate.cpp — band-by-band inflation of ZIP channel data with zlib's streaming inflater.
#include "psd_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace tc::psd {

namespace {

constexpr size_t kBandBytes = 256 * 1024;  // rows are handed on in bands of about this size
constexpr size_t kChunk = size_t(1) << 30; // zlib counts bytes in 32 bits

// The checks the one-shot inflater makes on a zlib stream's two header bytes.
bool zlib_header_ok(std::span<const uint8_t> src) {
    if (src.size() < 2) return false;
    const unsigned cmf = src[0], flg = src[1];
    return (cmf * 256 + flg) % 31 == 0 && !(flg & 32) && (cmf & 15) == 8;
}

// A raw-deflate zlib stream, ended when it goes.
class RawStream {
public:
    RawStream() {
        const int rc = inflateInit2(&zs_, -15);
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        ok_ = rc == Z_OK;
    }
    ~RawStream() {
        if (ok_) inflateEnd(&zs_);
    }
    RawStream(const RawStream&) = delete;
    RawStream& operator=(const RawStream&) = delete;

    bool ok() const { return ok_; }

    // Inflates into [out, out + n); the bytes produced (fewer when the data ends), or -1 when the
    // data is damaged or ends without its final block.
    int64_t fill(const uint8_t*& in, size_t& in_left, uint8_t* out, size_t n) {
        size_t got = 0;
        while (got < n && !ended_) {
            if (zs_.avail_in == 0 && in_left > 0) {
                const size_t feed = std::min(in_left, kChunk);
                zs_.next_in = const_cast<Bytef*>(in);
                zs_.avail_in = static_cast<uInt>(feed);
                in += feed;
                in_left -= feed;
            }
            const size_t room = std::min(n - got, kChunk);
            zs_.next_out = out + got;
            zs_.avail_out = static_cast<uInt>(room);
            const int rc = inflate(&zs_, Z_NO_FLUSH);
            got += room - zs_.avail_out;
            if (rc == Z_STREAM_END) {
                ended_ = true;
            } else if (rc == Z_MEM_ERROR) {
                throw std::bad_alloc();
            } else if (rc == Z_BUF_ERROR) {
                if (zs_.avail_in == 0 && in_left == 0) return -1; // cut short
            } else if (rc != Z_OK) {
                return -1;
            }
        }
        return int64_t(got);
    }

    // After the expected output: true when the data ends here without producing more.
    bool ends_here(const uint8_t*& in, size_t& in_left) {
        uint8_t extra;
        return ended_ || fill(in, in_left, &extra, 1) == 0;
    }

private:
    z_stream zs_{};
    bool ok_ = false;
    bool ended_ = false;
};

bool inflate_raw(std::span<const uint8_t> data, size_t row_bytes, uint32_t rows,
                 std::vector<uint8_t>& buffer, const RowBand& band) {
    RawStream stream;
    if (!stream.ok()) return false;
    const uint32_t band_rows = uint32_t(std::clamp<size_t>(kBandBytes / row_bytes, 1, rows));
    if (buffer.size() < size_t(band_rows) * row_bytes) {
        buffer.clear();
        buffer.resize(size_t(band_rows) * row_bytes);
    }
    const uint8_t* in = data.data();
    size_t in_left = data.size();
    for (uint32_t first = 0; first < rows; first += band_rows) {
        const uint32_t count = std::min(band_rows, rows - first);
        const size_t want = size_t(count) * row_bytes;
        const int64_t got = stream.fill(in, in_left, buffer.data(), want);
        if (got < 0) return false;
        if (size_t(got) < want) std::memset(buffer.data() + got, 0, want - size_t(got));
        band(buffer.data(), first, count);
    }
    return stream.ends_here(in, in_left);
}

} // namespace

bool inflate_rows(std::span<const uint8_t> src, size_t row_bytes, uint32_t rows,
                  std::vector<uint8_t>& buffer, const RowBand& band) {
    if (row_bytes == 0 || rows == 0) return true;
    if (zlib_header_ok(src) && inflate_raw(src.subspan(2), row_bytes, rows, buffer, band))
        return true;
    return inflate_raw(src, row_bytes, rows, buffer, band);
}

} // namespace tc::psd
