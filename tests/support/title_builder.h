// title_builder.h — titles for tests, made through the flat interface as any caller would.
#pragma once

#include "title_core.h"

#include <cstring>
#include <memory>
#include <string>

namespace hvtest {

using TitlePtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

inline TitlePtr new_title(uint32_t w, uint32_t h) {
    return TitlePtr(tc_new_title(w, h), &tc_free_title);
}

// The bytes of a .hvnt file holding only this JSON description (no pictures): for titles the
// interface would not make, such as ten thousand layers at once or a million claimed.
inline std::string description_file_bytes(const std::string& json) {
    std::string bytes = "HVNT";
    for (uint32_t v : {1u, static_cast<uint32_t>(json.size())})
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    return bytes + json + std::string(4, '\0'); // and an asset count of 0
}

// A description of count layers of this JSON object each, numbered from id 1 when number_ids.
inline std::string layers_description(size_t count, const std::string& layer, bool number_ids) {
    std::string json = R"({"nextId": )" + std::to_string(count + 1) + R"(, "objects": [)";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) json += ',';
        json += number_ids ? R"({"id": )" + std::to_string(i + 1) + ", " + layer.substr(1) : layer;
    }
    return json + "]}";
}

inline void set_string(char* field, size_t capacity, const std::string& text) {
    std::strncpy(field, text.c_str(), capacity - 1);
    field[capacity - 1] = '\0';
}

// Adds a layer of kind with this name and box, lets fill change its record, stores it; returns
// its index.
template <typename Fill>
int32_t add_layer(TitleDocument* doc, int32_t kind, const std::string& name, float x, float y,
                  float w, float h, Fill fill) {
    const int32_t index = tc_add_object(doc, static_cast<uint32_t>(kind));
    auto r = std::make_unique<ObjectRecord>();
    tc_get_object(doc, index, r.get());
    set_string(r->name, sizeof r->name, name);
    r->x = x;
    r->y = y;
    r->w = w;
    r->h = h;
    r->in = AnimPreset{TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.5f};
    r->out = AnimPreset{TC_EFFECT_NONE, TC_FROM_LEFT, TC_EASE_OUT, 0, 0.5f};
    fill(*r);
    tc_set_object(doc, index, r.get());
    return index;
}

// A text layer with this text; fill may change the rest.
template <typename Fill>
int32_t add_text(TitleDocument* doc, const std::string& name, const std::string& text, float x,
                 float y, float w, float h, Fill fill) {
    return add_layer(doc, TC_KIND_TEXT, name, x, y, w, h, [&](ObjectRecord& r) {
        set_string(r.text, sizeof r.text, text);
        fill(r);
    });
}

inline void no_change(ObjectRecord&) {}

} // namespace hvtest

namespace hvtest {

// count layers of every kind with gradients, blurred shadows, soft edges, reflections, text
// outlines and In and Out presets, spread over a title of w x h: a busy title for speed checks.
inline void add_busy_layers(TitleDocument* doc, int count, float w, float h) {
    for (int i = 0; i < count; ++i) {
        const int32_t kind = i % 3 == 0   ? TC_KIND_RECT
                             : i % 3 == 1 ? TC_KIND_ELLIPSE
                                          : TC_KIND_TEXT;
        const float x = static_cast<float>((i * 97) % static_cast<int>(w - 200));
        const float y = static_cast<float>((i * 53) % static_cast<int>(h - 120));
        add_layer(doc, kind, "Layer " + std::to_string(i), x, y, 180, 100, [&](ObjectRecord& r) {
            r.fill = Rgba{0.2f, 0.4f, 0.9f, kind == TC_KIND_TEXT ? 0.0f : 0.9f};
            r.fillGradient = Gradient{kind != TC_KIND_TEXT, Rgba{0.9f, 0.2f, 0.3f, 0.6f}, 30.0f};
            r.cornerRadius = 12;
            r.shadowColor = Rgba{0, 0, 0, 0.6f};
            r.shadowX = r.shadowY = 6;
            r.shadowBlur = 12;
            r.feather = i % 5 == 0 ? 8.0f : 0.0f;
            r.reflect = i % 7 == 0 ? 0.4f : 0.0f;
            r.rotation = static_cast<float>(i % 4) * 5.0f;
            set_string(r.text, sizeof r.text, "Name " + std::to_string(i));
            r.fontSize = 40;
            r.outlineWidth = i % 2 ? 2.0f : 0.0f;
            r.in = AnimPreset{1 + i % 8, i % 4, i % 4, 0.01f * static_cast<float>(i % 50), 0.5f};
            r.out = AnimPreset{1 + (i + 3) % 8, (i + 1) % 4, 2, 0.0f, 0.4f};
        });
    }
}

} // namespace hvtest
