// image_import.cpp — tc_import_image: a picture file becomes an asset and an image object.
#include "document.h"

#include <algorithm>
#include <cmath>

namespace {

// The file name without folder and extension; "Image" when there is none or it is not UTF-8.
std::string proposed_picture_name(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.empty() || !tc::is_valid_utf8(name)) return "Image";
    return std::string(name);
}

float round_half_away(double v) { return static_cast<float>(std::round(v)); }

} // namespace

extern "C" int32_t tc_import_image(TitleDocument* doc, const char* path) {
    if (!doc) return -1;
    return tc::run_guarded("importing the image", int32_t{-1}, [&]() -> int32_t {
        // The file system gets the caller's bytes; messages get them as valid UTF-8.
        const std::string raw_path = path ? path : "";
        const std::string shown_path = tc::sanitize_utf8(raw_path);

        std::vector<uint8_t> bytes;
        std::string reason;
        if (!tc::read_whole_file(raw_path, bytes, reason)) {
            tc::set_error("cannot read '" + shown_path + "': " + reason);
            return -1;
        }
        uint32_t pw = 0, ph = 0;
        std::vector<uint8_t> pixels;
        if (!tc::decode_image(bytes.data(), bytes.size(), pw, ph, pixels)) {
            tc::set_error("'" + shown_path + "' is not a supported image (PNG, JPG, BMP, TGA, GIF)");
            return -1;
        }
        bytes = {};

        // Nothing below fails, so a failed import never leaves a half-added picture behind.
        tc::TitleContent& c = doc->content;
        const std::string proposed = proposed_picture_name(raw_path);
        const uint32_t asset_id = tc::add_asset(c, proposed, pw, ph, std::move(pixels));
        tc::TitleObject o = tc::make_added_object(c, TC_KIND_IMAGE); // id = asset id + 1
        o.name = tc::unique_object_name(c, proposed);
        o.asset = asset_id;
        // Shrink to fit the title, never enlarge; proportions kept.
        const double W = c.width, H = c.height;
        const double s = std::min({W / pw, H / ph, 1.0});
        o.w = std::max(1.0f, round_half_away(s * pw)); // a sliver of a picture still has a box
        o.h = std::max(1.0f, round_half_away(s * ph));
        o.x = round_half_away((W - o.w) * 0.5);
        o.y = round_half_away((H - o.h) * 0.5);
        c.objects.push_back(std::move(o));
        tc::mark_changed(*doc);
        return static_cast<int32_t>(c.objects.size() - 1);
    });
}
