// toolbar.cpp — the 60-pixel toolbar under the menu bar: the logo, the file, undo and insert
// buttons, and "Save to Halvorn" at the right; in a narrow window the labels go first, then the
// logo.
#include "shell/frame.h"

#include "files/app_paths.h"
#include "gl/gl_helpers.h"
#include "files/library.h"
#include "ui/widgets.h"
#include "shell/commands.h"
#include "shell/splash_picture.h"
#include "state/editor_state.h"

#include <imgui.h>
#include <imgui_internal.h> // vertical separator

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr float kLogoHeight = 38.0f;

// Reads "brand/logo-dark.png" once and keeps it as a mipmapped texture in the shell state.
void load_logo(EditorState& s) {
    ShellState& sh = s.shell;
    if (sh.logo_tried) return;
    sh.logo_tried = true;
    RgbaPicture logo; // no logo is no error: the toolbar is drawn without it
    if (!read_picture_file(assets_folder() + "/brand/logo-dark.png", logo)) return;
    const uint32_t texture = upload_texture(logo.pixels.data(), logo.width, logo.height);
    if (!texture) return;
    // Dropping the state deletes the texture (while the GL context is still current).
    sh.logo_texture = std::shared_ptr<const uint32_t>(new uint32_t(texture), [](const uint32_t* t) {
        delete_texture(*t);
        delete t;
    });
    sh.logo_width = logo.width;
    sh.logo_height = logo.height;
}

float logo_picture_width(const ShellState& sh) {
    return kLogoHeight * static_cast<float>(sh.logo_width) / static_cast<float>(sh.logo_height);
}

// The logo's width in the toolbar (the picture, or the name as text without it).
float logo_width(EditorState& s) {
    load_logo(s);
    const ShellState& sh = s.shell;
    if (sh.logo_texture && sh.logo_height > 0) return logo_picture_width(sh) + 6.0f;
    return std::max(ImGui::CalcTextSize("Halvorn").x * 19.36f / ImGui::GetFontSize(),
                    caps_label_width("Title Designer"));
}

void draw_logo(EditorState& s) {
    load_logo(s);
    const ShellState& sh = s.shell;
    if (sh.logo_texture && sh.logo_height > 0) {
        const float w = logo_picture_width(sh);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(w + 6.0f, 48.0f));
        const ImVec2 top_left(at.x + 2.0f, at.y + 24.0f - kLogoHeight * 0.5f);
        ImGui::GetWindowDrawList()->AddImage(
                ImTextureRef(static_cast<ImTextureID>(*sh.logo_texture)), top_left,
                ImVec2(top_left.x + w, top_left.y + kLogoHeight));
        ImGui::SetItemTooltip("%s %s", "Halvorn Title Designer", "0.1.0");
        return;
    }
    ImGui::BeginGroup();
    push_face(ui_fonts().bold);
    ImGui::PushFont(nullptr, 19.36f);
    ImGui::TextUnformatted("Halvorn");
    ImGui::PopFont();
    ImGui::PopFont();
    caps_label("Title Designer", hex_colour(kColourMuted));
    ImGui::EndGroup();
}

constexpr float kSeparatorWidth = 17.0f; // the gaps either side and the line
constexpr float kToolSpacing = 2.0f;

void vertical_separator() {
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine(0.0f, 8.0f);
}

// What the toolbar shows in the width it has: everything; else the buttons without their
// labels and "Save to Halvorn" as its icon; else that without the logo too.
struct ToolbarFit {
    bool labels = true;
    bool logo = true;
};

// The library button's label ("###library" keeps its id when only the icon shows).
const char* library_label(bool labels) {
    return labels ? "Save to Halvorn###library" : "###library";
}

float library_width(bool labels) {
    const char* label = library_label(labels);
    return ImGui::CalcTextSize(label, nullptr, true).x + 22.0f +
           ImGui::GetStyle().FramePadding.x * 2.0f + 4.0f;
}

float tools_width(bool labels) {
    float w = 0.0f;
    for (const char* id : toolbar_layout()) {
        const Command* c = id ? find_command(id) : nullptr;
        if (!id)
            w += kSeparatorWidth;
        else if (c)
            w += kToolSpacing + toolbar_button_width(labels ? c->tool_label : nullptr);
    }
    return w;
}

ToolbarFit fit_toolbar(EditorState& s, float width) {
    const float room = width - 20.0f - 24.0f; // the window's padding; the library button's margins
    const float logo = logo_width(s) + kSeparatorWidth;
    if (logo + tools_width(true) + library_width(true) <= room) return {true, true};
    const float compact = tools_width(false) + library_width(false);
    return {false, logo + compact <= room};
}

// One command's button, disabled when it can't run now (or is not built yet).
void draw_tool(EditorState& s, const Command& c, bool labels) {
    const bool enabled = command_enabled(s, c);
    ImGui::SameLine();
    ImGui::BeginDisabled(!enabled);
    const bool clicked =
            toolbar_button(c.id, c.icon, labels ? c.tool_label : nullptr, tooltip_text(c).c_str());
    ImGui::EndDisabled();
    if (clicked) run_command(s, c);
}

void draw_buttons(EditorState& s, bool labels) {
    for (const char* id : toolbar_layout()) {
        if (!id) {
            vertical_separator();
        } else if (const Command* c = find_command(id)) {
            draw_tool(s, *c, labels);
        }
    }
}

// "Save to Halvorn", right-aligned (never over the last button): the library command of the
// File menu.
void draw_library_button(EditorState& s, bool labels) {
    const Command* library = find_command("save_to_library");
    const bool enabled = library && command_enabled(s, *library);
    const float width = library_width(labels);
    const float after_tools = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + 12.0f;
    ImGui::SameLine(std::max(ImGui::GetWindowWidth() - 12.0f - width, after_tools));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 8.0f); // 32 high, centred on the 48-pixel row
    ImGui::BeginDisabled(!enabled);
    const bool clicked =
            text_button(library_label(labels), ICON_SAVE_LIBRARY, ImVec2(width, 32), true);
    ImGui::EndDisabled();
    // Built only while shown: it lists the title's live fields.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip | ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", library_button_tooltip(s).c_str());
    if (clicked && library) run_command(s, *library);
}

} // namespace

void draw_toolbar(EditorState& s) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(ImVec2(vp->WorkSize.x, kToolbarHeight));
    ImGui::SetNextWindowViewport(vp->ID);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 6));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2, 4));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg));
    const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
            ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoDocking;
    ImGui::Begin("##Toolbar", nullptr, flags);
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(pos.x, pos.y + size.y - 0.5f),
                                        ImVec2(pos.x + size.x, pos.y + size.y - 0.5f),
                                        ImGui::GetColorU32(ImGuiCol_Border));
    const ToolbarFit fit = fit_toolbar(s, size.x);
    if (fit.logo) {
        draw_logo(s);
        vertical_separator();
    }
    draw_buttons(s, fit.labels);
    draw_library_button(s, fit.labels);
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
}
