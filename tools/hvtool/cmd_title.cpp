// cmd_title.cpp — `hvtool title FILE.hvnt`: the whole title as one JSON object (info, every
// layer with every record field under its file key, and the pictures the layers use).
#include "hvtool.h"
#include "live_field_rules.h"

#include <memory>
#include <string>
#include <set>

namespace hvtool {
namespace {

const char* const kTrackKeys[TC_KEY_PROPERTY_COUNT] = {"position", "scale", "rotation", "opacity"};

void write_gradient(JsonWriter& j, const Gradient& g) {
    j.begin_object();
    j.key("enabled").value(g.enabled != 0);
    j.key("to").rgba(g.to);
    j.key("angle").value(static_cast<double>(g.angle));
    j.end_object();
}

void write_preset(JsonWriter& j, const AnimPreset& p) {
    j.begin_object();
    j.key("effect").value(p.effect);
    j.key("from").value(p.from);
    j.key("ease").value(p.ease);
    j.key("delay").value(static_cast<double>(p.delay));
    j.key("duration").value(static_cast<double>(p.duration));
    j.end_object();
}

void write_keys(JsonWriter& j, const KeyTrack* tracks) {
    j.begin_object();
    for (int p = 0; p < TC_KEY_PROPERTY_COUNT; ++p) {
        j.key(kTrackKeys[p]).begin_array();
        const int32_t n = tracks[p].count < 0             ? 0
                          : tracks[p].count > TC_MAX_KEYS ? TC_MAX_KEYS
                                                          : tracks[p].count;
        for (int32_t i = 0; i < n; ++i) {
            const Keyframe& k = tracks[p].keys[i];
            j.begin_array();
            j.value(static_cast<double>(k.time)).value(static_cast<double>(k.x));
            j.value(static_cast<double>(k.y)).value(k.interp);
            j.end_array();
        }
        j.end_array();
    }
    j.end_object();
}

void write_info(JsonWriter& j, const TitleInfo& info) {
    j.begin_object();
    j.key("name").value(info.name);
    j.key("width").value(info.width);
    j.key("height").value(info.height);
    j.key("objectCount").value(info.objectCount);
    j.key("dirty").value(info.dirty != 0);
    j.key("canUndo").value(info.canUndo != 0);
    j.key("canRedo").value(info.canRedo != 0);
    j.key("revision").value(info.revision);
    j.end_object();
}

void write_field(JsonWriter& j, const ObjectField& f, const ObjectRecord& r,
                 const std::string& text) {
    switch (f.type) {
    case TC_FIELD_ID:
    case TC_FIELD_INT: j.value(tc_field<int32_t>(r, f)); break;
    case TC_FIELD_KIND: j.value(tc_kind_name(tc_field<int32_t>(r, f))); break;
    case TC_FIELD_STRING:
    case TC_FIELD_FONT:
        j.value((f.flags & TC_FIELD_LONG) ? std::string_view(text)
                                          : std::string_view(&tc_field<char>(r, f)));
        break;
    case TC_FIELD_FLOAT: j.value(static_cast<double>(tc_field<float>(r, f))); break;
    case TC_FIELD_FLAG: j.value(tc_field<int32_t>(r, f) != 0); break;
    case TC_FIELD_COLOR: j.rgba(tc_field<Rgba>(r, f)); break;
    case TC_FIELD_GRADIENT: write_gradient(j, tc_field<Gradient>(r, f)); break;
    case TC_FIELD_ASSET: j.value(tc_field<uint32_t>(r, f)); break;
    case TC_FIELD_PRESET: write_preset(j, tc_field<AnimPreset>(r, f)); break;
    case TC_FIELD_KEYS: write_keys(j, &tc_field<KeyTrack>(r, f)); break;
    default: j.null(); break;
    }
}

// One layer, every field under its file key; its text whole, from the document (a record
// carries at most 4095 bytes of it).
void write_object(JsonWriter& j, const ObjectRecord& r, const std::string& text) {
    int32_t count = 0;
    const ObjectField* fields = tc_object_fields(&count);
    j.begin_object();
    for (int32_t i = 0; i < count; ++i) {
        j.key(fields[i].key);
        write_field(j, fields[i], r, text);
    }
    j.end_object();
}

int run_title(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage_error("title");
    DocPtr doc(tc_open_title(args[0].c_str()), tc_free_title);
    if (!doc) return fail_with_core_error();
    TitleInfo info{};
    if (tc_title_info(doc.get(), &info) != 0) return fail("cannot read the title information");

    JsonWriter j;
    j.begin_object();
    j.key("info");
    write_info(j, info);
    // The interface lists pictures only through the layers that use them.
    std::vector<uint32_t> asset_ids;
    std::set<uint32_t> seen;
    auto record = std::make_unique<ObjectRecord>(); // 7.8 KB: kept off the stack
    j.key("objects").begin_array();
    for (int32_t i = 0; i < static_cast<int32_t>(info.objectCount); ++i) {
        if (tc_get_object(doc.get(), i, record.get()) != 0) continue;
        write_object(j, *record, object_whole_text(doc.get(), i));
        j.flush(); // one layer at a time: the listing of a large title is never held whole
        if (record->kind == TC_KIND_IMAGE && record->asset != 0 &&
            seen.insert(record->asset).second)
            asset_ids.push_back(record->asset);
    }
    j.end_array();
    j.key("assets").begin_array();
    for (uint32_t id : asset_ids) {
        AssetInfo a{};
        if (tc_asset_info(doc.get(), static_cast<int32_t>(id), &a) != 0)
            continue; // a dangling reference
        j.begin_object();
        j.key("id").value(a.id).key("width").value(a.width).key("height").value(a.height);
        j.key("name").value(a.name);
        j.end_object();
    }
    j.end_array();
    j.end_object();
    j.print();
    return 0;
}

} // namespace

HV_COMMAND(title, "title", "FILE.hvnt", run_title);

} // namespace hvtool
