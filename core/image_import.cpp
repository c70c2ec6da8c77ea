// image_import.cpp — tc_import_image: a picture file becomes an asset and an image object.
#include "document.h"

#include "picture_header.h"
#include "whole_file.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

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

namespace tc {

bool decode_picture(const uint8_t* bytes, uint64_t length, const std::string& shown_path,
                    Picture& out, Failure& failure) {
    const std::string quoted = "'" + shown_path + "'";
    const std::string not_supported =
            quoted + " is not a supported image (PNG, JPG, BMP, TGA, GIF)";
    const hv::PictureHeader header = hv::read_picture_header(bytes, length);
    if (header.format == hv::PictureFormat::unknown || !have_image_decoder()) {
        failure = Failure{TC_ERROR_UNSUPPORTED, not_supported};
        return false;
    }
    if (header.width > hv::kMaxPictureSide || header.height > hv::kMaxPictureSide) {
        failure = Failure{TC_ERROR_TOO_LARGE,
                          quoted + " is too large (" + std::to_string(header.width) + " x " +
                                  std::to_string(header.height) + " pixels; at most " +
                                  std::to_string(hv::kMaxPictureSide) + " a side)"};
        return false;
    }
    bool decoded = false;
    try {
        decoded = hv::picture_size_within(header, hv::kMaxPictureSide) &&
                  decode_image(bytes, length, out.width, out.height, out.rgba);
    } catch (const std::bad_alloc&) {
        const uint64_t need = uint64_t(header.width) * header.height * 4;
        failure = Failure{TC_ERROR_OUT_OF_MEMORY,
                          "not enough memory to read " + quoted + " (" +
                                  std::to_string(hv::megabytes_for_message(need)) + " MB needed)"};
        return false;
    }
    // A picture the decoder reads at another size than its header names is not trusted either.
    if (!decoded || out.width != header.width || out.height != header.height) {
        out = Picture{};
        failure = Failure{TC_ERROR_DAMAGED, not_supported};
        return false;
    }
    return true;
}

} // namespace tc

struct PictureHandle {
    std::string path; // as given: the layer is named after it
    tc::Picture picture;
};

namespace {

// Adds the decoded picture as an asset and an image object, to a copy of the content (pixels
// shared), so that even running out of memory half-way never leaves a half-added picture behind.
int32_t add_picture(TitleDocument* doc, PictureHandle& p) {
    tc::Failure failure;
    if (!tc::ids_available(doc->content, 2, failure) ||
        !tc::room_for_objects(doc->content, 1, failure)) {
        tc::set_error(failure);
        return -1;
    }
    tc::TitleContent c = doc->content;
    const std::string proposed = proposed_picture_name(p.path);
    const uint32_t pw = p.picture.width, ph = p.picture.height;
    const uint32_t asset_id = tc::add_asset(c, proposed, pw, ph, std::move(p.picture.rgba));
    p.picture = tc::Picture{};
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
    const auto index = static_cast<int32_t>(c.objects.size() - 1);
    doc->content = std::move(c);
    tc::mark_changed(*doc);
    return index;
}

} // namespace

extern "C" PictureHandle* tc_read_picture(const char* path) {
    return tc::run_guarded(
            "importing the image", static_cast<PictureHandle*>(nullptr), [&]() -> PictureHandle* {
                auto p = std::make_unique<PictureHandle>();
                p->path = tc::path_arg(path);
                tc::Failure failure;
                std::vector<uint8_t> bytes;
                if (!tc::read_file_for_core(p->path, tc::kMaxPictureFileBytes, bytes, failure) ||
                    !tc::decode_picture(bytes.data(), bytes.size(), tc::sanitize_utf8(p->path),
                                        p->picture, failure)) {
                    tc::set_error(failure);
                    return nullptr;
                }
                return p.release();
            });
}

extern "C" const uint8_t* tc_picture_pixels(const PictureHandle* picture, uint32_t* width,
                                            uint32_t* height) {
    const bool filled = picture && !picture->picture.rgba.empty();
    if (width) *width = filled ? picture->picture.width : 0;
    if (height) *height = filled ? picture->picture.height : 0;
    return filled ? picture->picture.rgba.data() : nullptr;
}

extern "C" int32_t tc_add_picture(TitleDocument* doc, PictureHandle* picture) {
    if (!doc || !picture || picture->picture.rgba.empty()) return -1;
    return tc::run_guarded("importing the image", int32_t{-1},
                           [&]() -> int32_t { return add_picture(doc, *picture); });
}

extern "C" void tc_free_picture(PictureHandle* picture) { delete picture; }

extern "C" int32_t tc_import_image(TitleDocument* doc, const char* path) {
    if (!doc) return -1;
    std::unique_ptr<PictureHandle> picture(tc_read_picture(path));
    return picture ? tc_add_picture(doc, picture.get()) : -1;
}
