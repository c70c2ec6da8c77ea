// psd_records.cpp — layer records with their tagged blocks and channel data, the group tree and
// blend-mode names.
//
// Index:
//   [SECTION] Records: tagged blocks, mask and name
//   [SECTION] Planning a record's channels within the limits
//   [SECTION] Decoding the pixels, on one thread or two
//   [SECTION] The layer-info block
//   [SECTION] The group tree
//   [SECTION] Blend-mode names
#include "psd_layers.h"

#include "document.h"
#include "psd_fill.h"
#include "psd_text.h"
#include "psd_vector.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <exception>

namespace tc::psd {

// [SECTION] Records: tagged blocks, mask and name

int32_t PsdLayerRecord::width() const {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(right) - left, 0, INT32_MAX));
}

int32_t PsdLayerRecord::height() const {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(bottom) - top, 0, INT32_MAX));
}

bool has_long_length(const std::string& key) {
    static constexpr const char* kKeys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                            "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
    for (const char* k : kKeys)
        if (key == k) return true;
    return false;
}

bool is_block_signature(const std::string& sig) { return sig == "8BIM" || sig == "8B64"; }

namespace {

void handle_tagged_block(const std::string& key, std::span<const uint8_t> block,
                         PsdLayerRecord& rec, const PsdFormat& format,
                         std::vector<std::string>& warnings) {
    if (key == "luni") {
        try {
            PsdReader r(block, format.isPsb);
            std::string name = r.read_unicode_string();
            if (!name.empty()) rec.name = std::move(name);
        } catch (const PsdError&) {
            // A malformed Unicode name keeps the Pascal name.
        }
    } else if (key == "lsct" || key == "lsdk") {
        PsdReader r(block, format.isPsb);
        if (block.size() >= 4) rec.sectionType = r.read_u32();
        if (block.size() >= 12 && r.read_signature() == "8BIM")
            rec.blendKey = tc::sanitize_utf8(r.read_signature());
    } else if (key == "iOpa") {
        if (!block.empty()) rec.fillOpacity = block[0];
    } else if (key == "TySh") {
        read_text_layer_block(block, rec, warnings);
    } else if (key == "SoCo" || key == "GdFl" || key == "PtFl") {
        read_fill_block(key, block, rec, warnings);
    } else if (key == "vmsk" || key == "vsms") {
        read_vector_mask_block(block, rec, format.width, format.height);
    }
}

// The tagged blocks of a record's extra data, from the reader's position up to extra_end.
void read_record_blocks(PsdReader& r, uint64_t extra_end, PsdLayerRecord& rec,
                        const PsdFormat& format, std::vector<std::string>& warnings) {
    while (extra_end >= 12 && r.position() <= extra_end - 12) {
        const uint64_t start = r.position();
        if (!is_block_signature(r.read_signature())) {
            r.seek(start + 1); // resynchronise byte by byte over padding and junk
            continue;
        }
        const std::string key = r.read_signature();
        const uint64_t length =
                (format.isPsb && has_long_length(key)) ? r.read_u64() : r.read_u32();
        if (length > extra_end - std::min(extra_end, r.position())) break;
        handle_tagged_block(key, r.take(length), rec, format, warnings);
    }
}

// The mask, blending ranges and name at the start of a record's extra data (ex ends with it),
// leaving ex at the first tagged block.
void read_mask_and_name(PsdReader& ex, PsdLayerRecord& rec) {
    const uint32_t mask_length = ex.read_u32();
    try {
        const uint64_t mask_start = ex.position();
        if (mask_length >= 18) {
            rec.mask.top = ex.read_i32();
            rec.mask.left = ex.read_i32();
            rec.mask.bottom = ex.read_i32();
            rec.mask.right = ex.read_i32();
            rec.mask.defaultColor = ex.read_u8();
            rec.mask.state = (ex.read_u8() & 0x02) ? MaskState::Disabled : MaskState::Enabled;
        }
        ex.seek(mask_start);
        ex.skip(mask_length);
    } catch (const PsdError&) {
        rec.mask = UserMask{}; // mask data running past the extra data is not trusted
        throw;
    }
    ex.skip(ex.read_u32()); // blending ranges
    const uint8_t name_length = ex.read_u8();
    rec.name = hv::latin1_to_utf8(ex.take(name_length));
    const uint64_t padding = (4 - (1 + uint64_t(name_length)) % 4) % 4;
    ex.seek(std::min(ex.position() + padding, ex.size()));
}

// Record `index` (from 0, in file order) of a block.
PsdLayerRecord read_record(PsdReader& r, int index, const PsdFormat& format,
                           std::vector<std::string>& warnings) {
    PsdLayerRecord rec;
    rec.top = r.read_i32();
    rec.left = r.read_i32();
    rec.bottom = r.read_i32();
    rec.right = r.read_i32();
    const uint16_t channel_count = r.read_u16();
    if (channel_count > 64) psd_fail("corrupt layer record (channel count)");
    rec.channels.reserve(channel_count);
    for (uint16_t i = 0; i < channel_count; ++i) {
        PsdChannelInfo ch;
        ch.id = r.read_i16();
        ch.length = r.read_length();
        rec.channels.push_back(ch);
    }
    if (!is_block_signature(r.read_signature())) psd_fail("corrupt layer record (blend signature)");
    rec.blendKey = tc::sanitize_utf8(r.read_signature());
    rec.opacity = r.read_u8();
    rec.clipping = r.read_u8() != 0;
    rec.hidden = (r.read_u8() & 0x02) != 0;
    r.skip(1);
    const uint32_t extra_length = r.read_u32();
    r.need(extra_length);
    const uint64_t extra_end = r.position() + extra_length;
    // The extra data is read through a reader ending at its end, so nothing inside it can reach
    // the next record; offsets still count from the start of the block.
    PsdReader ex(r.data(), extra_end, format.isPsb);
    ex.seek(r.position());
    r.seek(extra_end);
    try {
        read_mask_and_name(ex, rec);
    } catch (const PsdError& e) {
        // The record's length still leads to the next one: keep the layer with what was read
        // and leave out the rest of its extra data (tagged blocks included).
        const std::string who =
                rec.name.empty() ? "layer " + std::to_string(index + 1) + " (from the bottom)"
                                 : "layer '" + rec.name + "'";
        warnings.push_back(who + ": damaged extra data (" + e.what() + ")");
        return rec;
    }
    read_record_blocks(ex, extra_end, rec, format, warnings);
    return rec;
}

// [SECTION] Planning a record's channels within the limits

std::string layer_warning(const PsdLayerRecord& rec, const std::string& text) {
    return "layer '" + rec.name + "' " + text;
}

// Claims room for a rectangle's pixels; false (with a warning) when it is over the limits.
bool claim_pixels(PsdBudget& budget, uint64_t pixels, const PsdLayerRecord& rec, const char* what,
                  int64_t w, int64_t h, std::vector<std::string>& warnings) {
    if (pixels > budget.limits.maxLayerPixels ||
        pixels > budget.limits.maxTotalPixels -
                         std::min(budget.used, budget.limits.maxTotalPixels)) {
        warnings.push_back("layer '" + rec.name + "': " + what + " too large (" +
                           std::to_string(w) + " x " + std::to_string(h) + " pixels), left out");
        return false;
    }
    budget.used += pixels;
    return true;
}

// The channels of one record, gathered in record order: for each colour role the first channel
// that reads (raw and PackBits data are checked and read later, row by row; ZIP data is inflated
// into the role's plane now), the user mask plane, and the warnings of channels that fail.
class LayerChannels {
public:
    LayerChannels(const PsdFormat& format, PsdBudget& budget, size_t maskSamples)
            : format_(format), budget_(budget), maskSamples_(maskSamples) {}

    // Reads one channel of id (w x h samples); throws PsdError with its error text.
    void add(int16_t id, std::span<const uint8_t> bytes, uint16_t compression, uint32_t w,
             uint32_t h) {
        DecodeScratch& s = budget_.scratch;
        ChannelRole role = channel_role(id, format_.colorMode);
        if (role == kRoleUserMask && !hasMask_) {
            decode_channel_into(bytes, compression, w, h, format_.depth, format_.isPsb,
                                grow_scratch(s.mask, maskSamples_, budget_), budget_);
            hasMask_ = true;
            return;
        }
        if (role >= kColorRoles || roles_[role]) role = kRoleUnused; // read for its warnings only
        std::vector<uint8_t>& plane = s.planes[role == kRoleUnused ? kColorRoles : role];
        const ChannelRows rows = channel_rows(bytes, compression, w, h, format_.depth,
                                              format_.isPsb, plane, budget_);
        if (role == kRoleUnused) return;
        channels_[role] = rows;
        roles_[role] = &channels_[role];
    }

    // The record's RGBA (w x h), its user mask and vector mask applied. A band of rows at a time,
    // so that each band is masked while it is still in the cache.
    PixelBytes compose(const PsdLayerRecord& rec, uint32_t w, uint32_t h) {
        PixelBytes rgba = allocate_pixels(size_t(w) * h * 4, budget_);
        VectorMaskBands vector_mask(rec);
        constexpr size_t kBandBytes = 256 * 1024;
        const uint32_t band = uint32_t(std::clamp<size_t>(kBandBytes / (size_t(w) * 4), 1, 64));
        for (uint32_t first = 0; first < h; first += band) {
            const uint32_t rows = std::min(band, h - first);
            uint8_t* px = rgba.data() + size_t(first) * w * 4;
            compose_rows(px, w, rows, format_.colorMode, format_.depth, roles_, false, budget_);
            apply_user_mask_rows(px, w, first, rows, rec, user_mask());
            vector_mask.apply(px, int32_t(first), int32_t(rows));
        }
        return rgba;
    }

    const uint8_t* user_mask() const { return hasMask_ ? budget_.scratch.mask.data() : nullptr; }

private:
    const PsdFormat& format_;
    PsdBudget& budget_;
    size_t maskSamples_;
    ChannelRows channels_[kColorRoles];
    ChannelRows* roles_[kColorRoles] = {};
    bool hasMask_ = false;
};

// What making one record's pixels needs, found in record order before any record is decoded: its
// channels' bytes and the room claimed for it, with the warnings of the claims.
struct RecordPlan {
    std::vector<std::span<const uint8_t>> channels; // one per channel of the record
    int64_t lw = 0, lh = 0, mw = 0, mh = 0;
    bool layerOk = true, maskOk = true, fillOk = false;
    std::vector<std::string> claims;    // the layer's and the mask's, before the channels' warnings
    std::vector<std::string> fillClaim; // the fill layer's, after them
    uint64_t heldBefore = 0;            // bytes of pixels the records before it make
    uint64_t makes = 0;                 // bytes of pixels it makes
};

// Plans one record (reader at its first channel; left after its last); its claims count in
// budget. heldBefore is the caller's to set.
RecordPlan plan_record(PsdReader& r, const PsdLayerRecord& rec, const PsdFormat& format,
                       PsdBudget& budget) {
    RecordPlan p;
    p.lw = rec.width(), p.lh = rec.height();
    const bool has_mask = rec.mask.state != MaskState::None;
    p.mw = has_mask ? std::max<int64_t>(0, int64_t(rec.mask.right) - rec.mask.left) : 0;
    p.mh = has_mask ? std::max<int64_t>(0, int64_t(rec.mask.bottom) - rec.mask.top) : 0;
    // Sizes are checked once per rectangle, before anything is allocated.
    const bool decodes_layer =
            std::any_of(rec.channels.begin(), rec.channels.end(),
                        [](const PsdChannelInfo& c) { return c.id >= -1 && c.length >= 2; });
    const bool wants_layer =
            p.lw > 0 && p.lh > 0 && (decodes_layer || rec.sectionType == kSectionNormal);
    p.layerOk = !wants_layer || claim_pixels(budget, uint64_t(p.lw) * uint64_t(p.lh), rec, "layer",
                                             p.lw, p.lh, p.claims);
    const bool wants_mask =
            p.mw > 0 && p.mh > 0 &&
            std::any_of(rec.channels.begin(), rec.channels.end(),
                        [](const PsdChannelInfo& c) { return c.id == -2 && c.length >= 2; });
    p.maskOk = !wants_mask || claim_pixels(budget, uint64_t(p.mw) * uint64_t(p.mh), rec, "mask",
                                           p.mw, p.mh, p.claims);
    for (const PsdChannelInfo& ch : rec.channels) p.channels.push_back(r.take(ch.length));
    if (rec.sectionType != kSectionNormal) return p;
    if (p.lw > 0 && p.lh > 0) {
        if (p.layerOk) p.makes = uint64_t(p.lw) * uint64_t(p.lh) * 4;
    } else if (rec.fill) {
        // A fill layer without channel pixels covers its vector mask's bounds, or the canvas.
        const PsdRect rect = fill_rect(rec, format.width, format.height);
        const int64_t fw = int64_t(rect.right) - rect.left, fh = int64_t(rect.bottom) - rect.top;
        p.fillOk = !rect.empty() && claim_pixels(budget, uint64_t(fw) * uint64_t(fh), rec,
                                                 "fill layer", fw, fh, p.fillClaim);
        if (p.fillOk) p.makes = uint64_t(fw) * uint64_t(fh) * 4;
    }
    return p;
}

// [SECTION] Decoding the pixels, on one thread or two

// Decodes one planned record's channels and makes its pixels. budget is the decoding thread's
// (its heldBytes the bytes made before this record); channel warnings go to warnings.
void make_record_pixels(PsdLayerRecord& rec, const RecordPlan& p, const PsdFormat& format,
                        PsdBudget& budget, std::vector<std::string>& warnings) {
    LayerChannels channels(format, budget, size_t(p.mw) * size_t(p.mh));
    for (size_t i = 0; i < rec.channels.size(); ++i) {
        const PsdChannelInfo& ch = rec.channels[i];
        PsdReader channel(p.channels[i]);
        const bool is_mask = ch.id == -2 || ch.id == -3;
        const int64_t w = is_mask ? p.mw : p.lw, h = is_mask ? p.mh : p.lh;
        if (ch.id == -3 || ch.length < 2 || w == 0 || h == 0) continue;
        if (!(is_mask ? p.maskOk : p.layerOk)) continue;
        const uint16_t compression = channel.read_u16();
        try {
            channels.add(ch.id, channel.take(channel.remaining()), compression, uint32_t(w),
                         uint32_t(h));
        } catch (const PsdError& e) {
            warnings.push_back(
                    layer_warning(rec, "channel " + std::to_string(ch.id) + ": " + e.what()));
        }
    }
    if (rec.sectionType != kSectionNormal) return;
    if (p.lw > 0 && p.lh > 0) {
        if (p.layerOk) rec.pixels = channels.compose(rec, uint32_t(p.lw), uint32_t(p.lh));
    } else if (p.fillOk) {
        make_fill_pixels(rec, format.width, format.height);
        budget.heldBytes += rec.pixels.size();
        if (!rec.pixels.empty())
            apply_user_mask_plane(rec.pixels.data(), uint32_t(rec.width()), uint32_t(rec.height()),
                                  rec, channels.user_mask());
    }
}

// One record's decoding as it came out: its channel warnings, and what it threw.
struct RecordResult {
    std::vector<std::string> warnings;
    std::exception_ptr error;
    uint64_t heldBytes = 0; // the decoding budget's when it finished or threw
};

// Decodes the planned records, on one thread or two (see PsdLimits::parallelPixels), each thread
// taking the next record not yet taken. Each has a budget of its own (the limits, and its own
// working buffers); every record comes out as it would on one.
std::vector<RecordResult> make_all_pixels(std::vector<PsdLayerRecord>& records,
                                          const std::vector<RecordPlan>& plans,
                                          const PsdFormat& format, PsdBudget& budget) {
    std::vector<RecordResult> results(plans.size());
    std::atomic<size_t> next{0};
    const auto work = [&](PsdBudget& own) {
        for (size_t i; (i = next++) < plans.size();) {
            own.heldBytes = plans[i].heldBefore;
            try {
                make_record_pixels(records[i], plans[i], format, own, results[i].warnings);
            } catch (...) {
                results[i].error = std::current_exception();
            }
            results[i].heldBytes = own.heldBytes;
        }
    };
    uint64_t pixels = 0;
    size_t with_pixels = 0;
    for (const RecordPlan& p : plans)
        if (p.makes > 0) pixels += p.makes / 4, ++with_pixels;
    std::optional<std::thread> helper;
    PsdBudget helper_budget(budget.limits);
    if (pixels >= budget.limits.parallelPixels && with_pixels >= 2)
        helper = second_thread([&] { work(helper_budget); });
    work(budget);
    if (helper) helper->join();
    return results;
}

} // namespace

// [SECTION] The layer-info block

std::vector<PsdLayerRecord> read_layer_info(std::span<const uint8_t> block, const PsdFormat& format,
                                            std::vector<std::string>& warnings, PsdBudget& budget) {
    PsdReader r(block, format.isPsb);
    const int count = std::abs(int(r.read_i16()));
    std::vector<PsdLayerRecord> records;
    // A record takes at least 34 bytes, which bounds what a hostile count can reserve.
    records.reserve(std::min<size_t>(size_t(count), block.size() / 34));
    for (int i = 0; i < count; ++i) records.push_back(read_record(r, i, format, warnings));

    // Every record is planned first, in order; a block cut short ends the planning, and its error
    // comes after what the records before it make of themselves.
    std::vector<RecordPlan> plans;
    std::exception_ptr cut_short;
    uint64_t held = budget.heldBytes;
    try {
        for (const PsdLayerRecord& rec : records) {
            plans.push_back(plan_record(r, rec, format, budget));
            plans.back().heldBefore = held;
            held += plans.back().makes;
        }
    } catch (const PsdError&) {
        cut_short = std::current_exception();
    }
    std::vector<RecordResult> results = make_all_pixels(records, plans, format, budget);
    for (size_t i = 0; i < plans.size(); ++i) {
        warnings.insert(warnings.end(), plans[i].claims.begin(), plans[i].claims.end());
        warnings.insert(warnings.end(), results[i].warnings.begin(), results[i].warnings.end());
        budget.heldBytes = results[i].heldBytes;
        if (results[i].error) std::rethrow_exception(results[i].error);
        warnings.insert(warnings.end(), plans[i].fillClaim.begin(), plans[i].fillClaim.end());
    }
    if (cut_short) std::rethrow_exception(cut_short);
    return records;
}

// [SECTION] The group tree

std::vector<PsdLayer> build_layer_tree(std::vector<PsdLayerRecord>&& records) {
    std::vector<PsdLayer> out;
    std::vector<int32_t> open; // indexes into out of the enclosing groups, innermost last
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        PsdLayerRecord& rec = *it;
        if (rec.sectionType == kSectionGroupEnd) {
            if (!open.empty()) open.pop_back();
            continue;
        }
        PsdLayer layer;
        layer.name = std::move(rec.name);
        layer.blendKey = std::move(rec.blendKey);
        layer.isGroup =
                rec.sectionType == kSectionOpenGroup || rec.sectionType == kSectionClosedGroup;
        layer.opacity = rec.opacity / 255.0f;
        if (!layer.isGroup) layer.opacity *= rec.fillOpacity / 255.0f;
        layer.left = rec.left;
        layer.top = rec.top;
        layer.visible = !rec.hidden;
        layer.clipping = rec.clipping;
        layer.depth = static_cast<int32_t>(open.size());
        if (!open.empty()) {
            const PsdLayer& g = out[size_t(open.back())];
            layer.parent = open.back();
            layer.effectiveOpacity = g.effectiveOpacity * layer.opacity;
            layer.effectiveVisible = g.effectiveVisible && layer.visible;
        } else {
            layer.parent = -1;
            layer.effectiveOpacity = layer.opacity;
            layer.effectiveVisible = layer.visible;
        }
        if (!rec.pixels.empty()) {
            layer.width = rec.width();
            layer.height = rec.height();
            layer.pixels = std::move(rec.pixels);
        }
        layer.text = std::move(rec.text);
        out.push_back(std::move(layer));
        if (out.back().isGroup) open.push_back(static_cast<int32_t>(out.size() - 1));
    }
    return out;
}

// [SECTION] Blend-mode names

const char* blend_mode_name(std::string_view key) {
    static constexpr std::pair<const char*, const char*> kNames[] = {
            {"pass", "Pass Through"},  {"norm", "Normal"},       {"diss", "Dissolve"},
            {"dark", "Darken"},        {"mul ", "Multiply"},     {"idiv", "Color Burn"},
            {"lbrn", "Linear Burn"},   {"dkCl", "Darker Color"}, {"lite", "Lighten"},
            {"scrn", "Screen"},        {"div ", "Color Dodge"},  {"lddg", "Linear Dodge (Add)"},
            {"lgCl", "Lighter Color"}, {"over", "Overlay"},      {"sLit", "Soft Light"},
            {"hLit", "Hard Light"},    {"vLit", "Vivid Light"},  {"lLit", "Linear Light"},
            {"pLit", "Pin Light"},     {"hMix", "Hard Mix"},     {"diff", "Difference"},
            {"smud", "Exclusion"},     {"fsub", "Subtract"},     {"fdiv", "Divide"},
            {"hue ", "Hue"},           {"sat ", "Saturation"},   {"colr", "Color"},
            {"lum ", "Luminosity"},
    };
    if (key.size() == 4)
        for (const auto& [k, name] : kNames)
            if (key == k) return name;
    return "Normal";
}

} // namespace tc::psd
