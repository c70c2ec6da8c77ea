// document.cpp — model helpers shared by the core's modules: naming, adding objects and assets.
#include "document.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace tc {
namespace {

// Unicode White_Space characters, by code point.
bool is_unicode_space(uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

// The code point starting at s[i] (s is valid UTF-8); returns its length.
size_t decode_at(std::string_view s, size_t i, uint32_t& cp) {
    const hv::Utf8Char ch = hv::utf8_decode(s, i);
    cp = ch.codepoint;
    return ch.length;
}

std::string trim_unicode_space(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        uint32_t cp;
        const size_t n = decode_at(s, begin, cp);
        if (!is_unicode_space(cp)) break;
        begin += n;
    }
    size_t end = begin;
    // Walk forward, remembering where the last non-space character ended.
    for (size_t i = begin; i < s.size();) {
        uint32_t cp;
        const size_t n = decode_at(s, i, cp);
        i += n;
        // end moves only past non-space code points, so interior spaces stay and trailing ones
        // drop: in "a b  " end stops just after 'b'.
        if (!is_unicode_space(cp)) end = i;
    }
    return std::string(s.substr(begin, end - begin));
}

// Rounds halves away from zero (std::round does), in double so title sizes stay exact.
float centred(uint32_t title_size, float size) {
    // Worked numbers: a title 1920 wide and a 400 box give 760; a title 1080 high and a 101 box
    // give 489.5, which rounds to 490.
    return static_cast<float>(std::round((static_cast<double>(title_size) - size) * 0.5));
}

} // namespace

// Existing names are compared as stored, while the proposal is sanitised and trimmed, and an empty
// proposal falls back to "Object". For example, with "Box" and "Box 2" taken, "Box" becomes "Box
// 3".
std::string unique_object_name(const TitleContent& content, std::string_view proposed) {
    std::string base = trim_unicode_space(sanitize_utf8(proposed));
    if (base.empty()) base = "Object";
    std::unordered_set<std::string_view> taken;
    taken.reserve(content.objects.size());
    for (const TitleObject& o : content.objects) taken.insert(o.name);
    if (!taken.count(base)) return base;
    // The loop always ends: each object holds one name, so one of the suffixes 2 through size + 2
    // is free.
    for (uint64_t n = 2;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (!taken.count(candidate)) return candidate;
    }
}

// An out-of-range kind becomes text. nextId advances even if the object is never inserted. Neither
// ids_available nor room_for_objects is checked here.
TitleObject make_added_object(TitleContent& content, int32_t kind) {
    if (kind < TC_KIND_TEXT || kind > TC_KIND_ELLIPSE) kind = TC_KIND_TEXT;
    TitleObject o;
    o.id = static_cast<int32_t>(content.nextId++);
    o.kind = kind;
    o.text = "Text";
    o.in = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.0f, 0.5f};
    o.out = AnimPreset{TC_EFFECT_FADE, TC_FROM_LEFT, TC_EASE_OUT, 0.0f, 0.4f};
    const char* proposed = "Text";
    switch (kind) {
    case TC_KIND_IMAGE: o.w = 400, o.h = 120, proposed = "Image"; break;
    case TC_KIND_RECT: o.w = 480, o.h = 120, proposed = "Box"; break;
    case TC_KIND_ELLIPSE: o.w = 200, o.h = 200, proposed = "Circle"; break;
    default:
        // Text is half the title width, so 1920 gives 960. A width of 0 gives 0, which the max
        // below raises to 1.
        o.w = static_cast<float>(std::round(0.5 * content.width));
        o.h = 100;
        o.fill = Rgba{0, 0, 0, 0}; // a text layer has no background box until asked
        break;
    }
    o.w = std::max(o.w, 1.0f); // never below 1 (the object's own range)
    o.x = centred(content.width, o.w);
    o.y = centred(content.height, o.h);
    o.name = unique_object_name(content, proposed);
    return o;
}

uint32_t add_asset(TitleContent& content, std::string name, uint32_t width, uint32_t height,
                   std::vector<uint8_t> pixels) {
    ImageAsset a;
    a.id = content.nextId++;
    a.name = std::move(name);
    a.width = width;
    a.height = height;
    // The buffer is shared and const, so undo copies of the content reuse it without copying
    // pixels.
    a.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
    content.assets.push_back(std::move(a));
    return content.assets.back().id;
}

bool room_for_objects(const TitleContent& content, size_t count, Failure& failure) {
    // Comparing count with the remaining room, instead of adding, cannot wrap size_t. With 9998
    // layers, 2 more fit and 3 fail.
    if (content.objects.size() <= kMaxObjects && count <= kMaxObjects - content.objects.size())
        return true;
    failure = Failure{TC_ERROR_TOO_LARGE,
                      "a title holds at most " + std::to_string(kMaxObjects) + " layers"};
    return false;
}

const ImageAsset* find_asset(const TitleContent& content, uint32_t id) {
    for (const ImageAsset& a : content.assets) {
        if (a.id == id) return &a;
    }
    return nullptr;
}

bool ids_available(const TitleContent& content, uint32_t count, Failure& failure) {
    // The sum is done in 64 bits so it cannot wrap. nextId 0 always fails. With nextId ==
    // INT32_MAX, 1 id fits and 2 do not.
    if (content.nextId >= 1 && uint64_t(content.nextId) + count - 1 <= kMaxId) return true;
    failure = Failure{TC_ERROR_TOO_LARGE, "the title has no free ids left (the largest is " +
                                                  std::to_string(kMaxId) + ")"};
    return false;
}

// The revision only grows, so made_by now differs from any earlier saved value and the title reads
// as dirty. Clearing dropped ends the chance to bring back what the last checkpoint pushed out.
void mark_changed(TitleDocument& doc) {
    ++doc.revision;
    doc.made_by = doc.revision;
    if (doc.dropped.active) doc.dropped = DroppedByCheckpoint{};
}

// Ownership of the new document passes to the caller.
TitleDocument* make_document(TitleContent content) {
    auto* doc = new TitleDocument;
    doc->content = std::move(content);
    return doc;
}

TitleContent& content_of(TitleDocument& doc) { return doc.content; }
const TitleContent& content_of(const TitleDocument& doc) { return doc.content; }
void clear_dirty(TitleDocument& doc) { doc.saved = doc.made_by; }
bool is_dirty(const TitleDocument& doc) { return doc.made_by != doc.saved; }

} // namespace tc
