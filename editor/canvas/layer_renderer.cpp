// layer_renderer.cpp — layers as triangles in a draw list, effects by re-emitted geometry.
//
// [SECTION] Colours and vertex editing
// [SECTION] Bodies by kind
// [SECTION] Text
// [SECTION] One layer: shadow, reflection, soft edges, transform
// [SECTION] All layers, export list, geometry helpers
#include "canvas/layer_renderer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "canvas/layer_cache.h"
#include "ui/font_cache.h"
#include "canvas/shaped_text.h"
#include "gl/texture_cache.h"
#include "utf.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;

// [SECTION] Colours and vertex editing

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
ImU32 channel(float v) { return static_cast<ImU32>(clamp01(v) * 255.0f + 0.5f); }
ImU32 pack(float r, float g, float b, float a) {
    return IM_COL32(channel(r), channel(g), channel(b), channel(a));
}
// The colour with its alpha multiplied by opacity (clamped).
ImU32 pack_times(const Rgba& c, float opacity) { return pack(c.r, c.g, c.b, c.a * opacity); }
float vertex_alpha(ImU32 col) { return static_cast<float>(col >> IM_COL32_A_SHIFT) / 255.0f; }
ImU32 with_alpha(ImU32 col, float a) {
    return (col & ~IM_COL32_A_MASK) | (channel(a) << IM_COL32_A_SHIFT);
}

int vertex_count(const ImDrawList* dl) { return dl->VtxBuffer.Size; }

// Screen geometry of one layer's unanimated box.
struct Box {
    float left, top, right, bottom;
    float cx, cy;
    float W, H;   // at least 1
    float radius; // corner radius used for drawing
    float zoom;
    float growth = 1.0f; // how much larger than W x H the animation draws it, at least 1
};

Box screen_box(const ObjectRecord& rec, const RenderView& v) {
    Box b{};
    b.left = v.origin_x + rec.x * v.zoom;
    b.right = v.origin_x + (rec.x + rec.w) * v.zoom;
    b.top = v.origin_y + rec.y * v.zoom;
    b.bottom = v.origin_y + (rec.y + rec.h) * v.zoom;
    b.cx = (b.left + b.right) * 0.5f;
    b.cy = (b.top + b.bottom) * 0.5f;
    b.W = std::max(b.right - b.left, 1.0f);
    b.H = std::max(b.bottom - b.top, 1.0f);
    b.radius = std::min(std::min(b.right - b.left, b.bottom - b.top) * 0.5f,
                        rec.cornerRadius * v.zoom);
    b.radius = std::max(b.radius, 0.0f);
    b.zoom = v.zoom;
    return b;
}

// [SECTION] Bodies by kind

bool fill_visible(const ObjectRecord& rec) {
    return rec.fill.a > 0.0f || (rec.fillGradient.enabled && rec.fillGradient.to.a > 0.0f);
}

// Draws the fill through draw(colour) and applies the fill gradient to what it added.
template <typename DrawFn>
void draw_fill(ImDrawList* dl, const ObjectRecord& rec, const Box& b, float p, DrawFn draw) {
    if (!fill_visible(rec)) return;
    const bool gradient = rec.fillGradient.enabled != 0;
    const int first = vertex_count(dl);
    draw(pack(rec.fill.r, rec.fill.g, rec.fill.b, p * (gradient ? 1.0f : rec.fill.a)));
    if (gradient)
        apply_gradient(dl, first, ImVec2(b.left, b.top), ImVec2(b.right, b.bottom), rec.fill,
                       rec.fillGradient, p);
}

void draw_box_body(ImDrawList* dl, const ObjectRecord& rec, const Box& b, float p) {
    draw_fill(dl, rec, b, p, [&](ImU32 col) {
        dl->AddRectFilled(ImVec2(b.left, b.top), ImVec2(b.right, b.bottom), col, b.radius);
    });
    if (rec.strokeWidth > 0.0f && rec.stroke.a > 0.0f) {
        const float s = rec.strokeWidth * b.zoom; // the border lies inside the box
        dl->AddRect(ImVec2(b.left + s * 0.5f, b.top + s * 0.5f),
                    ImVec2(b.right - s * 0.5f, b.bottom - s * 0.5f), pack_times(rec.stroke, p),
                    std::max(b.radius - s * 0.5f, 0.0f), 0, s);
    }
}

void draw_ellipse_body(ImDrawList* dl, const ObjectRecord& rec, const Box& b, float p) {
    const float rx = (b.right - b.left) * 0.5f, ry = (b.bottom - b.top) * 0.5f;
    const int segments = ellipse_segments(rx, ry);
    draw_fill(dl, rec, b, p, [&](ImU32 col) {
        dl->AddEllipseFilled(ImVec2(b.cx, b.cy), ImVec2(rx, ry), col, 0.0f, segments);
    });
    if (rec.strokeWidth > 0.0f && rec.stroke.a > 0.0f) {
        const float s = rec.strokeWidth * b.zoom;
        dl->AddEllipse(ImVec2(b.cx, b.cy),
                       ImVec2(std::max(rx - s * 0.5f, 0.0f), std::max(ry - s * 0.5f, 0.0f)),
                       pack_times(rec.stroke, p), 0.0f, segments, s);
    }
}

void draw_picture_body(LayerRenderer& r, ImDrawList* dl, const TitleDocument* doc,
                       const ObjectRecord& rec, const Box& b, float p) {
    ImTextureID tex = r.textures ? texture_for_asset(*r.textures, doc, rec.asset, b.W * b.growth,
                                                     b.H * b.growth, r.exact_textures)
                                 : ImTextureID_Invalid;
    if (tex == ImTextureID_Invalid) {
        dl->AddRectFilled(ImVec2(b.left, b.top), ImVec2(b.right, b.bottom),
                          IM_COL32(255, 0, 255, 120));
        return;
    }
    dl->AddImage(ImTextureRef(tex), ImVec2(b.left, b.top), ImVec2(b.right, b.bottom), ImVec2(0, 0),
                 ImVec2(1, 1), pack(1, 1, 1, clamp01(p)));
}

// [SECTION] Text

// A text layer laid out in title pixels, ready to draw at any pass offset.
struct TextLayout {
    ImFont* face = nullptr;
    std::string_view text;
    ShapedRoute route;                      // shaped: drawn from `shaped`, else by the toolkit
    const hv::ShapedText* shaped = nullptr; // laid out at layoutSize (valid for this frame)
    float layoutSize = 0.0f;
    std::vector<TextLine> lines;
    std::vector<ImVec2> origins; // title pixels, top-left of each line
    float drawnSize = 0.0f;      // screen pixels
    float rasterSize = 0.0f;     // size the atlas bakes: drawnSize, at most kMaxRasterSize
    size_t shown = SIZE_MAX;     // code points drawn, counted across lines
};

// The sizes the atlas is asked for, in pixels. One glyph must fit the atlas texture and a size
// must round to at least one pixel (the toolkit aborts otherwise), and every size baked stays
// there until it is discarded. Text outside this range is laid out and drawn at the nearest
// size inside it and its widths and glyph quads scaled to the real size.
constexpr float kMinRasterSize = 1.0f;
constexpr float kMaxRasterSize = 512.0f;

float raster_size_for(float size) { return std::clamp(size, kMinRasterSize, kMaxRasterSize); }

float block_height(size_t n, float spacing, float size) {
    return static_cast<float>(n - 1) * spacing * size + size;
}

float widest_line(const std::vector<TextLine>& lines) {
    float w = 0.0f;
    for (const TextLine& l : lines) w = std::max(w, l.width);
    return w;
}

std::string_view layer_text(const LayerRenderer& r, const ObjectRecord& rec, const RenderView& v) {
    if (v.on_canvas && r.test_texts) {
        auto it = r.test_texts->find(rec.id);
        if (it != r.test_texts->end()) return it->second;
    }
    return std::string_view(rec.text, strnlen(rec.text, sizeof(rec.text)));
}

// What a text layer's lines are made from: the toolkit's face, or the shaped route.
struct TextSource {
    ImFont* face = nullptr;
    std::string_view text;
    ShapedRoute route;
};

// Lines of text at size s (finite, above 0), measured at raster_size_for(s): widths scale with
// the size, and wrapping at box_width / k at the measuring size is wrapping at box_width at s.
// A shaped text's layout (at the measuring size) goes to shaped.
std::vector<TextLine> lines_at_size(const TextSource& src, float s, bool wrap, float box_width,
                                    const hv::ShapedText** shaped = nullptr) {
    const float measured = raster_size_for(s);
    const float k = s / measured;
    std::vector<TextLine> lines;
    if (src.route.shaped()) {
        const hv::ShapedText& t = shaped_layout(src.route, src.text, measured, wrap, box_width / k);
        if (shaped) *shaped = &t;
        lines = shaped_text_lines(t);
    } else {
        lines = layout_text_lines(src.text, src.face, measured, wrap, box_width / k);
    }
    if (k != 1.0f)
        for (TextLine& l : lines) l.width *= k;
    return lines;
}

bool usable_size(float s) { return s > 0.0f && std::isfinite(s); }

// The layout of rec's text: its size after autofit, its lines and its block height.
struct FittedText {
    float size = 0.0f;
    std::vector<TextLine> lines;
    float height = 0.0f;
    const hv::ShapedText* shaped = nullptr; // the shaped layout of lines, at raster_size_for(size)
};

// False when nothing can be drawn: no face, an empty text, or a size (from the file or after
// autofit) that is not a finite number above 0.
bool fit_text(const TextSource& src, const ObjectRecord& rec, FittedText& out) {
    float s = rec.fontSize;
    if (!src.face || src.text.empty() || !usable_size(s)) return false;
    const bool wrap = rec.wrap != 0;
    out.lines = lines_at_size(src, s, wrap, rec.w, &out.shaped);
    float U = block_height(out.lines.size(), rec.lineSpacing, s);
    const float widest = widest_line(out.lines);
    if (rec.autofit && widest > 0.0f && (widest > rec.w || U > rec.h)) { // autofit only shrinks
        s *= std::max(std::min(rec.h / std::max(U, 0.001f), rec.w / std::max(widest, 0.001f)),
                      0.01f);
        if (!usable_size(s)) return false; // a box of no size, or not a number
        out.lines = lines_at_size(src, s, wrap, rec.w, &out.shaped);
        U = block_height(out.lines.size(), rec.lineSpacing, s);
    }
    out.size = s;
    out.height = U;
    return true;
}

ImFont* text_face(LayerRenderer& r, const ObjectRecord& rec) {
    return r.fonts ? face_for_font(*r.fonts,
                                   std::string_view(rec.font, strnlen(rec.font, sizeof(rec.font))))
                   : nullptr;
}

TextSource text_source(LayerRenderer& r, const ObjectRecord& rec, std::string_view text) {
    TextSource src{text_face(r, rec), text, {}};
    if (r.fonts && src.face)
        src.route = shaped_route(*r.fonts,
                                 std::string_view(rec.font, strnlen(rec.font, sizeof rec.font)),
                                 text, src.face);
    return src;
}

bool layout_text(LayerRenderer& r, const ObjectRecord& rec, const RenderView& v, float reveal,
                 TextLayout& out) {
    TextSource src = text_source(r, rec, layer_text(r, rec, v));
    out.face = src.face;
    out.text = src.text;
    FittedText fitted;
    if (!fit_text(src, rec, fitted)) return false;
    const float s = fitted.size, U = fitted.height;
    out.lines = std::move(fitted.lines);
    out.route = std::move(src.route);
    out.shaped = fitted.shaped;
    out.layoutSize = raster_size_for(s);
    const float t = s * v.zoom;
    if (!usable_size(t)) return false;
    // The canvas rounds to whole pixels for crisp glyphs; text under a pixel keeps its size, so
    // that shrunk text stays inside its box (the atlas still bakes at least kMinRasterSize).
    out.drawnSize = v.on_canvas && t >= 1.0f ? std::round(t) : t;
    out.rasterSize = raster_size_for(out.drawnSize);
    const float widthScale = t > 0.0f ? out.drawnSize / t : 1.0f;
    float top = rec.y;
    if (rec.alignV == 1)
        top = rec.y + (rec.h - U) * 0.5f;
    else if (rec.alignV == 2)
        top = rec.y + rec.h - U;
    out.origins.clear();
    for (size_t i = 0; i < out.lines.size(); ++i) {
        const float lw = out.lines[i].width * widthScale;
        float x = rec.x;
        if (rec.alignH == 1)
            x = rec.x + (rec.w - lw) * 0.5f;
        else if (rec.alignH == 2)
            x = rec.x + rec.w - lw;
        out.origins.emplace_back(x, top + static_cast<float>(i) * rec.lineSpacing * s);
    }
    if (reveal < 1.0f) {
        size_t total = 0;
        for (const TextLine& l : out.lines)
            total += hv::utf8_count(out.text.substr(l.start, l.end - l.start));
        out.shown = static_cast<size_t>(std::floor(static_cast<double>(total) * reveal + 0.0001));
        if (out.shown == 0) return false;
    }
    return true;
}

} // namespace

float fitted_text_size(LayerRenderer& r, const ObjectRecord& rec) {
    FittedText fitted;
    if (!fit_text(
                text_source(r, rec, std::string_view(rec.text, strnlen(rec.text, sizeof rec.text))),
                rec, fitted))
        return 0.0f;
    return fitted.size;
}

namespace {

// One pass of all lines at (dx, dy) title pixels. The CPU clip rectangle is unbounded: the
// vertices may still be moved into view by the layer's transform.
void draw_text_pass(ImDrawList* dl, const TextLayout& L, const RenderView& v, float dx, float dy,
                    ImU32 col) {
    const ImVec4 unclipped(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
    size_t left = L.shown;
    for (size_t i = 0; i < L.lines.size() && left > 0; ++i) {
        const ImVec2 pos(v.origin_x + (L.origins[i].x + dx) * v.zoom,
                         v.origin_y + (L.origins[i].y + dy) * v.zoom);
        if (L.shaped) {
            draw_shaped_line(dl, *L.route.cache, *L.shaped, L.shaped->lines[i],
                             {pos, L.layoutSize, L.rasterSize, L.drawnSize, col, L.shown});
            continue;
        }
        std::string_view line = L.text.substr(L.lines[i].start, L.lines[i].end - L.lines[i].start);
        const size_t n = hv::utf8_count(line);
        const size_t take = std::min(n, left);
        left -= take;
        const size_t bytes = take == n ? line.size() : hv::utf8_prefix_bytes(line, take);
        if (bytes == 0) continue;
        const int first = vertex_count(dl);
        L.face->RenderText(dl, L.rasterSize, pos, col, unclipped, line.data(), line.data() + bytes,
                           0.0f, 0);
        if (L.rasterSize != L.drawnSize) {
            // The glyph run starts at the truncated pen position: scale about that point.
            const float k = L.drawnSize / L.rasterSize;
            const ImVec2 o(std::trunc(pos.x), std::trunc(pos.y));
            ImDrawVert* vtx = dl->VtxBuffer.Data;
            for (int i = first; i < vertex_count(dl); ++i) {
                vtx[i].pos.x = o.x + (vtx[i].pos.x - o.x) * k;
                vtx[i].pos.y = o.y + (vtx[i].pos.y - o.y) * k;
            }
        }
    }
}

void draw_text_layer(LayerRenderer& r, ImDrawList* dl, const ObjectRecord& rec, const Box& b,
                     const RenderView& v, float p, float reveal) {
    TextLayout L;
    if (!layout_text(r, rec, v, clamp01(reveal), L)) return;
    if (rec.shadowColor.a > 0.0f &&
        (rec.shadowX != 0.0f || rec.shadowY != 0.0f)) // text shadows are sharp
        draw_text_pass(dl, L, v, rec.shadowX, rec.shadowY, pack_times(rec.shadowColor, p));
    const float f = rec.outlineWidth;
    if (f > 0.0f && rec.outlineColor.a > 0.0f) {
        const int m = f * v.zoom > 2.5f ? 16 : 8;
        const ImU32 col = pack_times(rec.outlineColor, p);
        for (int i = 0; i < m; ++i) {
            const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(m);
            draw_text_pass(dl, L, v, f * std::cos(a), f * std::sin(a), col);
        }
    }
    const bool gradient = rec.colorGradient.enabled != 0;
    const int first = vertex_count(dl);
    draw_text_pass(
            dl, L, v, 0.0f, 0.0f,
            pack(rec.color.r, rec.color.g, rec.color.b, p * (gradient ? 1.0f : rec.color.a)));
    if (gradient)
        apply_gradient(dl, first, ImVec2(b.left, b.top), ImVec2(b.right, b.bottom), rec.color,
                       rec.colorGradient, p);
}

void draw_layer_body(LayerRenderer& r, ImDrawList* dl, const TitleDocument* doc,
                     const ObjectRecord& rec, const Box& b, const RenderView& v, float p,
                     float reveal) {
    switch (rec.kind) {
    case TC_KIND_IMAGE: draw_picture_body(r, dl, doc, rec, b, p); break;
    case TC_KIND_RECT: draw_box_body(dl, rec, b, p); break;
    case TC_KIND_ELLIPSE: draw_ellipse_body(dl, rec, b, p); break;
    default:
        draw_fill(dl, rec, b, p, [&](ImU32 col) {
            dl->AddRectFilled(ImVec2(b.left, b.top), ImVec2(b.right, b.bottom), col, b.radius);
        });
        draw_text_layer(r, dl, rec, b, v, p, reveal);
        break;
    }
}

// [SECTION] One layer: shadow, reflection, soft edges, transform

struct BodyCall {
    LayerRenderer& r;
    ImDrawList* dl;
    const TitleDocument* doc;
    const ObjectRecord& rec;
    const Box& b;
    const RenderView& v;
    float opacity;
    float reveal;
    // Emits the body once more and returns the index of its first vertex.
    int emit() const {
        const int first = vertex_count(dl);
        draw_layer_body(r, dl, doc, rec, b, v, opacity, reveal);
        return first;
    }
};

void draw_shadow(const BodyCall& body) {
    const ObjectRecord& rec = body.rec;
    const float a = rec.shadowColor.a;
    if (rec.kind == TC_KIND_TEXT || !(a > 0.0f) ||
        (rec.shadowX == 0.0f && rec.shadowY == 0.0f && !(rec.shadowBlur > 0.0f)))
        return;
    const float blur = rec.shadowBlur * body.b.zoom;
    const int copies = blur > 0.5f ? 12 : 1;
    // Twelve overlapping copies of this alpha add up to the shadow colour's alpha.
    const float copyAlpha =
            copies == 12 ? 1.0f - std::pow(1.0f - std::min(a, 0.98f), 1.0f / 12.0f) : a;
    const ImU32 rgb = pack(rec.shadowColor.r, rec.shadowColor.g, rec.shadowColor.b, 0.0f);
    for (int j = 0; j < copies; ++j) {
        float dx = 0.0f, dy = 0.0f;
        if (copies == 12) {
            const float angle = static_cast<float>(j) * 2.0f * kPi / 12.0f;
            dx = blur * 0.5f * std::cos(angle);
            dy = blur * 0.5f * std::sin(angle);
        }
        const float ox = rec.shadowX * body.b.zoom + dx, oy = rec.shadowY * body.b.zoom + dy;
        const int first = body.emit();
        ImDrawVert* vtx = body.dl->VtxBuffer.Data;
        for (int i = first; i < vertex_count(body.dl); ++i) {
            vtx[i].pos.x += ox;
            vtx[i].pos.y += oy;
            vtx[i].col = with_alpha(rgb, vertex_alpha(vtx[i].col) * copyAlpha);
        }
    }
}

// A vertex between a and b at t (0: a, 1: b): position, texture coordinate and each colour
// channel interpolated as the rasteriser would across the edge.
ImDrawVert lerp_vertex(const ImDrawVert& a, const ImDrawVert& b, float t) {
    ImDrawVert v;
    v.pos = ImVec2(a.pos.x + (b.pos.x - a.pos.x) * t, a.pos.y + (b.pos.y - a.pos.y) * t);
    v.uv = ImVec2(a.uv.x + (b.uv.x - a.uv.x) * t, a.uv.y + (b.uv.y - a.uv.y) * t);
    v.col = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a.col >> shift) & 0xFF),
                    cb = static_cast<float>((b.col >> shift) & 0xFF);
        v.col |= static_cast<ImU32>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return v;
}

// The part of a triangle at or below the line y = cut (screen y grows downward): a polygon of
// up to four vertices, none when the triangle lies wholly above the line.
int keep_below(const ImDrawVert (&tri)[3], float cut, ImDrawVert (&out)[4]) {
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const ImDrawVert& a = tri[i];
        const ImDrawVert& b = tri[(i + 1) % 3];
        const bool a_in = a.pos.y >= cut, b_in = b.pos.y >= cut;
        if (a_in) out[n++] = a;
        if (a_in != b_in) out[n++] = lerp_vertex(a, b, (cut - a.pos.y) / (b.pos.y - a.pos.y));
    }
    return n;
}

// Where the mirror image of one layer lies and how it fades.
struct Mirror {
    float bottom;   // the box bottom: the mirror line
    float gap;      // screen pixels between the box and its image
    float length;   // screen pixels over which the image fades to nothing
    float strength; // alpha factor at the mirror line
    ImDrawVert apply(ImDrawVert v) const {
        const float depth = bottom - v.pos.y; // distance above the box bottom
        v.pos.y = bottom + gap + depth;
        const float fade = std::clamp(1.0f - depth / length, 0.0f, 1.0f) * strength;
        v.col = with_alpha(v.col, vertex_alpha(v.col) * fade);
        return v;
    }
};

// Appends the triangles of one command of a scratch list, cut where the fade ends and mirrored.
void append_mirrored(ImDrawList* dl, const ImDrawList& scratch, const ImDrawCmd& cmd,
                     const Mirror& m) {
    const float cut = m.bottom - m.length; // beyond it the image has faded to nothing
    dl->PushTexture(cmd.TexRef);
    for (unsigned int e = 0; e + 2 < cmd.ElemCount; e += 3) {
        ImDrawVert tri[3];
        for (int k = 0; k < 3; ++k)
            tri[k] = scratch.VtxBuffer[static_cast<int>(
                    cmd.VtxOffset + scratch.IdxBuffer[static_cast<int>(cmd.IdxOffset + e) + k])];
        ImDrawVert poly[4];
        const int n = keep_below(tri, cut, poly);
        for (int k = 1; k + 1 < n; ++k) { // a fan over the kept polygon
            dl->PrimReserve(3, 3);
            const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
            for (int j = 0; j < 3; ++j) dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + j));
            for (const ImDrawVert* v : {&poly[0], &poly[k], &poly[k + 1]}) {
                const ImDrawVert out = m.apply(*v);
                dl->PrimWriteVtx(out.pos, out.uv, out.col);
            }
        }
    }
    dl->PopTexture();
}

// The mirror image fades to nothing over reflectSize of the layer's height. Fading vertex by
// vertex is not enough: a box or picture has vertices only at its corners, so the fade would
// always span its whole height. The body is therefore drawn into a scratch list first, every
// triangle is cut at the line where the fade ends (what lies beyond is invisible and dropped),
// and the pieces are mirrored, faded and appended, so that the fade is linear between vertices.
void draw_reflection(const BodyCall& body) {
    const ObjectRecord& rec = body.rec;
    if (!(rec.reflect > 0.0f)) return;
    const Box& b = body.b;
    const Mirror m{b.bottom, rec.reflectGap * b.zoom, std::max(b.H * rec.reflectSize, 1.0f),
                   rec.reflect};
    ImDrawList scratch(body.dl->_Data);
    scratch._ResetForNewFrame();
    scratch.Flags = body.dl->Flags;
    scratch._FringeScale = body.dl->_FringeScale;
    scratch.PushTexture(body.dl->_CmdHeader.TexRef);
    draw_layer_body(body.r, &scratch, body.doc, rec, b, body.v, body.opacity, body.reveal);
    for (const ImDrawCmd& cmd : scratch.CmdBuffer)
        if (cmd.ElemCount > 0 && !cmd.UserCallback) append_mirrored(body.dl, scratch, cmd, m);
}

void draw_feathered(const BodyCall& body) {
    const Box& b = body.b;
    const float q = std::min(std::min(b.W, b.H), body.rec.feather * b.zoom);
    const int n = std::clamp(2 + static_cast<int>(q / 1.5f), 3, 16);
    for (int k = 0; k < n; ++k) {
        // Copies run from q/2 larger to q/2 smaller than the layer.
        const float grow = (0.5f - (static_cast<float>(k) + 0.5f) / static_cast<float>(n)) * q;
        const float sx = (b.W + 2.0f * grow) / b.W, sy = (b.H + 2.0f * grow) / b.H;
        const int first = body.emit();
        ImDrawVert* vtx = body.dl->VtxBuffer.Data;
        for (int i = first; i < vertex_count(body.dl); ++i) {
            vtx[i].pos.x = b.cx + (vtx[i].pos.x - b.cx) * sx;
            vtx[i].pos.y = b.cy + (vtx[i].pos.y - b.cy) * sy;
            const float a = vertex_alpha(vtx[i].col);
            vtx[i].col = with_alpha(vtx[i].col, 1.0f - std::pow(1.0f - std::min(a, 0.999f),
                                                                1.0f / static_cast<float>(n)));
        }
    }
}

// Skew, sample scale, total rotation and sample offset for every vertex from first on.
void transform_vertices(ImDrawList* dl, int first, const ObjectRecord& rec, const Box& b,
                        const AnimSample& s) {
    const double theta = (static_cast<double>(rec.rotation) + s.rotation) * kPi / 180.0;
    if (theta == 0.0 && s.scaleX == 1.0f && s.scaleY == 1.0f && s.offsetX == 0.0f &&
        s.offsetY == 0.0f && rec.skewX == 0.0f && rec.skewY == 0.0f)
        return;
    const double skx = std::tan(rec.skewX * kPi / 180.0), sky = std::tan(rec.skewY * kPi / 180.0);
    const double c = std::cos(theta), sn = std::sin(theta);
    const double ox = static_cast<double>(s.offsetX) * b.zoom,
                 oy = static_cast<double>(s.offsetY) * b.zoom;
    ImDrawVert* vtx = dl->VtxBuffer.Data;
    for (int i = first; i < vertex_count(dl); ++i) {
        const double x = vtx[i].pos.x - b.cx, y = vtx[i].pos.y - b.cy;
        const double u = (x - y * skx) * s.scaleX;
        const double w = (x * sky + y) * s.scaleY;
        vtx[i].pos.x = static_cast<float>(b.cx + u * c - w * sn + ox);
        vtx[i].pos.y = static_cast<float>(b.cy + u * sn + w * c + oy);
    }
}

// Pushes the wipe clip when the sample has one. Returns false when the layer must not be drawn.
bool push_wipe_clip(ImDrawList* dl, const ObjectRecord& rec, const Box& b, const AnimSample& s,
                    bool& pushed) {
    pushed = false;
    if (s.clipLeft == 0.0f && s.clipTop == 0.0f && s.clipRight == 1.0f && s.clipBottom == 1.0f)
        return true;
    const float bw = b.right - b.left, bh = b.bottom - b.top;
    const float xs[2] = {b.left + bw * s.clipLeft, b.left + bw * s.clipRight};
    const float ys[2] = {b.top + bh * s.clipTop, b.top + bh * s.clipBottom};
    const double theta = (static_cast<double>(rec.rotation) + s.rotation) * kPi / 180.0;
    const double c = std::cos(theta), sn = std::sin(theta);
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (float px : xs) {
        for (float py : ys) {
            const double u = (px - b.cx) * s.scaleX, w = (py - b.cy) * s.scaleY;
            const float x = static_cast<float>(b.cx + u * c - w * sn + s.offsetX * b.zoom);
            const float y = static_cast<float>(b.cy + u * sn + w * c + s.offsetY * b.zoom);
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
            maxY = std::max(maxY, y);
        }
    }
    if (maxX - minX < 0.5f || maxY - minY < 0.5f) return false;
    dl->PushClipRect(ImVec2(minX, minY), ImVec2(maxX, maxY), true);
    pushed = true;
    return true;
}

AnimSample still_sample(const ObjectRecord& rec) {
    AnimSample s{};
    s.scaleX = s.scaleY = 1.0f;
    s.effectOpacity = 1.0f;
    s.clipRight = s.clipBottom = 1.0f;
    s.reveal = 1.0f;
    s.visible = 1;
    s.opacity = rec.opacity;
    return s;
}

} // namespace

// [SECTION] All layers, export list, geometry helpers

void apply_gradient(ImDrawList* dl, int first_vertex, ImVec2 p0, ImVec2 p1, const Rgba& start,
                    const Gradient& gradient, float opacity) {
    const float theta = gradient.angle * kPi / 180.0f;
    const float c = std::cos(theta), sn = std::sin(theta);
    const float half =
            std::max((std::fabs((p1.x - p0.x) * c) + std::fabs((p1.y - p0.y) * sn)) * 0.5f, 0.5f);
    const float mx = (p0.x + p1.x) * 0.5f, my = (p0.y + p1.y) * 0.5f;
    const Rgba& end = gradient.to;
    ImDrawVert* vtx = dl->VtxBuffer.Data;
    for (int i = std::max(first_vertex, 0); i < vertex_count(dl); ++i) {
        const float t = clamp01(
                ((vtx[i].pos.x - mx) * c + (vtx[i].pos.y - my) * sn) / (2.0f * half) + 0.5f);
        // Keeps the anti-aliasing fringe: the vertex's own alpha relative to the full opacity.
        const float fringe =
                std::min(vertex_alpha(vtx[i].col) / std::max(opacity, 1.0f / 255.0f), 1.0f);
        const float a = (start.a + (end.a - start.a) * t) * opacity * fringe;
        vtx[i].col = pack(start.r + (end.r - start.r) * t, start.g + (end.g - start.g) * t,
                          start.b + (end.b - start.b) * t, a);
    }
}

void draw_layer(LayerRenderer& r, ImDrawList* dl, const TitleDocument* doc, const ObjectRecord& rec,
                const RenderView& view, const AnimSample* sample) {
    const AnimSample s = sample ? *sample : still_sample(rec);
    const float o = s.opacity * s.effectOpacity;
    if (!dl || !rec.visible || !(o > 0.0f) || !s.visible || s.scaleX <= 0.00001f ||
        s.scaleY <= 0.00001f)
        return;
    Box b = screen_box(rec, view);
    b.growth = std::max({1.0f, s.scaleX, s.scaleY});
    bool clipped = false;
    if (!push_wipe_clip(dl, rec, b, s, clipped)) return;
    const int first = vertex_count(dl);
    const BodyCall body{r, dl, doc, rec, b, view, o, s.reveal};
    draw_shadow(body);
    draw_reflection(body);
    if ((rec.kind == TC_KIND_RECT || rec.kind == TC_KIND_ELLIPSE) && rec.feather > 0.0f)
        draw_feathered(body);
    else
        body.emit();
    transform_vertices(dl, first, rec, b, s);
    if (clipped) dl->PopClipRect();
}

void draw_layers(LayerRenderer& r, ImDrawList* dl, const TitleDocument* doc, const RenderView& view,
                 int32_t phase, float time) {
    TitleInfo info{};
    if (!doc || tc_title_info(doc, &info) != 0) return;
    auto rec = std::make_unique<ObjectRecord>(); // 7.8 KB: keep it off the stack
    if (r.geometry) begin_layer_pass(*r.geometry);
    for (uint32_t i = 0; i < info.objectCount; ++i) {
        // Zeroed first: the bytes a record leaves unused (after a text's end, beyond a track's
        // keys) would otherwise carry the last layer's and spoil the cache's comparison.
        std::memset(static_cast<void*>(rec.get()), 0, sizeof *rec);
        if (tc_get_object(doc, static_cast<int32_t>(i), rec.get()) != 0) continue;
        AnimSample s{};
        if (tc_evaluate_animation(rec.get(), info.width, info.height, phase, time, &s) != 0)
            continue;
        if (r.geometry)
            draw_layer_cached(*r.geometry, r, dl, doc, *rec, view, s);
        else
            draw_layer(r, dl, doc, *rec, view, &s);
    }
    if (r.geometry) end_layer_pass(*r.geometry);
}

std::shared_ptr<ImDrawList> render_for_export(LayerRenderer& r, const TitleDocument* doc,
                                              int32_t width, int32_t height, int32_t phase,
                                              float time, float zoom, float origin_x,
                                              float origin_y) {
    std::shared_ptr<ImDrawList> dl(IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData()),
                                   [](ImDrawList* p) { IM_DELETE(p); });
    dl->_ResetForNewFrame();
    dl->PushTexture(ImGui::GetIO().Fonts->TexRef); // shapes use the atlas's white pixel
    dl->PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(width), static_cast<float>(height)),
                     false);
    const RenderView view{origin_x, origin_y, zoom, false};
    // The title's own text, never test text; no geometry kept; pictures at the export's detail.
    LayerRenderer plain{r.fonts, r.textures, nullptr, nullptr, true};
    draw_layers(plain, dl.get(), doc, view, phase, time);
    return dl;
}

int ellipse_segments(float radius_x, float radius_y) {
    const float avg = (radius_x + radius_y) * 0.5f;
    if (!(avg > 24.0f)) return 24;
    return avg >= 256.0f ? 256 : static_cast<int>(avg);
}
