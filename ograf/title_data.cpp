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

Json keys(const KeyTrack* tracks) {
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

Json field_value(const ObjectField& f, const LayerData& l) {
    const ObjectRecord& r = l.record;
    switch (f.type) {
    case TC_FIELD_ID:
    case TC_FIELD_INT: return tc_field<int32_t>(r, f);
    case TC_FIELD_KIND: return tc_kind_name(tc_field<int32_t>(r, f));
    case TC_FIELD_STRING:
        return (f.flags & TC_FIELD_LONG) ? l.text : std::string(&tc_field<char>(r, f));
    case TC_FIELD_FLOAT: return number(tc_field<float>(r, f));
    case TC_FIELD_FLAG: return tc_field<int32_t>(r, f) != 0;
    case TC_FIELD_COLOR: return color(tc_field<Rgba>(r, f));
    case TC_FIELD_GRADIENT: return gradient(tc_field<Gradient>(r, f));
    case TC_FIELD_PRESET: return preset(tc_field<AnimPreset>(r, f));
    case TC_FIELD_KEYS: return keys(&tc_field<KeyTrack>(r, f));
    default: return nullptr;
    }
}

} // namespace

// The fields of the layer's kind that change what is drawn; the graphic names its font by an
// index into the data's fonts and its picture by file.
Json layer_data(const LayerData& l) {
    const int32_t kind = l.record.kind >= TC_KIND_TEXT && l.record.kind <= TC_KIND_ELLIPSE
                                 ? l.record.kind
                                 : int32_t{TC_KIND_TEXT};
    int32_t count = 0;
    const ObjectField* fields = tc_object_fields(&count);
    Json j;
    for (int32_t i = 0; i < count; ++i) {
        const ObjectField& f = fields[i];
        if (!(f.kinds & (1u << kind)) || (f.flags & TC_FIELD_EDITING)) continue;
        if (f.type == TC_FIELD_FONT) {
            if (l.face >= 0) j["face"] = l.face;
            if (!l.fallbacks.empty()) j["fallbacks"] = l.fallbacks;
        } else if (f.type == TC_FIELD_ASSET) {
            j["picture"] = l.picture.empty() ? Json(nullptr) : Json(l.picture);
        } else {
            j[f.key] = field_value(f, l);
        }
    }
    if (kind == TC_KIND_TEXT) j["field"] = field_key(l.record.name);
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
    for (const FontData& font : fonts) {
        f.push_back(Json{{"file", font.file},
                         {"unitsPerEm", font.units_per_em},
                         {"ascent", font.ascent},
                         {"descent", font.descent}});
        if (!font.fallbacks.empty()) f.back()["fallbacks"] = font.fallbacks;
    }
    d["fonts"] = f;
    return d;
}

} // namespace ograf
