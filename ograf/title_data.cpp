// title_data.cpp — the title's data as the graphic reads it: every layer with the fields the
// renderer draws (colours as [r, g, b, a]), its animation and keys, its font and picture.
#include "ograf_internal.h"
#include "record_json.h"

namespace ograf {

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
        } else if (f.type == TC_FIELD_ASSET) {
            j["picture"] = l.picture.empty() ? Json(nullptr) : Json(l.picture);
        } else {
            j[f.key] = record_field_json(f, l.record, l.text);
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
    d["inLength"] = json_number(in_length);
    d["outLength"] = json_number(out_length);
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
