// The layer renderer read back from the draw list's vertices: effect copies, alphas, gradients,
// clips, segment counts, text reveal and autofit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render_fixture.h"
#include "state/layer_geometry.h"

namespace {

// The "%s" format copies the text literally and cuts it to the buffer.
void set_text(ObjectRecord& r, const char* text) {
    std::snprintf(r.text, sizeof r.text, "%s", text);
}

TEST(LayerRenderer, BoxShadowNeedsOffsetOrBlurAndBlursWithTwelveCopies) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 100, 100, 200, 100);
    // The vertex count of the bare box is the unit that every effect count below is measured in.
    const int body = f.vertices_of(box);
    ASSERT_GT(body, 0);

    box.shadowColor = Rgba{0, 0, 0, 0.6f};
    // A shadow colour alone is not enough; with no blur and no offset no copy is drawn.
    EXPECT_EQ(f.vertices_of(box), body) << "blur 0 and offset 0, 0: no shadow";

    box.shadowBlur = 10.0f; // halo: twelve copies around the box, no offset
    // f.draw returns the index of the first vertex this layer added, so counts and positions below
    // are read from there.
    const int first = f.draw(box);
    ASSERT_EQ(f.count_from(first), 13 * body);
    // Per-copy alpha is chosen so that twelve stacked copies reach the shadow's 0.6: 1 −
    // 0.4^(1/12) ≈ 0.0735, about 18.7 out of 255.
    const float copyAlpha = 1.0f - std::pow(1.0f - 0.6f, 1.0f / 12.0f);
    int maxShadowAlpha = 0;
    for (int i = first; i < first + 12 * body; ++i) {
        // The packed colour keeps alpha in the top byte, so the low 24 bits must be zero for
        // black.
        EXPECT_EQ(f.v(i).col & 0x00FFFFFFu, 0u) << "shadow colour is black";
        maxShadowAlpha = std::max(maxShadowAlpha, RenderFixture::alpha(f.v(i)));
    }
    // The copies come first and the body after them, so the vertex at first + 12 × body is the
    // body's own first vertex.
    EXPECT_NEAR(maxShadowAlpha, copyAlpha * 255.0f, 1.0f);
    // Copy 0 is moved by (blur / 2, 0); copy 3 by (0, blur / 2).
    EXPECT_NEAR(f.v(first).pos.x - f.v(first + 12 * body).pos.x, 5.0f, 1e-3f);
    EXPECT_NEAR(f.v(first + 3 * body).pos.y - f.v(first + 12 * body).pos.y, 5.0f, 1e-3f);

    box.shadowBlur = 0.0f; // one sharp copy at the offset, at the shadow's own alpha
    box.shadowX = 8.0f, box.shadowY = 6.0f;
    const int sharp = f.draw(box);
    // Without blur there is one shadow copy followed by the body.
    ASSERT_EQ(f.count_from(sharp), 2 * body);
    EXPECT_NEAR(f.v(sharp).pos.x - f.v(sharp + body).pos.x, 8.0f, 1e-3f);
    EXPECT_NEAR(f.v(sharp).pos.y - f.v(sharp + body).pos.y, 6.0f, 1e-3f);
    int top = 0;
    for (int i = sharp; i < sharp + body; ++i) top = std::max(top, RenderFixture::alpha(f.v(i)));
    // The single sharp copy carries the full shadow alpha: 0.6 × 255 = 153.
    EXPECT_NEAR(top, 153, 1);
}

TEST(LayerRenderer, TextShadowIsSharpAndIgnoresBlur) {
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 600, 100);
    set_text(text, "Shadow");
    const int plain = f.vertices_of(text);
    // The shadowed draw is made at zoom 2, so its count is compared with the plain count at that
    // zoom.
    const int plainZoom2 = f.vertices_of(text, nullptr, RenderView{0, 0, 2.0f, false});
    ASSERT_GT(plain, 0);
    text.shadowColor = Rgba{0, 0, 0, 1};
    text.shadowBlur = 20.0f;
    // For text, blur is ignored: with no offset there is no shadow pass at all.
    EXPECT_EQ(f.vertices_of(text), plain) << "blur without offset: no text shadow";
    text.shadowX = text.shadowY = 4.0f;
    // The offset of 4 title pixels becomes 8 screen pixels at zoom 2.
    const int first = f.draw(text, nullptr, RenderView{0, 0, 2.0f, false});
    ASSERT_EQ(f.count_from(first), 2 * plainZoom2);
    // The shadow pass comes first, 4 title pixels = 8 screen pixels off the main pass.
    const int half = f.count_from(first) / 2;
    EXPECT_NEAR(f.v(first).pos.x - f.v(first + half).pos.x, 8.0f, 1e-3f);
    EXPECT_NEAR(f.v(first).pos.y - f.v(first + half).pos.y, 8.0f, 1e-3f);
    // The shadow pass keeps the black shadow colour.
    EXPECT_EQ(f.v(first).col & 0x00FFFFFFu, 0u);
}

TEST(LayerRenderer, TextOutlineCopiesDependOnScreenWidth) {
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 600, 100);
    set_text(text, "Outline");
    const int plain = f.vertices_of(text);
    const int plainZoom2 = f.vertices_of(text, nullptr, RenderView{0, 0, 2.0f, false});
    text.outlineColor = Rgba{0, 0, 1, 1};
    text.outlineWidth = 2.0f; // 2 screen pixels: 8 copies; at zoom 2, 4 pixels: 16 copies
    // Four copies per screen pixel of outline width, plus the main pass: 2 px gives 8 + 1 = 9
    // passes, and 4 px at zoom 2 gives 16 + 1 = 17.
    EXPECT_EQ(f.vertices_of(text), 9 * plain);
    EXPECT_EQ(f.vertices_of(text, nullptr, RenderView{0, 0, 2.0f, false}), 17 * plainZoom2);
}

TEST(LayerRenderer, GradientEndsCarryOpacityAndKeepTheFringe) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 0, 0, 400, 100);
    box.fill = Rgba{0, 0, 1, 1};
    box.fillGradient.enabled = 1;
    // Angle 0 runs left to right, from the fill at alpha 1 to the same blue at alpha 0.
    box.fillGradient.to = Rgba{0, 0, 1, 0};
    box.fillGradient.angle = 0.0f;
    AnimSample s = still_sample();
    // The layer's opacity must scale both gradient ends, giving 0.5 at the left and 0 at the
    // right.
    s.opacity = 0.5f;
    const int first = f.draw(box, &s);
    int leftInner = -1, rightInner = -1, fringe = 0;
    for (int i = first; i < f.dl->VtxBuffer.Size; ++i) {
        const ImDrawVert& v = f.v(i);
        // In ImGui's anti-aliased fill, the outer fringe vertices lie outside the box and must
        // stay at alpha 0 even where the gradient is opaque.
        if (v.pos.x < 0.0f || v.pos.x > 400.0f) { // the anti-aliasing fringe outside the box
            fringe = std::max(fringe, RenderFixture::alpha(v));
            continue;
        }
        if (v.pos.x < 1.0f) leftInner = std::max(leftInner, RenderFixture::alpha(v));
        if (v.pos.x > 399.0f) rightInner = std::max(rightInner, RenderFixture::alpha(v));
        // Blue sits at bits 16 to 23 of the packed colour.
        EXPECT_EQ((v.col >> 16) & 0xFF, 255u) << "blue all along";
    }
    // 0.5 × 255 = 127.5 truncates to 127.
    EXPECT_NEAR(leftInner, 127, 2) << "left edge: alpha 0.5";
    EXPECT_LE(rightInner, 1) << "right edge: transparent";
    EXPECT_EQ(fringe, 0) << "the fringe stays transparent";
}

TEST(LayerRenderer, SoftEdgesAreLimitedToHalfTheSmallerSide) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 0, 0, 100, 40);
    const int body = f.vertices_of(box);
    box.feather = 100.0f; // q = min(40, 100) = 40, n = clamp(2 + 26, 3, 16) = 16
    const int first = f.draw(box);
    ASSERT_EQ(f.count_from(first), 16 * body);
    const float grow = (0.5f - 0.5f / 16.0f) * 40.0f; // first copy: q/2 larger, less half a step
    // The first copy is the largest, so its right edge shows how far the feather grows.
    const Extent outer = f.extent(first, first + body);
    EXPECT_NEAR(outer.maxX, 100.0f + grow, 0.01f) << "a square-cornered fill has no fringe";
    // The last copy is the smallest; it shrinks by more than 30 pixels in width.
    const Extent inner = f.extent(first + 15 * body, first + 16 * body);
    EXPECT_LT(inner.width(), 100.0f - 30.0f);
    // Per-copy alpha lets sixteen copies stack to 0.999: 1 − 0.001^(1/16) ≈ 0.35, or 89 out of
    // 255.
    const int copyAlpha =
            static_cast<int>(std::lround((1.0f - std::pow(0.001f, 1.0f / 16.0f)) * 255.0f));
    int top = 0;
    for (int i = first; i < first + body; ++i) top = std::max(top, RenderFixture::alpha(f.v(i)));
    EXPECT_NEAR(top, copyAlpha, 1);
}

TEST(LayerRenderer, ReflectionMirrorsBelowTheGapAndFades) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 0, 100, 100, 100);
    const int body = f.vertices_of(box);
    box.reflect = 0.5f;
    box.reflectSize = 0.5f;
    // The box spans y 100 to 200, so a gap of 10 puts the mirror line at y = 210. reflectSize 0.5
    // of the height 100 makes the fade 50 pixels deep.
    box.reflectGap = 10.0f;
    const int first = f.draw(box);
    const int mirrored = f.count_from(first) - body; // the reflection comes before the body
    ASSERT_GT(mirrored, 0);
    bool sawMirrorLine = false;
    for (int i = first; i < first + mirrored; ++i) {
        const ImDrawVert& v = f.v(i);
        EXPECT_GE(v.pos.y, 210.0f - 0.6f);
        const float depth = v.pos.y - 210.0f; // distance below the mirror line
        EXPECT_LE(depth, 50.0f + 0.01f) << "nothing beyond the fade over half the height";
        // Vertices at the far end of the fade must be fully transparent.
        if (depth > 49.9f) {
            EXPECT_EQ(RenderFixture::alpha(v), 0);
        }
        if (std::fabs(depth) < 0.01f) {
            // A strength of 0.5 at the mirror line gives 127 out of 255.
            EXPECT_NEAR(RenderFixture::alpha(v), 127, 3)
                    << "the reflection strength at the mirror line";
            sawMirrorLine = true;
        }
    }
    EXPECT_TRUE(sawMirrorLine);
}

TEST(LayerRenderer, EllipseSegmentsFollowTheScreenRadius) {
    // Segment counts follow the radius with a floor of 24 and a ceiling of 256: 5 and 24 give 24,
    // 100 gives 100, and 1000 gives 256.
    struct Case {
        float radius;
        int segments;
    } cases[] = {{5, 24}, {24, 24}, {100, 100}, {1000, 256}};
    for (const Case& c : cases) {
        EXPECT_EQ(ellipse_segments(c.radius, c.radius), c.segments) << c.radius;
        RenderFixture f;
        const ObjectRecord circle =
                RenderFixture::layer(TC_KIND_ELLIPSE, 0, 0, 2 * c.radius, 2 * c.radius);
        // A filled, anti-aliased convex shape in ImGui adds an inner and an outer vertex per
        // point.
        EXPECT_EQ(f.vertices_of(circle), 2 * c.segments)
                << "filled, anti-aliased: two vertices per segment";
    }
}

TEST(LayerRenderer, BorderLiesInsideTheBox) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 10, 10, 100, 60);
    // With a transparent fill, only the border adds vertices, so the extent measured below is the
    // border's alone.
    box.fill.a = 0.0f;
    box.stroke = Rgba{1, 1, 1, 1};
    box.strokeWidth = 8.0f;
    box.cornerRadius = 12.0f;
    const int first = f.draw(box);
    ASSERT_GT(f.count_from(first), 0);
    // The border must stay within the 100 × 60 box at (10, 10); the one-pixel allowance covers the
    // anti-aliasing fringe.
    const Extent e = f.extent(first, f.dl->VtxBuffer.Size);
    EXPECT_GE(e.minX, 10.0f - 1.0f);
    EXPECT_LE(e.maxX, 110.0f + 1.0f);
    EXPECT_GE(e.minY, 10.0f - 1.0f);
    EXPECT_LE(e.maxY, 70.0f + 1.0f);
}

TEST(LayerRenderer, MissingPictureShowsMagentaPlaceholder) {
    RenderFixture f;
    ObjectRecord pic = RenderFixture::layer(TC_KIND_IMAGE, 0, 0, 50, 50);
    // An asset id with no picture behind it in the fixture's document.
    pic.asset = 77;
    const int first = f.draw(pic);
    ASSERT_GT(f.count_from(first), 0);
    bool found = false;
    for (int i = first; i < f.dl->VtxBuffer.Size; ++i)
        found |= f.v(i).col == IM_COL32(255, 0, 255, 120);
    EXPECT_TRUE(found);
}

TEST(LayerRenderer, WipeOnRotatedBoxClipsToBoundsOfTheTurnedHalf) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 100, 100, 200, 100);
    box.rotation = 90.0f;
    AnimSample s = still_sample();
    // clipRight 0.5 keeps the left half of the box.
    s.clipRight = 0.5f;
    f.draw(box, &s);
    // Left half x 100..200, y 100..200 turned 90 degrees about (200, 150): x 150..250, y 50..150.
    bool found = false;
    // At least one non-empty command must carry exactly the bounds of the turned half as its clip
    // rectangle.
    for (const ImDrawCmd& cmd : f.dl->CmdBuffer) {
        if (std::fabs(cmd.ClipRect.x - 150) < 0.01f && std::fabs(cmd.ClipRect.y - 50) < 0.01f &&
            std::fabs(cmd.ClipRect.z - 250) < 0.01f && std::fabs(cmd.ClipRect.w - 150) < 0.01f &&
            cmd.ElemCount > 0)
            found = true;
    }
    EXPECT_TRUE(found);
    s.clipRight = 0.001f; // narrower than half a pixel: nothing drawn
    EXPECT_EQ(f.vertices_of(box, &s), 0);
}

TEST(LayerRenderer, SkewRotationScaleAndOffsetMoveEveryVertex) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 100, 100, 200, 100);
    AnimSample s = still_sample();
    // A 200 × 100 box turned 90 degrees covers 100 × 200.
    s.rotation = 90.0f;
    const Extent turned = f.drawn_extent(box, &s);
    EXPECT_NEAR(turned.width(), 100.0f, 0.01f);
    EXPECT_NEAR(turned.height(), 200.0f, 0.01f);

    s = still_sample();
    // At zoom 2 with half the width: 200 × 0.5 × 2 = 200 wide, centred at (100 + 100) × 2 = 400,
    // plus the offset 10 × 2 = 20.
    s.scaleX = 0.5f;
    s.offsetX = 10.0f;
    const Extent scaled = f.drawn_extent(box, &s, RenderView{0, 0, 2.0f, false});
    EXPECT_NEAR((scaled.minX + scaled.maxX) / 2, 400.0f + 20.0f, 0.01f)
            << "centre moved by offset x zoom";
    EXPECT_NEAR(scaled.width(), 200.0f, 0.01f);

    box.skewX = 45.0f; // top edge shifts left by half the height, bottom right
    const Extent skewed = f.drawn_extent(box);
    // Skewing 45 degrees over a height of 100 adds 100 to the width: 200 + 100 = 300.
    EXPECT_NEAR(skewed.width(), 300.0f, 0.01f);

    s = still_sample();
    // A zero scale produces no vertices rather than a degenerate shape.
    s.scaleX = 0.0f;
    EXPECT_EQ(f.vertices_of(box, &s), 0) << "collapsed scale draws nothing";
}

TEST(LayerRenderer, TypewriterRevealCountsCharactersAcrossLines) {
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 800, 200);
    set_text(text, "ABCDE\nFGHIJ");
    AnimSample s = still_sample();
    const int all = f.vertices_of(text, &s);
    // The newline adds no glyph, so ten letters give 40 vertices.
    ASSERT_EQ(all, 10 * 4) << "four vertices per glyph";
    // Half of the ten characters are revealed, counted across the line break: ABCDE.
    s.reveal = 0.5f;
    const int first = f.draw(text, &s);
    EXPECT_EQ(f.count_from(first), 5 * 4);
    // The default size of 32 with line spacing 1.2 puts the second line at or below 38.4.
    EXPECT_LT(f.extent(first, f.dl->VtxBuffer.Size).maxY, 32.0f * 1.2f) << "only the first line";
    // 0.01 of ten characters is 0.1, which reveals none.
    s.reveal = 0.01f;
    EXPECT_EQ(f.vertices_of(text, &s), 0);
}

TEST(LayerRenderer, AutofitShrinksOnlyWhatDoesNotFit) {
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 120, 100);
    set_text(text, "A long single line of text");
    // Without autofit, the line runs past the 120-pixel box.
    const float full = f.drawn_extent(text).width();
    ASSERT_GT(full, 120.0f);
    text.autofit = 1;
    const float fitted = f.drawn_extent(text).width();
    // Fitted text may overhang the box by about 2 pixels, but it must not shrink far below it.
    EXPECT_LE(fitted, 122.0f);
    EXPECT_GT(fitted, 100.0f);

    set_text(text, "Fits");
    text.autofit = 0;
    const float before = f.drawn_extent(text).width();
    // Text that already fits is drawn at exactly the same size with autofit on.
    text.autofit = 1;
    EXPECT_FLOAT_EQ(f.drawn_extent(text).width(), before);
}

TEST(LayerRenderer, TextAlignmentPlacesLinesInTheBox) {
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 100, 100, 400, 200);
    set_text(text, "Mid");
    text.alignH = 0;
    text.alignV = 0;
    const Extent left = f.drawn_extent(text);
    text.alignH = 2;
    text.alignV = 2;
    const Extent right = f.drawn_extent(text);
    // The width of the laid-out line is the amount a right-aligned run shifts less than the full
    // box width.
    const float lineWidth =
            layout_text_lines("Mid", f.fonts.default_face, 32.0f, false, 0.0f)[0].width;
    EXPECT_NEAR(right.minX - left.minX, 400.0f - lineWidth, 1.0f)
            << "glyph runs start on whole pixels";
    // Bottom alignment moves the text by the box height minus one line of 32.
    EXPECT_NEAR(right.minY - left.minY, 200.0f - 32.0f, 0.5f);
}

TEST(LayerRenderer, TextGradientRecoloursOnlyTheMainPass) {
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 400, 100);
    set_text(text, "Grad");
    // A green shadow offset by 3 pixels adds its own pass before the main pass.
    text.shadowColor = Rgba{0, 1, 0, 1};
    text.shadowX = 3;
    text.colorGradient.enabled = 1;
    text.colorGradient.to = Rgba{1, 0, 0, 1};
    text.colorGradient.angle = 90.0f; // top (white) to bottom (red)
    const int first = f.draw(text);
    // The shadow and main passes have equal vertex counts, so the first half is the shadow.
    const int half = f.count_from(first) / 2;
    for (int i = first; i < first + half; ++i)
        EXPECT_EQ(f.v(i).col, IM_COL32(0, 255, 0, 255)) << "shadow untouched";
    for (int i = first + half; i < first + 2 * half; ++i) {
        // t runs from 0 at the box top to 1 at the bottom 100 pixels down. Green, at bits 8 to 15,
        // falls from white's 255 toward red's 0 as t grows.
        const float t = std::clamp(f.v(i).pos.y / 100.0f, 0.0f, 1.0f);
        EXPECT_NEAR(static_cast<int>((f.v(i).col >> 8) & 0xFF), 255.0f * (1.0f - t), 2.0f);
    }
}

TEST(LayerRenderer, HiddenOrTransparentLayersDrawNothing) {
    RenderFixture f;
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 0, 0, 10, 10);
    // Each of the three ways to hide a layer must draw nothing: the record's visibility flag, the
    // sample's visibility, or zero effect opacity.
    box.visible = 0;
    EXPECT_EQ(f.vertices_of(box), 0);
    box.visible = 1;
    AnimSample s = still_sample();
    s.visible = 0;
    EXPECT_EQ(f.vertices_of(box, &s), 0);
    s = still_sample();
    s.effectOpacity = 0.0f;
    EXPECT_EQ(f.vertices_of(box, &s), 0);
}

TEST(LayerRenderer, LayerCornersTurnAboutTheCentre) {
    ObjectRecord box = RenderFixture::layer(TC_KIND_RECT, 0, 0, 200, 100);
    // A 200 × 100 box turned about its centre (100, 50).
    box.rotation = 90.0f;
    const auto c = layer_corners(box);
    // Corner 0 at (0, 0) lies at (−100, −50) from the centre and turns to (50, −100), which is
    // (150, −50) on screen.
    EXPECT_NEAR(c[0].x, 150.0f, 1e-3f);
    EXPECT_NEAR(c[0].y, -50.0f, 1e-3f);
    const auto b = layer_bounds(box);
    // The bounds are read as min x first and max y fourth. The turned box covers x 50 to 150 and y
    // −50 to 150.
    EXPECT_NEAR(b[0], 50.0f, 1e-3f);
    EXPECT_NEAR(b[3], 150.0f, 1e-3f);
}

} // namespace

namespace {

TEST(LayerRenderer, HugeZoomedTextStillDraws) {
    RenderFixture f;
    ObjectRecord text = RenderFixture::layer(TC_KIND_TEXT, 0, 0, 4000, 1000);
    set_text(text, "MW");
    // 600 at zoom 16 is 9,600 screen pixels per glyph.
    text.fontSize = 600.0f;
    const Extent huge = f.drawn_extent(text, nullptr, RenderView{0, 0, 16.0f, true});
    // Every glyph is one quad, so the vertex count stays a multiple of four.
    EXPECT_EQ(f.dl->VtxBuffer.Size % 4, 0);
    text.fontSize = 20.0f; // 320 screen pixels, drawn at its own size
    const Extent small = f.drawn_extent(text, nullptr, RenderView{0, 0, 16.0f, true});
    // The size ratio is 600 / 20 = 30, so the widths must differ by the same factor.
    EXPECT_NEAR(huge.width() / small.width(), 30.0f, 0.6f)
            << "the oversized run is scaled up, not cut";
}

// Autofit and the sizes from a file never hand the font atlas a size that rounds to 0, is not a
// number or cannot be baked: 1,500 "W" in the demonstration's Title box shrinks below half a
// pixel, and the size or the box may be anything a damaged file says.
TEST(LayerRenderer, HostileTextSizesDrawWithoutAborting) {
    RenderFixture f;
    // A 600 × 44 box at size 30 with autofit on.
    ObjectRecord wide = RenderFixture::layer(TC_KIND_TEXT, 214, 914, 600, 44);
    wide.fontSize = 30.0f;
    wide.autofit = 1;
    // Fifteen hundred 'W's far overflow the box, forcing autofit to shrink below half a pixel.
    std::memset(wide.text, 'W', 1500);
    for (const RenderView& view : {RenderView{0, 0, 1, false}, RenderView{0, 0, 0.25f, true},
                                   RenderView{0, 0, 3, true}, RenderView{0, 0, 0.01f, false}}) {
        const Extent e = f.drawn_extent(wide, nullptr, view);
        EXPECT_GT(f.dl->VtxBuffer.Size, 0);
        // At every zoom the text must draw and stay within the box width plus 2, scaled by the
        // zoom, with one pixel of slack.
        EXPECT_LE(e.width(), (600.0f + 2.0f) * view.zoom + 1.0f) << "zoom " << view.zoom;
    }
    // fitted_text_size returns the size autofit settles on for the record.
    const float fitted = fitted_text_size(f.renderer, wide);
    EXPECT_GT(fitted, 0.0f);
    EXPECT_LT(fitted, 0.5f) << "the case that rounded to a size of 0";
    ObjectRecord name = wide;
    std::memset(name.text, 0, sizeof name.text);
    // The buffer is cleared first, so the 419 'e's are followed by a terminator.
    std::memset(name.text, 'e', 419);
    EXPECT_LT(fitted_text_size(f.renderer, name), 4.0f) << "what the Inspector warns about";
    name.autofit = 0;
    // Without autofit, the record's own size is returned unchanged.
    EXPECT_FLOAT_EQ(fitted_text_size(f.renderer, name), 30.0f);

    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        float size, w, h, spacing;
    };
    // Each bad size, box or line spacing must draw at zoom 1 and 2 without aborting. The fitted
    // size must then be 0 or a finite positive number.
    for (const Case c :
         {Case{nan, 600, 44, 1.2f}, Case{inf, 600, 44, 1.2f}, Case{-5, 600, 44, 1.2f},
          Case{0, 600, 44, 1.2f}, Case{1e30f, 600, 44, 1.2f}, Case{30, 0, 0, 1.2f},
          Case{30, -600, 44, 1.2f}, Case{30, nan, nan, 1.2f}, Case{30, 600, 44, nan},
          Case{30, 1e-30f, 1e-30f, 1.2f}, Case{5000, 1e30f, 1e30f, 1.2f}}) {
        ObjectRecord r = wide;
        r.fontSize = c.size, r.w = c.w, r.h = c.h, r.lineSpacing = c.spacing;
        f.draw(r);
        f.draw(r, nullptr, RenderView{0, 0, 2, true});
        const float size = fitted_text_size(f.renderer, r);
        // Anything else, such as NaN, infinity or a negative size, fails.
        EXPECT_TRUE(size == 0.0f || (std::isfinite(size) && size > 0.0f)) << c.size << " " << c.w;
    }
}

} // namespace
