// The exported graphic in headless Chromium, loaded through a minimal OGraf renderer page of our
// own (tests/fixtures/ograf/renderer.html) from a folder served on 127.0.0.1 by the test:
//  - its held state against the editor's --export-png of the same title, per kind of layer;
//  - its animation evaluation against the core's (tc_evaluate_animation) at times of the In and
//    Out, and its frames at the ends of both;
//  - live updates: a long name re-fits inside its box, bad field data is answered 4xx;
//  - real-time play, stop and dispose; the frame time of a 300-layer title.
#include "chromium.h"
#include "codecs.h"
#include "fallback.h"
#include "field_name_cases.h"
#include "http_server.h"
#include "run_program.h"
#include "shell/demo_title.h"
#include "title_builder.h"
#include "utf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using hvtest::add_layer;
using hvtest::add_text;
using hvtest::no_change;
using Json = nlohmann::json;

namespace {

// [SECTION] Pictures

struct Picture {
    // `w` stays 0 when decoding fails, and `ok()` relies on that.
    int w = 0, h = 0;
    std::vector<uint8_t> rgba; // straight alpha
    bool ok() const { return w > 0; }
    // Pixels are stored row by row, four bytes each, and nothing is bounds-checked: x must be in
    // [0, w) and y in [0, h). Example: w = 3, x = 2, y = 1 gives byte offset (1·3 + 2)·4 = 20.
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// Empty input never reaches the decoder and gives a Picture with w = 0. Otherwise the pixels are
// copied into the Picture and the codec's buffer is released, so the Picture owns its own copy.
Picture decode(const std::string& png) {
    Picture p;
    const CodecTable codecs = hv_codec_table();
    int32_t w = 0, h = 0;
    uint8_t* px = png.empty() ? nullptr
                              : codecs.decode_image(reinterpret_cast<const uint8_t*>(png.data()),
                                                    png.size(), &w, &h);
    if (!px) return p;
    p.w = w;
    p.h = h;
    p.rgba.assign(px, px + size_t(w) * size_t(h) * 4);
    codecs.release(px);
    return p;
}

// Colour times alpha, so that barely covered pixels compare by what they show.
int premultiplied(const uint8_t* px, int c) { return c == 3 ? px[3] : (px[c] * px[3] + 127) / 255; }

struct Rect {
    int x0, y0, x1, y1; // [x0, x1) x [y0, y1)
};

// Differences per channel (red, green, blue, alpha; premultiplied) over the pixels of region
// that lie away from edges: where the reference's 7 x 7 neighbourhood varies by at most 16 levels.
struct Difference {
    int max[4] = {0, 0, 0, 0};
    double mean[4] = {0, 0, 0, 0};
    long pixels = 0;
    long within4 = 0;             // pixels whose every channel is within 4 levels
    int worst_x = 0, worst_y = 0; // where the largest difference is
};

// The region is clamped 3 pixels inside the reference, so the 7 × 7 window never leaves it. Only
// `ref` bounds are checked, so `got` must be at least as large; callers assert equal sizes first.
Difference compare(const Picture& ref, const Picture& got, Rect r) {
    Difference d;
    double sum[4] = {0, 0, 0, 0};
    for (int y = std::max(r.y0, 3); y < std::min(r.y1, ref.h - 3); ++y) {
        for (int x = std::max(r.x0, 3); x < std::min(r.x1, ref.w - 3); ++x) {
            // A pixel is measured only if each of its four channels is smooth in the reference.
            // The first channel that is not smooth stops the check.
            bool smooth = true;
            for (int c = 0; c < 4 && smooth; ++c) {
                int lo = 255, hi = 0;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx) {
                        const int v = premultiplied(ref.at(x + dx, y + dy), c);
                        lo = std::min(lo, v), hi = std::max(hi, v);
                    }
                // Example: if a channel's window spans levels 100 to 120, the spread of 20 exceeds
                // 16, so the pixel counts as an edge and is skipped.
                smooth = hi - lo <= 16;
            }
            if (!smooth) continue;
            ++d.pixels;
            int worst = 0;
            for (int c = 0; c < 4; ++c) {
                const int diff =
                        std::abs(premultiplied(ref.at(x, y), c) - premultiplied(got.at(x, y), c));
                // The worst position moves whenever this difference beats the largest maximum so
                // far over all channels. This comparison happens before `max[c]` is raised.
                if (diff > *std::max_element(d.max, d.max + 4)) d.worst_x = x, d.worst_y = y;
                d.max[c] = std::max(d.max[c], diff);
                worst = std::max(worst, diff);
                sum[c] += diff;
            }
            // A pixel counts here only when its largest channel difference is at most 4.
            d.within4 += worst <= 4;
        }
    }
    // The mean is taken over measured pixels only, and is 0 when none were measured.
    for (int c = 0; c < 4; ++c) d.mean[c] = d.pixels ? sum[c] / double(d.pixels) : 0.0;
    return d;
}

// Bounds of the pixels in region with alpha above threshold; x1 == x0 when there are none.
Rect ink_bounds(const Picture& p, Rect r, int threshold) {
    // The box starts inverted (x0 at r.x1, x1 at r.x0), so the first inked pixel sets every edge.
    Rect b{r.x1, r.y1, r.x0, r.y0};
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            if (p.at(x, y)[3] > threshold)
                b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1),
                     std::max(b.y1, y + 1)};
    // With no ink, the box collapses to zero width at the region's origin, which the callers' `x1
    // - x0` and `x1 <= x0` tests rely on.
    if (b.x1 <= b.x0) b = {r.x0, r.y0, r.x0, r.y0};
    return b;
}

// Example: a = (0,0,10,10) and b = (5,0,15,10) give an intersection of 5·10 = 50 and a union of
// 100 + 100 − 50 = 150, so the result is 1/3.
double overlap(Rect a, Rect b) { // intersection over union
    const double iw = std::max(0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0));
    const double ih = std::max(0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0));
    const double ua =
            double(a.x1 - a.x0) * (a.y1 - a.y0) + double(b.x1 - b.x0) * (b.y1 - b.y0) - iw * ih;
    return ua > 0 ? iw * ih / ua : 0.0;
}

// How closely the ink (alpha above 96) of two pictures agrees in region: a Dice coefficient
// where an inked pixel of either counts as matched when the other has ink within reach pixels of
// it, so that two rasterisers' edges a pixel apart still agree: 2 |A ~ B| / (|A| + |B|) with ~
// that tolerance. 1 for the same ink, 0 for ink in different places; 1 when neither has ink.
double ink_agreement(const Picture& a, const Picture& b, Rect r, int reach) {
    // Coordinates outside the picture count as not inked, so the neighbourhood search may step
    // past the edges.
    const auto inked = [](const Picture& p, int x, int y) {
        return x >= 0 && y >= 0 && x < p.w && y < p.h && p.at(x, y)[3] > 96;
    };
    const auto near = [&](const Picture& p, int x, int y) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (inked(p, x + dx, y + dy)) return true;
        return false;
    };
    long total = 0, matched = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            // Every inked pixel of either picture adds to the total. Example: if a has 10 inked
            // pixels with 9 near b's ink, and b has 10 all near a's, the result is 19/20 = 0.95.
            if (inked(a, x, y)) ++total, matched += near(b, x, y);
            if (inked(b, x, y)) ++total, matched += near(a, x, y);
        }
    return total ? double(matched) / double(total) : 1.0;
}

// Only the alpha bytes (index 3, 7, 11, …) are read. A picture with no pixels counts as
// transparent.
bool all_transparent(const Picture& p) {
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        if (p.rgba[i]) return false;
    return true;
}

// [SECTION] Titles

constexpr int kW = 1280, kH = 720;

// One layer of each kind and effect in a cell of its own, so that each is measured alone.
struct Cell {
    const char* what;
    Rect region;
    // `text` marks cells measured by overlap of ink boxes instead of by pixel differences.
    bool text;
};
// Each region encloses one layer of `make_kinds_title` with room for its shadow, skew or
// reflection. For example, Box at 40,40 (300 × 140) lies inside 20..380 × 20..220, and the 128 ×
// 96 picture at 1040,40 lies inside 980..1260 × 20..300.
const Cell kCells[] = {
        {"box: gradient, rounded, border, blurred shadow", {20, 20, 380, 220}, false},
        {"circle: border, soft edges", {400, 20, 620, 240}, false},
        {"box: skew, rotation, reflection", {640, 10, 960, 260}, false},
        {"picture: shadow, reflection", {980, 20, 1260, 300}, false},
        {"text: outline, shadow", {20, 290, 560, 390}, true},
        {"text: wrap, centred, line spacing, gradient", {600, 300, 1020, 520}, true},
        {"text: autofit", {20, 430, 360, 510}, true},
        {"text: right, bottom, another font", {700, 560, 1240, 700}, true},
};

// A 128 × 96 colour ramp whose bottom-right corner (x > 96 and y > 64) is fully transparent. This
// gives the picture cell both opaque and transparent areas.
void make_picture(const fs::path& png) {
    std::vector<uint8_t> px(128 * 96 * 4);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            uint8_t* p = &px[(size_t(y) * 128 + size_t(x)) * 4];
            p[0] = uint8_t(x * 2), p[1] = uint8_t(y * 2), p[2] = uint8_t(200 - x),
            p[3] = (x > 96 && y > 64) ? 0 : 255;
        }
    tc_write_png(png.c_str(), 128, 96, px.data());
}

// One layer per cell of `kCells`, each with its own In and Out presets, so every effect kind shows
// up in some cell.
void make_kinds_title(TitleDocument* doc, const fs::path& picture) {
    tc_set_title_name(doc, "Kinds");
    add_layer(doc, TC_KIND_RECT, "Box", 40, 40, 300, 140, [](ObjectRecord& r) {
        r.fill = Rgba{0.1f, 0.3f, 0.8f, 1};
        r.fillGradient = Gradient{1, Rgba{0.1f, 0.8f, 0.7f, 0.8f}, 30};
        r.cornerRadius = 16;
        r.stroke = Rgba{1, 1, 1, 1};
        r.strokeWidth = 4;
        r.shadowColor = Rgba{0, 0, 0, 0.6f};
        r.shadowX = r.shadowY = 8;
        r.shadowBlur = 12;
        r.in = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.5f};
        r.out = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0, 0.4f};
    });
    add_layer(doc, TC_KIND_ELLIPSE, "Circle", 420, 40, 180, 180, [](ObjectRecord& r) {
        r.fill = Rgba{1, 0.55f, 0.16f, 1};
        r.stroke = Rgba{0.2f, 0.1f, 0.05f, 1};
        r.strokeWidth = 6;
        r.feather = 10;
        r.in = AnimPreset{TC_EFFECT_ZOOM, TC_FROM_LEFT, TC_EASE_OVERSHOOT, 0.1f, 0.5f};
        r.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.1f, 0.3f};
    });
    add_layer(doc, TC_KIND_RECT, "Skewed", 680, 40, 240, 90, [](ObjectRecord& r) {
        r.fill = Rgba{0.85f, 0.12f, 0.16f, 1};
        r.skewX = 15;
        r.rotation = 8;
        r.reflect = 0.5f;
        r.reflectSize = 0.6f;
        r.reflectGap = 4;
        r.in = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_BOTTOM, TC_EASE_OUT, 0.2f, 0.4f};
        r.out = AnimPreset{TC_EFFECT_WIPE, TC_FROM_LEFT, TC_EASE_LINEAR, 0, 0.5f};
    });
    // The imported picture is read as a full record, moved and given a shadow, reflection and
    // presets, then written back under the same index.
    const int32_t pic = tc_import_image(doc, picture.c_str());
    auto r = std::make_unique<ObjectRecord>();
    tc_get_object(doc, pic, r.get());
    r->x = 1040, r->y = 40;
    r->shadowColor = Rgba{0, 0, 0, 0.5f};
    r->shadowX = r->shadowY = 6;
    r->reflect = 0.4f;
    r->reflectSize = 0.5f;
    r->in = AnimPreset{TC_EFFECT_WIPE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.6f};
    r->out = AnimPreset{TC_EFFECT_GROW, TC_FROM_TOP, TC_EASE_OUT, 0, 0.4f};
    tc_set_object(doc, pic, r.get());
    // `alignV = 0` sets the top vertical alignment used by this text cell.
    add_text(doc, "Name", "Guest Name", 40, 300, 500, 80, [](ObjectRecord& t) {
        t.fontSize = 56;
        t.alignV = 0;
        t.outlineColor = Rgba{0, 0, 0, 1};
        t.outlineWidth = 3;
        t.shadowColor = Rgba{0.1f, 0.1f, 0.4f, 0.8f};
        t.shadowX = t.shadowY = 4;
        t.in = AnimPreset{TC_EFFECT_TYPEWRITER, TC_FROM_LEFT, TC_EASE_LINEAR, 0.2f, 0.8f};
        t.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.3f};
    });
    add_text(doc, "Story", "The quick brown fox jumps over the lazy dog", 620, 310, 380, 200,
             [](ObjectRecord& t) {
                 t.fontSize = 40;
                 t.wrap = 1;
                 t.autofit = 0;
                 t.alignH = 1;
                 t.lineSpacing = 1.2f;
                 t.color = Rgba{1, 0.9f, 0.2f, 1};
                 t.colorGradient = Gradient{1, Rgba{1, 0.3f, 0.1f, 1}, 90};
                 t.in = AnimPreset{TC_EFFECT_FLY, TC_FROM_RIGHT, TC_EASE_OUT, 0.3f, 0.6f};
             });
    add_text(doc, "Fit", "An extremely long name that must shrink to fit", 40, 440, 300, 60,
             [](ObjectRecord& t) {
                 t.fontSize = 60;
                 t.color = Rgba{0.9f, 0.95f, 1, 1};
                 t.in = AnimPreset{TC_EFFECT_POP, TC_FROM_LEFT, TC_EASE_LINEAR, 0.4f, 0.5f};
             });
    // `alignH = 2` and `alignV = 2` align right and bottom, with a font other than the default.
    add_text(doc, "Corner", "Right aligned", 720, 570, 500, 120, [](ObjectRecord& t) {
        t.fontSize = 48;
        t.alignH = 2;
        t.alignV = 2;
        hvtest::set_string(t.font, sizeof t.font, "DejaVuSans-Bold");
        t.color = Rgba{0.6f, 1, 0.6f, 1};
        t.in = AnimPreset{TC_EFFECT_GROW, TC_FROM_RIGHT, TC_EASE_SMOOTH, 0, 0.5f};
    });
}

// Every effect from every side with every ease, and keys of every kind: for the evaluation.
void make_effects_title(TitleDocument* doc) {
    // One layer per effect and side: rows 100 px apart per effect, columns 150 px apart per side.
    // The kind and ease cycle with (e + from) % 4. Example: e = 2, from = 1 gives kind 3, In ease
    // 3 with delay 0.1, and Out effect 6 with ease (2 + 2) % 4 = 0.
    tc_set_title_name(doc, "Effects");
    for (int e = 0; e < TC_EFFECT_COUNT; ++e) {
        for (int from = 0; from < 4; ++from) {
            const int kind = (e + from) % 4;
            add_layer(
                    doc, kind, "L", 100.0f + 150 * from, 60.0f + 100 * e, 120, 60,
                    [&](ObjectRecord& r) {
                        // Every layer gets text, so layers whose kind is text have something to
                        // type and draw.
                        hvtest::set_string(r.text, sizeof r.text, "Typed text");
                        r.rotation = 15.0f * float(from);
                        r.in = AnimPreset{e, from, (e + from) % 4, 0.1f * float(from), 0.6f};
                        r.out = AnimPreset{8 - e, from, (e + 2 * from) % 4, 0.05f * float(e), 0.4f};
                        // Position keys are added when (e + from) % 3 == 0. Scale, rotation and
                        // opacity keys are added when (e + from) % 4 == 1. Together they cover
                        // ease, linear and hold interpolation.
                        if ((e + from) % 3 == 0) {
                            r.keys[TC_KEY_POSITION].count = 2;
                            r.keys[TC_KEY_POSITION].keys[0] =
                                    Keyframe{0.1f, 50, 40, TC_INTERP_EASE};
                            r.keys[TC_KEY_POSITION].keys[1] =
                                    Keyframe{0.5f, 300, 90, TC_INTERP_LINEAR};
                        }
                        if ((e + from) % 4 == 1) {
                            r.keys[TC_KEY_SCALE].count = 3;
                            r.keys[TC_KEY_SCALE].keys[0] =
                                    Keyframe{0.0f, 0.5f, 0, TC_INTERP_LINEAR};
                            r.keys[TC_KEY_SCALE].keys[1] = Keyframe{0.3f, 1.4f, 0, TC_INTERP_HOLD};
                            r.keys[TC_KEY_SCALE].keys[2] =
                                    Keyframe{0.7f, 1.0f, 0, TC_INTERP_LINEAR};
                            r.keys[TC_KEY_ROTATION].count = 2;
                            r.keys[TC_KEY_ROTATION].keys[0] =
                                    Keyframe{0.2f, -20, 0, TC_INTERP_EASE};
                            r.keys[TC_KEY_ROTATION].keys[1] =
                                    Keyframe{0.8f, 10, 0, TC_INTERP_LINEAR};
                            r.keys[TC_KEY_OPACITY].count = 2;
                            r.keys[TC_KEY_OPACITY].keys[0] =
                                    Keyframe{0.0f, 0.2f, 0, TC_INTERP_LINEAR};
                            r.keys[TC_KEY_OPACITY].keys[1] =
                                    Keyframe{0.4f, 1.3f, 0, TC_INTERP_LINEAR};
                        }
                    });
        }
    }
}

// [SECTION] The suite: one served folder, one browser

struct Suite {
    fs::path dir;
    std::string skip; // why the suite cannot run, or ""
    std::unique_ptr<hvtest::HttpServer> server;
    std::unique_ptr<hvtest::Chromium> browser;
};
// Created in `SetUpTestSuite` and deleted in `TearDownTestSuite`. Every test reaches the server,
// browser and folder through it.
Suite* g_suite = nullptr;

class GraphicInChromium : public ::testing::Test {
protected:
    // The folder name carries the process id, and leftovers from an earlier run are removed first.
    // Only `root` is served. The renderer page is copied there and opened once for the whole
    // suite.
    static void SetUpTestSuite() {
        hv_register_codecs();
        g_suite = new Suite;
        Suite& s = *g_suite;
        s.dir = fs::temp_directory_path() / ("hv_ograf_chromium_" + std::to_string(::getpid()));
        fs::remove_all(s.dir);
        fs::create_directories(s.dir / "root");
        // Without Chromium neither server nor browser is made. The stored reason makes every
        // test's `SetUp` skip before `browser()` could be dereferenced.
        if (hvtest::chromium_program().empty()) {
            s.skip =
                    "chromium is not installed (scripts/setup installs it): the graphic was not tried in a browser";
            return;
        }
        fs::copy_file(fs::path(HV_TEST_FIXTURES) / "ograf" / "renderer.html",
                      s.dir / "root" / "renderer.html");
        s.server = std::make_unique<hvtest::HttpServer>(s.dir / "root");
        s.browser = std::make_unique<hvtest::Chromium>(s.dir / "profile", kW, kH);
        // Any start-up failure is kept as the skip reason, with the browser's error text appended.
        if (!s.server->ok() || !s.browser->ready() ||
            !s.browser->navigate(s.server->url("renderer.html")))
            s.skip = "the browser or the server did not start: " + s.browser->error();
    }
    static void TearDownTestSuite() {
        // The path is copied before the Suite that owns it is deleted. An error while removing the
        // folder is swallowed through `error_code`.
        const fs::path dir = g_suite->dir;
        delete g_suite;
        g_suite = nullptr;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void SetUp() override {
        if (!g_suite->skip.empty()) GTEST_SKIP() << g_suite->skip;
    }

    // Only valid when the suite's skip reason is empty, which `SetUp` ensures.
    hvtest::Chromium& browser() { return *g_suite->browser; }
    const fs::path& dir() { return g_suite->dir; }

    // Saves doc as name.hvnt and exports it with hvtool into the served folder root/name (the
    // graphic is in root/name/TITLE).
    fs::path save_and_export(TitleDocument* doc, const std::string& name) {
        // The export goes into `root/name`, under the served folder, so the page can import its
        // modules by relative path. The title file path is returned for `export_png`.
        const fs::path title = dir() / (name + ".hvnt");
        EXPECT_EQ(tc_save_title(doc, title.c_str()), 0) << tc_last_error();
        const auto r =
                hvtest::run_program(hvtest::command_line(std::string(HV_BIN_DIR) + "/hvtool",
                                                         {"export-ograf", title.string(),
                                                          (dir() / "root" / name).string()}) +
                                    " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        return title;
    }

    // The editor's --export-png of a title file; with preview ("in 0.25"), the frame of that
    // animation at that time, written as <stem>-<tag>.png; options are more arguments, quoted.
    Picture export_png(const fs::path& title, const std::string& preview = {},
                       const std::string& tag = {}, const std::string& options = {}) {
        // Example: title `moving.hvnt` with tag "in25" writes `moving-in25.png`. Without a tag the
        // file is `moving.png`.
        const fs::path png =
                dir() / (title.stem().string() + (tag.empty() ? "" : "-" + tag) + ".png");
        const std::string lsan = std::string(HV_TEST_FIXTURES) + "/../lsan.supp";
        // Example: preview "in 0.2500" adds " --preview in 0.2500". `options` is appended as
        // given, so callers quote their own arguments.
        const std::string extra = (preview.empty() ? "" : " --preview " + preview) + options;
        const auto r = hvtest::run_program(
                hvtest::designer_command(hvtest::shell_quote(title.string()) + extra +
                                                 " --export-png " +
                                                 hvtest::shell_quote(png.string()),
                                         dir() / "settings", lsan) +
                " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        // A PNG that cannot be decoded gives a Picture whose `ok()` is false; callers assert on
        // that.
        return decode(hvtest::read_whole_file(png));
    }

    // A null result is recorded as a failure along with the script and the browser's error, but is
    // still returned to the caller.
    Json eval(const std::string& script) {
        Json v = browser().evaluate(script);
        EXPECT_FALSE(v.is_null()) << script << "\n" << browser().error();
        return v;
    }

    // Opens the graphic of root/name (manifest file) in the page; returns load()'s reply.
    Json open(const std::string& manifest, const char* render_type,
              const std::string& data = "{}") {
        // Example: `open("kinds/Kinds/Kinds.ograf.json", "realtime")` evaluates
        // `hv.open('kinds/Kinds/Kinds.ograf.json', 1280, 720, 'realtime', {})`. `data` is inserted
        // as script source, unquoted.
        return eval("hv.open('" + manifest + "', " + std::to_string(kW) + ", " +
                    std::to_string(kH) + ", '" + render_type + "', " + data + ")");
    }

    // The page as a picture; with HV_OGRAF_SHOTS set to a folder, also kept there as name.png
    // for a person to look at.
    Picture shot(const std::string& name = {}) {
        const std::string png = browser().screenshot();
        const char* keep = std::getenv("HV_OGRAF_SHOTS");
        if (keep && *keep && !name.empty())
            std::ofstream(fs::path(keep) / (name + ".png"), std::ios::binary) << png;
        return decode(png);
    }
};

// [SECTION] Held state against the editor's PNG export

TEST_F(GraphicInChromium, HeldStateMatchesTheEditorsPngExport) {
    // Eight cells, each compared alone between the editor's PNG of the held state and the
    // browser's picture after `playAction` skips the animation.
    auto doc = hvtest::new_title(kW, kH);
    make_picture(dir() / "picture.png");
    make_kinds_title(doc.get(), dir() / "picture.png");
    const fs::path title = save_and_export(doc.get(), "kinds");
    const Picture ref = export_png(title);
    ASSERT_TRUE(ref.ok());

    EXPECT_EQ(open("kinds/Kinds/Kinds.ograf.json", "realtime")["statusCode"], 200);
    // `skipAnimation` makes the graphic jump straight to the held state of step 0.
    EXPECT_EQ(eval("hv.graphic.playAction({ skipAnimation: true })")["currentStep"], 0);
    const Picture got = shot("kinds-graphic");
    if (const char* keep = std::getenv("HV_OGRAF_SHOTS"); keep && *keep)
        fs::copy_file(dir() / "kinds.png", fs::path(keep) / "kinds-export.png",
                      fs::copy_options::overwrite_existing);
    // Sizes must match because `compare` and `ink_bounds` index `got` with the reference's
    // coordinates.
    ASSERT_EQ(got.w, ref.w);
    ASSERT_EQ(got.h, ref.h);

    std::printf(
            "graphic vs --export-png, premultiplied levels away from edges (max / mean per R G B A):\n");
    for (const Cell& c : kCells) {
        // For text cells, the ink boxes at alpha above 128 must overlap by more than 0.85 IoU.
        // Widths over 20 px confirm the reference actually drew text.
        if (c.text) {
            // Glyphs come from two rasterisers: the text's boxes must overlap.
            const Rect a = ink_bounds(ref, c.region, 128), b = ink_bounds(got, c.region, 128);
            const double iou = overlap(a, b);
            std::printf("  %-46s ink boxes (%d,%d)-(%d,%d) vs (%d,%d)-(%d,%d), overlap %.3f\n",
                        c.what, a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1, b.y1, iou);
            EXPECT_GT(a.x1 - a.x0, 20) << c.what << ": the editor drew no text";
            EXPECT_GT(iou, 0.85) << c.what;
            continue;
        }
        const Difference d = compare(ref, got, c.region);
        // With no smooth pixels the share is 0, so the check below fails instead of passing
        // vacuously.
        const double share = d.pixels ? double(d.within4) / double(d.pixels) : 0.0;
        std::printf("  %-46s %ld px: %d %d %d %d / %.2f %.2f %.2f %.2f, %.2f%% within 4 levels\n",
                    c.what, d.pixels, d.max[0], d.max[1], d.max[2], d.max[3], d.mean[0], d.mean[1],
                    d.mean[2], d.mean[3], 100.0 * share);
        EXPECT_GT(d.pixels, 1000) << c.what;
        // A few levels everywhere but a handful of pixels where the soft edges' overlapping rings
        // of two rasterisers meet.
        EXPECT_GE(share, 0.995) << c.what;
        for (int ch = 0; ch < 4; ++ch) {
            EXPECT_LE(d.max[ch], 16)
                    << c.what << " channel " << ch << " at " << d.worst_x << ", " << d.worst_y;
            EXPECT_LE(d.mean[ch], 1.0) << c.what << " channel " << ch;
        }
    }
    eval("hv.close()");
}

TEST_F(GraphicInChromium, HeldDemonstrationTitleMatchesTheEditorsPngExport) {
    auto doc = hvtest::new_title(1920, 1080);
    add_demo_title(doc.get());
    tc_set_title_name(doc.get(), "Demo");
    const Picture ref = export_png(save_and_export(doc.get(), "demo-held"));
    ASSERT_TRUE(ref.ok());
    // The viewport is enlarged for the 1920 × 1080 title and restored to 1280 × 720 afterwards,
    // which later tests' `open` calls assume.
    browser().set_size(1920, 1080);
    eval("hv.open('demo-held/Demo/Demo.ograf.json', 1920, 1080, 'realtime', {})");
    eval("hv.graphic.playAction({ skipAnimation: true })");
    const Picture got = shot("demo-graphic");
    browser().set_size(kW, kH);
    ASSERT_EQ(got.w, ref.w);
    const Difference d = compare(ref, got, {0, 0, ref.w, ref.h});
    // `max(pixels, 1)` avoids dividing by zero when no pixel is smooth.
    const double share = double(d.within4) / double(std::max(d.pixels, 1L));
    std::printf(
            "demonstration title, whole picture: max %d %d %d %d, mean %.3f %.3f %.3f %.3f, %.3f%% within 4 levels\n",
            d.max[0], d.max[1], d.max[2], d.max[3], d.mean[0], d.mean[1], d.mean[2], d.mean[3],
            100.0 * share);
    EXPECT_GE(share, 0.995);
    eval("hv.close()");
}

// [SECTION] Animation

// The graphic's own evaluation of every layer against the core's, at times through the In and
// the Out.
TEST_F(GraphicInChromium, AnimationEvaluationMatchesTheCore) {
    auto effects = hvtest::new_title(1920, 1080);
    make_effects_title(effects.get());
    auto demo = hvtest::new_title(1920, 1080);
    add_demo_title(demo.get());
    tc_set_title_name(demo.get(), "Demo");
    // Pairs of (phase, seconds). Phase 0 gets seven times through the In, phase 1 four through the
    // Out, and phase 2 one time.
    const std::vector<std::pair<int, float>> times = {{0, 0.0f},  {0, 0.15f}, {0, 0.3f}, {0, 0.45f},
                                                      {0, 0.62f}, {0, 0.9f},  {0, 1.5f}, {1, 0.0f},
                                                      {1, 0.1f},  {1, 0.25f}, {1, 0.5f}, {2, 0.0f}};
    Json timeList = Json::array();
    for (const auto& [phase, t] : times) timeList.push_back({phase, t});
    // The title's name gives both the export folder and the module paths imported by the script
    // below.
    for (auto* doc : {effects.get(), demo.get()}) {
        TitleInfo info{};
        tc_title_info(doc, &info);
        const std::string name = info.name;
        const fs::path file = save_and_export(doc, name);
        // The script imports the exported `title.mjs` and `evaluate.mjs` relative to the renderer
        // page. It builds each layer's tracks once, then evaluates every time, giving
        // `samples[layer][time]`.
        const Json samples = eval(
                "(async () => { const t = (await import('./" + name + "/" + name +
                "/title.mjs')).default;"
                " const ev = await import('./" +
                name + "/" + name + "/evaluate.mjs'); const times = " + timeList.dump() +
                ";"
                " return t.layers.map((l) => { const tr = ev.layerTracks(l);"
                " return times.map(([p, s]) => ev.evaluateAnimation(l, tr, t.width, t.height, p, s)); }); })()");
        // The saved file is reopened, so the core evaluates the same records that the export read
        // from disk.
        hvtest::TitlePtr saved(tc_open_title(file.c_str()), &tc_free_title);
        ASSERT_TRUE(saved);
        ASSERT_EQ(samples.size(), info.objectCount);
        int compared = 0;
        for (uint32_t i = 0; i < info.objectCount; ++i) {
            auto r = std::make_unique<ObjectRecord>();
            tc_get_object(saved.get(), int32_t(i), r.get());
            for (size_t k = 0; k < times.size(); ++k) {
                AnimSample s{};
                tc_evaluate_animation(r.get(), info.width, info.height, times[k].first,
                                      times[k].second, &s);
                const Json& j = samples[i][k];
                const std::pair<const char*, float> fields[] = {
                        {"offsetX", s.offsetX},     {"offsetY", s.offsetY},
                        {"scaleX", s.scaleX},       {"scaleY", s.scaleY},
                        {"rotation", s.rotation},   {"effectOpacity", s.effectOpacity},
                        {"clipLeft", s.clipLeft},   {"clipTop", s.clipTop},
                        {"clipRight", s.clipRight}, {"clipBottom", s.clipBottom},
                        {"reveal", s.reveal},       {"opacity", s.opacity}};
                // The tolerance is relative for large values. A wanted 300 allows 0.3; a wanted
                // 0.5 allows 0.001.
                for (const auto& [key, want] : fields)
                    EXPECT_NEAR(j[key].get<double>(), want, 1e-3 * std::max(1.0f, std::fabs(want)))
                            << name << " layer " << i << " " << key << " at phase "
                            << times[k].first << " time " << times[k].second;
                EXPECT_EQ(j["visible"].get<bool>(), s.visible != 0)
                        << name << " layer " << i << " at time " << times[k].second;
                ++compared;
            }
        }
        std::printf("%s: %d samples compared with the core\n", name.c_str(), compared);
    }
}

// Frames out of real time: nothing before the In, the held state once the In has played, a
// frame in between that is neither, and nothing once the Out has played.
TEST_F(GraphicInChromium, FramesAtTheEndsOfInAndOut) {
    auto doc = hvtest::new_title(kW, kH);
    make_picture(dir() / "picture.png");
    make_kinds_title(doc.get(), dir() / "picture.png");
    tc_set_title_name(doc.get(), "Timed");
    save_and_export(doc.get(), "timed");
    // In and Out lengths in milliseconds, from phases 0 and 1.
    const double in_ms = 1000.0 * tc_animation_length(doc.get(), 0),
                 out_ms = 1000.0 * tc_animation_length(doc.get(), 1);

    open("timed/Timed/Timed.ograf.json", "realtime");
    eval("hv.graphic.playAction({ skipAnimation: true })");
    // The held-state reference is taken in real-time mode and compared exactly with the
    // non-real-time frames below.
    const Picture held = shot();
    eval("hv.close()");

    EXPECT_EQ(open("timed/Timed/Timed.ograf.json", "non-realtime")["statusCode"], 200);
    EXPECT_EQ(eval("hv.frameAt(0)")["statusCode"], 200);
    EXPECT_TRUE(all_transparent(shot())) << "every layer starts hidden by its In";
    eval("hv.frameAt(" + std::to_string(in_ms / 2) + ")");
    const Picture middle = shot("timed-in-middle");
    EXPECT_FALSE(all_transparent(middle));
    EXPECT_NE(middle.rgba, held.rgba);
    // One millisecond past the In's end must equal the held state byte for byte.
    eval("hv.frameAt(" + std::to_string(in_ms + 1) + ")");
    EXPECT_EQ(shot().rgba, held.rgba) << "the In ends in the held state";
    // The second argument is when the Out began: 100 ms after the In ended. Example: in_ms = 1000
    // and out_ms = 500 give `frameAt(1350, 1100)`.
    eval("hv.frameAt(" + std::to_string(in_ms + 100 + out_ms / 2) + ", " +
         std::to_string(in_ms + 100) + ")");
    const Picture leaving = shot("timed-out-middle");
    EXPECT_FALSE(all_transparent(leaving));
    EXPECT_NE(leaving.rgba, held.rgba);
    eval("hv.frameAt(" + std::to_string(in_ms + 100 + out_ms + 1) + ", " +
         std::to_string(in_ms + 100) + ")");
    EXPECT_TRUE(all_transparent(shot())) << "nothing is left once the Out has played";
    eval("hv.close()");
}

// Frames through the In and the Out against the editor's export of the same moments
// (--preview in|out T --export-png): every kind moving at once, each measured in its own cell.
TEST_F(GraphicInChromium, FramesThroughInAndOutMatchTheEditorsPreviewExport) {
    auto doc = hvtest::new_title(kW, kH);
    make_picture(dir() / "picture.png");
    make_kinds_title(doc.get(), dir() / "picture.png");
    tc_set_title_name(doc.get(), "Moving");
    const fs::path title = save_and_export(doc.get(), "moving");
    const double in_s = tc_animation_length(doc.get(), 0),
                 out_s = tc_animation_length(doc.get(), 1);
    // In the graphic, the Out frame's time counts from this stop time, while the editor's preview
    // time counts from the Out's own start.
    constexpr double kOutStartMs = 5000.0; // the stop comes long after the In has ended

    std::printf(
            "graphic vs --preview ... --export-png, premultiplied levels (max / mean per R G B A):\n");
    for (const bool out : {false, true}) {
        for (const double share_of_length : {0.25, 0.5, 0.75}) {
            // 25, 50 and 75 % of the phase's length. An In of 1.2 s gives 0.3, 0.6 and 0.9 s.
            const double t = share_of_length * (out ? out_s : in_s);
            char preview[64], tag[32];
            std::snprintf(preview, sizeof preview, "%s %.4f", out ? "out" : "in", t);
            // Example: out = false and share 0.25 give the tag "in25", used in both PNG file
            // names.
            std::snprintf(tag, sizeof tag, "%s%d", out ? "out" : "in", int(share_of_length * 100));
            const Picture ref = export_png(title, preview, tag);
            ASSERT_TRUE(ref.ok()) << preview;

            open("moving/Moving/Moving.ograf.json", "non-realtime");
            if (out)
                eval("hv.frameAt(" + std::to_string(kOutStartMs + 1000.0 * t) + ", " +
                     std::to_string(kOutStartMs) + ")");
            else
                eval("hv.frameAt(" + std::to_string(1000.0 * t) + ")");
            const Picture got = shot(std::string("moving-") + tag);
            // The graphic is closed right after the shot, before any ASSERT that might return, so
            // the next round opens a fresh one.
            eval("hv.close()");
            ASSERT_EQ(got.w, ref.w);
            ASSERT_EQ(got.h, ref.h);

            for (const Cell& c : kCells) {
                if (c.text) {
                    const Rect a = ink_bounds(ref, c.region, 128),
                               b = ink_bounds(got, c.region, 128);
                    // An empty box on both sides, whether not yet shown or already gone, counts as
                    // full agreement.
                    const bool none =
                            a.x1 <= a.x0 && b.x1 <= b.x0; // both still hidden, or both gone
                    const double iou = none ? 1.0 : overlap(a, b);
                    std::printf("  %-10s %-46s text boxes overlap %.3f\n", preview, c.what, iou);
                    EXPECT_GT(iou, 0.8) << preview << ": " << c.what;
                    continue;
                }
                const Difference d = compare(ref, got, c.region);
                // Here the share is only printed. With no smooth pixels it shows 1, and only the
                // maximum and mean are asserted below.
                const double share = d.pixels ? double(d.within4) / double(d.pixels) : 1.0;
                std::printf(
                        "  %-10s %-46s %ld px: %d %d %d %d / %.2f %.2f %.2f %.2f, %.2f%% within 4 levels\n",
                        preview, c.what, d.pixels, d.max[0], d.max[1], d.max[2], d.max[3],
                        d.mean[0], d.mean[1], d.mean[2], d.mean[3], 100.0 * share);
                // Faint layers on their way out (a few per cent of opacity, blurred) come out a few
                // levels apart from the two rasterisers' 8-bit blending, evenly over their area.
                for (int ch = 0; ch < 4; ++ch) {
                    EXPECT_LE(d.max[ch], 16) << preview << ": " << c.what << " channel " << ch;
                    // The mean limit of 4 levels is looser than the held state's 1, for the faint
                    // blended layers described above.
                    EXPECT_LE(d.mean[ch], 4.0) << preview << ": " << c.what << " channel " << ch;
                }
            }
        }
    }
}

// [SECTION] Live fields

TEST_F(GraphicInChromium, LongNameUpdatedLiveStaysInsideItsAutofitBox) {
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Strap");
    // A 600 × 80 box at 200,300. At 64 px with autofit on, a 200-character name can only stay
    // inside it by shrinking.
    const Rect box{200, 300, 800, 380};
    add_text(doc.get(), "Name", "Ada", float(box.x0), float(box.y0), float(box.x1 - box.x0),
             float(box.y1 - box.y0), [](ObjectRecord& t) {
                 t.fontSize = 64;
                 t.autofit = 1;
             });
    save_and_export(doc.get(), "strap");
    open("strap/Strap/Strap.ograf.json", "realtime");
    eval("hv.graphic.playAction({ skipAnimation: true })");
    // Threshold 0 over the whole page: every pixel with any alpha counts as ink.
    const Rect before = ink_bounds(shot(), {0, 0, kW, kH}, 0);
    const Json r = eval(
            "hv.graphic.updateAction({ data: { name: 'Wolfeschlegelsteinhausenbergerdorff '.repeat(6).slice(0, 200) } })");
    EXPECT_EQ(r["statusCode"], 200) << r.dump();
    const Rect after = ink_bounds(shot(), {0, 0, kW, kH}, 0);
    std::printf("200-character name: ink (%d,%d)-(%d,%d) in the box (%d,%d)-(%d,%d)\n", after.x0,
                after.y0, after.x1, after.y1, box.x0, box.y0, box.x1, box.y1);
    EXPECT_GT(after.x1 - after.x0, before.x1 - before.x0) << "the new text was drawn";
    // One pixel of slack on each side allows for antialiased edges.
    EXPECT_GE(after.x0, box.x0 - 1);
    EXPECT_LE(after.x1, box.x1 + 1);
    EXPECT_GE(after.y0, box.y0 - 1);
    EXPECT_LE(after.y1, box.y1 + 1);
    eval("hv.close()");
}

TEST_F(GraphicInChromium, BadFieldDataIsAnswered4xxAndTheGraphicKeepsRunning) {
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Fields");
    add_text(doc.get(), "Guest Name", "Ada", 100, 100, 800, 100, no_change);
    save_and_export(doc.get(), "fields");

    // A bad load still loads: the designed text plays.
    const Json loaded = open("fields/Fields/Fields.ograf.json", "realtime", "{ guest_name: 5 }");
    // Bad data at load is answered 400, yet the graphic loads and then plays its designed text.
    EXPECT_EQ(loaded["statusCode"], 400) << loaded.dump();
    eval("hv.graphic.playAction({ skipAnimation: true })");
    const Picture designed = shot();
    EXPECT_FALSE(all_transparent(designed));

    // Refusals covered: a number, an unknown key beside null, a string, an array, the same field
    // given by name and by key, and two over-long texts answered 413.
    const std::pair<const char*, int> cases[] = {
            {"{ data: { guest_name: 5 } }", 400},
            {"{ data: { guest_name: null, nope: 'x' } }", 400},
            {"{ data: 'Ada' }", 400},
            {"{ data: [ 'Ada' ] }", 400},
            {"{ data: { 'Guest Name': 'a', guest_name: 'b' } }", 400},
            {"{ data: { guest_name: 'x'.repeat(65537) } }", 413},
            {"{ data: { guest_name: '\\u{1F600}'.repeat(65537) } }", 413},
    };
    for (const auto& [params, status] : cases) {
        const Json r = eval("hv.graphic.updateAction(" + std::string(params) + ")");
        EXPECT_EQ(r["statusCode"], status) << params << " " << r.dump();
        EXPECT_TRUE(r["statusMessage"].is_string()) << params;
    }
    // None of the refused updates may change a single pixel.
    EXPECT_EQ(shot().rgba, designed.rgba) << "refused data changes nothing";
    EXPECT_EQ(eval("hv.graphic.customAction({ id: 'highlight', payload: {} })")["statusCode"], 404);
    EXPECT_EQ(eval("hv.graphic.playAction({ goto: 0.5 })")["statusCode"], 400);
    const Json schedule = eval(
            "hv.graphic.setActionsSchedule({ schedule: [{ timestamp: 0, action: { type: 'jump', params: {} } }] })");
    EXPECT_EQ(schedule["statusCode"], 400) << schedule.dump();

    // Still running: good data by key or by layer name, and vendor fields, are taken; keys that
    // name no field are listed and the known ones still apply; maxLength counts characters.
    const Json mixed = eval(
            "hv.graphic.updateAction({ data: { 'Guest Name': 'Grace Hopper', v_note: 1, nope: 'x' } })");
    // The data here mixes a layer name, a vendor key and an unknown key. Only the unknown key is
    // reported; the vendor key is passed over silently.
    EXPECT_EQ(mixed["statusCode"], 200) << mixed.dump();
    EXPECT_EQ(mixed["statusMessage"], "OK; unknown fields ignored: \"nope\"");
    EXPECT_EQ(mixed["result"]["unknownFields"], Json::array({"nope"}));
    const Picture updated = shot();
    EXPECT_NE(updated.rgba, designed.rgba);
    const Json by_key = eval("hv.graphic.updateAction({ data: { guest_name: 'Grace Hopper' } })");
    // The reply equals this exact object, so a clean update carries no `result` member.
    EXPECT_EQ(by_key, Json({{"statusCode", 200}, {"statusMessage", "OK"}}));
    EXPECT_EQ(shot().rgba, updated.rgba);
    // 40000 of these characters are 80000 UTF-16 units and are accepted, while 65537 were refused
    // 413, so the limit counts characters.
    EXPECT_EQ(eval("hv.graphic.updateAction({ data: { guest_name: '\\u{1F600}'.repeat(40000) } })")
                      ["statusCode"],
              200);
    eval("hv.close()");
}

// Field keys: the graphic reads a layer name as the exporter keys it (the shared naming cases of
// tests/fixtures/fields, non-ASCII names included); an unnamed layer and one named "_unnamed_" are
// two fields, and no field is vendor data.
TEST_F(GraphicInChromium, FieldKeysAreTheExportersAndUnique) {
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Keys");
    // These layers export as the fields `_unnamed_`, `__unnamed_` and `_v_note`, as the manifest
    // test shows.
    add_text(doc.get(), "", "a", 100, 100, 800, 100, no_change);
    add_text(doc.get(), "_unnamed_", "b", 100, 300, 800, 100, no_change);
    add_text(doc.get(), "v_note", "c", 100, 500, 800, 100, no_change);
    save_and_export(doc.get(), "keys");
    open("keys/Keys/Keys.ograf.json", "realtime");
    const Json r = eval(
            "hv.graphic.updateAction({ data: { _unnamed_: 'A', __unnamed_: 'B', 'v_note': 'C' } })");
    EXPECT_EQ(r, Json({{"statusCode", 200}, {"statusMessage", "OK"}}));
    // The vendor key `v_note` fills no field, so only the two underscore fields hold values.
    EXPECT_EQ(eval("[...hv.graphic.fields.entries()]"),
              Json::array({Json::array({"_unnamed_", "A"}), Json::array({"__unnamed_", "B"})}))
            << "v_note is vendor data; the layer is _v_note";
    EXPECT_EQ(eval("hv.graphic.updateAction({ data: { 'V Note': 'C' } })")["statusCode"], 200);

    // The graphic's rules pass the cases the C++ rules pass.
    Json cases = hvtest::field_name_cases();
    Json names = Json::array(), keys = Json::array();
    // Each case is a pair of layer name and the key the C++ side gives it. The names are run
    // through the graphic's `fieldKey` and must give the same keys.
    for (const Json& c : cases["field_key"]["cases"]) names.push_back(c[0]), keys.push_back(c[1]);
    const std::string graphic = "const g = await import('./keys/Keys/graphic.mjs');";
    EXPECT_EQ(eval("(async () => { " + graphic + " return " + names.dump() +
                   ".map(g.fieldKey); })()"),
              keys);
    // A data key fills the field the C++ names, or is listed as unknown (null) when no field has
    // that key.
    const Json& data = cases["data_field_key"];
    Json given = Json::array(), filled = Json::array();
    // Each case pairs a data key with the C++ field key. The expected answer is null when that
    // field key is not among the title's keys.
    for (const Json& c : data["cases"]) {
        given.push_back(c[0]);
        const bool known =
                std::find(data["keys"].begin(), data["keys"].end(), c[1]) != data["keys"].end();
        filled.push_back(known ? c[1] : Json());
    }
    // `checkFieldData` is called with one data key. Exactly one change gives the field it filled;
    // anything else gives null.
    EXPECT_EQ(eval("(async () => { " + graphic + " const keys = new Set(" + data["keys"].dump() +
                   "); return " + given.dump() +
                   ".map((n) => { const r = g.checkFieldData({ [n]: 'x' }, keys);"
                   " return r.changes.size === 1 ? [...r.changes.keys()][0] : null; }); })()"),
              filled);
    eval("hv.close()");
}

// Fonts that fail to load are named in load's reply and drawn with the generic sans-serif.
TEST_F(GraphicInChromium, FontsThatFailAreReportedAndFallBackToSansSerif) {
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Fonts");
    add_text(doc.get(), "Name", "Ada Lovelace", 100, 100, 800, 100, no_change);
    save_and_export(doc.get(), "fonts");
    // The exported fonts folder is deleted after export, so loading must find every font file
    // missing.
    const fs::path fonts = dir() / "root" / "fonts" / "Fonts" / "fonts";
    ASSERT_TRUE(fs::is_directory(fonts)) << "the title has no font file to lose";
    fs::remove_all(fonts);
    const Json loaded = open("fonts/Fonts/Fonts.ograf.json", "realtime");
    EXPECT_EQ(loaded["statusCode"], 200) << loaded.dump();
    ASSERT_TRUE(loaded["result"]["missingFonts"].is_array()) << loaded.dump();
    EXPECT_EQ(loaded["result"]["missingFonts"].size(), 1u);
    EXPECT_EQ(loaded["statusMessage"].get<std::string>().rfind(
                      "OK; fonts not loaded, drawn with sans-serif: \"fonts/", 0),
              0u)
            << loaded.dump();
    const std::string css = eval("hv.graphic.res.faces[0].css(10)");
    // The text after the first space of the face's CSS font value must be the generic family
    // alone.
    EXPECT_EQ(css.substr(css.find(' ')), " sans-serif") << css;
    eval("hv.graphic.playAction({ skipAnimation: true })");
    EXPECT_FALSE(all_transparent(shot()));
    eval("hv.close()");
}

// The font files load together, not one after another.
TEST_F(GraphicInChromium, FontsLoadTogether) {
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Together");
    add_text(doc.get(), "Sans", "Ada", 100, 100, 800, 100, no_change);
    add_text(doc.get(), "Serif", "Grace", 100, 300, 800, 100,
             [](ObjectRecord& r) { std::snprintf(r.font, sizeof r.font, "DejaVu Serif"); });
    save_and_export(doc.get(), "together");
    // Every load waits 50 ms before it starts, so loads one after another never overlap.
    eval("(() => { const load = FontFace.prototype.load; window.hvLoads = { now: 0, most: 0, load };"
         " FontFace.prototype.load = async function () { const c = window.hvLoads;"
         " c.most = Math.max(c.most, ++c.now);"
         " try { await new Promise((r) => setTimeout(r, 50)); return await load.call(this); }"
         " finally { --c.now; } }; return true; })()");
    const Json loaded = open("together/Together/Together.ograf.json", "realtime");
    // The original `load` is restored right after the open, so other tests see the browser's own
    // method.
    eval("(() => { FontFace.prototype.load = window.hvLoads.load; return true; })()");
    EXPECT_EQ(loaded["statusCode"], 200) << loaded.dump();
    const int faces = eval("hv.graphic.res.faces.length").get<int>();
    eval("hv.close()");
    // The skip comes after close, so the page is left clean either way.
    if (faces < 2) GTEST_SKIP() << "DejaVu Serif is not installed: the title has one font";
    EXPECT_EQ(eval("hvLoads.most").get<int>(), faces);
}

// [SECTION] Text in every script

// Installed font files the script tests name by their family; "" when missing.
std::string installed(const char* file) {
    const fs::path p = fs::path("/usr/share/fonts/truetype") / file;
    // Returns the full path only for a regular file under the system TrueType folder.
    return fs::is_regular_file(p) ? p.string() : std::string();
}

// Right-to-left and joined text is measured as the browser draws it: aligned Arabic ends at its
// box's edge and centres on its middle, and Hebrew with a Latin word inside keeps its Hebrew at
// the right.
TEST_F(GraphicInChromium, ShapedTextSitsWhereItsAlignmentPutsIt) {
    if (installed("noto/NotoSansArabic-Regular.ttf").empty() ||
        installed("dejavu/DejaVuSans.ttf").empty())
        GTEST_SKIP() << "Noto Sans Arabic or DejaVu Sans is not installed";
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Scripts");
    const char* arabic =
            "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
            "\u0645\u0646 \u0627\u0644\u0642\u0627\u0647\u0631\u0629";
    const Rect right{140, 40, 1140, 120}, centre{140, 160, 1140, 240}, hebrew{140, 300, 1140, 380};
    // Text at 44 px, vertically centred, with autofit and wrap off, so the measured width is the
    // shaped line's own.
    const auto layer = [&](const char* name, const char* text, Rect r, int align,
                           const char* font) {
        add_text(doc.get(), name, text, float(r.x0), float(r.y0), float(r.x1 - r.x0),
                 float(r.y1 - r.y0), [&](ObjectRecord& t) {
                     t.fontSize = 44;
                     t.autofit = 0;
                     t.wrap = 0;
                     t.alignH = align;
                     t.alignV = 1;
                     hvtest::set_string(t.font, sizeof t.font, font);
                 });
    };
    layer("Right", arabic, right, 2, "NotoSansArabic-Regular");
    layer("Centre", arabic, centre, 1, "NotoSansArabic-Regular");
    layer("Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", hebrew, 2, "DejaVuSans");
    save_and_export(doc.get(), "scripts");
    open("scripts/Scripts/Scripts.ograf.json", "realtime");
    eval("hv.graphic.playAction({ skipAnimation: true })");
    const Picture alone = shot("scripts-graphic");
    const Rect r = ink_bounds(alone, right, 64), c = ink_bounds(alone, centre, 64);
    std::printf("right-aligned Arabic ink %d..%d (box ends at %d); centred %d..%d (middle %d)\n",
                r.x0, r.x1, right.x1, c.x0, c.x1, (centre.x0 + centre.x1) / 2);
    EXPECT_GT(r.x1 - r.x0, 150) << "the Arabic was drawn";
    // Ink at alpha above 64. The right-aligned line must end within 4 px of its box, and the
    // centred one's midpoint within 4 px of its box's middle.
    EXPECT_NEAR(r.x1, right.x1, 4);
    EXPECT_NEAR((c.x0 + c.x1) / 2.0, (centre.x0 + centre.x1) / 2.0, 4);

    // The Hebrew words alone, then with a Latin word after them: read right to left, the Latin
    // word comes last, at the left, and the Hebrew stays where it was.
    const Rect he = ink_bounds(alone, hebrew, 64);
    // The key `hebrew` is the field key of the layer named "Hebrew".
    eval("hv.graphic.updateAction({ data: { hebrew: '\u05e9\u05dc\u05d5\u05dd "
         "\u05e2\u05d5\u05dc\u05dd Halvorn' } })");
    const Picture mixed = shot("scripts-mixed");
    const Rect both = ink_bounds(mixed, hebrew, 64);
    std::printf("Hebrew alone %d..%d; with a Latin word %d..%d\n", he.x0, he.x1, both.x0, both.x1);
    // The right edge stays within 2 px, while the left edge moves more than 60 px left for the
    // added word.
    EXPECT_NEAR(both.x1, he.x1, 2);
    EXPECT_LT(both.x0, he.x0 - 60) << "the Latin word is at the left";
    // Every inked pixel of the Hebrew alone is inked within a pixel of it in the mixed line.
    long differing = 0, inked = 0;
    // The first and last rows are skipped so the 3 × 3 search stays inside the box. Pixels of the
    // lone Hebrew with alpha above 128 and no ink above 64 nearby in the mixed line are counted as
    // moved.
    for (int y = hebrew.y0 + 1; y < hebrew.y1 - 1; ++y)
        for (int x = he.x0; x < he.x1; ++x) {
            if (alone.at(x, y)[3] <= 128) continue;
            ++inked;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = mixed.at(x + dx, y + dy)[3] > 64;
            differing += !near;
        }
    EXPECT_LT(double(differing), 0.1 * double(inked)) << "the Hebrew words were moved";
    eval("hv.close()");
}

// Lines of shaped text break where the line-breaking rules allow: Japanese between characters
// (never before its closing punctuation or small kana, never inside a Latin word), Thai only at
// spaces.
TEST_F(GraphicInChromium, ShapedTextWrapsAtLineBreakOpportunities) {
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Wrap");
    add_text(doc.get(), "Name", "-", 100, 100, 150, 600, no_change);
    save_and_export(doc.get(), "wrap");
    open("wrap/Wrap/Wrap.ograf.json", "realtime");
    const std::string japanese = "\u6771\u4eac\u30c6\u30ec\u30d3\u306e\u30cb\u30e5\u30fc"
                                 "\u30b9\u3067\u3059\u3002Halvorn\u306e\u65b0\u756a\u7d44"
                                 "\u3063\u3066\u3001\u3069\u3046\u3067\u3059\u304b";
    const std::string thai = "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a "
                             "\u0e17\u0e38\u0e01\u0e04\u0e19";
    // `layoutText` from the exported `text.mjs` is called directly. It uses a copy of the layer at
    // 40 px with wrap on and autofit off, plus the graphic's fallback face, and returns each
    // line's text.
    const Json lines = eval(
            "(async () => { const t = await import('./wrap/Wrap/text.mjs');"
            " const title = (await import('./wrap/Wrap/title.mjs')).default;"
            " const layer = { ...title.layers[0], fontSize: 40, wrap: 1, autofit: 0 };"
            " return ['" +
            japanese + "', '" + thai +
            "'].map((s) =>"
            " t.layoutText(layer, s, hv.graphic.res.fallbackFace).lines.map((l) => l.text)); })()");
    ASSERT_EQ(lines.size(), 2u) << lines.dump();
    const Json& ja = lines[0];
    std::string joined;
    for (const Json& l : ja) {
        const std::string text = l.get<std::string>();
        joined += text;
        // No line may begin with the characters these messages name.
        EXPECT_NE(text.rfind("\u3002", 0), 0u) << "a line begins with a full stop";
        EXPECT_NE(text.rfind("\u3063", 0), 0u) << "a line begins with a small tsu";
        EXPECT_NE(text.rfind("\u3001", 0), 0u) << "a line begins with a comma";
    }
    EXPECT_GE(ja.size(), 4u) << ja.dump();
    // Joining the lines gives back the input, so breaks neither drop nor add characters.
    EXPECT_EQ(joined, japanese) << "Japanese lines break between characters, nothing lost";
    EXPECT_NE(joined.find("Halvorn"), std::string::npos);
    bool whole = false;
    for (const Json& l : ja)
        whole = whole || l.get<std::string>().find("Halvorn") != std::string::npos;
    EXPECT_TRUE(whole) << "the Latin word stays on one line: " << ja.dump();
    // Exactly two lines, split at the only space. The space itself is in neither line.
    EXPECT_EQ(lines[1], Json::array({"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a",
                                     "\u0e17\u0e38\u0e01\u0e04\u0e19"}));
    eval("hv.close()");
}

// Stills from field data in seven scripts (and Hebrew with a Latin word, Arabic with a year,
// Japanese wrapped in a narrow box) against the graphic's held state of the same title and texts:
// the editor and the browser draw each name from the same fonts (the layer's, then the fallbacks
// the export copied), in the same order, at the same place and size, so their ink agrees closely.
TEST_F(GraphicInChromium, StillsFromFieldDataMatchTheGraphicInEveryScript) {
    struct Script {
        const char* name;
        const char* text;
        int align;
        float size = 56;
        int width = 580; // narrower: wrapped
    };
    const Script scripts[] = {
            {"Arabic", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
             2},
            {"Hebrew", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", 2},
            {"Devanagari",
             "\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e", 0},
            // Korean first: its fallback holds Chinese characters too, but the Chinese and
            // Japanese names are drawn with the faces chosen for their own languages.
            {"Korean", "\ub274\uc2a4 \uc18d\ubcf4 \u97d3\u570b", 1},
            {"Japanese", "\u6771\u4eac \u30c6\u30ec\u30d3", 1},
            {"Chinese", "\u5317\u4eac \u65b0\u95fb", 0},
            {"Thai", "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a", 0},
            {"Hebrew and Latin", "\u05e2\u05d1\u05e8\u05d9\u05ea Halvorn 24", 2},
            {"Arabic year", "\u0639\u0627\u0645 2026", 1},
            {"Japanese wrapped",
             "\u6771\u4eac\u30c6\u30ec\u30d3\u306e\u30cb\u30e5\u30fc\u30b9\u3067\u3059\u3002"
             "Halvorn\u306e\u65b0\u3057\u3044\u756a\u7d44",
             0, 30, 300},
    };
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Names");
    Json data = Json::object();
    std::vector<Rect> cells;
    for (const Script& s : scripts) {
        const int i = int(cells.size());
        // A two-column grid of 580 × 110 cells, 620 px apart across and 140 px down. Example: i =
        // 3 gives 660..1240 × 160..270.
        const Rect cell{40 + (i % 2) * 620, 20 + (i / 2) * 140, 40 + (i % 2) * 620 + 580,
                        20 + (i / 2) * 140 + 110};
        cells.push_back(cell);
        add_text(doc.get(), s.name, s.text, float(cell.x0), float(cell.y0), float(s.width),
                 float(cell.y1 - cell.y0), [&](ObjectRecord& t) {
                     t.fontSize = s.size;
                     t.autofit = 0;
                     // A width below the default 580 turns wrapping on; only the last script has
                     // one.
                     t.wrap = s.width < 580;
                     t.alignH = s.align;
                     t.alignV = 1;
                 });
        // The same texts, keyed by layer name, feed the editor's `--fields` file and the graphic's
        // load data.
        data[s.name] = s.text;
    }
    const fs::path title = save_and_export(doc.get(), "names");
    std::ofstream(dir() / "names.json") << data.dump();
    const Picture still =
            export_png(title, {}, "still",
                       " --fields " + hvtest::shell_quote((dir() / "names.json").string()));
    ASSERT_TRUE(still.ok());

    const Json loaded = open("names/Names/Names.ograf.json", "realtime", data.dump());
    // The reply must be exactly this object, so no field was refused and no font went missing.
    EXPECT_EQ(loaded, Json({{"statusCode", 200}, {"statusMessage", "OK"}})) << loaded.dump();
    EXPECT_GT(eval("hv.graphic.res.faces[0].fallbacks.length").get<int>(), 0)
            << "the copied fallback fonts are in the font stack";
    eval("hv.graphic.playAction({ skipAnimation: true })");
    const Picture got = shot("names-graphic");
    if (const char* keep = std::getenv("HV_OGRAF_SHOTS"); keep && *keep)
        fs::copy_file(dir() / "names-still.png", fs::path(keep) / "names-still.png",
                      fs::copy_options::overwrite_existing);
    ASSERT_EQ(got.w, still.w);
    ASSERT_EQ(got.h, still.h);

    std::printf("stills vs the graphic, ink agreement (Dice with a 1-px tolerance):\n");
    int compared = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string_view text = scripts[i].text;
        // The empty path lacks every character, so this finds any installed face for the text's
        // first character. Scripts with none are skipped.
        if (!hv::fallback_face_for("", hv::utf8_decode(text, 0).codepoint)) {
            std::printf("  %-16s no installed font\n", scripts[i].name);
            continue;
        }
        // Agreement within 1 px is asserted. The exact, pixel-for-pixel figure is only printed.
        const double agreement = ink_agreement(still, got, cells[i], 1);
        const double exact = ink_agreement(still, got, cells[i], 0);
        const Rect a = ink_bounds(still, cells[i], 96), b = ink_bounds(got, cells[i], 96);
        std::printf("  %-16s %.3f (%.3f pixel for pixel)  ink (%d,%d)-(%d,%d) vs (%d,%d)-(%d,%d)\n",
                    scripts[i].name, agreement, exact, a.x0, a.y0, a.x1, a.y1, b.x0, b.y0, b.x1,
                    b.y1);
        EXPECT_GT(a.x1 - a.x0, 40) << scripts[i].name << ": the still has no text";
        EXPECT_GT(agreement, 0.85) << scripts[i].name;
        ++compared;
    }
    eval("hv.close()");
    // The skip comes after close, and only when no script had a font to compare.
    if (compared == 0) GTEST_SKIP() << "no installed font holds these scripts";
}

// [SECTION] Real time

TEST_F(GraphicInChromium, RealTimePlayHoldsStopClearsDisposeFrees) {
    auto doc = hvtest::new_title(kW, kH);
    tc_set_title_name(doc.get(), "Quick");
    add_layer(doc.get(), TC_KIND_RECT, "Box", 100, 100, 300, 100, [](ObjectRecord& r) {
        // The In ends 0.1 s + 0.3 s = 0.4 s in, so the 380 ms check allows 20 ms of slack.
        r.in = AnimPreset{TC_EFFECT_SLIDE, TC_FROM_LEFT, TC_EASE_OUT, 0.1f, 0.3f};
        r.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.25f};
    });
    save_and_export(doc.get(), "quick");
    open("quick/Quick/Quick.ograf.json", "realtime");
    EXPECT_TRUE(all_transparent(shot())) << "nothing shows before playAction";
    const Json played = eval(
            "(async () => { const t = performance.now(); const r = await hv.graphic.playAction({});"
            " r.ms = performance.now() - t; return r; })()");
    EXPECT_EQ(played["statusCode"], 200);
    EXPECT_EQ(played["currentStep"], 0);
    EXPECT_GE(played["ms"].get<double>(), 380.0) << "playAction resolves once the In has played";
    const Picture on = shot();
    EXPECT_FALSE(all_transparent(on));
    // A second play passes the only step, so the Out plays, `currentStep` is null, and the picture
    // is empty.
    EXPECT_EQ(eval("hv.graphic.playAction({})")["currentStep"], nullptr)
            << "past the only step: to the end";
    EXPECT_TRUE(all_transparent(shot()));
    eval("hv.graphic.playAction({ goto: 0 })");
    EXPECT_EQ(eval("hv.graphic.stopAction({})")["statusCode"], 200);
    EXPECT_TRUE(all_transparent(shot()));
    // `g` keeps the graphic element after close. Its shadow root must hold no canvas once it is
    // disposed.
    const Json disposed =
            eval("(async () => { const g = hv.graphic; const r = await hv.close();"
                 " r.canvases = g.shadowRoot.querySelectorAll('canvas').length; return r; })()");
    EXPECT_EQ(disposed["statusCode"], 200);
    EXPECT_EQ(disposed["canvases"], 0);
}

// [SECTION] Speed

TEST_F(GraphicInChromium, FrameTimeOfA300LayerTitle) {
    auto doc = hvtest::new_title(1920, 1080);
    tc_set_title_name(doc.get(), "Busy");
    hvtest::add_busy_layers(doc.get(), 300, 1920, 1080);
    save_and_export(doc.get(), "busy");
    open("busy/Busy/Busy.ograf.json", "non-realtime");
    const double in_ms = 1000.0 * tc_animation_length(doc.get(), 0);
    // The average milliseconds over 60 frames spread through the In. Only a positive time is
    // asserted; the number itself is printed.
    const double ms = eval("hv.frameTime(60, " + std::to_string(in_ms) + ")").get<double>();
    std::printf(
            "300-layer title: %.2f ms per frame through the In (60 frames, goToTime, headless software rendering)\n",
            ms);
    EXPECT_GT(ms, 0.0);
    eval("hv.close()");
}

} // namespace
