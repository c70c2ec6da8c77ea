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

// The manifest (OGraf v1 schema) for a title of this size, all but its "schema": the exporter
// writes that last, one field_property at a time, keyed by field_key.
Json make_manifest(const TitleInfo& info, const std::string& main);

// The schema property of a live field: the bottom text layer of its key names it (name) and
// gives its default (text).
Json field_property(const std::string& name, const std::string& text);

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

// The title's data: size, In and Out lengths and fonts; the exporter writes its "layers" array
// after these, one layer_data at a time.
Json make_title_data(const TitleInfo& info, float in_length, float out_length,
                     const std::vector<FontData>& fonts);

// One layer of the data's "layers".
Json layer_data(const LayerData& l);

} // namespace ograf
