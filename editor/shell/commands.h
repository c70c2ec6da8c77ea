// commands.h — every command of the menu bar, the toolbar and the keyboard, in one table.
//
// A row holds a command's id, label, key chord, toolbar icon, enabled rule and action. The menu
// bar (main_menu.cpp), the toolbar (toolbar.cpp), the shortcut handler (shortcuts.cpp) and the
// Keyboard Shortcuts dialog (help_dialogs.cpp) all read it, so a menu label, its shortcut
// text, the toolbar tooltip and the key that runs it cannot disagree.
//
// A row whose action is null is a command whose feature is not built yet: the menu and the
// toolbar show it disabled and its keys do nothing. Building the feature means giving the row
// its action; adding a command means adding a row (and, for the toolbar, its id in the
// toolbar's list).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imgui.h"

struct EditorState;

// The menu a row belongs to. AnimatePresets is the submenu of the Animation menu.
enum class Menu : uint8_t {
    None,
    File,
    Edit,
    Insert,
    Arrange,
    Animation,
    AnimatePresets,
    View,
    Help
};

enum class CommandKind : uint8_t {
    Item,    // a menu item that runs the action
    Check,   // a check or radio item: checked() tells its state, the action changes it
    Submenu, // opens `opens`, or with opens None calls the action to draw its items
    Note,    // a disabled line of text
};

// Where a key chord without Ctrl applies (chords with Ctrl apply everywhere).
enum class KeyScope : uint8_t {
    Anywhere,
    Canvas,   // while the Timeline does not have keyboard focus
    Timeline, // while the Timeline has keyboard focus
};

enum CommandFlags : uint8_t {
    kSeparatorBefore = 1 << 0, // a separator above it in its menu
    kKeyRepeats = 1 << 1,      // a held key runs it again at the key-repeat rate (arrows)
    kOnRelease = 1 << 2,       // runs when its key is released, not pressed (Space)
    kWindowKey = 1 << 3,       // its chord is only shown: the window system handles it (Alt+F4)
    kMenuTooltip = 1 << 4,     // its tooltip shows on the menu item too
};

struct Command {
    const char* id = "";    // stable name, also the toolbar button's id
    Menu menu = Menu::None; // None: keys only
    CommandKind kind = CommandKind::Item;
    const char* label = "";      // menu label
    ImGuiKeyChord chord = 0;     // ImGuiKey, or-ed with ImGuiMod_Ctrl / ImGuiMod_Shift; 0 none
    ImGuiKeyChord alt_chord = 0; // a second chord that runs it too (not shown); 0 none
    KeyScope scope = KeyScope::Anywhere;
    int icon = -1;                    // toolbar icon (ui/icons.h); -1 not on the toolbar
    const char* tool_label = nullptr; // label under the toolbar icon
    const char* tooltip = nullptr;    // toolbar tooltip, without the keys (added by tooltip_text)
    bool (*enabled)(const EditorState&) = nullptr; // null: always
    void (*action)(EditorState&) = nullptr;        // null: not built yet, shown disabled
    bool (*checked)(const EditorState&) = nullptr; // Check rows
    const char* (*dynamic_label)(const EditorState&) = nullptr; // a label that depends on the state
    Menu opens = Menu::None; // Submenu rows: the menu of rows it opens
    uint8_t flags = 0;       // CommandFlags
};

// The table, in menu order within each menu. Rows sharing a chord: the first whose enabled rule
// holds owns the key (so Stop Preview takes Escape from Deselect while a preview runs).
std::span<const Command> commands();
// The row with this id; null when there is none.
const Command* find_command(std::string_view id);

// Whether the row can run now: it has an action and its enabled rule holds.
bool command_enabled(const EditorState& s, const Command& c);
// Whether its enabled rule holds, built or not: such a row owns its chord.
bool command_applies(const EditorState& s, const Command& c);
// Runs the row's action when command_enabled.
void run_command(EditorState& s, const Command& c);
// The label to show now.
const char* command_label(const EditorState& s, const Command& c);

// The text of a chord as menus and tooltips show it: "Ctrl+Shift+S", "Del", "Esc", "T", "Ctrl+]".
// "" for 0.
std::string chord_text(ImGuiKeyChord chord);
// The toolbar tooltip: the row's tooltip followed by " (" + its keys + ")" when it has a chord.
std::string tooltip_text(const Command& c);

// The toolbar's buttons, left to right, as command ids; null marks a separator.
std::span<const char* const> toolbar_layout();

// One row of the Keyboard Shortcuts dialog: the keys and what they do as the dialog shows them,
// and the commands those keys run, in the order the keys are listed (none for mouse gestures of
// the canvas). shift_commands run with Shift held on the same keys ("(+Shift)").
struct ShortcutHelp {
    const char* keys;
    const char* what;
    const char* commands[4] = {};
    const char* shift_commands[4] = {};
};
std::span<const ShortcutHelp> shortcut_help();
// A row the dialog shows disabled: every command it names is not built yet.
bool shortcut_help_disabled(const ShortcutHelp& row);
