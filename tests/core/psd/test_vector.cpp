// Vector masks: path records, flattening, scan conversion with the combine operations, bounds,
// the alpha multiply, and the shape layers of whole files checked against their merged image.
#include "psd/psd_fill.h"
#include "psd/psd_layers.h"
#include "psd/psd_vector.h"
#include "psd_fixtures.h"
#include "psd_parsed.h"

#include "codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>

using namespace tc::psd;
using psdtest::Bytes;
using psdtest::PathBlock;

namespace {

// Canvas sides that are powers of two make the 8.24 fractions exact.
constexpr double kW = 256, kH = 128;

std::optional<VectorMask> read(const PathBlock& p) {
    return read_vector_mask(p.bytes(), uint32_t(p.cw), uint32_t(p.ch));
}

VectorMask mask_of(const PathBlock& p) {
    auto m = read(p);
    EXPECT_TRUE(m);
    return m ? *m : VectorMask{};
}

std::array<int32_t, 4> edges(const PsdRect& r) { return {r.left, r.top, r.right, r.bottom}; }

float at(const std::vector<float>& cov, int width, int x, int y) {
    return cov[size_t(y) * width + x];
}

// Every pixel of a width × height coverage is 1 inside [l, r) × [t, b) and 0 outside.
void expect_box(const std::vector<float>& cov, int width, int height, int l, int t, int r, int b) {
    ASSERT_EQ(cov.size(), size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float want = (x >= l && x < r && y >= t && y < b) ? 1.0f : 0.0f;
            ASSERT_NEAR(at(cov, width, x, y), want, 1e-6) << "pixel " << x << "," << y;
        }
}

// A four-arc ellipse in [l, r] x [t, b].
PathBlock ellipse(double l, double t, double r, double b) {
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double kx = 0.5522847498 * (r - l) / 2, ky = 0.5522847498 * (b - t) / 2;
    PathBlock p(kW, kH);
    p.subpath(4, 1)
            .knot(cx - kx, t, cx, t, cx + kx, t)
            .knot(r, cy - ky, r, cy, r, cy + ky)
            .knot(cx + kx, b, cx, b, cx - kx, b)
            .knot(l, cy + ky, l, cy, l, cy - ky);
    return p;
}

// What the five sample lines of each pixel cover of it, worked out line by line and pixel by
// pixel from the flattened outline (non-zero winding): the plainest reading of the coverage.
std::vector<float> sampled_coverage(const VectorSubpath& sub, int ox, int oy, int w, int h) {
    const std::vector<BezierPoint> pts = flatten_subpath(sub);
    std::vector<float> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int k = 0; k < 5; ++k) {
            const double sy = oy + y + (k + 0.5) / 5;
            std::vector<std::pair<double, int>> xs;
            for (size_t i = 0; i < pts.size(); ++i) {
                const BezierPoint a = pts[i], b = pts[(i + 1) % pts.size()];
                if ((a.y <= sy) != (b.y <= sy))
                    xs.push_back(
                            {a.x + (b.x - a.x) * (sy - a.y) / (b.y - a.y), a.y < b.y ? 1 : -1});
            }
            std::sort(xs.begin(), xs.end());
            int winding = 0;
            double start = 0;
            for (const auto& [x, d] : xs) {
                const int before = winding;
                winding += d;
                if (before == 0 && winding != 0) start = x;
                if (before == 0 || winding != 0) continue;
                for (int c = 0; c < w; ++c) {
                    const double l = std::max(start, double(ox + c));
                    const double r = std::min(x, double(ox + c + 1));
                    if (l < r) out[size_t(y) * w + c] += float((r - l) / 5);
                }
            }
        }
    for (float& v : out) v = std::min(v, 1.0f);
    return out;
}

} // namespace

TEST(VectorMaskRead, PathRecords) {
    PathBlock p(kW, kH);
    p.other(6)                       // fill rule record: ignored
            .corner(1, 1)            // a knot before any subpath: dropped
            .rect(10, 20, 30, 40, 2) // closed, subtract
            .subpath(1, 1, false)
            .corner(5, 5)         // a single knot: removed
            .subpath(2, 7, false) // open, operation kept as written
            .knot(1, 2, 64, 32, 5, 6, 4)
            .knot(0, 0, 128, 96, 0, 0, 5);
    Bytes bytes = p.bytes();
    bytes.insert(bytes.end(), 25, 0xAB); // a record that does not fit is not read
    auto m = read_vector_mask(bytes, uint32_t(kW), uint32_t(kH));
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->invert);
    ASSERT_EQ(m->subpaths.size(), 2u);
    const VectorSubpath& rect = m->subpaths[0];
    EXPECT_TRUE(rect.closed);
    EXPECT_EQ(rect.operation, 2);
    ASSERT_EQ(rect.knots.size(), 4u);
    EXPECT_EQ(rect.knots[1].anchor, (BezierPoint{30, 20}));
    const VectorSubpath& open = m->subpaths[1];
    EXPECT_FALSE(open.closed);
    EXPECT_EQ(open.operation, 7);
    // Points are stored vertical first and scale by the canvas width and height respectively.
    EXPECT_EQ(open.knots[0].preceding, (BezierPoint{1, 2}));
    EXPECT_EQ(open.knots[0].anchor, (BezierPoint{64, 32}));
    EXPECT_EQ(open.knots[0].leaving, (BezierPoint{5, 6}));
    EXPECT_EQ(open.knots[1].anchor, (BezierPoint{128, 96}));
}

TEST(VectorMaskRead, FlagsAndMasksThatAreLeftOut) {
    EXPECT_TRUE(read(PathBlock(kW, kH, 1).rect(0, 0, 4, 4))->invert);
    EXPECT_TRUE(read(PathBlock(kW, kH, 0xFFFFFFFAu).rect(0, 0, 4, 4))); // only bit 2 disables
    EXPECT_FALSE(read(PathBlock(kW, kH, 4).rect(0, 0, 4, 4)));
    EXPECT_FALSE(read(PathBlock(kW, kH).subpath(1, 1).corner(3, 3)));
    EXPECT_FALSE(read(PathBlock(kW, kH)));
    const Bytes shortBlock = {0, 0, 0, 3, 0, 0, 0};
    EXPECT_FALSE(read_vector_mask(shortBlock, 10, 10));

    PsdLayerRecord rec;
    read_vector_mask_block(PathBlock(kW, kH).rect(0, 0, 4, 4).bytes(), rec, 256, 128);
    EXPECT_TRUE(rec.vectorMask);
    read_vector_mask_block(PathBlock(kW, kH, 4).rect(0, 0, 4, 4).bytes(), rec, 256, 128);
    EXPECT_FALSE(rec.vectorMask); // the last block of a record decides
}

TEST(VectorFlatten, StraightAndCurvedSegments) {
    VectorSubpath square;
    square.closed = true;
    for (auto [x, y] : {std::pair{0., 0.}, {10., 0.}, {10., 10.}, {0., 10.}})
        square.knots.push_back({{x, y}, {x, y}, {x, y}});
    EXPECT_EQ(flatten_subpath(square).size(), 4u); // one point per straight segment

    VectorSubpath open = square;
    open.closed = false;
    const auto line = flatten_subpath(open);
    ASSERT_EQ(line.size(), 4u); // three segments' starts plus the last anchor
    EXPECT_EQ(line.back(), (BezierPoint{0, 10}));

    // A curved segment gets trunc(control polygon length / 3) points, at least 6, at most 96.
    auto curve = [](double reach) {
        VectorSubpath s;
        s.knots.push_back({{0, 0}, {0, 0}, {0, reach}});
        s.knots.push_back({{reach, reach}, {reach, 0}, {reach, 0}});
        return flatten_subpath(s);
    };
    EXPECT_EQ(curve(30).size(), 30u + 1); // (30 + 30 + 30) / 3
    EXPECT_EQ(curve(3).size(), 6u + 1);
    EXPECT_EQ(curve(1000).size(), 96u + 1);
    const auto c = curve(30);
    EXPECT_EQ(c.front(), (BezierPoint{0, 0}));
    EXPECT_NEAR(c[15].x, 15, 1e-9); // B(0.5) of the symmetric curve
    EXPECT_NEAR(c[15].y, 22.5, 1e-9);
}

TEST(VectorRasterize, RectanglesAndPartialPixels) {
    const VectorMask box = mask_of(PathBlock(kW, kH).rect(10, 10, 30, 20));
    expect_box(rasterize_vector_mask(box, 0, 0, 40, 30), 40, 30, 10, 10, 30, 20);
    expect_box(rasterize_vector_mask(box, 5, 8, 40, 30), 40, 30, 5, 2, 25, 12); // origin moves it

    // An edge at x = 10.5 half covers column 10; one at y = 10.5 takes 3 of the 5 sample lines.
    const auto cov = rasterize_vector_mask(mask_of(PathBlock(kW, kH).rect(10.5, 10.5, 20, 20)), 0,
                                           0, 25, 25);
    EXPECT_NEAR(at(cov, 25, 10, 15), 0.5f, 1e-6);
    EXPECT_NEAR(at(cov, 25, 15, 10), 0.6f, 1e-6);
    EXPECT_NEAR(at(cov, 25, 10, 10), 0.3f, 1e-6);
    EXPECT_NEAR(at(cov, 25, 11, 11), 1.0f, 1e-6);

    // Slanted and curved edges: the coverage adds up to the area.
    const auto tri = rasterize_vector_mask(
            mask_of(PathBlock(kW, kH).subpath(3, 1).corner(0, 0).corner(40, 0).corner(0, 20)), 0, 0,
            50, 30);
    EXPECT_NEAR(std::accumulate(tri.begin(), tri.end(), 0.0), 400.0, 4.0);
    const PathBlock circle = ellipse(12, 12, 52, 52); // radius 20 around (32, 32)
    const auto disc = rasterize_vector_mask(mask_of(circle), 0, 0, 64, 64);
    EXPECT_NEAR(std::accumulate(disc.begin(), disc.end(), 0.0), std::numbers::pi * 400, 4.0);
    EXPECT_TRUE(rasterize_vector_mask(mask_of(circle), 0, 0, 0, 64).empty());
}

// Each pixel holds what its sample lines cover of it, and masking multiplies alpha by exactly
// that: curved and slanted sides, rows whose lines cross the shape twice, a shape cut off by the
// layer's sides, and a lone subpath of each operation.
TEST(VectorRasterize, EveryPixelIsItsSampleLinesShare) {
    const PathBlock disc = ellipse(11.6, 12.3, 52.2, 52.7);
    PathBlock u(kW, kH); // a U: the rows of its arms are crossed twice
    u.subpath(8, 1).corner(10, 10.5).corner(20.25, 10.5).corner(22, 40).corner(38, 40.4);
    u.corner(40.5, 10).corner(50, 10).corner(50.5, 50).corner(10, 50);
    PathBlock slant(kW, kH);
    slant.subpath(3, 1).corner(3.3, 2).corner(60, 20.6).corner(9, 45.1);
    struct Case {
        const char* what;
        VectorMask mask;
        int ox, oy, w, h;
    };
    std::vector<Case> cases = {
            {"disc", mask_of(disc), 0, 0, 64, 64},
            {"disc cut off at both sides", mask_of(disc), 20, 5, 24, 50},
            {"U", mask_of(u), 5, 5, 50, 50},
            {"slanted triangle", mask_of(slant), 0, 0, 64, 48},
    };
    for (uint16_t op : {0, 2, 3}) {
        VectorMask m = mask_of(disc);
        m.subpaths[0].operation = op;
        cases.push_back({op == 0   ? "lone exclude"
                         : op == 2 ? "lone subtract"
                                   : "lone intersect",
                         m, 0, 0, 64, 64});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto cov = rasterize_vector_mask(c.mask, c.ox, c.oy, c.w, c.h);
        auto want = sampled_coverage(c.mask.subpaths[0], c.ox, c.oy, c.w, c.h);
        if (c.mask.subpaths[0].operation == 2) std::fill(want.begin(), want.end(), 0.0f);
        ASSERT_EQ(cov.size(), want.size());
        for (size_t i = 0; i < cov.size(); ++i)
            ASSERT_NEAR(cov[i], want[i], 1e-5) << "pixel " << i % c.w << "," << i / c.w;

        PsdLayerRecord rec;
        rec.left = c.ox, rec.top = c.oy, rec.right = c.ox + c.w, rec.bottom = c.oy + c.h;
        rec.pixels.resize(size_t(c.w) * c.h * 4);
        for (size_t i = 0; i < rec.pixels.size(); ++i) rec.pixels[i] = uint8_t(i * 37 + 11);
        const PixelBytes before = rec.pixels;
        rec.vectorMask = c.mask;
        apply_vector_mask(rec);
        for (size_t i = 0; i < cov.size(); ++i) {
            const float a = float(before[i * 4 + 3]) * cov[i] + 0.5f;
            ASSERT_EQ(rec.pixels[i * 4 + 3], uint8_t(std::clamp(a, 0.0f, 255.0f))) << i;
            ASSERT_EQ(rec.pixels[i * 4], before[i * 4]) << i;
        }
    }
}

TEST(VectorRasterize, CombineOperations) {
    // A = [0, 20) square, B = [10, 30) square; probes in A only, in both, in B only, outside.
    struct Case {
        const char* what;
        uint16_t first, second;
        float onlyA, both, onlyB;
    };
    const Case cases[] = {
            {"add", 1, 1, 1, 1, 1},
            {"other values add", 1, 0xFFFF, 1, 1, 1},
            {"exclude overlap", 1, 0, 1, 0, 1},
            {"subtract", 1, 2, 1, 0, 0},
            {"intersect", 1, 3, 0, 1, 0},
            {"a first subtract starts from nothing", 2, 1, 0, 1, 1},
            {"the first operation is not applied otherwise", 3, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const VectorMask m = mask_of(
                PathBlock(kW, kH).rect(0, 0, 20, 20, c.first).rect(10, 10, 30, 30, c.second));
        const auto cov = rasterize_vector_mask(m, 0, 0, 40, 40);
        EXPECT_EQ(at(cov, 40, 5, 5), c.onlyA) << c.what;
        EXPECT_EQ(at(cov, 40, 15, 15), c.both) << c.what;
        EXPECT_EQ(at(cov, 40, 25, 25), c.onlyB) << c.what;
        EXPECT_EQ(at(cov, 40, 35, 35), 0) << c.what;
    }
    const auto none =
            rasterize_vector_mask(mask_of(PathBlock(kW, kH).rect(0, 0, 20, 20, 2)), 0, 0, 30, 30);
    EXPECT_EQ(std::accumulate(none.begin(), none.end(), 0.0), 0.0);

    // A two-point polyline covers nothing but still combines: intersecting with it empties.
    const VectorMask line = mask_of(PathBlock(kW, kH)
                                            .subpath(2, 1, false)
                                            .corner(0, 0)
                                            .corner(20, 20)
                                            .rect(0, 0, 20, 20, 3));
    const auto empty = rasterize_vector_mask(line, 0, 0, 30, 30);
    EXPECT_EQ(std::accumulate(empty.begin(), empty.end(), 0.0), 0.0);
}

TEST(VectorRasterize, InvertedMaskAndBounds) {
    const VectorMask hole = mask_of(PathBlock(kW, kH, 1).rect(10, 10, 20, 20));
    const auto cov = rasterize_vector_mask(hole, 0, 0, 30, 30);
    EXPECT_EQ(at(cov, 30, 15, 15), 0);
    EXPECT_EQ(at(cov, 30, 5, 5), 1);
    EXPECT_EQ(at(cov, 30, 25, 15), 1);
    const PsdRect all = vector_mask_bounds(hole, 300, 200);
    EXPECT_EQ(edges(all), edges({0, 0, 300, 200}));

    // Control points count, edges widen to whole pixels, and the canvas clamps.
    const VectorMask curve = mask_of(PathBlock(kW, kH)
                                             .subpath(2, 1)
                                             .knot(10, 10, 10.5, 20.25, 12, 5.5)
                                             .knot(40.75, 30, 40, 30, 40, 30));
    PsdRect b = vector_mask_bounds(curve, 256, 128);
    EXPECT_EQ(edges(b), edges({10, 5, 41, 30}));
    b = vector_mask_bounds(curve, 20, 25);
    EXPECT_EQ(edges(b), edges({10, 5, 20, 25}));
    b = vector_mask_bounds(mask_of(PathBlock(kW, kH).rect(-30, -30, -10, -10)), 256, 128);
    EXPECT_TRUE(b.empty());
    EXPECT_TRUE(vector_mask_bounds(VectorMask{{VectorSubpath{}}, false}, 256, 128).empty());
}

TEST(VectorMaskAlpha, MultipliesTheLayersAlpha) {
    PsdLayerRecord rec;
    rec.left = 10, rec.top = 10, rec.right = 40, rec.bottom = 30;
    rec.pixels.assign(30 * 20 * 4, 200);
    rec.vectorMask = mask_of(PathBlock(kW, kH).rect(20.5, 0, 100, 100));
    apply_vector_mask(rec);
    auto alpha = [&](int cx, int cy) {
        return rec.pixels[(size_t(cy - 10) * 30 + (cx - 10)) * 4 + 3];
    };
    EXPECT_EQ(alpha(15, 15), 0);
    EXPECT_EQ(alpha(20, 15), 100); // 200 × 0.5 + 0.5
    EXPECT_EQ(alpha(25, 15), 200);
    EXPECT_EQ(rec.pixels[0], 200); // colour untouched

    PsdLayerRecord odd = rec; // a buffer that does not match the rectangle is left alone
    odd.pixels.assign(16, 200);
    apply_vector_mask(odd);
    EXPECT_EQ(odd.pixels, std::vector<uint8_t>(16, 200));
}

// Large layers are masked a band of rows at a time: the result must not depend on the banding.
TEST(VectorMaskAlpha, BandsMatchTheWholeCoverage) {
    PathBlock circle(kW, kH);
    circle.subpath(4, 1)
            .knot(60, 3, 100, 3, 140, 3)
            .knot(197, 40, 197, 64, 197, 88)
            .knot(140, 125, 100, 125, 60, 125)
            .knot(3, 88, 3, 64, 3, 40);
    const VectorMask mask = mask_of(circle);

    PsdLayerRecord rec;
    rec.left = 7, rec.top = 2, rec.right = 207, rec.bottom = 2 + 150;
    rec.pixels.assign(200 * 150 * 4, 255);
    rec.vectorMask = mask;
    apply_vector_mask(rec);
    const auto cov = rasterize_vector_mask(mask, 7, 2, 200, 150);

    PsdLayerRecord fill;
    fill.fill = PsdRgb{1, 2, 3};
    fill.vectorMask = mask;
    make_fill_pixels(fill, 256, 128);
    ASSERT_EQ(fill.left, 3);
    ASSERT_EQ(fill.top, 3);
    const int fw = fill.right - fill.left;
    const auto fillCov = rasterize_vector_mask(mask, 3, 3, fw, fill.bottom - fill.top);
    for (size_t i = 0; i < cov.size(); ++i)
        ASSERT_EQ(rec.pixels[i * 4 + 3], uint8_t(255 * cov[i] + 0.5f)) << i;
    for (size_t i = 0; i < fillCov.size(); ++i)
        ASSERT_EQ(fill.pixels[i * 4 + 3], uint8_t(0.5f + 255 * fillCov[i])) << i;
}

// Straight sides: a row crossed exactly where the row before was is copied, also when it starts a
// band. A frame with a hole, its sides at fractions of a pixel, over two bands.
TEST(VectorMaskAlpha, StraightSidesAcrossBands) {
    const VectorMask frame =
            mask_of(PathBlock(kW, kH).rect(10.5, 0.5, 150.25, 126.5, 1).rect(50, 60.5, 100, 80, 2));
    const int w = 200, h = 128;
    const auto cov = rasterize_vector_mask(frame, 0, 0, w, h);
    for (int y = 1; y < 126; ++y) {
        // Row 60 has three of its five sample lines in the hole.
        const float hole = y == 60 ? 0.4f : y > 60 && y < 80 ? 0.0f : 1.0f;
        const std::pair<int, float> probes[] = {{9, 0.0f},    {10, 0.5f}, {11, 1.0f},  {49, 1.0f},
                                                {50, hole},   {99, hole}, {100, 1.0f}, {149, 1.0f},
                                                {150, 0.25f}, {151, 0.0f}};
        for (const auto& [x, want] : probes)
            ASSERT_NEAR(at(cov, w, x, y), want, 1e-6) << "pixel " << x << "," << y;
    }
    PsdLayerRecord rec;
    rec.right = w, rec.bottom = h;
    rec.pixels.assign(size_t(w) * h * 4, 255);
    rec.vectorMask = frame;
    apply_vector_mask(rec);
    for (size_t i = 0; i < cov.size(); ++i)
        ASSERT_EQ(rec.pixels[i * 4 + 3], uint8_t(255 * cov[i] + 0.5f)) << i;
}

// A layer made in several bands of rows, with a user mask and a vector mask: the pixels are those
// of the whole picture with the user mask and then the vector mask applied to it whole.
TEST(VectorMaskAlpha, LayerMaskedWhileComposedInBands) {
    using namespace psdtest;
    hv_register_codecs();
    const Encoding e{8, false, Packing::Rle};
    const Picture picture = varied_picture(300, 200, false, 5);
    const PathBlock shape = PathBlock(512, 256).preamble().ellipse(160, 120, 140, 95.5);
    Layer layer = pixel_layer(u"Masked", 10, 20, picture, e, 3, true, {{"vmsk", shape.bytes()}});
    Bytes samples(size_t(120) * 150);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
    add_user_mask(layer, 40, 30, 120, 150, samples, 200, false, e);
    Document d{512, 256};
    d.encoding = e;
    d.layers = {layer};
    const Parsed p = parse(write(d));
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.doc.layers.size(), 1u);

    PsdLayerRecord want;
    want.left = 10, want.top = 20, want.right = 310, want.bottom = 220;
    want.mask = {30, 40, 180, 160, 200, MaskState::Enabled};
    want.pixels.assign(picture.rgba.begin(), picture.rgba.end());
    apply_user_mask_plane(want.pixels.data(), 300, 200, want, samples.data());
    want.vectorMask = read_vector_mask(shape.bytes(), 512, 256);
    ASSERT_TRUE(want.vectorMask);
    apply_vector_mask(want);
    EXPECT_TRUE(p.doc.layers[0].pixels == want.pixels);
}

namespace {

struct VectorFiles : psdtest::SourceTest {
    void SetUp() override {
        hv_register_codecs();
        SourceTest::SetUp();
    }
};

} // namespace

PSD_OWN_AND_SHARED(VectorFiles);

// Shapes combined by each operation, rasterised over the canvas, against the alpha of the merged
// image saved with them (a single shape layer over transparency).
TEST_P(VectorFiles, PathOperationsMatchTheMergedImage) {
    const char* files[] = {"combine.psd",        "exclude.psd",         "exclude-first.psd",
                           "intersect-all.psd",  "intersect-first.psd", "subtract-first.psd",
                           "subtract-second.psd"};
    for (const char* f : files) {
        SCOPED_TRACE(f);
        const Bytes file = bytes(std::string("path-operations/") + f);
        const psdtest::Parsed p = psdtest::parse(file);
        ASSERT_TRUE(p.ok) << p.error;
        const PsdDocument& doc = p.doc;
        ASSERT_TRUE(doc.composite);
        const auto blocks = psdtest::find_blocks(file, "vsms");
        ASSERT_EQ(blocks.size(), 1u);
        const auto mask = read_vector_mask(blocks[0], doc.width, doc.height);
        ASSERT_TRUE(mask);
        const auto cov =
                rasterize_vector_mask(*mask, 0, 0, int32_t(doc.width), int32_t(doc.height));
        double total = 0, worst = 0;
        for (size_t i = 0; i < cov.size(); ++i) {
            const double d = std::fabs(cov[i] * 255.0 - (*doc.composite)[i * 4 + 3]);
            total += d;
            worst = std::max(worst, d);
        }
        EXPECT_LT(total / cov.size(), 1.0);
        EXPECT_LT(worst, 64);
    }
}

TEST_P(VectorFiles, DisabledMaskLeavesTheLayerWhole) {
    auto background_copy_alpha = [&](const char* file) {
        const psdtest::Parsed p = psdtest::parse(bytes(file));
        EXPECT_TRUE(p.ok) << p.error;
        size_t clear = 0;
        for (const PsdLayer& l : p.doc.layers)
            if (l.name == "Background copy")
                for (size_t i = 3; i < l.pixels.size(); i += 4) clear += l.pixels[i] == 0;
        return clear;
    };
    EXPECT_GT(background_copy_alpha("vector-mask.psd"), 10000u);
    EXPECT_EQ(background_copy_alpha("vector-mask-disabled.psd"), 0u);
}

// Every vector mask block of the files reads and rasterises over its bounds.
TEST_P(VectorFiles, AllBlocksRasterise) {
    const bool own = GetParam() == psdtest::Source::Own;
    const std::vector<std::string> files =
            own ? std::vector<std::string>{"vector-mask.psd",
                                           "vector-mask-disabled.psd",
                                           "hidden-groups.psd",
                                           "adjustment-fillers.psd",
                                           "descriptors/stroke-color-descriptors-rgb.psd",
                                           "path-operations/combine.psd"}
                : std::vector<std::string>{"vector-mask.psd",
                                           "vector-mask2.psd",
                                           "vector-mask3.psd",
                                           "masks.psd",
                                           "masks2.psd",
                                           "stroke.psd",
                                           "layers/shape-layer.psd",
                                           "layers-minimal/shape-layer.psd",
                                           "path-operations/combine-group.psd",
                                           "effects/shape-fx.psd",
                                           "adjustment-fillers.psd",
                                           "300dpi.psb"};
    size_t masks = 0;
    for (const std::string& f : files) {
        const Bytes file = bytes(f);
        for (const char* key : {"vmsk", "vsms"}) {
            for (const Bytes& block : psdtest::find_blocks(file, key)) {
                const auto mask = read_vector_mask(block, 256, 256);
                if (!mask) continue;
                ++masks;
                const PsdRect b = vector_mask_bounds(*mask, 256, 256);
                for (float v : rasterize_vector_mask(*mask, b.left, b.top, b.right - b.left,
                                                     b.bottom - b.top))
                    ASSERT_TRUE(v >= 0 && v <= 1) << f;
            }
        }
    }
    // Ours: three masks in vector-mask.psd, two in its disabled copy (the disabled one gives
    // none), one, three (an empty one gives none), two and one.
    EXPECT_GE(masks, own ? 12u : 16u);
}
