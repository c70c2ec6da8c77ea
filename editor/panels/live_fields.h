// live_fields.h — the open title's live fields as the editor shows them, the test texts that try
// the layout with longer or shorter entries, and the Title panel's "Live fields" section.
//
// Every text layer is a live field; the rules for keys, duplicates and generic names are those of
// fields/live_field_rules.h (shared with hvtool and the exporters). The editor keeps the list in
// EditorState and rebuilds it when the document or its revision changed, so a rename, an undo or
// a deleted layer shows at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "live_field_rules.h"

struct EditorState;

enum TestTextMode : int32_t { TEST_TEXT_LONG = 0, TEST_TEXT_SHORT = 1, TEST_TEXT_AS_DESIGNED = 2 };

// The live fields of the open title, bottom layer first; rebuilt when the document serial or the
// title's revision differs from the ones the cached list was built for.
const std::vector<LiveFieldEntry>& live_fields(EditorState& s);
// The live field of layer id, or null when it is not a text layer (or no longer exists).
const LiveFieldEntry* find_live_field(EditorState& s, int32_t id);

// Long: text (or "Sample text" when empty) repeated, separated by spaces, until it reaches 5/2 of
// its length when that is over 32 bytes, else 32 bytes.
std::string long_test_text(const std::string& text);
// Short: text cut before its first space or line break; unchanged when it has none, is empty or
// starts with one.
std::string short_test_text(const std::string& text);

// Makes the test texts of every text layer of the open title in mode (TestTextMode), replacing
// any hand edits, and remembers the title they were made for. The title is never changed.
void make_test_texts(EditorState& s, int32_t mode);

// The Title panel's collapsible "Live fields" section: the list with its warnings (a click
// selects the layer) and the test-text controls.
void draw_live_fields_section(EditorState& s);
