// new_title_dialog.h — the modal "New Title": a picture size (six cards, Custom with its own
// fields) and a starter (five cards with miniatures), then Create or Cancel. The choice is kept
// in EditorState (NewTitleChoice) from one opening to the next.
#pragma once

#include <cstdint>

struct EditorState;

// Opens the dialog when requested (DialogState::new_title) and draws it while open; call once per
// frame, after the panels.
void draw_new_title_dialog(EditorState& s);

// The size cards, in order; Custom (the last) has no size of its own (0 x 0).
struct SizeCard {
    const char* name;
    int32_t width;
    int32_t height;
};
constexpr int32_t kSizeCardCount = 6;
const SizeCard& size_card(int32_t index);

// Chooses card index (0..5): a card with a size also sets the pending width and height.
void choose_size_card(EditorState& s, int32_t index);
