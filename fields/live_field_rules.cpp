/*
 * Turns a title's text layers into live-field entries and holds the naming rules those entries
 * use. list_live_fields walks the layers bottom first through the flat tc_ interface and keeps
 * only text kinds. It fills each entry with field_key, object_whole_text and
 * is_generic_field_name. mark_duplicate_fields then runs once over the finished list, since each
 * entry's duplicate flag depends on every other entry.
 */
#include "live_field_rules.h"

#include "utf.h"

#include <map>
#include <memory>

std::string field_key(std::string_view name) {
    if (name.empty()) return "_unnamed_";
    // The key starts as all '_' and each kept byte overwrites its own slot, so the key has as many
    // bytes as the name: "Guest Name!" gives "guest_name_".
    std::string key(name.size(), '_');
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = hv::ascii_lower(name[i]);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') key[i] = c;
    }
    // No key made from a name starts with "_" and then a letter other than "v": "_unnamed_" is
    // the unnamed layer's alone.
    if (key[0] == '_' || key.compare(0, 2, "v_") == 0) key.insert(0, 1, '_');
    return key;
}

bool is_generic_field_name(std::string_view name) {
    if (name.empty() || name == "Text") return true;
    constexpr std::string_view prefix = "Text ";
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (c < '0' || c > '9') return false;
    return true;
}

void mark_duplicate_fields(std::vector<LiveFieldEntry>& fields) {
    // The string_views point into the entries' own keys, which stay in place because fields is not
    // resized here.
    std::map<std::string_view, int> counts;
    for (const LiveFieldEntry& f : fields) ++counts[f.key];
    for (LiveFieldEntry& f : fields) f.duplicate = counts[f.key] > 1;
}

std::string object_whole_text(const TitleDocument* doc, int32_t index) {
    const int32_t length = tc_object_text_length(doc, index);
    if (length <= 0) return {};
    // One byte more than the length leaves room for a terminator. The string is then resized to
    // the count the copy reports, and a count of zero or less gives an empty string.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int32_t copied = tc_object_text(doc, index, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

std::vector<LiveFieldEntry> list_live_fields(const TitleDocument* doc) {
    std::vector<LiveFieldEntry> fields;
    TitleInfo info{};
    if (!doc || tc_title_info(doc, &info) != 0) return fields;
    // One record is allocated once and overwritten for each layer.
    auto record = std::make_unique<ObjectRecord>();
    for (int32_t i = 0; i < static_cast<int32_t>(info.objectCount); ++i) {
        if (tc_get_object(doc, i, record.get()) != 0 || record->kind != TC_KIND_TEXT) continue;
        LiveFieldEntry f;
        f.id = record->id;
        f.index = i;
        f.name = record->name;
        f.key = field_key(f.name);
        f.text = object_whole_text(doc, i);
        f.generic = is_generic_field_name(f.name);
        fields.push_back(std::move(f));
    }
    mark_duplicate_fields(fields);
    return fields;
}
