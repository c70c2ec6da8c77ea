// Export PNG through a real OpenGL context (a hidden GLFW window). Without a display the GL
// tests run again in a child process under xvfb-run, or are skipped when that is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <GLFW/glfw3.h>

#include "canvas/layer_renderer.h"
#include "gl/texture_cache.h"
#include "codecs.h"
#include "gl/gl_functions.h"
#include "gl/gl_helpers.h"
#include "files/png_export.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "display_run.h"
#include "state/editor_state.h"

namespace fs = std::filesystem;

namespace {

using hvtest::have_display;

TEST(PngExport, PathGetsPngExtensionUnlessItHasOne) {
    // Only a final extension of .png in any letter case counts; "png" without a dot and
    // "x.png.bak" both get .png appended.
    const std::pair<const char*, const char*> cases[] = {
            {"title", "title.png"},
            {"title.Png", "title.Png"},
            {"a/b/lower.PNG", "a/b/lower.PNG"},
            {"shot.jpg", "shot.jpg.png"},
            {"png", "png.png"},
            {"x.png.bak", "x.png.bak.png"},
    };
    // Each case must map its input path to the expected output path.
    for (const auto& [in, want] : cases) EXPECT_EQ(png_export_path(in), want) << in;
}

TEST(PngExport, SidesBeyondTheGraphicsCardAreRefusedBeforeTheDriverSeesThem) {
    // An empty string means the size can be exported; 16384 on a side is still allowed.
    EXPECT_EQ(export_size_problem(1920, 1080, 16384), "");
    EXPECT_EQ(export_size_problem(16384, 16384, 16384), "");
    // The message names both sides and the card's limit in full.
    EXPECT_EQ(export_size_problem(int64_t(1) << 30, 1080, 16384),
              "the title is 1073741824 x 1080 pixels; this graphics card draws at most 16384 "
              "pixels a side");
    // One pixel over the limit on either side is refused.
    EXPECT_NE(export_size_problem(1920, 16385, 16384), "");
    EXPECT_NE(export_size_problem(0, 1080, 16384), "");
    // A zero side or a limit of 0 is refused too.
    EXPECT_NE(export_size_problem(1920, 1080, 0), "") << "no GL: nothing can be drawn";
}

// A picture is reduced by halvings until one more would no longer cover the size it is shown
// with, or until it fits the graphics card; each texel is its square's alpha-weighted average.
TEST(PictureTextures, ReducedToTheShownSizeByHalvings) {
    struct Case {
        int w, h;
        double shown_w, shown_h;
        int max_side, level;
    };
    // Each halving rounds up: 2048 shown at 64 stops at level 5 (64 texels), while 65 needs level
    // 4 (128). For 20000 × 20000, the 16384 limit forces one halving. For shown sizes of zero,
    // negative or NaN, the picture reduces until its larger side is one texel: 640 reaches 1 at
    // level 10, 100 at level 7.
    for (const Case& c : {Case{2048, 2048, 64, 64, 16384, 5}, Case{2048, 2048, 65, 64, 16384, 4},
                          Case{2048, 2048, 4000, 4000, 16384, 0}, Case{20000, 500, 1024, 26, 0, 4},
                          Case{20000, 20000, 20000, 20000, 16384, 1},
                          Case{640, 360, 0, -5, 16384, 10}, Case{100, 100, NAN, NAN, 0, 7}}) {
        // The streamed message names the picture size and shown size of the failing case.
        EXPECT_EQ(reduction_level(c.w, c.h, c.shown_w, c.shown_h, c.max_side), c.level)
                << c.w << "x" << c.h << " shown " << c.shown_w << "x" << c.shown_h;
    }

    // 3 x 3 at level 1: 2 x 2 texels, the last row and column of squares cut short.
    std::vector<uint8_t> px(3 * 3 * 4, 0);
    // Sets only red and alpha of one pixel; the other channels stay 0.
    auto set = [&](int x, int y, uint8_t r, uint8_t a) {
        uint8_t* p = &px[size_t(y * 3 + x) * 4];
        p[0] = r, p[3] = a;
    };
    set(0, 0, 200, 255), set(1, 0, 100, 255), set(0, 1, 7, 0), set(1, 1, 50, 255);
    set(2, 2, 90, 128);
    // Level 1 halves 3 × 3 to 2 × 2, rounding up, so the right and bottom squares cover fewer
    // pixels.
    const std::vector<uint8_t> out = reduce_rgba(px.data(), 3, 3, 1);
    ASSERT_EQ(out.size(), 2u * 2u * 4u);
    // Colour is weighted by alpha: (200 × 255 + 100 × 255 + 50 × 255) / 765 = 116.7, rounded to
    // 117.
    EXPECT_EQ(out[0], 117) << "a transparent pixel lends no colour: (200 + 100 + 50) / 3";
    EXPECT_EQ(out[3], 191) << "alpha is the square's average: 765 / 4";
    EXPECT_EQ(out[4 * 3 + 0], 90);
    EXPECT_EQ(out[4 * 3 + 3], 128) << "a square of one pixel";
    // Texel (1, 0) covers pixels (2, 0) and (2, 1), both fully transparent.
    EXPECT_EQ(out[4 * 1 + 3], 0);
}

TEST(PngExport, OffscreenTestsRunUnderXvfbWithoutADisplay) {
    // Runs the PngExportGl tests again in a child process under xvfb-run when there is no display.
    // The test is skipped only if that cannot happen.
    const hvtest::DisplayRerun r = hvtest::rerun_under_xvfb("PngExportGl.*");
    if (!r.ran) GTEST_SKIP() << r.why_not;
    EXPECT_EQ(r.child.status, 0) << r.child.out;
    // A child that skipped its GL tests would pass without testing anything, so any skip marker in
    // its output fails here.
    EXPECT_EQ(r.child.out.find("[  SKIPPED ]"), std::string::npos) << r.child.out;
}

// A hidden window with an OpenGL 3.3 core context, the toolkit with its OpenGL renderer, and an
// editor state holding a 1920 x 1080 title.
class PngExportGl : public ::testing::Test {
protected:
    // One window for the whole suite, never torn down: unloading the GL driver at
    // glfwTerminate would hide its own allocations from the leak checker's suppressions.
    static void SetUpTestSuite() {
        // On no display or a failed glfwInit, window stays null and every test's SetUp skips.
        if (!have_display() || !glfwInit()) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        // The window only provides the context; its 64 × 64 size is unrelated to the 1920 × 1080
        // export.
        window = glfwCreateWindow(64, 64, "export test", nullptr, nullptr);
    }
    void SetUp() override {
        if (!window) GTEST_SKIP() << "no display or no OpenGL 3.3 context";
        // The context is made current and the GL functions are loaded again for each test. Any
        // names that could not be found are reported.
        glfwMakeContextCurrent(window);
        std::string missing;
        ASSERT_TRUE(load_gl_functions(glfwGetProcAddress, missing)) << missing;
        hv_register_codecs();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // A null ini filename keeps ImGui from writing a settings file.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(64, 64);
        io.DeltaTime = 1.0f / 60.0f;
        // The shader version string matches the 3.3 core context requested above.
        ImGui_ImplOpenGL3_Init("#version 330");
        state = std::make_unique<EditorState>();
        state->unattended = true;
        replace_document(*state, tc_new_title(1920, 1080), std::string());
        state->fonts.default_face = io.Fonts->AddFontDefault();
        // The directory name carries the process id, so parallel runs do not share files. TearDown
        // removes it.
        out = fs::temp_directory_path() / ("hv-export-" + std::to_string(::getpid()));
        fs::create_directories(out);
    }
    void TearDown() override {
        if (!window) return;
        // The editor state, which can hold picture textures, is released while the GL context and
        // ImGui's renderer still exist.
        state.reset();
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
        fs::remove_all(out);
    }

    // A layer of kind with the given box, fill and In effect; returns its index.
    int32_t add(int32_t kind, float x, float y, float w, float h, Rgba fill,
                int32_t inEffect = TC_EFFECT_NONE) {
        const int32_t i = tc_add_object(state->document, static_cast<uint32_t>(kind));
        ObjectRecord r;
        tc_get_object(state->document, i, &r);
        r.x = x, r.y = y, r.w = w, r.h = h;
        // Every effect is cleared, so a test sees only the box, the fill and the In effect it asks
        // for.
        r.rotation = 0;
        r.opacity = 1;
        r.fill = fill;
        r.strokeWidth = 0;
        r.cornerRadius = 0;
        r.shadowColor.a = 0;
        r.feather = r.reflect = 0;
        r.in.effect = inEffect;
        // With a one-second delay, an In effect has not started at time 0. The fade test relies on
        // this to check that export shows the layer fully.
        r.in.delay = 1.0f;
        r.in.duration = 1.0f;
        tc_set_object(state->document, i, &r);
        return i;
    }

    // One frame: the export is requested inside it, the frame is rendered, then the export
    // is finished as the frame loop does.
    void frame_with_export(const std::vector<std::string>& paths) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        // Each request replaces the one before; the finish test relies on two requests in one
        // frame producing one file.
        for (const std::string& p : paths) request_png_export(*state, p);
        ImGui::Render();
        // Renders the frame's draw data, so the export's pending list can be rasterised or
        // finished afterwards.
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    std::vector<uint8_t> rasterize(int& w, int& h) {
        std::vector<uint8_t> px;
        // The pixel buffer comes back as RGBA, four bytes per pixel, with the top row first.
        EXPECT_TRUE(rasterize_export(*state, px, w, h));
        return px;
    }

    static const uint8_t* at(const std::vector<uint8_t>& px, int w, int x, int y) {
        // Byte offset of pixel (x, y) in a top-row-first RGBA buffer of width w.
        return px.data() + (size_t(y) * w + x) * 4;
    }

    static inline GLFWwindow* window = nullptr;
    std::unique_ptr<EditorState> state;
    fs::path out;
};

TEST_F(PngExportGl, HalfTransparentRedBoxExportsStraightAlphaTopRowFirst) {
    add(TC_KIND_RECT, 100, 0, 400, 200, Rgba{1, 0, 0, 0.5f});
    // A red box at x 100 to 500, y 0 to 200, with alpha 0.5.
    frame_with_export({(out / "box").string()});
    int w = 0, h = 0;
    const auto px = rasterize(w, h);
    ASSERT_EQ(w, 1920);
    ASSERT_EQ(h, 1080);
    ASSERT_EQ(px.size(), size_t(1920) * 1080 * 4);
    // Straight alpha: red stays 255 while alpha is 128, rather than both being halved. Row 0 being
    // inside the box shows the top row comes first.
    for (auto [x, y] : {std::pair{101, 0}, std::pair{300, 100}, std::pair{499, 199}}) {
        const uint8_t* p = at(px, w, x, y);
        EXPECT_NEAR(p[0], 255, 1) << x << "," << y;
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        EXPECT_NEAR(p[3], 128, 1) << x << "," << y;
    }
    // Points left, right and below the box must be fully transparent black.
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{600, 0}, std::pair{300, 500}, std::pair{300, 1079}}) {
        const uint8_t* p = at(px, w, x, y);
        EXPECT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
    }
    // Rasterising consumes the pending draw list, so a second call has nothing left and returns
    // false.
    EXPECT_FALSE(state->png_export.draw_list) << "the pending list is consumed";
    EXPECT_FALSE(rasterize_export(*state, const_cast<std::vector<uint8_t>&>(px), w, h))
            << "nothing left to rasterise";
}

TEST_F(PngExportGl, LayerHiddenByItsInFadeExportsFullyShown) {
    add(TC_KIND_RECT, 0, 0, 100, 100, Rgba{0, 0, 1, 1}, TC_EFFECT_FADE);
    frame_with_export({(out / "fade.png").string()});
    int w = 0, h = 0;
    const auto px = rasterize(w, h);
    ASSERT_EQ(w, 1920);
    // The pixel at the centre of the box is full blue and opaque despite its pending fade.
    const uint8_t* p = at(px, w, 50, 50);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
}

TEST_F(PngExportGl, FinishWritesTheLastRequestAndReportsIt) {
    add(TC_KIND_RECT, 0, 0, 10, 10, Rgba{0, 1, 0, 1});
    const fs::path first = out / "first.png", second = out / "second";
    // The second path has no extension, so the file written is second.png.
    frame_with_export({first.string(), second.string()});
    finish_png_export(*state);
    EXPECT_FALSE(fs::exists(first)) << "two requests in one frame give one file";
    ASSERT_TRUE(fs::exists(out / "second.png"));
    // The status names the written file and the title size.
    EXPECT_EQ(state->status_text, "Exported second.png (1920x1080)");
    EXPECT_FALSE(state->status_is_error);

    std::ifstream in(out / "second.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const CodecTable codecs = hv_codec_table();
    int32_t w = 0, h = 0;
    // The file is decoded back through the codec table; the first pixel must be opaque green.
    uint8_t* decoded = codecs.decode_image(bytes.data(), bytes.size(), &w, &h);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(decoded[1], 255);
    EXPECT_EQ(decoded[3], 255);
    codecs.release(decoded);

    // A path inside a folder that does not exist cannot be written, and the status must report an
    // error.
    frame_with_export({(out / "no-such-folder" / "x.png").string()});
    finish_png_export(*state);
    EXPECT_EQ(state->status_text, "Could not export the PNG");
    EXPECT_TRUE(state->status_is_error);
}

TEST_F(PngExportGl, PicturesExportThroughTheTextureCache) {
    const std::vector<uint8_t> blue = [] {
        std::vector<uint8_t> px(8 * 8 * 4);
        // Every pixel gets blue and alpha at 255; red and green stay 0.
        for (size_t i = 0; i < px.size(); i += 4) px[i + 2] = px[i + 3] = 255;
        return px;
    }();
    const std::string file = (out / "blue.png").string();
    ASSERT_EQ(tc_write_png(file.c_str(), 8, 8, blue.data()), 0);
    const int32_t i = tc_import_image(state->document, file.c_str());
    ASSERT_GE(i, 0) << tc_last_error();
    ObjectRecord r;
    tc_get_object(state->document, i, &r);
    // The 8 × 8 picture is stretched over a 64 × 64 box at the origin, with no In effect.
    r.x = 0, r.y = 0, r.w = 64, r.h = 64;
    r.in.effect = TC_EFFECT_NONE;
    tc_set_object(state->document, i, &r);
    frame_with_export({(out / "picture.png").string()});
    int w = 0, h = 0;
    const auto px = rasterize(w, h);
    const uint8_t* p = at(px, w, 32, 32);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 255);
    ASSERT_TRUE(state->textures);
    // The export built the picture's texture through the editor's texture cache, one entry for the
    // one picture.
    EXPECT_EQ(state->textures->textures.size(), 1u);
}

// A large picture's texture holds no more texels than it is drawn with: made small for a small
// box, made again finer when it is drawn larger, and never made coarser again.
TEST_F(PngExportGl, PictureTexturesAreNoLargerThanTheyAreShown) {
    const std::string file = (out / "large.png").string();
    const std::vector<uint8_t> grey(2048 * 1024 * 4, 128);
    // A 2048 × 1024 grey picture.
    ASSERT_EQ(tc_write_png(file.c_str(), 2048, 1024, grey.data()), 0);
    const int32_t i = tc_import_image(state->document, file.c_str());
    ASSERT_GE(i, 0) << tc_last_error();
    ObjectRecord r;
    tc_get_object(state->document, i, &r);
    TextureCache cache;
    // At 26 × 26, level 5 gives 64 × 32 texels and still covers 26 on both sides; level 6 would
    // give 32 × 16.
    ASSERT_NE(texture_for_asset(cache, state->document, r.asset, 26, 26), ImTextureID_Invalid);
    EXPECT_EQ(cache.textures[r.asset].level, 5) << "a thumbnail: 64 x 32 texels";
    const ImTextureID coarse = texture_for_asset(cache, state->document, r.asset, 26, 26);
    // A smaller box is already covered by the coarse texture, so the same texture is returned.
    EXPECT_EQ(texture_for_asset(cache, state->document, r.asset, 20, 10), coarse);
    // 1000 × 500 needs level 1 (1024 × 512); level 2 would be only 512 wide.
    texture_for_asset(cache, state->document, r.asset, 1000, 500);
    EXPECT_EQ(cache.textures[r.asset].level, 1);
    texture_for_asset(cache, state->document, r.asset, 26, 26);
    EXPECT_EQ(cache.textures[r.asset].level, 1) << "the finer texture serves the small box too";
    // Each change of level replaced the picture's single entry rather than adding one.
    EXPECT_EQ(cache.textures.size(), 1u);
}

// The mirror image fades to nothing over reflectSize of the height for boxes and pictures too,
// whose only vertices are their corners.
TEST_F(PngExportGl, ReflectionFadesOutOverItsSizeOfTheHeight) {
    const std::string white = (out / "white.png").string();
    const std::vector<uint8_t> px8(8 * 8 * 4, 255);
    ASSERT_EQ(tc_write_png(white.c_str(), 8, 8, px8.data()), 0);
    for (const bool picture : {false, true}) {
        for (const float size : {0.2f, 1.0f}) {
            // Each case starts from a new document, so exactly one layer is drawn.
            replace_document(*state, tc_new_title(1920, 1080), std::string());
            const int32_t i = picture ? tc_import_image(state->document, white.c_str())
                                      : add(TC_KIND_RECT, 0, 0, 1, 1, Rgba{1, 1, 1, 1});
            ASSERT_GE(i, 0) << tc_last_error();
            ObjectRecord r;
            tc_get_object(state->document, i, &r);
            r.x = 100, r.y = 100, r.w = 200, r.h = 200; // the mirror line is y = 300
            r.in.effect = TC_EFFECT_NONE;
            r.reflect = 1.0f;
            r.reflectSize = size;
            r.reflectGap = 0.0f;
            tc_set_object(state->document, i, &r);
            frame_with_export({(out / "reflection.png").string()});
            int w = 0, h = 0;
            const auto px = rasterize(w, h);
            ASSERT_EQ(h, 1080);
            // The fade depth in pixels: 200 × 0.2 = 40, or 200 × 1.0 = 200.
            const int fade = static_cast<int>(200 * size);
            int last = 0;
            // Finds the last row of the column at x = 200 below the mirror line that is still
            // visible.
            for (int y = 300; y < 600; ++y)
                if (at(px, w, 200, y)[3] > 0) last = y;
            const std::string what =
                    std::string(picture ? "picture" : "box") + " at size " + std::to_string(size);
            EXPECT_NEAR(last, 300 + fade, 3)
                    << what << ": the fade ends at " << size << " of the height";
            // Midway through the fade, alpha is about half of 255.
            EXPECT_NEAR(at(px, w, 200, 300 + fade / 2)[3], 128, 6)
                    << what << ": half way through the fade";
            // With reflect at 1, the row just below the mirror line is almost opaque.
            EXPECT_GE(at(px, w, 200, 301)[3], 240) << what;
        }
    }
}

// The GL state that the editor's own GL work may change.
struct GlState {
    // The draw and read framebuffer bindings, viewport, bound 2D texture, pixel pack and unpack
    // alignments, and clear colour.
    GLint draw_framebuffer = 0, read_framebuffer = 0, viewport[4] = {}, texture = 0, pack = 0,
          unpack = 0;
    GLfloat clear[4] = {};
    // The defaulted comparison checks every member, array elements included.
    bool operator==(const GlState&) const = default;
    // Spells out every value for the failure message.
    std::string text() const {
        char buf[200];
        std::snprintf(
                buf, sizeof buf,
                "draw fb %d, read fb %d, viewport %d %d %d %d, texture %d, pack %d, unpack %d, clear %g %g %g %g",
                draw_framebuffer, read_framebuffer, viewport[0], viewport[1], viewport[2],
                viewport[3], texture, pack, unpack, clear[0], clear[1], clear[2], clear[3]);
        return buf;
    }
};

GlState read_gl_state() {
    const GlFunctions& gl = gl_functions();
    GlState g;
    gl.GetIntegerv(HV_GL_FRAMEBUFFER_BINDING, &g.draw_framebuffer);
    gl.GetIntegerv(HV_GL_READ_FRAMEBUFFER_BINDING, &g.read_framebuffer);
    gl.GetIntegerv(HV_GL_VIEWPORT, g.viewport);
    gl.GetIntegerv(HV_GL_TEXTURE_BINDING_2D, &g.texture);
    gl.GetIntegerv(HV_GL_PACK_ALIGNMENT, &g.pack);
    gl.GetIntegerv(HV_GL_UNPACK_ALIGNMENT, &g.unpack);
    gl.GetFloatv(HV_GL_COLOR_CLEAR_VALUE, g.clear);
    return g;
}

// Values no helper would leave behind by chance: its own framebuffers, an odd viewport, a
// bound texture, alignments other than 1 and the default 4, a clear colour.
void set_odd_gl_state(const OffscreenTarget& draw, const OffscreenTarget& read, uint32_t texture) {
    const GlFunctions& gl = gl_functions();
    // Draw and read are bound to two different targets, so a helper that restored only one of them
    // would show.
    gl.BindFramebuffer(HV_GL_DRAW_FRAMEBUFFER, draw.framebuffer);
    gl.BindFramebuffer(HV_GL_READ_FRAMEBUFFER, read.framebuffer);
    gl.Viewport(3, 5, 17, 19);
    gl.BindTexture(HV_GL_TEXTURE_2D, texture);
    // Pack 8 and unpack 2 differ from each other and from the values a helper would likely set.
    gl.PixelStorei(HV_GL_PACK_ALIGNMENT, 8);
    gl.PixelStorei(HV_GL_UNPACK_ALIGNMENT, 2);
    gl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
}

TEST_F(PngExportGl, GlHelpersLeaveTheStateAsTheyFoundIt) {
    add(TC_KIND_RECT, 0, 0, 100, 100, Rgba{0, 0, 1, 1});
    const std::string white = (out / "white.png").string();
    const std::vector<uint8_t> px(4 * 4 * 4, 255);
    ASSERT_EQ(tc_write_png(white.c_str(), 4, 4, px.data()), 0);
    const int32_t picture = tc_import_image(state->document, white.c_str());
    ASSERT_GE(picture, 0) << tc_last_error();
    ObjectRecord r;
    tc_get_object(state->document, picture, &r);
    OffscreenTarget draw, read;
    ASSERT_TRUE(create_offscreen(draw, 32, 32));
    ASSERT_TRUE(create_offscreen(read, 16, 16));
    // A texture bound before each step, to see whether a helper leaves its own texture bound.
    const uint32_t texture = upload_texture(px.data(), 4, 4);
    ASSERT_NE(texture, 0u);
    TextureCache cache;
    // Each step runs one GL helper. The whole GL state must match before and after it.
    const std::pair<const char*, std::function<void()>> steps[] = {
            {"export",
             [&] {
                 std::vector<uint8_t> pixels;
                 int w = 0, h = 0;
                 EXPECT_TRUE(rasterize_export(*state, pixels, w, h));
             }},
            {"texture upload", [&] { delete_texture(upload_texture(px.data(), 4, 4)); }},
            {"picture texture",
             [&] {
                 EXPECT_NE(texture_for_asset(cache, state->document, r.asset, 64, 64),
                           ImTextureID_Invalid);
             }},
            {"off-screen target",
             [&] {
                 OffscreenTarget t;
                 EXPECT_TRUE(create_offscreen(t, 8, 8));
                 destroy_offscreen(t);
             }},
            {"read-back", [&] { EXPECT_EQ(read_rgba_top_down(8, 8).size(), 8u * 8u * 4u); }},
    };
    for (const auto& [name, run] : steps) {
        // The frame runs before the state is set, so only the step itself is measured.
        frame_with_export(
                {(out / "state.png").string()}); // the frame's own drawing may change state
        set_odd_gl_state(draw, read, texture);
        const GlState before = read_gl_state();
        run();
        // Both snapshots are printed, so the changed value can be spotted in the message.
        EXPECT_EQ(read_gl_state(), before)
                << name << "\nbefore: " << before.text() << "\nafter:  " << read_gl_state().text();
    }
    // The resources the steps and the odd state used are released.
    clear_texture_cache(cache);
    delete_texture(texture);
    destroy_offscreen(draw);
    destroy_offscreen(read);
    bind_offscreen(nullptr);
}

TEST_F(PngExportGl, TestTextIsNotExported) {
    // A full-width text layer with a transparent fill, so only glyph pixels are lit.
    const int32_t i = add(TC_KIND_TEXT, 0, 0, 1920, 200, Rgba{0, 0, 0, 0});
    ObjectRecord r;
    tc_get_object(state->document, i, &r);
    std::snprintf(r.text, sizeof r.text, "%s", "I");
    r.fontSize = 40;
    r.color = Rgba{1, 1, 1, 1};
    tc_set_object(state->document, i, &r);
    state->live.test_text_on = true;
    // Ties the live test texts to the current document's serial, so they would apply to it if
    // export used them.
    state->live.test_text_title = state->document_serial;
    // The test text is far wider than the layer's own "I".
    state->live.test_texts[r.id] = "MMMMMMMMMMMMMMMM";
    frame_with_export({(out / "text.png").string()});
    int w = 0, h = 0;
    const auto px = rasterize(w, h);
    size_t lit = 0;
    // Counts the pixels with any alpha in the exported image.
    for (size_t k = 3; k < px.size(); k += 4) lit += px[k] != 0;
    EXPECT_GT(lit, 0u) << "the title's own text is exported";
    // A single 40-pixel "I" lights well under 2000 pixels; sixteen wide M's would light far more.
    EXPECT_LT(lit, 2000u) << "one narrow letter, not sixteen wide ones";
}

} // namespace
