// Real Photoshop files: every file of the test folder opens with consistent layers or fails with
// the text for its colour mode or depth; chosen files show the layers a designer sees; cut and
// damaged files fail or warn as they should.
#include "psd/psd_layers.h"
#include "psd_file_bytes.h"
#include "psd_parsed.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::parse;
using psdtest::Parsed;
namespace fs = std::filesystem;

namespace {

const std::string kDir = HV_TESTDATA_DIR "/psd/";

Parsed open(const std::string& name) { return parse(psdtest::read_file(kDir + name)); }

struct PsdFiles : ::testing::Test {
    void SetUp() override { hv_register_codecs(); }
};

// Offsets of a PSD/PSB file's sections, read straight from its header.
struct Sections {
    uint64_t colorData = 26, resources = 0, layerLength = 0, S = 0, E = 0;
};

Sections sections_of(const Bytes& b) {
    PsdReader r(b, b[5] == 2);
    Sections s;
    r.seek(26);
    r.skip(r.read_u32());
    s.resources = r.position();
    r.skip(r.read_u32());
    s.layerLength = r.position();
    const uint64_t L = r.read_length();
    s.S = r.position();
    s.E = s.S + L;
    return s;
}

} // namespace

TEST_F(PsdFiles, EveryFileOpensOrFailsWithItsOwnText) {
    const std::string dash = " \xE2\x80\x94 convert to RGB in Photoshop first";
    const std::map<std::string, std::string> refused = {
        {"colormodes/4x4_16bit_lab.psd", "unsupported color mode: Lab" + dash},
        {"colormodes/4x4_8bit_lab.psd", "unsupported color mode: Lab" + dash},
        {"descriptors/stroke-color-descriptors-lab.psd", "unsupported color mode: Lab" + dash},
        {"colormodes/4x4_16bit_multichannel.psd", "unsupported color mode: Multichannel" + dash},
        {"colormodes/4x4_8bit_index_color.psd", "unsupported color mode: Indexed" + dash},
        {"colormodes/4x4_1bit_bitmap.psd", "unsupported bit depth 1 (8, 16 and 32 supported)"},
    };
    int opened = 0, failed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kDir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".psd" && ext != ".psb") continue;
        const std::string rel = fs::relative(entry.path(), kDir).string();
        SCOPED_TRACE(rel);
        PsdHandle* h = tc_open_psd(entry.path().c_str());
        const auto it = refused.find(rel);
        if (it != refused.end()) {
            EXPECT_EQ(h, nullptr);
            EXPECT_STREQ(tc_last_error(), it->second.c_str());
            ++failed;
            tc_free_psd(h);
            continue;
        }
        ASSERT_NE(h, nullptr) << tc_last_error();
        ++opened;
        PsdInfo info{};
        ASSERT_EQ(tc_psd_info(h, &info), 0);
        EXPECT_EQ(info.isPsb, ext == ".psb");
        EXPECT_TRUE(info.hasComposite) << info.warnings;
        int32_t cw = 0, ch = 0;
        EXPECT_NE(tc_psd_composite_pixels(h, &cw, &ch), nullptr);
        EXPECT_EQ(uint32_t(cw), info.width);
        for (int32_t i = 0; i < info.layerCount; ++i) {
            PsdLayerInfo L{};
            ASSERT_EQ(tc_psd_layer_info(h, i, &L), 0);
            // Parents come before their members, are groups, and are one level up.
            if (L.parent >= 0) {
                PsdLayerInfo P{};
                ASSERT_LT(L.parent, i);
                ASSERT_EQ(tc_psd_layer_info(h, L.parent, &P), 0);
                EXPECT_TRUE(P.isGroup);
                EXPECT_EQ(L.depth, P.depth + 1);
                EXPECT_LE(L.effectiveOpacity, P.effectiveOpacity + 1e-6f);
                EXPECT_EQ(L.effectiveVisible, L.visible && P.effectiveVisible);
            } else {
                EXPECT_EQ(L.depth, 0);
            }
            int32_t w = -1, hh = -1;
            const uint8_t* px = tc_psd_layer_pixels(h, i, &w, &hh);
            EXPECT_EQ(px != nullptr, L.width > 0 && L.height > 0);
            if (px) {
                EXPECT_EQ(w * hh, L.width * L.height);
            }
            if (L.isGroup) {
                EXPECT_EQ(px, nullptr);
            }
        }
        tc_free_psd(h);
    }
    EXPECT_EQ(failed, int(refused.size()));
    EXPECT_GT(opened, 250);
}

TEST_F(PsdFiles, GroupsAndHiddenLayersAsDesignersSeeThem) {
    const Parsed p = open("hidden-groups.psd");
    ASSERT_TRUE(p.ok) << p.error;
    struct Expect {
        const char* name;
        int left, top, width, height, depth, parent;
        bool group, visible, effective;
    } expected[] = {
        {"Group 2", 0, 0, 0, 0, 0, -1, true, true, true},
        {"Shape 2", 40, 72, 43, 62, 1, 0, false, true, true},
        {"Group 1", 0, 0, 0, 0, 0, -1, true, false, false},
        {"Shape 1", 25, 34, 55, 54, 1, 2, false, true, false},
        {"Background", 0, 0, 100, 200, 0, -1, false, true, true},
    };
    ASSERT_EQ(p.doc.layers.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const PsdLayer& L = p.doc.layers[i];
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(L.name, e.name);
        EXPECT_EQ(L.left, e.left);
        EXPECT_EQ(L.top, e.top);
        EXPECT_EQ(L.width, e.width);
        EXPECT_EQ(L.height, e.height);
        EXPECT_EQ(L.depth, e.depth);
        EXPECT_EQ(L.parent, e.parent);
        EXPECT_EQ(L.isGroup, e.group);
        EXPECT_EQ(L.visible, e.visible);
        EXPECT_EQ(L.effectiveVisible, e.effective);
    }
    EXPECT_EQ(p.doc.layers[0].blendKey, "pass");
    // The red shape is red and the background white, at full opacity.
    const Bytes& red = p.doc.layers[1].pixels;
    const size_t centre = (31 * 43 + 21) * 4;
    EXPECT_GT(red[centre], 200);
    EXPECT_LT(red[centre + 1], 40);
    EXPECT_EQ(red[centre + 3], 255);
}

TEST_F(PsdFiles, TextLayerAndUnicodeNames) {
    Parsed p = open("text.psd");
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.doc.layers.size(), 2u);
    const PsdLayer& t = p.doc.layers[0];
    EXPECT_EQ(t.name, "Line 1 Line 2 Line 3 and text");
    ASSERT_TRUE(t.text);
    EXPECT_EQ(t.text->text, "Line 1\nLine 2\nLine 3 and text");
    EXPECT_EQ(t.text->font, "ArialMT");
    EXPECT_EQ(t.left, 84);
    EXPECT_EQ(t.top, 110);
    EXPECT_EQ(t.width, 85);
    EXPECT_FALSE(p.doc.layers[1].text);

    p = open("layer-name-emoji.psd");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.doc.layers[0].name, "\xF0\x9F\x91\xBD");
    EXPECT_EQ(p.doc.layers[0].blendKey, "lddg");
}

TEST_F(PsdFiles, DepthsAndModesAgree) {
    // The same picture at 16 and 32 bits and as PSB: the layers match within the rounding of
    // each depth (32-bit samples are linear and go through the 1/2.2 gamma).
    const Parsed a = open("16bit5x5.psd"), b = open("16bit5x5.psb"), c = open("32bit5x5.psd");
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    ASSERT_EQ(a.doc.layers.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a.doc.layers[i].pixels, b.doc.layers[i].pixels);
        ASSERT_EQ(a.doc.layers[i].pixels.size(), c.doc.layers[i].pixels.size());
        for (size_t k = 0; k < a.doc.layers[i].pixels.size(); ++k)
            EXPECT_NEAR(a.doc.layers[i].pixels[k], c.doc.layers[i].pixels[k], 8) << i << " " << k;
    }
    EXPECT_EQ(*a.doc.composite, *b.doc.composite);

    // Grayscale, CMYK and Duotone versions of one 4 x 4 picture give grey or colour pixels.
    for (const char* name : {"colormodes/4x4_8bit_grayscale.psd", "colormodes/4x4_8bit_duotone.psd",
                             "colormodes/4x4_16bit_grayscale.psd", "colormodes/4x4_32bit_grayscale.psd"}) {
        const Parsed g = open(name);
        ASSERT_TRUE(g.ok) << name;
        const Bytes& px = *g.doc.composite;
        for (size_t i = 0; i < px.size(); i += 4) {
            EXPECT_EQ(px[i], px[i + 1]) << name;
            EXPECT_EQ(px[i], px[i + 2]) << name;
        }
    }
    const Parsed rgb = open("colormodes/4x4_8bit_rgb.psd"), cmyk = open("colormodes/4x4_8bit_cmyk.psd");
    ASSERT_TRUE(rgb.ok && cmyk.ok);
    ASSERT_EQ(rgb.doc.composite->size(), cmyk.doc.composite->size());
    // Naive CMYK conversion is not colour-managed; the brightness order of the pixels is kept.
    int agree = 0;
    for (size_t i = 0; i + 4 < rgb.doc.composite->size(); i += 4)
        agree += ((*rgb.doc.composite)[i] < (*rgb.doc.composite)[i + 4]) ==
                 ((*cmyk.doc.composite)[i] < (*cmyk.doc.composite)[i + 4]);
    EXPECT_GE(agree, 12);
}

TEST_F(PsdFiles, CutAtEverySectionBoundary) {
    for (const char* name : {"2layers.psd", "2layers.psb", "16bit5x5.psd", "group.psd"}) {
        SCOPED_TRACE(name);
        const Bytes full = psdtest::read_file(kDir + name);
        const Parsed whole = parse(full);
        ASSERT_TRUE(whole.ok);
        const Sections s = sections_of(full);
        const uint64_t cuts[] = {0, 3, 4, 11, 25, 26, 29, s.resources, s.resources + 3, s.layerLength,
                                 s.layerLength + 2, s.S, s.S + 1, s.S + 4, (s.S + s.E) / 2, s.E - 1,
                                 s.E, s.E + 1, s.E + 2, s.E + 3, (s.E + full.size()) / 2, full.size() - 1};
        for (uint64_t cut : cuts) {
            SCOPED_TRACE(cut);
            const Parsed p = parse(Bytes(full.begin(), full.begin() + long(cut)));
            if (cut < s.S) {
                EXPECT_FALSE(p.ok);
                EXPECT_EQ(p.error.rfind("unexpected end of file at offset ", 0), 0u) << p.error;
            } else if (cut < s.E) {
                EXPECT_EQ(p.error, "corrupt layer section length");
            } else {
                ASSERT_TRUE(p.ok) << p.error;
                ASSERT_EQ(p.doc.layers.size(), whole.doc.layers.size());
                for (size_t i = 0; i < p.doc.layers.size(); ++i)
                    EXPECT_EQ(p.doc.layers[i].pixels, whole.doc.layers[i].pixels);
                if (cut < s.E + 2) {
                    EXPECT_FALSE(p.doc.composite);
                    EXPECT_TRUE(p.doc.warnings.empty());
                }
                for (const std::string& w : p.doc.warnings)
                    EXPECT_EQ(w.rfind("composite image: ", 0), 0u) << w;
            }
        }
    }
}

TEST_F(PsdFiles, EveryPrefixOfASmallFileIsHandled) {
    const Bytes full = psdtest::read_file(kDir + "1layer.psd");
    ASSERT_LT(full.size(), 200000u);
    for (size_t cut = 0; cut < full.size(); cut += (cut < 4096 ? 1 : 97)) {
        const Parsed p = parse(Bytes(full.begin(), full.begin() + long(cut)));
        if (!p.ok) {
            EXPECT_FALSE(p.error.empty());
        }
    }
}

TEST_F(PsdFiles, HugeCountsAndLengthsInARealFile) {
    const Bytes full = psdtest::read_file(kDir + "2layers.psd");
    const Sections s = sections_of(full);
    const size_t count_at = size_t(s.S + 4), channel_length_at = size_t(s.S + 4 + 2 + 16 + 2 + 2);
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = full;
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return parse(b);
    };
    // Records are read from whatever follows: a fatal record error, never a crash.
    auto record_fault = [](const std::string& e) {
        return e.rfind("unexpected end of file at offset ", 0) == 0 || e.rfind("corrupt layer record", 0) == 0;
    };
    Parsed p = patched(count_at, {0x7F, 0xFF});
    EXPECT_TRUE(record_fault(p.error)) << p.error;
    p = patched(count_at, {0x80, 0x00}); // -32768
    EXPECT_TRUE(record_fault(p.error)) << p.error;
    p = patched(channel_length_at, {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(p.error.rfind("unexpected end of file at offset ", 0), 0u) << p.error;
    // The layer-information length says more than the section holds: the section still ends at E.
    p = patched(size_t(s.S), {0x7F, 0xFF, 0xFF, 0xFF});
    EXPECT_TRUE(p.ok) << p.error;
    // A first layer whose rectangle claims 2^31 x 2^31 pixels is refused with a warning.
    p = patched(size_t(s.S + 6), {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF});
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_FALSE(p.doc.warnings.empty());
    EXPECT_NE(p.doc.warnings[0].find("layer too large (2147483647 x 2147483647 pixels), left out"),
              std::string::npos) << p.doc.warnings[0];
}
