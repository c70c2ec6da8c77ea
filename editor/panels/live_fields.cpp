// live_fields.cpp — the cached live-field list, test texts and the "Live fields" section.
#include "panels/live_fields.h"

#include <algorithm>
#include <cstring>

#include "imgui.h"
#include "panels/panel_text.h"
#include "ui/display_order.h"
#include "ui/widgets.h"
#include "state/editor_state.h"
#include "utf.h"

namespace {

// Sizes the stack buffer in test_text_fields, which has one more byte for the terminator. An edit
// writes back only what the buffer held, so a longer text loses its cut-off end once its line is
// edited.
constexpr size_t kTestTextEditBytes = 1023; // a test text longer than this is shown cut

} // namespace

// [SECTION] The list

const std::vector<LiveFieldEntry>& live_fields(EditorState& s) {
    LiveFieldsState& live = s.live;
    TitleInfo info{};
    const bool readable = title_info(s, info);
    // When title_info fails, UINT64_MAX is used as the revision, so a switch between a readable
    // and an unreadable title still differs from the cached value and forces a rebuild.
    const uint64_t revision = readable ? info.revision : UINT64_MAX;
    if (live.built_for != s.document_serial || live.built_revision != revision) {
        // The returned reference stays valid only until the next rebuild, so callers that may
        // change the title while iterating work on a copy, as draw_live_fields_section and
        // test_text_controls do.
        live.fields = list_live_fields(s.document);
        live.built_for = s.document_serial;
        live.built_revision = revision;
    }
    return live.fields;
}

// A linear search over the cached list. The pointer it returns points into that cache and goes
// stale at the next rebuild.
const LiveFieldEntry* find_live_field(EditorState& s, int32_t id) {
    for (const LiveFieldEntry& f : live_fields(s))
        if (f.id == id) return &f;
    return nullptr;
}

// [SECTION] Test texts

std::string long_test_text(const std::string& text) {
    const std::string base = text.empty() ? std::string("Sample text") : text;
    // For example, empty text becomes "Sample text" (11 bytes); 55 is not over 65, so the target
    // is 32, and the loop stops at 35 bytes with three copies. A 30-byte text gets a target of 75
    // and stops at 92 bytes.
    const size_t target = 5 * base.size() > 65 ? 5 * base.size() / 2 : 32;
    std::string out = base;
    while (out.size() < target) out += " " + base;
    return out;
}

std::string short_test_text(const std::string& text) {
    const size_t cut = text.find_first_of(" \r\n");
    // For example, "Guest Name" gives "Guest". A tab is not a cut point, and text that starts with
    // a space is returned whole.
    if (cut == std::string::npos || cut == 0) return text;
    return text.substr(0, cut);
}

void make_test_texts(EditorState& s, int32_t mode) {
    LiveFieldsState& live = s.live;
    // test_text_controls compares this serial with the document's serial to notice that another
    // title was opened and remake the texts.
    live.test_text_title = s.document_serial;
    live.test_text_mode = mode;
    // Clearing first drops hand edits and the entries of layers that no longer exist; the map is
    // keyed by layer id.
    live.test_texts.clear();
    for (const LiveFieldEntry& f : live_fields(s)) {
        std::string text = f.text;
        if (mode == TEST_TEXT_LONG)
            text = long_test_text(f.text);
        else if (mode == TEST_TEXT_SHORT)
            text = short_test_text(f.text);
        live.test_texts[f.id] = std::move(text);
    }
}

// [SECTION] The section

namespace {

const char* shown_name(const LiveFieldEntry& f) {
    return f.name.empty() ? "(unnamed)" : display_order(f.name.c_str());
}

// One row of the list: a selectable that selects the layer alone, its dot, name and warning.
void field_row(EditorState& s, const LiveFieldEntry& f) {
    // Each row's widgets share the same labels, so the layer id keeps their ImGui IDs distinct.
    ImGui::PushID(f.id);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    const float h = ImGui::GetFrameHeight();
    if (ImGui::Selectable("##lf", false, 0, ImVec2(w, h))) select_layer(s, f.id, false);
    if (ImGui::IsItemHovered()) {
        const char* tip =
                f.duplicate
                        ? "Two text layers share this name: operators could not tell them apart. Click to select it."
                : f.generic
                        ? "Name it after what it holds (Guest name, Role ...). Click to select it."
                        : "Click to select it.";
        ImGui::SetTooltip("%s", tip);
    }
    // The dot, name and note are drawn over the selectable, using the screen position taken before
    // it was submitted.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float cy = pos.y + h / 2;
    const ImU32 dot = hex_colour(f.duplicate ? kColourOrange : kColourAccentLight);
    dl->AddCircleFilled(ImVec2(pos.x + 6.0f, cy), 3.5f, dot);
    const float th = ImGui::GetTextLineHeight();
    const char* note = f.duplicate ? "same name twice" : f.generic ? "rename it" : nullptr;
    const float note_w = note ? ImGui::CalcTextSize(note).x : 0.0f;
    // The name is clipped short of the note plus a 12 px gap. For example, w = 200 and note_w = 90
    // put the clip edge at pos.x + 98.
    const float name_right = pos.x + w - (note ? note_w + 12.0f : 4.0f);
    dl->PushClipRect(ImVec2(pos.x + 18.0f, pos.y),
                     ImVec2(std::max(name_right, pos.x + 18.0f), pos.y + h), true);
    dl->AddText(ImVec2(pos.x + 18.0f, cy - th / 2), text_colour(), shown_name(f));
    dl->PopClipRect();
    if (note) {
        const ImU32 col = f.duplicate ? hex_colour(kColourOrange) : disabled_text_colour();
        dl->AddText(ImVec2(pos.x + w - 4.0f - note_w, cy - th / 2), col, note);
    }
    ImGui::PopID();
}

void mode_buttons(EditorState& s) {
    const char* labels[] = {"Long", "Short", "As designed"};
    // Three buttons with two 4 px gaps (set just below) share the width; the 1 px floor keeps the
    // size positive when the panel is tiny.
    const float w = std::max((ImGui::GetContentRegionAvail().x - 8.0f) / 3.0f, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, ImGui::GetStyle().ItemSpacing.y));
    for (int32_t mode = 0; mode < 3; ++mode) {
        if (mode > 0) ImGui::SameLine();
        ImGui::PushID(mode);
        // The current mode's button is highlighted. Clicking any button, even the current one,
        // remakes every text and discards hand edits.
        if (text_button(labels[mode], -1, ImVec2(w, 0), s.live.test_text_mode == mode))
            make_test_texts(s, mode);
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

// One line per field holding its test text; edits go straight into the map (not the title). A
// layer added since the texts were made has none: its line shows the layer's own text, which is
// what the canvas draws, and only an edit gives it a test text.
void test_text_fields(EditorState& s, const std::vector<LiveFieldEntry>& fields) {
    char buffer[kTestTextEditBytes + 1];
    for (const LiveFieldEntry& f : fields) {
        ImGui::PushID(f.id);
        const auto it = s.live.test_texts.find(f.id);
        const std::string& text = it != s.live.test_texts.end() ? it->second : f.text;
        // n is at most kTestTextEditBytes, so the terminator written at buffer[n] is always inside
        // the buffer.
        const size_t n = hv::utf8_cut_length(text, kTestTextEditBytes);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        row_label(shown_name(f));
        // An entry is created only when the user actually edits the line, so untouched new layers
        // keep following their own text.
        if (ImGui::InputText("##tt", buffer, sizeof buffer)) s.live.test_texts[f.id] = buffer;
        ImGui::PopID();
    }
}

void test_text_controls(EditorState& s) {
    bool on = s.live.test_text_on;
    if (toggle_switch("Try with test text", &on)) {
        s.live.test_text_on = on;
        // Turning the switch off keeps the map, so turning it on again remakes the texts in Long
        // mode from scratch.
        if (on) make_test_texts(s, TEST_TEXT_LONG);
    }
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip(
                "Show other text in the live fields on the canvas, to check that long and short entries fit.\n"
                "Nothing is changed in the title.");
    if (!s.live.test_text_on) return;
    // The title was replaced since the texts were made, so they are rebuilt in Long mode whatever
    // mode was chosen before.
    if (s.live.test_text_title != s.document_serial) make_test_texts(s, TEST_TEXT_LONG);
    mode_buttons(s);
    const std::vector<LiveFieldEntry> fields = live_fields(s); // a copy: selecting may rebuild it
    test_text_fields(s, fields);
    hint_text("Only the canvas shows this text. Saving and Export PNG keep the title's own.");
}

} // namespace

void draw_live_fields_section(EditorState& s) {
    if (!section_header("Live fields", true, accent())) return;
    const std::vector<LiveFieldEntry> fields =
            live_fields(s); // a copy: a click may change the title
    if (fields.empty()) {
        hint_text(
                "None yet. Every text layer becomes a field Halvorn operators can change live, listed by its layer name.");
        return;
    }
    // The hint is singular for exactly one field and plural otherwise.
    hint_text(fields.size() == 1 ? "Halvorn operators can change this text live:"
                                 : "Halvorn operators can change these texts live:");
    for (const LiveFieldEntry& f : fields) field_row(s, f);
    ImGui::Separator();
    test_text_controls(s);
}
