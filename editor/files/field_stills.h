// field_stills.h — stills from field data: the live fields of a title set from a JSON data file
// (one object of field texts, or an array of them) before each PNG export, for graphics
// departments that make name straps by the hundred.
//
// Data keys are matched by their field key (data_field_key in fields/), so "Guest Name",
// "guest_name" and the key of an OGraf manifest all fill the layer "Guest name". The output path
// may hold {n} (the entry's number, from 1) and {KEY} (the entry's text of that field, made safe
// for a file name).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "title_core.h"

// One still: the field texts it sets (by field key) and where it is written.
struct FieldStill {
    std::map<std::string, std::string> values;
    std::string path;
};

// The stills of one run, or the reason there are none.
struct FieldStillsPlan {
    std::vector<FieldStill> stills;
    std::map<int32_t, std::string> designed; // each text layer's own text, by layer id
    std::vector<std::string> warnings;       // unknown data keys, ignored
    std::string error;                       // malformed data or path: nothing may be written
};

// Reads data (the file's text) against doc's live fields and fills path_pattern for each entry.
// Fails (error set, no stills) for text that is not JSON, data that is not an object or an
// array of objects, a value that is not a string or does not fit a layer (4095 bytes), an empty
// array, a placeholder that names no field, and two entries written to the same path.
FieldStillsPlan plan_field_stills(const TitleDocument* doc, const std::string& data,
                                  const std::string& path_pattern);

// Sets every text layer of doc to the still's text of its field, or to its designed text when
// the still gives none. Takes no undo step.
void apply_field_still(TitleDocument* doc, const FieldStillsPlan& plan, const FieldStill& still);
