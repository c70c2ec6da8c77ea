// cmd_psd.cpp — `hvtool psd FILE`: what the core reads from a Photoshop file, as JSON; and
// `hvtool import-psd IN.psd OUT.hvnt [flags]`: every layer of a file into a new title.
#include "hvtool.h"

#include <cstdlib>
#include <memory>

namespace hvtool {
namespace {

using PsdPtr = std::unique_ptr<PsdHandle, void (*)(PsdHandle*)>;

// Summary of RGBA pixels: alpha sum, fully opaque count, colour means over visible pixels.
Json pixel_stats(const uint8_t* rgba, int32_t width, int32_t height) {
    // When no pixel buffer comes back, the stats are JSON null, so the "pixels" or "composite" key
    // is still written, just without an object.
    if (!rgba) return nullptr;
    // The count is taken in size_t so that width times height cannot overflow 32 bits; the buffer
    // is read as 4 bytes per pixel, RGBA.
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint64_t alpha_sum = 0, opaque = 0, visible = 0;
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = rgba + 4 * i;
        alpha_sum += p[3];
        opaque += p[3] == 255;
        // Colour is summed only where alpha is above zero, and the means are plain rather than
        // alpha-weighted. For example, (200,0,0,255) and (0,0,0,0) give meanR 200, not 100, while
        // opaqueCount is 1 and alphaSum is 255.
        if (p[3] > 0) {
            ++visible;
            for (int k = 0; k < 3; ++k) sum[k] += p[k];
        }
    }
    Json out = {{"alphaSum", alpha_sum}, {"opaqueCount", opaque}};
    const char* names[3] = {"meanR", "meanG", "meanB"};
    // With no visible pixels each mean is null, which avoids dividing by zero.
    for (int k = 0; k < 3; ++k) out[names[k]] = visible ? Json(sum[k] / double(visible)) : Json();
    return out;
}

Json layer_json(const PsdHandle* psd, int32_t index) {
    auto info = std::make_unique<PsdLayerInfo>();
    tc_psd_layer_info(psd, index, info.get()); // cannot fail: the callers pass index < layerCount
    const PsdLayerInfo& L = *info;
    int32_t w = 0, h = 0;
    // The stats are sized by the w and h returned with the pixels, not by the layer's width and
    // height fields.
    const uint8_t* px = tc_psd_layer_pixels(psd, index, &w, &h);
    return {{"name", L.name},
            {"left", L.left},
            {"top", L.top},
            {"width", L.width},
            {"height", L.height},
            {"opacity", json_number(L.opacity)},
            {"effectiveOpacity", json_number(L.effectiveOpacity)},
            {"visible", L.visible != 0},
            {"effectiveVisible", L.effectiveVisible != 0},
            {"isGroup", L.isGroup != 0},
            {"depth", L.depth},
            {"parent", L.parent},
            {"clipping", L.clipping != 0},
            {"blendMode", L.blendMode},
            {"hasText", L.hasText != 0},
            {"text", L.text},
            {"font", L.font},
            {"fontSize", json_number(L.fontSize)},
            {"color", json_color(L.color)},
            {"alignment", L.alignment},
            {"pixels", pixel_stats(px, w, h)}};
}

int run_psd(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage_error("psd");
    PsdPtr psd(tc_open_psd(args[0].c_str()), tc_free_psd);
    if (!psd) return fail_with_core_error();
    auto info = std::make_unique<PsdInfo>();
    tc_psd_info(psd.get(), info.get()); // cannot fail: the file is open
    int32_t cw = 0, ch = 0;
    // A null composite is reported as "composite": null by pixel_stats; the info fields are still
    // written.
    const uint8_t* composite = tc_psd_composite_pixels(psd.get(), &cw, &ch);
    Json layers = Json::array();
    // Layers are listed in index order from 0 to layerCount - 1; a count of zero gives an empty
    // array.
    for (int32_t i = 0; i < info->layerCount; ++i) layers.push_back(layer_json(psd.get(), i));
    print({{"info",
            {{"width", info->width},
             {"height", info->height},
             {"depth", info->depth},
             {"colorMode", info->colorMode},
             {"isPsb", info->isPsb != 0},
             {"layerCount", info->layerCount},
             {"hasComposite", info->hasComposite != 0},
             {"warnings", info->warnings},
             {"composite", pixel_stats(composite, cw, ch)}}},
           {"layers", std::move(layers)}});
    return 0;
}

// Accepts a whole decimal number from 1 to 1000000. Empty text, trailing characters and zero are
// rejected.
bool parse_size(const std::string& s, uint32_t& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v == 0 || v > 1000000) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

int run_import_psd(const std::vector<std::string>& args) {
    // The first two arguments are the input and output paths; everything after them is a flag.
    if (args.size() < 2) return usage_error("import-psd");
    uint32_t flags = 0, width = 1920, height = 1080;
    // A flag given twice only sets its bit again. A later --size overrides an earlier one. Any
    // unknown word, or a --size without two valid numbers after it, fails the whole command.
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--text")
            flags |= PSD_IMPORT_TEXT;
        else if (a == "--fit")
            flags |= PSD_IMPORT_FIT;
        else if (a == "--set-size")
            flags |= PSD_IMPORT_SET_SIZE;
        else if (a == "--group-prefix")
            flags |= PSD_IMPORT_GROUP_PREFIX;
        else if (a == "--hidden")
            flags |= PSD_IMPORT_HIDDEN;
        else if (a == "--flattened")
            flags |= PSD_IMPORT_FLATTENED;
        else if (a == "--size" && i + 2 < args.size() && parse_size(args[i + 1], width) &&
                 parse_size(args[i + 2], height))
            i += 2;
        else
            return usage_error("import-psd");
    }
    // The Photoshop file is opened before the title is made or anything is saved, so an unreadable
    // input writes nothing.
    PsdPtr psd(tc_open_psd(args[0].c_str()), tc_free_psd);
    if (!psd) return fail_with_core_error();
    DocPtr doc(tc_new_title(width, height), tc_free_title);
    auto info = std::make_unique<PsdInfo>();
    tc_psd_info(psd.get(), info.get()); // cannot fail: the file is open
    // Every layer index is passed. The count the core returns is what is printed as "added".
    std::vector<int32_t> all(static_cast<size_t>(info->layerCount));
    for (int32_t i = 0; i < info->layerCount; ++i) all[size_t(i)] = i;
    const int32_t added =
            tc_import_psd_layers(doc.get(), psd.get(), all.data(), info->layerCount, flags);
    // A negative count is a failure, and the title is then not saved.
    if (added < 0) return fail_with_core_error();
    // The summary is printed only after the file has been written.
    if (tc_save_title(doc.get(), args[1].c_str()) != 0) return fail_with_core_error();
    TitleInfo title{};
    tc_title_info(doc.get(), &title); // cannot fail: the title exists
    print({{"added", added},
           {"objects", title.objectCount},
           {"width", title.width},
           {"height", title.height}});
    return 0;
}

} // namespace

// Each HV_COMMAND defines a static object whose constructor adds the command to hvtool's registry
// at start-up.
HV_COMMAND(psd, "psd", "FILE.psd", run_psd);
HV_COMMAND(
        import_psd, "import-psd",
        "IN.psd OUT.hvnt [--text] [--fit] [--set-size] [--group-prefix] [--hidden] [--flattened] [--size W H]",
        run_import_psd);

} // namespace hvtool
