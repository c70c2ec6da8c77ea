// animate_tab.cpp — the Animate tab's body arrives with the animation work; until then the tab
// is in place and shows nothing.
#include "anim/animate_tab.h"

void draw_animate_tab(EditorState&) {}
