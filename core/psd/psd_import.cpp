// psd_import.cpp — the Photoshop family of the flat interface: open a file into a handle, describe
// its layers, and add chosen layers (or the merged image) to a title.
#include "document.h"
#include "psd_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The handle owns the parsed file; it is read-only once opened.
struct PsdHandle {
    tc::psd::PsdDocument doc;
};

namespace {

using tc::psd::PsdDocument;
using tc::psd::PsdLayer;

// Canvas-to-title placement: title = canvas × scale + offset.
struct Placement {
    float scale = 1;
    float dx = 0, dy = 0;
};

// Half away from zero, in single precision.
float round_f(float v) { return std::round(v); }

Placement place_canvas(tc::TitleContent& content, const PsdDocument& psd, uint32_t flags) {
    Placement p;
    if (flags & PSD_IMPORT_SET_SIZE) {
        content.width = psd.width;
        content.height = psd.height;
    } else if ((flags & PSD_IMPORT_FIT) &&
               (content.width != psd.width || content.height != psd.height)) {
        const float sx = float(content.width) / float(psd.width);
        const float sy = float(content.height) / float(psd.height);
        p.scale = std::fmin(sx, sy); // a quotient that is not a number gives way to the other
        p.dx = round_f((float(content.width) - float(psd.width) * p.scale) * 0.5f);
        p.dy = round_f((float(content.height) - float(psd.height) * p.scale) * 0.5f);
    }
    return p;
}

// The layer's name, with its enclosing groups in front when asked ("Show/Lower third/Name").
std::string layer_object_name(const PsdDocument& psd, const PsdLayer& layer, uint32_t flags) {
    if (!(flags & PSD_IMPORT_GROUP_PREFIX) || layer.parent < 0) return layer.name;
    std::string path;
    int32_t g = layer.parent;
    // depth bounds the walk; parents always precede their members in the list.
    for (int32_t guard = 0; g >= 0 && size_t(g) < psd.layers.size() && guard <= layer.depth;
         ++guard) {
        path = psd.layers[size_t(g)].name + (path.empty() ? "" : "/") + path;
        g = psd.layers[size_t(g)].parent;
    }
    return path + "/" + layer.name;
}

tc::TitleObject make_text_object(tc::TitleContent& c, const PsdLayer& L, const std::string& name,
                                 float X, float Y, float W, float H, float scale) {
    const tc::psd::PsdTextInfo& t = *L.text;
    tc::TitleObject o = tc::make_added_object(c, TC_KIND_TEXT);
    o.name = tc::unique_object_name(c, name);
    o.text = t.text.empty() ? L.name : t.text;
    o.font = t.font;
    o.fontSize = std::max(t.size * scale, 4.0f);
    o.color = Rgba{t.color[0], t.color[1], t.color[2], std::max(t.color[3], 0.01f)};
    o.alignH = t.alignment;
    o.alignV = 1;
    o.autofit = false;
    o.fill = Rgba{0, 0, 0, 0};
    const float K = round_f(o.fontSize * 0.15f);
    o.x = X - K;
    o.y = Y - K;
    o.w = L.width > 0 ? W + 2 * K
                      : std::max(o.fontSize * float(hv::utf8_count(o.text)) * 0.6f, 50.0f);
    o.h = L.height > 0 ? H + 2 * K : o.fontSize * 1.4f;
    o.opacity = L.effectiveOpacity;
    o.visible = L.effectiveVisible;
    return o;
}

// Whether any pixel of an RGBA picture has alpha above 0.
bool shows_anything(const tc::psd::PixelBytes& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 0) return true;
    return false;
}

// Adds the objects of one layer; returns how many (0 or 1).
int32_t import_layer(tc::TitleContent& c, const PsdDocument& psd, const PsdLayer& L,
                     const Placement& p, uint32_t flags) {
    if (L.isGroup) return 0;
    if (!L.effectiveVisible && !(flags & PSD_IMPORT_HIDDEN)) return 0;
    const std::string name = layer_object_name(psd, L, flags);
    const float X = round_f(float(L.left) * p.scale + p.dx);
    const float Y = round_f(float(L.top) * p.scale + p.dy);
    const float W = std::max(round_f(float(L.width) * p.scale), 1.0f);
    const float H = std::max(round_f(float(L.height) * p.scale), 1.0f);
    if ((flags & PSD_IMPORT_TEXT) && L.text) {
        c.objects.push_back(make_text_object(c, L, name, X, Y, W, H, p.scale));
        return 1;
    }
    // A layer whose pixels all are transparent is left out as an empty layer is: its picture
    // would copy the layer's whole rectangle (gigabytes for a large one) to draw nothing.
    if (L.width <= 0 || L.height <= 0 || L.pixels.empty() || !shows_anything(L.pixels)) return 0;
    const uint32_t asset = tc::add_asset(c, L.name, uint32_t(L.width), uint32_t(L.height),
                                         {L.pixels.begin(), L.pixels.end()});
    tc::TitleObject o = tc::make_added_object(c, TC_KIND_IMAGE);
    o.name = tc::unique_object_name(c, name);
    o.asset = asset;
    o.x = X;
    o.y = Y;
    o.w = W;
    o.h = H;
    o.opacity = L.effectiveOpacity;
    o.visible = L.effectiveVisible;
    c.objects.push_back(std::move(o));
    return 1;
}

// The merged image as one picture (the caller has checked that there is one).
int32_t import_flattened(tc::TitleContent& c, const PsdDocument& psd, const Placement& p) {
    const uint32_t asset = tc::add_asset(c, "PSD", psd.width, psd.height,
                                         {psd.composite->begin(), psd.composite->end()});
    tc::TitleObject o = tc::make_added_object(c, TC_KIND_IMAGE);
    o.name = tc::unique_object_name(c, "PSD Flattened");
    o.asset = asset;
    o.x = p.dx;
    o.y = p.dy;
    o.w = round_f(float(psd.width) * p.scale);
    o.h = round_f(float(psd.height) * p.scale);
    c.objects.push_back(std::move(o));
    return 1;
}

bool valid_layer(const PsdHandle* psd, int32_t index) {
    return psd && index >= 0 && size_t(index) < psd->doc.layers.size();
}

} // namespace

extern "C" {

PsdHandle* tc_open_psd(const char* path) {
    return tc::run_guarded<PsdHandle*>("reading the Photoshop file", nullptr, [&]() -> PsdHandle* {
        auto handle = std::make_unique<PsdHandle>();
        tc::Failure failure;
        if (!tc::psd::psd_open(tc::path_arg(path), handle->doc, failure)) {
            tc::set_error(failure);
            return nullptr;
        }
        return handle.release();
    });
}

void tc_free_psd(PsdHandle* psd) { delete psd; }

int32_t tc_psd_info(const PsdHandle* psd, PsdInfo* out) {
    if (!psd || !out) return -1;
    const PsdDocument& d = psd->doc;
    std::memset(out, 0, sizeof *out);
    out->width = d.width;
    out->height = d.height;
    out->depth = d.depth;
    out->colorMode = d.colorMode;
    out->isPsb = d.isPsb ? 1 : 0;
    out->layerCount = static_cast<int32_t>(d.layers.size());
    out->hasComposite = d.composite ? 1 : 0;
    std::string joined;
    for (size_t i = 0; i < d.warnings.size() && joined.size() < sizeof out->warnings; ++i)
        joined += (i ? "\n" : "") + d.warnings[i];
    tc::copy_to_field(out->warnings, sizeof out->warnings, joined);
    return 0;
}

int32_t tc_psd_layer_info(const PsdHandle* psd, int32_t index, PsdLayerInfo* out) {
    if (!valid_layer(psd, index) || !out) return -1;
    const PsdLayer& L = psd->doc.layers[size_t(index)];
    std::memset(out, 0, sizeof *out);
    tc::copy_to_field(out->name, sizeof out->name, L.name);
    out->left = L.left;
    out->top = L.top;
    out->width = L.width;
    out->height = L.height;
    out->opacity = L.opacity;
    out->effectiveOpacity = L.effectiveOpacity;
    out->visible = L.visible;
    out->effectiveVisible = L.effectiveVisible;
    out->isGroup = L.isGroup;
    out->depth = L.depth;
    out->parent = L.parent;
    out->clipping = L.clipping;
    tc::copy_to_field(out->blendMode, sizeof out->blendMode, tc::psd::blend_mode_name(L.blendKey));
    if (L.text) {
        out->hasText = 1;
        tc::copy_to_field(out->text, sizeof out->text, L.text->text);
        tc::copy_to_field(out->font, sizeof out->font, L.text->font);
        out->fontSize = L.text->size;
        out->color = Rgba{L.text->color[0], L.text->color[1], L.text->color[2], L.text->color[3]};
        out->alignment = L.text->alignment;
    }
    return 0;
}

const uint8_t* tc_psd_layer_pixels(const PsdHandle* psd, int32_t index, int32_t* out_width,
                                   int32_t* out_height) {
    if (!valid_layer(psd, index)) return nullptr;
    const PsdLayer& L = psd->doc.layers[size_t(index)];
    if (L.pixels.empty()) return nullptr;
    if (out_width) *out_width = L.width;
    if (out_height) *out_height = L.height;
    return L.pixels.data();
}

const uint8_t* tc_psd_composite_pixels(const PsdHandle* psd, int32_t* out_width,
                                       int32_t* out_height) {
    if (!psd || !psd->doc.composite) return nullptr;
    if (out_width) *out_width = static_cast<int32_t>(psd->doc.width);
    if (out_height) *out_height = static_cast<int32_t>(psd->doc.height);
    return psd->doc.composite->data();
}

int32_t tc_import_psd_layers(TitleDocument* doc, const PsdHandle* psd, const int32_t* indexes,
                             int32_t count, uint32_t flags) {
    if (!doc || !psd) return -1;
    return tc::run_guarded<int32_t>("importing the Photoshop layers", -1, [&]() -> int32_t {
        const PsdDocument& d = psd->doc;
        std::vector<int32_t> chosen;
        for (int32_t i = 0; indexes && i < count; ++i)
            if (indexes[i] >= 0 && size_t(indexes[i]) < d.layers.size())
                chosen.push_back(indexes[i]);
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        const bool flattened = (flags & PSD_IMPORT_FLATTENED) != 0;
        if (flattened && !d.composite) {
            tc::set_error(
                    TC_ERROR_UNSUPPORTED,
                    "this PSD has no merged image (save with 'Maximize compatibility' in Photoshop)");
            return -1;
        }
        // Each layer takes at most two ids (its picture's and its own).
        const uint32_t ids =
                flattened ? 2u : uint32_t(std::min<size_t>(chosen.size(), INT32_MAX)) * 2u;
        tc::Failure failure;
        if (!tc::ids_available(tc::content_of(*doc), ids, failure) ||
            !tc::room_for_objects(tc::content_of(*doc), flattened ? 1 : chosen.size(), failure)) {
            tc::set_error(failure);
            return -1;
        }
        // The import works on a copy (pixels shared), so the title changes only when it all
        // succeeds.
        tc::TitleContent c = tc::content_of(*doc);
        const Placement p = place_canvas(c, d, flags);
        int32_t added = 0;
        if (flattened) {
            added = import_flattened(c, d, p);
        } else {
            // Bottom-most first, so the topmost Photoshop layer ends on top of the title.
            for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
                added += import_layer(c, d, d.layers[size_t(*it)], p, flags);
        }
        tc::content_of(*doc) = std::move(c);
        tc::mark_changed(*doc);
        return added;
    });
}

} // extern "C"
