// field_stills.cpp — stills from field data: reading the data file, filling the output path,
// setting the fields.
#include "files/field_stills.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <set>

#include <nlohmann/json.hpp>

#include "csv_table.h"
#include "files/png_export.h"
#include "live_field_rules.h"
#include "safe_file_name.h"
#include "utf.h"
#include "whole_file.h"

namespace {

using Json = nlohmann::json;

// Thrown by the parser's callback at the first level past kMaxFieldDataDepth.
struct TooDeep {};

// The data as JSON; false with error set for anything the parser refuses (a number beyond the
// double range throws out_of_range rather than parse_error), nesting past the limit, or memory.
bool parse_data(const std::string& data, Json& root, std::string& error) {
    try {
        // The parser calls this for each event with the current nesting depth; throwing here stops
        // the parse at once, and since TooDeep is not a Json::exception it reaches its own handler
        // below rather than the generic one.
        root = Json::parse(data, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxFieldDataDepth) throw TooDeep{};
            return true;
        });
        return true;
    } catch (const Json::exception& e) {
        error = std::string("not valid JSON: ") + e.what();
    } catch (const TooDeep&) {
        error = "the data nests deeper than " + std::to_string(kMaxFieldDataDepth) + " levels";
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the data";
    }
    return false;
}

// A CSV table as the JSON data it stands for: an array of one object per row, by header cell.
bool parse_csv_data(const std::string& data, Json& root, std::string& error) {
    // Every cell becomes a JSON string, so the text check in read_entry always passes for CSV
    // data.
    CsvTable table;
    if (!read_csv_table(data, table, error)) return false;
    std::set<std::string> names;
    // A repeated header would make the second column silently overwrite the first in each entry
    // object, so it is refused before any row is read.
    for (const std::string& name : table.header)
        if (!names.insert(name).second) {
            error = "the header names \"" + name + "\" twice";
            return false;
        }
    root = Json::array();
    for (const std::vector<std::string>& row : table.rows) {
        Json entry = Json::object();
        for (size_t i = 0; i < row.size(); ++i) entry[table.header[i]] = row[i];
        root.push_back(std::move(entry));
    }
    return true;
}

// The keys of the title's fields, with each one's designed text (the bottom layer's).
std::map<std::string, std::string> title_fields(const TitleDocument* doc, FieldStillsPlan& plan) {
    // emplace keeps the first layer's text when two layers share a key, while designed records
    // every layer by id, so apply_field_still can restore each one separately.
    std::map<std::string, std::string> fields;
    for (const LiveFieldEntry& f : list_live_fields(doc)) {
        fields.emplace(f.key, f.text);
        plan.designed[f.id] = f.text;
    }
    return fields;
}

// Index 0 with many gives "entry 1"; a single object is called "the data" in every message.
std::string entry_name(size_t index, bool many) {
    return many ? "entry " + std::to_string(index + 1) : "the data";
}

// One entry's texts by field key; unknown keys are collected in unknown.
bool read_entry(const Json& entry, size_t index, bool many,
                const std::map<std::string, std::string>& fields, FieldStill& still,
                std::map<std::string, int>& unknown, std::string& error) {
    if (!entry.is_object()) {
        error = entry_name(index, many) + " is not an object of field texts";
        return false;
    }
    for (const auto& [name, value] : entry.items()) {
        // Unknown names are counted under the name as written, so "Guest Name" and "guest_name"
        // that match no field give two separate warnings.
        const std::string key = data_field_key(name, fields);
        if (!fields.count(key)) {
            ++unknown[name];
            continue;
        }
        if (!value.is_string()) {
            error = "the value of \"" + name + "\" in " + entry_name(index, many) +
                    " is not a text";
            return false;
        }
        const std::string text = value.get<std::string>();
        // One byte of the capacity is kept for the terminator, so the longest accepted text is
        // TC_TEXT_CAPACITY - 1 bytes.
        if (text.size() >= TC_TEXT_CAPACITY) {
            error = "the value of \"" + name + "\" in " + entry_name(index, many) +
                    " is longer than " + std::to_string(TC_TEXT_CAPACITY - 1) + " bytes";
            return false;
        }
        // Two data keys that map to one field key, such as "Guest Name" and "guest_name" in the
        // same entry, land here.
        if (!still.values.emplace(key, text).second) {
            error = entry_name(index, many) + " gives the field \"" + key + "\" twice";
            return false;
        }
    }
    return true;
}

// path_pattern with {n} and {KEY} filled for one still; false (error set) for an unknown field.
bool fill_path(const std::string& pattern, size_t number, const FieldStill& still,
               const std::map<std::string, std::string>& fields, std::string& out,
               std::string& error) {
    out.clear();
    for (size_t i = 0; i < pattern.size();) {
        // A '{' with no '}' after it is copied as it stands: "a{b" stays "a{b".
        const size_t close = pattern[i] == '{' ? pattern.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            out += pattern[i++];
            continue;
        }
        // Only "n" is special; any other name, upper or lower case, is looked up as a field.
        const std::string name = pattern.substr(i + 1, close - i - 1);
        if (name == "n") {
            out += std::to_string(number);
        } else {
            const std::string key = data_field_key(name, fields);
            const auto given = still.values.find(key);
            const auto field = fields.find(key);
            // The field must exist in the title even when the entry gives no value for it, so a
            // typo in the pattern fails the whole run instead of printing the designed text.
            if (field == fields.end()) {
                error = "{" + name + "} in the output path names no live field of the title";
                return false;
            }
            // An entry that leaves the field out is named after the layer's designed text, the
            // same text apply_field_still will show.
            out += safe_file_name(given != still.values.end() ? given->second : field->second);
        }
        i = close + 1;
    }
    out = png_export_path(out); // the file really written, so "x" and "x.png" are one file
    return true;
}

} // namespace

FieldStillsPlan plan_field_stills(const TitleDocument* doc, const std::string& data,
                                  const std::string& path_pattern, FieldDataFormat format) {
    FieldStillsPlan plan;
    Json root;
    if (format == FieldDataFormat::csv ? !parse_csv_data(data, root, plan.error)
                                       : !parse_data(data, root, plan.error))
        return plan;
    // A single object yields exactly one still, numbered 1.
    const bool many = root.is_array();
    if (!many && !root.is_object()) {
        plan.error = "the data is neither an object of field texts nor an array of them";
        return plan;
    }
    if (many && root.empty()) {
        plan.error = "the data has no entries";
        return plan;
    }
    const std::map<std::string, std::string> fields = title_fields(doc, plan);
    std::map<std::string, int> unknown;
    std::map<std::string, size_t> paths;
    const size_t count = many ? root.size() : 1;
    // The loop stops at the first failing entry; the error then holds only that entry's reason.
    for (size_t i = 0; i < count; ++i) {
        FieldStill still;
        if (!read_entry(many ? root[i] : root, i, many, fields, still, unknown, plan.error) ||
            !fill_path(path_pattern, i + 1, still, fields, still.path, plan.error))
            break;
        // Paths are compared after png_export_path, so the patterns "x" and "x.png" collide too;
        // entries 2 and 5 both giving "Smith" in a path "{NAME}" fail with "entries 2 and 5".
        if (const auto [it, added] = paths.emplace(still.path, i + 1); !added) {
            plan.error = "entries " + std::to_string(it->second) + " and " + std::to_string(i + 1) +
                         " would both be written to " + still.path +
                         ": put {n} or a {KEY} of a field in the path";
            break;
        }
        plan.stills.push_back(std::move(still));
    }
    // Stills already planned before the error are dropped, so a caller never writes part of a
    // batch from bad data.
    if (!plan.error.empty()) {
        plan.stills.clear();
        return plan;
    }
    // Counting per name gives lines such as "\"Role\" ... ignored (in 3 of 120 entries)"; map
    // order makes them alphabetical.
    for (const auto& [name, times] : unknown)
        plan.warnings.push_back("\"" + name + "\" names no live field of the title; ignored (in " +
                                std::to_string(times) + " of " + std::to_string(count) +
                                (count == 1 ? " entry)" : " entries)"));
    return plan;
}

FieldStillsPlan plan_field_stills_file(const TitleDocument* doc, const std::string& data_path,
                                       const std::string& path_pattern) {
    std::vector<uint8_t> bytes;
    hv::FileReadError read_error;
    if (!hv::read_whole_file(data_path, kMaxFieldDataBytes, bytes, read_error)) {
        FieldStillsPlan plan;
        // The path is cleaned to valid UTF-8 before it goes into the message.
        plan.error = read_error.message(hv::sanitize_utf8(data_path));
        return plan;
    }
    // Only the extension decides: "DATA.CSV" reads as CSV, while ".json", ".txt" or no extension
    // read as JSON.
    const bool csv =
            hv::ascii_lower(std::filesystem::path(data_path).extension().string()) == ".csv";
    return plan_field_stills(doc, std::string(bytes.begin(), bytes.end()), path_pattern,
                             csv ? FieldDataFormat::csv : FieldDataFormat::json);
}

void apply_field_still(TitleDocument* doc, const FieldStillsPlan& plan, const FieldStill& still) {
    TitleInfo info{};
    if (!doc || tc_title_info(doc, &info) != 0) return;
    // One record on the heap is reused for every object; only text layers are read and written
    // back.
    auto r = std::make_unique<ObjectRecord>();
    for (uint32_t i = 0; i < info.objectCount; ++i) {
        if (tc_get_object(doc, int32_t(i), r.get()) != 0 || r->kind != TC_KIND_TEXT) continue;
        // The layer's name is reduced to its field key the same way the data keys were, so both
        // sides meet on one key.
        const auto given = still.values.find(field_key(r->name));
        const auto designed = plan.designed.find(r->id);
        // Text layers that are not live fields have no designed entry and are never touched.
        if (given == still.values.end() && designed == plan.designed.end()) continue;
        const std::string& text = given != still.values.end() ? given->second : designed->second;
        // A designed text longer than a record holds stays whole: storing its own first 4095
        // bytes leaves it as it is.
        const size_t n = hv::utf8_cut_length(text, sizeof r->text - 1);
        text.copy(r->text, n);
        r->text[n] = '\0';
        tc_set_object(doc, int32_t(i), r.get()); // cannot fail: the index was read above
    }
}

std::string still_report(size_t index, size_t count, const std::string& path,
                         const std::string& why, bool terminal) {
    const std::string number = std::to_string(index + 1);
    std::string out;
    // On a terminal the leading "\r" returns to the start of the progress line so the failure
    // overwrites it instead of following it.
    if (!why.empty())
        out = (terminal ? "\r" : "") +
              ("entry " + number + ": could not write " + path + ": " + why + "\n");
    else if (!terminal)
        out = "wrote " + path + "\n";
    // Success on a terminal prints only the progress: index 2 of 120 gives "\rentry 3 of 120" with
    // no newline, and index 119 ends with one.
    if (terminal)
        out += "\rentry " + number + " of " + std::to_string(count) +
               (index + 1 == count ? "\n" : "");
    return out;
}
