// title_data.cpp — the title's data as the graphic reads it: every layer with the fields the
// renderer draws (colours as [r, g, b, a]), its animation and keys, its font and picture.
#include "ograf_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ograf {

Json number(float v) {
    if (!std::isfinite(v)) return 0; // records never carry these once stored; keep the JSON valid
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, r.ptr).c_str(), nullptr);
}

namespace {

const char* const kTrackNames[TC_KEY_PROPERTY_COUNT] = {"position", "scale", "rotation", "opacity"};

Json color(const Rgba& c) {
    return Json::array({number(c.r), number(c.g), number(c.b), number(c.a)});
}

Json gradient(const Gradient& g) {
    return Json{{"enabled", g.enabled != 0}, {"to", color(g.to)}, {"angle", number(g.angle)}};
}

Json preset(const AnimPreset& p) {
    return Json{{"effect", p.effect},
                {"from", p.from},
                {"ease", p.ease},
                {"delay", number(p.delay)},
                {"duration", number(p.duration)}};
}

Json keys(const KeyTrack (&tracks)[TC_KEY_PROPERTY_COUNT]) {
    Json out = Json::object();
    for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        Json list = Json::array();
        const int32_t n = std::clamp(tracks[p].count, int32_t{0}, int32_t{TC_MAX_KEYS});
        for (int32_t i = 0; i < n; ++i) {
            const Keyframe& k = tracks[p].keys[i];
            list.push_back(Json::array({number(k.time), number(k.x), number(k.y), k.interp}));
        }
        out[kTrackNames[p]] = list;
    }
    return out;
}

// What every kind carries: place, look shared by all, animation.
void common_fields(Json& j, const ObjectRecord& r) {
    j["id"] = r.id;
    j["kind"] =
            r.kind >= TC_KIND_TEXT && r.kind <= TC_KIND_ELLIPSE ? r.kind : int32_t{TC_KIND_TEXT};
    j["name"] = r.name;
    j["x"] = number(r.x);
    j["y"] = number(r.y);
    j["w"] = number(r.w);
    j["h"] = number(r.h);
    j["rotation"] = number(r.rotation);
    j["opacity"] = number(r.opacity);
    j["scale"] = number(r.scale);
    j["visible"] = r.visible != 0;
    j["fill"] = color(r.fill);
    j["fillGradient"] = gradient(r.fillGradient);
    j["stroke"] = color(r.stroke);
    j["strokeWidth"] = number(r.strokeWidth);
    j["cornerRadius"] = number(r.cornerRadius);
    j["shadowColor"] = color(r.shadowColor);
    j["shadowX"] = number(r.shadowX);
    j["shadowY"] = number(r.shadowY);
    j["shadowBlur"] = number(r.shadowBlur);
    j["skewX"] = number(r.skewX);
    j["skewY"] = number(r.skewY);
    j["feather"] = number(r.feather);
    j["reflect"] = number(r.reflect);
    j["reflectSize"] = number(r.reflectSize);
    j["reflectGap"] = number(r.reflectGap);
    j["in"] = preset(r.in);
    j["out"] = preset(r.out);
    j["keys"] = keys(r.keys);
}

void text_fields(Json& j, const LayerData& l) {
    const ObjectRecord& r = l.record;
    j["field"] = field_key(r.name);
    j["text"] = l.text;
    if (l.face >= 0) j["face"] = l.face;
    j["fontSize"] = number(r.fontSize);
    j["color"] = color(r.color);
    j["colorGradient"] = gradient(r.colorGradient);
    j["alignH"] = r.alignH;
    j["alignV"] = r.alignV;
    j["autofit"] = r.autofit != 0;
    j["wrap"] = r.wrap != 0;
    j["outlineColor"] = color(r.outlineColor);
    j["outlineWidth"] = number(r.outlineWidth);
    j["lineSpacing"] = number(r.lineSpacing);
}

} // namespace

Json layer_data(const LayerData& l) {
    Json j;
    common_fields(j, l.record);
    if (j["kind"] == TC_KIND_TEXT) text_fields(j, l);
    if (l.record.kind == TC_KIND_IMAGE)
        j["picture"] = l.picture.empty() ? Json(nullptr) : Json(l.picture);
    return j;
}

Json make_title_data(const TitleInfo& info, float in_length, float out_length,
                     const std::vector<FontData>& fonts) {
    Json d;
    d["format"] = 1;
    d["name"] = info.name;
    d["width"] = info.width;
    d["height"] = info.height;
    d["inLength"] = number(in_length);
    d["outLength"] = number(out_length);
    Json f = Json::array();
    for (const FontData& font : fonts)
        f.push_back(Json{{"file", font.file},
                         {"unitsPerEm", font.units_per_em},
                         {"ascent", font.ascent},
                         {"descent", font.descent}});
    d["fonts"] = f;
    return d;
}

} // namespace ograf
