// new_title_dialog.cpp — the New Title dialog (see new_title_dialog.h).
#include "panels/new_title_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imgui.h"
#include "panels/panel_text.h"
#include "panels/starters.h"
#include "ui/widgets.h"
#include "state/editor_state.h"
#include "utf.h"

namespace {

// The same string is both the popup ID opened in draw_new_title_dialog and the window begun by
// modal_window, so the two must match.
constexpr const char* kDialogTitle = "New Title";
// Custom is the last card (index 5); it is the only one without a size, and the only one that
// shows the custom fields.
constexpr int32_t kCustomCard = kSizeCardCount - 1;
constexpr float kSizeCardHeight = 120.0f;
constexpr uint32_t kMiniatureBackground = 0x222831;

// The order here is the card index used by NewTitleChoice::size_card and by the three-per-row
// layout.
const SizeCard kSizeCards[kSizeCardCount] = {
        {"Full HD", 1920, 1080},  {"4K UHD", 3840, 2160}, {"HD 720", 1280, 720},
        {"Vertical", 1080, 1920}, {"Square", 1080, 1080}, {"Custom", 0, 0},
};

void centred_text(ImDrawList* dl, float cx, float cy, ImU32 col, const char* text) {
    const ImVec2 ts = ImGui::CalcTextSize(text);
    dl->AddText(ImVec2(cx - ts.x / 2, cy - ts.y / 2), col, text);
}

void card_frame(ImDrawList* dl, ImVec2 a, ImVec2 b, bool chosen, bool hovered) {
    dl->AddRectFilled(a, b, hex_colour(kColourWell));
    // The 2 px accent stroke is inset by 1 px so that it stays inside the card.
    if (chosen)
        dl->AddRect(ImVec2(a.x + 1, a.y + 1), ImVec2(b.x - 1, b.y - 1), accent(), 0.0f, 0, 2.0f);
    else
        dl->AddRect(a, b, hex_colour(hovered ? kColourFrame : kColourLine));
}

// [SECTION] Size cards

// Draws card index; returns true when a double-click on a card with a size asks to create now.
bool size_card_widget(EditorState& s, int32_t index, float width) {
    const SizeCard& card = kSizeCards[index];
    NewTitleChoice& ch = s.new_title;
    ImGui::PushID(index);
    const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + width, a.y + kSizeCardHeight);
    if (ImGui::InvisibleButton("##size", ImVec2(width, kSizeCardHeight)))
        choose_size_card(s, index);
    const bool hovered = ImGui::IsItemHovered();
    // A double-click counts only on a card with a size, so double-clicking Custom just selects it.
    const bool create_now =
            hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && card.width > 0;
    if (create_now) choose_size_card(s, index);
    const bool chosen = ch.size_card == index;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    card_frame(dl, a, b, chosen, hovered);
    int32_t w = card.width, h = card.height;
    // The chosen Custom card draws the pending size, so its outline and label follow the W and H
    // fields.
    if (index == kCustomCard && chosen) w = ch.width, h = ch.height;
    const float cx = (a.x + b.x) / 2;
    if (w > 0 && h > 0) {
        // The outline is fitted into 84 x 56 px. For 1920 x 1080 the scale is min(0.0519, 0.0438),
        // giving 84 x 47.25; for 1080 x 1920 it is 0.0292, giving 31.5 x 56.
        const float sc = std::min(56.0f / static_cast<float>(h), 84.0f / static_cast<float>(w));
        const float hw = static_cast<float>(w) * sc / 2, hh = static_cast<float>(h) * sc / 2;
        const float cy = a.y + 40.0f;
        dl->AddRect(ImVec2(cx - hw, cy - hh), ImVec2(cx + hw, cy + hh),
                    chosen ? accent() : hex_colour(kColourMuted), 0.0f, 0, 1.5f);
    }
    centred_text(dl, cx, a.y + 78.0f, text_colour(), card.name);
    char size_text[48];
    if (w > 0 && h > 0)
        std::snprintf(size_text, sizeof size_text, "%d \xC3\x97 %d", w, h);
    else
        std::snprintf(size_text, sizeof size_text, "Any size");
    centred_text(dl, cx, a.y + 97.0f, disabled_text_colour(), size_text);
    ImGui::PopID();
    return create_now;
}

bool size_cards(EditorState& s) {
    // Three cards per row with two 10 px gaps, floored to whole pixels and never narrower than 132
    // px.
    const float w = std::max(std::floor((ImGui::GetContentRegionAvail().x - 20.0f) / 3.0f), 132.0f);
    bool create_now = false;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(10.0f, 10.0f));
    for (int32_t i = 0; i < kSizeCardCount; ++i) {
        if (i % 3 != 0) ImGui::SameLine();
        // The widget is called before the ||, so every card is still drawn after one has asked to
        // create.
        create_now = size_card_widget(s, i, w) || create_now;
    }
    ImGui::PopStyleVar();
    return create_now;
}

void custom_size_fields(NewTitleChoice& ch) {
    if (ch.size_card != kCustomCard) return;
    auto field = [](const char* id, const char* letter, int32_t& side) {
        float v = static_cast<float>(side);
        // The drag runs from 16 to 16384 in steps of 1; adding 0.5 rounds to the nearest whole
        // size. The fields start from the last sized card chosen, because choosing Custom leaves
        // the width and height alone.
        if (labelled_drag(id, letter, &v, 1.0f, 16.0f, 16384.0f, "%.0f", 160.0f))
            side = static_cast<int32_t>(v + 0.5f);
    };
    field("##nw", "W", ch.width);
    ImGui::SameLine();
    field("##nh", "H", ch.height);
}

// [SECTION] Starter cards

void miniature_layer(ImDrawList* dl, const StarterLayer& l, ImVec2 origin, float sx, float sy) {
    const ImVec2 a(origin.x + l.x * sx, origin.y + l.y * sy), b(a.x + l.w * sx, a.y + l.h * sy);
    if (l.kind != TC_KIND_TEXT) {
        // The corner radius is capped at half the height so the rounding fits a thin box.
        const float corner = std::min(l.corner * sx, (b.y - a.y) / 2);
        dl->AddRectFilled(
                a, b, ImGui::GetColorU32(ImVec4(l.colour.r, l.colour.g, l.colour.b, l.colour.a)),
                corner);
        return;
    }
    // A bar stands for the text: its height and width follow the font size and the character count.
    const float chars = static_cast<float>(hv::utf8_count(l.text ? l.text : ""));
    const float bar_h = std::max(0.55f * l.font_size * sy, 1.5f);
    // For example, "Guest Name" (10 characters) at font size 54 with sx = 0.1 gives a bar 0.55 ×
    // 54 × 0.1 × 10 = 29.7 px wide, capped at the layer's width.
    const float bar_w = std::min(0.55f * l.font_size * sx * chars, b.x - a.x);
    // When align_h is 1 the bar is centred; any other value puts it at the left with a 2 px inset.
    const float x = l.align_h == 1 ? (a.x + b.x - bar_w) / 2 : a.x + 2.0f;
    const float y = (a.y + b.y - bar_h) / 2;
    const ImU32 col =
            ImGui::GetColorU32(ImVec4(l.colour.r, l.colour.g, l.colour.b, l.colour.a * 0.9f));
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + bar_w, y + bar_h), col);
}

void miniature(ImDrawList* dl, const Starter& st, ImVec2 a, float w, float h) {
    dl->AddRectFilled(a, ImVec2(a.x + w, a.y + h), hex_colour(kMiniatureBackground));
    if (st.layers.empty()) { // Blank: a small plus sign
        const ImVec2 c(a.x + w / 2, a.y + h / 2);
        const ImU32 col = hex_colour(kColourMuted);
        dl->AddLine(ImVec2(c.x - 6, c.y), ImVec2(c.x + 6, c.y), col, 1.5f);
        dl->AddLine(ImVec2(c.x, c.y - 6), ImVec2(c.x, c.y + 6), col, 1.5f);
        return;
    }
    // The clip keeps layers placed partly outside the picture from spilling onto the card frame.
    dl->PushClipRect(a, ImVec2(a.x + w, a.y + h), true);
    // The layers are designed on 1920 x 1080, so each axis is scaled separately onto the
    // miniature.
    for (const StarterLayer& l : st.layers) miniature_layer(dl, l, a, w / 1920.0f, h / 1080.0f);
    dl->PopClipRect();
}

void starter_cards(EditorState& s) {
    // Five cards in one row share the width with four 8 px gaps.
    const float w = std::floor((ImGui::GetContentRegionAvail().x - 32.0f) / 5.0f);
    // The miniature keeps a 16:9 shape inside 6 px padding on each side; the 38 px added below
    // holds the name.
    const float area_h = std::floor((w - 12.0f) * 9.0f / 16.0f);
    const float h = area_h + 38.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    for (int32_t i = 0; i < kStarterCount; ++i) {
        const Starter& st = *starter(i);
        if (i > 0) ImGui::SameLine();
        ImGui::PushID(i);
        const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + w, a.y + h);
        // The max keeps the button size positive when the panel is very narrow.
        if (ImGui::InvisibleButton("##starter", ImVec2(std::max(w, 1.0f), h)))
            s.new_title.starter = i;
        const bool hovered = ImGui::IsItemHovered();
        if (hovered) ImGui::SetTooltip("%s", st.description);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        card_frame(dl, a, b, s.new_title.starter == i, hovered);
        miniature(dl, st, ImVec2(a.x + 6.0f, a.y + 6.0f), w - 12.0f, area_h);
        centred_text(dl, (a.x + b.x) / 2, b.y - 16.0f, text_colour(), st.name);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

void create(EditorState& s) {
    // The popup is closed before creating, in the same frame as the click.
    ImGui::CloseCurrentPopup();
    const NewTitleChoice& ch = s.new_title;
    create_new_title(s, ch.width, ch.height, ch.starter); // clamps each side to 16..16384
}

void dialog_body(EditorState& s, bool closed) {
    bold_text("Create a new title");
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 400.0f);
    message_text(
            "Choose the size of the picture it will be shown on. Double-click a size to start at once.");
    ImGui::PopTextWrapPos();
    if (size_cards(s)) {
        create(s);
        // Once create has closed the popup, the rest of the body is skipped; draw_new_title_dialog
        // still ends the popup.
        return;
    }
    custom_size_fields(s.new_title);
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    bold_text("Start with");
    starter_cards(s);
    const DialogButton buttons[] = {{"Create", true}, {"Cancel"}};
    // Closing the window with its close button is handled like Cancel.
    const int pressed = closed ? 1 : dialog_footer(buttons, 2, 0, 1);
    if (pressed == 0)
        create(s);
    else if (pressed == 1)
        ImGui::CloseCurrentPopup();
}

} // namespace

const SizeCard& size_card(int32_t index) {
    // An out-of-range index is clamped to a real card: -1 gives Full HD and 99 gives Custom.
    return kSizeCards[std::clamp(index, 0, kSizeCardCount - 1)];
}

void choose_size_card(EditorState& s, int32_t index) {
    if (index < 0 || index >= kSizeCardCount) return;
    NewTitleChoice& ch = s.new_title;
    ch.size_card = index;
    const SizeCard& card = kSizeCards[index];
    // Custom has no size, so choosing it keeps the width and height of the previous choice.
    if (card.width > 0) {
        ch.width = card.width;
        ch.height = card.height;
    }
}

void draw_new_title_dialog(EditorState& s) {
    if (s.dialogs.new_title) {
        ImGui::OpenPopup(kDialogTitle);
        // The request flag is consumed here, so the popup is opened only once per request.
        s.dialogs.new_title = false;
    }
    bool closed = false;
    // EndPopup is called only when modal_window reports the popup open.
    if (!modal_window(kDialogTitle, &closed, ImVec2(0, 0), 440.0f)) return;
    dialog_body(s, closed);
    ImGui::EndPopup();
}
