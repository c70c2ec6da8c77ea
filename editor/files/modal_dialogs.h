// modal_dialogs.h — the editor's general modal dialogs (modal_dialogs.cpp), and the parts other
// dialogs share with them.
#pragma once

struct DialogButton;
struct EditorState;

// Opens the dialogs requested in this frame and draws the open ones: Unsaved changes, the error
// dialog, the path prompt, the recovery dialog, replacing an OGraf graphic and the note shown
// while a file dialog program runs.
void draw_modal_dialogs(EditorState& s);

// A dialog's footer (dialog_footer); in test runs (--test-press) the named button is pressed once
// it shows.
int modal_footer(EditorState& s, const DialogButton* buttons, int count, int default_index,
                 int cancel_index);
// The heading line: the bold face at 19.36 pixels when it is loaded.
void modal_heading(const char* text);
// Text wrapped at width pixels from the cursor.
void modal_text(const char* text, float width);
