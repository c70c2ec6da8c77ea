// manifest.cpp — the OGraf manifest of an exported title.
#include "ograf_internal.h"

namespace ograf {

namespace {

constexpr const char* kSchemaUrl =
        "https://ograf.ebu.io/v1/specification/json-schemas/graphics/schema.json";

} // namespace

Json field_property(const std::string& name, const std::string& text) {
    Json p;
    p["type"] = "string";
    p["title"] = name.empty() ? std::string("(unnamed)") : name;
    p["default"] = text;
    // A text that already runs over several lines gets a multi-line input in controllers.
    p["gddType"] = text.find('\n') != std::string::npos ? "multi-line" : "single-line";
    p["maxLength"] = TC_MAX_FIELD_LENGTH;
    return p;
}

Json make_manifest(const TitleInfo& info, const std::string& main) {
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
    return m;
}

} // namespace ograf
