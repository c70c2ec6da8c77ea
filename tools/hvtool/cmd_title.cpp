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

void write_keys(JsonWriter& j, const KeyTrack (&tracks)[TC_KEY_PROPERTY_COUNT]) {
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

// One layer; its text whole, from the document (a record carries at most 4095 bytes of it).
void write_object(JsonWriter& j, const ObjectRecord& r, const std::string& text) {
    auto f = [](float v) { return static_cast<double>(v); };
    j.begin_object();
    j.key("id").value(r.id);
    j.key("type").value(r.kind);
    j.key("name").value(r.name);
    j.key("x").value(f(r.x)).key("y").value(f(r.y)).key("w").value(f(r.w)).key("h").value(f(r.h));
    j.key("rotation").value(f(r.rotation));
    j.key("opacity").value(f(r.opacity));
    j.key("scale").value(f(r.scale));
    j.key("visible").value(r.visible != 0);
    j.key("locked").value(r.locked != 0);
    j.key("fill").rgba(r.fill);
    j.key("fillGradient");
    write_gradient(j, r.fillGradient);
    j.key("stroke").rgba(r.stroke);
    j.key("strokeWidth").value(f(r.strokeWidth));
    j.key("cornerRadius").value(f(r.cornerRadius));
    j.key("text").value(text);
    j.key("font").value(r.font);
    j.key("fontSize").value(f(r.fontSize));
    j.key("color").rgba(r.color);
    j.key("colorGradient");
    write_gradient(j, r.colorGradient);
    j.key("alignH").value(r.alignH).key("alignV").value(r.alignV);
    j.key("autofit").value(r.autofit != 0).key("wrap").value(r.wrap != 0);
    j.key("outlineColor").rgba(r.outlineColor);
    j.key("outlineWidth").value(f(r.outlineWidth));
    j.key("shadowColor").rgba(r.shadowColor);
    j.key("shadowX").value(f(r.shadowX)).key("shadowY").value(f(r.shadowY));
    j.key("shadowBlur").value(f(r.shadowBlur));
    j.key("lineSpacing").value(f(r.lineSpacing));
    j.key("asset").value(r.asset);
    j.key("keepAspect").value(r.keepAspect != 0);
    j.key("skewX").value(f(r.skewX)).key("skewY").value(f(r.skewY));
    j.key("feather").value(f(r.feather));
    j.key("reflect").value(f(r.reflect));
    j.key("reflectSize").value(f(r.reflectSize));
    j.key("reflectGap").value(f(r.reflectGap));
    j.key("in");
    write_preset(j, r.in);
    j.key("out");
    write_preset(j, r.out);
    j.key("keys");
    write_keys(j, r.keys);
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
