// What the reader makes of every file of the shared Photoshop folder, bit for bit: a digest of the
// summary, the warnings, every layer record and every pixel byte (layers and merged image) seen
// through the flat interface, compared with the list in tests/fixtures/psd-corpus-digests.txt.
// Changes to the decoding code (speed, memory) must leave the list as it is.
//
// To rewrite the list after a deliberate change of what is read:
//   HV_WRITE_PSD_DIGESTS=1 build/test/tests/test_core_psd_corpus_digests
#include "title_core.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kDir = HV_TESTDATA_DIR "/psd";
const fs::path kList = HV_TEST_FIXTURES "/psd-corpus-digests.txt";

// FNV-1a, 64 bits: stable across builds and platforms.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    }
    template <typename T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
    void text(const char* s) { bytes(s, std::strlen(s) + 1); }
    void pixels(const uint8_t* px, int32_t w, int32_t h) {
        value(w), value(h);
        if (px) bytes(px, size_t(w) * size_t(h) * 4);
    }
};

void digest_layer(Digest& d, const PsdHandle* psd, int32_t i) {
    auto L = std::make_unique<PsdLayerInfo>();
    tc_psd_layer_info(psd, i, L.get());
    d.text(L->name);
    for (int32_t v : {L->left, L->top, L->width, L->height, L->visible, L->effectiveVisible,
                      L->isGroup, L->depth, L->parent, L->clipping, L->hasText, L->alignment})
        d.value(v);
    for (float v : {L->opacity, L->effectiveOpacity, L->fontSize, L->color.r, L->color.g,
                    L->color.b, L->color.a})
        d.value(v);
    d.text(L->blendMode), d.text(L->text), d.text(L->font);
    int32_t w = 0, h = 0;
    const uint8_t* px = tc_psd_layer_pixels(psd, i, &w, &h);
    d.pixels(px, w, h);
}

std::string digest_file(const fs::path& path) {
    Digest d;
    PsdHandle* psd = tc_open_psd(path.c_str());
    if (!psd) {
        d.text(tc_last_error());
    } else {
        auto info = std::make_unique<PsdInfo>();
        tc_psd_info(psd, info.get());
        for (uint32_t v : {info->width, info->height}) d.value(v);
        for (int32_t v :
             {info->depth, info->colorMode, info->isPsb, info->layerCount, info->hasComposite})
            d.value(v);
        d.text(info->warnings);
        int32_t w = 0, h = 0;
        const uint8_t* composite = tc_psd_composite_pixels(psd, &w, &h);
        d.pixels(composite, w, h);
        for (int32_t i = 0; i < info->layerCount; ++i) digest_layer(d, psd, i);
        tc_free_psd(psd);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(d.h));
    return hex;
}

// Relative path -> digest, for every file of the folder, in path order.
std::map<std::string, std::string> digest_folder() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(kDir)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".psd" || ext == ".psb")
            out[fs::relative(e.path(), kDir).string()] = digest_file(e.path());
    }
    return out;
}

std::map<std::string, std::string> read_list() {
    std::map<std::string, std::string> out;
    std::ifstream in(kList);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.rfind(' ');
        if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
        out[line.substr(0, space)] = line.substr(space + 1);
    }
    return out;
}

} // namespace

TEST(PsdCorpusDigests, EveryFileReadsAsRecorded) {
    if (!fs::is_directory(kDir)) GTEST_SKIP() << "shared test folder " << kDir << " is absent";
    hv_register_codecs();
    const std::map<std::string, std::string> now = digest_folder();
    if (std::getenv("HV_WRITE_PSD_DIGESTS")) {
        std::ofstream out(kList);
        out << "# path digest: FNV-1a of what the reader makes of each file (see test_corpus_digests.cpp)\n";
        for (const auto& [path, digest] : now) out << path << ' ' << digest << '\n';
        GTEST_SKIP() << "wrote " << kList;
    }
    const std::map<std::string, std::string> recorded = read_list();
    ASSERT_FALSE(recorded.empty()) << "no digests in " << kList;
    for (const auto& [path, digest] : now) {
        const auto it = recorded.find(path);
        if (it == recorded.end())
            ADD_FAILURE() << path << ": not in the list";
        else
            EXPECT_EQ(digest, it->second) << path << " reads differently";
    }
    for (const auto& [path, digest] : recorded)
        EXPECT_TRUE(now.count(path)) << path << ": listed but missing from the folder";
}
