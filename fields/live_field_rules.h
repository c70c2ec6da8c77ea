// live_field_rules.h — which text layers a title offers as live fields, and how they are told
// apart.
//
// Every text layer is a live field: on air the playout operators replace its text and find it by
// the layer's name. These rules are shared by the editor (Title panel, Layers badge, Inspector
// note, Save to Halvorn), hvtool and the web-graphic export, so they live here, over the flat
// interface only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "title_core.h"

// The key by which field data names a text layer, one rule for the Title panel, `hvtool fields`,
// the OGraf manifest and stills data: the name as operators compare it, each byte itself in lower
// case when it is an ASCII letter or digit, itself when it is '_' or '-', and '_' otherwise
// (spaces, punctuation and every byte of a character outside ASCII), so "Guest Name" and
// "guest_name" share the key "guest_name". An unnamed layer's key is "_unnamed_". A key that
// would start with "_" or "v_" gets one more "_" in front ("v_x" -> "_v_x", "_unnamed_" ->
// "__unnamed_"): different names then never meet in one key by accident, and no key takes
// OGraf's vendor prefix "v_" (data that a graphic leaves alone).
std::string field_key(std::string_view name);

// The key of the field that a data key names: the data key itself when it is one of keys (as the
// manifest and `hvtool fields` give it), else the key of the data key read as a layer name
// ("Guest Name" fills "guest_name"). keys is any set or map keyed by std::string.
template <class Keys>
std::string data_field_key(std::string_view given, const Keys& keys) {
    std::string key(given);
    return keys.count(key) ? key : field_key(given);
}

// True for the names new text layers receive and that say nothing: empty, exactly "Text", or
// "Text" followed by one space and one or more ASCII digits ("Text 3"). "Text " and "Text3" are
// not.
bool is_generic_field_name(std::string_view name);

// The whole text of the layer at index (not cut at a record's 4095 bytes); empty when it has none
// or the index is out of range.
std::string object_whole_text(const TitleDocument* doc, int32_t index);

struct LiveFieldEntry {
    int32_t id = 0;
    int32_t index = 0;      // stacking index, 0 is the bottom layer
    std::string name;       // as stored, UTF-8
    std::string key;        // field_key(name)
    std::string text;       // the layer's whole text (not cut at a record's 4095 bytes)
    bool duplicate = false; // another text layer has the same key
    bool generic = false;   // is_generic_field_name(name)
};

// The live fields of doc, bottom layer first. Layers that cannot be read are left out; a null
// document gives an empty list.
std::vector<LiveFieldEntry> list_live_fields(const TitleDocument* doc);

// Sets duplicate on every entry whose key occurs more than once in fields.
void mark_duplicate_fields(std::vector<LiveFieldEntry>& fields);
