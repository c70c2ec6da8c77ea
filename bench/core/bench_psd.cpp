// Photoshop reading: every file of the test folder, and one large generated file (4000 x 3000,
// 30 layers of 2000 x 1500, alternately RLE- and ZIP-compressed), each read whole (every layer's
// pixels and the merged image) as the interface does.
//
// Beside each, the pure decode of the same compressed channel data (*Baseline): a plain PackBits
// loop, libdeflate and memcpy into one reused buffer, with no reduction to 8 bits, composing or
// memory of its own. The whole read should stay within a small factor of it. BM_DecodeKept* is the
// same decode with each channel kept in fresh memory of its own, as a decoder that hands its
// samples back must keep them. And the fresh output
// (BM_FreshOutput*): the kept pixel buffers alone, allocated and written once without decoding,
// which a read pays on top of its decoding.
//
// Memory: this program counts the bytes alive through operator new. The parse benchmarks report
// peakMB (most bytes alive during one read, the input not counted), keptMB (the pixels the result
// holds, which the interface must keep at once) and workingMB (the difference).
#include "codecs.h"
#include "psd/psd_layers.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <malloc.h>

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

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

// ---- Bytes alive, through operator new ----

namespace {
std::atomic<int64_t> g_live{0}, g_peak{0};

void* counted_new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const int64_t live = g_live += int64_t(malloc_usable_size(p));
    for (int64_t peak = g_peak.load(); live > peak && !g_peak.compare_exchange_weak(peak, live);) {}
    return p;
}
void counted_delete(void* p) noexcept {
    if (!p) return;
    g_live -= int64_t(malloc_usable_size(p));
    std::free(p);
}
} // namespace

void* operator new(size_t n) { return counted_new(n); }
void* operator new[](size_t n) { return counted_new(n); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, size_t) noexcept { counted_delete(p); }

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
               !(i + lit + 2 < n && row[i + lit] == row[i + lit + 1] &&
                 row[i + lit] == row[i + lit + 2]))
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
        unsigned char* z =
                stbi_zlib_compress(const_cast<uint8_t*>(plane.data()), int(plane.size()), &len, 6);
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
            if (channel < 0)
                v = d < radius ? 255 : d < radius + 40 ? uint8_t(255 * (radius + 40 - d) / 40) : 0;
            else
                v = uint8_t((x * (channel + 1) + y * (layer + 2) / 3 + layer * 37) & 0xFF);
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
        file.u16(1), file.u32(0), file.u16(0), file.u16(3), file.u32(H), file.u32(W), file.u16(8),
                file.u16(3);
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

const std::vector<Bytes>& test_folder() {
    static const std::vector<Bytes> files = folder_files();
    return files;
}

int64_t total_bytes(const std::vector<Bytes>& files) {
    int64_t n = 0;
    for (const Bytes& f : files) n += int64_t(f.size());
    return n;
}

int64_t total_bytes(const std::vector<const Bytes*>& files) {
    int64_t n = 0;
    for (const Bytes* f : files) n += int64_t(f->size());
    return n;
}

// The test folder's files, for the runs that take a list of files.
std::vector<const Bytes*> test_folder_files() {
    std::vector<const Bytes*> files;
    for (const Bytes& f : test_folder()) files.push_back(&f);
    return files;
}

// Pixel bytes a read document keeps.
int64_t kept_bytes(const PsdDocument& doc) {
    int64_t n = doc.composite ? int64_t(doc.composite->size()) : 0;
    for (const PsdLayer& l : doc.layers) n += int64_t(l.pixels.size());
    return n;
}

// Reads one file as the interface does; the peak and kept bytes of the read (input not counted).
struct ReadMemory {
    int64_t peak = 0, kept = 0;
};
ReadMemory read_whole(const Bytes& file) {
    const int64_t before = g_live.load();
    g_peak = before;
    ReadMemory m;
    {
        PsdDocument doc;
        std::string error;
        benchmark::DoNotOptimize(psd_parse(file, doc, error));
        m.kept = kept_bytes(doc);
        m.peak = g_peak.load() - before;
    }
    return m;
}

void report_memory(benchmark::State& state, const ReadMemory& m) {
    state.counters["peakMB"] = double(m.peak) / 1e6;
    state.counters["keptMB"] = double(m.kept) / 1e6;
    state.counters["workingMB"] = double(m.peak - m.kept) / 1e6;
}

// The whole test folder read in process, every layer's pixels and merged image decoded. Memory:
// the largest read of the folder.
void BM_ParseTestFolder(benchmark::State& state) {
    hv_register_codecs();
    const std::vector<Bytes>& files = test_folder();
    ReadMemory largest;
    for (auto _ : state) {
        for (const Bytes& f : files) {
            const ReadMemory m = read_whole(f);
            if (m.peak > largest.peak) largest = m;
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes(files));
    state.counters["files"] = double(files.size());
    report_memory(state, largest);
}
BENCHMARK(BM_ParseTestFolder)->Unit(benchmark::kMillisecond);

void BM_ParseLargeFile(benchmark::State& state) {
    hv_register_codecs();
    const LargeFile& lf = large_file();
    ReadMemory m;
    for (auto _ : state) m = read_whole(lf.file);
    state.SetBytesProcessed(state.iterations() * int64_t(lf.file.size()));
    state.counters["fileMB"] = double(lf.file.size()) / 1e6;
    report_memory(state, m);
}
BENCHMARK(BM_ParseLargeFile)->Unit(benchmark::kMillisecond);

// ---- Pure decode: the channel data of a file, found by a walk of its own ----

// One channel's compressed data: RLE has its row table apart (the merged image keeps all tables
// together before all data).
struct ChannelData {
    uint16_t compression = 0;
    std::span<const uint8_t> table, data;
    uint32_t width = 0, height = 0;
    uint16_t depth = 8;
};

// Entry i of an RLE row table of u16 counts (u32 in a PSB: the table is then 4 bytes a row).
size_t row_count(const ChannelData& c, uint32_t i) {
    const uint8_t* e = c.table.data();
    if (c.table.size() == size_t(c.height) * 4)
        return size_t(e[4 * i]) << 24 | size_t(e[4 * i + 1]) << 16 | size_t(e[4 * i + 2]) << 8 |
               e[4 * i + 3];
    return size_t(e[2 * i]) << 8 | e[2 * i + 1];
}

void add_channel(std::vector<ChannelData>& out, std::span<const uint8_t> bytes, uint32_t w,
                 uint32_t h, uint16_t depth, bool psb) {
    if (bytes.size() < 2 || w == 0 || h == 0) return;
    ChannelData c{uint16_t((bytes[0] << 8) | bytes[1]), {}, bytes.subspan(2), w, h, depth};
    const size_t table = size_t(h) * (psb ? 4 : 2);
    if (c.compression == 1) {
        if (c.data.size() < table) return;
        c.table = c.data.first(table);
        c.data = c.data.subspan(table);
    }
    if (c.compression <= 3) out.push_back(c);
}

// Channels of one layer-information block (records, then their channel data).
void walk_layer_info(std::span<const uint8_t> block, bool psb, uint16_t depth,
                     std::vector<ChannelData>& out) {
    PsdReader r(block, psb);
    struct Record {
        int64_t w, h, mw = 0, mh = 0;
        std::vector<std::pair<int16_t, uint64_t>> channels;
    };
    std::vector<Record> records(size_t(std::abs(int(r.read_i16()))));
    for (Record& rec : records) {
        const int32_t top = r.read_i32(), left = r.read_i32(), bottom = r.read_i32(),
                      right = r.read_i32();
        rec.w = std::max<int64_t>(0, int64_t(right) - left),
        rec.h = std::max<int64_t>(0, int64_t(bottom) - top);
        rec.channels.resize(r.read_u16());
        for (auto& [id, length] : rec.channels) id = r.read_i16(), length = r.read_length();
        r.skip(12);
        const uint64_t extra_end = r.read_u32() + r.position();
        const uint32_t mask_length = r.read_u32();
        if (mask_length >= 18) {
            const int32_t mt = r.read_i32(), ml = r.read_i32(), mb = r.read_i32(),
                          mr = r.read_i32();
            rec.mw = std::max<int64_t>(0, int64_t(mr) - ml),
            rec.mh = std::max<int64_t>(0, int64_t(mb) - mt);
        }
        r.seek(extra_end);
    }
    for (const Record& rec : records)
        for (const auto& [id, length] : rec.channels) {
            const std::span<const uint8_t> bytes = r.take(length);
            const bool mask = id == -2;
            if (id != -3)
                add_channel(out, bytes, uint32_t(mask ? rec.mw : rec.w),
                            uint32_t(mask ? rec.mh : rec.h), depth, psb);
        }
}

// Every channel of a file: its layers' and its merged image's (transparency included).
std::vector<ChannelData> channels_of(const Bytes& file) {
    std::vector<ChannelData> out;
    try {
        PsdReader r(file);
        r.skip(4);
        const bool psb = r.read_u16() == 2;
        r.skip(6);
        const uint16_t count = r.read_u16();
        const uint32_t h = r.read_u32(), w = r.read_u32();
        const uint16_t depth = r.read_u16(), mode = r.read_u16();
        r.skip(r.read_u32());
        r.skip(r.read_u32());
        PsdReader s(file, psb);
        s.seek(r.position());
        const uint64_t E = s.read_length() + s.position();
        if (E > s.position()) {
            const uint64_t info = s.read_length();
            if (info > 0) walk_layer_info(s.take(info), psb, depth, out);
            if (out.empty()) // 16- and 32-bit layers sit in a tagged block
                for (const char* key : {"Lr16", "Lr32"})
                    for (size_t p = size_t(s.position()); p + 12 <= E; ++p)
                        if (std::memcmp(file.data() + p, "8BIM", 4) == 0 &&
                            std::memcmp(file.data() + p + 4, key, 4) == 0) {
                            PsdReader b(file, psb);
                            b.seek(p + 8);
                            walk_layer_info(b.take(psb ? b.read_u64() : b.read_u32()), psb, depth,
                                            out);
                            break;
                        }
        }
        s.seek(E);
        const uint16_t compression = s.read_u16();
        const uint16_t used = std::min<uint16_t>(count, (mode == 3 ? 3 : mode == 4 ? 4 : 1) + 1);
        const size_t entry = psb ? 4 : 2, row_bytes = size_t(w) * (depth / 8);
        if (compression == 1) {
            const std::span<const uint8_t> table = s.take(uint64_t(h) * count * entry);
            for (uint16_t c = 0; c < used; ++c) {
                ChannelData d{1, table.subspan(c * h * entry, h * entry), {}, w, h, depth};
                uint64_t len = 0;
                for (uint32_t i = 0; i < h; ++i) len += row_count(d, i);
                d.data = s.take(std::min<uint64_t>(len, s.remaining()));
                out.push_back(d);
            }
        } else if (compression == 0) {
            for (uint16_t c = 0; c < used && s.remaining() >= row_bytes * h; ++c)
                out.push_back({0, {}, s.take(row_bytes * h), w, h, depth});
        }
    } catch (const PsdError&) {
        // a file cut short: the channels found so far
    }
    return out;
}

// Decodes one channel with the plainest code there is into out (large enough).
void pure_decode(const ChannelData& c, libdeflate_decompressor* inflater, uint8_t* out) {
    const size_t row_bytes = size_t(c.width) * (c.depth / 8), size = row_bytes * c.height;
    if (c.compression == 0) {
        std::memcpy(out, c.data.data(), std::min(size, c.data.size()));
    } else if (c.compression == 1) {
        size_t at = 0;
        for (uint32_t r = 0; r < c.height; ++r) {
            const size_t n = row_count(c, r);
            const uint8_t* in = c.data.data() + std::min(at, c.data.size());
            const uint8_t* in_end = c.data.data() + std::min(at + n, c.data.size());
            uint8_t* o = out + r * row_bytes;
            uint8_t* o_end = o + row_bytes;
            while (in < in_end && o < o_end) {
                const int h = int8_t(*in++);
                if (h >= 0) {
                    const size_t k = std::min<size_t>(
                            {size_t(h) + 1, size_t(in_end - in), size_t(o_end - o)});
                    std::memcpy(o, in, k), in += h + 1, o += k;
                } else if (h != -128 && in < in_end) {
                    const size_t k = std::min<size_t>(size_t(1 - h), size_t(o_end - o));
                    std::memset(o, *in++, k), o += k;
                }
            }
            at += n;
        }
    } else {
        size_t produced = 0;
        if (libdeflate_zlib_decompress(inflater, c.data.data(), c.data.size(), out, size,
                                       &produced) != LIBDEFLATE_SUCCESS)
            libdeflate_deflate_decompress(inflater, c.data.data(), c.data.size(), out, size,
                                          &produced);
    }
}

// Every channel of the files decoded in turn. Into one reused buffer, or with `kept` as a decoder
// must that hands the samples back: all of a file's channels side by side in one fresh buffer,
// allocated as the reader allocates its pixels and held until the file is done, so that it pays
// for fresh memory as a whole read does.
void run_baseline(benchmark::State& state, const std::vector<const Bytes*>& files, bool kept) {
    std::vector<std::vector<ChannelData>> per_file;
    size_t largest = 0, count = 0;
    for (const Bytes* f : files) {
        per_file.push_back(channels_of(*f));
        for (const ChannelData& c : per_file.back())
            largest = std::max(largest, size_t(c.width) * c.height * (c.depth / 8)), ++count;
    }
    Bytes out(kept ? 0 : largest);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        for (const std::vector<ChannelData>& file : per_file) {
            PixelBytes held;
            if (kept) {
                size_t total = 0;
                for (const ChannelData& c : file)
                    total += size_t(c.width) * c.height * (c.depth / 8);
                PsdBudget budget;
                held = allocate_pixels(total, budget);
            }
            uint8_t* to = kept ? held.data() : out.data();
            for (const ChannelData& c : file) {
                pure_decode(c, inflater, to);
                if (kept) to += size_t(c.width) * c.height * (c.depth / 8);
            }
            benchmark::ClobberMemory();
        }
    }
    libdeflate_free_decompressor(inflater);
    state.SetBytesProcessed(state.iterations() * total_bytes(files));
    state.counters["channels"] = double(count);
}

void BM_DecodeTestFolderBaseline(benchmark::State& state) {
    run_baseline(state, test_folder_files(), false);
}
BENCHMARK(BM_DecodeTestFolderBaseline)->Unit(benchmark::kMillisecond);

void BM_DecodeLargeFileBaseline(benchmark::State& state) {
    run_baseline(state, {&large_file().file}, false);
}
BENCHMARK(BM_DecodeLargeFileBaseline)->Unit(benchmark::kMillisecond);

void BM_DecodeKeptTestFolderBaseline(benchmark::State& state) {
    run_baseline(state, test_folder_files(), true);
}
BENCHMARK(BM_DecodeKeptTestFolderBaseline)->Unit(benchmark::kMillisecond);

void BM_DecodeKeptLargeFileBaseline(benchmark::State& state) {
    run_baseline(state, {&large_file().file}, true);
}
BENCHMARK(BM_DecodeKeptLargeFileBaseline)->Unit(benchmark::kMillisecond);

// ---- Fresh output: the memory a whole read hands back, with no decoding ----

// The pixel buffers one read keeps (each layer's RGBA and the merged image), by size.
std::vector<size_t> kept_sizes(const Bytes& file) {
    PsdDocument doc;
    std::string error;
    psd_parse(file, doc, error);
    std::vector<size_t> sizes;
    for (const PsdLayer& l : doc.layers)
        if (!l.pixels.empty()) sizes.push_back(l.pixels.size());
    if (doc.composite) sizes.push_back(doc.composite->size());
    return sizes;
}

// Per file: its kept buffers allocated as the reader allocates them, each byte written once, then
// freed before the next file, as a read of each file in turn does. No read can take less than
// this plus its decoding: the system hands out fresh memory cleared, and writing it costs a pass.
void run_fresh_output(benchmark::State& state, const std::vector<const Bytes*>& files) {
    std::vector<std::vector<size_t>> sizes;
    for (const Bytes* f : files) sizes.push_back(kept_sizes(*f));
    for (auto _ : state) {
        for (const std::vector<size_t>& file : sizes) {
            std::vector<PixelBytes> held;
            PsdBudget budget;
            for (size_t n : file) {
                held.push_back(allocate_pixels(n, budget));
                std::memset(held.back().data(), 0x5A, n);
            }
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * total_bytes(files));
}

void BM_FreshOutputTestFolder(benchmark::State& state) {
    run_fresh_output(state, test_folder_files());
}
BENCHMARK(BM_FreshOutputTestFolder)->Unit(benchmark::kMillisecond);

void BM_FreshOutputLargeFile(benchmark::State& state) {
    run_fresh_output(state, {&large_file().file});
}
BENCHMARK(BM_FreshOutputLargeFile)->Unit(benchmark::kMillisecond);

// Channel decoding alone, by compression (arg 1 RLE, 2 ZIP) over the large file's channels.
void BM_DecodeLargeFileChannels(benchmark::State& state) {
    hv_register_codecs();
    const LargeFile& lf = large_file();
    const uint16_t wanted = uint16_t(state.range(0));
    for (auto _ : state) {
        for (const LargeFile::Channel& c : lf.channels) {
            const uint16_t compression = uint16_t((c.data[0] << 8) | c.data[1]);
            if (compression != wanted) continue;
            Bytes out =
                    decode_channel(std::span(c.data).subspan(2), compression, c.w, c.h, 8, false);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(wanted == 1 ? lf.rleBytes : lf.zipBytes));
}
BENCHMARK(BM_DecodeLargeFileChannels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
