// evaluate.mjs — a layer's animation at a time, computed exactly as the title core computes it
// for the editor: the In and Out presets (effect, direction, easing, delay, duration) and the
// four keyframe tracks (position, scale, rotation, opacity).
//
// Time runs on two clocks, in seconds. The In clock starts when the title starts coming on;
// keyframes and In delays lie on it. The Out clock starts when the title starts going off; while
// the Out plays, every keyed property stays at its last key.

import {
    EASE_LINEAR, EASE_OUT, EASE_OVERSHOOT, EASE_SMOOTH, EFFECT_FADE, EFFECT_FLY, EFFECT_GROW,
    EFFECT_NONE, EFFECT_POP, EFFECT_SLIDE, EFFECT_TYPEWRITER, EFFECT_WIPE, EFFECT_ZOOM,
    FROM_BOTTOM, FROM_LEFT, FROM_RIGHT, FROM_TOP, INTERP_EASE, INTERP_HOLD, INTERP_LINEAR,
    KEY_MERGE_DISTANCE, MAX_ANIM_TIME, MAX_KEYS,
    MAX_PRESET_DURATION, PHASE_EDIT, PHASE_IN, PHASE_OUT,
} from './constants.mjs';

const SLIDE_MIN = 40, SLIDE_MAX = 400; // slide travel, title pixels
const DEG = Math.PI / 180;

// Like std::clamp: a NaN stays NaN.
export function clamp(v, lo, hi) { return v < lo ? lo : (hi < v ? hi : v); }
// A NaN reads as the low end.
function clampNanLow(v, lo, hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); }
function clampInt(v, lo, hi) {
    const n = Number.isFinite(v) ? Math.trunc(v) : lo;
    return n < lo ? lo : (n > hi ? hi : n);
}

function smoothCurve(u) {
    if (u < 0.5) return 4 * u * u * u;
    const v = 2 - 2 * u;
    return 1 - v * v * v / 2;
}

export function easeValue(ease, u) {
    switch (clampInt(ease, EASE_LINEAR, EASE_OVERSHOOT)) {
    case EASE_LINEAR: return u;
    case EASE_SMOOTH: return smoothCurve(u);
    case EASE_OUT: { const v = 1 - u; return 1 - v * v * v; }
    default: { const m = u - 1; return 1 + 2.70158 * m * m * m + 1.70158 * m * m; } // back ease out
    }
}

// Times are single-precision floats in the core: they are rounded the same way here, so that a
// layer starts moving at exactly the frame it does in the editor.
const f32 = Math.fround;

export function clampPreset(p) {
    const src = p || {};
    return {
        effect: clampInt(src.effect, EFFECT_NONE, EFFECT_TYPEWRITER),
        from: clampInt(src.from, FROM_LEFT, FROM_BOTTOM),
        ease: clampInt(src.ease, EASE_LINEAR, EASE_OVERSHOOT),
        delay: Number.isFinite(src.delay) ? f32(clamp(src.delay, 0, MAX_ANIM_TIME)) : 0,
        duration: Number.isFinite(src.duration)
                ? f32(clamp(src.duration, 0, MAX_PRESET_DURATION))
                : 0.5,
    };
}

// A track as [[time, x, y, interp], ...], repaired: non-finite keys dropped, times and interp
// clamped, sorted by time (stable), near-equal times merged (the later key wins), 48 at most.
export function normalizeTrack(keys) {
    const kept = [];
    for (const k of Array.isArray(keys) ? keys : []) {
        if (!Array.isArray(k) || k.length < 3) continue;
        const [t, x, y] = k;
        if (!Number.isFinite(t) || !Number.isFinite(x) || !Number.isFinite(y)) continue;
        const interp = clampInt(k[3], INTERP_LINEAR, INTERP_HOLD);
        kept.push([f32(clamp(t, 0, MAX_ANIM_TIME)), f32(x), f32(y), interp]);
    }
    kept.sort((a, b) => a[0] - b[0]); // Array.prototype.sort is stable
    const out = [];
    for (const k of kept) {
        if (out.length > 0 && k[0] - out[out.length - 1][0] < KEY_MERGE_DISTANCE)
            out[out.length - 1] = k;
        else out.push(k);
    }
    return out.slice(0, MAX_KEYS);
}

// The value [x, y] of a normalised, non-empty track at time t.
export function sampleTrack(keys, t) {
    const first = keys[0], last = keys[keys.length - 1];
    if (!(t > first[0])) return [first[1], first[2]];
    if (t >= last[0]) return [last[1], last[2]];
    let k = 0;
    while (k + 1 < keys.length && keys[k + 1][0] <= t) ++k;
    const a = keys[k], b = keys[k + 1];
    if (a[3] === INTERP_HOLD || !(b[0] > a[0])) return [a[1], a[2]];
    let u = (t - a[0]) / (b[0] - a[0]);
    if (a[3] === INTERP_EASE) u = smoothCurve(clamp(u, 0, 1));
    return [a[1] + u * (b[1] - a[1]), a[2] + u * (b[2] - a[2])];
}

function baseScale(s) {
    if (!Number.isFinite(s)) return 1;
    return s < 0 ? 0 : s;
}

// The layer's tracks normalised once; the data never changes while the graphic runs.
export function layerTracks(layer) {
    const keys = layer.keys || {};
    return {
        position: normalizeTrack(keys.position),
        scale: normalizeTrack(keys.scale),
        rotation: normalizeTrack(keys.rotation),
        opacity: normalizeTrack(keys.opacity),
    };
}

// Position, scale, rotation and opacity after the tracks; with atTime false every track gives
// its last key (the Out and Held phases).
function keyedValues(layer, tracks, atTime, t) {
    const v = {
        x: layer.x, y: layer.y, scale: baseScale(layer.scale), rotation: layer.rotation,
        opacity: layer.opacity,
    };
    const sample = (keys) => {
        if (keys.length === 0) return null;
        if (atTime) return sampleTrack(keys, t);
        const k = keys[keys.length - 1];
        return [k[1], k[2]];
    };
    let s;
    if ((s = sample(tracks.position))) { v.x = s[0]; v.y = s[1]; }
    if ((s = sample(tracks.scale))) v.scale = s[0] < 0 ? 0 : s[0];
    if ((s = sample(tracks.rotation))) v.rotation = s[0];
    if ((s = sample(tracks.opacity))) v.opacity = clamp(s[0], 0, 1);
    return v;
}

// The box the presets move: the keyed box scaled about the centre of the unscaled box.
function effectBox(layer, keyed) {
    const w = keyed.scale * layer.w, h = keyed.scale * layer.h;
    return {
        x: keyed.x + (layer.w - w) / 2, y: keyed.y + (layer.h - h) / 2, w, h,
        rotation: keyed.rotation,
        isText: layer.type === 'text',
    };
}

export function fullyOnSample() {
    return {
        offsetX: 0, offsetY: 0, scaleX: 1, scaleY: 1, rotation: 0, effectOpacity: 1,
        clipLeft: 0, clipTop: 0, clipRight: 1, clipBottom: 1, reveal: 1, visible: true, opacity: 1,
    };
}

function hiddenSample() {
    const s = fullyOnSample();
    s.effectOpacity = 0;
    s.reveal = 0;
    s.visible = false;
    return s;
}

function wipe(s, from, e) {
    const q = clamp(e, 0, 1);
    if (from === FROM_LEFT) s.clipRight = q;
    else if (from === FROM_RIGHT) s.clipLeft = 1 - q;
    else if (from === FROM_TOP) s.clipBottom = q;
    else s.clipTop = 1 - q;
}

function slide(s, from, e, box) {
    const across = from === FROM_LEFT || from === FROM_RIGHT;
    const dist = (1 - e) * clampNanLow((across ? box.w : box.h) / 2, SLIDE_MIN, SLIDE_MAX);
    if (from === FROM_LEFT) s.offsetX = -dist;
    else if (from === FROM_RIGHT) s.offsetX = dist;
    else if (from === FROM_TOP) s.offsetY = -dist;
    else s.offsetY = dist;
    s.effectOpacity = clamp(e, 0, 1);
}

// Enters from outside the picture: the rotated box's far side starts on the picture's edge.
function fly(s, from, e, box, W, H) {
    const sn = Math.abs(Math.sin(box.rotation * DEG)), cs = Math.abs(Math.cos(box.rotation * DEG));
    const hw = (sn * box.h + cs * box.w) / 2, hh = (cs * box.h + sn * box.w) / 2;
    const cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    const rest = 1 - e;
    if (from === FROM_LEFT) s.offsetX = -rest * (cx + hw);
    else if (from === FROM_RIGHT) s.offsetX = rest * (W - (cx - hw));
    else if (from === FROM_TOP) s.offsetY = -rest * (cy + hh);
    else s.offsetY = rest * (H - (cy - hh));
}

// Stretches out from the side named by the direction, which stays in place under rotation.
function grow(s, from, e, box) {
    const a = e < 0 ? 0 : e, c = 1 - a;
    let shiftX = 0, shiftY = 0;
    if (from === FROM_LEFT) { s.scaleX = a; shiftX = -c * box.w / 2; }
    else if (from === FROM_RIGHT) { s.scaleX = a; shiftX = c * box.w / 2; }
    else if (from === FROM_TOP) { s.scaleY = a; shiftY = -c * box.h / 2; }
    else { s.scaleY = a; shiftY = c * box.h / 2; }
    const sn = Math.sin(box.rotation * DEG), cs = Math.cos(box.rotation * DEG);
    s.offsetX = cs * shiftX - sn * shiftY;
    s.offsetY = sn * shiftX + cs * shiftY;
}

function applyEffect(s, p, h, e, box, W, H) {
    switch (p.effect) {
    case EFFECT_FADE: s.effectOpacity = clamp(e, 0, 1); break;
    case EFFECT_SLIDE: slide(s, p.from, e, box); break;
    case EFFECT_FLY: fly(s, p.from, e, box, W, H); break;
    case EFFECT_WIPE: wipe(s, p.from, e); break;
    case EFFECT_GROW: grow(s, p.from, e, box); break;
    case EFFECT_ZOOM:
        s.scaleX = s.scaleY = e < 0 ? 0 : e;
        s.effectOpacity = clamp(e, 0, 1);
        break;
    case EFFECT_POP:
        s.scaleX = s.scaleY = e < 0 ? 0 : e;
        s.effectOpacity = Math.min(4 * h, 1);
        break;
    case EFFECT_TYPEWRITER:
        if (box.isText) s.reveal = h; // characters appear at an even pace, never eased
        else wipe(s, FROM_LEFT, e);
        break;
    default: break; // cut: only hidden or fully on
    }
}

function presetEffect(preset, box, W, H, outPhase, t) {
    const p = clampPreset(preset);
    const d = f32(t - p.delay);
    let h = (p.effect === EFFECT_NONE || p.duration <= 0) ? (d >= 0 ? 1 : 0)
                                                          : clampNanLow(f32(d / p.duration), 0, 1);
    if (outPhase) h = 1 - h; // the Out motion is the In motion played backwards
    if (h <= 0) return hiddenSample();
    if (h >= 1) return fullyOnSample();
    // Pop always bounces with the back ease, whatever its ease field says.
    const e = easeValue(p.effect === EFFECT_POP ? EASE_OVERSHOOT : p.ease, h);
    const s = fullyOnSample();
    applyEffect(s, p, h, e, box, W, H);
    return s;
}

// The layer at time t on the clock of phase, relative to its stored fields: offsets in title
// pixels, scales about the centre of the stored box, added rotation, the preset's opacity
// factor, the visible part of the box, the revealed fraction of a text, and the keyed opacity.
// tracks comes from layerTracks(layer).
export function evaluateAnimation(layer, tracks, W, H, phase, time) {
    const t = f32(time);
    const atTime = phase === PHASE_IN || phase === PHASE_EDIT;
    const keyed = keyedValues(layer, tracks, atTime, t);
    const box = effectBox(layer, keyed);
    let s;
    if (phase === PHASE_IN || phase === PHASE_OUT) {
        const preset = phase === PHASE_IN ? layer.in : layer.out;
        s = presetEffect(preset, box, W, H, phase === PHASE_OUT, t);
    } else {
        s = fullyOnSample();
    }
    s.offsetX += keyed.x - layer.x;
    s.offsetY += keyed.y - layer.y;
    s.scaleX *= keyed.scale;
    s.scaleY *= keyed.scale;
    s.rotation += keyed.rotation - layer.rotation;
    s.opacity = keyed.opacity;
    return s;
}
