// manifest.cpp — the OGraf manifest of an exported title.
#include "ograf_internal.h"

#include <set>

namespace ograf {

namespace {

constexpr const char* kSchemaUrl =
        "https://ograf.ebu.io/v1/specification/json-schemas/graphics/schema.json";
// Longest field text the graphic takes (its MAX_FIELD_LENGTH), in characters.
constexpr int kMaxFieldLength = 65536;

Json field_property(const LiveFieldEntry& f) {
    Json p;
    p["type"] = "string";
    p["title"] = f.name.empty() ? std::string("(unnamed)") : f.name;
    p["default"] = f.text;
    // A text that already runs over several lines gets a multi-line input in controllers.
    p["gddType"] = f.text.find('\n') != std::string::npos ? "multi-line" : "single-line";
    p["maxLength"] = kMaxFieldLength;
    return p;
}

} // namespace

Json make_manifest(const TitleInfo& info, const std::vector<LiveFieldEntry>& fields,
                   const std::string& main) {
    const std::string name = info.name[0] ? std::string(info.name) : std::string("Untitled");
    Json m;
    m["$schema"] = kSchemaUrl;
    m["id"] = "halvorn." + field_key(name); // never holds a "/"
    m["name"] = name;
    m["description"] = "Title made with Halvorn Title Designer.";
    m["main"] = main;
    m["supportsRealTime"] = true;
    m["supportsNonRealTime"] = true;
    m["stepCount"] = 1;
    Json resolution;
    resolution["width"]["exact"] = info.width;
    resolution["height"]["exact"] = info.height;
    m["renderRequirements"] = Json::array({Json{{"resolution", resolution}}});
    Json properties = Json::object();
    // Text layers whose names share a key are one field, as operators see them: the bottom one
    // names it and gives its default.
    std::set<std::string> seen;
    for (const LiveFieldEntry& f : fields) {
        if (seen.insert(f.key).second) properties[f.key] = field_property(f);
    }
    m["schema"] = Json{{"type", "object"}, {"properties", properties}};
    return m;
}

} // namespace ograf
