// widgets.h — the widget kit every panel, dialog and toolbar shares: colours, icons, buttons,
// section headers, segmented controls, steppers, sliders, tabs, the rocker toggle, the colour
// button with its picker, the dialog footer and the modal window.
//
// All widgets are immediate mode: each call draws and returns what happened in this frame. They
// keep no state of their own except the section headers' open flags (the window's storage) and,
// in edit_colour, the colour picker's checkpoint id (the caller's). All sizes are screen pixels.
// Call them inside a toolkit frame, inside a window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imgui.h"
#include "ui/icons.h"
#include "title_core.h"
#include "ui/palette.h"

// [SECTION] Colours: alpha factor a in 0..1 (clamped)

// The interface palette (kColour...) is in ui/palette.h.
ImU32 accent(float a = 1.0f);                   // #13A58B, also the In colour
ImU32 out_colour(float a = 1.0f);               // #E5484D, Out and errors
ImU32 selection_blue(float a = 1.0f);           // #4C9AFF, selection and playhead
ImU32 text_colour(float a = 1.0f);              // the theme's text colour
ImU32 disabled_text_colour(float a = 1.0f);     // the theme's disabled-text colour
ImU32 hex_colour(uint32_t rgb, float a = 1.0f); // 0xRRGGBB with alpha a

// [SECTION] Interface faces

// The six interface faces loaded at start-up (null when absent: the default face stands in).
struct UiFonts {
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
    ImFont* small_bold = nullptr;
    ImFont* small = nullptr;
    ImFont* mono = nullptr;
    ImFont* mono_large = nullptr;
};
// The faces live in the toolkit's atlas for the whole run, so the kit keeps one process-wide
// copy of the pointers, set once after the fonts are loaded.
void set_ui_fonts(const UiFonts& fonts);
const UiFonts& ui_fonts();
// Pushes face (or the current face when null) at its own loaded size; pair with ImGui::PopFont.
void push_face(ImFont* face);

// [SECTION] Buttons

// A size x size button (size 0: the frame height). Clicks on a disabled button report nothing;
// its tooltip still shows.
bool icon_button(const char* id, int icon, const char* tooltip, bool active = false,
                 float size = 0.0f, bool enabled = true);
// A button with an optional icon (-1 none). size 0 on an axis is automatic. Disabled when inside
// ImGui::BeginDisabled. icon_colour 0 uses the text colour.
bool text_button(const char* label, int icon = -1, ImVec2 size = ImVec2(0, 0), bool primary = false,
                 ImU32 icon_colour = 0);
// The toolbar's 48-pixel-high buttons: the icon over its label, or (label null or empty) the
// icon alone in a narrower button. Disabled when inside ImGui::BeginDisabled.
bool toolbar_button(const char* id, int icon, const char* label, const char* tooltip,
                    bool active = false, ImU32 icon_colour = 0);
float toolbar_button_width(const char* label);

// [SECTION] Labels

// Upper-cased text (UTF-8 aware) in the small bold face with 6 % letter spacing.
void caps_label(const char* text, ImU32 colour);
// Draws at pos without advancing the layout.
void caps_label_at(ImDrawList* list, ImVec2 pos, const char* text, ImU32 colour);
float caps_label_width(const char* text);
// The text upper-cased character by character (ASCII and Latin letters with a simple case pair).
std::string upper_case_utf8(const char* text);
// A label in the disabled-text colour; the row's control then starts at max(30 % of the
// available width, 84) and fills the rest of the row.
void row_label(const char* text, const char* tooltip = nullptr);
// A line of text in the disabled-text colour ("No layers yet.").
void message_text(const char* text);

// [SECTION] Composite controls

// A full-width collapsible header; returns whether it is open. marker 0: no marker square.
bool section_header(const char* label, bool default_open = true, ImU32 marker = 0);
// Equal segments across the item width; icons (one per segment) or null; height 0: frame height.
bool segmented_control(const char* id, int* selected, const char* const* labels, int count,
                       const int* icons = nullptr, float height = 0.0f);
// Minus and plus buttons around a slider; the slider range grows with the value, the buttons stop
// at hard_max; text_at_min (or null) is shown when value <= minimum.
bool stepper(const char* id, float* value, float minimum, float slider_max, float hard_max,
             const char* format, const char* text_at_min = nullptr);
bool value_slider(const char* id, float* value, float minimum, float maximum, const char* format,
                  ImGuiSliderFlags flags = 0);
bool value_slider(const char* id, int* value, int minimum, int maximum, const char* format,
                  ImGuiSliderFlags flags = 0);
// Looks like value_slider, but a press never sets the value where it lands: dragging moves it
// (the field's width covers the range) and a double-click types it, as in the number fields.
bool value_drag(const char* id, float* value, float minimum, float maximum, const char* format,
                ImGuiSliderFlags flags = 0);
// Fraction of the value bar under a slider: linear, or logarithmic for positive log sliders.
float value_fraction(float value, float minimum, float maximum, bool logarithmic);
// A drag field always clamped to minimum..maximum (also when typed), with letter drawn inside.
bool labelled_drag(const char* id, const char* letter, float* value, float speed, float minimum,
                   float maximum, const char* format, float width);
bool tab_bar(const char* id, const char* const* labels, int count, int* selected);
// A 40 x 20 rocker switch followed by its label; a click on either flips value.
bool toggle_switch(const char* label, bool* value);

// [SECTION] Colour

// "#RRGGBB", "None" (alpha <= 0.001) or "#RRGGBB  NN%".
std::string colour_text(const Rgba& colour);
// A swatch button that opens the "##picker" popup with a picker and 16 preset swatches.
bool colour_button(const char* id, Rgba& colour, float width = 0.0f);
// colour_button calling checkpoint once per opening of its picker: at the first change while that
// picker is open, and again only after its popup closed. taken_id remembers the picker whose
// opening called it (0: none); the caller keeps it, and resets it for a new document.
bool edit_colour(const char* id, Rgba& colour, uint32_t& taken_id,
                 const std::function<void()>& checkpoint, float width = 0.0f);

// [SECTION] Dialogs

struct DialogButton {
    const char* label = "";
    bool primary = false;
    bool disabled = false;
    int icon = -1;
};
// The button band at the bottom of the current modal; index of the pressed button or -1. Enter
// presses the default button (when it exists and is enabled), Escape the cancel button, while the
// dialog is focused and no widget is active. note may be null.
int dialog_footer(const DialogButton* buttons, int count, int default_index, int cancel_index,
                  const char* note = nullptr);
// Begins a modal popup centred on the main viewport (open it first with ImGui::OpenPopup(title)).
// When it returns true, end it with ImGui::EndPopup(). *closed is set when the user closed it
// from its caption; with closed null the dialog has no close box (only its buttons end it).
// size 0 x 0: sized to content. With multi-viewports a dialog is an OS window of its own; with
// in_main_window it stays inside the main window, where it can neither cover nor take the focus
// from another program's window.
bool modal_window(const char* title, bool* closed, ImVec2 size = ImVec2(0, 0),
                  float min_width = 0.0f, bool in_main_window = false);
