// The command table: the keys and texts the menus, toolbar and Keyboard Shortcuts dialog show,
// and the shortcut handler's rules, driven through a headless toolkit.
#include "headless_imgui.h"

#include "shell/commands.h"
#include "state/editor_state.h"
#include "shell/frame.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The menu shortcut texts of the menu bar and the toolbar tooltips, as the design gives them.
TEST(CommandTable, MenuKeysAndToolbarTooltipsReadAsDesigned) {
    HeadlessImGui ui; // key names come from the toolkit
    const std::pair<const char*, const char*> keys[] = {
            {"new", "Ctrl+N"},
            {"open", "Ctrl+O"},
            {"save", "Ctrl+S"},
            {"save_as", "Ctrl+Shift+S"},
            {"psd", "Ctrl+I"},
            {"export_png", "Ctrl+E"},
            {"exit", "Alt+F4"},
            {"undo", "Ctrl+Z"},
            {"redo", "Ctrl+Y"},
            {"cut", "Ctrl+X"},
            {"copy", "Ctrl+C"},
            {"paste", "Ctrl+V"},
            {"duplicate", "Ctrl+D"},
            {"delete", "Del"},
            {"select_all", "Ctrl+A"},
            {"deselect", "Esc"},
            {"text", "T"},
            {"rect", "R"},
            {"ell", "O"},
            {"img", ""},
            {"bring_to_front", "Ctrl+Shift+]"},
            {"bring_forward", "Ctrl+]"},
            {"send_backward", "Ctrl+["},
            {"send_to_back", "Ctrl+Shift+["},
            {"play_in", "P"},
            {"play_out", "Shift+P"},
            {"stop_preview", "Esc"},
            {"fit", "Ctrl+0"},
            {"actual_size", "Ctrl+1"},
            {"reset_layout", ""},
    };
    for (const auto& [id, text] : keys) {
        const Command* c = find_command(id);
        ASSERT_NE(c, nullptr) << id;
        EXPECT_EQ(chord_text(c->chord), text) << id;
    }
    const char* tips[] = {
            "New title (Ctrl+N)", "Open a title, Photoshop file or image (Ctrl+O)", "Save (Ctrl+S)",
            "Undo (Ctrl+Z)", "Redo (Ctrl+Y)", "Add a text layer (T)", "Add a box (R)",
            "Add a circle or oval (O)", "Add a picture (PNG, JPG ...)",
            "Import a Photoshop file layer by layer (Ctrl+I)",
            // the preview transport, worded as the Timeline's transport bar
            "Play the title coming on, from the start (P)", "Play the title going off (Shift+P)",
            "Stop the preview and edit at the playhead (Esc)"};
    std::vector<std::string> shown;
    for (const char* id : toolbar_layout())
        if (id) shown.push_back(tooltip_text(*find_command(id)));
    EXPECT_EQ(shown, std::vector<std::string>(std::begin(tips), std::end(tips)));
}

// The keys of one dialog row, as chords: parts are separated by " / " or ", "; a bare key after
// a part with modifiers takes the same modifiers ("Ctrl+C / V"); "Arrows" are the four arrow keys.
std::vector<ImGuiKeyChord> parse_help_keys(std::string keys) {
    if (const size_t paren = keys.find(" ("); paren != std::string::npos) keys.erase(paren);
    std::vector<std::string> parts;
    for (size_t at = 0; at <= keys.size();) {
        size_t end = std::min(keys.find(" / ", at), keys.find(", ", at));
        if (end == std::string::npos) end = keys.size();
        parts.push_back(keys.substr(at, end - at));
        at = end + (end == keys.size() ? 1 : (keys[end] == ',' ? 2 : 3));
    }
    std::vector<ImGuiKeyChord> out;
    ImGuiKeyChord mods = 0;
    for (std::string part : parts) {
        if (part == "Arrows") {
            for (ImGuiKey k :
                 {ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow})
                out.push_back(k);
            continue;
        }
        if (part.find('+') != std::string::npos && part.size() > 1) mods = 0;
        for (const auto& [name, mod] :
             {std::pair{"Ctrl+", ImGuiMod_Ctrl}, std::pair{"Shift+", ImGuiMod_Shift}}) {
            if (part.rfind(name, 0) == 0) {
                mods |= mod;
                part.erase(0, std::string(name).size());
            }
        }
        ImGuiKeyChord key = 0;
        for (int k = ImGuiKey_NamedKey_BEGIN; k < ImGuiKey_NamedKey_END && !key; ++k)
            if (chord_text(k) == part) key = k;
        EXPECT_NE(key, 0) << "unknown key " << part;
        out.push_back(key | mods);
    }
    return out;
}

bool has_chord(const Command& c, ImGuiKeyChord chord) {
    return c.chord == chord || c.alt_chord == chord;
}

// Every row of the Keyboard Shortcuts dialog lists keys that the table gives to the commands it
// names, in order; "+Shift" rows name the Shift commands too. Rows whose commands are all still
// to come are shown disabled, the others are not.
TEST(CommandTable, KeyboardShortcutsDialogAgreesWithTheTable) {
    HeadlessImGui ui;
    for (const ShortcutHelp& row : shortcut_help()) {
        if (!row.commands[0]) {
            EXPECT_FALSE(shortcut_help_disabled(row)) << row.keys;
            continue;
        }
        const std::vector<ImGuiKeyChord> chords = parse_help_keys(row.keys);
        bool any_built = false;
        for (size_t i = 0; i < 4 && row.commands[i]; ++i) {
            const Command* c = find_command(row.commands[i]);
            ASSERT_NE(c, nullptr) << row.commands[i];
            ASSERT_LT(i, chords.size()) << row.keys;
            EXPECT_TRUE(has_chord(*c, chords[i]))
                    << row.keys << ": " << c->id << " has " << chord_text(c->chord);
            any_built = any_built || c->action;
            if (const char* shifted = row.shift_commands[i]) {
                const Command* sc = find_command(shifted);
                ASSERT_NE(sc, nullptr) << shifted;
                EXPECT_TRUE(has_chord(*sc, chords[i] | ImGuiMod_Shift))
                        << row.keys << ": " << shifted;
            }
        }
        EXPECT_EQ(shortcut_help_disabled(row), !any_built) << row.keys;
    }
    EXPECT_EQ(shortcut_help().size(), 25u);
}

// Every key of the table is in the dialog: each command with a chord is named by a row (the
// window system's own keys aside).
TEST(CommandTable, KeyboardShortcutsDialogListsEveryKey) {
    std::set<std::string> listed;
    for (const ShortcutHelp& row : shortcut_help())
        for (size_t i = 0; i < 4; ++i)
            for (const char* id : {row.commands[i], row.shift_commands[i]})
                if (id) listed.insert(id);
    for (const Command& c : commands()) {
        if (c.chord == 0 || (c.flags & kWindowKey)) continue;
        EXPECT_TRUE(listed.count(c.id)) << c.id << " (" << chord_text(c.chord) << ")";
    }
}

// The shortcut handler over a table of its own: rows that write what ran into the status text.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override {
        state.unattended = true;
        start_up(state);
        state.status_text.clear();
    }
    // Presses key with the modifiers for one frame, releases it in the next; returns what ran.
    std::string press(std::span<const Command> table, ImGuiKeyChord chord,
                      bool release_only = false) {
        state.status_text.clear();
        ui.modifiers((chord & ImGuiMod_Ctrl) != 0, (chord & ImGuiMod_Shift) != 0,
                     (chord & ImGuiMod_Alt) != 0);
        const ImGuiKey key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
        ui.key(key, true);
        ui.raw_frame([&] { handle_shortcuts(state, table); });
        if (release_only) state.status_text.clear();
        ui.key(key, false);
        ui.modifiers(false, false);
        ui.raw_frame([&] { handle_shortcuts(state, table); });
        return state.status_text;
    }
    HeadlessImGui ui;
    EditorState state;
};

void mark(EditorState& s, const char* what) { s.status_text += what; }

TEST_F(Shortcuts, TheFirstApplicableRowOwnsAChordAndRunsIfBuilt) {
    const Command table[] = {
            {.id = "t", .chord = ImGuiKey_T, .action = [](EditorState& s) { mark(s, "t"); }},
            {.id = "p", .chord = ImGuiKey_P, .action = [](EditorState& s) { mark(s, "p"); }},
            {.id = "shift_p",
             .chord = ImGuiMod_Shift | ImGuiKey_P}, // not built: owns Shift+P, runs nothing
            {.id = "stop",
             .chord = ImGuiKey_Escape,
             .enabled = [](const EditorState& s) { return s.playhead > 0; },
             .action = [](EditorState& s) { mark(s, "stop"); }},
            {.id = "deselect",
             .chord = ImGuiKey_Escape,
             .action = [](EditorState& s) { mark(s, "deselect"); }},
            {.id = "save",
             .chord = ImGuiMod_Ctrl | ImGuiKey_S,
             .action = [](EditorState& s) { mark(s, "save"); }},
            {.id = "timeline",
             .chord = ImGuiKey_LeftArrow,
             .scope = KeyScope::Timeline,
             .action = [](EditorState& s) { mark(s, "playhead"); }},
            {.id = "canvas",
             .chord = ImGuiKey_LeftArrow,
             .scope = KeyScope::Canvas,
             .action = [](EditorState& s) { mark(s, "nudge"); }},
            {.id = "alt",
             .chord = ImGuiKey_Q,
             .alt_chord = ImGuiKey_W,
             .action = [](EditorState& s) { mark(s, "q"); }},
            {.id = "exit",
             .chord = ImGuiMod_Alt | ImGuiKey_F4,
             .action = [](EditorState& s) { mark(s, "exit"); },
             .flags = kWindowKey},
            {.id = "play",
             .chord = ImGuiKey_Space,
             .action = [](EditorState& s) { mark(s, "play"); },
             .flags = kOnRelease},
    };
    const struct {
        ImGuiKeyChord chord;
        const char* ran;
    } cases[] = {
            {ImGuiKey_T, "t"},
            {ImGuiMod_Shift | ImGuiKey_T, "t"}, // no Shift+T row: T answers
            {ImGuiKey_P, "p"},
            {ImGuiMod_Shift | ImGuiKey_P, ""}, // Shift+P is claimed by a row still to come
            {ImGuiKey_Escape, "deselect"},     // "stop" does not apply at playhead 0
            {ImGuiMod_Ctrl | ImGuiKey_S, "save"},
            {ImGuiMod_Ctrl | ImGuiMod_Shift | ImGuiKey_S,
             "save"},                         // no Ctrl+Shift+S row: Ctrl+S answers
            {ImGuiMod_Ctrl | ImGuiKey_T, ""}, // Ctrl is never dropped
            {ImGuiKey_S, ""},
            {ImGuiKey_LeftArrow, "nudge"},
            {ImGuiKey_W, "q"},                // the second chord
            {ImGuiMod_Alt | ImGuiKey_F4, ""}, // the window system's key is only shown
    };
    for (const auto& c : cases) EXPECT_EQ(press(table, c.chord), c.ran) << chord_text(c.chord);

    state.playhead = 1.0f;
    EXPECT_EQ(press(table, ImGuiKey_Escape), "stop")
            << "the first row whose rule holds owns Escape";
    state.timeline.focused = true;
    EXPECT_EQ(press(table, ImGuiKey_LeftArrow), "playhead");
    state.timeline.focused = false;
    EXPECT_EQ(press(table, ImGuiKey_Space, true), "play") << "on release";
    state.canvas.space_panned = true;
    EXPECT_EQ(press(table, ImGuiKey_Space, true), "") << "a pan's Space release only ends the pan";
    EXPECT_FALSE(state.canvas.space_panned);
}

} // namespace
