// widgets.cpp — the widget kit (see widgets.h).
//
// Sections:
//   [SECTION] Colours and faces
//   [SECTION] Buttons
//   [SECTION] Labels
//   [SECTION] Section header, segmented control, tabs, toggle
//   [SECTION] Sliders, stepper, drag field
//   [SECTION] Colour button and picker
//   [SECTION] Dialog footer and modal window
#include "ui/widgets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "imgui_internal.h"
#include "utf.h"

namespace {

// A copy of the faces given to set_ui_fonts; the fonts themselves belong to the toolkit's atlas.
// Any member may be null, and face_of turns a null into the current face.
UiFonts g_fonts; // pointers into the toolkit's atlas; set once at start-up

float clamp01(float a) { return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }

// Multiplies the style colour's own alpha rather than replacing it. For example, a theme colour
// with alpha 0.5 asked for at a = 0.5 comes out at 0.25.
ImU32 theme_colour(ImGuiCol idx, float a) {
    ImVec4 c = ImGui::GetStyle().Colors[idx];
    c.w *= clamp01(a);
    return ImGui::ColorConvertFloat4ToU32(c);
}

// Reads the flags of the item being submitted, so it reports an enclosing BeginDisabled too.
// Callers read it right after their InvisibleButton.
bool item_disabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0; }

// A face with the size it draws at: its own loaded size, or the current face and size.
struct Face {
    ImFont* font;
    float size;
};
// LegacySize is the size the face was loaded at. A null face means the toolkit's current face at
// the current size.
Face face_of(ImFont* f) {
    if (f) return {f, f->LegacySize};
    return {ImGui::GetFont(), ImGui::GetFontSize()};
}
float text_width(Face f, const char* text, const char* end = nullptr) {
    return f.font->CalcTextSizeA(f.size, FLT_MAX, 0.0f, text, end).x;
}

// Icon colour of the idle / hovered / active / disabled states shared by the buttons.
ImU32 state_colour(bool disabled, bool active, bool hovered) {
    // The order sets precedence: disabled beats active, and active beats hovered.
    if (disabled) return hex_colour(kColourMuted, 153.0f / 255.0f);
    if (active) return accent();
    return hex_colour(hovered ? kColourText : kColourIdle);
}

void tooltip_if_hovered(bool hovered, const char* tooltip) {
    if (hovered && tooltip && *tooltip) ImGui::SetTooltip("%s", tooltip);
}

// Maps a lower-case code point to upper case one character at a time, returning anything outside
// these ranges unchanged. For example, 'a' (0x61) becomes 0x41. In the second range 0xF7 is
// skipped, and 0xFF maps outside the block to 0x178.
uint32_t upper_codepoint(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    // In these ranges, upper and lower case alternate with the upper case on the even code point,
    // so clearing bit 0 gives the upper case; 0x101 becomes 0x100.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
    // In these ranges the pairs start on an odd code point, so an even (lower-case) code point
    // moves down by one; 0x13A becomes 0x139, and 0x139 stays.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1u) ? c : c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    // This range lies 80 above its upper-case block, so 0x450 becomes 0x400.
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// The value bar under a slider: accent fill of the fraction plus a small marker.
void draw_value_bar(ImRect r, float fraction, bool hovered, bool disabled) {
    // Fills a 2-px strip along the item's bottom edge from the left up to the fraction, then draws
    // a 2×5-px marker at the fill's end, clamped inside the rect. For example, with a rect 100 px
    // wide: a fraction of 0.5 fills to x = 50 with the marker at 49..51, and a fraction of 1 puts
    // the marker at 98..100.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    fraction = clamp01(fraction);
    const float y1 = r.Max.y, y0 = y1 - 2.0f;
    const float alpha = disabled ? 89.0f / 255.0f : (hovered ? 1.0f : 204.0f / 255.0f);
    const float x = r.Min.x + (r.Max.x - r.Min.x) * fraction;
    dl->AddRectFilled(ImVec2(r.Min.x, y0), ImVec2(x, y1), accent(alpha));
    const float mx = std::clamp(x - 1.0f, r.Min.x, r.Max.x - 2.0f);
    dl->AddRectFilled(ImVec2(mx, y1 - 5.0f), ImVec2(mx + 2.0f, y1),
                      hovered ? IM_COL32_WHITE : hex_colour(kColourIdle));
}

// The "%" of a plain text shown as a slider format must not act as a conversion.
std::string escape_format(const char* text) {
    // Doubles every '%', so "100%" becomes "100%%" and prints as one percent sign when used as a
    // slider format.
    std::string out;
    for (const char* p = text; *p; ++p) {
        out += *p;
        if (*p == '%') out += '%';
    }
    return out;
}

// IsItemHovered and IsItemActive refer to the last submitted item, so this must follow the slider
// directly.
void slider_cursor() {
    if (ImGui::IsItemHovered() || ImGui::IsItemActive())
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
}

} // namespace

// [SECTION] Colours and faces

ImU32 hex_colour(uint32_t rgb, float a) {
    // Alpha is clamped and rounded; a = 0.5 gives lround(127.5) = 128.
    return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF,
                    static_cast<int>(std::lround(clamp01(a) * 255.0f)));
}
ImU32 accent(float a) { return hex_colour(kColourAccent, a); }
ImU32 out_colour(float a) { return hex_colour(kColourOut, a); }
ImU32 selection_blue(float a) { return hex_colour(kColourSelection, a); }
// These two go through the live style, so they follow any pushed or changed theme colours, unlike
// the fixed palette colours above.
ImU32 text_colour(float a) { return theme_colour(ImGuiCol_Text, a); }
ImU32 disabled_text_colour(float a) { return theme_colour(ImGuiCol_TextDisabled, a); }

// Copies the pointers only; the fonts stay owned by the toolkit's atlas.
void set_ui_fonts(const UiFonts& fonts) { g_fonts = fonts; }
const UiFonts& ui_fonts() { return g_fonts; }

// Each call needs a matching ImGui::PopFont from the caller.
void push_face(ImFont* face) {
    if (face)
        ImGui::PushFont(face, face->LegacySize);
    else
        ImGui::PushFont(nullptr, 0.0f);
}

// [SECTION] Buttons

bool icon_button(const char* id, int icon, const char* tooltip, bool active, float size,
                 bool enabled) {
    // A size of zero or below gives a square of frame height.
    const float sz = size > 0.0f ? size : ImGui::GetFrameHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The local BeginDisabled wraps only the InvisibleButton, so the flag test below sees it.
    // item_disabled also catches an enclosing disabled block.
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(sz, sz));
    const bool disabled = !enabled || item_disabled();
    // AllowWhenDisabled keeps the tooltip working on disabled buttons.
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    if (!enabled) ImGui::EndDisabled();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 end(pos.x + sz, pos.y + sz);
    const float rounding = ImGui::GetStyle().FrameRounding;
    // The active tint shows even when disabled; the hover tint needs the button enabled.
    if (active)
        dl->AddRectFilled(pos, end, accent(36.0f / 255.0f), rounding);
    else if (hovered && !disabled)
        dl->AddRectFilled(pos, end, IM_COL32(255, 255, 255, 11), rounding);
    draw_icon(dl, ImVec2(pos.x + sz / 2, pos.y + sz / 2), sz * 0.62f, icon,
              state_colour(disabled, active, hovered));
    tooltip_if_hovered(hovered, tooltip);
    // A click never counts while disabled.
    return clicked && !disabled;
}

bool text_button(const char* label, int icon, ImVec2 size, bool primary, ImU32 icon_colour) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Stops before any "##", so an ID suffix stays part of the button's ID but is not drawn.
    const char* label_end = ImGui::FindRenderedTextEnd(label);
    const Face face = face_of(nullptr);
    const float label_w = text_width(face, label, label_end);
    const float icon_w = icon >= 0 ? 22.0f : 0.0f;
    // Automatic width is label + icon + both paddings + 4. For example, a 50-px label with an icon
    // and FramePadding.x 8 gives 50 + 22 + 16 + 4 = 92.
    if (size.x <= 0.0f) size.x = label_w + icon_w + style.FramePadding.x * 2 + 4;
    if (size.y <= 0.0f) size.y = ImGui::GetFrameHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(label, size);
    const bool disabled = item_disabled();
    // A disabled button never shows hover, so it keeps its idle background.
    const bool hovered = ImGui::IsItemHovered() && !disabled;
    const bool held = ImGui::IsItemActive();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 end(pos.x + size.x, pos.y + size.y);
    ImU32 bg, border = 0, text;
    // A held primary button drops back to the plain accent, and hover uses the lighter accent.
    if (primary) {
        bg = held ? accent() : (hovered ? hex_colour(kColourAccentLight) : accent());
        border = accent();
        text = disabled ? IM_COL32(255, 255, 255, 128) : IM_COL32_WHITE;
    } else {
        bg = ImGui::GetColorU32(held ? ImGuiCol_ButtonActive
                                     : (hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button));
        if (style.FrameBorderSize > 0.0f) border = ImGui::GetColorU32(ImGuiCol_Border);
        text = disabled ? disabled_text_colour() : text_colour();
    }
    dl->AddRectFilled(pos, end, bg, style.FrameRounding);
    if (border)
        dl->AddRect(pos, end, border, style.FrameRounding, 0,
                    std::max(1.0f, style.FrameBorderSize));
    // Centres the icon and label as one group. The icon's centre sits 8 px into the group, and the
    // label starts 22 px in.
    const float group_x = pos.x + (size.x - (label_w + icon_w)) / 2;
    const float mid_y = pos.y + size.y / 2;
    if (icon >= 0)
        draw_icon(dl, ImVec2(group_x + 8.0f, mid_y), 15.0f, icon, icon_colour ? icon_colour : text);
    dl->AddText(face.font, face.size, ImVec2(group_x + icon_w, mid_y - face.size / 2), text, label,
                label_end);
    return clicked;
}

// An empty label gives a 34-px icon-only button. Otherwise the width is text + 16, but at least
// 44: a 20-px label gives 44, and a 40-px label gives 56.
float toolbar_button_width(const char* label) {
    if (!label || !*label) return 34.0f;
    return std::max(text_width(face_of(g_fonts.small), label) + 16.0f, 44.0f);
}

bool toolbar_button(const char* id, int icon, const char* label, const char* tooltip, bool active,
                    ImU32 icon_colour) {
    const Face small = face_of(g_fonts.small);
    const bool labelled = label && *label;
    const float w = toolbar_button_width(label), h = 48.0f;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(w, h));
    const bool disabled = item_disabled();
    const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    const bool held = ImGui::IsItemActive();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 end(pos.x + w, pos.y + h);
    const float rounding = ImGui::GetStyle().FrameRounding;
    if (active)
        dl->AddRectFilled(pos, end, accent((held ? 56.0f : 36.0f) / 255.0f), rounding);
    else if (hovered && !disabled)
        dl->AddRectFilled(pos, end, IM_COL32(255, 255, 255, held ? 20 : 11), rounding);
    const ImU32 col = state_colour(disabled, active, hovered && !disabled);
    // With a label the icon sits 17 px from the top, leaving the bottom for the label, which ends
    // 5 px above the bottom edge. Without a label it is centred vertically.
    draw_icon(dl, ImVec2(pos.x + w / 2, pos.y + (labelled ? 17.0f : h / 2)), 16.0f, icon,
              icon_colour ? icon_colour : col);
    if (labelled) {
        const float lw = text_width(small, label);
        dl->AddText(small.font, small.size, ImVec2(pos.x + (w - lw) / 2, end.y - 5.0f - small.size),
                    col, label);
    }
    tooltip_if_hovered(hovered, tooltip);
    return clicked;
}

// [SECTION] Labels

std::string upper_case_utf8(const char* text) {
    // A null text gives an empty string. Otherwise it decodes one code point at a time and
    // re-encodes its upper case, so the byte length can change.
    std::string out;
    if (!text) return out;
    const std::string_view in(text);
    for (size_t i = 0; i < in.size();) {
        const hv::Utf8Char ch = hv::utf8_decode(in, i);
        hv::append_utf8(out, upper_codepoint(ch.codepoint));
        i += ch.length;
    }
    return out;
}

// Sums each character's width plus a spacing of 6% of the face size, including after the last
// character. For example, a 10-px face adds 0.6 px per character. This loop must match
// caps_label_at so the reserved width fits the drawn text.
float caps_label_width(const char* text) {
    const Face f = face_of(g_fonts.small_bold);
    const std::string up = upper_case_utf8(text);
    const float spacing = f.size * 0.06f;
    float w = 0.0f;
    for (size_t i = 0, n = 0; i < up.size(); i += n) {
        n = hv::utf8_char_length(up, i); // one character at a time, each followed by the spacing
        w += text_width(f, up.data() + i, up.data() + i + n) + spacing;
    }
    return w;
}

// Draws each character separately so the letter spacing can go between them. It moves the same
// amounts caps_label_width adds up.
void caps_label_at(ImDrawList* list, ImVec2 pos, const char* text, ImU32 colour) {
    const Face f = face_of(g_fonts.small_bold);
    const std::string up = upper_case_utf8(text);
    const float spacing = f.size * 0.06f;
    float x = pos.x;
    for (size_t i = 0, n = 0; i < up.size(); i += n) {
        n = hv::utf8_char_length(up, i);
        const char* start = up.data() + i;
        const char* end = start + n;
        list->AddText(f.font, f.size, ImVec2(x, pos.y), colour, start, end);
        x += text_width(f, start, end) + spacing;
    }
}

void caps_label(const char* text, ImU32 colour) {
    const Face f = face_of(g_fonts.small_bold);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    caps_label_at(ImGui::GetWindowDrawList(), pos, text, colour);
    // Draw-list text does not move the layout cursor, so a Dummy reserves the label's space.
    ImGui::Dummy(ImVec2(caps_label_width(text), f.size));
}

// Puts a dim label in a column, then starts the next item at 30% of the available width, but no
// closer than 84 px. For example, 400 px available starts the field at 120, and 200 px starts it
// at 84. The caller must submit the field next, which fills the rest of the row.
void row_label(const char* text, const char* tooltip) {
    const float start = ImGui::GetCursorPosX();
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(ImGui::GetStyle().Colors[ImGuiCol_TextDisabled], "%s", text);
    if (tooltip && *tooltip && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
    ImGui::SameLine(start + std::max(avail * 0.3f, 84.0f));
    ImGui::SetNextItemWidth(-FLT_MIN);
}

void message_text(const char* text) {
    ImGui::TextColored(ImGui::GetStyle().Colors[ImGuiCol_TextDisabled], "%s", text);
}

// [SECTION] Section header, segmented control, tabs, toggle

bool section_header(const char* label, bool default_open, ImU32 marker) {
    // The open state lives in the window's state storage under the label's ID, so it survives
    // between frames. default_open is read only until the first toggle stores a value.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(label);
    bool open = storage->GetBool(key, default_open);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // InvisibleButton needs a non-zero size, hence the minimum of 1.
    const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f), h = 26.0f;
    if (ImGui::InvisibleButton(label, ImVec2(w, h))) {
        open = !open;
        storage->SetBool(key, open);
    }
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddLine(pos, ImVec2(pos.x + w, pos.y), hex_colour(kColourLine));
    const float cy = pos.y + h / 2, tx = pos.x + 5.0f;
    const ImU32 tri = hex_colour(hovered ? kColourText : kColourMuted);
    // Open shows a downward triangle, and closed shows one pointing right.
    if (open)
        dl->AddTriangleFilled(ImVec2(tx, cy - 2.5f), ImVec2(tx + 7.0f, cy - 2.5f),
                              ImVec2(tx + 3.5f, cy + 2.5f), tri);
    else
        dl->AddTriangleFilled(ImVec2(tx + 1.0f, cy - 3.5f), ImVec2(tx + 6.0f, cy),
                              ImVec2(tx + 1.0f, cy + 3.5f), tri);
    float lx = pos.x + 16.0f;
    // A marker of 0 means none; otherwise a 6-px square is drawn and the label moves 12 px right.
    if (marker) {
        dl->AddRectFilled(ImVec2(lx, cy - 3.0f), ImVec2(lx + 6.0f, cy + 3.0f), marker);
        lx += 12.0f;
    }
    const Face f = face_of(g_fonts.small_bold);
    // Only the visible part before "##" is drawn in capitals.
    const std::string visible(label, ImGui::FindRenderedTextEnd(label));
    caps_label_at(dl, ImVec2(lx, cy - f.size / 2), visible.c_str(),
                  hex_colour(hovered ? kColourText : kColourIdle));
    if (open) ImGui::Dummy(ImVec2(0.0f, 2.0f));
    return open;
}

// Splits the item width evenly and rounds each edge, so neighbouring segments share exact pixel
// boundaries. For example, 100 px over 3 segments gives edges at 0, 33, 67 and 100. The outer
// PushID(id) and inner PushID(i) give each segment its own ID.
bool segmented_control(const char* id, int* selected, const char* const* labels, int count,
                       const int* icons, float height) {
    if (!selected || count <= 0) return false;
    const float w = std::max(ImGui::CalcItemWidth(), 1.0f);
    const float h = height > 0.0f ? height : ImGui::GetFrameHeight();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(pos, ImVec2(pos.x + w, pos.y + h), hex_colour(kColourWell));
    dl->AddRect(pos, ImVec2(pos.x + w, pos.y + h), hex_colour(kColourLine));
    bool changed = false;
    ImGui::PushID(id);
    ImGui::BeginGroup();
    for (int i = 0; i < count; ++i) {
        const float x0 = std::round(pos.x + w * i / count),
                    x1 = std::round(pos.x + w * (i + 1) / count);
        ImGui::SetCursorScreenPos(ImVec2(x0, pos.y));
        ImGui::PushID(i);
        const bool clicked = ImGui::InvisibleButton("##seg", ImVec2(std::max(x1 - x0, 1.0f), h));
        ImGui::PopID();
        const bool hovered = ImGui::IsItemHovered();
        // Clicking the segment that is already selected does not report a change.
        if (clicked && *selected != i) {
            *selected = i;
            changed = true;
        }
        const bool is_sel = *selected == i;
        if (is_sel) {
            dl->AddRectFilled(ImVec2(x0, pos.y), ImVec2(x1, pos.y + h), hex_colour(0x1F4548));
            dl->AddRect(ImVec2(x0, pos.y), ImVec2(x1, pos.y + h), hex_colour(0x127A69));
        } else if (hovered) {
            dl->AddRectFilled(ImVec2(x0 + 1, pos.y + 1), ImVec2(x1 - 1, pos.y + h - 1),
                              hex_colour(kColourWellHover));
        }
        // A divider is drawn only between two unselected segments, so no line cuts into the
        // selected segment's outline.
        if (i > 0 && !is_sel && *selected != i - 1)
            dl->AddLine(ImVec2(x0, pos.y + 4.0f), ImVec2(x0, pos.y + h - 4.0f),
                        hex_colour(kColourLine));
        const ImU32 col = hex_colour(is_sel || hovered ? kColourText : kColourIdle);
        const char* label = labels && labels[i] ? labels[i] : "";
        // An icon wins over text, and the label then becomes the tooltip. A negative icon entry
        // falls back to the text label.
        if (icons && icons[i] >= 0) {
            draw_icon(dl, ImVec2((x0 + x1) / 2, pos.y + h / 2), std::min(h * 0.62f, 16.0f),
                      icons[i], col);
            tooltip_if_hovered(hovered, label);
        } else {
            const ImVec2 ts = ImGui::CalcTextSize(label, nullptr, true);
            dl->AddText(ImVec2((x0 + x1 - ts.x) / 2, pos.y + (h - ts.y) / 2), col, label,
                        ImGui::FindRenderedTextEnd(label));
        }
    }
    ImGui::EndGroup();
    ImGui::PopID();
    return changed;
}

// Lays tabs out left to right, each as wide as its text plus 24 px and 28 px high. The selected
// tab is measured and drawn in the bold face and gets a 2-px accent underline along its bottom.
bool tab_bar(const char* id, const char* const* labels, int count, int* selected) {
    if (!selected || count <= 0) return false;
    ImGui::PushID(id);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float full_w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    bool changed = false;
    float x = start.x;
    const Face regular = face_of(nullptr), bold = face_of(g_fonts.bold);
    for (int i = 0; i < count; ++i) {
        const char* label = labels[i] ? labels[i] : "";
        const Face f = *selected == i ? bold : regular;
        const float tw = text_width(f, label);
        ImGui::SetCursorScreenPos(ImVec2(x, start.y));
        ImGui::PushID(i);
        if (ImGui::InvisibleButton("##tab", ImVec2(tw + 24.0f, 28.0f)) && *selected != i) {
            *selected = i;
            changed = true;
        }
        ImGui::PopID();
        const bool hovered = ImGui::IsItemHovered();
        const bool is_sel = *selected == i;
        const Face df = is_sel ? bold : regular;
        dl->AddText(df.font, df.size, ImVec2(x + 12.0f, start.y + (28.0f - df.size) / 2),
                    hex_colour(is_sel || hovered ? kColourText : kColourIdle), label);
        if (is_sel)
            dl->AddRectFilled(ImVec2(x, start.y + 26.0f), ImVec2(x + tw + 24.0f, start.y + 28.0f),
                              accent());
        x += tw + 24.0f;
    }
    // The base line spans the whole available width, or the tabs' width when they are wider.
    dl->AddLine(ImVec2(start.x, start.y + 28.0f),
                ImVec2(start.x + std::max(full_w, x - start.x), start.y + 28.0f),
                hex_colour(kColourLine));
    // The buttons placed the cursor themselves, so the cursor is reset and one Dummy reserves the
    // strip. Its 29-px height includes the base line at +28.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y));
    ImGui::Dummy(ImVec2(std::max(x - start.x, 1.0f), 29.0f));
    ImGui::PopID();
    return changed;
}

// Draws a 40×20 track split into halves, with the half on the value's side darker. On shows a
// green bar in the right half at 5/6 of the width; off shows a red dot in the left half at 1/6.
// The whole track and label form one button that flips the value.
bool toggle_switch(const char* label, bool* value) {
    if (!value) return false;
    const float fh = ImGui::GetFrameHeight();
    const char* label_end = ImGui::FindRenderedTextEnd(label);
    const ImVec2 ts = ImGui::CalcTextSize(label, label_end);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The width is 40 px, plus a 10-px gap and the label only when the label has visible text.
    const float total_w = 40.0f + (ts.x > 0 ? 10.0f + ts.x : 0.0f);
    bool changed = false;
    if (ImGui::InvisibleButton(label, ImVec2(total_w, std::max(fh, 20.0f)))) {
        *value = !*value;
        changed = true;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Centres the 20-px track in a row of frame height, or of 20 px when the frame is shorter.
    const float y0 = pos.y + (std::max(fh, 20.0f) - 20.0f) / 2;
    const ImVec2 a(pos.x, y0), b(pos.x + 40.0f, y0 + 20.0f);
    const float mid = pos.x + 20.0f;
    // Dark recessed body; the pressed half (the side that is on) is darker.
    dl->AddRectFilled(a, b, IM_COL32(12, 14, 18, 255), 4.0f);
    const ImU32 raised = IM_COL32(44, 50, 60, 255), pressed = IM_COL32(26, 30, 37, 255);
    dl->AddRectFilled(ImVec2(a.x + 2, a.y + 2), ImVec2(mid, b.y - 2), *value ? raised : pressed,
                      3.0f, ImDrawFlags_RoundCornersLeft);
    dl->AddRectFilled(ImVec2(mid, a.y + 2), ImVec2(b.x - 2, b.y - 2), *value ? pressed : raised,
                      3.0f, ImDrawFlags_RoundCornersRight);
    dl->AddLine(ImVec2(mid, a.y + 2), ImVec2(mid, b.y - 2), IM_COL32(0, 0, 0, 160));
    dl->AddRect(a, b, hex_colour(kColourLine), 4.0f);
    const float cy = y0 + 10.0f;
    if (*value) {
        const float cx = pos.x + 40.0f * 5.0f / 6.0f;
        dl->AddRectFilled(ImVec2(cx - 6.0f, cy - 5.0f), ImVec2(cx + 6.0f, cy + 5.0f),
                          IM_COL32(62, 224, 124, 50), 4.0f);
        dl->AddRectFilled(ImVec2(cx - 1.5f, cy - 4.0f), ImVec2(cx + 1.5f, cy + 4.0f),
                          IM_COL32(62, 224, 124, 255), 1.0f);
    } else {
        const float cx = pos.x + 40.0f / 6.0f;
        dl->AddCircle(ImVec2(cx, cy), 4.5f, IM_COL32(255, 59, 59, 70), 0, 2.0f);
        dl->AddCircleFilled(ImVec2(cx, cy), 2.5f, IM_COL32(255, 59, 59, 255));
    }
    if (ts.x > 0)
        dl->AddText(ImVec2(pos.x + 50.0f, pos.y + (std::max(fh, 20.0f) - ts.y) / 2), text_colour(),
                    label, label_end);
    return changed;
}

// [SECTION] Sliders, stepper, drag field

float value_fraction(float value, float minimum, float maximum, bool logarithmic) {
    // A zero-width range gives 0. The logarithmic mapping is used only when all three values are
    // positive: min 1, max 100 and value 10 give ln 10 / ln 100 = 0.5. Otherwise the mapping is
    // linear: min 0, max 200 and value 50 give 0.25. A non-finite result gives 0, and anything
    // else is clamped to 0..1.
    if (minimum == maximum) return 0.0f;
    float f;
    if (logarithmic && minimum > 0.0f && maximum > 0.0f && value > 0.0f)
        f = std::log(value / minimum) / std::log(maximum / minimum);
    else
        f = (value - minimum) / (maximum - minimum);
    return std::isfinite(f) ? clamp01(f) : 0.0f;
}

namespace {

// The toolkit's grab is made transparent so the value bar alone shows the position. if constexpr
// compiles only the call that matches T.
template <typename T>
bool value_slider_impl(const char* id, T* value, T minimum, T maximum, const char* format,
                       ImGuiSliderFlags flags) {
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, IM_COL32(0, 0, 0, 0));
    bool changed;
    if constexpr (std::is_same_v<T, int>)
        changed = ImGui::SliderInt(id, value, minimum, maximum, format, flags);
    else
        changed = ImGui::SliderFloat(id, value, minimum, maximum, format, flags);
    ImGui::PopStyleColor(2);
    slider_cursor();
    const ImRect r(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // The bar uses the slider's own logarithmic setting, so it tracks the grab's mapping.
    const bool log = (flags & ImGuiSliderFlags_Logarithmic) != 0;
    draw_value_bar(r,
                   value_fraction(static_cast<float>(*value), static_cast<float>(minimum),
                                  static_cast<float>(maximum), log),
                   ImGui::IsItemHovered() || ImGui::IsItemActive(), item_disabled());
    return changed;
}

} // namespace

bool value_slider(const char* id, float* value, float minimum, float maximum, const char* format,
                  ImGuiSliderFlags flags) {
    // A null value draws nothing and returns false.
    return value && value_slider_impl(id, value, minimum, maximum, format, flags);
}

bool value_slider(const char* id, int* value, int minimum, int maximum, const char* format,
                  ImGuiSliderFlags flags) {
    return value && value_slider_impl(id, value, minimum, maximum, format, flags);
}

bool value_drag(const char* id, float* value, float minimum, float maximum, const char* format,
                ImGuiSliderFlags flags) {
    if (!value) return false;
    // A drag across the whole field covers the range.
    const float speed = (maximum - minimum) / std::max(ImGui::CalcItemWidth(), 1.0f);
    // AlwaysClamp keeps typed values inside the range too.
    const bool changed = ImGui::DragFloat(id, value, speed, minimum, maximum, format,
                                          flags | ImGuiSliderFlags_AlwaysClamp);
    slider_cursor();
    const ImRect r(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    draw_value_bar(
            r,
            value_fraction(*value, minimum, maximum, (flags & ImGuiSliderFlags_Logarithmic) != 0),
            ImGui::IsItemHovered() || ImGui::IsItemActive(), item_disabled());
    return changed;
}

bool stepper(const char* id, float* value, float minimum, float slider_max, float hard_max,
             const char* format, const char* text_at_min) {
    if (!value) return false;
    const float fh = ImGui::GetFrameHeight();
    const float step = ImGui::GetIO().KeyShift ? 10.0f : 1.0f;
    // The slider gets the available width (at least 60) minus two square buttons, each with a 4-px
    // gap, and never less than 40. For example, 200 px available with a 28-px frame gives 200 - 64
    // = 136.
    const float slider_w =
            std::max(std::max(ImGui::GetContentRegionAvail().x, 60.0f) - 2 * (fh + 4.0f), 40.0f);
    bool changed = false;
    ImGui::PushID(id);
    // The minus button is enabled only above the minimum. It rounds before stepping, so 3.6
    // becomes 4 - 1 = 3, and it never goes below the minimum.
    if (icon_button("##minus", ICON_MINUS, "Smaller (Shift: by 10)", false, fh, *value > minimum)) {
        *value = std::max(std::round(*value) - step, minimum);
        changed = true;
    }
    ImGui::SameLine(0.0f, 4.0f);
    // At the minimum, text_at_min replaces the number. It is escaped because SliderFloat uses it
    // as a format.
    const std::string fmt = (*value <= minimum && text_at_min)
                                    ? escape_format(text_at_min)
                                    : std::string(format ? format : "%.0f");
    ImGui::SetNextItemWidth(slider_w);
    ImGui::PushStyleColor(ImGuiCol_SliderGrab, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, IM_COL32(0, 0, 0, 0));
    // The slider's top grows to the current value when the value is above slider_max, so the grab
    // and bar stay in range. For example, slider_max 100 and value 150 give a range of
    // minimum..150 and a full bar.
    const float range_max = std::max(*value, slider_max);
    float v = *value;
    // Works on a copy and clamps the result to minimum..hard_max, so a typed value cannot leave
    // that range.
    if (ImGui::SliderFloat("##value", &v, minimum, range_max, fmt.c_str())) {
        *value = std::clamp(v, minimum, hard_max);
        changed = true;
    }
    ImGui::PopStyleColor(2);
    slider_cursor();
    draw_value_bar(ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()),
                   value_fraction(*value, minimum, range_max, false),
                   ImGui::IsItemHovered() || ImGui::IsItemActive(), item_disabled());
    ImGui::SameLine(0.0f, 4.0f);
    if (icon_button("##plus", ICON_PLUS, "Larger (Shift: by 10)", false, fh, *value < hard_max)) {
        *value = std::min(std::round(*value) + step, hard_max);
        changed = true;
    }
    ImGui::PopID();
    return changed;
}

bool labelled_drag(const char* id, const char* letter, float* value, float speed, float minimum,
                   float maximum, const char* format, float width) {
    if (!value) return false;
    // The 22-px left padding leaves room for the letter drawn 8 px inside the field.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(22.0f, ImGui::GetStyle().FramePadding.y));
    ImGui::SetNextItemWidth(width);
    bool changed = ImGui::DragFloat(id, value, speed, minimum, maximum, format,
                                    ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopStyleVar();
    // Clamps again after the drag and turns NaN into the minimum. It is skipped when minimum is
    // not below maximum, which leaves the value unbounded.
    if (minimum < maximum) {
        const float clamped = std::clamp(*value, minimum, maximum);
        if (clamped != *value || std::isnan(*value)) {
            *value = std::isnan(*value) ? minimum : clamped;
            changed = true;
        }
    }
    if (letter && *letter) {
        const ImVec2 mn = ImGui::GetItemRectMin(), mx = ImGui::GetItemRectMax();
        const float th = ImGui::GetFontSize();
        ImGui::GetWindowDrawList()->AddText(ImVec2(mn.x + 8.0f, (mn.y + mx.y - th) / 2),
                                            hex_colour(kColourMuted), letter);
    }
    return changed;
}

// [SECTION] Colour button and picker

std::string colour_text(const Rgba& c) {
    // Opaque colours print as "#RRGGBB", near-zero alpha prints "None", and anything else adds a
    // percentage. For example, (1, 0.5, 0, 0.5) gives "#FF8000  50%", since 0.5 × 255 rounds to
    // 128 = 0x80.
    auto byte = [](float v) { return static_cast<int>(std::lround(clamp01(v) * 255.0f)); };
    char buf[48];
    if (c.a >= 0.999f)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    else if (c.a <= 0.001f)
        std::snprintf(buf, sizeof buf, "None");
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X  %d%%", byte(c.r), byte(c.g), byte(c.b),
                      static_cast<int>(std::lround(clamp01(c.a) * 100.0f)));
    return buf;
}

namespace {

// Lays down a grey base with white top-left and bottom-right quarters, then the colour on top, so
// a translucent colour shows the checker through it.
void draw_swatch(ImDrawList* dl, ImVec2 a, ImVec2 b, const Rgba& c) {
    const ImVec2 m((a.x + b.x) / 2, (a.y + b.y) / 2);
    dl->AddRectFilled(a, b, IM_COL32(200, 200, 200, 255));
    dl->AddRectFilled(a, m, IM_COL32_WHITE);
    dl->AddRectFilled(m, b, IM_COL32_WHITE);
    dl->AddRectFilled(a, b,
                      ImGui::ColorConvertFloat4ToU32(
                              ImVec4(clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a))));
    dl->AddRect(a, b, IM_COL32(255, 255, 255, 41));
}

// Fifteen opaque presets; the picker's sixteenth slot is the transparent one.
constexpr uint32_t kPresets[15] = {0xFFFFFF, 0x000000, 0x202126, 0x787C87, 0xFF8C28,
                                   0xE63946, 0xFFC828, 0x2EC478, 0x1C5CD9, 0x40AAFF,
                                   0x8C50E6, 0xEC4899, 0x0F2850, 0x78141E, 0x00786E};

// Any index from 15 up gives fully transparent black, which the picker shows as "None".
Rgba preset_colour(int i) {
    if (i >= 15) return Rgba{0, 0, 0, 0};
    const uint32_t v = kPresets[i];
    return Rgba{((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, 1.0f};
}

// Copies the colour into a float array for ColorPicker4 and writes it back only on a change. Below
// the picker, 16 swatches sit in two rows of 8, and the last one sets transparent.
bool picker_contents(Rgba& colour) {
    bool changed = false;
    float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    ImGui::SetNextItemWidth(230.0f);
    if (ImGui::ColorPicker4("##pk", rgba,
                            ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_NoSidePreview)) {
        colour = Rgba{rgba[0], rgba[1], rgba[2], rgba[3]};
        changed = true;
    }
    for (int i = 0; i < 16; ++i) {
        // Every eighth swatch starts a new row.
        if (i % 8 != 0) ImGui::SameLine(0.0f, 4.0f);
        ImGui::PushID(i);
        const ImVec2 p = ImGui::GetCursorScreenPos();
        if (ImGui::InvisibleButton("##preset", ImVec2(24.0f, 24.0f))) {
            colour = preset_colour(i);
            changed = true;
        }
        if (i == 15 && ImGui::IsItemHovered()) ImGui::SetTooltip("None (transparent)");
        ImGui::PopID();
        // The swatch is drawn after its button, at the position saved before the button moved the
        // cursor.
        draw_swatch(ImGui::GetWindowDrawList(), p, ImVec2(p.x + 24.0f, p.y + 24.0f),
                    preset_colour(i));
    }
    return changed;
}

} // namespace

// The width is the item width unless given. The swatch is a square inset 4 px with side frame
// height - 8, and the colour's text follows 8 px to its right in the mono face.
bool colour_button(const char* id, Rgba& colour, float width) {
    const float w = width > 0.0f ? width : std::max(ImGui::CalcItemWidth(), 1.0f);
    const float h = ImGui::GetFrameHeight();
    ImGui::PushID(id);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##swatch", ImVec2(w, h));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(pos, ImVec2(pos.x + w, pos.y + h),
                      hex_colour(hovered ? kColourWellHover : kColourWell));
    dl->AddRect(pos, ImVec2(pos.x + w, pos.y + h),
                hex_colour(hovered ? kColourFrame : kColourLine));
    const float side = std::max(h - 8.0f, 1.0f);
    draw_swatch(dl, ImVec2(pos.x + 4.0f, pos.y + 4.0f),
                ImVec2(pos.x + 4.0f + side, pos.y + 4.0f + side), colour);
    const Face mono = face_of(g_fonts.mono);
    const std::string text = colour_text(colour);
    dl->AddText(mono.font, mono.size,
                ImVec2(pos.x + 4.0f + side + 8.0f, pos.y + (h - mono.size) / 2), text_colour(0.9f),
                text.c_str());
    // The popup ID is created inside PushID(id), so each colour button has its own picker. The
    // position is set only when the popup appears, so it opens just below the button.
    if (clicked) ImGui::OpenPopup("##picker");
    bool changed = false;
    ImGui::SetNextWindowPos(ImVec2(pos.x, pos.y + h), ImGuiCond_Appearing);
    if (ImGui::BeginPopup("##picker")) {
        changed = picker_contents(colour);
        ImGui::EndPopup();
    }
    ImGui::PopID();
    return changed;
}

// taken_id records the picker session that has already run checkpoint. Only the first change in a
// session calls it, so dragging through the picker for 30 frames calls it once. Rebuilding the ID
// with the same PushID(id) and "##picker" gives the same ID colour_button used for its popup.
bool edit_colour(const char* id, Rgba& colour, uint32_t& taken_id,
                 const std::function<void()>& checkpoint, float width) {
    const bool changed = colour_button(id, colour, width);
    ImGui::PushID(id);
    const ImGuiID picker = ImGui::GetID("##picker");
    ImGui::PopID();
    if (changed && taken_id != picker) {
        checkpoint();
        taken_id = picker;
    }
    // Once the picker closes, taken_id is cleared, so the next session calls checkpoint again.
    if (!ImGui::IsPopupOpen(picker, ImGuiPopupFlags_None) && taken_id == picker) taken_id = 0;
    return changed;
}

// [SECTION] Dialog footer and modal window

int dialog_footer(const DialogButton* buttons, int count, int default_index, int cancel_index,
                  const char* note) {
    // Draws a footer band from 6 px below the cursor, at least 68 px tall or down to the window's
    // bottom, across the full window width. The clip rect is pushed without intersecting the
    // current one, so the band covers the window padding. It returns the index of the button
    // pressed, or -1.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float band_top = ImGui::GetCursorScreenPos().y + 6.0f;
    const float left = window->Pos.x, right = window->Pos.x + window->Size.x;
    const float band_bottom = std::max(band_top + 68.0f, window->Pos.y + window->Size.y);
    ImDrawList* dl = window->DrawList;
    dl->PushClipRect(ImVec2(left, band_top), ImVec2(right, band_bottom), false);
    dl->AddRectFilled(ImVec2(left, band_top), ImVec2(right, band_bottom), hex_colour(kColourWell));
    dl->AddLine(ImVec2(left, band_top), ImVec2(right, band_top), hex_colour(kColourLine));
    dl->PopClipRect();

    float total = 0.0f;
    // A negative count is treated as zero.
    std::vector<float> widths(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const float lw = ImGui::CalcTextSize(buttons[i].label, nullptr, true).x +
                         (buttons[i].icon >= 0 ? 22.0f : 0.0f);
        // Each button is its label plus any icon plus 36, but at least 100 px. For example,
        // "Cancel" and "Save" both come out at 100, giving a total of 208 with the 8-px gap.
        widths[i] = std::max(lw + 36.0f, 100.0f);
        total += widths[i] + (i > 0 ? 8.0f : 0.0f);
    }
    // Buttons are right-aligned 20 px from the window's right edge. by centres the 32-px buttons
    // in the 68-px band, 18 px below its top.
    const float buttons_x = right - 20.0f - total;
    const float by = band_top + (68.0f - 32.0f) / 2;
    if (note && *note) {
        const float th = ImGui::GetFontSize();
        // The note is clipped to the space left of the buttons, so a long note cannot run under
        // them.
        dl->PushClipRect(ImVec2(left + 20.0f, band_top),
                         ImVec2(std::max(buttons_x - 8.0f, left + 20.0f), band_bottom), true);
        dl->AddText(ImVec2(left + 20.0f, band_top + (68.0f - th) / 2), disabled_text_colour(),
                    note);
        dl->PopClipRect();
    }
    int pressed = -1;
    float x = buttons_x;
    for (int i = 0; i < count; ++i) {
        ImGui::SetCursorScreenPos(ImVec2(x, by));
        ImGui::PushID(i);
        if (buttons[i].disabled) ImGui::BeginDisabled();
        if (text_button(buttons[i].label, buttons[i].icon, ImVec2(widths[i], 32.0f),
                        buttons[i].primary))
            pressed = i;
        if (buttons[i].disabled) ImGui::EndDisabled();
        ImGui::PopID();
        x += widths[i] + 8.0f;
    }
    // Reserves the rest of the band minus the bottom window padding, so an auto-resizing window
    // grows to include the whole band.
    ImGui::SetCursorScreenPos(ImVec2(window->DC.CursorStartPos.x, by + 32.0f));
    ImGui::Dummy(
            ImVec2(0.0f, std::max(band_top + 68.0f - (by + 32.0f) - style.WindowPadding.y, 0.0f)));

    // Keys count only while this window or a child has focus and no item is active, so Enter typed
    // in a text field does not press a button.
    const bool usable = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) &&
                        ImGui::GetActiveID() == 0;
    auto enabled = [&](int i) { return i >= 0 && i < count && !buttons[i].disabled; };
    // A clicked button wins over a key. Enter and Escape act only when their index names an
    // enabled button.
    if (pressed < 0 && usable) {
        if ((ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
             ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)) &&
            enabled(default_index))
            pressed = default_index;
        else if (ImGui::IsKeyPressed(ImGuiKey_Escape, false) && enabled(cancel_index))
            pressed = cancel_index;
    }
    return pressed;
}

// Opens a modal centred on the main viewport the first time it appears. An explicit size is fitted
// into the work area less a 40-px margin, and min_width and 240 px are themselves capped by that
// limit. For example, a 1000×700 work area, size 1200×300 and min_width 400 give 960×300. Without
// a size the window auto-resizes, no narrower than min_width. As with BeginPopupModal, the caller
// ends the popup only when this returns true.
bool modal_window(const char* title, bool* closed, ImVec2 size, float min_width,
                  bool in_main_window) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Gets its own OS window only when multi-viewports are enabled and the caller did not ask for
    // the main window.
    const bool own_os_window =
            !in_main_window && (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_ViewportsEnable) != 0;
    if (in_main_window) ImGui::SetNextWindowViewport(vp->ID);
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoDocking;
    if (size.x > 0.0f && size.y > 0.0f) {
        const ImVec2 limit(std::max(vp->WorkSize.x - 40.0f, 1.0f),
                           std::max(vp->WorkSize.y - 40.0f, 1.0f));
        const ImVec2 minimum(std::min(min_width, limit.x), std::min(240.0f, limit.y));
        const ImVec2 applied(std::clamp(size.x, minimum.x, limit.x),
                             std::clamp(size.y, minimum.y, limit.y));
        ImGui::SetNextWindowSize(applied, ImGuiCond_Appearing);
        ImGui::SetNextWindowSizeConstraints(minimum, ImVec2(FLT_MAX, FLT_MAX));
    } else {
        ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
    }
    if (own_os_window) {
        // A decorated OS window of its own, owned by the main window, never merged into it.
        ImGuiWindowClass wc;
        wc.ParentViewportId = vp->ID;
        wc.ViewportFlagsOverrideSet = ImGuiViewportFlags_NoAutoMerge;
        wc.ViewportFlagsOverrideClear = ImGuiViewportFlags_NoDecoration;
        ImGui::SetNextWindowClass(&wc);
        // The OS window supplies the decoration and title, so the toolkit's title bar is hidden.
        flags |= ImGuiWindowFlags_NoTitleBar;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20.0f, 18.0f));
    // No toolkit border inside a separate OS window.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, own_os_window ? 0.0f : 1.0f);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, hex_colour(kColourPanel));
    // The toolkit clears keep_open whenever the popup is not open; only a popup that was open
    // can have been closed from its caption.
    const bool was_open = ImGui::IsPopupOpen(title);
    bool keep_open = true;
    const bool open = ImGui::BeginPopupModal(title, closed ? &keep_open : nullptr, flags);
    // Popped after BeginPopupModal has already used these styles for the window.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    if (was_open && !keep_open && closed) *closed = true;
    return open;
}
