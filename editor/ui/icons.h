// icons.h — the 52 vector icons of the interface, drawn with draw-list primitives (no icon font,
// no picture files), so they are sharp at any size and take any colour.
#pragma once

#include "imgui.h"

// Icon indexes, in the order the toolbar, transport, panels and Inspector use them.
// clang-format off
enum IconIndex : int {
    ICON_NEW = 0, ICON_OPEN = 1, ICON_SAVE = 2, ICON_SAVE_LIBRARY = 3, ICON_UNDO = 4, ICON_REDO = 5,
    ICON_TEXT = 6, ICON_BOX = 7, ICON_CIRCLE = 8, ICON_PICTURE = 9, ICON_PHOTOSHOP = 10,
    ICON_PLAY = 11, ICON_PAUSE = 12, ICON_STOP = 13, ICON_LOOP = 14, ICON_PLAY_OUT = 15,
    ICON_EYE = 16, ICON_EYE_CLOSED = 17, ICON_LOCK = 18, ICON_UNLOCK = 19, ICON_DELETE = 20,
    ICON_DUPLICATE = 21, ICON_UP = 22, ICON_DOWN = 23, ICON_PLUS = 24, ICON_MINUS = 25, ICON_FIT = 26,
    ICON_GRID = 27, ICON_SAFE_AREAS = 28, ICON_SNAP = 29, ICON_SEARCH = 30,
    ICON_ALIGN_LEFT = 31, ICON_ALIGN_CENTRE = 32, ICON_ALIGN_RIGHT = 33, ICON_ALIGN_TOP = 34,
    ICON_ALIGN_MIDDLE = 35, ICON_ALIGN_BOTTOM = 36, ICON_DISTRIBUTE_H = 37, ICON_DISTRIBUTE_V = 38,
    ICON_UP_ALT = 39, ICON_DOWN_ALT = 40, ICON_TO_FRONT = 41, ICON_TO_BACK = 42, ICON_LINK = 43,
    ICON_RESET_ROTATION = 44, ICON_STAGGER = 45, ICON_STOPWATCH = 46, ICON_KEYFRAME = 47,
    ICON_PREV_KEY = 48, ICON_NEXT_KEY = 49, ICON_TO_START = 50, ICON_KEY_SNAP = 51,
};
// clang-format on
constexpr int kIconCount = 52;

// Draws icon index (0..51; any other index draws nothing) centred on centre in a square of side
// size, in colour. Lines scale with the size (at least one pixel).
void draw_icon(ImDrawList* list, ImVec2 centre, float size, int index, ImU32 colour);
