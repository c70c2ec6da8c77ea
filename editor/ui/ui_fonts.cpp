/*
 * Loads six interface faces into the toolkit's font atlas. For each face it tries the shipped file
 * in assets/fonts (the .ttf name, then the same name as .otf), and if that fails it uses the first
 * fallback file that find_font_file locates. It then hands the faces to the widget kit through
 * set_ui_fonts and makes the regular face the toolkit's default. It also loads a separate 32-pixel
 * canvas text face into the FontCache, using the regular interface face when none loads. Every
 * load goes through load_face, so all faces share the same oversampling and glyph ranges.
 */
#include "ui/ui_fonts.h"

#include "font_list.h"
#include "ui/font_cache.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Latin-1, Latin Extended-A/B, punctuation, euro, arrows, maths, technical, box drawing.
constexpr ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x024F, 0x2000, 0x206F,
                               0x20AC, 0x20AC, 0x2190, 0x21FF, 0x2200, 0x22FF,
                               0x2300, 0x23FF, 0x2500, 0x25FF, 0};

// Size factors: the shipped faces are drawn a little larger than their nominal size so that
// they match the fallbacks' apparent size (which run smaller per pixel).
constexpr float kSansFactor = 1.21f;
constexpr float kMonoFactor = 1.32f;
// Every fallback file gets this one factor, whatever face it replaces. For example, the 13-pixel
// regular face at scale 1 loads at 15.73 px when shipped (13 × 1.21) and at 17.29 px from a
// fallback (13 × 1.33).
constexpr float kFallbackFactor = 1.33f;

// One requested interface face. fallbacks are file names handed to find_font_file, which is tried
// only when the shipped asset is missing or fails to load.
struct UiFace {
    const char* asset; // the face shipped in assets/fonts (".ttf", or the same name as ".otf")
    float base;        // nominal size in pixels
    float factor;      // size factor of the shipped face
    std::initializer_list<const char*> fallbacks;
};

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Both kinds of face go through here, so they all bake only the glyphs in kRanges. load_ui_face
// treats a null result as a failed load.
ImFont* load_face(const fs::path& file, float size) {
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 2;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(file.string().c_str(), size, &cfg, kRanges);
}

// The final size is base × factor × scale. replace_extension runs only when the .ttf is absent, so
// "Inter-Regular.ttf" becomes "Inter-Regular.otf". Returns null only when the shipped file and
// every fallback fail.
ImFont* load_ui_face(const fs::path& fonts_dir, const UiFace& face, float scale) {
    fs::path shipped = fonts_dir / face.asset;
    if (!is_file(shipped)) shipped.replace_extension(".otf");
    if (is_file(shipped)) {
        if (ImFont* f = load_face(shipped, face.base * face.factor * scale)) return f;
    }
    const fs::path fallback = find_font_file(fonts_dir.string(), face.fallbacks);
    return fallback.empty() ? nullptr : load_face(fallback, face.base * kFallbackFactor * scale);
}

void load_canvas_default_face(FontCache& fonts, const fs::path& fonts_dir, ImFont* stand_in) {
    const fs::path file = default_text_font_file(fonts_dir.string());
    // Loads at exactly 32 px, ignoring the display scale.
    ImFont* face = file.empty() ? nullptr : load_face(file, 32.0f); // exact size, never scaled
    fonts.default_face = face ? face : stand_in;
    fonts.default_path = face ? file.string() : std::string();
}

} // namespace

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
    // Only the regular face gets the built-in face as a last resort. The other members may stay
    // null, and the widget kit's face_of then draws them with the current face.
    if (!f.regular) f.regular = io.Fonts->AddFontDefault();
    io.FontDefault = f.regular;
    set_ui_fonts(f);
    load_canvas_default_face(fonts, fonts_dir, f.regular);
}
