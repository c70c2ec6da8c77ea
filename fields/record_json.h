// record_json.h — a layer record's fields as JSON, under the keys and with the kind as title files
// spell them: written by hvtool's listing and the OGraf graphic's data.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "title_core.h"

// Keys stay in the order they are written.
using OrderedJson = nlohmann::ordered_json;

// A float as the shortest decimal that reads back as the same float (0.1f is written 0.1, not the
// 0.10000000149011612 of its double). Non-finite values, which stored records never carry, are
// written as 0 so that the JSON stays valid.
OrderedJson json_number(float v);
OrderedJson json_color(const Rgba& c); // [r, g, b, a]

// The value of one field of r (tc_object_fields). whole_text stands for the text of fields marked
// TC_FIELD_LONG (a record carries at most 4095 bytes of it); a font field is its family name.
OrderedJson record_field_json(const ObjectField& f, const ObjectRecord& r,
                              const std::string& whole_text);
