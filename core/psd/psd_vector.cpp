// psd_vector.cpp — reading vector masks, flattening their Bézier paths and scan-converting them.
//
// Index:
//   [SECTION] Edges and subpaths ready for scan conversion
//   [SECTION] Reading paths
//   [SECTION] Flattening Bézier curves
//   [SECTION] Scan conversion: crossings, spans, subpaths combined
//   [SECTION] Coverage a row at a time
//   [SECTION] Vector masks: reading, flattening, coverage, bounds
//   [SECTION] Layers: the mask read into a record and applied in bands
#include "psd_vector.h"

#include "psd_layers.h"
#include "psd_reader.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tc::psd {

namespace {

// [SECTION] Edges and subpaths ready for scan conversion

struct VectorEdge {
    double x0, y0, x1, y1;
    double top, bottom; // min(y0, y1), max(y0, y1)
};

// A subpath ready for scan conversion: its polyline edges and extent.
struct VectorScanPath {
    std::vector<VectorEdge> edges;
    std::vector<uint32_t> byTop; // edge indexes by top (then by index)
    double left = 0, top = 0, right = 0, bottom = 0;
    uint16_t operation = 1;
};

// The edges of one subpath that a sample line crosses, found by walking down the edges by their
// tops instead of testing every edge on every line. Kept in edge order, so the crossings of a
// line come out in the same order whichever edges are active.
class ActiveEdges {
public:
    // The edges spanning y (top <= y < bottom). Lines may come in any order; going up starts over.
    const std::vector<uint32_t>& at(const VectorScanPath& path, double y) {
        if (!(y >= lastY_)) {
            next_ = 0;
            active_.clear();
        }
        lastY_ = y;
        for (; next_ < path.byTop.size() && path.edges[path.byTop[next_]].top <= y; ++next_) {
            const uint32_t e = path.byTop[next_];
            active_.insert(std::upper_bound(active_.begin(), active_.end(), e), e);
        }
        std::erase_if(active_, [&](uint32_t e) { return !(y < path.edges[e].bottom); });
        return active_;
    }

private:
    std::vector<uint32_t> active_;
    size_t next_ = 0;
    double lastY_ = -1.0 / 0.0;
};

constexpr uint64_t kPathRecordSize = 26;
constexpr int kSubSamples = 5; // sample lines per pixel row

// [SECTION] Reading paths

// One path point: a vertical then a horizontal 8.24 fixed-point fraction of the canvas.
BezierPoint read_point(PsdReader& r, uint32_t canvasWidth, uint32_t canvasHeight) {
    const int32_t vertical = r.read_i32();
    const int32_t horizontal = r.read_i32();
    BezierPoint p;
    p.x = double(horizontal) / 16777216.0 * double(canvasWidth);
    p.y = double(vertical) / 16777216.0 * double(canvasHeight);
    return p;
}

std::optional<VectorMask> read_paths(std::span<const uint8_t> block, uint32_t canvasWidth,
                                     uint32_t canvasHeight) {
    PsdReader r(block);
    r.read_u32(); // version
    const uint32_t flags = r.read_u32();
    VectorMask mask;
    mask.invert = (flags & 1u) != 0;
    const bool disabled = (flags & 4u) != 0;

    VectorSubpath* current = nullptr;
    for (uint64_t at = 8; at + kPathRecordSize <= r.size(); at += kPathRecordSize) {
        r.seek(at);
        const uint16_t selector = r.read_u16();
        if (selector == 0 || selector == 3) {
            r.skip(2); // knot count: the knot records that follow are taken as they come
            VectorSubpath sub;
            sub.operation = r.read_u16();
            sub.closed = selector == 0;
            mask.subpaths.push_back(std::move(sub));
            current = &mask.subpaths.back();
        } else if (selector == 1 || selector == 2 || selector == 4 || selector == 5) {
            BezierKnot knot;
            knot.preceding = read_point(r, canvasWidth, canvasHeight);
            knot.anchor = read_point(r, canvasWidth, canvasHeight);
            knot.leaving = read_point(r, canvasWidth, canvasHeight);
            if (current) current->knots.push_back(knot);
        }
        // Fill rule, clipboard and initial-fill records carry nothing the mask needs.
    }

    std::erase_if(mask.subpaths, [](const VectorSubpath& s) { return s.knots.size() < 2; });
    if (disabled || mask.subpaths.empty()) return std::nullopt;
    return mask;
}

// [SECTION] Flattening Bézier curves

double distance(const BezierPoint& a, const BezierPoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

BezierPoint cubic(const BezierPoint& p0, const BezierPoint& p1, const BezierPoint& p2,
                  const BezierPoint& p3, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

int curve_steps(const BezierPoint& p0, const BezierPoint& p1, const BezierPoint& p2,
                const BezierPoint& p3) {
    const double n = std::trunc((distance(p0, p1) + distance(p1, p2) + distance(p2, p3)) / 3.0);
    if (!(n >= 6)) return 6; // also NaN
    return n > 96 ? 96 : int(n);
}

VectorScanPath prepare(const VectorSubpath& sub) {
    VectorScanPath path;
    path.operation = sub.operation;
    const std::vector<BezierPoint> points = flatten_subpath(sub);
    if (points.size() <= 2) return path; // covers nothing, but still combines
    path.left = path.right = points[0].x;
    path.top = path.bottom = points[0].y;
    for (size_t j = 0; j < points.size(); ++j) {
        const BezierPoint& a = points[j];
        const BezierPoint& b = points[(j + 1) % points.size()];
        if (a.y != b.y) // horizontal edges never cross a sample line
            path.edges.push_back(
                    VectorEdge{a.x, a.y, b.x, b.y, std::min(a.y, b.y), std::max(a.y, b.y)});
        path.left = std::min(path.left, a.x);
        path.right = std::max(path.right, a.x);
        path.top = std::min(path.top, a.y);
        path.bottom = std::max(path.bottom, a.y);
    }
    path.byTop.resize(path.edges.size());
    for (uint32_t i = 0; i < path.byTop.size(); ++i) path.byTop[i] = i;
    std::stable_sort(path.byTop.begin(), path.byTop.end(),
                     [&](uint32_t a, uint32_t b) { return path.edges[a].top < path.edges[b].top; });
    return path;
}

// [SECTION] Scan conversion: crossings, spans, subpaths combined

struct Crossing {
    double x;
    int direction;
};

// One row of one subpath's coverage while its five sample lines are added. A pixel's value is
// the sum, in order, of what each line adds: 1/5 for a line covering it whole, a fraction for a
// line covering part of it. Whole adds are only counted (a vectorised byte increment); a pixel's
// double sum is made when a partial add arrives and at the end, adding the counted fifths first,
// so every value comes out exactly as the plain sequence of additions gives it.
class RowCoverage {
public:
    static constexpr double kFull = 1.0 / kSubSamples; // a whole pixel's share of one line

    explicit RowCoverage(size_t width) : count_(width), partial_(width), sum_(width) {}

    // Starts a row over columns [first, last).
    void reset(size_t first, size_t last) {
        std::fill(count_.begin() + first, count_.begin() + last, uint8_t(0));
        for (size_t m : parts_) partial_[m] = 0;
        parts_.clear();
    }

    void add_whole(size_t first, size_t last) {
        uint8_t* count = count_.data(); // a local pointer: byte stores cannot change it
        for (size_t m = first; m < last; ++m) ++count[m];
    }

    void add_part(size_t m, double v) {
        sum_[m] = settled(m) + v;
        if (!partial_[m]) parts_.push_back(m);
        partial_[m] = 1;
        count_[m] = 0;
    }

    // The row's values over [first, last) into out, as floats, values above 1 cut to 1: first
    // every column from its count, then the few partly covered ones again from their sums.
    void resolve(size_t first, size_t last, float* __restrict out) const {
        const uint8_t* __restrict count = count_.data();
        for (size_t m = first; m < last; ++m) out[m] = float(count[m]) * 0.2f; // see fifths_match

        for (size_t m : parts_)
            if (m >= first && m < last) out[m] = static_cast<float>(std::min(settled(m), 1.0));
    }

private:
    // The pixel's sum with its counted whole adds added.
    double settled(size_t m) const {
        double v = partial_[m] ? sum_[m] : 0.0;
        for (uint8_t c = count_[m]; c > 0; --c) v += kFull;
        return v;
    }

    std::vector<uint8_t> count_;   // whole adds not yet in sum_ (at most one per line)
    std::vector<uint8_t> partial_; // whether the pixel has had a partial add
    std::vector<size_t> parts_;    // the columns with a partial add, each once
    std::vector<double> sum_;
};

// c whole fifths of a column, added in order as doubles and made a float, are c x 0.2f for every
// count there can be: resolve() multiplies (which the compiler vectorises) instead of summing.
constexpr bool fifths_match() {
    double v = 0;
    for (int c = 0; c <= kSubSamples; ++c, v += RowCoverage::kFull)
        if (float(std::min(v, 1.0)) != float(c) * 0.2f) return false;
    return true;
}
static_assert(kSubSamples == 5 && fifths_match());

// One sample line's crossings, sorted by x (none when fewer than two edges span the line).
void line_crossings(const VectorScanPath& path, const std::vector<uint32_t>& active, double y,
                    double originX, std::vector<Crossing>& crossings) {
    crossings.clear();
    if (active.size() < 2) return;
    for (uint32_t i : active) {
        const VectorEdge& e = path.edges[i];
        const double x = e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0) - originX;
        crossings.push_back({x, e.y0 < e.y1 ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
}

// Columns [first, last) of a row.
struct ColumnRange {
    size_t first = 0, last = 0;
    bool operator==(const ColumnRange&) const = default;
};

// Calls f(a, b) for each of one sample line's non-zero-winding spans clipped to
// [clipLeft, clipRight], from left to right.
template <typename F>
void for_each_span(const std::vector<Crossing>& crossings, double clipLeft, double clipRight, F f) {
    int winding = 0;
    double start = 0;
    for (const Crossing& c : crossings) {
        const int before = winding;
        winding += c.direction;
        if (before == 0 && winding != 0) {
            start = c.x;
        } else if (before != 0 && winding == 0) {
            const double a = std::max(start, clipLeft);
            const double b = std::min(c.x, clipRight);
            if (a < b) f(a, b);
        }
    }
}

// Adds one sample line's non-zero-winding spans, each sample worth 1/5. Spans are clipped to
// [clipLeft, clipRight] (within 0 ... row size). Whole adds leave out the columns of `solid`,
// which every line covers whole (see solid_columns).
void add_spans(const std::vector<Crossing>& crossings, double clipLeft, double clipRight,
               ColumnRange solid, RowCoverage& row) {
    for_each_span(crossings, clipLeft, clipRight, [&](double a, double b) {
        const size_t first = size_t(std::floor(a));
        const size_t last = size_t(std::ceil(b)); // one past the last column
        // Partly covered columns at both ends; those between are covered whole.
        const auto part = [&](size_t m) {
            row.add_part(m, (std::min(b, double(m + 1)) - std::max(a, double(m))) / kSubSamples);
        };
        part(first);
        if (last - first >= 2) {
            const size_t lo = first + 1, hi = last - 1;
            if (solid.first < solid.last) {
                row.add_whole(lo, std::clamp(solid.first, lo, hi));
                row.add_whole(std::clamp(solid.last, lo, hi), hi);
            } else {
                row.add_whole(lo, hi);
            }
            part(last - 1);
        }
    });
}

// acc op= s for a subpath after the first (each operation its own loop, which vectorises).
void combine(std::span<float> acc, const float* s, uint16_t operation) {
    float* a = acc.data();
    const size_t n = acc.size();
    switch (operation) {
    case 0:
        for (size_t i = 0; i < n; ++i) a[i] = std::clamp(a[i] + s[i] - 2 * a[i] * s[i], 0.0f, 1.0f);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) a[i] = a[i] * (1 - s[i]);
        break;
    case 3:
        for (size_t i = 0; i < n; ++i) a[i] = a[i] * s[i];
        break;
    default:
        for (size_t i = 0; i < n; ++i) a[i] = a[i] + s[i] - a[i] * s[i];
    }
}

// The columns of a row that a subpath can touch; the rest of its row is 0.
ColumnRange columns_of(const VectorScanPath& path, double rowTop, double originX, size_t width) {
    if (path.edges.empty() || path.bottom < rowTop || path.top >= rowTop + 1) return {};
    const double l = std::clamp(std::floor(path.left - originX), 0.0, double(width));
    const double r = std::clamp(std::ceil(path.right - originX), 0.0, double(width));
    return {size_t(l), std::max(size_t(l), size_t(r))};
}

// One subpath's part of one row: the columns it can touch and the crossings of its sample lines.
struct PathRow {
    ColumnRange cols;
    std::vector<Crossing> lines[kSubSamples];
    bool operator==(const PathRow& o) const {
        if (!(cols == o.cols)) return false;
        for (int k = 0; k < kSubSamples; ++k)
            if (!std::equal(lines[k].begin(), lines[k].end(), o.lines[k].begin(), o.lines[k].end(),
                            [](const Crossing& a, const Crossing& b) {
                                return a.x == b.x && a.direction == b.direction;
                            }))
                return false;
        return true;
    }
};

// Finds a subpath's columns and sample-line crossings in the row starting at rowTop.
void find_path_row(const VectorScanPath& path, ActiveEdges& active, double rowTop, double originX,
                   size_t width, PathRow& out) {
    out.cols = columns_of(path, rowTop, originX, width);
    for (int k = 0; k < kSubSamples; ++k) {
        if (out.cols.first == out.cols.last) {
            out.lines[k].clear();
            continue;
        }
        const double y = rowTop + (k + 0.5) / kSubSamples;
        line_crossings(path, active.at(path, y), y, originX, out.lines[k]);
    }
}

// The columns that every sample line of a subpath's row covers whole (most of a shape's inside),
// found where each line has a single span; none (first == last) otherwise.
ColumnRange solid_columns(const PathRow& pathRow) {
    const ColumnRange cols = pathRow.cols, none{cols.last, cols.last};
    size_t lo = cols.first, hi = cols.last;
    for (int k = 0; k < kSubSamples; ++k) {
        int spans = 0;
        for_each_span(pathRow.lines[k], double(cols.first), double(cols.last),
                      [&](double a, double b) {
                          ++spans;
                          lo = std::max(lo, size_t(std::floor(a)) + 1);
                          hi = std::min(hi, size_t(std::ceil(b)) - 1); // b > 0
                      });
        if (spans != 1) return none;
    }
    return lo < hi ? ColumnRange{lo, hi} : none;
}

// Combines one subpath into one row of the accumulated coverage. Where the subpath's coverage is
// 0 every operation but intersect (and a first subpath, over an accumulator that is still 0)
// keeps the accumulator as it is, so only the subpath's own columns are computed. Its solid
// columns are 1 (five whole fifths) without being added up; with leaveSolid, a first subpath
// leaves them unwritten in the accumulator and returns them.
ColumnRange combine_row(const VectorScanPath& path, const PathRow& pathRow, bool first,
                        bool leaveSolid, std::span<float> accRow, RowCoverage& coverage,
                        std::vector<float>& row) {
    const ColumnRange cols = pathRow.cols;
    if (!first && path.operation == 3) {
        std::fill(accRow.begin(), accRow.begin() + cols.first, 0.0f);
        std::fill(accRow.begin() + cols.last, accRow.end(), 0.0f);
    }
    // The first subpath sets the accumulator (a subtracting one leaves it at 0).
    if (cols.first == cols.last || (first && path.operation == 2)) return {};
    const ColumnRange solid = solid_columns(pathRow);
    coverage.reset(cols.first, solid.first);
    coverage.reset(solid.last, cols.last);
    for (int k = 0; k < kSubSamples; ++k)
        add_spans(pathRow.lines[k], double(cols.first), double(cols.last), solid, coverage);
    const auto resolve = [&](float* out, bool leave) {
        coverage.resolve(cols.first, solid.first, out);
        coverage.resolve(solid.last, cols.last, out);
        if (!leave) std::fill(out + solid.first, out + solid.last, float(kSubSamples) * 0.2f);
    };
    if (first) {
        resolve(accRow.data(), leaveSolid);
        return leaveSolid ? solid : ColumnRange{};
    }
    resolve(row.data(), false);
    combine(accRow.subspan(cols.first, cols.last - cols.first), row.data() + cols.first,
            path.operation);
    return {};
}

// [SECTION] Coverage a row at a time

// One row of coverage: width values, those in `solid` not written (they are all 1).
struct CoverageRow {
    const float* values = nullptr;
    ColumnRange solid;
};

// Coverage a row at a time, in order, so that masking needs no full-size buffer beside the
// layer's pixels. Rows are numbered from originY; each row's values depend only on the row.
class CoverageRasterizer {
public:
    CoverageRasterizer(const VectorMask& mask, int32_t originX, int32_t originY, int32_t width);
    // Row y, valid until the next call (no values when the width is 0).
    CoverageRow row(int32_t y);

private:
    int32_t originX_, originY_;
    size_t width_;
    bool invert_;
    std::vector<VectorScanPath> paths_; // flattened subpaths, one per subpath of the mask
    std::vector<ActiveEdges> active_;   // one per path
    RowCoverage coverage_;   // one row of one subpath's coverage as it is added (scratch)
    std::vector<float> row_; // one row of one subpath's coverage (scratch)
    // The last row made: each path's columns and crossings, and the values they gave. A row whose
    // paths cross its sample lines exactly where the last one's did (straight sides) has the same
    // values, which are handed out again instead of computed.
    std::vector<PathRow> rowPaths_, lastPaths_;
    std::vector<float> values_;
    ColumnRange solid_;
    bool haveLast_ = false;
};

CoverageRasterizer::CoverageRasterizer(const VectorMask& mask, int32_t originX, int32_t originY,
                                       int32_t width)
        : originX_(originX), originY_(originY), width_(width > 0 ? size_t(width) : 0),
          invert_(mask.invert), coverage_(width_), row_(width_), values_(width_) {
    paths_.reserve(mask.subpaths.size());
    for (const VectorSubpath& sub : mask.subpaths) paths_.push_back(prepare(sub));
    active_.resize(paths_.size());
    rowPaths_.resize(paths_.size());
    lastPaths_.resize(paths_.size());
}

CoverageRow CoverageRasterizer::row(int32_t y) {
    if (width_ == 0) return {};
    // Absolute row numbers keep the sample lines the same however the rows are asked for.
    const double rowTop = double(originY_) + double(y);
    bool same = haveLast_;
    for (size_t p = 0; p < paths_.size(); ++p) {
        find_path_row(paths_[p], active_[p], rowTop, double(originX_), width_, rowPaths_[p]);
        same = same && rowPaths_[p] == lastPaths_[p];
    }
    if (same) return {values_.data(), solid_};
    // A lone subpath that adds sets its own columns (all but the solid ones): the rest are 0.
    const bool alone = paths_.size() == 1 && !invert_ && paths_[0].operation != 2;
    const ColumnRange cols = alone ? rowPaths_[0].cols : ColumnRange{width_, width_};
    std::fill(values_.begin(), values_.begin() + ptrdiff_t(cols.first), 0.0f);
    std::fill(values_.begin() + ptrdiff_t(cols.last), values_.end(), 0.0f);
    solid_ = {};
    for (size_t p = 0; p < paths_.size(); ++p) {
        const ColumnRange s =
                combine_row(paths_[p], rowPaths_[p], p == 0, alone, values_, coverage_, row_);
        if (alone) solid_ = s;
    }
    if (invert_)
        for (float& a : values_) a = 1.0f - a;
    std::swap(rowPaths_, lastPaths_);
    haveLast_ = true;
    return {values_.data(), solid_};
}

} // namespace

// [SECTION] Vector masks: reading, flattening, coverage, bounds

std::optional<VectorMask> read_vector_mask(std::span<const uint8_t> block, uint32_t canvasWidth,
                                           uint32_t canvasHeight) {
    if (block.size() < 8) return std::nullopt;
    try {
        return read_paths(block, canvasWidth, canvasHeight);
    } catch (const PsdError&) {
        return std::nullopt;
    }
}

std::vector<BezierPoint> flatten_subpath(const VectorSubpath& subpath) {
    std::vector<BezierPoint> out;
    const std::vector<BezierKnot>& knots = subpath.knots;
    if (knots.empty()) return out;
    const size_t segments = subpath.closed ? knots.size() : knots.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const BezierKnot& from = knots[i];
        const BezierKnot& to = knots[(i + 1) % knots.size()];
        const BezierPoint &p0 = from.anchor, &p1 = from.leaving, &p2 = to.preceding,
                          &p3 = to.anchor;
        if (p1 == p0 && p2 == p3) {
            out.push_back(p0);
            continue;
        }
        const int n = curve_steps(p0, p1, p2, p3);
        for (int j = 0; j < n; ++j) out.push_back(cubic(p0, p1, p2, p3, double(j) / n));
    }
    if (!subpath.closed) out.push_back(knots.back().anchor);
    return out;
}

std::vector<float> rasterize_vector_mask(const VectorMask& mask, int32_t originX, int32_t originY,
                                         int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return {};
    std::vector<float> acc(size_t(width) * size_t(height));
    CoverageRasterizer raster(mask, originX, originY, width);
    for (int32_t y = 0; y < height; ++y) {
        const CoverageRow row = raster.row(y);
        float* out = acc.data() + ptrdiff_t(y) * width;
        std::copy_n(row.values, width, out);
        std::fill(out + row.solid.first, out + row.solid.last, 1.0f);
    }
    return acc;
}

PsdRect vector_mask_bounds(const VectorMask& mask, uint32_t canvasWidth, uint32_t canvasHeight) {
    const double cw = std::min<double>(canvasWidth, INT32_MAX);
    const double ch = std::min<double>(canvasHeight, INT32_MAX);
    if (mask.invert) return {0, 0, int32_t(cw), int32_t(ch)};

    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const VectorSubpath& sub : mask.subpaths) {
        for (const BezierKnot& k : sub.knots) {
            for (const BezierPoint* p : {&k.preceding, &k.anchor, &k.leaving}) {
                if (!any) {
                    minX = maxX = p->x;
                    minY = maxY = p->y;
                    any = true;
                }
                minX = std::min(minX, p->x);
                maxX = std::max(maxX, p->x);
                minY = std::min(minY, p->y);
                maxY = std::max(maxY, p->y);
            }
        }
    }
    if (!any) return {};
    PsdRect rect;
    rect.left = int32_t(std::clamp(std::floor(minX), 0.0, cw));
    rect.top = int32_t(std::clamp(std::floor(minY), 0.0, ch));
    rect.right = int32_t(std::clamp(std::ceil(maxX), 0.0, cw));
    rect.bottom = int32_t(std::clamp(std::ceil(maxY), 0.0, ch));
    return rect;
}

// [SECTION] Layers: the mask read into a record and applied in bands

void read_vector_mask_block(std::span<const uint8_t> block, PsdLayerRecord& record,
                            uint32_t canvasWidth, uint32_t canvasHeight) {
    record.vectorMask = read_vector_mask(block, canvasWidth, canvasHeight);
}

namespace {

// Alpha times coverage over n pixels (see scale_alpha: most of a shape's inside is covered
// fully, most of its outside not at all).
void multiply_alpha(uint8_t* rgba, const float* coverage, size_t n) {
    scale_alpha(rgba, coverage, n, 1.0f, [](uint32_t a, float c) {
        return uint32_t(std::clamp(float(a) * c + 0.5f, 0.0f, 255.0f));
    });
}

} // namespace

struct VectorMaskBands::State {
    State(const VectorMask& mask, int32_t left, int32_t top, int32_t width)
            : raster(mask, left, top, width), width(size_t(width)) {}
    CoverageRasterizer raster;
    size_t width;
};

VectorMaskBands::VectorMaskBands(const PsdLayerRecord& record) {
    const int32_t w = record.width(), h = record.height();
    if (record.vectorMask && w > 0 && h > 0)
        state_ = std::make_unique<State>(*record.vectorMask, record.left, record.top, w);
}

VectorMaskBands::~VectorMaskBands() = default;

void VectorMaskBands::apply(uint8_t* rgba, int32_t first, int32_t count) {
    if (!state_) return;
    for (int32_t r = 0; r < count; ++r) {
        const CoverageRow row = state_->raster.row(first + r);
        uint8_t* px = rgba + size_t(r) * state_->width * 4;
        // Alpha is kept as it is where the coverage is 1.
        multiply_alpha(px, row.values, row.solid.first);
        multiply_alpha(px + 4 * row.solid.last, row.values + row.solid.last,
                       state_->width - row.solid.last);
    }
}

void apply_vector_mask(PsdLayerRecord& record) {
    if (!record.vectorMask || record.pixels.empty()) return;
    const int32_t w = record.width(), h = record.height();
    if (w <= 0 || h <= 0 || record.pixels.size() != size_t(w) * size_t(h) * 4) return;
    VectorMaskBands(record).apply(record.pixels.data(), 0, h);
}

} // namespace tc::psd
