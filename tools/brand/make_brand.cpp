// make_brand — draws the product's pictures that ship in assets/brand: the splash at two scales
// ("splash.png", "splash@2x.png"; the version line is added at run time) and the program and
// title-file icons in the hicolor sizes ("icons/hicolor/NxN/apps/halvorn-designer.png",
// ".../mimetypes/application-x-halvorn-title.png").
//
//   make_brand BRAND_DIR FONT_DIR     (FONT_DIR holds Inter-Regular and Inter-SemiBold, .ttf or
//   .otf)
//
// Run by hand when the pictures change; its output is kept in the repository.
#include "codecs.h"
#include "shell/splash_picture.h"
#include "shell/window_icon.h"
#include "ui/palette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Coverage of a shape at a point in pixels (0 outside, 1 inside).
using Shape = std::function<float(float x, float y)>;

// Signed distance to a rounded box (negative inside), turned into coverage over one pixel.
Shape rounded_box(float x0, float y0, float x1, float y1, float r) {
    return [=](float x, float y) {
        const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
        const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        const float d = outside + std::min(std::max(qx, qy), 0.0f) - r;
        return std::clamp(0.5f - d, 0.0f, 1.0f);
    };
}
Shape box(float x0, float y0, float x1, float y1) { return rounded_box(x0, y0, x1, y1, 0.0f); }

// A convex polygon (clockwise on screen), by 4 x 4 samples per pixel.
Shape polygon(std::vector<std::pair<float, float>> pts) {
    return [pts](float x, float y) {
        int inside = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                const float px = x - 0.5f + (sx + 0.5f) / 4, py = y - 0.5f + (sy + 0.5f) / 4;
                bool in = true;
                for (size_t i = 0; i < pts.size() && in; ++i) {
                    const auto [ax, ay] = pts[i];
                    const auto [bx, by] = pts[(i + 1) % pts.size()];
                    in = (bx - ax) * (py - ay) - (by - ay) * (px - ax) >= 0;
                }
                inside += in;
            }
        return inside / 16.0f;
    };
}

// Lays a colour over the picture where the shape covers it (source over, straight alpha).
void fill(RgbaPicture& pic, const Shape& shape, uint32_t rgb, float alpha = 1.0f) {
    const float c[3] = {float(rgb >> 16 & 255), float(rgb >> 8 & 255), float(rgb & 255)};
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const float t = shape(float(x) + 0.5f, float(y) + 0.5f) * alpha;
            if (t <= 0) continue;
            uint8_t* p = &pic.pixels[(size_t(y) * size_t(pic.width) + size_t(x)) * 4];
            const float a = p[3] / 255.0f, out = t + a * (1 - t);
            for (int i = 0; i < 3; ++i)
                p[i] = uint8_t(std::lround((c[i] * t + p[i] * a * (1 - t)) / out));
            p[3] = uint8_t(std::lround(out * 255));
        }
}

RgbaPicture blank(int w, int h) {
    RgbaPicture p;
    p.width = w, p.height = h;
    p.pixels.assign(size_t(w) * size_t(h) * 4, 0);
    return p;
}

// The program's mark: the accent square with a white H whose bar is orange, in the square of
// side s at (x, y).
void draw_mark(RgbaPicture& pic, float x, float y, float s) {
    fill(pic, rounded_box(x, y, x + s, y + s, s * 0.22f), kColourAccent);
    auto at = [&](float fx0, float fy0, float fx1, float fy1) {
        return box(x + fx0 * s, y + fy0 * s, x + fx1 * s, y + fy1 * s);
    };
    fill(pic, at(0.24f, 0.26f, 0.37f, 0.74f), 0xFFFFFF);
    fill(pic, at(0.61f, 0.26f, 0.74f, 0.74f), 0xFFFFFF);
    fill(pic, at(0.37f, 0.46f, 0.61f, 0.57f), kColourBrandOrange);
}

RgbaPicture program_icon(int size) {
    RgbaPicture pic = blank(size, size);
    const float m = size <= 16 ? 0.0f : float(size) / 16.0f;
    draw_mark(pic, m, m, float(size) - 2 * m);
    return pic;
}

// A sheet with a folded corner carrying a small lower third: the title file.
RgbaPicture title_file_icon(int size) {
    RgbaPicture pic = blank(size, size);
    const float s = float(size);
    const float x0 = s * 0.16f, x1 = s * 0.84f, y0 = s * 0.06f, y1 = s * 0.94f, fold = s * 0.22f;
    fill(pic, polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}}),
         kColourText);
    fill(pic, polygon({{x1 - fold, y0}, {x1, y0 + fold}, {x1 - fold, y0 + fold}}), kColourIdle);
    // The lower third: accent block, dark bar, orange strip.
    const float by = s * 0.56f, bh = s * 0.16f;
    fill(pic, box(x0 + s * 0.08f, by, x0 + s * 0.15f, by + bh + s * 0.08f), kColourAccent);
    fill(pic, box(x0 + s * 0.15f, by, x1 - s * 0.08f, by + bh), kColourPanel);
    fill(pic, box(x0 + s * 0.15f, by + bh, x1 - s * 0.22f, by + bh + s * 0.08f),
         kColourBrandOrange);
    if (size >= 32)
        fill(pic, box(x0 + s * 0.21f, by + bh * 0.38f, x1 - s * 0.2f, by + bh * 0.62f),
             kColourText);
    return pic;
}

// The splash at scale k (1 or 2): a card with the mark, the name, a lower third and a live
// bug; the bottom line keeps room for the version drawn at run time.
RgbaPicture splash(int k, const TextFace& regular, const TextFace& bold) {
    const float K = float(k);
    RgbaPicture pic = blank(640 * k, 380 * k);
    const float w = float(pic.width), h = float(pic.height);
    fill(pic, rounded_box(0, 0, w, h, 16 * K), kColourLine);
    fill(pic, rounded_box(K, K, w - K, h - K, 15 * K), kColourPanel);
    draw_mark(pic, 40 * K, 40 * K, 64 * K);
    bold.draw(pic, "Halvorn Title Designer", 34 * K, 40 * K, 122 * K, kColourText, false);
    regular.draw(pic, "On-air titles for Halvorn", 16 * K, 41 * K, 166 * K, kColourIdle, false);
    // A lower third over a dark well, and a live bug in its corner.
    fill(pic, box(28 * K, 212 * K, w - 28 * K, 316 * K), kColourWell);
    fill(pic, box(52 * K, 236 * K, 62 * K, 300 * K), kColourAccent);
    fill(pic, box(62 * K, 236 * K, 420 * K, 278 * K), 0x263241);
    bold.draw(pic, "GUEST NAME", 22 * K, 78 * K, 245 * K, kColourText, false);
    fill(pic, box(62 * K, 278 * K, 330 * K, 300 * K), kColourBrandOrange);
    regular.draw(pic, "Role  \xC2\xB7  Organisation", 13 * K, 76 * K, 281 * K, 0x1B1410, false);
    fill(pic, rounded_box(w - 124 * K, 228 * K, w - 48 * K, 256 * K, 14 * K), kColourOnAir);
    const float live = bold.measure("LIVE", 16 * K);
    bold.draw(pic, "LIVE", 16 * K, w - 86 * K - live / 2, 233 * K, 0xFFFFFF, false);
    regular.draw(pic, "Tavrel Technologies", 13 * K, 28 * K, h - 44 * K, kColourMuted, false);
    return pic;
}

bool write(const fs::path& path, const RgbaPicture& pic) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (tc_write_png(path.c_str(), pic.width, pic.height, pic.pixels.data()) == 0) return true;
    std::fprintf(stderr, "could not write %s: %s\n", path.c_str(), tc_last_error());
    return false;
}

bool load_face(TextFace& face, const fs::path& dir, const char* stem) {
    for (const char* ext : {".ttf", ".otf"})
        if (face.load((dir / (std::string(stem) + ext)).string())) return true;
    std::fprintf(stderr, "no %s in %s\n", stem, dir.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_brand BRAND_DIR FONT_DIR\n");
        return 2;
    }
    hv_register_codecs();
    const fs::path brand = argv[1], fonts = argv[2];
    TextFace regular, bold;
    if (!load_face(regular, fonts, "Inter-Regular") || !load_face(bold, fonts, "Inter-SemiBold"))
        return 1;
    bool ok = write(brand / "splash.png", splash(1, regular, bold));
    ok = write(brand / "splash@2x.png", splash(2, regular, bold)) && ok;
    for (int size : icon_sizes()) {
        const fs::path dir =
                brand / "icons" / "hicolor" / (std::to_string(size) + "x" + std::to_string(size));
        ok = write(dir / "apps" / "halvorn-designer.png", program_icon(size)) && ok;
        ok = write(dir / "mimetypes" / "application-x-halvorn-title.png", title_file_icon(size)) &&
             ok;
    }
    return ok ? 0 : 1;
}
