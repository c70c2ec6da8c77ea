// icons.cpp — the 52 interface icons as draw-list shapes. Each icon is designed on a unit square
// centred on the origin (coordinates -0.5..0.5, y down) and scaled to the requested size.
#include "ui/icons.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// A pen over one icon's square: unit coordinates in, screen coordinates out.
struct Pen {
    ImDrawList* dl;
    // c is the icon's centre on screen and s is the side of its unit square in pixels.
    ImVec2 c;
    float s;
    ImU32 col;
    float th; // line thickness in pixels

    // Unit to screen: with c at (100, 50) and s of 20, the point (0.5, -0.5) maps to (110, 40).
    ImVec2 p(float x, float y) const { return ImVec2(c.x + x * s, c.y + y * s); }
    void line(float x0, float y0, float x1, float y1) const {
        dl->AddLine(p(x0, y0), p(x1, y1), col, th);
    }
    void rect(float x0, float y0, float x1, float y1, float r = 0.0f) const {
        // The corner rounding r is given in unit coordinates too and scales by s like every other
        // length.
        dl->AddRect(p(x0, y0), p(x1, y1), col, r * s, 0, th);
    }
    void fill_rect(float x0, float y0, float x1, float y1, float r = 0.0f) const {
        dl->AddRectFilled(p(x0, y0), p(x1, y1), col, r * s);
    }
    void circle(float x, float y, float r) const { dl->AddCircle(p(x, y), r * s, col, 0, th); }
    void fill_circle(float x, float y, float r) const { dl->AddCircleFilled(p(x, y), r * s, col); }
    void tri(float x0, float y0, float x1, float y1, float x2, float y2) const {
        dl->AddTriangleFilled(p(x0, y0), p(x1, y1), p(x2, y2), col);
    }
    // Open polyline through n points given as x, y pairs.
    void poly(std::initializer_list<float> xy, bool closed = false) const {
        // At most 16 points are taken; any further pairs are ignored.
        ImVec2 pts[16];
        int n = 0;
        for (auto it = xy.begin(); it != xy.end() && n < 16; it += 2) pts[n++] = p(*it, *(it + 1));
        dl->AddPolyline(pts, n, col, closed ? ImDrawFlags_Closed : ImDrawFlags_None, th);
    }
    // Arc of radius r about (x, y) from angle a0 to a1 (radians, clockwise on screen).
    void arc(float x, float y, float r, float a0, float a1) const {
        // The radius scales by s, and the path is stroked at once, so each arc is its own open
        // stroke.
        dl->PathArcTo(p(x, y), r * s, a0, a1, 0);
        dl->PathStroke(col, ImDrawFlags_None, th);
    }
    // Arrow head (filled) at (x, y) pointing along angle a.
    void head(float x, float y, float a, float len = 0.16f) const {
        // The base sits len behind the tip along the direction, and the back corners lie 0.6·len
        // to either side: a tip at (0, 0.22) with angle π/2 and len 0.16 gives the triangle (0,
        // 0.22), (-0.096, 0.06), (0.096, 0.06).
        const float bx = x - std::cos(a) * len, by = y - std::sin(a) * len;
        const float nx = -std::sin(a) * len * 0.6f, ny = std::cos(a) * len * 0.6f;
        tri(x, y, bx + nx, by + ny, bx - nx, by - ny);
    }
};

// [SECTION] File and edit icons

void new_title(const Pen& g) {
    g.poly({-0.3f, -0.42f, 0.1f, -0.42f, 0.3f, -0.22f, 0.3f, 0.42f, -0.3f, 0.42f}, true);
    g.poly({0.1f, -0.42f, 0.1f, -0.22f, 0.3f, -0.22f});
    g.line(-0.12f, 0.12f, 0.12f, 0.12f);
    g.line(0.0f, 0.0f, 0.0f, 0.24f);
}
void open_folder(const Pen& g) {
    g.poly({-0.42f, 0.34f, -0.42f, -0.3f, -0.14f, -0.3f, -0.04f, -0.18f, 0.34f, -0.18f, 0.34f,
            -0.04f});
    g.poly({-0.42f, 0.34f, -0.26f, -0.04f, 0.46f, -0.04f, 0.3f, 0.34f}, true);
}
void save(const Pen& g) {
    g.poly({-0.38f, -0.38f, 0.24f, -0.38f, 0.38f, -0.24f, 0.38f, 0.38f, -0.38f, 0.38f}, true);
    g.rect(-0.2f, -0.38f, 0.14f, -0.14f);
    g.rect(-0.22f, 0.06f, 0.22f, 0.38f);
}
void save_library(const Pen& g) {
    // A tray open at the top, a downward arrow into it, and a bar just below the arrow's tip.
    g.poly({-0.4f, 0.06f, -0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.06f});
    g.line(0.0f, -0.42f, 0.0f, 0.12f);
    g.head(0.0f, 0.22f, kPi / 2);
    g.line(-0.2f, 0.28f, 0.2f, 0.28f);
}
void undo_redo(const Pen& g, bool redo) {
    // m mirrors the sideways positions for redo. The arc runs over the top of a circle centred at
    // y 0.06 and ends at x -0.3 for undo and 0.3 for redo, where a short stem leads into a
    // downward head.
    const float m = redo ? -1.0f : 1.0f;
    g.arc(0.0f, 0.06f, 0.3f, redo ? kPi * 1.05f : -kPi * 0.05f, redo ? kPi * 2.0f : -kPi);
    // Head at the arc's start point on the left (undo) or right (redo), pointing down-outward.
    g.head(-0.3f * m, 0.24f, kPi / 2);
    g.line(-0.3f * m, 0.06f, -0.3f * m, 0.12f);
}
void text_t(const Pen& g) {
    g.fill_rect(-0.34f, -0.38f, 0.34f, -0.26f);
    g.fill_rect(-0.06f, -0.3f, 0.06f, 0.38f);
}
void picture(const Pen& g) {
    g.rect(-0.42f, -0.32f, 0.42f, 0.32f, 0.04f);
    g.poly({-0.34f, 0.24f, -0.1f, -0.02f, 0.06f, 0.14f, 0.16f, 0.04f, 0.34f, 0.24f});
    g.fill_circle(0.18f, -0.14f, 0.07f);
}
void photoshop(const Pen& g) {
    g.rect(-0.26f, -0.42f, 0.42f, 0.2f, 0.04f);
    g.rect(-0.42f, -0.2f, 0.26f, 0.42f, 0.04f);
    g.line(-0.28f, 0.28f, -0.28f, 0.0f);
    g.poly({-0.28f, 0.0f, -0.12f, 0.0f, -0.06f, 0.07f, -0.12f, 0.14f, -0.28f, 0.14f});
}

// [SECTION] Transport icons

void play(const Pen& g) { g.tri(-0.26f, -0.36f, 0.36f, 0.0f, -0.26f, 0.36f); }
void pause(const Pen& g) {
    g.fill_rect(-0.3f, -0.34f, -0.08f, 0.34f);
    g.fill_rect(0.08f, -0.34f, 0.3f, 0.34f);
}
void loop(const Pen& g) {
    // Two arcs of radius 0.32 over the top and the bottom leave gaps at the sides; one head points
    // down on the right, the other up on the left.
    g.arc(0.0f, 0.0f, 0.32f, -kPi * 0.9f, -kPi * 0.1f);
    g.arc(0.0f, 0.0f, 0.32f, kPi * 0.1f, kPi * 0.9f);
    g.head(0.31f, -0.1f, kPi * 0.55f, 0.18f);
    g.head(-0.31f, 0.1f, -kPi * 0.45f, 0.18f);
}
void play_out(const Pen& g) {
    g.tri(-0.36f, -0.34f, 0.16f, 0.0f, -0.36f, 0.34f);
    g.fill_rect(0.22f, -0.34f, 0.36f, 0.34f);
}
void to_start(const Pen& g) {
    g.fill_rect(-0.36f, -0.34f, -0.22f, 0.34f);
    g.tri(0.34f, -0.34f, -0.16f, 0.0f, 0.34f, 0.34f);
}

// [SECTION] Layer row icons

void eye(const Pen& g, bool open) {
    if (open) {
        // Open: arcs of radius 0.58 centred 0.36 below and 0.36 above the middle form the upper
        // and lower lids, which meet near x ±0.49, with a filled dot between them.
        g.arc(0.0f, 0.36f, 0.58f, -kPi * 0.82f, -kPi * 0.18f);
        g.arc(0.0f, -0.36f, 0.58f, kPi * 0.18f, kPi * 0.82f);
        g.fill_circle(0.0f, 0.0f, 0.12f);
    } else {
        // Closed: only the lower lid, which bottoms out at y 0.22, with three short strokes
        // hanging below it.
        g.arc(0.0f, -0.36f, 0.58f, kPi * 0.18f, kPi * 0.82f);
        g.line(-0.2f, 0.18f, -0.26f, 0.32f);
        g.line(0.0f, 0.22f, 0.0f, 0.36f);
        g.line(0.2f, 0.18f, 0.26f, 0.32f);
    }
}
void lock(const Pen& g, bool closed) {
    g.fill_rect(-0.3f, -0.04f, 0.3f, 0.4f, 0.05f);
    if (closed) {
        // Closed shackle: the upper half of a circle of radius 0.18, with legs that reach the
        // body's top at y -0.04.
        g.arc(0.0f, -0.16f, 0.18f, kPi, 2 * kPi);
        g.line(-0.18f, -0.16f, -0.18f, -0.04f);
        g.line(0.18f, -0.16f, 0.18f, -0.04f);
    } else {
        // Open shackle: shifted right to centre x 0.24; only the left leg at x 0.06 reaches the
        // body, while the right one stops at y -0.1.
        g.arc(0.24f, -0.2f, 0.18f, kPi, 2 * kPi);
        g.line(0.06f, -0.2f, 0.06f, -0.04f);
        g.line(0.42f, -0.2f, 0.42f, -0.1f);
    }
}
void trash(const Pen& g) {
    g.line(-0.36f, -0.26f, 0.36f, -0.26f);
    g.poly({-0.12f, -0.26f, -0.12f, -0.38f, 0.12f, -0.38f, 0.12f, -0.26f});
    // A lid line and a handle, then a can that narrows from 0.52 wide at the top to 0.44 at the
    // bottom, with two ribs.
    g.poly({-0.26f, -0.26f, -0.22f, 0.4f, 0.22f, 0.4f, 0.26f, -0.26f});
    g.line(-0.07f, -0.12f, -0.07f, 0.26f);
    g.line(0.07f, -0.12f, 0.07f, 0.26f);
}
void duplicate(const Pen& g) {
    g.rect(-0.38f, -0.38f, 0.14f, 0.14f, 0.04f);
    g.rect(-0.14f, -0.14f, 0.38f, 0.38f, 0.04f);
}
void chevron(const Pen& g, bool up, float y = 0.0f) {
    // d flips the vertical offsets: for up, the middle point sits 0.14 above y and the ends 0.14
    // below, so the apex points up.
    const float d = up ? -1.0f : 1.0f;
    g.poly({-0.3f, y - 0.14f * d, 0.0f, y + 0.14f * d, 0.3f, y - 0.14f * d});
}
void arrow_bar(const Pen& g, bool up) {
    const float d = up ? -1.0f : 1.0f;
    // For up (d -1), the shaft runs from y 0.34 to -0.1, and the head's tip sits at -0.36 with its
    // base at -0.14.
    g.line(0.0f, 0.34f * d * -1, 0.0f, 0.1f * d);
    g.head(0.0f, 0.36f * d, up ? -kPi / 2 : kPi / 2, 0.22f);
}
void to_front_back(const Pen& g, bool front) {
    // The edge bar sits at the top for front and at the bottom for back, with an arrow from the
    // middle pointing at it.
    g.line(-0.36f, front ? -0.38f : 0.38f, 0.36f, front ? -0.38f : 0.38f);
    const float d = front ? -1.0f : 1.0f;
    g.line(0.0f, 0.36f * -d, 0.0f, 0.0f);
    g.head(0.0f, 0.24f * d, front ? -kPi / 2 : kPi / 2, 0.22f);
}
void plus_minus(const Pen& g, bool plus) {
    g.line(-0.32f, 0.0f, 0.32f, 0.0f);
    // Minus is the horizontal stroke alone; plus adds the vertical one.
    if (plus) g.line(0.0f, -0.32f, 0.0f, 0.32f);
}

// [SECTION] View icons

void fit(const Pen& g) {
    // Four corner brackets, whose arms run from the corner at ±0.4 inward to ±0.2.
    const float a = 0.4f, b = 0.2f;
    g.poly({-a, -b, -a, -a, -b, -a});
    g.poly({b, -a, a, -a, a, -b});
    g.poly({a, b, a, a, b, a});
    g.poly({-b, a, -a, a, -a, b});
}
void grid(const Pen& g) {
    g.rect(-0.38f, -0.38f, 0.38f, 0.38f);
    // ±0.127 splits the 0.76-wide square into three equal rows and columns: -0.38 + 0.76/3 ≈
    // -0.127.
    for (float t : {-0.127f, 0.127f}) {
        g.line(t, -0.38f, t, 0.38f);
        g.line(-0.38f, t, 0.38f, t);
    }
}
void safe_areas(const Pen& g) {
    g.rect(-0.42f, -0.32f, 0.42f, 0.32f);
    g.rect(-0.26f, -0.18f, 0.26f, 0.18f);
}
void magnet(const Pen& g) {
    // A U of radius 0.26 across the lower half, legs rising to y -0.36, and filled caps over their
    // ends.
    g.arc(0.0f, 0.02f, 0.26f, 0.0f, kPi);
    g.line(-0.26f, 0.02f, -0.26f, -0.36f);
    g.line(0.26f, 0.02f, 0.26f, -0.36f);
    g.fill_rect(-0.36f, -0.38f, -0.16f, -0.24f);
    g.fill_rect(0.16f, -0.38f, 0.36f, -0.24f);
}
void search(const Pen& g) {
    g.circle(-0.08f, -0.08f, 0.24f);
    g.line(0.1f, 0.1f, 0.36f, 0.36f);
}

// [SECTION] Alignment glyphs

// Left, centre, right: an edge or axis line and two bars of different lengths against it.
void align_h(const Pen& g, int where) {
    const float x = where == 0 ? -0.38f : where == 1 ? 0.0f : 0.38f;
    g.line(x, -0.4f, x, 0.4f);
    const float lens[2] = {0.56f, 0.36f};
    const float ys[2] = {-0.2f, 0.16f};
    for (int i = 0; i < 2; ++i) {
        const float l = lens[i];
        // Bars start 0.08 right of a left edge, end 0.08 left of a right edge, or centre on the
        // axis: aligned left, the 0.56 bar spans -0.30..0.26; aligned right, it spans -0.26..0.30.
        const float x0 = where == 0 ? x + 0.08f : where == 1 ? -l / 2 : x - 0.08f - l;
        g.fill_rect(x0, ys[i] - 0.08f, x0 + l, ys[i] + 0.08f);
    }
}
void align_v(const Pen& g, int where) {
    const float y = where == 0 ? -0.38f : where == 1 ? 0.0f : 0.38f;
    g.line(-0.4f, y, 0.4f, y);
    const float lens[2] = {0.56f, 0.36f};
    const float xs[2] = {-0.2f, 0.16f};
    for (int i = 0; i < 2; ++i) {
        const float l = lens[i];
        // The same rule turned on its side: bars hang below a top edge, stand above a bottom edge,
        // or centre on the middle line.
        const float y0 = where == 0 ? y + 0.08f : where == 1 ? -l / 2 : y - 0.08f - l;
        g.fill_rect(xs[i] - 0.08f, y0, xs[i] + 0.08f, y0 + l);
    }
}
void distribute(const Pen& g, bool horizontal) {
    for (float t : {-0.38f, 0.38f}) {
        if (horizontal)
            g.line(t, -0.4f, t, 0.4f);
        else
            g.line(-0.4f, t, 0.4f, t);
    }
    if (horizontal)
        g.fill_rect(-0.1f, -0.24f, 0.1f, 0.24f);
    else
        g.fill_rect(-0.24f, -0.1f, 0.24f, 0.1f);
}

// [SECTION] Inspector and animation icons

void link(const Pen& g) {
    // Two pill shapes that overlap by 0.08 in the middle; a rounding of 0.14 equals half their
    // height.
    g.rect(-0.42f, -0.14f, 0.04f, 0.14f, 0.14f);
    g.rect(-0.04f, -0.14f, 0.42f, 0.14f, 0.14f);
}
void reset_rotation(const Pen& g) {
    // An arc from the top (-π/2) round to 1.1π, with its head at the top pointing right and a dot
    // at the pivot.
    g.arc(0.0f, 0.0f, 0.32f, -kPi * 0.5f, kPi * 1.1f);
    g.head(0.02f, -0.32f, 0.0f, 0.18f);
    g.fill_circle(0.0f, 0.0f, 0.06f);
}
void stagger(const Pen& g) {
    // Three bars stepping down and to the right, each offset 0.22 across and 0.24 down from the
    // one before.
    g.fill_rect(-0.42f, -0.32f, -0.02f, -0.16f);
    g.fill_rect(-0.2f, -0.08f, 0.2f, 0.08f);
    g.fill_rect(0.02f, 0.16f, 0.42f, 0.32f);
}
void stopwatch(const Pen& g) {
    // A circle centred at y 0.06 with two hands from its centre, a knob on top and a short stroke
    // at the upper right.
    g.circle(0.0f, 0.06f, 0.32f);
    g.line(0.0f, 0.06f, 0.0f, -0.12f);
    g.line(0.0f, 0.06f, 0.13f, 0.13f);
    g.fill_rect(-0.1f, -0.44f, 0.1f, -0.34f);
    g.line(0.24f, -0.22f, 0.32f, -0.3f);
}
void diamond(const Pen& g, float x = 0.0f, float r = 0.32f) {
    // A filled square turned 45 degrees, with points r above, right of, below and left of (x, 0).
    g.dl->AddQuadFilled(g.p(x, -r), g.p(x + r, 0.0f), g.p(x, r), g.p(x - r, 0.0f), g.col);
}
void key_step(const Pen& g, bool next) {
    const float d = next ? 1.0f : -1.0f;
    // A diamond on one side and a triangle on the other pointing away from it: for next, the
    // diamond is at x 0.12 and the triangle's tip at -0.42.
    diamond(g, 0.12f * d, 0.22f);
    g.tri(-0.16f * d, -0.2f, -0.42f * d, 0.0f, -0.16f * d, 0.2f);
}
void key_snap(const Pen& g) {
    diamond(g, 0.0f, 0.22f);
    // A diamond above a ruler: a base line at y 0.34 with ticks at -0.4, 0 and 0.4.
    g.line(-0.4f, 0.34f, 0.4f, 0.34f);
    for (float t : {-0.4f, 0.0f, 0.4f}) g.line(t, 0.24f, t, 0.4f);
}

} // namespace

void draw_icon(ImDrawList* list, ImVec2 centre, float size, int index, ImU32 colour) {
    // A null list, an index outside 0..kIconCount-1, or a size that is not positive (NaN included)
    // draws nothing.
    if (!list || index < 0 || index >= kIconCount || !(size > 0.0f)) return;
    // The line width is 9% of the size with a floor of 1 pixel: a size of 16 gives 1.44, and 8
    // gives 1.
    const Pen g{list, centre, size, colour, std::max(1.0f, size * 0.09f)};
    switch (index) {
    case ICON_NEW: new_title(g); break;
    case ICON_OPEN: open_folder(g); break;
    case ICON_SAVE: save(g); break;
    case ICON_SAVE_LIBRARY: save_library(g); break;
    case ICON_UNDO: undo_redo(g, false); break;
    case ICON_REDO: undo_redo(g, true); break;
    case ICON_TEXT: text_t(g); break;
    case ICON_BOX: g.rect(-0.38f, -0.3f, 0.38f, 0.3f); break;
    case ICON_CIRCLE: g.circle(0.0f, 0.0f, 0.36f); break;
    case ICON_PICTURE: picture(g); break;
    case ICON_PHOTOSHOP: photoshop(g); break;
    case ICON_PLAY: play(g); break;
    case ICON_PAUSE: pause(g); break;
    case ICON_STOP: g.fill_rect(-0.3f, -0.3f, 0.3f, 0.3f); break;
    case ICON_LOOP: loop(g); break;
    case ICON_PLAY_OUT: play_out(g); break;
    case ICON_EYE: eye(g, true); break;
    case ICON_EYE_CLOSED: eye(g, false); break;
    case ICON_LOCK: lock(g, true); break;
    case ICON_UNLOCK: lock(g, false); break;
    case ICON_DELETE: trash(g); break;
    case ICON_DUPLICATE: duplicate(g); break;
    case ICON_UP: chevron(g, true); break;
    case ICON_DOWN: chevron(g, false); break;
    case ICON_PLUS: plus_minus(g, true); break;
    case ICON_MINUS: plus_minus(g, false); break;
    case ICON_FIT: fit(g); break;
    case ICON_GRID: grid(g); break;
    case ICON_SAFE_AREAS: safe_areas(g); break;
    case ICON_SNAP: magnet(g); break;
    case ICON_SEARCH: search(g); break;
    case ICON_ALIGN_LEFT: align_h(g, 0); break;
    case ICON_ALIGN_CENTRE: align_h(g, 1); break;
    case ICON_ALIGN_RIGHT: align_h(g, 2); break;
    case ICON_ALIGN_TOP: align_v(g, 0); break;
    case ICON_ALIGN_MIDDLE: align_v(g, 1); break;
    case ICON_ALIGN_BOTTOM: align_v(g, 2); break;
    case ICON_DISTRIBUTE_H: distribute(g, true); break;
    case ICON_DISTRIBUTE_V: distribute(g, false); break;
    case ICON_UP_ALT: arrow_bar(g, true); break;
    case ICON_DOWN_ALT: arrow_bar(g, false); break;
    case ICON_TO_FRONT: to_front_back(g, true); break;
    case ICON_TO_BACK: to_front_back(g, false); break;
    case ICON_LINK: link(g); break;
    case ICON_RESET_ROTATION: reset_rotation(g); break;
    case ICON_STAGGER: stagger(g); break;
    case ICON_STOPWATCH: stopwatch(g); break;
    case ICON_KEYFRAME: diamond(g); break;
    case ICON_PREV_KEY: key_step(g, false); break;
    case ICON_NEXT_KEY: key_step(g, true); break;
    case ICON_TO_START: to_start(g); break;
    case ICON_KEY_SNAP: key_snap(g); break;
    // An index in range that has no case of its own draws nothing.
    default: break;
    }
}
