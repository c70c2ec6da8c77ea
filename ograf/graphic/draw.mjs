// draw.mjs — a title's layers drawn into a canvas 2D context as the editor's layer renderer draws
// them, so that the graphic on air looks like the editor's canvas and its PNG export.
//
// The editor makes every effect by emitting a layer's shape again and moving or recolouring the
// new copy: a soft shadow is twelve offset copies in the shadow colour, soft edges are copies
// scaled about the centre with a reduced alpha, the reflection is a mirrored copy that fades
// downwards, and skew, scale, rotation and the animation's offset move all of them together.
// The same copies are drawn here, with the same 8-bit colours, in the same order.
//
// [SECTION] Colours and paints
// [SECTION] Bodies by kind
// [SECTION] One layer: clip, transform, shadow, reflection, soft edges
// [SECTION] All layers

import { evaluateAnimation } from './evaluate.mjs';
import { prepareTextContext } from './text.mjs';

const DEG = Math.PI / 180;
// Largest body (in pixels) drawn once into the scratch canvas and stamped as shadow copies.
const MAX_SCRATCH_AREA = 4096 * 4096;

// [SECTION] Colours and paints

function clamp01(v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// An 8-bit channel as the editor packs vertex colours (NaN reads as 0).
function q8(v) { return Math.floor(clamp01(v || 0) * 255 + 0.5); }
function rgbaCss(r, g, b, a) { return `rgba(${r},${g},${b},${a / 255})`; }

// A paint changes the colours of a copy: tint replaces red, green and blue (8-bit), alpha maps
// the 8-bit alpha of each colour.
const PLAIN = { tint: null, alpha: (a) => a };

function shadowPaint(color, copyAlpha) {
    const tint = [q8(color[0]), q8(color[1]), q8(color[2])];
    return { tint, alpha: (a) => q8((a / 255) * copyAlpha) };
}

// n stacked copies of this alpha add up to the original alpha.
function featherPaint(n) {
    return { tint: null, alpha: (a) => q8(1 - Math.pow(1 - Math.min(a / 255, 0.999), 1 / n)) };
}

// The colour with its alpha times opacity, through a paint, as CSS.
function paintColor(c, opacity, paint) {
    const rgb = paint.tint || [q8(c[0]), q8(c[1]), q8(c[2])];
    return rgbaCss(rgb[0], rgb[1], rgb[2], paint.alpha(q8(c[3] * opacity)));
}

// A linear gradient from start to gradient.to over the box, as the editor recolours a shape's
// vertices: 0 degrees runs left to right, 90 top to bottom; alpha times opacity.
function gradientStyle(ctx, box, start, gradient, opacity, paint) {
    const th = gradient.angle * DEG, c = Math.cos(th), s = Math.sin(th);
    const w = box.right - box.left, h = box.bottom - box.top;
    const half = Math.max((Math.abs(w * c) + Math.abs(h * s)) * 0.5, 0.5);
    const mx = (box.left + box.right) * 0.5, my = (box.top + box.bottom) * 0.5;
    const g = ctx.createLinearGradient(mx - half * c, my - half * s, mx + half * c, my + half * s);
    g.addColorStop(0, paintColor(start, opacity, paint));
    g.addColorStop(1, paintColor(gradient.to, opacity, paint));
    return g;
}

function fillVisible(layer) {
    return layer.fill[3] > 0 || (layer.fillGradient.enabled && layer.fillGradient.to[3] > 0);
}

// The fill's style: the plain colour, or its gradient (whose own alphas then apply).
function fillStyle(ctx, layer, box, p, paint) {
    if (layer.fillGradient.enabled)
        return gradientStyle(ctx, box, layer.fill, layer.fillGradient, p, paint);
    return paintColor(layer.fill, p, paint);
}

// [SECTION] Bodies by kind

function boxPath(ctx, box, radius) {
    ctx.beginPath();
    if (radius >= 0.5)
        ctx.roundRect(box.left, box.top, box.right - box.left, box.bottom - box.top, radius);
    else ctx.rect(box.left, box.top, box.right - box.left, box.bottom - box.top);
}

// The editor draws circles as polygons of 24 to 256 sides.
export function ellipseSegments(rx, ry) {
    const avg = (rx + ry) * 0.5;
    if (!(avg > 24)) return 24;
    return avg >= 256 ? 256 : Math.trunc(avg);
}

function ellipsePath(ctx, cx, cy, rx, ry, n) {
    ctx.beginPath();
    for (let i = 0; i < n; ++i) {
        const a = (2 * Math.PI * i) / n;
        ctx.lineTo(cx + Math.cos(a) * rx, cy + Math.sin(a) * ry);
    }
    ctx.closePath();
}

function drawBoxBody(ctx, layer, box, p, paint) {
    if (fillVisible(layer)) {
        boxPath(ctx, box, box.radius);
        ctx.fillStyle = fillStyle(ctx, layer, box, p, paint);
        ctx.fill();
    }
    if (layer.strokeWidth > 0 && layer.stroke[3] > 0) {
        // The border lies inside the box; the editor's outlines run half a pixel further in.
        const s = layer.strokeWidth, inset = s * 0.5 + 0.5;
        ctx.beginPath();
        const w = box.right - box.left - 2 * inset, h = box.bottom - box.top - 2 * inset;
        const r = Math.max(box.radius - s * 0.5, 0);
        if (r >= 0.5)
            ctx.roundRect(box.left + inset, box.top + inset, w, h,
                          Math.min(r, Math.max(Math.min(w, h) / 2, 0)));
        else ctx.rect(box.left + inset, box.top + inset, w, h);
        ctx.lineWidth = s;
        ctx.strokeStyle = paintColor(layer.stroke, p, paint);
        ctx.stroke();
    }
}

function drawEllipseBody(ctx, layer, box, p, paint) {
    const rx = (box.right - box.left) * 0.5, ry = (box.bottom - box.top) * 0.5;
    const n = ellipseSegments(rx, ry);
    if (fillVisible(layer)) {
        ellipsePath(ctx, box.cx, box.cy, rx, ry, n);
        ctx.fillStyle = fillStyle(ctx, layer, box, p, paint);
        ctx.fill();
    }
    if (layer.strokeWidth > 0 && layer.stroke[3] > 0) {
        const s = layer.strokeWidth;
        ellipsePath(ctx, box.cx, box.cy, Math.max(rx - s * 0.5, 0), Math.max(ry - s * 0.5, 0), n);
        ctx.lineWidth = s;
        ctx.strokeStyle = paintColor(layer.stroke, p, paint);
        ctx.stroke();
    }
}

function drawPictureBody(ctx, R, layer, box, p, paint) {
    const picture = R.picture(layer.picture, paint.tint);
    const w = box.right - box.left, h = box.bottom - box.top;
    if (!picture) { // missing or undecodable: the editor's magenta placeholder
        ctx.fillStyle = paint.tint
                ? rgbaCss(paint.tint[0], paint.tint[1], paint.tint[2], paint.alpha(120))
                : rgbaCss(255, 0, 255, paint.alpha(120));
        ctx.fillRect(box.left, box.top, w, h);
        return;
    }
    ctx.save();
    ctx.globalAlpha = paint.alpha(q8(clamp01(p))) / 255;
    ctx.drawImage(picture, box.left, box.top, w, h);
    ctx.restore();
}

// One pass of all shown lines at (dx, dy). Each line starts at whole pixels, as the editor's
// glyph runs do. A right-to-left line is laid from its right end, so that its first characters
// show first where it begins.
function textPass(ctx, L, shown, dx, dy, style) {
    ctx.fillStyle = style;
    let left = shown;
    for (const line of L.lines) {
        if (left <= 0) break;
        const take = Math.min(line.chars.length, left);
        left -= take;
        if (take === 0) continue;
        const str = take === line.chars.length ? line.text : line.chars.slice(0, take).join('');
        const y = Math.trunc(line.y + dy) + L.baseline;
        if (line.rtl) {
            ctx.direction = 'rtl';
            ctx.textAlign = 'right';
            ctx.fillText(str, Math.trunc(line.x + dx) + line.width, y);
            ctx.direction = 'ltr';
            ctx.textAlign = 'left';
        } else {
            ctx.fillText(str, Math.trunc(line.x + dx), y);
        }
    }
}

function drawTextBody(ctx, R, layer, box, p, paint, reveal) {
    if (fillVisible(layer)) {
        boxPath(ctx, box, box.radius);
        ctx.fillStyle = fillStyle(ctx, layer, box, p, paint);
        ctx.fill();
    }
    const L = R.layout(layer);
    if (!L) return;
    const shown = reveal < 1 ? Math.floor(L.count * clamp01(reveal) + 0.0001) : L.count;
    if (shown === 0) return;
    ctx.font = L.face.css(L.size);
    if (L.shaped) prepareTextContext(ctx, true);
    // Text shadows are sharp: one copy, offset.
    if (layer.shadowColor[3] > 0 && (layer.shadowX !== 0 || layer.shadowY !== 0)) {
        const shadow = paintColor(layer.shadowColor, p, paint);
        textPass(ctx, L, shown, layer.shadowX, layer.shadowY, shadow);
    }
    const f = layer.outlineWidth;
    if (f > 0 && layer.outlineColor[3] > 0) {
        const m = f > 2.5 ? 16 : 8;
        const style = paintColor(layer.outlineColor, p, paint);
        for (let i = 0; i < m; ++i) {
            const a = (2 * Math.PI * i) / m;
            textPass(ctx, L, shown, f * Math.cos(a), f * Math.sin(a), style);
        }
    }
    const style = layer.colorGradient.enabled
            ? gradientStyle(ctx, box, layer.color, layer.colorGradient, p, paint)
            : paintColor(layer.color, p, paint);
    textPass(ctx, L, shown, 0, 0, style);
    if (L.shaped) prepareTextContext(ctx);
}

function drawBody(ctx, R, layer, box, p, paint, reveal) {
    switch (layer.type) {
    case 'image': drawPictureBody(ctx, R, layer, box, p, paint); break;
    case 'rect': drawBoxBody(ctx, layer, box, p, paint); break;
    case 'ellipse': drawEllipseBody(ctx, layer, box, p, paint); break;
    default: drawTextBody(ctx, R, layer, box, p, paint, reveal); break;
    }
}

// [SECTION] One layer: clip, transform, shadow, reflection, soft edges

function layerBox(layer) {
    const left = layer.x, top = layer.y, right = layer.x + layer.w, bottom = layer.y + layer.h;
    const shorter = Math.min(right - left, bottom - top);
    const radius = Math.max(Math.min(shorter * 0.5, layer.cornerRadius), 0);
    return {
        left, top, right, bottom, cx: (left + right) * 0.5, cy: (top + bottom) * 0.5,
        W: Math.max(right - left, 1), H: Math.max(bottom - top, 1), radius,
    };
}

// Skew, the sample's scales, the total rotation and the sample's offset, about the box centre,
// as a canvas matrix [a, b, c, d, e, f].
function layerMatrix(layer, box, s) {
    const th = (layer.rotation + s.rotation) * DEG;
    const cs = Math.cos(th), sn = Math.sin(th);
    const skx = Math.tan(layer.skewX * DEG), sky = Math.tan(layer.skewY * DEG);
    const kx = s.scaleX, ky = s.scaleY;
    const a = cs * kx - sn * ky * sky, b = sn * kx + cs * ky * sky;
    const c = -cs * kx * skx - sn * ky, d = -sn * kx * skx + cs * ky;
    const e = box.cx + s.offsetX - (a * box.cx + c * box.cy);
    const f = box.cy + s.offsetY - (b * box.cx + d * box.cy);
    return [a, b, c, d, e, f];
}

function applyMatrix(m, x, y) { return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]]; }

// The wipe's visible part as whole device pixels (the editor's scissor rectangle), null when the
// sample shows the whole box, or an empty rectangle when nothing is left to draw.
function wipeClip(layer, box, s, W, H) {
    if (s.clipLeft === 0 && s.clipTop === 0 && s.clipRight === 1 && s.clipBottom === 1) return null;
    const bw = box.right - box.left, bh = box.bottom - box.top;
    const xs = [box.left + bw * s.clipLeft, box.left + bw * s.clipRight];
    const ys = [box.top + bh * s.clipTop, box.top + bh * s.clipBottom];
    const th = (layer.rotation + s.rotation) * DEG, cs = Math.cos(th), sn = Math.sin(th);
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const px of xs) {
        for (const py of ys) {
            const u = (px - box.cx) * s.scaleX, v = (py - box.cy) * s.scaleY;
            const x = box.cx + u * cs - v * sn + s.offsetX;
            const y = box.cy + u * sn + v * cs + s.offsetY;
            x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
        }
    }
    if (x1 - x0 < 0.5 || y1 - y0 < 0.5) return { x: 0, y: 0, w: 0, h: 0 };
    // Within the picture, then truncated to whole pixels as a scissor rectangle is.
    x0 = Math.max(x0, 0); y0 = Math.max(y0, 0); x1 = Math.min(x1, W); y1 = Math.min(y1, H);
    if (x1 <= x0 || y1 <= y0) return { x: 0, y: 0, w: 0, h: 0 };
    const w = Math.trunc(x1 - x0), h = Math.trunc(y1 - y0);
    const bottomUp = Math.trunc(H - y1);
    return { x: Math.trunc(x0), y: H - bottomUp - h, w, h };
}

// Pre-transform bounds of what a layer's body may cover (text may run out of its box).
function bodyBounds(R, layer, box) {
    if (layer.type !== 'text') return [box.left, box.top, box.right, box.bottom];
    let [x0, y0, x1, y1] = [box.left, box.top, box.right, box.bottom];
    const L = R.layout(layer);
    if (L) {
        const m = L.size + layer.outlineWidth + Math.abs(layer.shadowX) +
                Math.abs(layer.shadowY) + 2;
        for (const line of L.lines) {
            x0 = Math.min(x0, line.x - m); x1 = Math.max(x1, line.x + line.width + m);
            y0 = Math.min(y0, line.y - m); y1 = Math.max(y1, line.y + L.size + m);
        }
    }
    return [x0, y0, x1, y1];
}

// How strongly the mirror image shows at a depth below the box's bottom edge: reflect at the
// mirror line, fading linearly to nothing over reflectSize of the height (at least a pixel), for
// every kind. The editor cuts the mirrored shape where the fade ends, so its fade is exactly this.
function reflectionStops(layer, box) {
    const L = Math.max(box.H * layer.reflectSize, 1);
    return { from: 0, to: L, stops: [[0, clamp01(layer.reflect)], [1, 0]] };
}

function drawReflection(ctx, R, layer, box, m, o, reveal, clip) {
    const mirror = 2 * box.bottom + layer.reflectGap;
    const [bx0, by0, bx1, by1] = bodyBounds(R, layer, box);
    const ry0 = mirror - by1, ry1 = mirror - by0; // the mirrored body's vertical extent
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (const [px, py] of [[bx0, ry0], [bx1, ry0], [bx1, ry1], [bx0, ry1]]) {
        const [x, y] = applyMatrix(m, px, py);
        x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
    }
    const c = clip || { x: 0, y: 0, w: R.width, h: R.height };
    x0 = Math.max(Math.floor(x0) - 1, c.x); y0 = Math.max(Math.floor(y0) - 1, c.y);
    x1 = Math.min(Math.ceil(x1) + 1, c.x + c.w); y1 = Math.min(Math.ceil(y1) + 1, c.y + c.h);
    if (!(x1 > x0 && y1 > y0)) return;
    const sc = R.scratch(x1 - x0, y1 - y0);
    sc.save();
    sc.translate(-x0, -y0);
    sc.transform(m[0], m[1], m[2], m[3], m[4], m[5]);
    sc.save();
    sc.translate(0, mirror);
    sc.scale(1, -1);
    drawBody(sc, R, layer, box, o, PLAIN, reveal);
    sc.restore();
    // Fade by depth below the box's bottom: the mirror image starts at the gap.
    const f = reflectionStops(layer, box);
    const top = box.bottom + layer.reflectGap;
    const g = sc.createLinearGradient(0, top + f.from, 0, top + f.to);
    for (const [at, a] of f.stops) g.addColorStop(at, `rgba(0,0,0,${a})`);
    sc.globalCompositeOperation = 'destination-in';
    sc.fillStyle = g;
    const fadeTop = Math.min(ry0, top), fadeBottom = Math.max(ry1, top + f.to);
    sc.fillRect(bx0 - 1, fadeTop - 1, bx1 - bx0 + 2, fadeBottom - fadeTop + 2);
    sc.restore();
    const bitmap = sc.canvas.transferToImageBitmap();
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.drawImage(bitmap, x0, y0);
    ctx.restore();
    bitmap.close();
}

// Twelve copies of one body: drawn once into the scratch canvas, then stamped at each offset.
function drawShadowCopies(ctx, R, layer, box, o, reveal, paint, offsets) {
    const b = bodyBounds(R, layer, box);
    const x0 = Math.floor(b[0]) - 2, y0 = Math.floor(b[1]) - 2;
    const w = Math.ceil(b[2]) + 2 - x0, h = Math.ceil(b[3]) + 2 - y0;
    if (w * h > MAX_SCRATCH_AREA) { // too large to stamp: draw every copy
        for (const [dx, dy] of offsets) {
            ctx.save();
            ctx.translate(dx, dy);
            drawBody(ctx, R, layer, box, o, paint, reveal);
            ctx.restore();
        }
        return;
    }
    const sc = R.scratch(w, h);
    sc.save();
    sc.translate(-x0, -y0);
    drawBody(sc, R, layer, box, o, paint, reveal);
    sc.restore();
    const bitmap = sc.canvas.transferToImageBitmap();
    for (const [dx, dy] of offsets) ctx.drawImage(bitmap, x0 + dx, y0 + dy);
    bitmap.close();
}

function drawShadow(ctx, R, layer, box, o, reveal) {
    const a = layer.shadowColor[3];
    const shifted = layer.shadowX !== 0 || layer.shadowY !== 0;
    if (layer.type === 'text' || !(a > 0) || (!shifted && !(layer.shadowBlur > 0))) return;
    const blur = layer.shadowBlur;
    const copies = blur > 0.5 ? 12 : 1;
    // Twelve overlapping copies of this alpha add up to the shadow colour's alpha.
    const copyAlpha = copies === 12 ? 1 - Math.pow(1 - Math.min(a, 0.98), 1 / 12) : a;
    const paint = shadowPaint(layer.shadowColor, copyAlpha);
    if (copies === 1) {
        ctx.save();
        ctx.translate(layer.shadowX, layer.shadowY);
        drawBody(ctx, R, layer, box, o, paint, reveal);
        ctx.restore();
        return;
    }
    const offsets = [];
    for (let j = 0; j < copies; ++j) {
        const angle = (j * 2 * Math.PI) / 12;
        offsets.push([layer.shadowX + blur * 0.5 * Math.cos(angle),
                      layer.shadowY + blur * 0.5 * Math.sin(angle)]);
    }
    drawShadowCopies(ctx, R, layer, box, o, reveal, paint, offsets);
}

function drawFeathered(ctx, R, layer, box, o, reveal) {
    const q = Math.min(Math.min(box.W, box.H), layer.feather);
    const n = Math.min(Math.max(2 + Math.trunc(q / 1.5), 3), 16);
    const paint = featherPaint(n);
    for (let k = 0; k < n; ++k) {
        // Copies run from q/2 larger to q/2 smaller than the layer.
        const grow = (0.5 - (k + 0.5) / n) * q;
        ctx.save();
        ctx.translate(box.cx, box.cy);
        ctx.scale((box.W + 2 * grow) / box.W, (box.H + 2 * grow) / box.H);
        ctx.translate(-box.cx, -box.cy);
        drawBody(ctx, R, layer, box, o, paint, reveal);
        ctx.restore();
    }
}

// Draws one layer with its animation sample s.
export function drawLayer(ctx, R, layer, s) {
    const o = s.opacity * s.effectOpacity;
    if (!layer.visible || !(o > 0) || !s.visible || s.scaleX <= 0.00001 || s.scaleY <= 0.00001)
        return;
    const box = layerBox(layer);
    const clip = wipeClip(layer, box, s, R.width, R.height);
    if (clip && (clip.w <= 0 || clip.h <= 0)) return;
    ctx.save();
    if (clip) {
        ctx.beginPath();
        ctx.rect(clip.x, clip.y, clip.w, clip.h);
        ctx.clip();
    }
    const m = layerMatrix(layer, box, s);
    ctx.setTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    drawShadow(ctx, R, layer, box, o, s.reveal);
    if (layer.reflect > 0) drawReflection(ctx, R, layer, box, m, o, s.reveal, clip);
    if ((layer.type === 'rect' || layer.type === 'ellipse') && layer.feather > 0)
        drawFeathered(ctx, R, layer, box, o, s.reveal);
    else drawBody(ctx, R, layer, box, o, PLAIN, s.reveal);
    ctx.restore();
}

// [SECTION] All layers

// Clears the canvas and draws every layer from the bottom up at time on the clock of phase;
// phase null draws nothing (the graphic is off).
export function drawTitle(ctx, R, title, phase, time) {
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, R.width, R.height);
    if (phase === null) return;
    prepareTextContext(ctx);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    title.layers.forEach((layer, i) => {
        const s = evaluateAnimation(layer, R.tracks[i], title.width, title.height, phase, time);
        drawLayer(ctx, R, layer, s);
    });
}
