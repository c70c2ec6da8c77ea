/*
 * Draws the panels' two shared text styles — wrapped hints in the disabled-text colour and lines
 * in the bold face — restoring the colour and the font after each.
 */
#include "panels/panel_text.h"

#include "imgui.h"
#include "ui/widgets.h"

void hint_text(const char* text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", text);
    ImGui::PopStyleColor();
}

void bold_text(const char* text) {
    push_face(ui_fonts().bold);
    ImGui::TextUnformatted(text);
    ImGui::PopFont();
}
