// palette.h — the interface palette, 0xRRGGBB, described once: the theme, the widget kit, the
// bars, the canvas, the splash's version line and make_brand's pictures all draw with it. Needs
// no toolkit.
#pragma once

#include <cstdint>

constexpr uint32_t kColourWell = 0x0D1116;        // recessed backgrounds, menu bar, canvas surround
constexpr uint32_t kColourWellHover = 0x222A35;   // hovered wells, buttons
constexpr uint32_t kColourPanel = 0x1B222B;       // windows, popups, cards
constexpr uint32_t kColourLine = 0x293442;        // borders and separators
constexpr uint32_t kColourFrame = 0x3A475A;       // frames, hovered borders, pressed buttons
constexpr uint32_t kColourText = 0xE8ECF1;        // text, hovered and selected items
constexpr uint32_t kColourIdle = 0x9AA5B4;        // idle items, secondary text
constexpr uint32_t kColourMuted = 0x6B7686;       // disabled text and icons, captions
constexpr uint32_t kColourAccent = 0x13A58B;      // the In colour, primary buttons, the brand
constexpr uint32_t kColourOut = 0xE5484D;         // Out and errors
constexpr uint32_t kColourSelection = 0x4C9AFF;   // selection and playhead
constexpr uint32_t kColourAccentLight = 0x17B99C; // hovered primary buttons, a live field's mark
constexpr uint32_t kColourOrange = 0xF0A43A; // warnings, a field key two layers share, safe areas
constexpr uint32_t kColourBrandOrange = 0xFF8C28; // the brand's second colour (logo, splash)
constexpr uint32_t kColourOnAir = 0xD91F29;       // the splash's on-air badge
