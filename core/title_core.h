/*
 * title_core.h — the flat interface of the title core.
 *
 * This is the one door between the editor (or any other caller, such as hvtool) and the core.
 * Everything crosses it as plain records and zero-terminated UTF-8; nothing is thrown across it.
 *
 * Conventions that hold for every function below:
 *  - A *status* result is 0 for success and -1 for failure; an *index* is a 0-based object
 *    index or -1; a *flag* is 1 (done) or 0 (nothing done).
 *  - A null handle, a null record pointer, or an index that is negative or not below the
 *    object count returns the failure value and leaves the error text and code untouched.
 *  - Every other failure replaces the calling thread's error text and code (tc_last_error,
 *    tc_last_error_code) together; "sets the error" below names those texts. Success leaves
 *    both as they were.
 *  - On failure, a function writes nothing to its outputs (records, buffers, out-pointers) and
 *    the document is as it was before the call.
 *  - Strings passed in may be null (taken as empty) and need not be valid UTF-8 (invalid
 *    sequences are replaced by U+FFFD). Paths reach the file system byte for byte, a null path
 *    as the empty path (which fails to open with the system's text). An error text that quotes
 *    a path quotes it as valid UTF-8. The core never keeps the caller's pointers.
 *  - Strings and buffers passed out are owned by the core; each function says how long they live.
 *  - Pixels are 8-bit RGBA, straight alpha, top row first, no row padding.
 *  - The seven functions that read or write files or decode data (tc_open_title, tc_save_title,
 *    tc_save_copy, tc_import_image, tc_write_png, tc_open_psd, tc_import_psd_layers) turn an
 *    internal fault into "internal error while <context>: <message>" (TC_ERROR_INTERNAL) and a
 *    failed allocation into "not enough memory while <context>" (TC_ERROR_OUT_OF_MEMORY).
 *  - A document or Photoshop handle must not be used by two threads at once.
 */
#ifndef HALVORN_TITLE_CORE_H
#define HALVORN_TITLE_CORE_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* [SECTION] Enumerations (stored as 32-bit integers in records) */

typedef enum ObjectKind {
    TC_KIND_TEXT = 0, /* also the kind of any out-of-range value */
    TC_KIND_IMAGE = 1,
    TC_KIND_RECT = 2,
    TC_KIND_ELLIPSE = 3
} ObjectKind;

typedef enum AnimEffect {
    TC_EFFECT_NONE = 0,
    TC_EFFECT_FADE = 1,
    TC_EFFECT_SLIDE = 2,
    TC_EFFECT_FLY = 3,
    TC_EFFECT_WIPE = 4,
    TC_EFFECT_GROW = 5,
    TC_EFFECT_ZOOM = 6,
    TC_EFFECT_POP = 7,
    TC_EFFECT_TYPEWRITER = 8
} AnimEffect;
#define TC_EFFECT_COUNT 9

typedef enum AnimDirection {
    TC_FROM_LEFT = 0,
    TC_FROM_RIGHT = 1,
    TC_FROM_TOP = 2,
    TC_FROM_BOTTOM = 3
} AnimDirection;

typedef enum AnimEase {
    TC_EASE_LINEAR = 0,
    TC_EASE_SMOOTH = 1,
    TC_EASE_OUT = 2,
    TC_EASE_OVERSHOOT = 3
} AnimEase;

typedef enum KeyProperty {
    TC_KEY_POSITION = 0,
    TC_KEY_SCALE = 1,
    TC_KEY_ROTATION = 2,
    TC_KEY_OPACITY = 3
} KeyProperty;
#define TC_KEY_PROPERTY_COUNT 4

typedef enum KeyInterp { TC_INTERP_LINEAR = 0, TC_INTERP_EASE = 1, TC_INTERP_HOLD = 2 } KeyInterp;

typedef enum AnimPhase {
    TC_PHASE_IN = 0,
    TC_PHASE_OUT = 1,
    TC_PHASE_HELD = 2,
    TC_PHASE_EDIT = 3
} AnimPhase;

typedef enum PsdColorMode {
    TC_PSD_BITMAP = 0,
    TC_PSD_GRAYSCALE = 1,
    TC_PSD_INDEXED = 2,
    TC_PSD_RGB = 3,
    TC_PSD_CMYK = 4,
    TC_PSD_MULTICHANNEL = 7,
    TC_PSD_DUOTONE = 8,
    TC_PSD_LAB = 9
} PsdColorMode;

/* What kind of failure the calling thread's error text describes (tc_last_error_code), so that
 * a caller can choose its dialog without comparing texts. Set together with every error text. */
typedef enum TcErrorCode {
    TC_ERROR_NONE = 0,    /* no failure on this thread yet */
    TC_ERROR_IO = 1,      /* a file cannot be opened, read or written, or is not a regular file */
    TC_ERROR_DAMAGED = 2, /* not a file of the expected kind, or damaged */
    TC_ERROR_NEWER_VERSION = 3, /* written by a newer version of the program */
    TC_ERROR_UNSUPPORTED =
            4, /* a kind of file or data the core does not handle, or no codec for it */
    TC_ERROR_TOO_LARGE = 5,     /* beyond a size limit (files, pictures, layers, the title's ids) */
    TC_ERROR_OUT_OF_MEMORY = 6, /* memory for the data could not be allocated */
    TC_ERROR_INVALID_ARGUMENT =
            7,            /* the call's own arguments cannot be used (no pixels to write) */
    TC_ERROR_INTERNAL = 8 /* an internal fault inside the core, turned into a failure */
} TcErrorCode;

/* Photoshop import flags (bits of tc_import_psd_layers' flags). */
#define PSD_IMPORT_TEXT 1u         /* text layers become editable text objects */
#define PSD_IMPORT_FIT 2u          /* scale and centre the canvas into the title */
#define PSD_IMPORT_SET_SIZE 4u     /* the title takes the canvas size first */
#define PSD_IMPORT_GROUP_PREFIX 8u /* names get their group path in front */
#define PSD_IMPORT_HIDDEN 16u      /* effectively hidden layers are imported too */
#define PSD_IMPORT_FLATTENED 32u   /* the merged image as one picture */

/* [SECTION] Plain records */

/* Capacities of the records' text fields, zero byte included. */
#define TC_NAME_CAPACITY 128
#define TC_TEXT_CAPACITY 4096
#define TC_FONT_CAPACITY 256
#define TC_MAX_KEYS 48

/* Limits of a layer's animation, in seconds: the latest time a key or a preset's delay may have,
 * the longest preset, and the distance under which two keys of one track become one (the later). */
#define TC_MAX_ANIM_TIME 600.0f
#define TC_MAX_PRESET_DURATION 60.0f
#define TC_KEY_MERGE_DISTANCE 0.001f

/* The longest text live-field data may give a text layer, in characters (code points): what an
 * exported graphic declares and accepts. */
#define TC_MAX_FIELD_LENGTH 65536

typedef struct Rgba {
    float r, g, b, a; /* nominally 0..1, straight alpha; not clamped by the core */
} Rgba;

typedef struct Gradient {
    int32_t enabled; /* 0 or 1 */
    Rgba to;         /* end colour; the start is the field's own colour */
    float angle;     /* degrees, [0, 360): 0 runs left to right, 90 top to bottom */
} Gradient;

typedef struct AnimPreset {
    int32_t effect; /* AnimEffect, 0..8 */
    int32_t from;   /* AnimDirection, 0..3 */
    int32_t ease;   /* AnimEase, 0..3 */
    float delay;    /* seconds on its clock, 0..600 */
    float duration; /* seconds, 0..60 */
} AnimPreset;

typedef struct Keyframe {
    float time; /* seconds on the In clock, 0..600 */
    float x;
    float y;        /* position only; 0 elsewhere */
    int32_t interp; /* KeyInterp: governs the segment to the next key */
} Keyframe;

typedef struct KeyTrack {
    int32_t count; /* 0..48; slots beyond count carry no meaning */
    Keyframe keys[TC_MAX_KEYS];
} KeyTrack;

/* One layer. Filled by tc_get_object, read by tc_set_object (which clamps every number). */
typedef struct ObjectRecord {
    int32_t id;   /* read only */
    int32_t kind; /* ObjectKind, read only */
    char name[TC_NAME_CAPACITY];
    float x, y, w, h; /* title pixels; x, y the top-left corner of the unrotated box */
    float rotation;   /* degrees */
    float opacity;
    int32_t visible;
    int32_t locked;
    Rgba fill;
    Rgba stroke;
    float strokeWidth;
    float cornerRadius;
    char text[TC_TEXT_CAPACITY]; /* at most 4095 bytes; a longer stored text survives edits */
    char font[TC_FONT_CAPACITY]; /* family name; empty is the default font */
    float fontSize;
    Rgba color;
    int32_t alignH; /* 0 left, 1 centre, 2 right */
    int32_t alignV; /* 0 top, 1 middle, 2 bottom */
    int32_t autofit;
    int32_t wrap;
    Rgba outlineColor;
    float outlineWidth;
    Rgba shadowColor;
    float shadowX, shadowY;
    float lineSpacing;
    uint32_t asset; /* asset id, 0 is none */
    int32_t keepAspect;
    AnimPreset in;
    AnimPreset out;
    float scale;
    KeyTrack keys[TC_KEY_PROPERTY_COUNT]; /* position, scale, rotation, opacity */
    Gradient fillGradient;
    Gradient colorGradient;
    float skewX, skewY; /* degrees, -75..75 */
    float shadowBlur;
    float feather;
    float reflect;
    float reflectSize;
    float reflectGap;
} ObjectRecord;

/* [SECTION] The layer's fields
 *
 * Every field of ObjectRecord once, in record order, with its key in title files: the one
 * description that the file reader and writer, tc_set_object's clamps, hvtool's listing and the
 * OGraf exporter loop over. A new property is one row here, plus the code that draws and edits it.
 * Each row's offset is checked against the record at the end of this header.
 */

typedef enum FieldType {
    TC_FIELD_ID = 0,       /* int32_t: the layer's id (read only) */
    TC_FIELD_KIND = 1,     /* int32_t ObjectKind, in files by its name (tc_kind_name) (read only) */
    TC_FIELD_STRING = 2,   /* char[size]: UTF-8, zero-terminated */
    TC_FIELD_FONT = 3,     /* char[size]: a font family name; empty is the default font */
    TC_FIELD_FLOAT = 4,    /* float, kept in min..max (a NaN takes min) unless both are infinite */
    TC_FIELD_INT = 5,      /* int32_t, kept in min..max */
    TC_FIELD_FLAG = 6,     /* int32_t, 0 or 1 */
    TC_FIELD_COLOR = 7,    /* Rgba, stored as it is */
    TC_FIELD_GRADIENT = 8, /* Gradient, its angle reduced into [0, 360); in files only if enabled */
    TC_FIELD_ASSET = 9,    /* uint32_t asset id, 0 is none */
    TC_FIELD_PRESET = 10,  /* AnimPreset, kept as its own comments say */
    TC_FIELD_KEYS = 11     /* KeyTrack[TC_KEY_PROPERTY_COUNT]; in files only the tracks with keys */
} FieldType;

/* The kinds a field applies to (and is saved for), as bits of ObjectField.kinds. */
#define TC_ON_TEXT (1u << TC_KIND_TEXT)
#define TC_ON_IMAGE (1u << TC_KIND_IMAGE)
#define TC_ON_RECT (1u << TC_KIND_RECT)
#define TC_ON_ELLIPSE (1u << TC_KIND_ELLIPSE)
#define TC_ON_ALL (TC_ON_TEXT | TC_ON_IMAGE | TC_ON_RECT | TC_ON_ELLIPSE)

/* Bits of ObjectField.flags. TC_FIELD_SHADOW: saved for kinds other than text only while the
 * shadow shows (a blur above 0 or an offset). */
#define TC_FIELD_IF_CHANGED 1u /* saved only when it differs from its default */
#define TC_FIELD_SHADOW 2u
#define TC_FIELD_READ_MIN 4u /* min applies when a file is read too (else only tc_set_object) */
#define TC_FIELD_READ_MAX 8u /* max applies when a file is read too */
#define TC_FIELD_FINITE 16u  /* a non-finite value is stored as the field's default */
#define TC_FIELD_LONG 32u    /* may be longer than the record carries (tc_object_text) */
#define TC_FIELD_EDITING 64u /* a setting of editing only: it changes nothing drawn */

/* No limit, for min and max. */
#define TC_UNLIMITED INFINITY

/* X(member, key, offset, type, min, max, kinds, flags), one row per field of ObjectRecord. */
/* clang-format off */
#define TC_OBJECT_FIELDS(X) \
    X(id,            "id",            0,    TC_FIELD_ID,       -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(kind,          "type",          4,    TC_FIELD_KIND,     -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(name,          "name",          8,    TC_FIELD_STRING,   -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(x,             "x",             136,  TC_FIELD_FLOAT,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(y,             "y",             140,  TC_FIELD_FLOAT,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(w,             "w",             144,  TC_FIELD_FLOAT,    1.0f,          TC_UNLIMITED, TC_ON_ALL, 0) \
    X(h,             "h",             148,  TC_FIELD_FLOAT,    1.0f,          TC_UNLIMITED, TC_ON_ALL, 0) \
    X(rotation,      "rotation",      152,  TC_FIELD_FLOAT,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(opacity,       "opacity",       156,  TC_FIELD_FLOAT,    0.0f,          1.0f,         TC_ON_ALL, 0) \
    X(visible,       "visible",       160,  TC_FIELD_FLAG,     0.0f,          1.0f,         TC_ON_ALL, 0) \
    X(locked,        "locked",        164,  TC_FIELD_FLAG,     0.0f,          1.0f,         TC_ON_ALL, TC_FIELD_EDITING) \
    X(fill,          "fill",          168,  TC_FIELD_COLOR,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_TEXT | TC_ON_RECT | TC_ON_ELLIPSE, 0) \
    X(stroke,        "stroke",        184,  TC_FIELD_COLOR,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_RECT | TC_ON_ELLIPSE, 0) \
    X(strokeWidth,   "strokeWidth",   200,  TC_FIELD_FLOAT,    0.0f,          TC_UNLIMITED, TC_ON_RECT | TC_ON_ELLIPSE, 0) \
    X(cornerRadius,  "cornerRadius",  204,  TC_FIELD_FLOAT,    0.0f,          TC_UNLIMITED, TC_ON_TEXT | TC_ON_RECT | TC_ON_ELLIPSE, 0) \
    X(text,          "text",          208,  TC_FIELD_STRING,   -TC_UNLIMITED, TC_UNLIMITED, TC_ON_TEXT, TC_FIELD_LONG) \
    X(font,          "font",          4304, TC_FIELD_FONT,     -TC_UNLIMITED, TC_UNLIMITED, TC_ON_TEXT, 0) \
    X(fontSize,      "fontSize",      4560, TC_FIELD_FLOAT,    1.0f,          2000.0f,      TC_ON_TEXT, 0) \
    X(color,         "color",         4564, TC_FIELD_COLOR,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_TEXT, 0) \
    X(alignH,        "alignH",        4580, TC_FIELD_INT,      0.0f,          2.0f,         TC_ON_TEXT, 0) \
    X(alignV,        "alignV",        4584, TC_FIELD_INT,      0.0f,          2.0f,         TC_ON_TEXT, 0) \
    X(autofit,       "autofit",       4588, TC_FIELD_FLAG,     0.0f,          1.0f,         TC_ON_TEXT, 0) \
    X(wrap,          "wrap",          4592, TC_FIELD_FLAG,     0.0f,          1.0f,         TC_ON_TEXT, 0) \
    X(outlineColor,  "outlineColor",  4596, TC_FIELD_COLOR,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_TEXT, 0) \
    X(outlineWidth,  "outlineWidth",  4612, TC_FIELD_FLOAT,    0.0f,          TC_UNLIMITED, TC_ON_TEXT, 0) \
    X(shadowColor,   "shadowColor",   4616, TC_FIELD_COLOR,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, TC_FIELD_SHADOW) \
    X(shadowX,       "shadowX",       4632, TC_FIELD_FLOAT,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, TC_FIELD_SHADOW) \
    X(shadowY,       "shadowY",       4636, TC_FIELD_FLOAT,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, TC_FIELD_SHADOW) \
    X(lineSpacing,   "lineSpacing",   4640, TC_FIELD_FLOAT,    0.3f,          5.0f,         TC_ON_TEXT, 0) \
    X(asset,         "asset",         4644, TC_FIELD_ASSET,    -TC_UNLIMITED, TC_UNLIMITED, TC_ON_IMAGE, 0) \
    X(keepAspect,    "keepAspect",    4648, TC_FIELD_FLAG,     0.0f,          1.0f,         TC_ON_IMAGE, TC_FIELD_EDITING) \
    X(in,            "in",            4652, TC_FIELD_PRESET,   -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(out,           "out",           4672, TC_FIELD_PRESET,   -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(scale,         "scale",         4692, TC_FIELD_FLOAT,    0.0f,          100.0f,       TC_ON_ALL, TC_FIELD_IF_CHANGED | TC_FIELD_FINITE | TC_FIELD_READ_MIN | TC_FIELD_READ_MAX) \
    X(keys,          "keys",          4696, TC_FIELD_KEYS,     -TC_UNLIMITED, TC_UNLIMITED, TC_ON_ALL, 0) \
    X(fillGradient,  "fillGradient",  7784, TC_FIELD_GRADIENT, -TC_UNLIMITED, TC_UNLIMITED, TC_ON_TEXT | TC_ON_RECT | TC_ON_ELLIPSE, 0) \
    X(colorGradient, "colorGradient", 7808, TC_FIELD_GRADIENT, -TC_UNLIMITED, TC_UNLIMITED, TC_ON_TEXT, 0) \
    X(skewX,         "skewX",         7832, TC_FIELD_FLOAT,    -75.0f,        75.0f,        TC_ON_ALL, TC_FIELD_IF_CHANGED | TC_FIELD_READ_MIN | TC_FIELD_READ_MAX) \
    X(skewY,         "skewY",         7836, TC_FIELD_FLOAT,    -75.0f,        75.0f,        TC_ON_ALL, TC_FIELD_IF_CHANGED | TC_FIELD_READ_MIN | TC_FIELD_READ_MAX) \
    X(shadowBlur,    "shadowBlur",    7840, TC_FIELD_FLOAT,    0.0f,          500.0f,       TC_ON_ALL, TC_FIELD_IF_CHANGED | TC_FIELD_READ_MIN) \
    X(feather,       "feather",       7844, TC_FIELD_FLOAT,    0.0f,          1000.0f,      TC_ON_ALL, TC_FIELD_IF_CHANGED | TC_FIELD_READ_MIN) \
    X(reflect,       "reflect",       7848, TC_FIELD_FLOAT,    0.0f,          1.0f,         TC_ON_ALL, TC_FIELD_IF_CHANGED | TC_FIELD_READ_MIN | TC_FIELD_READ_MAX) \
    X(reflectSize,   "reflectSize",   7852, TC_FIELD_FLOAT,    0.05f,         1.0f,         TC_ON_ALL, TC_FIELD_IF_CHANGED | TC_FIELD_READ_MIN | TC_FIELD_READ_MAX) \
    X(reflectGap,    "reflectGap",    7856, TC_FIELD_FLOAT,    -2000.0f,      2000.0f,      TC_ON_ALL, TC_FIELD_IF_CHANGED)
/* clang-format on */

/* One row of TC_OBJECT_FIELDS as data (tc_object_fields). */
typedef struct ObjectField {
    const char* key; /* in title files */
    uint32_t offset; /* in ObjectRecord */
    uint32_t size;   /* bytes */
    int32_t type;    /* FieldType */
    float min, max;  /* kept range of TC_FIELD_FLOAT and TC_FIELD_INT fields */
    uint32_t kinds;  /* TC_ON_* */
    uint32_t flags;  /* TC_FIELD_* */
} ObjectField;

typedef struct TitleInfo {
    char name[TC_NAME_CAPACITY];
    uint32_t width;
    uint32_t height;
    uint32_t objectCount;
    int32_t dirty;
    int32_t canUndo;
    int32_t canRedo;
    uint64_t revision;
} TitleInfo;

typedef struct AssetInfo {
    uint32_t id;
    uint32_t width;
    uint32_t height;
    char name[TC_NAME_CAPACITY];
} AssetInfo;

/* One layer's evaluated animation, relative to its stored (base) record. */
typedef struct AnimSample {
    float offsetX, offsetY; /* title pixels added to the base x, y */
    float scaleX, scaleY;   /* about the centre of the base box */
    float rotation;         /* degrees added to the base rotation */
    float effectOpacity;
    float clipLeft, clipTop, clipRight, clipBottom; /* fractions of the box; 0,0,1,1 is all */
    float reveal;    /* fraction of a text layer's characters shown */
    int32_t visible; /* 0 hides the layer completely */
    float opacity;   /* the layer's opacity after keyframes */
} AnimSample;

typedef struct PsdInfo {
    uint32_t width;
    uint32_t height;
    int32_t depth;     /* 8, 16 or 32 */
    int32_t colorMode; /* PsdColorMode */
    int32_t isPsb;
    int32_t layerCount;
    int32_t hasComposite;
    char warnings[1024]; /* joined by "\n" */
} PsdInfo;

typedef struct PsdLayerInfo {
    char name[256];
    int32_t left, top;
    int32_t width, height; /* 0 x 0 without pixels */
    float opacity;
    float effectiveOpacity;
    int32_t visible;
    int32_t effectiveVisible;
    int32_t isGroup;
    int32_t depth;
    int32_t parent; /* -1 at the top level */
    int32_t clipping;
    char blendMode[32];
    int32_t hasText;
    char text[1024];
    char font[128];
    float fontSize;
    Rgba color;
    int32_t alignment; /* 0 left, 1 centre, 2 right */
} PsdLayerInfo;

/*
 * Picture and compression codecs, supplied by the caller. Any entry may be null. The core
 * uses encode_png and decode_image only when release is set too, copies their results into
 * its own memory and releases the caller's buffer at once. A codec never runs under the
 * core's lock.
 */
typedef struct CodecTable {
    /* PNG file bytes of width x height RGBA pixels, or null; *out_length receives the size. */
    uint8_t* (*encode_png)(const uint8_t* rgba, int32_t width, int32_t height,
                           uint64_t* out_length);
    /* width x height x 4 bytes of RGBA from an encoded picture, or null. */
    uint8_t* (*decode_image)(const uint8_t* bytes, uint64_t length, int32_t* out_width,
                             int32_t* out_height);
    /* Bytes written into dst (never more than capacity), negative on failure. */
    int64_t (*inflate)(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity);
    /* Frees a buffer returned by encode_png or decode_image. */
    void (*release)(void* buffer);
} CodecTable;

/* Opaque handles. */
typedef struct TitleDocument TitleDocument;
typedef struct PsdHandle PsdHandle;

/* [SECTION] Errors, version, codecs, PNG */

/* The calling thread's last error text: "" until the first failure. Valid until the next
 * failure on this thread; copy it at once. Never null. */
const char* tc_last_error(void);
/* The TcErrorCode set with the calling thread's last error text: TC_ERROR_NONE until the first
 * failure; successful calls leave it as it is. */
int32_t tc_last_error_code(void);
/* "0.1.0", static. */
const char* tc_version(void);
/* Copies the table into the process-wide codec table, replacing any earlier one; null is
 * ignored. */
void tc_set_codecs(const CodecTable* table);
/* Writes RGBA pixels as a PNG file, replacing any file at path: written beside it as
 * "<path>.tmp" and moved over it, so a failed write leaves an earlier file as it was, and a
 * symbolic link at path is replaced, never written through. Status; sets the error:
 *   "no image data" (width or height not above 0, or no pixels)   TC_ERROR_INVALID_ARGUMENT
 *   "PNG encoder not available" (none registered, or it failed)   TC_ERROR_UNSUPPORTED
 *   "cannot write '<path>': <reason>"                            TC_ERROR_IO */
int32_t tc_write_png(const char* path, int32_t width, int32_t height, const uint8_t* rgba);

/* [SECTION] Documents */

/* A new empty title; width and height raised to at least 16. Never null; the caller frees it
 * with tc_free_title. */
TitleDocument* tc_new_title(uint32_t width, uint32_t height);
/* Opens a .hvnt file: a new document (revision 1, clean, no history), or null with the error set:
 *   "cannot read '<path>': <reason>"                              TC_ERROR_IO
 *   "'<path>' is not a regular file" (device, FIFO, socket)       TC_ERROR_IO
 *   "'<path>' is too large to read (<N> MB; at most <M> MB)"      TC_ERROR_TOO_LARGE
 *   "not enough memory to read '<path>' (<N> MB needed)"          TC_ERROR_OUT_OF_MEMORY
 *   "not a Halvorn title file or file is damaged", a JSON error   TC_ERROR_DAMAGED
 *   "the title has <N> layers; at most 10000 can be opened"       TC_ERROR_TOO_LARGE
 *   "file was made by a newer Halvorn Designer (format v<N>)"     TC_ERROR_NEWER_VERSION
 *   "could not decode image asset <id>"   TC_ERROR_DAMAGED (TC_ERROR_UNSUPPORTED without decoder)
 */
TitleDocument* tc_open_title(const char* path);
/* Releases the document with its objects, assets and history; null is ignored. */
void tc_free_title(TitleDocument* doc);
/* Fills out. Status (-1 only for a null document or record). */
int32_t tc_title_info(const TitleDocument* doc, TitleInfo* out);
/* Sets the name (null is empty); never fails. */
void tc_set_title_name(TitleDocument* doc, const char* name);
/* Each side clamped to 16..16384; objects are not moved. Never fails. */
void tc_set_title_size(TitleDocument* doc, uint32_t width, uint32_t height);
/* Saves through "<target>.tmp" moved over the target, where the target is the file path names
 * after following symbolic links; an existing file's mode (and owner, where permitted) is kept.
 * Clears dirty on success. Status; sets the error: "cannot write '<path>': <reason>"
 * (TC_ERROR_IO), the earlier file intact. */
int32_t tc_save_title(TitleDocument* doc, const char* path);
/* As tc_save_title, but leaves dirty as it is. */
int32_t tc_save_copy(const TitleDocument* doc, const char* path);

/* [SECTION] Objects */

/* Appends a new object of that kind (out-of-range kinds are text); returns its index, or -1
 * with the error set when the title has no id left for it: "the title has no free ids left
 * (the largest is 2147483647)", or no room: "a title holds at most 10000 layers" (both
 * TC_ERROR_TOO_LARGE). */
int32_t tc_add_object(TitleDocument* doc, uint32_t kind);
/* Inserts a copy at index + 1 (moved by 20, 20, with a new id and unique name); the copy's
 * index, or -1 (bad index; or no id or room left, with the error set as for tc_add_object). */
int32_t tc_duplicate_object(TitleDocument* doc, int32_t index);
/* Status (-1 only for a bad index). */
int32_t tc_delete_object(TitleDocument* doc, int32_t index);
/* Moves the object at from so that it ends at index to. Status: -1 when either is out of range. */
int32_t tc_move_object(TitleDocument* doc, int32_t from, int32_t to);
/* Index of the first object with that id, or -1. */
int32_t tc_find_object(const TitleDocument* doc, int32_t id);
/* Fills every field of out; texts cut at a UTF-8 boundary to fit. Status (-1 for a bad index). */
int32_t tc_get_object(const TitleDocument* doc, int32_t index, ObjectRecord* out);
/* Stores the record (clamped, normalised); dirty and revision change only when something
 * actually changed. id and kind are ignored. Status (-1 for a bad index); no value fails. */
int32_t tc_set_object(TitleDocument* doc, int32_t index, const ObjectRecord* in);
/* Full byte length of the object's text (at most 2147483647), or -1 for a bad index. */
int32_t tc_object_text_length(const TitleDocument* doc, int32_t index);
/* Copies the object's whole text into buffer (capacity bytes, zero byte included), cut at a
 * UTF-8 boundary when it does not fit; for callers that need more than a record's 4095 bytes
 * (size the buffer with tc_object_text_length + 1). Returns the bytes copied, or -1 (null
 * document or buffer, capacity 0, bad index), the buffer then untouched. */
int32_t tc_object_text(const TitleDocument* doc, int32_t index, char* buffer, int32_t capacity);

/* The rows of TC_OBJECT_FIELDS in their order; *count (when not null) receives their number.
 * Static. */
const ObjectField* tc_object_fields(int32_t* count);
/* The kind's name in title files: "text", "image", "rect" or "ellipse"; "text" for any value
 * out of range. Static. */
const char* tc_kind_name(int32_t kind);
/* Where a row's field lies in a record: cast to the type the row's FieldType names. */
static inline const void* tc_field_in(const ObjectRecord* record, const ObjectField* field) {
    return (const char*)record + field->offset;
}

/* [SECTION] Undo */

/* Pushes a copy of the content (pixels shared) onto the undo list (at most 200); empties redo. */
void tc_checkpoint(TitleDocument* doc);
/* Takes back the last tc_checkpoint when nothing has changed since (an action that failed):
 * the undo and redo lists are again what they were before it; content, dirty and revision are
 * untouched. Flag: 0 when there is no such checkpoint (or a null document). */
int32_t tc_drop_checkpoint(TitleDocument* doc);
/* The last undo copy becomes the content; the replaced content goes onto the redo list. The
 * title is dirty unless the content it brings back is the one last saved or opened. Flag: 0
 * when there is nothing to undo (or a null document). */
int32_t tc_undo(TitleDocument* doc);
/* The reverse of tc_undo, with the same rule for dirty. Flag: 0 when there is nothing to redo
 * (or a null document). */
int32_t tc_redo(TitleDocument* doc);
/* Takes back the step begun by the last tc_checkpoint as if it had never been taken, for an edit
 * the user cancels: as tc_undo, but the cancelled content is dropped instead of joining the redo
 * list; when nothing has changed since the checkpoint, as tc_drop_checkpoint. Flag: 0 when the
 * undo list is empty (or a null document). */
int32_t tc_cancel_step(TitleDocument* doc);

/* [SECTION] Assets and pictures */

/* Adds the picture at path (PNG, JPEG, BMP, TGA or GIF, at most 16384 pixels a side) as an
 * asset and an image object; index of the object, or -1 with the error set:
 *   the reading errors of tc_open_title ("cannot read ...", "... is not a regular file" ...)
 *   "'<path>' is not a supported image (PNG, JPG, BMP, TGA, GIF)"
 *       TC_ERROR_UNSUPPORTED (another format, no decoder) or TC_ERROR_DAMAGED (not decodable)
 *   "'<path>' is too large (<W> x <H> pixels; at most 16384 a side)"   TC_ERROR_TOO_LARGE
 *   "not enough memory to read '<path>' (<N> MB needed)"               TC_ERROR_OUT_OF_MEMORY
 *   "the title has no free ids left (the largest is 2147483647)"       TC_ERROR_TOO_LARGE
 *   "a title holds at most 10000 layers"                               TC_ERROR_TOO_LARGE */
int32_t tc_import_image(TitleDocument* doc, const char* path);
/* tc_import_image in two steps, so that a large picture can be read and decoded on another
 * thread while the title stays in use: tc_read_picture touches no title (errors are kept per
 * thread) and returns a handle, or null with the reading and decoding errors above set;
 * tc_add_picture then adds it to the title as tc_import_image would, moving its pixels into the
 * title (index of the object, or -1 with the id and layer errors above set, the picture kept).
 * tc_picture_pixels gives its width x height x 4 RGBA bytes until it is added (null after). */
typedef struct PictureHandle PictureHandle;
PictureHandle* tc_read_picture(const char* path);
const uint8_t* tc_picture_pixels(const PictureHandle* picture, uint32_t* width, uint32_t* height);
int32_t tc_add_picture(TitleDocument* doc, PictureHandle* picture);
void tc_free_picture(PictureHandle* picture);
/* Fills out for the asset with that id. Status (-1 when no asset has it). */
int32_t tc_asset_info(const TitleDocument* doc, int32_t id, AssetInfo* out);
/* The asset's width x height x 4 RGBA bytes, or null. Valid while the asset stays in the
 * content or in one of the undo or redo copies of the document. */
const uint8_t* tc_asset_pixels(const TitleDocument* doc, int32_t id);

/* [SECTION] Animation */

/* Evaluates one layer at time on the clock of phase (out-of-range phases act as Held).
 * Status: -1 when record or out is null. */
int32_t tc_evaluate_animation(const ObjectRecord* record, uint32_t width, uint32_t height,
                              int32_t phase, float time, AnimSample* out);
/* A copy of record with x, y, w, h, rotation, opacity and scale sampled at time on the In
 * clock. Status: -1 when record or out is null. record and out may be the same. */
int32_t tc_sample_object(const ObjectRecord* record, float time, ObjectRecord* out);
/* Display name of effect index ("Cut", "Fade", ...), "" from 9 on. Static. */
const char* tc_effect_name(uint32_t index);
/* Length of the title's Out animation (which == 1) or In animation (any other value), in
 * seconds; 0 for a null document or a title without layers. */
float tc_animation_length(const TitleDocument* doc, int32_t which);

/* [SECTION] Photoshop */

/* Reads a PSD or PSB file; a handle (freed with tc_free_psd), or null with the error set:
 *   the reading errors of tc_open_title ("cannot read ...", "... is not a regular file" ...)
 *   "not a Photoshop file (missing 8BPS signature)", a damaged section  TC_ERROR_DAMAGED
 *   "unsupported PSD version <N>", "unsupported bit depth ...",
 *   "unsupported color mode: ..."                                        TC_ERROR_UNSUPPORTED
 *   "invalid or too large canvas size"           TC_ERROR_TOO_LARGE (TC_ERROR_DAMAGED when 0) */
PsdHandle* tc_open_psd(const char* path);
/* Releases the handle; null is ignored. */
void tc_free_psd(PsdHandle* psd);
/* Fills out. Status (-1 only for a null handle or record). */
int32_t tc_psd_info(const PsdHandle* psd, PsdInfo* out);
/* Fills out for the layer at index (topmost first). Status (-1 for a bad index). */
int32_t tc_psd_layer_info(const PsdHandle* psd, int32_t index, PsdLayerInfo* out);
/* The layer's RGBA pixels, valid until tc_free_psd; null for a bad index or a layer without
 * pixels (the outs then untouched). The outs may be null. */
const uint8_t* tc_psd_layer_pixels(const PsdHandle* psd, int32_t index, int32_t* out_width,
                                   int32_t* out_height);
/* The merged image, canvas-sized, or null when there is none (the outs then untouched). */
const uint8_t* tc_psd_composite_pixels(const PsdHandle* psd, int32_t* out_width,
                                       int32_t* out_height);
/* Adds the chosen layers (or the merged image with PSD_IMPORT_FLATTENED) to the title.
 * Number of objects added, or -1 with the error set: "this PSD has no merged image (...)"
 * (TC_ERROR_UNSUPPORTED), or no ids or room left for the layers, each chosen layer counted (as
 * tc_add_object). Takes no undo step. */
int32_t tc_import_psd_layers(TitleDocument* doc, const PsdHandle* psd, const int32_t* indexes,
                             int32_t count, uint32_t flags);

#ifdef __cplusplus
} /* extern "C" */

/* The field a row describes, as the type its FieldType names: tc_field<float>(record, row). */
template <typename T>
inline const T& tc_field(const ObjectRecord& record, const ObjectField& field) {
    return *static_cast<const T*>(tc_field_in(&record, &field));
}
#endif

/* [SECTION] Layout checks: these records cross the interface and must not change shape. */
#ifdef __cplusplus
#define TC_STATIC_ASSERT static_assert
#else
#define TC_STATIC_ASSERT _Static_assert
#endif
TC_STATIC_ASSERT(sizeof(Rgba) == 16, "Rgba layout");
TC_STATIC_ASSERT(sizeof(Gradient) == 24, "Gradient layout");
TC_STATIC_ASSERT(sizeof(AnimPreset) == 20, "AnimPreset layout");
TC_STATIC_ASSERT(sizeof(Keyframe) == 16, "Keyframe layout");
TC_STATIC_ASSERT(sizeof(KeyTrack) == 4 + 48 * 16, "KeyTrack layout");
/* Every row's offset, so that the table and the record never part. */
#define TC_CHECK_FIELD_OFFSET(member, key, offset, ...)                                            \
    TC_STATIC_ASSERT(offsetof(ObjectRecord, member) == offset, "ObjectRecord." #member);
TC_OBJECT_FIELDS(TC_CHECK_FIELD_OFFSET)
#undef TC_CHECK_FIELD_OFFSET
TC_STATIC_ASSERT(sizeof(ObjectRecord) == 7860, "ObjectRecord size");
TC_STATIC_ASSERT(offsetof(TitleInfo, width) == 128, "TitleInfo.width");
TC_STATIC_ASSERT(offsetof(TitleInfo, canRedo) == 148, "TitleInfo.canRedo");
TC_STATIC_ASSERT(offsetof(TitleInfo, revision) == 152, "TitleInfo.revision");
TC_STATIC_ASSERT(sizeof(TitleInfo) == 160, "TitleInfo size");
TC_STATIC_ASSERT(offsetof(AssetInfo, name) == 12, "AssetInfo.name");
TC_STATIC_ASSERT(sizeof(AssetInfo) == 140, "AssetInfo size");
TC_STATIC_ASSERT(sizeof(AnimSample) == 52, "AnimSample size");
TC_STATIC_ASSERT(offsetof(AnimSample, visible) == 44, "AnimSample.visible");
TC_STATIC_ASSERT(offsetof(PsdInfo, warnings) == 28, "PsdInfo.warnings");
TC_STATIC_ASSERT(sizeof(PsdInfo) == 1052, "PsdInfo size");
TC_STATIC_ASSERT(offsetof(PsdLayerInfo, left) == 256, "PsdLayerInfo.left");
TC_STATIC_ASSERT(offsetof(PsdLayerInfo, blendMode) == 304, "PsdLayerInfo.blendMode");
TC_STATIC_ASSERT(offsetof(PsdLayerInfo, text) == 340, "PsdLayerInfo.text");
TC_STATIC_ASSERT(offsetof(PsdLayerInfo, font) == 1364, "PsdLayerInfo.font");
TC_STATIC_ASSERT(offsetof(PsdLayerInfo, alignment) == 1512, "PsdLayerInfo.alignment");
TC_STATIC_ASSERT(sizeof(PsdLayerInfo) == 1516, "PsdLayerInfo size");
TC_STATIC_ASSERT(sizeof(CodecTable) == 4 * sizeof(void*), "CodecTable layout");
#undef TC_STATIC_ASSERT

#endif /* HALVORN_TITLE_CORE_H */
