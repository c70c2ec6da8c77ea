// demo_title.h — the demonstration title of "--demo": a lower third with a name strip and a
// "LIVE" corner bug, seven layers that show off fills, gradients, skew, shadows, reflections,
// In and Out presets and keyframes.
#pragma once

#include "title_core.h"

// Appends the seven layers on top of doc's current layers, bottom to top: "Bar", "Accent",
// "TitleStrip", "Name", "Title", "LiveBug", "LiveText". Takes no undo step (it runs at
// start-up, before any user action). Returns the number of layers added.
int add_demo_title(TitleDocument* doc);
