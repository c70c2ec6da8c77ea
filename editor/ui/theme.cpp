/*
 * Builds the editor's toolkit style in a fixed order: it resets the colours to the toolkit's dark
 * preset, sets spacing, rounding and border sizes, then writes the shared palette over the colour
 * slots. The preset runs first so that every colour slot set_palette does not write still has a
 * dark value. Scaling runs last so the unscaled pixel sizes from set_sizes are multiplied by the
 * display factor along with the rest of the style.
 */
#include "ui/theme.h"

#include "ui/widgets.h"

#include <imgui.h>

namespace {

// Splits 0xRRGGBB into float channels from 0 to 1, with alpha passed through as given. For
// example, 0xFF0000 with the default alpha gives (1, 0, 0, 1).
ImVec4 hex(unsigned rgb, float alpha = 1.0f) {
    return ImVec4(((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f,
                  (rgb & 0xFF) / 255.0f, alpha);
}

// Sizes are in unscaled pixels, and apply_theme scales them afterwards. Zero rounding gives square
// corners. ImGuiDir_None removes the window menu button from title bars.
void set_sizes(ImGuiStyle& s) {
    s.WindowPadding = ImVec2(12, 12);
    s.FramePadding = ImVec2(8, 6);
    s.ItemSpacing = ImVec2(8, 8);
    s.ItemInnerSpacing = ImVec2(6, 4);
    s.IndentSpacing = 16;
    s.ScrollbarSize = 10;
    s.GrabMinSize = 6;
    s.WindowRounding = s.ChildRounding = s.PopupRounding = s.FrameRounding = 0;
    s.ScrollbarRounding = s.GrabRounding = s.TabRounding = 0;
    s.WindowBorderSize = s.ChildBorderSize = s.PopupBorderSize = s.FrameBorderSize = 1;
    s.TabBarBorderSize = 1;
    s.TabBarOverlineSize = 2;
    s.DockingSeparatorSize = 1;
    s.WindowMenuButtonPosition = ImGuiDir_None;
}

// c is indexed by ImGuiCol_ values. The fully transparent entries hide child backgrounds, the
// border shadow, the scrollbar track and the resize grips instead of tinting them.
void set_palette(ImVec4* c) {
    const ImVec4 accent = hex(kColourAccent);
    const ImVec4 clear(0, 0, 0, 0);
    c[ImGuiCol_Text] = hex(kColourText);
    c[ImGuiCol_TextDisabled] = hex(kColourMuted);
    c[ImGuiCol_WindowBg] = c[ImGuiCol_PopupBg] = hex(kColourPanel);
    c[ImGuiCol_ChildBg] = c[ImGuiCol_BorderShadow] = c[ImGuiCol_ScrollbarBg] = clear;
    c[ImGuiCol_ResizeGrip] = c[ImGuiCol_ResizeGripHovered] = c[ImGuiCol_ResizeGripActive] = clear;
    c[ImGuiCol_Border] = hex(kColourLine);
    c[ImGuiCol_FrameBg] = hex(kColourWell);
    c[ImGuiCol_FrameBgHovered] = hex(kColourWellHover);
    c[ImGuiCol_FrameBgActive] = hex(0x2B3542);
    c[ImGuiCol_TitleBg] = c[ImGuiCol_TitleBgActive] = c[ImGuiCol_TitleBgCollapsed] =
            hex(kColourWell);
    c[ImGuiCol_MenuBarBg] = hex(kColourWell);
    c[ImGuiCol_ScrollbarGrab] = hex(kColourFrame);
    c[ImGuiCol_ScrollbarGrabHovered] = hex(kColourMuted);
    c[ImGuiCol_ScrollbarGrabActive] = hex(kColourIdle);
    c[ImGuiCol_CheckMark] = accent;
    c[ImGuiCol_SliderGrab] = hex(kColourIdle);
    c[ImGuiCol_SliderGrabActive] = hex(kColourText);
    c[ImGuiCol_Button] = c[ImGuiCol_Header] = hex(kColourWellHover);
    c[ImGuiCol_ButtonHovered] = c[ImGuiCol_HeaderHovered] = hex(0x2B3542);
    c[ImGuiCol_ButtonActive] = c[ImGuiCol_HeaderActive] = hex(kColourFrame);
    c[ImGuiCol_Separator] = hex(kColourLine);
    c[ImGuiCol_SeparatorHovered] = hex(kColourFrame);
    c[ImGuiCol_SeparatorActive] = accent;
    c[ImGuiCol_TabHovered] = hex(kColourWellHover);
    c[ImGuiCol_Tab] = hex(kColourWell);
    c[ImGuiCol_TabSelected] = hex(kColourPanel);
    c[ImGuiCol_TabSelectedOverline] = accent;
    c[ImGuiCol_TabDimmed] = hex(kColourWell);
    c[ImGuiCol_TabDimmedSelected] = hex(kColourPanel);
    c[ImGuiCol_TabDimmedSelectedOverline] = hex(kColourFrame);
    c[ImGuiCol_DockingPreview] = hex(kColourAccent, 0.5f);
    c[ImGuiCol_DockingEmptyBg] = hex(0x11151B);
    c[ImGuiCol_PlotHistogram] = accent;
    c[ImGuiCol_TextSelectedBg] = hex(kColourAccent, 0.35f);
    c[ImGuiCol_DragDropTarget] = accent;
    c[ImGuiCol_NavCursor] = accent;
    c[ImGuiCol_ModalWindowDimBg] = hex(0x05070A, 0.66f);
}

} // namespace

void apply_theme(float content_scale) {
    ImGuiStyle& style = ImGui::GetStyle();
    // Resets only the colours here; the sizes are overwritten by set_sizes below.
    ImGui::StyleColorsDark(&style);
    set_sizes(style);
    set_palette(style.Colors);
    // A factor of zero or below is treated as unknown, and exactly 1 needs no work, so both skip
    // ScaleAllSizes.
    if (content_scale > 0.0f && content_scale != 1.0f) style.ScaleAllSizes(content_scale);
}
