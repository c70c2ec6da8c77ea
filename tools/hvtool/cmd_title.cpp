// cmd_title.cpp — `hvtool title FILE.hvnt`: the whole title as one JSON object (info, every
// layer with every record field under its file key, and the pictures the layers use).
#include "hvtool.h"
#include "live_field_rules.h"
#include "record_json.h"

#include <memory>
#include <string>
#include <set>

namespace hvtool {
namespace {

Json title_info(const TitleInfo& info) {
    return {{"name", info.name},
            {"width", info.width},
            {"height", info.height},
            {"objectCount", info.objectCount},
            {"dirty", info.dirty != 0},
            {"canUndo", info.canUndo != 0},
            {"canRedo", info.canRedo != 0},
            {"revision", info.revision}};
}

// One layer, every field under its file key; its text whole, from the document (a record
// carries at most 4095 bytes of it).
Json object_json(const ObjectRecord& r, const std::string& text) {
    int32_t count = 0;
    const ObjectField* fields = tc_object_fields(&count);
    Json out = Json::object();
    for (int32_t i = 0; i < count; ++i) out[fields[i].key] = record_field_json(fields[i], r, text);
    return out;
}

Json assets_json(TitleDocument* doc, const std::vector<uint32_t>& asset_ids) {
    Json out = Json::array();
    for (uint32_t id : asset_ids) {
        AssetInfo a{};
        if (tc_asset_info(doc, static_cast<int32_t>(id), &a) != 0) continue; // a dangling reference
        out.push_back({{"id", a.id}, {"width", a.width}, {"height", a.height}, {"name", a.name}});
    }
    return out;
}

int run_title(const std::vector<std::string>& args) {
    if (args.size() != 1) return usage_error("title");
    DocPtr doc(tc_open_title(args[0].c_str()), tc_free_title);
    if (!doc) return fail_with_core_error();
    TitleInfo info{};
    if (tc_title_info(doc.get(), &info) != 0) return fail("cannot read the title information");

    // {"info": ..., "objects": [...], "assets": [...]}, the layers written one at a time: the
    // listing of a large title is never held whole.
    print_raw("{\"info\":");
    print_part(title_info(info));
    print_raw(",\"objects\":[");
    // The interface lists pictures only through the layers that use them.
    std::vector<uint32_t> asset_ids;
    std::set<uint32_t> seen;
    auto record = std::make_unique<ObjectRecord>(); // 7.8 KB: kept off the stack
    bool first = true;
    for (int32_t i = 0; i < static_cast<int32_t>(info.objectCount); ++i) {
        if (tc_get_object(doc.get(), i, record.get()) != 0) continue;
        if (!first) print_raw(",");
        first = false;
        print_part(object_json(*record, object_whole_text(doc.get(), i)));
        if (record->kind == TC_KIND_IMAGE && record->asset != 0 &&
            seen.insert(record->asset).second)
            asset_ids.push_back(record->asset);
    }
    print_raw("],\"assets\":");
    print_part(assets_json(doc.get(), asset_ids));
    print_raw("}\n");
    return 0;
}

} // namespace

HV_COMMAND(title, "title", "FILE.hvnt", run_title);

} // namespace hvtool
