// font_list.cpp — the installed-font list, its name index and the default text face's file.
// (The font files themselves are read in font_names.cpp.)
#include "font_list.h"

#include "utf.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool has_font_extension(const fs::path& p) {
    // The extension is lower-cased first, so ".TTF" counts too.
    const std::string ext = hv::ascii_lower(p.extension().string());
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

bool key_less(const FontEntry& a, const FontEntry& b) {
    if (a.family != b.family)
        return a.family < b.family; // char_traits<char> compares bytes unsigned
    return a.display_name < b.display_name;
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    // The error_code overload returns false for a missing or unreadable path instead of throwing.
    return fs::is_regular_file(p, ec);
}

} // namespace

std::vector<std::string> system_font_folders() {
    std::vector<std::string> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
    // An unset or empty HOME leaves only the two system folders.
    if (const char* home = std::getenv("HOME"); home && *home) {
        folders.push_back(std::string(home) + "/.local/share/fonts");
        folders.push_back(std::string(home) + "/.fonts");
    }
    return folders;
}

void build_font_list(FontList& list) { build_font_list(list, system_font_folders()); }

void build_font_list(FontList& list, const std::vector<std::string>& folders) {
    list.entries.clear();
    list.name_index.clear();
    for (const std::string& folder : folders) {
        std::error_code ec;
        // Missing folders are skipped, and no folder throws, because every filesystem call here
        // takes an error_code.
        if (!fs::is_directory(folder, ec)) continue;
        std::vector<std::string> files;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            ec),
                end;
        // The walk of a folder stops at its first iteration error but keeps the files found so
        // far. Subfolders without permission are skipped.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code fec;
            if (it->is_regular_file(fec) && has_font_extension(it->path()))
                files.push_back(it->path().string());
        }
        std::sort(files.begin(), files.end()); // a stable order whatever the directory order
        for (const std::string& f : files)
            if (auto entry = read_font_names(f)) list.entries.push_back(std::move(*entry));
    }
    // The sort is stable, so among equal family and display names the file from the earlier
    // folder, then the earlier path, comes first. unique keeps only that file.
    std::stable_sort(list.entries.begin(), list.entries.end(), key_less);
    list.entries.erase(std::unique(list.entries.begin(), list.entries.end(),
                                   [](const FontEntry& a, const FontEntry& b) {
                                       return a.display_name == b.display_name;
                                   }),
                       list.entries.end());
    // The index is built after duplicates are erased, so every stored position names a remaining
    // entry. Each entry is reached by its normalised PostScript name, display name and file name,
    // with and without extension.
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const FontEntry& e = list.entries[i];
        const fs::path p(e.path);
        for (const std::string& name :
             {e.postscript_name, e.display_name, p.stem().string(), p.filename().string()}) {
            std::string key = normalize_font_key(name);
            if (!key.empty()) list.name_index.emplace(std::move(key), i);
        }
    }
}

const FontEntry* find_font(const FontList& list, std::string_view name) {
    if (name.empty()) return nullptr;
    // An exact key is tried first. Failing that, the part before the first '-' is tried, so
    // "Foo-Bold" falls back to "Foo".
    auto it = list.name_index.find(normalize_font_key(name));
    if (it == list.name_index.end()) {
        const size_t dash = name.find('-');
        if (dash == std::string_view::npos) return nullptr;
        it = list.name_index.find(normalize_font_key(name.substr(0, dash)));
        if (it == list.name_index.end()) return nullptr;
    }
    // The pointer points into list.entries, so rebuilding the list invalidates it.
    return &list.entries[it->second];
}

std::string find_font_file(const std::string& fonts_dir, std::initializer_list<const char*> names) {
    static constexpr const char* kSystemFolders[] = {
            "/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/liberation",
            "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/opentype/inter"};
    // Each name is looked for in fonts_dir and then in the system folders before the next name is
    // tried, so an earlier name wins wherever it is found. The result is empty when no name
    // exists.
    for (const char* name : names) {
        if (!fonts_dir.empty() && is_file(fs::path(fonts_dir) / name))
            return (fs::path(fonts_dir) / name).string();
        for (const char* folder : kSystemFolders)
            if (is_file(fs::path(folder) / name)) return (fs::path(folder) / name).string();
    }
    return {};
}

std::string default_text_font_file(const std::string& fonts_dir) {
    // The first file name is preferred over the second in every folder.
    return find_font_file(fonts_dir, {"LiberationSans-Regular.ttf", "DejaVuSans.ttf"});
}
