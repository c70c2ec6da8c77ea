// Memory of the Photoshop reader: what a parse holds beside the pixels it keeps, memory that
// cannot be had (a clean error, never an abort), fill layers charged by their shape, and damaged
// record data that spoils one layer instead of the file. Each case is a small file made here;
// the hostile files of the shared folder join the table when it is present.
//
// This program replaces the global operator new and delete to count the bytes alive, keep their
// peak and, for a case that asks for it, refuse allocations above a cap (a process memory limit
// in small).
#include "psd/psd_layers.h"
#include "psd_file_bytes.h"
#include "psd_parsed.h"
#include "run_program.h"

#include "codecs.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>

namespace {

std::atomic<int64_t> g_live{0}, g_peak{0}, g_cap{0}; // g_cap 0: no cap

void* counted_alloc(size_t n, size_t align) {
    const int64_t cap = g_cap.load();
    if (cap > 0 && g_live.load() + int64_t(n) > cap) return nullptr;
    void* p = align > alignof(std::max_align_t)
                      ? std::aligned_alloc(align,
                                           (std::max<size_t>(n, 1) + align - 1) / align * align)
                      : std::malloc(std::max<size_t>(n, 1));
    if (!p) return nullptr;
    const int64_t live = g_live += int64_t(malloc_usable_size(p));
    for (int64_t peak = g_peak.load(); live > peak && !g_peak.compare_exchange_weak(peak, live);) {}
    return p;
}

void counted_free(void* p) {
    if (!p) return;
    g_live -= int64_t(malloc_usable_size(p));
    std::free(p);
}

void* counted_new(size_t n, size_t align = 0) {
    void* p = counted_alloc(n, align);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(size_t n) { return counted_new(n); }
void* operator new[](size_t n) { return counted_new(n); }
void* operator new(size_t n, std::align_val_t a) { return counted_new(n, size_t(a)); }
void* operator new[](size_t n, std::align_val_t a) { return counted_new(n, size_t(a)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n, 0); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n, 0); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { counted_free(p); }

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::Writer;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kMB = 1024 * 1024;

// ---- Files made here ----

Bytes zlib_compress(const Bytes& data) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), 6);
    out.resize(size);
    return out;
}

// A channel of a layer of the given depth, every sample a gradient, ZIP-compressed (2), or with
// prediction (3; then the stored bytes are row differences, which the gradient keeps small).
Bytes zip_channel(uint32_t w, uint32_t h, uint16_t depth, uint16_t compression, int seed) {
    const size_t bps = depth / 8, row_bytes = size_t(w) * bps;
    Bytes raw(row_bytes * h);
    for (uint32_t y = 0; y < h; ++y)
        for (size_t i = 0; i < row_bytes; ++i) {
            uint8_t v = uint8_t((y + i * (seed + 1)) & 0xFF);
            if (compression == 3) v = i == 0 ? uint8_t(y) : uint8_t(seed + 1); // rising by steps
            raw[y * row_bytes + i] = v;
        }
    return Writer().u16(compression).raw(zlib_compress(raw)).b;
}

// An RLE channel whose rows are all empty: a few bytes that stand for any size.
Bytes empty_rle_channel(uint32_t h, bool psb = false) {
    Writer w;
    w.u16(1);
    for (uint32_t i = 0; i < h; ++i) psb ? w.u32(0) : w.u16(0);
    return w.b;
}

// A file with one layer of w x h whose four channels (-1, 0, 1, 2) are made by `channel`.
Bytes one_layer_file(uint32_t w, uint32_t h, uint16_t depth,
                     const std::function<Bytes(int)>& channel) {
    psdtest::Layer l;
    l.name = "Big";
    l.right = int32_t(w), l.bottom = int32_t(h);
    for (int id : {-1, 0, 1, 2}) l.channels.push_back({int16_t(id), channel(id)});
    psdtest::File f;
    f.depth = depth;
    f.layerInfo = psdtest::layer_info({l});
    return psdtest::build(f);
}

// A merged image of w x h (RGB and alpha, RLE), with no layers.
Bytes composite_file(uint32_t w, uint32_t h, uint16_t depth) {
    psdtest::File f;
    f.width = w, f.height = h, f.depth = depth, f.channels = 4;
    Writer image;
    image.u16(1);
    for (uint32_t i = 0; i < 4 * h; ++i) image.u16(2);
    for (uint32_t i = 0; i < 4 * h; ++i) image.u8(uint8_t(257 - 128)).u8(uint8_t(i)); // 128 repeats
    f.imageData = image.b;
    return psdtest::build(f);
}

// Solid-colour fill layers shaped by small rectangles on a 7680 x 4320 canvas, no merged image.
Bytes shapes_file(int count) {
    std::vector<psdtest::Layer> layers;
    for (int i = 0; i < count; ++i) {
        psdtest::Layer l;
        l.name = "Shape " + std::to_string(i + 1);
        const double x = 100.0 + 200.0 * (i % 30), y = 100.0 + 200.0 * (i / 30);
        const Bytes solid =
                Writer().u32(16)
                        .raw(psdtest::Desc().obj("Clr ", psdtest::rgb_color(255, 0, 0)).bytes())
                        .b;
        l.blocks = {{"SoCo", solid},
                    {"vmsk", psdtest::PathBlock(7680, 4320).rect(x, y, x + 64, y + 48).bytes()}};
        layers.push_back(l);
    }
    psdtest::File f;
    f.width = 7680, f.height = 4320;
    f.layerInfo = psdtest::layer_info(layers);
    f.imageData = Bytes{};
    return psdtest::build(f);
}

// Three 2 x 2 layers, bottom first: "Below", the middle one with its extra data as given (after
// the record's fixed fields; its length is written before it), and "Above".
Bytes damaged_middle_file(const Bytes& middle_extra) {
    const Bytes grey = psdtest::raw_channel(Bytes(4, 90));
    auto record = [&](Writer& w, const Bytes& extra) {
        w.i32(0).i32(0).i32(2).i32(2).u16(1).u16(0).u32(uint32_t(grey.size()));
        w.raw("8BIMnorm").u8(255).u8(0).u8(0).u8(0);
        w.u32(uint32_t(extra.size())).raw(extra);
    };
    auto named = [](const std::string& name) {
        return Writer().u32(0).u32(0).raw(psdtest::pascal_name(name)).b;
    };
    Writer info;
    info.u16(3);
    record(info, named("Below"));
    record(info, middle_extra);
    record(info, named("Above"));
    for (int i = 0; i < 3; ++i) info.raw(grey);
    psdtest::File f;
    f.layerInfo = info.b;
    return psdtest::build(f);
}

// ---- The table ----

enum class Outcome { Opens, MemoryError, OpensOrMemoryError };

struct MemoryCase {
    const char* name;
    std::function<Bytes()> file;      // a file made here; empty for a shared file
    const char* sharedFile = nullptr; // a file of the shared hostile folder
    int64_t cap = 0;                  // bytes alive at most during the read; 0: no cap
    Outcome outcome = Outcome::Opens;
    int64_t maxWorking = -1; // at most this many bytes beside the pixels kept; -1: any
    std::vector<std::string> warnings = {};
    int layersWithPixels = -1; // -1: any
};

// Pixel bytes a read document keeps.
int64_t kept_bytes(const PsdDocument& doc) {
    int64_t n = doc.composite ? int64_t(doc.composite->size()) : 0;
    for (const PsdLayer& l : doc.layers) n += int64_t(l.pixels.size());
    return n;
}

const std::string kHostile = HV_TESTDATA_DIR "/hostile/";

const MemoryCase kCases[] = {
        // ZIP channels become 8-bit planes (one per channel) through a band of inflated rows,
        // never a full-depth copy of a channel.
        {"16-bit ZIP layer reduced as it is inflated",
         [] {
             return one_layer_file(1024, 1024, 16,
                                   [](int id) { return zip_channel(1024, 1024, 16, 2, id + 1); });
         },
         nullptr,
         0,
         Outcome::Opens,
         4 * kMB + 320 * 1024,
         {},
         1},
        {"32-bit ZIP layer with prediction reduced as it is inflated",
         [] {
             return one_layer_file(1024, 1024, 32,
                                   [](int id) { return zip_channel(1024, 1024, 32, 3, id + 1); });
         },
         nullptr,
         0,
         Outcome::Opens,
         4 * kMB + 320 * 1024,
         {},
         1},
        {"8-bit RLE layer composed a row at a time",
         [] { return one_layer_file(1024, 1024, 8, [](int) { return empty_rle_channel(1024); }); },
         nullptr,
         0,
         Outcome::Opens,
         64 * 1024,
         {},
         1},
        {"16-bit merged image made a row at a time",
         [] { return composite_file(2048, 1024, 16); },
         nullptr,
         0,
         Outcome::Opens,
         2 * 64 * 1024, // its two halves on two threads, each a row at a time
         {},
         0},
        {"layer over the memory cap fails cleanly",
         [] { return one_layer_file(4000, 4000, 8, [](int) { return empty_rle_channel(4000); }); },
         nullptr, 32 * kMB, Outcome::MemoryError},
        {"31st small shape on a 7680 x 4320 canvas is kept",
         [] { return shapes_file(32); },
         nullptr,
         0,
         Outcome::Opens,
         -1,
         {},
         32},
        {"mask data running past the extra data",
         [] { return damaged_middle_file(Writer().u32(200).raw(Bytes(20, 0)).b); },
         nullptr,
         0,
         Outcome::Opens,
         -1,
         {"layer 2 (from the bottom): damaged extra data (unexpected end of file at offset 102 (need 200 bytes))"},
         3},
        {"blending ranges running past the extra data",
         [] { return damaged_middle_file(Writer().u32(0).u32(99).raw(Bytes(8, 0)).b); },
         nullptr,
         0,
         Outcome::Opens,
         -1,
         {"layer 2 (from the bottom): damaged extra data (unexpected end of file at offset 106 (need 99 bytes))"},
         3},
        {"name running past the extra data",
         [] { return damaged_middle_file(Writer().u32(0).u32(0).u8(40).raw("Mid").b); },
         nullptr,
         0,
         Outcome::Opens,
         -1,
         {"layer 2 (from the bottom): damaged extra data (unexpected end of file at offset 107 (need 40 bytes))"},
         3},
        // Each opens or fails with the memory error; under a cap of 1 GB (kept small for the
        // sanitizer
        // build) both fail. HostileFilesUnderUlimit below tries the real `ulimit -v 4000000`.
        {"hostile: one 20000 x 20000 layer of empty rows", nullptr, "memory-6gb.psd", 1024 * kMB,
         Outcome::OpensOrMemoryError},
        {"hostile: three 18000 x 18000 layers of empty rows", nullptr, "memory-abort.psd",
         1024 * kMB, Outcome::OpensOrMemoryError},
};

struct Read {
    bool ok = false;
    std::string error;
    PsdDocument doc;
    int64_t working =
            0; // peak bytes alive during the read beyond those alive before and kept after
};

// Reads the case's file through the flat interface's path (file made here written to a
// temporary file), counting memory.
Read read_case(const MemoryCase& c, const std::string& path) {
    Read r;
    const Bytes bytes = psdtest::read_file(path);
    const int64_t before = g_live.load();
    g_peak = before;
    g_cap = c.cap;
    r.ok = psd_parse(bytes, r.doc, r.error, PsdLimits{}, path);
    g_cap = 0;
    r.working = g_peak.load() - before - kept_bytes(r.doc);
    return r;
}

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class PsdMemory : public ::testing::TestWithParam<MemoryCase> {};

} // namespace

TEST_P(PsdMemory, ReadsWithinItsMemory) {
    hv_register_codecs();
    const MemoryCase& c = GetParam();
    std::optional<psdtest::TempFile> temp;
    std::string path;
    if (c.sharedFile) {
        path = kHostile + c.sharedFile;
        if (!fs::exists(path)) GTEST_SKIP() << "shared hostile folder " << kHostile << " is absent";
    } else {
        temp.emplace(c.file(), "memory.psd");
        path = temp->path;
    }
    const Read r = read_case(c, path);
    const std::string memory_error = "not enough memory to read '" + path + "' (";
    if (c.outcome == Outcome::Opens) {
        ASSERT_TRUE(r.ok) << r.error;
    } else if (c.outcome == Outcome::MemoryError) {
        ASSERT_FALSE(r.ok);
    }
    if (!r.ok) {
        EXPECT_EQ(r.error.rfind(memory_error, 0), 0u) << r.error;
        EXPECT_TRUE(r.error.ends_with(" MB needed)")) << r.error;
        return;
    }
    if (c.maxWorking >= 0) {
        EXPECT_LE(r.working, c.maxWorking) << "bytes beside the pixels kept: " << r.working;
    }
    EXPECT_EQ(r.doc.warnings, c.warnings);
    if (c.layersWithPixels >= 0) {
        const auto with_pixels = std::count_if(r.doc.layers.begin(), r.doc.layers.end(),
                                               [](const PsdLayer& l) { return !l.pixels.empty(); });
        EXPECT_EQ(with_pixels, c.layersWithPixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PsdMemory, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MemoryCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// The memory error names the file and the size asked for, and the interface reports it as an
// ordinary failure.
TEST(PsdMemoryError, InterfaceFailsWithTheMemoryText) {
    hv_register_codecs();
    const psdtest::TempFile file(
            one_layer_file(4000, 4000, 8, [](int) { return empty_rle_channel(4000); }), "big.psd");
    g_cap = 32 * kMB;
    PsdHandle* psd = tc_open_psd(file.path.c_str());
    g_cap = 0;
    EXPECT_EQ(psd, nullptr);
    // 4000 x 4000 x 4 bytes = 61.04 MB (of 1,048,576 bytes), counted up.
    EXPECT_EQ(std::string(tc_last_error()),
              "not enough memory to read '" + file.path + "' (62 MB needed)");
    tc_free_psd(psd);
}

// The real limit, on the release build: the hostile files under `ulimit -v 4000000` open or fail
// with the memory error, and never abort. (A sanitizer build cannot run under such a limit.)
TEST(PsdMemoryLimit, HostileFilesUnderUlimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs a build without AddressSanitizer";
#else
    const std::string hvtool = HV_BIN_DIR "/hvtool";
    if (!fs::exists(kHostile)) GTEST_SKIP() << "shared hostile folder " << kHostile << " is absent";
    if (!fs::exists(hvtool)) GTEST_SKIP() << "build hvtool first";
    for (const char* name : {"memory-6gb.psd", "memory-abort.psd"}) {
        const std::string path = kHostile + name;
        const std::string cmd =
                "ulimit -v 4000000; exec " + hvtest::command_line(hvtool, {"psd", path});
        const fs::path err =
                fs::temp_directory_path() / ("psdl-ulimit-" + std::to_string(::getpid()));
        const hvtest::ProgramRun run =
                hvtest::run_program("sh -c " + hvtest::shell_quote(cmd) + " >/dev/null", err);
        fs::remove(err);
        SCOPED_TRACE(name);
        EXPECT_TRUE(run.status == 0 ||
                    (run.status == 7 && // hvtool's status for running out of memory
                     run.err.find("not enough memory to read '" + path) != std::string::npos))
                << "status " << run.status << ": " << run.err;
    }
#endif
}
