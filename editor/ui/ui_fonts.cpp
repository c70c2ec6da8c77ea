#include "ui/ui_fonts.h"

#include "fallback.h"
#include "font_list.h"
#include "ui/font_cache.h"
#include "ui/widgets.h"
#include "whole_file.h"

#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The canvas's default text face: Latin-1, Latin Extended-A/B, punctuation, euro, arrows, maths,
// technical, box drawing. Interface faces take every character their files hold (the toolkit
// loads glyphs as they are drawn), then the merged fallbacks'.
constexpr ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x024F, 0x2000, 0x206F,
                               0x20AC, 0x20AC, 0x2190, 0x21FF, 0x2200, 0x22FF,
                               0x2300, 0x23FF, 0x2500, 0x25FF, 0};

// Size factors: the shipped faces are drawn a little larger than their nominal size so that
// they match the fallbacks' apparent size (which run smaller per pixel).
constexpr float kSansFactor = 1.21f;
constexpr float kMonoFactor = 1.32f;
constexpr float kFallbackFactor = 1.33f;

// One letter of each script whose names the interface shows beyond its own faces' (layer, field
// and Photoshop layer names in the languages broadcasters use): the faces fontconfig chooses for
// them are merged into every interface face, and the toolkit loads their glyphs only when drawn.
constexpr char32_t kScriptSamples[] = {
        0x0410, // Cyrillic
        0x0391, // Greek
        0x0531, // Armenian
        0x05D0, // Hebrew
        0x0627, // Arabic
        0xFE8D, // Arabic joined forms (names are drawn joined: ui/display_order.h)
        0x0915, // Devanagari
        0x0995, // Bengali
        0x0B95, // Tamil
        0x0E01, // Thai
        0x10D0, // Georgian
        0x1200, // Ethiopic
        0x3042, // Hiragana (Japanese)
        0x4E2D, // Han (Chinese)
        0xD55C, // Hangul (Korean)
};

constexpr uint64_t kMaxFallbackBytes = 64u << 20;

struct UiFace {
    const char* asset; // the face shipped in assets/fonts (".ttf", or the same name as ".otf")
    float base;        // nominal size in pixels
    float factor;      // size factor of the shipped face
    std::initializer_list<const char*> fallbacks;
};

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

ImFont* load_face(const fs::path& file, float size, const ImWchar* ranges) {
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 2;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(file.string().c_str(), size, &cfg, ranges);
}

// A fallback file's bytes, read once for the program's life: every face of every toolkit context
// shares them (an atlas keeps pointers into them). Null for a file the toolkit cannot load.
const std::vector<uint8_t>* fallback_bytes(const std::string& path) {
    static std::map<std::string, std::unique_ptr<std::vector<uint8_t>>> files;
    auto [it, fresh] = files.try_emplace(path);
    if (fresh && font_file_loadable(path)) {
        auto bytes = std::make_unique<std::vector<uint8_t>>();
        hv::FileReadError error;
        if (hv::read_whole_file(path, kMaxFallbackBytes, *bytes, error) && !bytes->empty())
            it->second = std::move(bytes);
    }
    return it->second.get();
}

// Merges the faces for the characters file lacks into the face just loaded from it, at its size.
void merge_fallbacks(const fs::path& file, float size) {
    for (const hv::FallbackFace& f : interface_fallback_faces(file.string())) {
        const std::vector<uint8_t>* bytes = fallback_bytes(f.path);
        if (!bytes) continue;
        ImFontConfig cfg;
        cfg.MergeMode = true;
        cfg.FontDataOwnedByAtlas = false;
        cfg.FontNo = static_cast<ImU32>(f.index);
        cfg.OversampleH = 2;
        cfg.OversampleV = 2;
        ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<uint8_t*>(bytes->data()),
                                                   static_cast<int>(bytes->size()), size, &cfg);
    }
}

ImFont* load_merged_face(const fs::path& file, float size) {
    ImFont* font = load_face(file, size, nullptr);
    if (font) merge_fallbacks(file, size);
    return font;
}

ImFont* load_ui_face(const fs::path& fonts_dir, const UiFace& face, float scale) {
    fs::path shipped = fonts_dir / face.asset;
    if (!is_file(shipped)) shipped.replace_extension(".otf");
    if (is_file(shipped)) {
        if (ImFont* f = load_merged_face(shipped, face.base * face.factor * scale)) return f;
    }
    const fs::path fallback = find_font_file(fonts_dir.string(), face.fallbacks);
    return fallback.empty() ? nullptr
                            : load_merged_face(fallback, face.base * kFallbackFactor * scale);
}

void load_canvas_default_face(FontCache& fonts, const fs::path& fonts_dir, ImFont* stand_in) {
    const fs::path file = default_text_font_file(fonts_dir.string());
    ImFont* face =
            file.empty() ? nullptr : load_face(file, 32.0f, kRanges); // exact size, never scaled
    fonts.default_face = face ? face : stand_in;
    fonts.default_path = face ? file.string() : std::string();
}

} // namespace

std::vector<hv::FallbackFace> interface_fallback_faces(const std::string& face_file) {
    std::vector<hv::FallbackFace> faces;
    for (const char32_t cp : kScriptSamples)
        if (const auto f = hv::fallback_face_for(face_file, cp);
            f && std::find(faces.begin(), faces.end(), *f) == faces.end())
            faces.push_back(*f);
    return faces;
}

void load_ui_fonts(FontCache& fonts, const std::string& assets_dir, float scale) {
    const fs::path fonts_dir = fs::path(assets_dir) / "fonts";
    const std::initializer_list<const char*> sans = {"LiberationSans-Regular.ttf",
                                                     "DejaVuSans.ttf"};
    const std::initializer_list<const char*> sans_bold = {"LiberationSans-Bold.ttf",
                                                          "DejaVuSans-Bold.ttf"};
    const std::initializer_list<const char*> mono = {"LiberationMono-Regular.ttf",
                                                     "DejaVuSansMono.ttf"};
    const std::initializer_list<const char*> mono_bold = {"LiberationMono-Bold.ttf",
                                                          "DejaVuSansMono-Bold.ttf"};
    UiFonts f;
    f.regular = load_ui_face(fonts_dir, {"Inter-Regular.ttf", 13, kSansFactor, sans}, scale);
    f.bold = load_ui_face(fonts_dir, {"Inter-SemiBold.ttf", 13, kSansFactor, sans_bold}, scale);
    f.small_bold =
            load_ui_face(fonts_dir, {"Inter-SemiBold.ttf", 11, kSansFactor, sans_bold}, scale);
    f.small = load_ui_face(fonts_dir, {"Inter-Regular.ttf", 12, kSansFactor, sans}, scale);
    f.mono = load_ui_face(fonts_dir, {"JetBrainsMono-Regular.ttf", 12, kMonoFactor, mono}, scale);
    f.mono_large = load_ui_face(fonts_dir,
                                {"JetBrainsMono-SemiBold.ttf", 16, kMonoFactor, mono_bold}, scale);
    ImGuiIO& io = ImGui::GetIO();
    if (!f.regular) f.regular = io.Fonts->AddFontDefault();
    io.FontDefault = f.regular;
    set_ui_fonts(f);
    load_canvas_default_face(fonts, fonts_dir, f.regular);
}
