// display_order.h — names in the order they are read, for the toolkit's text, which lays every
// character left to right as stored and never joins letters: right-to-left runs of Arabic and
// Hebrew (with the numbers and Latin words inside them in place) are turned into visual order by
// the Unicode bidirectional algorithm (FriBidi), and Arabic letters into their joined forms.
#pragma once

#include <string_view>

// text as the toolkit should draw it: text itself (the same pointer) when it holds no
// right-to-left character, else a reordered copy (cached), valid until the next call: draw it at
// once. Never use it where the text is edited or stored.
const char* display_order(const char* text);
