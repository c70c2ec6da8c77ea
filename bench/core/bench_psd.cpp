// Photoshop reading: every file of the test folder, and one large generated file (4000 x 3000,
// 30 layers of 2000 x 1500, alternately RLE- and ZIP-compressed). The decode-only benchmarks run
// decode_channel over the same channel data, so the difference to the whole parse is the rest
// (record walk, composing RGBA, masks, the tree and the merged image).
#include "codecs.h"
#include "psd/psd_layers.h"

#include <benchmark/benchmark.h>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tc::psd;
using Bytes = std::vector<uint8_t>;

namespace {

struct Out {
    Bytes b;
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) { u8(uint8_t(v >> 8)), u8(uint8_t(v)); }
    void u32(uint32_t v) { u16(uint16_t(v >> 16)), u16(uint16_t(v)); }
    void raw(const Bytes& v) { b.insert(b.end(), v.begin(), v.end()); }
    void raw(const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }
};

// PackBits of one row.
void pack_row(const uint8_t* row, size_t n, Bytes& out) {
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            out.push_back(uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t lit = 0;
        while (i + lit < n && lit < 128 &&
               !(i + lit + 2 < n && row[i + lit] == row[i + lit + 1] && row[i + lit] == row[i + lit + 2]))
            ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), row + i, row + i + lit);
        i += lit;
    }
}

// A channel's bytes with its compression word: RLE (1) or ZIP (2).
Bytes compress_channel(const Bytes& plane, uint32_t w, uint32_t h, uint16_t compression) {
    Out o;
    o.u16(compression);
    if (compression == 1) {
        Bytes data;
        std::vector<uint16_t> counts(h);
        for (uint32_t r = 0; r < h; ++r) {
            const size_t before = data.size();
            pack_row(plane.data() + size_t(r) * w, w, data);
            counts[r] = uint16_t(data.size() - before);
        }
        for (uint16_t c : counts) o.u16(c);
        o.raw(data);
    } else {
        int len = 0;
        unsigned char* z = stbi_zlib_compress(const_cast<uint8_t*>(plane.data()), int(plane.size()), &len, 6);
        o.b.insert(o.b.end(), z, z + len);
        STBIW_FREE(z);
    }
    return o.b;
}

// Layer i: a soft disc with a colour gradient, so neither method meets only trivial runs.
Bytes layer_plane(int layer, int channel, uint32_t w, uint32_t h) {
    Bytes p(size_t(w) * h);
    const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) * 0.45;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            uint8_t v;
            if (channel < 0) v = d < radius ? 255 : d < radius + 40 ? uint8_t(255 * (radius + 40 - d) / 40) : 0;
            else v = uint8_t((x * (channel + 1) + y * (layer + 2) / 3 + layer * 37) & 0xFF);
            p[size_t(y) * w + x] = v;
        }
    return p;
}

struct LargeFile {
    Bytes file;
    struct Channel {
        Bytes data; // compression word first
        uint32_t w, h;
    };
    std::vector<Channel> channels;
    size_t rleBytes = 0, zipBytes = 0;
};

const LargeFile& large_file() {
    static const LargeFile f = [] {
        LargeFile lf;
        const uint32_t W = 4000, H = 3000, lw = 2000, lh = 1500;
        const int kLayers = 30;
        Out records, data;
        records.u16(kLayers);
        for (int i = 0; i < kLayers; ++i) {
            const int32_t left = (i * 173) % int32_t(W - lw), top = (i * 97) % int32_t(H - lh);
            const uint16_t compression = i % 2 ? 2 : 1;
            std::vector<std::pair<int16_t, Bytes>> chans;
            for (int16_t id : {int16_t(-1), int16_t(0), int16_t(1), int16_t(2)}) {
                Bytes c = compress_channel(layer_plane(i, id, lw, lh), lw, lh, compression);
                (compression == 1 ? lf.rleBytes : lf.zipBytes) += c.size();
                lf.channels.push_back({c, lw, lh});
                chans.push_back({id, std::move(c)});
            }
            records.u32(uint32_t(top)), records.u32(uint32_t(left));
            records.u32(uint32_t(top) + lh), records.u32(uint32_t(left) + lw);
            records.u16(4);
            for (auto& [id, c] : chans) records.u16(uint16_t(id)), records.u32(uint32_t(c.size()));
            records.raw("8BIMnorm");
            records.u8(255), records.u8(0), records.u8(0), records.u8(0);
            const std::string name = "Layer " + std::to_string(i);
            Out extra;
            extra.u32(0), extra.u32(0);
            extra.u8(uint8_t(name.size()));
            extra.raw(name.c_str());
            while ((extra.b.size() - 8) % 4) extra.u8(0); // name padded to four bytes
            records.u32(uint32_t(extra.b.size()));
            records.raw(extra.b);
            for (auto& ch : chans) data.raw(ch.second);
        }
        Out info;
        info.raw(records.b);
        info.raw(data.b);
        if (info.b.size() % 2) info.u8(0);
        Out file;
        file.raw("8BPS");
        file.u16(1), file.u32(0), file.u16(0), file.u16(3), file.u32(H), file.u32(W), file.u16(8), file.u16(3);
        file.u32(0), file.u32(0);
        file.u32(uint32_t(4 + info.b.size() + 4));
        file.u32(uint32_t(info.b.size()));
        file.raw(info.b);
        file.u32(0);
        // Merged image: RLE, a flat grey (small in the file, still decoded at full size).
        file.u16(1);
        Bytes row;
        const Bytes grey(W, 128);
        pack_row(grey.data(), W, row);
        for (uint32_t i = 0; i < 3 * H; ++i) file.u16(uint16_t(row.size()));
        for (uint32_t i = 0; i < 3 * H; ++i) file.raw(row);
        lf.file = std::move(file.b);
        return lf;
    }();
    return f;
}

std::vector<Bytes> folder_files() {
    std::vector<Bytes> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(HV_TESTDATA_DIR "/psd")) {
        const auto ext = e.path().extension();
        if (ext != ".psd" && ext != ".psb") continue;
        std::ifstream in(e.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

void BM_ParseTestFolder(benchmark::State& state) {
    hv_register_codecs();
    static const std::vector<Bytes> files = folder_files();
    int64_t bytes = 0;
    for (const Bytes& f : files) bytes += int64_t(f.size());
    for (auto _ : state) {
        for (const Bytes& f : files) {
            PsdDocument doc;
            std::string error;
            benchmark::DoNotOptimize(psd_parse(f, doc, error));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_ParseTestFolder)->Unit(benchmark::kMillisecond);

void BM_ParseLargeFile(benchmark::State& state) {
    hv_register_codecs();
    const LargeFile& lf = large_file();
    for (auto _ : state) {
        PsdDocument doc;
        std::string error;
        if (!psd_parse(lf.file, doc, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(doc.layers.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(lf.file.size()));
    state.counters["fileMB"] = double(lf.file.size()) / 1e6;
}
BENCHMARK(BM_ParseLargeFile)->Unit(benchmark::kMillisecond);

// Channel decoding alone, by compression (arg 1 RLE, 2 ZIP) over the large file's channels.
void BM_DecodeLargeFileChannels(benchmark::State& state) {
    hv_register_codecs();
    const LargeFile& lf = large_file();
    const uint16_t wanted = uint16_t(state.range(0));
    for (auto _ : state) {
        for (const LargeFile::Channel& c : lf.channels) {
            const uint16_t compression = uint16_t((c.data[0] << 8) | c.data[1]);
            if (compression != wanted) continue;
            Bytes out = decode_channel(std::span(c.data).subspan(2), compression, c.w, c.h, 8, false);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(wanted == 1 ? lf.rleBytes : lf.zipBytes));
}
BENCHMARK(BM_DecodeLargeFileChannels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
