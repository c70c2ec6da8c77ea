// text.mjs — text layers laid out the way the editor lays them out: lines broken at line feeds
// and, with wrap on, by words at the box width; autofit shrinks the size until the block fits
// the box; each line is placed by the layer's alignment.
//
// Sizes follow the editor's font rasteriser, where a size in pixels is the font's ascent minus
// its descent (not its em): a face's CSS size is size * unitsPerEm / (ascent - descent). Widths
// are sums of glyph advances without kerning, measured once per character of a face.

const REFERENCE_SIZE = 1000;   // CSS pixels at which advances are measured, then scaled
const MAX_RASTER_SIZE = 512;   // the editor bakes larger text at this size and scales it up

// One loaded face: its CSS family (null: the browser's generic sans-serif) and the vertical
// metrics of its file.
export class Face {
    constructor(family, unitsPerEm, ascent, descent) {
        this.family = family;
        const height = ascent - descent;
        this.emPerSize = height > 0 && unitsPerEm > 0 ? unitsPerEm / height : 1;
        this.ascentPerSize = height > 0 ? ascent / height : 0.8;
        this.advances = new Map(); // character -> advance at REFERENCE_SIZE (our size units)
        this.ctx = null;
    }

    // CSS font shorthand for a size in our units.
    // Characters the face lacks fall back to the generic sans-serif, not to the browser's
    // default (often a serif) face.
    css(size) {
        const family = this.family ? `${JSON.stringify(this.family)}, sans-serif` : 'sans-serif';
        return `${size * this.emPerSize}px ${family}`;
    }

    // Advance of one character (a code point string) at size.
    advance(ch, size) {
        let a = this.advances.get(ch);
        if (a === undefined) {
            if (!this.ctx) {
                this.ctx = new OffscreenCanvas(1, 1).getContext('2d');
                prepareTextContext(this.ctx);
                this.ctx.font = this.css(REFERENCE_SIZE);
            }
            a = ch === '\r' ? 0 : this.ctx.measureText(ch).width;
            this.advances.set(ch, a);
        }
        return a * size / REFERENCE_SIZE;
    }

    // Releases the measuring context (the cache of advances stays valid).
    dispose() { this.ctx = null; this.advances.clear(); }
}

// Glyphs one after another at their advances: no kerning, no ligatures, so that a drawn line is
// exactly as wide as its measured advances.
export function prepareTextContext(ctx) {
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    if ('fontKerning' in ctx) ctx.fontKerning = 'none';
    if ('textRendering' in ctx) ctx.textRendering = 'optimizeSpeed';
}

// [SECTION] Word wrap

const BLANK = 1, PUNCT = 2, OTHER = 0;

function charClass(ch) {
    const c = ch.codePointAt(0);
    if (c === 0x20 || c === 0x09 || c === 0x3000) return BLANK;
    if (c === 0x2E || c === 0x2C || c === 0x3B || c === 0x21 || c === 0x3F || c === 0x22 ||
        c === 0x3001 || c === 0x3002)
        return PUNCT;
    return OTHER;
}

// Where the line that starts at code point s of chars[s, end) ends at width: after the last
// whole word (or after punctuation not followed by a digit) that fits; inside a word only when
// the word alone is wider than the line; at least one character.
function wrapPosition(face, size, chars, s, end, width) {
    let lineWidth = 0, blankWidth = 0, spanWidth = 0;
    let spanEnd = s, prev = OTHER;
    const start = s;
    for (; s < end; ++s) {
        const ch = chars[s];
        if (ch === '\r') continue;
        const w = face.advance(ch, size);
        const cls = charClass(ch);
        if (cls === BLANK) {
            if (prev !== BLANK) {
                spanEnd = s;
                lineWidth += spanWidth;
                spanWidth = 0;
            }
            blankWidth += w;
        } else {
            const digit = ch >= '0' && ch <= '9';
            if (prev === PUNCT && cls !== PUNCT && !digit) {
                spanEnd = s;
                lineWidth += spanWidth + blankWidth;
                blankWidth = spanWidth = 0;
            }
            spanWidth += w;
        }
        if (spanWidth + blankWidth + lineWidth > width) {
            if (spanWidth + blankWidth > width) break;
            return spanEnd;
        }
        prev = cls;
    }
    if (s === start && s < end) return s + 1;
    return s;
}

function measure(face, size, chars, a, b) {
    let w = 0;
    for (let i = a; i < b; ++i) w += face.advance(chars[i], size);
    return w;
}

function wrapParagraph(face, size, chars, begin, end, width, lines) {
    if (begin === end) {
        lines.push({ start: begin, end, width: 0 });
        return;
    }
    let s = begin;
    while (s < end) {
        let b = wrapPosition(face, size, chars, s, end, width);
        if (b <= s || b > end) b = s + 1; // no progress: one whole character
        let lineEnd = b;
        while (lineEnd > s && chars[lineEnd - 1] === ' ') --lineEnd;
        lines.push({ start: s, end: lineEnd, width: 0 });
        s = b;
        while (s < end && chars[s] === ' ') ++s;
    }
}

// Lines of chars (an array of code point strings) at size: [start, end) and width in pixels.
export function layoutLines(face, chars, size, wrap, boxWidth) {
    const lines = [];
    const wrapping = wrap && boxWidth > 1;
    let start = 0;
    for (;;) {
        let nl = chars.indexOf('\n', start);
        const end = nl < 0 ? chars.length : nl;
        if (wrapping) wrapParagraph(face, size, chars, start, end, boxWidth, lines);
        else lines.push({ start, end, width: 0 });
        if (nl < 0) break;
        start = nl + 1;
    }
    for (const l of lines) l.width = measure(face, size, chars, l.start, l.end);
    return lines;
}

function blockHeight(n, spacing, size) { return (n - 1) * spacing * size + size; }

// A text layer's layout in title pixels: the size after autofit, the lines with their strings
// and origins (top-left), the baseline offset below a line's top, and the character count.
// null when there is nothing to draw.
export function layoutText(layer, text, face) {
    let s = layer.fontSize;
    if (!face || !text || !(s > 0)) return null;
    const chars = Array.from(text);
    const wrap = !!layer.wrap;
    let lines = layoutLines(face, chars, s, wrap, layer.w);
    let U = blockHeight(lines.length, layer.lineSpacing, s);
    let widest = 0;
    for (const l of lines) widest = Math.max(widest, l.width);
    if (layer.autofit && widest > 0 && (widest > layer.w || U > layer.h)) { // autofit only shrinks
        const fit = Math.min(layer.h / Math.max(U, 0.001), layer.w / Math.max(widest, 0.001));
        s *= Math.max(fit, 0.01);
        lines = layoutLines(face, chars, s, wrap, layer.w);
        U = blockHeight(lines.length, layer.lineSpacing, s);
    }
    let top = layer.y;
    if (layer.alignV === 1) top = layer.y + (layer.h - U) * 0.5;
    else if (layer.alignV === 2) top = layer.y + layer.h - U;
    const out = [];
    let count = 0;
    lines.forEach((l, i) => {
        let x = layer.x;
        if (layer.alignH === 1) x = layer.x + (layer.w - l.width) * 0.5;
        else if (layer.alignH === 2) x = layer.x + layer.w - l.width;
        const lineChars = chars.slice(l.start, l.end).filter((c) => c !== '\r');
        const y = top + i * layer.lineSpacing * s;
        out.push({ chars: lineChars, text: lineChars.join(''), x, y, width: l.width });
        count += lineChars.length;
    });
    // The editor's glyphs hang from the line's top by the ascent rounded up at the baked size.
    const raster = Math.min(s, MAX_RASTER_SIZE);
    const baseline = Math.ceil(face.ascentPerSize * raster) * (s / raster);
    return { size: s, lines: out, baseline, count, face, block: U };
}
