// ograf_internal.h — the pieces of the OGraf export: the manifest and the title's data.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "live_field_rules.h"
#include "ograf_export.h"
#include "title_core.h"

namespace ograf {

using Json = nlohmann::ordered_json;

// The manifest (OGraf v1 schema) for a title of this size with these live fields.
Json make_manifest(const TitleInfo& info, const std::vector<LiveFieldEntry>& fields,
                   const std::string& main);

// One layer as the graphic's data describes it.
struct LayerData {
    ObjectRecord record;
    std::string text;    // whole text (not cut at a record's 4095 bytes)
    std::string picture; // file of the layer's picture, relative to the graphic; "" for none
    int face = -1;       // index into the data's fonts; -1 for none
};

// One font file of the graphic.
struct FontData {
    std::string file; // relative to the graphic
    int units_per_em = 0;
    int ascent = 0;
    int descent = 0;
};

// The title's data: size, In and Out lengths, fonts and layers.
Json make_title_data(const TitleInfo& info, float in_length, float out_length,
                     const std::vector<FontData>& fonts, const std::vector<LayerData>& layers);

// A float as the shortest decimal that reads back as the same float (0.92f is written 0.92).
Json number(float v);

} // namespace ograf
