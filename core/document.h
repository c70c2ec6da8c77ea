// document.h — the core's own model of a title, shared by the core's modules (never by the editor).
//
// The editor sees none of this: it reaches a title only through title_core.h. Modules of the core
// (the interface functions, the file format, picture import, Photoshop import) work on these
// structures directly.
#pragma once

#include "errors.h"
#include "title_core.h"
#include "utf.h"

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The opaque handle type of the flat interface is this struct (declared in title_core.h).
struct TitleDocument;

namespace tc {

// Pixels of an asset: width x height x 4 bytes RGBA, straight alpha, top row first.
// Shared between a content and its undo copies; never changed after creation.
using PixelBuffer = std::shared_ptr<const std::vector<uint8_t>>;

struct ImageAsset {
    uint32_t id = 0;
    std::string name;
    uint32_t width = 0;
    uint32_t height = 0;
    PixelBuffer pixels;
};

// A layer's four key tracks: position, scale, rotation, opacity; each normalised (sorted, at most
// 48 keys).
using Tracks = std::array<std::vector<Keyframe>, TC_KEY_PROPERTY_COUNT>;

// One layer. Every object carries every field, whatever its kind. Its members bear the names of
// ObjectRecord's (for_each_field, object_fields.h, loops over both).
struct TitleObject {
    int32_t id = 0;
    int32_t kind = TC_KIND_TEXT;
    std::string name;
    float x = 0, y = 0, w = 400, h = 120;
    float rotation = 0;
    float opacity = 1;
    float scale = 1;
    bool visible = true;
    bool locked = false;
    Rgba fill{0.11f, 0.36f, 0.85f, 1.0f};
    Gradient fillGradient{0, {0, 0, 0, 0}, 0};
    Rgba stroke{1, 1, 1, 1};
    float strokeWidth = 0;
    float cornerRadius = 0;
    std::string text;
    std::string font;
    float fontSize = 64;
    Rgba color{1, 1, 1, 1};
    Gradient colorGradient{0, {0, 0, 0, 0}, 0};
    int32_t alignH = 0;
    int32_t alignV = 1;
    bool autofit = true;
    bool wrap = false;
    Rgba outlineColor{0, 0, 0, 1};
    float outlineWidth = 0;
    Rgba shadowColor{0, 0, 0, 0.6f};
    float shadowX = 0, shadowY = 0;
    float shadowBlur = 0;
    float lineSpacing = 1;
    uint32_t asset = 0;
    bool keepAspect = true;
    float skewX = 0, skewY = 0;
    float feather = 0;
    float reflect = 0;
    float reflectSize = 0.5f;
    float reflectGap = 0;
    AnimPreset in{TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_OUT, 0.0f, 0.5f};
    AnimPreset out{TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_OUT, 0.0f, 0.5f};
    Tracks keys;
};
// A default-constructed TitleObject holds the defaults "when absent from a file"; objects made by
// tc_add_object start from make_added_object below.

// Everything undo restores, as one copy.
struct TitleContent {
    std::string name = "Untitled";
    std::vector<TitleObject> objects; // index 0 drawn first (bottom)
    std::vector<ImageAsset> assets;   // in the order they were added
    uint32_t width = 1920;
    uint32_t height = 1080;
    uint32_t nextId = 1;
};

constexpr size_t kMaxUndoSteps = 200;

// The most layers a title holds. Every copy of the content (each undo step is one) costs about
// half a kilobyte a layer and every frame reads every layer, so a file claiming more is refused
// rather than opened, and every way of adding layers stops there too: no title is saved that
// could not be opened again.
constexpr size_t kMaxObjects = 10000;
// True when count more layers fit under kMaxObjects; otherwise false with the failure "a title
// holds at most 10000 layers" (TC_ERROR_TOO_LARGE).
bool room_for_objects(const TitleContent& content, size_t count, Failure& failure);

// ---- Document model helpers (document.cpp) ----

// Base name made unique among the content's object names (Box, Box 2, Box 3 ...).
std::string unique_object_name(const TitleContent& content, std::string_view proposed);

// A new object as tc_add_object makes it: id from nextId (nextId advances), defaults for
// adding, size and centred position by kind, unique name. Not yet inserted.
TitleObject make_added_object(TitleContent& content, int32_t kind);

// Adds a picture asset with an id from nextId (nextId advances); returns the id.
uint32_t add_asset(TitleContent& content, std::string name, uint32_t width, uint32_t height,
                   std::vector<uint8_t> pixels);

const ImageAsset* find_asset(const TitleContent& content, uint32_t id);

// The largest id the interface can hand out (ObjectRecord.id and asset ids cross it as signed
// 32-bit numbers).
constexpr uint32_t kMaxId = INT32_MAX;
// True when `count` more ids can be taken from nextId without passing kMaxId; otherwise false
// with the failure "the title has no free ids left" (TC_ERROR_TOO_LARGE).
bool ids_available(const TitleContent& content, uint32_t count, Failure& failure);

// Marks a change: revision increased by 1, the content made by it (so dirty); the last
// checkpoint can no longer be dropped.
void mark_changed(TitleDocument& doc);

// A document wrapping the given content (revision 1, not dirty, no history).
TitleDocument* make_document(TitleContent content);
TitleContent& content_of(TitleDocument& doc);
const TitleContent& content_of(const TitleDocument& doc);
// The content as it stands is the saved one.
void clear_dirty(TitleDocument& doc);
bool is_dirty(const TitleDocument& doc);

// ---- Text (record_text.cpp; UTF-8 itself is common/utf.h) ----

using hv::is_valid_utf8;
using hv::sanitize_utf8;
using hv::utf8_cut_length;
// Copies text into a fixed field of capacity bytes: cut at a boundary, zero-terminated.
void copy_to_field(char* field, size_t capacity, std::string_view text);
// The raw bytes of a fixed field up to its first zero byte (at most capacity), unchecked.
std::string_view field_view(const char* field, size_t capacity);
// A string argument of the flat interface: null is empty, invalid UTF-8 repaired.
std::string text_arg(const char* text);
// A path argument as the file system takes it: null is empty, the bytes as they are.
inline std::string path_arg(const char* path) { return path ? std::string(path) : std::string(); }

// ---- Numbers ----

// Clamps v into lo..hi. NaN is outside every range and takes lo, so a broken record cannot
// carry NaN through a clamp; infinities clamp like any number.
inline float clamp_nan_low(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// ---- Files ----

// The largest files the core reads whole; anything larger is refused before it is read.
constexpr uint64_t kMaxTitleFileBytes = uint64_t(4) << 30;
// Room for the largest picture an import accepts stored without compression.
constexpr uint64_t kMaxPictureFileBytes = (uint64_t(5) << 30) / 4;

// Reads the whole regular file at path (at most max_bytes). On failure returns false with
// `failure` holding the error text that quotes the path and its code.
bool read_file_for_core(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                        Failure& failure);

// ---- Pictures (image_import.cpp) ----

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width x height x 4
};

// Decodes a picture file's bytes for import: only the five supported formats, at most
// kMaxPictureSide pixels a side (checked in the header before the decoder runs). On failure
// returns false with the import's error text quoting shown_path, and its code.
bool decode_picture(const uint8_t* bytes, uint64_t length, const std::string& shown_path,
                    Picture& out, Failure& failure);

// ---- Codecs (codecs.cpp); each call copies the table under the read lock ----

bool have_png_encoder();
bool have_image_decoder();
bool have_inflater();
// PNG bytes of the pixels, or false when there is no encoder or it failed.
bool encode_png(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>& png);
// RGBA pixels of an encoded picture, or false (no decoder, failure, or a size of 0).
bool decode_image(const uint8_t* bytes, uint64_t length, uint32_t& width, uint32_t& height,
                  std::vector<uint8_t>& rgba);
// Inflates into dst (the rest zero-filled); bytes produced, or -1 (also without inflater).
int64_t inflate_bytes(const uint8_t* src, uint64_t length, uint8_t* dst, uint64_t capacity);

} // namespace tc

namespace tc {

// One content of the undo or redo list, with the change that made it (TitleDocument::made_by).
struct HistoryStep {
    TitleContent content;
    uint64_t made_by = 0;
};

// What the last tc_checkpoint pushed out of the history, while nothing has changed since: the
// redo list it emptied and the oldest undo step it dropped past the limit.
struct DroppedByCheckpoint {
    bool active = false;
    std::deque<HistoryStep> redo;
    std::optional<HistoryStep> oldest;
};

} // namespace tc

struct TitleDocument {
    tc::TitleContent content;
    std::deque<tc::HistoryStep> undo; // oldest first, at most kMaxUndoSteps
    std::deque<tc::HistoryStep> redo; // most recently undone last
    tc::DroppedByCheckpoint dropped;  // emptied by every change (mark_changed)
    uint64_t revision = 1;
    // The revision of the change that made the content as it stands (undo and redo bring a
    // content back with its own), and that of the content last saved or opened. The title is
    // dirty while they differ, so undoing back to the saved content makes it clean again.
    uint64_t made_by = 1;
    uint64_t saved = 1;
};
