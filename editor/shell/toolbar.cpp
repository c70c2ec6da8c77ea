// toolbar.cpp — the 60-pixel toolbar under the menu bar: the logo, the file, undo and insert
// buttons, and "Save to Halvorn" at the right.
#include "shell/frame.h"

#include "files/app_paths.h"
#include "codecs.h"
#include "files/gl_helpers.h"
#include "files/library.h"
#include "panels/widgets.h"
#include "shell/commands.h"
#include "shell/editor_state.h"
#include "whole_file.h"

#include <imgui.h>
#include <imgui_internal.h> // vertical separator

#include <memory>
#include <vector>

namespace {

constexpr float kLogoHeight = 38.0f;
constexpr uint64_t kMaxLogoBytes = 16u << 20;

// Reads "brand/logo-dark.png" once and keeps it as a mipmapped texture in the shell state.
void load_logo(EditorState& s) {
    ShellState& sh = s.shell;
    if (sh.logo_tried) return;
    sh.logo_tried = true;
    std::vector<uint8_t> bytes;
    hv::FileReadError unread; // no logo is no error: the toolbar is drawn without it
    hv::read_whole_file(assets_folder() + "/brand/logo-dark.png", kMaxLogoBytes, bytes, unread);
    const CodecTable codecs = hv_codec_table();
    if (bytes.empty() || !codecs.decode_image || !codecs.release) return;
    int32_t w = 0, h = 0;
    uint8_t* rgba = codecs.decode_image(bytes.data(), bytes.size(), &w, &h);
    if (!rgba) return;
    const uint32_t texture = upload_texture(rgba, w, h);
    codecs.release(rgba);
    if (!texture) return;
    // Dropping the state deletes the texture (while the GL context is still current).
    sh.logo_texture = std::shared_ptr<const uint32_t>(new uint32_t(texture), [](const uint32_t* t) {
        delete_texture(*t);
        delete t;
    });
    sh.logo_width = w;
    sh.logo_height = h;
}

void draw_logo(EditorState& s) {
    load_logo(s);
    const ShellState& sh = s.shell;
    if (sh.logo_texture && sh.logo_height > 0) {
        const float w = kLogoHeight * static_cast<float>(sh.logo_width) /
                        static_cast<float>(sh.logo_height);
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

void vertical_separator() {
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine(0.0f, 8.0f);
}

// One command's button, disabled when it can't run now (or is not built yet).
void draw_tool(EditorState& s, const Command& c) {
    const bool enabled = command_enabled(s, c);
    ImGui::SameLine();
    ImGui::BeginDisabled(!enabled);
    const bool clicked = toolbar_button(c.id, c.icon, c.tool_label, tooltip_text(c).c_str());
    ImGui::EndDisabled();
    if (clicked) run_command(s, c);
}

void draw_buttons(EditorState& s) {
    for (const char* id : toolbar_layout()) {
        if (!id) {
            vertical_separator();
        } else if (const Command* c = find_command(id)) {
            draw_tool(s, *c);
        }
    }
}

// "Save to Halvorn", right-aligned: the library command of the File menu.
void draw_library_button(EditorState& s) {
    const Command* library = find_command("save_to_library");
    const bool enabled = library && command_enabled(s, *library);
    const char* label = "Save to Halvorn";
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::CalcTextSize(label).x + 22.0f + style.FramePadding.x * 2.0f + 4.0f;
    ImGui::SameLine(ImGui::GetWindowWidth() - 12.0f - width);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 8.0f); // 32 high, centred on the 48-pixel row
    ImGui::BeginDisabled(!enabled);
    const bool clicked = text_button(label, ICON_SAVE_LIBRARY, ImVec2(0, 32), true);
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
    draw_logo(s);
    vertical_separator();
    draw_buttons(s);
    draw_library_button(s);
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
}
