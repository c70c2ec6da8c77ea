// text.mjs — text layers laid out the way the editor lays them out: lines broken at line feeds
// and, with wrap on, at line-break opportunities within the box width; autofit shrinks the size
// until the block fits the box; each line is placed by the layer's alignment.
//
// Sizes follow the editor's font rasteriser, where a size in pixels is the font's ascent minus
// its descent (not its em): a face's CSS size is size * unitsPerEm / (ascent - descent).
//
// Text of Latin, Greek, Cyrillic and common symbols alone is measured glyph by glyph, as the
// editor measures it: sums of advances without kerning, wrapped by words. Any other text (joined
// scripts, marks, right-to-left, CJK) is shaped by the browser as it is drawn, so it is measured
// in whole runs: words between line-break opportunities, and each line as a whole for its
// alignment. A paragraph runs right to left when its first strong letter is right-to-left.

const REFERENCE_SIZE = 1000;   // CSS pixels at which advances are measured, then scaled
const MAX_RASTER_SIZE = 512;   // the editor bakes larger text at this size and scales it up
const MAX_CACHED_WIDTHS = 20000;

// One loaded face: its CSS family (null: the browser's generic sans-serif), the families of the
// fallback fonts the export copied for it (in the order the editor chose them), and the vertical
// metrics of its file.
export class Face {
    constructor(family, unitsPerEm, ascent, descent, fallbacks = []) {
        this.family = family;
        this.fallbacks = fallbacks;
        const height = ascent - descent;
        this.emPerSize = height > 0 && unitsPerEm > 0 ? unitsPerEm / height : 1;
        this.ascentPerSize = height > 0 ? ascent / height : 0.8;
        this.widths = new Map(); // string -> width at REFERENCE_SIZE (our size units)
        this.shapedWidths = new Map(); // the same, shaped with kerning and ligatures
        this.ctx = null;
        this.shapedCtx = null;
    }

    // CSS font shorthand for a size in our units.
    // Characters neither the face nor its fallbacks hold fall back to the generic sans-serif, not
    // to the browser's default (often a serif) face.
    css(size) {
        const families = [this.family, ...this.fallbacks].filter((f) => f);
        const stack = [...families.map((f) => JSON.stringify(f)), 'sans-serif'].join(', ');
        return `${size * this.emPerSize}px ${stack}`;
    }

    // Width of a string at size as the browser draws it (one character: its advance); shaped, as
    // shaped text is drawn (prepareTextContext).
    width(str, size, shaped = false) {
        const widths = shaped ? this.shapedWidths : this.widths;
        let a = widths.get(str);
        if (a === undefined) {
            let ctx = shaped ? this.shapedCtx : this.ctx;
            if (!ctx) {
                ctx = new OffscreenCanvas(1, 1).getContext('2d');
                prepareTextContext(ctx, shaped);
                ctx.font = this.css(REFERENCE_SIZE);
                if (shaped) this.shapedCtx = ctx;
                else this.ctx = ctx;
            }
            if (widths.size >= MAX_CACHED_WIDTHS) widths.clear();
            a = str === '\r' ? 0 : ctx.measureText(str).width;
            widths.set(str, a);
        }
        return a * size / REFERENCE_SIZE;
    }

    advance(ch, size) { return this.width(ch, size); }

    // The same face with another list of fallback families.
    withFallbacks(fallbacks) {
        const face = Object.create(Face.prototype);
        Object.assign(face, this, { fallbacks, widths: new Map(), shapedWidths: new Map() });
        face.ctx = face.shapedCtx = null;
        return face;
    }

    // Releases the measuring contexts and their widths.
    dispose() {
        this.ctx = this.shapedCtx = null;
        this.widths.clear();
        this.shapedWidths.clear();
    }
}

// Simple text: glyphs one after another at their advances, no kerning, no ligatures, so that a
// drawn line is exactly as wide as its measured advances (as the editor draws it). Shaped text:
// kerning and ligatures as the editor's shaper applies them by default.
export function prepareTextContext(ctx, shaped = false) {
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    if ('direction' in ctx) ctx.direction = 'ltr';
    if ('fontKerning' in ctx) ctx.fontKerning = shaped ? 'normal' : 'none';
    if ('textRendering' in ctx) ctx.textRendering = shaped ? 'optimizeLegibility' : 'optimizeSpeed';
}

// [SECTION] Word wrap of simple text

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

// [SECTION] Scripts and direction

// Latin, Greek, Cyrillic and the common digits, punctuation and symbols of the first plane,
// without combining marks or direction marks: the text the editor draws glyph by glyph.
const SIMPLE_TEXT = /^[\p{Script=Latin}\p{Script=Greek}\p{Script=Cyrillic}\p{Script=Common}]*$/u;
const NOT_SIMPLE =
        /[\p{M}\u200B-\u200F\u202A-\u202E\u2066-\u2069\u3000-\u303F\uFF00-\uFFEF\u{10000}-\u{10FFFF}]/u;

export function isSimpleText(text) { return SIMPLE_TEXT.test(text) && !NOT_SIMPLE.test(text); }

const LETTER = /\p{L}/u;
const RTL_LETTER = new RegExp('[\\p{Script=Arabic}\\p{Script=Hebrew}\\p{Script=Syriac}' +
        '\\p{Script=Thaana}\\p{Script=Nko}\\p{Script=Samaritan}\\p{Script=Mandaic}' +
        '\\p{Script=Adlam}\\p{Script=Hanifi_Rohingya}]', 'u');

// Whether chars[a, b) runs right to left: its first strong character (a letter, or a
// left-to-right or right-to-left mark) decides; none means left to right.
export function paragraphRtl(chars, a, b) {
    for (let i = a; i < b; ++i) {
        const ch = chars[i];
        if (ch === '\u200F' || ch === '\u061C') return true;
        if (ch === '\u200E') return false;
        if (LETTER.test(ch)) return RTL_LETTER.test(ch);
    }
    return false;
}

// [SECTION] Line-break opportunities

// Classes of the Unicode line-breaking rules, as far as they decide breaks in titles: spaces
// break after them; ideographs, kana and Hangul on either side; closing and infix punctuation
// and small kana never begin a line; opening punctuation never ends one; quotes, no-break
// spaces and joiners hold their neighbours; hyphens break after them unless a digit follows;
// letters and digits (Thai and its neighbours included, which have no spaces between words)
// hold together.
const AL = 0, SP = 1, ID = 2, CL = 3, OP = 4, QU = 5, GL = 6, CM = 7, ZW = 8, HY = 9, BA = 10,
    B2 = 11, NU = 12, ZWJ = 13, CW = 14; // CW: closing punctuation and small kana of CJK

const CLOSING = new Set(Array.from(
        ')]}!?,.:;/\u203C\u2047\u2048\u2049\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015' +
        '\u3017\u3019\u301B\u301E\u301F\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF3D\uFF5D' +
        '\uFF60\uFF61\uFF63\uFF64\u30FC\u3005\u303B\u309B\u309C\u309D\u309E\u30A0\u30FB\u30FD' +
        '\u30FE\uFF65\uFF70\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095' +
        '\u3096\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6' +
        '\u31F0\u31F1\u31F2\u31F3\u31F4\u31F5\u31F6\u31F7\u31F8\u31F9\u31FA\u31FB\u31FC' +
        '\u31FD\u31FE\u31FF\u060C\u061B\u061F\u066A\u06D4\u05C3\u0964\u0965\u0E5A\u0E5B'));
const OPENING = new Set(Array.from(
        '([{\u00A1\u00BF\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\u301D\uFF08' +
        '\uFF3B\uFF5B\uFF5F\uFF62'));
const QUOTES = new Set(Array.from('"\'\u00AB\u00BB\u2018\u2019\u201B\u201C\u201D\u201F\u2039\u203A'));
const GLUE = new Set(Array.from('\u00A0\u202F\u2007\u2060\uFEFF\u2011\u0F0C\u034F'));
const BREAK_AFTER = new Set(Array.from('\u00AD\u2010\u2012\u2013\u3000|\u05BE\u0F0B\u1680'));
const IDEOGRAPHIC = new RegExp('[\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}' +
        '\\p{Script=Hangul}\\p{Script=Bopomofo}\\p{Script=Yi}\\p{Extended_Pictographic}' +
        '\\u3000-\\u303F\\uFF01-\\uFF60\\uFFE0-\\uFFE6]', 'u');
const MARK = /[\p{M}\u200C\uFE00-\uFE0F\u{1F3FB}-\u{1F3FF}\u{E0020}-\u{E007F}]/u;
const DIGIT = /\p{Nd}/u;

function breakClass(ch) {
    if (ch === ' ' || ch === '\t') return SP;
    if (ch === '\u200B') return ZW;
    if (ch === '\u200D') return ZWJ;
    if (ch === '-') return HY;
    if (ch === '\u2014') return B2;
    if (CLOSING.has(ch)) return IDEOGRAPHIC.test(ch) ? CW : CL;
    if (OPENING.has(ch)) return OP;
    if (QUOTES.has(ch)) return QU;
    if (GLUE.has(ch)) return GL;
    if (BREAK_AFTER.has(ch)) return BA;
    if (MARK.test(ch)) return CM;
    if (IDEOGRAPHIC.test(ch)) return ID;
    if (DIGIT.test(ch)) return NU;
    return AL;
}

// Whether a line may begin with chars[i], given the class before it (of the last character that
// is neither a space nor a mark), whether spaces came between, and the class right before.
function mayBreak(before, spaces, last, cls) {
    if (cls === SP || cls === CM || cls === ZWJ || last === ZWJ) return false;
    if (last === ZW) return true;
    if (cls === CL || cls === CW || cls === QU || cls === GL) return false;
    if (before === OP) return false;
    if (!spaces && (before === QU || before === GL)) return false;
    if (spaces) return true;
    if (before === HY) return cls !== NU;
    if (before === BA) return true;
    if (cls === HY || cls === BA) return false;
    if (before === B2 || cls === B2) return !(before === B2 && cls === B2);
    return before === ID || before === CW || cls === ID;
}

// The positions in (a, b) where a line may begin, ascending, then b.
export function breakOpportunities(chars, a, b) {
    const out = [];
    let before = null, spaces = false, last = null;
    for (let i = a; i < b; ++i) {
        const cls = breakClass(chars[i]);
        if (i > a && before !== null && mayBreak(before, spaces, last, cls)) out.push(i);
        last = cls;
        if (cls === SP) spaces = true;
        else if (cls !== CM && cls !== ZWJ) {
            before = cls;
            spaces = false;
        } else if (before === null) before = AL; // a mark at the start stands as a letter
    }
    out.push(b);
    return out;
}

// [SECTION] Wrap of shaped text

const graphemes = typeof Intl !== 'undefined' && Intl.Segmenter
        ? new Intl.Segmenter(undefined, { granularity: 'grapheme' })
        : null;

// Ends (code point indices) of the user-perceived characters of chars[a, b), so that a word too
// wide for its line is cut between letters, never between a letter and its marks.
function clusterEnds(chars, a, b) {
    if (!graphemes) return Array.from({ length: b - a }, (_, k) => a + k + 1);
    const ends = [];
    let at = a;
    for (const { segment } of graphemes.segment(chars.slice(a, b).join(''))) {
        at += Array.from(segment).length;
        ends.push(at);
    }
    return ends;
}

function trimSpacesEnd(chars, s, e) {
    while (e > s && (chars[e - 1] === ' ' || chars[e - 1] === '\t' || chars[e - 1] === '\u3000')) --e;
    return e;
}

// Lines of chars[begin, end) at width: as many words (runs between break opportunities, each
// measured whole) as fit, spaces at a line's end not counted; a word wider than the line alone
// is cut between characters.
function wrapShapedParagraph(face, size, chars, begin, end, width, lines) {
    const text = (s, e) => chars.slice(s, e).join('');
    let lineStart = begin, lineWidth = 0, s = begin;
    for (const e of breakOpportunities(chars, begin, end)) {
        const body = trimSpacesEnd(chars, s, e);
        const bodyWidth = face.width(text(s, body), size, true);
        if (lineStart < s && lineWidth + bodyWidth > width) {
            lines.push({ start: lineStart, end: trimSpacesEnd(chars, lineStart, s) });
            lineStart = s;
            lineWidth = 0;
        }
        if (lineStart === s && bodyWidth > width) {
            // Cluster by cluster, each measured alone: a word of any length costs one pass.
            let pieceStart = s, pieceEnd = s, pieceWidth = 0;
            for (const c of clusterEnds(chars, s, body)) {
                const w = face.width(text(pieceEnd, c), size, true);
                if (pieceEnd > pieceStart && pieceWidth + w > width) {
                    lines.push({ start: pieceStart, end: pieceEnd });
                    pieceStart = pieceEnd;
                    pieceWidth = 0;
                }
                pieceWidth += w;
                pieceEnd = c;
            }
            lineStart = pieceStart;
            lineWidth = pieceWidth + face.width(text(body, e), size, true);
        } else {
            lineWidth += face.width(text(s, e), size, true);
        }
        s = e;
    }
    lines.push({ start: lineStart, end: trimSpacesEnd(chars, lineStart, end) });
}

// [SECTION] Layout

// Lines of chars (an array of code point strings) at size: [start, end), width in pixels and
// direction. shaped: chars are not simple text (isSimpleText), and hold no carriage return.
export function layoutLines(face, chars, size, wrap, boxWidth, shaped = false) {
    const lines = [];
    const wrapping = wrap && boxWidth > 1;
    let start = 0;
    for (;;) {
        let nl = chars.indexOf('\n', start);
        const end = nl < 0 ? chars.length : nl;
        const first = lines.length;
        if (!wrapping) lines.push({ start, end, width: 0 });
        else if (shaped) wrapShapedParagraph(face, size, chars, start, end, boxWidth, lines);
        else wrapParagraph(face, size, chars, start, end, boxWidth, lines);
        const rtl = shaped && paragraphRtl(chars, start, end);
        for (let i = first; i < lines.length; ++i) lines[i].rtl = rtl;
        if (nl < 0) break;
        start = nl + 1;
    }
    for (const l of lines)
        l.width = shaped ? face.width(chars.slice(l.start, l.end).join(''), size, true)
                         : measure(face, size, chars, l.start, l.end);
    return lines;
}

function blockHeight(n, spacing, size) { return (n - 1) * spacing * size + size; }

// A text layer's layout in title pixels: the size after autofit, the lines with their strings
// and origins (top-left), the baseline offset below a line's top, and the character count.
// null when there is nothing to draw.
export function layoutText(layer, text, face) {
    let s = layer.fontSize;
    if (!face || !text || !(s > 0)) return null;
    const shaped = !isSimpleText(text);
    const chars = shaped ? Array.from(text).filter((c) => c !== '\r') : Array.from(text);
    const wrap = !!layer.wrap;
    let lines = layoutLines(face, chars, s, wrap, layer.w, shaped);
    let U = blockHeight(lines.length, layer.lineSpacing, s);
    let widest = 0;
    for (const l of lines) widest = Math.max(widest, l.width);
    if (layer.autofit && widest > 0 && (widest > layer.w || U > layer.h)) { // autofit only shrinks
        const fit = Math.min(layer.h / Math.max(U, 0.001), layer.w / Math.max(widest, 0.001));
        s *= Math.max(fit, 0.01);
        lines = layoutLines(face, chars, s, wrap, layer.w, shaped);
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
        out.push({ chars: lineChars, text: lineChars.join(''), x, y, width: l.width, rtl: l.rtl });
        count += lineChars.length;
    });
    // The editor's glyphs hang from the line's top by the ascent rounded up at the baked size.
    const raster = Math.min(s, MAX_RASTER_SIZE);
    const baseline = Math.ceil(face.ascentPerSize * raster) * (s / raster);
    return { size: s, lines: out, baseline, count, face, block: U, shaped };
}
