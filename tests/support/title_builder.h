// title_builder.h — titles for tests, made through the flat interface as any caller would.
#pragma once

#include "title_core.h"

#include <cstring>
#include <memory>
#include <string>

namespace hvtest {

using TitlePtr = std::unique_ptr<TitleDocument, void (*)(TitleDocument*)>;

inline TitlePtr new_title(uint32_t w, uint32_t h) { return TitlePtr(tc_new_title(w, h), &tc_free_title); }

inline void set_string(char* field, size_t capacity, const std::string& text) {
    std::strncpy(field, text.c_str(), capacity - 1);
    field[capacity - 1] = '\0';
}

// Adds a layer of kind with this name and box, lets fill change its record, stores it; returns
// its index.
template <typename Fill>
int32_t add_layer(TitleDocument* doc, int32_t kind, const std::string& name, float x, float y, float w, float h, Fill fill) {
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
int32_t add_text(TitleDocument* doc, const std::string& name, const std::string& text, float x, float y, float w, float h,
                 Fill fill) {
    return add_layer(doc, TC_KIND_TEXT, name, x, y, w, h, [&](ObjectRecord& r) {
        set_string(r.text, sizeof r.text, text);
        fill(r);
    });
}

inline void no_change(ObjectRecord&) {}

} // namespace hvtest
