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
    std::string text;           // whole text (not cut at a record's 4095 bytes)
    std::string picture;        // file of the layer's picture, relative to the graphic; "" for none
    int face = -1;              // index into the data's fonts; -1 for none
    std::vector<int> fallbacks; // fonts for the characters of text the face lacks, in order
};

// One font file of the graphic.
struct FontData {
    std::string file; // relative to the graphic
    int units_per_em = 0;
    int ascent = 0;
    int descent = 0;
    std::vector<int> fallbacks; // fonts for the characters this one lacks, in the editor's order
};

// The title's data: size, In and Out lengths and fonts; the exporter writes its "layers" array
// after these, one layer_data at a time.
Json make_title_data(const TitleInfo& info, float in_length, float out_length,
                     const std::vector<FontData>& fonts);

// One layer of the data's "layers".
Json layer_data(const LayerData& l);

// Whether the font file at path holds tables browsers refuse to load a font with (an empty table,
// Visual TrueType's source tables), from its table directory alone.
bool has_tables_browsers_refuse(const std::string& path);

// A single font's bytes without those tables (none of them is read to draw); empty when the font
// has none or cannot be rebuilt (a collection, a table beyond the file's end).
std::vector<uint8_t> without_tables_browsers_refuse(const std::vector<uint8_t>& font);

// A float as the shortest decimal that reads back as the same float (0.92f is written 0.92).
Json number(float v);

} // namespace ograf
