// field_stills.h — stills from field data: the live fields of a title set from a JSON data file
// (one object of field texts, or an array of them) or a CSV table (a header row of field keys or
// layer names, then one row per entry) before each PNG export, for graphics departments that make
// name straps by the hundred.
//
// Data keys are matched by their field key (data_field_key in fields/), so "Guest Name",
// "guest_name" and the key of an OGraf manifest all fill the layer "Guest name". The output path
// may hold {n} (the entry's number, from 1) and {KEY} (the entry's text of that field, made safe
// for a file name by safe_file_name, so that no text leads the file out of its folder).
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

// The largest data file read: some ten thousand entries of names and roles, a thousand of the
// longest texts a layer holds.
constexpr uint64_t kMaxFieldDataBytes = uint64_t(4) << 20;
// Deepest nesting of arrays and objects the data may have (it needs two levels).
constexpr int kMaxFieldDataDepth = 32;

// Reads data (the file's text) against doc's live fields and fills path_pattern for each entry;
// each still's path is the one written (".png" appended unless present, as Export PNG does).
// Fails (error set, no stills) for text that is not JSON (a number beyond the double range
// included), nesting deeper than kMaxFieldDataDepth, data that is not an object or an array of
// objects, a value that is not a string or does not fit a layer (4095 bytes), an empty array, a
// placeholder that names no field, and two entries written to the same file; as CSV, for what
// read_csv_table refuses and a header naming one column twice.
enum class FieldDataFormat { json, csv };
FieldStillsPlan plan_field_stills(const TitleDocument* doc, const std::string& data,
                                  const std::string& path_pattern,
                                  FieldDataFormat format = FieldDataFormat::json);

// plan_field_stills over the data file at data_path, read whole when it is a regular file of at
// most kMaxFieldDataBytes (otherwise the plan's error is the reader's message): CSV when its name
// ends in ".csv" (any case), else JSON.
FieldStillsPlan plan_field_stills_file(const TitleDocument* doc, const std::string& data_path,
                                       const std::string& path_pattern);

// Sets every text layer of doc to the still's text of its field, or to its designed text when
// the still gives none. Takes no undo step.
void apply_field_still(TitleDocument* doc, const FieldStillsPlan& plan, const FieldStill& still);

// What a run of count stills says on standard error once still index (from 0) is written to path,
// or has failed for why (empty for success): a failure on a line of its own, by the entry's
// number; on a terminal a progress line rewritten in place ("\rentry 3 of 120", ended after the
// last), else "wrote PATH" for each file.
std::string still_report(size_t index, size_t count, const std::string& path,
                         const std::string& why, bool terminal);
