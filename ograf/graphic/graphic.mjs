// graphic.mjs — an OGraf graphic (EBU OGraf v1) that plays one title exported from Halvorn Title
// Designer: its layers drawn into a canvas as the editor draws them, its In and Out animations,
// and its live fields (every text layer, found by its field key) filled from the renderer's data.
//
// One step: playAction plays the In animation and holds the title on; stopAction plays the Out.
// Non-real-time renderers set a schedule of actions and ask for frames with goToTime.
//
// [SECTION] Field data
// [SECTION] Resources: fonts, pictures, layouts
// [SECTION] The graphic

import title from './title.mjs';
import { MAX_FIELD_LENGTH, PHASE_HELD, PHASE_IN, PHASE_OUT } from './constants.mjs';
import { layerTracks } from './evaluate.mjs';
import { Face, layoutText, prepareTextContext } from './text.mjs';
import { drawTitle } from './draw.mjs';

// The action types a schedule may hold.
const ACTION_TYPES = new Set(['updateAction', 'playAction', 'stopAction', 'customAction']);

// [SECTION] Field data

// A layer name's field key, as the exporter makes it: ASCII letters in lower case, digits, "_" and
// "-" as they are, every other byte of the name's UTF-8 form "_" ("Guest Name" and "guest_name"
// are the same field); "_unnamed_" for an unnamed layer; one more "_" before a key that would
// start with "_" or "v_", so no key is vendor data.
export function fieldKey(name) {
    if (name === '') return '_unnamed_';
    let key = '';
    for (const b of new TextEncoder().encode(name)) {
        if (b >= 0x41 && b <= 0x5A) key += String.fromCharCode(b + 32);
        else if ((b >= 0x61 && b <= 0x7A) || (b >= 0x30 && b <= 0x39) || b === 0x5F || b === 0x2D)
            key += String.fromCharCode(b);
        else key += '_';
    }
    return key.startsWith('_') || key.startsWith('v_') ? '_' + key : key;
}

// Characters (code points) of a string: a surrogate pair counts once.
function characterCount(s) {
    let n = s.length;
    for (let i = 0; i + 1 < s.length; ++i) {
        const c = s.charCodeAt(i), d = s.charCodeAt(i + 1);
        if (c >= 0xD800 && c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF) { --n; ++i; }
    }
    return n;
}

function reply(statusCode, statusMessage, extra) {
    return Object.assign({ statusCode, statusMessage }, extra || {});
}

// Checks a data object against the title's fields: a key names a field by its key (as the
// manifest gives it) or by the layer's name; every value must be a string of at most
// MAX_FIELD_LENGTH characters. Keys starting with "v_" are vendor fields and are left alone; keys
// that name no field are listed in unknown (the known fields still apply). Returns
// { changes, unknown } (changes a Map from field key to text) or { error } (a 4xx reply, and
// nothing may change).
export function checkFieldData(data, fields) {
    const changes = new Map(), unknown = [];
    if (data === undefined || data === null) return { changes, unknown };
    if (typeof data !== 'object' || Array.isArray(data))
        return { error: reply(400, 'data must be an object of field texts') };
    for (const [name, value] of Object.entries(data)) {
        if (name.startsWith('v_')) continue;
        const key = fields.has(name) ? name : fieldKey(name);
        if (!fields.has(key)) {
            unknown.push(name.slice(0, 100));
            continue;
        }
        if (changes.has(key)) return { error: reply(400, `field "${key}" is given twice`) };
        if (typeof value !== 'string')
            return { error: reply(400, `field "${key}" must be a string`) };
        if (value.length > MAX_FIELD_LENGTH && characterCount(value) > MAX_FIELD_LENGTH) {
            const message = `field "${key}" is longer than ${MAX_FIELD_LENGTH} characters`;
            return { error: reply(413, message) };
        }
        changes.set(key, value);
    }
    return { changes, unknown };
}

// The 200 reply of an action that took its data, naming what it left aside: files of fonts that
// did not load (their text is drawn with the browser's sans-serif) and data keys that name no
// field. The message names a few of each; result lists up to 100.
function okReply(notes) {
    let message = 'OK';
    const result = {};
    for (const [what, list, resultKey] of notes) {
        if (!list.length) continue;
        const shown = list.slice(0, 5).map((n) => JSON.stringify(n)).join(', ');
        message += `; ${what}: ${shown}${list.length > 5 ? ` and ${list.length - 5} more` : ''}`;
        result[resultKey] = list.slice(0, 100);
    }
    return Object.keys(result).length ? reply(200, message, { result }) : reply(200, 'OK');
}

// [SECTION] Resources: fonts, pictures, layouts

function fileUrl(file) { return new URL(file, import.meta.url).href; }

// Each face gets a family name of its own, so that two graphics on one page never share one.
// The files load together; one that cannot be loaded is listed in failed, and its layers are
// drawn with the browser's generic sans-serif face. A face's fallbacks (the fonts the exporter
// copied for characters it lacks) follow it in its font stack.
async function loadFaces(fonts) {
    const prefix = `hvf-${Math.random().toString(36).slice(2, 10)}-`;
    const loaded = await Promise.all(fonts.map(async (f, i) => {
        try {
            const face = new FontFace(prefix + i, `url(${JSON.stringify(fileUrl(f.file))})`);
            await face.load();
            return face;
        } catch (e) {
            return null;
        }
    }));
    const added = loaded.filter((face) => face);
    for (const face of added) document.fonts.add(face);
    const family = (i) => (loaded[i] ? prefix + i : null);
    const faces = fonts.map((f, i) => new Face(family(i), f.unitsPerEm, f.ascent, f.descent,
            (f.fallbacks || []).map(family).filter((name) => name)));
    const failed = fonts.filter((f, i) => !loaded[i]).map((f) => f.file);
    return { faces, added, failed };
}

async function loadPictures(layers) {
    const pictures = new Map();
    const files = new Set(layers.filter((l) => l.picture).map((l) => l.picture));
    await Promise.all([...files].map(async (file) => {
        try {
            const img = new Image();
            img.src = fileUrl(file);
            await img.decode();
            pictures.set(file, img);
        } catch (e) {
            pictures.set(file, null); // drawn as the placeholder
        }
    }));
    return pictures;
}

// Everything the drawing code needs besides the title: sizes, tracks, faces, pictures (with
// tinted copies for shadows), text layouts for the current field texts, a scratch canvas.
class Resources {
    constructor(t, faces, pictures) {
        this.width = t.width;
        this.height = t.height;
        this.tracks = t.layers.map(layerTracks);
        this.faces = faces;
        this.pictures = pictures;
        this.tinted = new Map();
        this.layouts = new Map(); // layer -> layout for its current text
        this.texts = new Map();   // layer -> text the layout was made for
        this.scratchCtx = null;
        this.fieldTexts = new Map();
        // Without a font file of its own a layer is drawn with the browser's sans-serif face.
        this.fallbackFace = new Face(null, 2048, 1854, -434);
        this.layerFaces = new Map(); // "face:fallbacks" -> the face with the layer's font stack
    }

    // A layer's face: its font, then the fallbacks its own text uses in the order the editor
    // chose them (so that where two fallbacks hold a character, the editor's choice comes
    // first), then the font's other fallbacks for texts changed live.
    face(layer) {
        const base = this.faces[layer.face];
        if (!base || !layer.fallbacks || !layer.fallbacks.length) return base || this.fallbackFace;
        const key = `${layer.face}:${layer.fallbacks.join(',')}`;
        let face = this.layerFaces.get(key);
        if (!face) {
            const own = layer.fallbacks.map((i) => this.faces[i] && this.faces[i].family)
                    .filter((family) => family);
            face = base.withFallbacks([...own, ...base.fallbacks.filter((f) => !own.includes(f))]);
            this.layerFaces.set(key, face);
        }
        return face;
    }

    text(layer) {
        if (layer.field !== undefined && this.fieldTexts.has(layer.field))
            return this.fieldTexts.get(layer.field);
        return layer.text;
    }

    layout(layer) {
        const text = this.text(layer);
        if (this.texts.get(layer) !== text) {
            this.texts.set(layer, text);
            this.layouts.set(layer, layoutText(layer, text, this.face(layer)));
        }
        return this.layouts.get(layer);
    }

    // The picture, or a copy multiplied by tint (8-bit red, green, blue) for shadows.
    picture(file, tint) {
        const img = this.pictures.get(file);
        if (!img || !tint) return img || null;
        const key = `${file}|${tint.join(',')}`;
        let c = this.tinted.get(key);
        if (!c) {
            c = new OffscreenCanvas(img.naturalWidth, img.naturalHeight);
            const g = c.getContext('2d');
            g.drawImage(img, 0, 0);
            g.globalCompositeOperation = 'multiply';
            g.fillStyle = `rgb(${tint[0]},${tint[1]},${tint[2]})`;
            g.fillRect(0, 0, c.width, c.height);
            g.globalCompositeOperation = 'destination-in';
            g.drawImage(img, 0, 0);
            this.tinted.set(key, c);
        }
        return c;
    }

    // A blank scratch context of w x h pixels without a transform. The drawing code takes its
    // picture with transferToImageBitmap, which hands the pixels over without a copy and leaves
    // the canvas blank again.
    scratch(w, h) {
        if (!this.scratchCtx) this.scratchCtx = new OffscreenCanvas(w, h).getContext('2d');
        const sc = this.scratchCtx;
        if (sc.canvas.width !== w || sc.canvas.height !== h) {
            sc.canvas.width = w;
            sc.canvas.height = h;
        }
        sc.setTransform(1, 0, 0, 1, 0, 0);
        sc.globalCompositeOperation = 'source-over';
        prepareTextContext(sc);
        return sc;
    }

    dispose() {
        for (const f of this.faces) f.dispose();
        for (const f of this.layerFaces.values()) f.dispose();
        this.layerFaces.clear();
        this.pictures.clear();
        this.tinted.clear();
        this.layouts.clear();
        this.texts.clear();
        this.scratchCtx = null;
    }
}

// [SECTION] The graphic

const FIELDS = new Set(title.layers.filter((l) => l.field !== undefined).map((l) => l.field));

// What is on screen: off (nothing), the In from t0 (held once it has played), or the Out from
// t0 (off once it has played). Times in milliseconds on the graphic's clock.
function frameAt(show, now) {
    if (show.mode === 'off') return { phase: null, time: 0 };
    const t = (now - show.t0) / 1000;
    if (show.mode === 'in')
        return t >= title.inLength ? { phase: PHASE_HELD, time: 0 } : { phase: PHASE_IN, time: t };
    return t >= title.outLength ? { phase: null, time: 0 } : { phase: PHASE_OUT, time: t };
}

export default class HalvornTitleGraphic extends HTMLElement {
    constructor() {
        super();
        this.res = null;
        this.canvas = null;
        this.ctx = null;
        this.realtime = true;
        this.fields = new Map();  // field key -> text, as loaded and updated
        this.loaded = new Map();  // the field texts of load(), where a schedule starts
        this.step = undefined;    // undefined: not played yet; 0: on; 'end': played off
        this.show = { mode: 'off', t0: 0 };
        this.now = 0;             // non-real-time clock, milliseconds
        this.schedule = [];       // [{ timestamp, action }] in time order
        this.frame = 0;           // requestAnimationFrame id
        this.timers = new Set();  // timeouts of animations being waited for
        this.scheduled = new Set(); // timeouts of a schedule run in real time
        this.waiting = [];        // resolvers of actions that wait for an animation to end
        this.disposed = false;
    }

    // [SECTION] OGraf interface

    async load(params) {
        const p = params || {};
        this.realtime = p.renderType !== 'non-realtime';
        const root = this.shadowRoot || this.attachShadow({ mode: 'open' });
        this.canvas = document.createElement('canvas');
        this.canvas.width = title.width;
        this.canvas.height = title.height;
        this.canvas.style.cssText =
                'position:absolute;left:0;top:0;width:100%;height:100%;display:block';
        root.appendChild(this.canvas);
        this.ctx = this.canvas.getContext('2d');
        const [{ faces, added, failed }, pictures] =
                await Promise.all([loadFaces(title.fonts), loadPictures(title.layers)]);
        this.fontFaces = added;
        this.res = new Resources(title, faces, pictures);
        const checked = checkFieldData(p.data, FIELDS);
        if (!checked.error) for (const [k, v] of checked.changes) this.fields.set(k, v);
        this.loaded = new Map(this.fields);
        this.render();
        return checked.error || okReply([
            ['fonts not loaded, drawn with sans-serif', failed, 'missingFonts'],
            ['unknown fields ignored', checked.unknown, 'unknownFields'],
        ]);
    }

    async dispose() {
        this.disposed = true;
        if (this.frame) cancelAnimationFrame(this.frame);
        this.frame = 0;
        for (const set of [this.timers, this.scheduled]) {
            for (const t of set) clearTimeout(t);
            set.clear();
        }
        this.settle();
        if (this.fontFaces) for (const f of this.fontFaces) document.fonts.delete(f);
        this.fontFaces = [];
        if (this.res) this.res.dispose();
        this.res = null;
        if (this.canvas) this.canvas.remove();
        this.canvas = this.ctx = null;
        this.schedule = [];
        return reply(200, 'OK');
    }

    async updateAction(params) {
        if (!this.res) return reply(409, 'the graphic is not loaded');
        const checked = checkFieldData((params || {}).data, FIELDS);
        if (checked.error) return checked.error;
        this.record({ type: 'updateAction', params });
        for (const [k, v] of checked.changes) this.fields.set(k, v);
        this.render(); // the text re-fits at once
        return okReply([['unknown fields ignored', checked.unknown, 'unknownFields']]);
    }

    async playAction(params) {
        if (!this.res) return reply(409, 'the graphic is not loaded');
        const target = this.targetStep(params || {});
        if (target === null) return reply(400, 'goto and delta must be whole numbers');
        if (target < 0) return reply(400, `there is no step ${target}`);
        this.record({ type: 'playAction', params });
        const skip = !!(params && params.skipAnimation);
        if (target >= 1) { // past the only step: to the end
            await this.goOff(skip);
            return reply(200, 'OK', { currentStep: undefined });
        }
        if (this.step === 0 && !skip) return reply(200, 'OK', { currentStep: 0 });
        this.step = 0;
        this.start({ mode: 'in', t0: skip ? -Infinity : this.clock() });
        if (!skip) await this.until(title.inLength);
        return reply(200, 'OK', { currentStep: 0 });
    }

    async stopAction(params) {
        if (!this.res) return reply(409, 'the graphic is not loaded');
        this.record({ type: 'stopAction', params });
        await this.goOff(!!(params && params.skipAnimation));
        return reply(200, 'OK');
    }

    async customAction(params) {
        const id = params && typeof params.id === 'string' ? params.id.slice(0, 100) : '';
        return reply(404, `no custom action "${id}"`);
    }

    async goToTime(params) {
        if (!this.res) return reply(409, 'the graphic is not loaded');
        const ts = params ? Number(params.timestamp) : NaN;
        if (!Number.isFinite(ts)) return reply(400, 'timestamp must be a number of milliseconds');
        this.stopClock();
        this.realtime = false;
        this.now = ts;
        this.replay(ts);
        this.draw();
        return reply(200, 'OK');
    }

    async setActionsSchedule(params) {
        const list = params && Array.isArray(params.schedule) ? params.schedule : null;
        if (!list) return reply(400, 'schedule must be an array');
        const entries = [];
        for (const e of list) {
            if (!e || !Number.isFinite(Number(e.timestamp)) || !e.action ||
                typeof e.action.type !== 'string')
                return reply(400, 'each entry needs a timestamp and an action');
            if (!ACTION_TYPES.has(e.action.type))
                return reply(400, `unknown action type "${e.action.type.slice(0, 100)}"`);
            entries.push({ timestamp: Number(e.timestamp), action: e.action });
        }
        entries.sort((a, b) => a.timestamp - b.timestamp); // stable: equal times keep their order
        this.schedule = entries;
        if (this.realtime) this.runScheduleInRealTime();
        return reply(200, 'OK');
    }

    // [SECTION] Steps and animation

    // The step playAction goes to: goto when given, else the current step plus delta (1 by
    // default; from the start, -1 plus delta). null when either is not a whole number.
    targetStep(p) {
        if (p.goto !== undefined && p.goto !== null)
            return Number.isInteger(p.goto) ? p.goto : null;
        const delta = p.delta === undefined || p.delta === null ? 1 : p.delta;
        if (!Number.isInteger(delta)) return null;
        return (this.step === 0 ? 0 : -1) + delta;
    }

    async goOff(skip) {
        const wasOn = this.step === 0;
        this.step = 'end';
        if (!wasOn && this.show.mode === 'off') return;
        if (skip || this.show.mode === 'off') {
            this.start({ mode: 'off', t0: 0 });
            return;
        }
        this.start({ mode: 'out', t0: this.clock() });
        await this.until(title.outLength);
    }

    clock() { return this.realtime ? performance.now() : this.now; }

    start(show) {
        this.show = show;
        this.settle(); // an animation that was waited for is over: the newer one replaces it
        this.render();
    }

    // Resolves when the current animation has played for seconds (at once out of real time).
    // The last display frame may have been drawn just before the end, and the next one may be
    // late: the end is drawn before the caller hears that it has come.
    until(seconds) {
        if (!this.realtime || !(seconds > 0)) return Promise.resolve();
        return new Promise((resolve) => {
            this.waiting.push(resolve);
            const t = setTimeout(() => {
                this.timers.delete(t);
                this.draw();
                resolve();
            }, seconds * 1000);
            this.timers.add(t);
        });
    }

    settle() {
        const w = this.waiting;
        this.waiting = [];
        for (const resolve of w) resolve();
    }

    // Draws now, and keeps drawing every display frame while an animation runs in real time.
    render() {
        this.draw();
        if (this.realtime && this.animating() && !this.frame) {
            const tick = () => {
                this.frame = 0;
                if (this.disposed) return;
                this.draw();
                if (this.animating()) this.frame = requestAnimationFrame(tick);
            };
            this.frame = requestAnimationFrame(tick);
        }
    }

    animating() {
        const f = frameAt(this.show, this.clock());
        return f.phase === PHASE_IN || f.phase === PHASE_OUT;
    }

    stopClock() {
        if (this.frame) cancelAnimationFrame(this.frame);
        this.frame = 0;
    }

    draw() {
        if (!this.res || !this.ctx) return;
        this.res.fieldTexts = this.fields;
        const f = frameAt(this.show, this.clock());
        drawTitle(this.ctx, this.res, title, f.phase, f.time);
    }

    // [SECTION] Schedules (non-real-time)

    // An action called directly out of real time joins the schedule at the current time, so
    // that later frames show it playing.
    record(action) {
        if (this.realtime || this.replaying) return;
        let i = this.schedule.length;
        while (i > 0 && this.schedule[i - 1].timestamp > this.now) --i;
        this.schedule.splice(i, 0, { timestamp: this.now, action });
    }

    // The state at ts: the loaded fields, then every scheduled action up to ts in order.
    replay(ts) {
        this.replaying = true;
        this.fields = new Map(this.loaded);
        this.step = undefined;
        this.show = { mode: 'off', t0: 0 };
        for (const e of this.schedule) {
            if (e.timestamp > ts) break;
            this.now = e.timestamp;
            this.apply(e.action);
        }
        this.now = ts;
        this.replaying = false;
    }

    // Applies one scheduled action at this.now without waiting for its animation.
    apply(action) {
        const p = action.params || {};
        if (action.type === 'updateAction') {
            const checked = checkFieldData(p.data, FIELDS);
            if (!checked.error) for (const [k, v] of checked.changes) this.fields.set(k, v);
        } else if (action.type === 'playAction') {
            const target = this.targetStep(p);
            if (target === null || target < 0) return;
            if (target >= 1) this.offAt(!!p.skipAnimation);
            else if (this.step !== 0 || p.skipAnimation) {
                this.step = 0;
                this.show = { mode: 'in', t0: p.skipAnimation ? -Infinity : this.now };
            }
        } else if (action.type === 'stopAction') {
            this.offAt(!!p.skipAnimation);
        }
    }

    offAt(skip) {
        const wasOn = this.step === 0 || this.show.mode !== 'off';
        this.step = 'end';
        if (!wasOn) return;
        this.show = skip ? { mode: 'off', t0: 0 } : { mode: 'out', t0: this.now };
    }

    // In real time a schedule's timestamps count from when it was set.
    runScheduleInRealTime() {
        for (const t of this.scheduled) clearTimeout(t);
        this.scheduled.clear();
        for (const e of this.schedule) {
            const t = setTimeout(() => {
                this.scheduled.delete(t);
                const p = e.action.params || {};
                if (e.action.type === 'updateAction') this.updateAction(p);
                else if (e.action.type === 'playAction') this.playAction(p);
                else if (e.action.type === 'stopAction') this.stopAction(p);
                else if (e.action.type === 'customAction') this.customAction(p);
            }, Math.max(e.timestamp, 0));
            this.scheduled.add(t);
        }
    }
}
