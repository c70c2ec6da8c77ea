// panel_text.h — the few text styles the panels share beyond the widget kit: hints wrapped to the
// panel in the disabled-text colour, and lines in the bold face.
#pragma once

// Text wrapped at the right edge of the panel, in the disabled-text colour.
void hint_text(const char* text);
// One line in the bold face (the default face when the bold one is absent).
void bold_text(const char* text);
