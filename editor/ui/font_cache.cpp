// font_cache.cpp — faces loaded into the atlas between frames, display names, the font picker
// and text line layout. (The font list and name matching are in font_list.cpp, the name tables
// are read in font_names.cpp.)
//
// [SECTION] Display names
// [SECTION] Faces
// [SECTION] Picker
// [SECTION] Line layout
#include "ui/font_cache.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "imgui.h"
#include "title_core.h"
#include "utf.h"

namespace fs = std::filesystem;

// [SECTION] Display names

std::string font_display_name(const FontCache& cache, std::string_view name) {
    // An empty name means the default face. Its row names the entry whose path matches, else the
    // entry with the same file name, else it reads just Default.
    if (name.empty()) {
        if (cache.default_path.empty()) return "Default";
        for (const FontEntry& e : cache.entries)
            if (e.path == cache.default_path) return "Default (" + e.display_name + ")";
        // The default face is loaded from a copy beside the program: the installed file of the
        // same name is the same font.
        const std::string file = fs::path(cache.default_path).filename().string();
        for (const FontEntry& e : cache.entries)
            if (fs::path(e.path).filename() == file) return "Default (" + e.display_name + ")";
        return "Default";
    }
    // A name with no entry keeps its stored text and gets a marker, so Foo shows as Foo (missing).
    if (const FontEntry* e = find_font(cache, name)) return e->display_name;
    return std::string(name) + " (missing)";
}

// [SECTION] Faces

ImFont* face_for_font(FontCache& cache, std::string_view name) {
    const FontEntry* entry = find_font(cache, name);
    // An unknown name draws with the default face and is never queued, because there is no path to
    // load.
    if (!entry) return cache.default_face;
    auto it = cache.faces.find(entry->path);
    // A path that was already tried is not queued again; a failed one stays mapped to nullptr and
    // keeps falling back to the default face.
    if (it != cache.faces.end()) return it->second ? it->second : cache.default_face;
    // Each path is queued once, even when several layers ask for it before update_font_cache runs.
    if (std::find(cache.pending.begin(), cache.pending.end(), entry->path) == cache.pending.end())
        cache.pending.push_back(entry->path);
    return cache.default_face;
}

void update_font_cache(FontCache& cache) {
    if (cache.pending.empty()) return;
    // Without a toolkit context there is no atlas, so the queued paths are recorded as failed and
    // are not retried.
    ImFontAtlas* atlas = ImGui::GetCurrentContext() ? ImGui::GetIO().Fonts : nullptr;
    for (const std::string& path : cache.pending) {
        ImFont* face = nullptr;
        // The atlas asserts on a file it cannot read or parse: check it first.
        if (atlas && font_file_loadable(path)) {
            ImFontConfig cfg;
            // Oversampling 1 in both directions keeps down the atlas area that each face adds.
            cfg.OversampleH = 1;
            cfg.OversampleV = 1;
            face = atlas->AddFontFromFileTTF(path.c_str(), 32.0f, &cfg);
        }
        cache.faces[path] = face; // nullptr: failed for good, never retried
    }
    cache.pending.clear();
}

// [SECTION] Picker

namespace {

// Value stored for an entry: its PostScript name, else its path.
const std::string& entry_value(const FontEntry& e) {
    return e.postscript_name.empty() ? e.path : e.postscript_name;
}

void store_choice(TitleDocument* document, const std::string& value, char* buffer, size_t capacity,
                  bool& changed) {
    // The checkpoint is taken before the write, so undo brings back the previous font name.
    if (document) tc_checkpoint(document);
    // capacity is at least 1 here because font_picker returns on 0; a longer value is cut so that
    // it leaves room for the terminator.
    const size_t n = std::min(value.size(), capacity - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    changed = true;
}

void draw_font_rows(FontCache& cache, TitleDocument* document, char* buffer, size_t capacity,
                    bool& changed) {
    // Indices of the entries that the search keeps, so the clipper counts and indexes only those.
    std::vector<size_t> rows;
    for (size_t i = 0; i < cache.entries.size(); ++i)
        if (font_matches_search(cache.entries[i].display_name, cache.search)) rows.push_back(i);
    ImGuiListClipper clipper;
    // The clipper hands out only the range of visible rows, so a long font list costs only what is
    // on screen.
    clipper.Begin(static_cast<int>(rows.size()));
    while (clipper.Step()) {
        for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
            const FontEntry& e = cache.entries[rows[size_t(r)]];
            const std::string& value = entry_value(e);
            ImGui::PushID(r);
            // A row shows as selected when its stored value equals the buffer's current text.
            if (ImGui::Selectable(e.display_name.c_str(), value == buffer))
                store_choice(document, value, buffer, capacity, changed);
            ImGui::PopID();
        }
    }
}

} // namespace

bool font_matches_search(std::string_view display_name, std::string_view search) {
    const std::string key = normalize_font_key(search);
    return key.empty() || normalize_font_key(display_name).find(key) != std::string::npos;
}

void font_picker(FontCache& cache, TitleDocument* document, const char* label, char* buffer,
                 size_t capacity, bool& changed) {
    if (!buffer || capacity == 0) return;
    const std::string preview = font_display_name(cache, buffer);
    // A closed combo returns here without calling EndCombo, as BeginCombo requires.
    if (!ImGui::BeginCombo(label, preview.c_str(), ImGuiComboFlags_HeightLarge)) return;
    // On the frame the list opens, the previous search is cleared and keyboard focus goes to the
    // search field.
    if (ImGui::IsWindowAppearing()) {
        cache.search[0] = '\0';
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputTextWithHint("##ff", "Search fonts...", cache.search, sizeof(cache.search));
    const std::string defaultRow = font_display_name(cache, "");
    // The default row is the selected one when the buffer is empty, and choosing it stores an
    // empty string.
    if (ImGui::Selectable(defaultRow.c_str(), buffer[0] == '\0'))
        store_choice(document, std::string(), buffer, capacity, changed);
    if (cache.entries.empty())
        ImGui::TextDisabled("No system fonts found");
    else
        draw_font_rows(cache, document, buffer, capacity, changed);
    ImGui::EndCombo();
}

// [SECTION] Line layout

namespace {

float measure(ImFont* face, float size, std::string_view text, size_t a, size_t b) {
    if (!face || a >= b) return 0.0f;
    return face->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data() + a, text.data() + b).x;
}

void wrap_paragraph(std::string_view text, size_t begin, size_t end, ImFont* face, float size,
                    float width, std::vector<TextLine>& lines) {
    // An empty paragraph, such as the one between two newlines, still yields one empty line, so
    // blank lines keep their place.
    if (begin == end) {
        lines.push_back(TextLine{begin, end, 0.0f});
        return;
    }
    size_t s = begin;
    while (s < end) {
        const char* brk =
                face->CalcWordWrapPosition(size, text.data() + s, text.data() + end, width);
        size_t b = static_cast<size_t>(brk - text.data());
        // No progress: take one whole character, so no line ends inside a UTF-8 sequence.
        if (b <= s || b > end) b = s + hv::utf8_char_length(text, s);
        size_t lineEnd = b;
        while (lineEnd > s && text[lineEnd - 1] == ' ') --lineEnd;
        lines.push_back(TextLine{s, lineEnd, 0.0f});
        s = b;
        while (s < end && text[s] == ' ') ++s;
    }
}

} // namespace

std::vector<TextLine> layout_text_lines(std::string_view text, ImFont* face, float size, bool wrap,
                                        float box_width) {
    std::vector<TextLine> lines;
    // Word wrapping needs a face to measure with and a box wider than one pixel; otherwise lines
    // split only at newlines.
    const bool wrapping = wrap && box_width > 1.0f && face != nullptr;
    size_t start = 0;
    while (true) {
        // Worked case: ab, newline, cd without wrapping gives [0,2) and [3,5); an empty text gives
        // the single line [0,0) because find returns npos at once.
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string_view::npos ? text.size() : nl;
        if (wrapping)
            wrap_paragraph(text, start, end, face, size, box_width, lines);
        else
            lines.push_back(TextLine{start, end, 0.0f});
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    // Widths are measured once all lines are known; with no face, every width is 0.
    for (TextLine& line : lines) line.width = measure(face, size, text, line.start, line.end);
    return lines;
}
