// theme.h — the editor's dark theme on top of the toolkit's dark colours.
#pragma once

// Sets the toolkit style: dark colours, the editor's palette (accent #13A58B), square corners,
// one-pixel borders, and the spacing below, all sizes scaled by content_scale (the display's
// DPI factor, 1 when unknown). Needs a current toolkit context.
void apply_theme(float content_scale);
