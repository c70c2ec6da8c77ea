// psd_import_dialog.cpp — drawing the Photoshop import dialog: the progress line while a file is
// read, then the modal with its header, the layer tree, the preview, the options, the warnings
// line and the footer. The state and the actions are in psd_import.cpp.
#include "import/psd_import_dialog.h"

#include "files/file_commands.h"
#include "gl/gl_helpers.h"
#include "ui/display_order.h"
#include "ui/widgets.h"
#include "state/editor_state.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Popups are looked up by this string, so the OpenPopup call in draw_psd_import_dialog and the
// modal_window call that begins the modal must use the same constant.
constexpr const char* kTitle = "Import Photoshop File";
// This title is separate from kTitle, so the progress line is its own popup. It can open and close
// while a read runs, before the import modal is opened.
constexpr const char* kReadingTitle = "Reading Photoshop File";
// A read shorter than this shows no progress line at all.
constexpr double kProgressDelay = 0.25;
// draw_body subtracts this from the available height so that the two panes leave room for
// dialog_footer below them.
constexpr float kFooterRoom = 6.0f + 68.0f; // the footer band and its gap above

// [SECTION] Progress

// Shown once a read has taken longer than a moment; it closes itself when the read is over.
void draw_progress(EditorState& s) {
    // This pointer only borrows the read owned by the dialog. It is null when no read is running.
    PsdLoad* load = s.psd_import->load.get();
    // The progress line is wanted only while a read runs, has not been cancelled, and has lasted
    // at least kProgressDelay. For example, a read started at 10.0 s shows the line at 10.3 s (0.3
    // ≥ 0.25), but not at 10.2 s.
    const bool wanted =
            load && !load->abandoned && ImGui::GetTime() - load->started >= kProgressDelay;
    // The IsPopupOpen check stops the popup from being opened again on every frame while it is
    // already showing.
    if (wanted && !ImGui::IsPopupOpen(kReadingTitle)) ImGui::OpenPopup(kReadingTitle);
    bool closed = false;
    // When modal_window returns true the popup has begun, so each path below must end with
    // EndPopup.
    if (!modal_window(kReadingTitle, &closed, ImVec2(0, 0), 420.0f)) return;
    // Once the read is over or abandoned, the popup closes itself on the next frame it is drawn.
    // It stays paired with EndPopup.
    if (!wanted) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    // This line is reached only while wanted is true, so load is not null here.
    ImGui::Text("Reading %s ...", file_name_of(load->path).c_str());
    // A negative fraction makes ImGui draw a moving bar with no fixed amount, because the read
    // reports no progress. Passing the negated clock keeps that bar moving.
    ImGui::ProgressBar(-1.0f * static_cast<float>(ImGui::GetTime()), ImVec2(380.0f, 0.0f), "");
    const DialogButton cancel[] = {{"Cancel"}};
    // Both the Cancel button and the window's close control cancel the read. The worker is not
    // stopped: only abandoned is set, and the result is then thrown away.
    if (dialog_footer(cancel, 1, -1, 0) >= 0 || closed) {
        load->abandoned = true;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

// [SECTION] Header and layer tree

void draw_header(const PsdImportDialog& d) {
    // The bold face may be missing. The push and the pop both depend on it, so they stay paired.
    ImFont* bold = ui_fonts().bold;
    if (bold) ImGui::PushFont(bold, 19.36f);
    ImGui::TextUnformatted(file_name_of(d.path).c_str());
    if (bold) ImGui::PopFont();
    const PsdInfo& i = d.info;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // Size, bit depth, colour mode, layer count and a PSB mark go on one line in the disabled text
    // colour. colour_mode_name gives "" for modes 5 and 6 and "?" for unknown modes.
    ImGui::Text("%u \xC3\x97 %u  \xC2\xB7  %d-bit %s  \xC2\xB7  %s%s", i.width, i.height, i.depth,
                colour_mode_name(i.colorMode), layer_count_text(i.layerCount).c_str(),
                i.isPsb ? "  \xC2\xB7  PSB" : "");
    ImGui::PopStyleColor();
}

void draw_row_tooltip(const PsdLayerInfo& L) {
    ImGui::BeginTooltip();
    // Position and pixel size are printed only for layers that are not groups.
    if (!L.isGroup)
        ImGui::Text("%d, %d  \xC2\xB7  %u x %u", L.left, L.top, unsigned(L.width),
                    unsigned(L.height));
    // Opacity is stored as 0..1 and shown as a whole percent: 0.456 prints as "46%".
    ImGui::Text("Opacity %.0f%%  \xC2\xB7  %s%s%s", double(L.opacity * 100.0f), L.blendMode,
                L.clipping ? "  \xC2\xB7  clipping mask" : "",
                L.effectiveVisible ? "" : "  \xC2\xB7  hidden");
    // An empty font name prints as "?".
    if (L.hasText)
        ImGui::Text("Text: \"%s\"  (%s, %.0f px)", L.text, L.font[0] ? L.font : "?",
                    double(L.fontSize));
    ImGui::EndTooltip();
}

void draw_row(PsdImportDialog& d, int32_t i) {
    const PsdLayerInfo& L = d.layers[size_t(i)];
    // PushID(i) gives each row's "##tick" checkbox and its selectable their own ids. Without it,
    // every row would share one id.
    ImGui::PushID(i);
    // Layers that are hidden in effect are still listed and can be ticked; they are only drawn
    // greyed out.
    const bool dim = !L.effectiveVisible;
    if (dim) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // Rows are indented 16 px per depth level, and a negative depth counts as 0. For example,
    // depth 2 moves the row 2 × 16 + 1 = 33 px to the right.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + float(std::max(L.depth, 0)) * 16.0f + 1.0f);
    bool ticked = d.ticked[size_t(i)] != 0;
    // set_row_ticked carries a group's new state on to the deeper rows that follow it.
    if (ImGui::Checkbox("##tick", &ticked)) set_row_ticked(d, i, ticked);
    ImGui::SameLine();
    const std::string label = std::string(L.isGroup   ? "[Group] "
                                          : L.hasText ? "[T] "
                                                      : "") +
                              display_order(L.name);
    // Clicking a row only chooses which layer is previewed. Ticking is a separate control.
    if (ImGui::Selectable(label.c_str(), d.preview_index == i)) d.preview_index = i;
    if (ImGui::IsItemHovered()) draw_row_tooltip(L);
    if (dim) ImGui::PopStyleColor();
    ImGui::PopID();
}

void draw_layer_pane(PsdImportDialog& d, float width, float height) {
    // EndChild must be called even when BeginChild returns false.
    if (!ImGui::BeginChild("##psdlayers", ImVec2(width, height), ImGuiChildFlags_Borders)) {
        ImGui::EndChild();
        return;
    }
    // "All" and "None" write every entry directly, groups included, without going through
    // set_row_ticked.
    if (ImGui::Button("All")) std::fill(d.ticked.begin(), d.ticked.end(), uint8_t(1));
    ImGui::SameLine();
    if (ImGui::Button("None")) std::fill(d.ticked.begin(), d.ticked.end(), uint8_t(0));
    ImGui::SameLine();
    // This relies on ticked holding exactly one entry per layer, so the same index is valid in
    // both vectors.
    if (ImGui::Button("Visible only"))
        for (size_t i = 0; i < d.ticked.size(); ++i)
            d.ticked[i] = d.layers[i].effectiveVisible ? 1 : 0;
    ImGui::SameLine();
    // A preview index of -1 makes preview_pixels return the merged composite.
    if (ImGui::Button("Merged preview")) d.preview_index = -1;
    // With no layers, nothing can be ticked, so only a flattened import remains.
    if (d.layers.empty()) message_text("This file has no layers; use 'Import flattened'.");
    for (int32_t i = 0; i < static_cast<int32_t>(d.layers.size()); ++i) draw_row(d, i);
    ImGui::EndChild();
}

// [SECTION] Preview and options

// The picture of the preview index and its texture, made on first display.
const uint8_t* preview_pixels(const PsdImportDialog& d, int32_t& w, int32_t& h) {
    // The sizes are zeroed first so that a lookup that returns nothing leaves an empty size.
    // draw_preview then shows the missing-picture note.
    w = h = 0;
    if (d.preview_index < 0) return tc_psd_composite_pixels(d.handle, &w, &h);
    return tc_psd_layer_pixels(d.handle, d.preview_index, &w, &h);
}

// The preview is never drawn larger than this a side, so its texture need not be either: a
// Photoshop layer may hold hundreds of megabytes, and the graphics driver would copy them all.
constexpr double kLargestPreview = 1024.0;

uint32_t preview_texture(PsdImportDialog& d, const uint8_t* pixels, int32_t w, int32_t h) {
    // Textures are cached by preview index, including failures stored as 0, so each picture is
    // uploaded only once.
    auto found = d.preview_textures.find(d.preview_index);
    if (found != d.preview_textures.end()) return found->second;
    // k is never more than 1, and it brings the longer side down to 1024. For example, 4096 × 2048
    // gives k = 0.25, a target of 1024 × 512. The division is safe because draw_preview calls this
    // only when w and h are positive.
    const double k = std::min({1.0, kLargestPreview / w, kLargestPreview / h});
    const uint32_t texture =
            upload_texture(pixels, w, h, reduction_level(w, h, w * k, h * k, max_texture_side()));
    // A zero texture is stored too, so a failed upload is not retried on every frame.
    d.preview_textures[d.preview_index] = texture;
    return texture;
}

// 8-pixel squares alternating (200, 200, 200) and (250, 250, 250), clipped to the picture.
void draw_checkerboard(ImDrawList* dl, ImVec2 a, ImVec2 b) {
    dl->PushClipRect(a, b, true);
    // The whole picture is first filled with the light colour. The loop below only adds the darker
    // squares.
    dl->AddRectFilled(a, b, IM_COL32(250, 250, 250, 255));
    int row = 0;
    // Rows are 8 px tall, and odd rows start 8 px in. Stepping 16 px across leaves a light square
    // between the dark ones, so the squares alternate like a board.
    for (float y = a.y; y < b.y; y += 8.0f, ++row)
        for (float x = a.x + (row % 2 ? 8.0f : 0.0f); x < b.x; x += 16.0f)
            dl->AddRectFilled(ImVec2(x, y), ImVec2(x + 8.0f, y + 8.0f),
                              IM_COL32(200, 200, 200, 255));
    // The clip rectangle pushed above keeps the squares at the right and bottom edges inside the
    // picture.
    dl->PopClipRect();
}

const char* missing_picture_note(const PsdImportDialog& d) {
    // This is reached only when there are no pixels or the picture size is zero.
    if (d.preview_index < 0) return "No merged image in this file";
    return d.layers[size_t(d.preview_index)].isGroup ? "Group" : "Empty / adjustment layer";
}

void draw_preview(PsdImportDialog& d) {
    const float width = ImGui::GetContentRegionAvail().x;
    // The preview leaves 6.5 frame heights below it for the caption and the option lines, and it
    // is never shorter than 80 px.
    const float height = std::max(
            ImGui::GetContentRegionAvail().y - 6.5f * ImGui::GetFrameHeightWithSpacing(), 80.0f);
    const ImVec2 a = ImGui::GetCursorScreenPos(), b(a.x + width, a.y + height);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(a, b, IM_COL32(13, 17, 22, 255));
    int32_t pw = 0, ph = 0;
    const uint8_t* pixels = preview_pixels(d, pw, ph);
    if (pixels && pw > 0 && ph > 0) {
        // For example, a 400 × 300 area and a 1920 × 1080 picture give min(384/1920, 284/1080, 4)
        // = 0.2, so the picture is placed at 384 × 216, centred.
        const PreviewPlacement p = place_preview(a.x, a.y, width, height, pw, ph);
        const ImVec2 pa(p.x, p.y), pb(p.x + p.w, p.y + p.h);
        // The checkerboard goes under the image so that transparent pixels show as a pattern.
        draw_checkerboard(dl, pa, pb);
        // When no texture could be made, only the checkerboard shows.
        if (const uint32_t texture = preview_texture(d, pixels, pw, ph))
            dl->AddImage(ImTextureRef(static_cast<ImTextureID>(texture)), pa, pb);
    } else {
        const char* note = missing_picture_note(d);
        const ImVec2 ts = ImGui::CalcTextSize(note);
        dl->AddText(ImVec2(a.x + (width - ts.x) / 2, a.y + (height - ts.y) / 2),
                    disabled_text_colour(), note);
    }
    // Draw-list calls do not move the layout cursor, so the Dummy reserves the preview's space.
    ImGui::Dummy(ImVec2(width, height));
    message_text(d.preview_index < 0 ? "Merged (as saved by Photoshop)" : "Layer preview");
}

void draw_options(EditorState& s, PsdImportDialog& d) {
    TitleInfo title{};
    // The title's size is read on every frame for the labels and for the same_size test.
    title_info(s, title);
    char label[96];
    // The option lines sit closer than other rows so that the preview keeps its room.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 3.0f));
    ImGui::Checkbox("Text layers as editable text", &d.text_as_text);
    ImGui::SetItemTooltip(
            "Editable text can be changed live from Halvorn.\nOff: text is imported as pixels (exact look).");
    std::snprintf(label, sizeof label, "Set title size to %u x %u", d.info.width, d.info.height);
    ImGui::Checkbox(label, &d.set_title_size);
    const bool same_size = title.width == d.info.width && title.height == d.info.height;
    // "Scale to fit" is greyed out when the title will take the file's size or already has it. The
    // choice itself is kept.
    ImGui::BeginDisabled(d.set_title_size || same_size);
    std::snprintf(label, sizeof label, "Scale to fit %u x %u title", title.width, title.height);
    ImGui::Checkbox(label, &d.scale_to_fit);
    ImGui::EndDisabled();
    ImGui::Checkbox("Include hidden layers", &d.include_hidden);
    ImGui::Checkbox("Prefix names with group", &d.prefix_group);
    toggle_switch("Animate layers in one after another", &d.animate_in_order);
    ImGui::SetItemTooltip(
            "Each layer fades in a little after the one below it. Change the effect later in the Animate tab or on the Timeline.");
    // This pop matches the item-spacing push above, so the changed spacing does not reach widgets
    // drawn after the options.
    ImGui::PopStyleVar();
}

void draw_right_pane(EditorState& s, PsdImportDialog& d, float height) {
    // A width of 0 takes the rest of the row. EndChild sits outside the if because it must always
    // be called.
    if (ImGui::BeginChild("##psdright", ImVec2(0.0f, height))) {
        draw_preview(d);
        draw_options(s, d);
    }
    ImGui::EndChild();
}

void draw_warnings(const PsdImportDialog& d) {
    // A zero first character means there are no warnings.
    if (!d.info.warnings[0]) return;
    ImGui::TextColored(ImVec4(240 / 255.0f, 164 / 255.0f, 58 / 255.0f, 1.0f),
                       "Some layer data could not be read (point here for details)");
    // Passing the text through "%s" keeps any percent signs in the warnings from being read as
    // format directives.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", d.info.warnings);
}

// [SECTION] Footer

// 0 Import, 1 Import flattened, 2 Cancel; -1 none.
int draw_footer(const PsdImportDialog& d) {
    // Groups are not counted.
    const int32_t n = ticked_layer_count(d);
    // For example, three ticked layers label the button "Import 3 layers"; with none ticked it
    // reads just "Import".
    const std::string import_label =
            n > 0 ? "Import " + layer_count_text(n) : std::string("Import");
    const DialogButton buttons[] = {{import_label.c_str(), true, n == 0, -1},
                                    {"Import flattened", false, d.info.hasComposite == 0, -1},
                                    {"Cancel"}};
    const char* hint =
            n > 0 ? "Blend modes, layer effects and adjustment layers import as plain layers."
                  : "Tick the layers to import.";
    return dialog_footer(buttons, 3, 0, 2, hint);
}

void draw_body(EditorState& s, PsdImportDialog& d) {
    draw_header(d);
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // One text line is reserved only when the warnings line will be drawn below the panes.
    const float warnings_room = d.info.warnings[0] ? line : 0.0f;
    // The shared pane height is what remains after the footer and the warnings line, never less
    // than 60 px.
    const float height =
            std::max(ImGui::GetContentRegionAvail().y - kFooterRoom - warnings_room, 60.0f);
    // The layer pane takes 45% of the width, and the right pane fills the rest of the same row.
    draw_layer_pane(d, ImGui::GetContentRegionAvail().x * 0.45f, height);
    ImGui::SameLine();
    draw_right_pane(s, d, height);
    draw_warnings(d);
}

} // namespace

void draw_psd_import_dialog(EditorState& s) {
    // Nothing is drawn until the dialog state exists.
    if (!s.psd_import) return;
    // A finished read is taken in without waiting, on every frame, before anything is drawn.
    finish_psd_load(s, false);
    PsdImportDialog& d = *s.psd_import;
    draw_progress(s);
    // The request is used up at once, so OpenPopup is called on a single frame only.
    if (d.open_request) {
        ImGui::OpenPopup(kTitle);
        d.open_request = false;
    }
    bool closed = false;
    // The modal is not showing. If it was just closed with the window control, the file is
    // released.
    if (!modal_window(kTitle, &closed, ImVec2(1000.0f, 680.0f), 720.0f)) {
        if (closed) close_psd_dialog(s);
        return;
    }
    // With no loaded file the modal has nothing to show, so it closes itself.
    if (!d.handle) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    draw_body(s, d);
    const int pressed = draw_footer(d);
    // The popup closes on any button press, before the chosen action runs.
    if (pressed >= 0) ImGui::CloseCurrentPopup();
    // Footer indices: 0 imports the ticked layers, 1 imports the merged image, and 2 cancels.
    if (pressed == 0)
        import_ticked_layers(s);
    else if (pressed == 1)
        import_flattened_image(s);
    else if (pressed == 2)
        close_psd_dialog(s);
    ImGui::EndPopup();
}
