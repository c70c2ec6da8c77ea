// psd_parse.cpp — the file header, its acceptance rules and the walk over the file's sections.
#include "psd_layers.h"

#include "document.h"
#include "whole_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace tc::psd {

namespace {

constexpr uint64_t kMaxCanvasPixels = 400'000'000;

const char* color_mode_name(uint16_t mode) {
    switch (mode) {
    case TC_PSD_BITMAP: return "Bitmap";
    case TC_PSD_INDEXED: return "Indexed";
    case TC_PSD_MULTICHANNEL: return "Multichannel";
    case TC_PSD_LAB: return "Lab";
    default: return "unknown";
    }
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

// Where the tagged block after one ending at `end` starts. Blocks are padded to four bytes,
// counted either from the file start or from the section start S; the first position from end on
// that is aligned either way (or reaches E) is taken. When the section start is not itself a
// multiple of four, both alignments lie within the next three bytes and the first one may fall
// inside the other kind of padding; then the aligned position that holds a block signature wins.
uint64_t next_block_position(std::span<const uint8_t> file, uint64_t end, uint64_t S, uint64_t E) {
    uint64_t first = UINT64_MAX;
    for (uint64_t p = end; p < end + 4; ++p) {
        if (p >= E) return first == UINT64_MAX ? p : first;
        if (p % 4 != 0 && (p - S) % 4 != 0) continue;
        if (first == UINT64_MAX) first = p;
        if (E - p >= 4 && (std::memcmp(file.data() + p, "8BIM", 4) == 0 ||
                           std::memcmp(file.data() + p, "8B64", 4) == 0))
            return p;
    }
    return first;
}

// The layer-and-mask section [S, E): the layer information, the global mask, then tagged blocks
// (where 16- and 32-bit files keep their layers).
std::vector<PsdLayerRecord> read_layer_section(PsdReader& r, uint64_t S, uint64_t E,
                                               const PsdFormat& format,
                                               std::vector<std::string>& warnings,
                                               PsdBudget& budget) {
    std::vector<PsdLayerRecord> records;
    const std::span<const uint8_t> file(r.data(), static_cast<size_t>(r.size()));
    const uint64_t info_length = r.read_length();
    uint64_t pos = r.position();
    if (info_length > 0) {
        // The block ends at the section's end at the latest (an empty block when E < pos).
        const uint64_t end = std::max(pos, std::min(saturating_add(pos, info_length), E));
        records = read_layer_info(file.subspan(size_t(pos), size_t(end - pos)), format, warnings,
                                  budget);
        pos = saturating_add(pos, info_length);
    }
    if (pos <= E && E - pos >= 4) {
        r.seek(pos);
        const uint64_t mask_length = r.read_u32(); // global layer mask: not read
        pos = std::min(saturating_add(r.position(), mask_length), E);
    }
    while (records.empty() && pos <= E && E - pos >= 12) {
        r.seek(pos);
        const std::string sig = r.read_signature();
        if (!is_block_signature(sig)) break;
        const std::string key = r.read_signature();
        const uint64_t length =
                (format.isPsb && has_long_length(key)) ? r.read_u64() : r.read_u32();
        if (length > E - std::min(E, r.position())) break;
        const uint64_t start = r.position();
        if (key == "Lr16" || key == "Lr32" || key == "Layr")
            records = read_layer_info(file.subspan(size_t(start), size_t(length)), format, warnings,
                                      budget);
        pos = next_block_position(file, start + length, S, E);
    }
    return records;
}

PsdDocument parse_document(std::span<const uint8_t> bytes, PsdBudget& budget) {
    PsdReader r(bytes);
    const std::string signature = r.read_signature();
    if (signature != "8BPS") psd_fail("not a Photoshop file (missing 8BPS signature)");
    const uint16_t version = r.read_u16();
    if (version != 1 && version != 2)
        psd_fail(TC_ERROR_UNSUPPORTED, "unsupported PSD version " + std::to_string(version));
    r.skip(6);
    const uint16_t channel_count = r.read_u16();
    PsdDocument doc;
    doc.isPsb = version == 2;
    doc.height = r.read_u32();
    doc.width = r.read_u32();
    doc.depth = r.read_u16();
    doc.colorMode = r.read_u16();
    if (doc.depth != 8 && doc.depth != 16 && doc.depth != 32)
        psd_fail(TC_ERROR_UNSUPPORTED, "unsupported bit depth " + std::to_string(doc.depth) +
                                               " (8, 16 and 32 supported)");
    if (doc.colorMode != TC_PSD_GRAYSCALE && doc.colorMode != TC_PSD_RGB &&
        doc.colorMode != TC_PSD_CMYK && doc.colorMode != TC_PSD_DUOTONE)
        psd_fail(TC_ERROR_UNSUPPORTED, std::string("unsupported color mode: ") +
                                               color_mode_name(doc.colorMode) +
                                               " \xE2\x80\x94 convert to RGB in Photoshop first");
    const uint64_t canvas = uint64_t(doc.width) * doc.height;
    if (doc.width == 0 || doc.height == 0 || canvas > kMaxCanvasPixels)
        psd_fail(canvas > kMaxCanvasPixels ? TC_ERROR_TOO_LARGE : TC_ERROR_DAMAGED,
                 "invalid or too large canvas size");
    r.skip(r.read_u32()); // colour mode data
    r.skip(r.read_u32()); // image resources

    PsdReader sections(bytes, doc.isPsb);
    sections.seek(r.position());
    const uint64_t L = sections.read_length();
    const uint64_t S = sections.position();
    if (L > bytes.size() - S) psd_fail("corrupt layer section length");
    const uint64_t E = S + L;

    const PsdFormat format{doc.isPsb, doc.depth, doc.colorMode, doc.width, doc.height};
    std::vector<PsdLayerRecord> records;
    if (L > 0) records = read_layer_section(sections, S, E, format, doc.warnings, budget);

    sections.seek(E);
    if (sections.remaining() >= 2) {
        try {
            if (canvas > budget.limits.maxLayerPixels) psd_fail("too large for this reader");
            doc.composite = read_composite(sections, doc.width, doc.height, channel_count,
                                           doc.depth, doc.colorMode, doc.isPsb, budget);
        } catch (const PsdError& e) {
            doc.warnings.push_back(std::string("composite image: ") + e.what());
        }
    }
    doc.layers = build_layer_tree(std::move(records));
    return doc;
}

// "not enough memory to read '<name>' (<N> MB needed)", as the whole-file reader says it.
Failure out_of_memory(std::string_view name, uint64_t bytes) {
    hv::FileReadError error;
    error.status = hv::FileReadStatus::out_of_memory;
    error.size = bytes;
    return Failure{TC_ERROR_OUT_OF_MEMORY, error.message(std::string(name))};
}

} // namespace

bool psd_parse(std::span<const uint8_t> bytes, PsdDocument& out, Failure& failure,
               const PsdLimits& limits, std::string_view name) {
    PsdBudget budget{limits};
    try {
        out = parse_document(bytes, budget);
        return true;
    } catch (const PsdError& e) {
        failure = Failure{e.code, e.what()};
    } catch (const PsdOutOfMemory& e) {
        failure = out_of_memory(name, e.bytes);
    } catch (const std::bad_alloc&) {
        // A smaller allocation than the pixel buffers: the pixels held so far are what is known.
        failure = out_of_memory(name, budget.heldBytes);
    }
    return false;
}

bool psd_parse(std::span<const uint8_t> bytes, PsdDocument& out, std::string& error,
               const PsdLimits& limits, std::string_view name) {
    Failure failure;
    const bool ok = psd_parse(bytes, out, failure, limits, name);
    if (!ok) error = failure.text;
    return ok;
}

bool psd_open(const std::string& path, PsdDocument& out, Failure& failure,
              const PsdLimits& limits) {
    std::vector<uint8_t> bytes;
    return read_file_for_core(path, limits.maxFileBytes, bytes, failure) &&
           psd_parse(bytes, out, failure, limits, sanitize_utf8(path));
}

bool psd_open(const std::string& path, PsdDocument& out, std::string& error,
              const PsdLimits& limits) {
    Failure failure;
    const bool ok = psd_open(path, out, failure, limits);
    if (!ok) error = failure.text;
    return ok;
}

} // namespace tc::psd
