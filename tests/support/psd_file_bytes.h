// psd_file_bytes.h — building small Photoshop files byte by byte for tests: header, layer
// records with channels and tagged blocks, section blocks and the merged image.
#pragma once

#include "psd_descriptor_bytes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace psdtest {

struct Channel {
    int16_t id = 0;
    Bytes data; // compression word included
};

inline Bytes raw_channel(const Bytes& samples) { return Writer().u16(0).raw(samples).b; }

// A zlib stream of stored (uncompressed) deflate blocks: what any inflater must accept.
inline Bytes zlib_stored(const Bytes& data) {
    Writer w;
    w.u8(0x78).u8(0x01);
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + n == data.size();
        w.u8(last ? 1 : 0);
        w.u8(uint8_t(n)).u8(uint8_t(n >> 8)).u8(uint8_t(~n)).u8(uint8_t(~n >> 8));
        w.b.insert(w.b.end(), data.begin() + long(at), data.begin() + long(at + n));
        at += n;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : data) a = (a + c) % 65521, b = (b + a) % 65521;
    return w.u32((b << 16) | a).b;
}
inline Bytes filled(size_t n, uint8_t v) { return Bytes(n, v); }

// One layer record with its channel data. Fields are written as they stand.
struct Layer {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Channel> channels;
    std::string signature = "8BIM";
    std::string blend = "norm";
    uint8_t opacity = 255, clipping = 0, flags = 0;
    Bytes mask;       // layer mask data (its u32 length is written before it)
    std::string name; // bytes of the Pascal name
    std::vector<std::pair<std::string, Bytes>> blocks; // "8BIM" tagged blocks, u32 lengths
    Bytes junkBeforeBlocks;                            // bytes placed before the first block
    std::optional<uint16_t> channelCount;              // written instead of channels.size()
};

// An 8-bit layer of solid colour (r, g, b, a) with raw channels 0, 1, 2 and -1.
inline Layer solid_layer(std::string name, int32_t left, int32_t top, int32_t w, int32_t h,
                         uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    Layer l;
    l.name = std::move(name);
    l.left = left, l.top = top, l.right = left + w, l.bottom = top + h;
    const size_t n = size_t(w) * size_t(h);
    l.channels = {{-1, raw_channel(filled(n, a))},
                  {0, raw_channel(filled(n, r))},
                  {1, raw_channel(filled(n, g))},
                  {2, raw_channel(filled(n, b))}};
    return l;
}

inline Bytes section_block(uint32_t type) { return Writer().u32(type).b; }

// A group's opening record (type 1 open, 2 closed) and its end marker; stored above the members.
inline Layer group_open(std::string name, uint32_t type = 1, bool hidden = false,
                        uint8_t opacity = 255) {
    Layer l;
    l.name = std::move(name);
    l.flags = hidden ? 0x02 : 0;
    l.opacity = opacity;
    l.blocks.push_back({"lsct", Writer().u32(type).raw("8BIM").raw("pass").b});
    return l;
}
inline Layer group_end() {
    Layer l;
    l.name = "</Layer group>";
    l.blocks.push_back({"lsct", section_block(3)});
    return l;
}

inline Bytes pascal_name(const std::string& name) {
    Writer w;
    w.u8(uint8_t(name.size())).raw(name);
    while (w.b.size() % 4) w.u8(0);
    return w.b;
}

// A layer-information block: count, records, channel data. Layers are given bottom first.
inline Bytes layer_info(const std::vector<Layer>& layers, bool psb = false,
                        std::optional<int16_t> count = std::nullopt) {
    Writer w;
    w.u16(uint16_t(count ? *count : int16_t(layers.size())));
    for (const Layer& l : layers) {
        w.i32(l.top).i32(l.left).i32(l.bottom).i32(l.right);
        w.u16(l.channelCount ? *l.channelCount : uint16_t(l.channels.size()));
        for (const Channel& c : l.channels) {
            w.u16(uint16_t(c.id));
            psb ? w.u64(c.data.size()) : w.u32(uint32_t(c.data.size()));
        }
        w.raw(l.signature).raw(l.blend).u8(l.opacity).u8(l.clipping).u8(l.flags).u8(0);
        Writer extra;
        extra.u32(uint32_t(l.mask.size())).raw(l.mask);
        extra.u32(0); // blending ranges
        extra.raw(pascal_name(l.name));
        extra.raw(l.junkBeforeBlocks);
        for (const auto& [key, data] : l.blocks)
            extra.raw("8BIM").raw(key).u32(uint32_t(data.size())).raw(data);
        w.u32(uint32_t(extra.b.size())).raw(extra.b);
    }
    for (const Layer& l : layers)
        for (const Channel& c : l.channels) w.raw(c.data);
    return w.b;
}

// Layer mask data of 20 bytes: rectangle, default colour, flags.
inline Bytes mask_data(int32_t top, int32_t left, int32_t bottom, int32_t right,
                       uint8_t defaultColor, uint8_t flags = 0) {
    return Writer().i32(top).i32(left).i32(bottom).i32(right).u8(defaultColor).u8(flags).u16(0).b;
}

struct File {
    uint32_t width = 4, height = 4;
    uint16_t depth = 8, mode = 3, channels = 3, version = 1;
    std::optional<Bytes> layerInfo; // written with its length; absent: length 0
    std::vector<std::pair<std::string, Bytes>> sectionBlocks; // after the global mask
    bool emptyLayerSection = false;                           // layer-and-mask length 0
    std::optional<Bytes> imageData;      // from the compression word on; absent: raw, all 200
    Bytes colorModeData, imageResources; // written with their u32 lengths
};

// Keys whose tagged blocks have an 8-byte length in a PSB.
inline bool long_length_key(const std::string& key) {
    for (const char* k : {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn", "Alph", "FMsk",
                          "lnk2", "FEid", "FXid", "PxSD"})
        if (key == k) return true;
    return false;
}

inline Bytes build(const File& f) {
    const bool psb = f.version == 2;
    Writer w;
    w.raw("8BPS").u16(f.version).u32(0).u16(0).u16(f.channels).u32(f.height).u32(f.width);
    w.u16(f.depth).u16(f.mode);
    w.u32(uint32_t(f.colorModeData.size())).raw(f.colorModeData);
    w.u32(uint32_t(f.imageResources.size())).raw(f.imageResources);
    Writer section;
    if (!f.emptyLayerSection) {
        const Bytes info = f.layerInfo ? *f.layerInfo : Bytes{};
        psb ? section.u64(info.size()) : section.u32(uint32_t(info.size()));
        section.raw(info);
        section.u32(0); // global layer mask
        for (const auto& [key, data] : f.sectionBlocks) {
            section.raw("8BIM").raw(key);
            const bool long_len = psb && long_length_key(key);
            long_len ? section.u64(data.size()) : section.u32(uint32_t(data.size()));
            section.raw(data);
            while (section.b.size() % 4) section.u8(0);
        }
    }
    psb ? w.u64(section.b.size()) : w.u32(uint32_t(section.b.size()));
    w.raw(section.b);
    if (f.imageData) {
        w.raw(*f.imageData);
    } else {
        w.u16(0);
        w.raw(filled(size_t(f.width) * f.height * f.channels * (f.depth / 8), 200));
    }
    return w.b;
}

// A file in the test's temporary folder, removed when the object goes.
struct TempFile {
    std::string path;
    explicit TempFile(const Bytes& bytes, const std::string& name = "test.psd") {
        static int serial = 0;
        path = (std::filesystem::temp_directory_path() /
                ("psdl-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "-" +
                 name))
                       .string();
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
    ~TempFile() { std::remove(path.c_str()); }
};

} // namespace psdtest
