// desktop_integration.h — the program as a freedesktop.org desktop program: an application
// entry (".desktop") that opens title files, a shared-mime-info type for ".hvnt" files with its
// glob and magic bytes, and the program and title-file icons in the user's hicolor theme.
//
// Examined and repaired at every interactive start, so that a program moved to another folder
// is found again: every file is written only when its content differs, and when something was
// written or removed the user's MIME and desktop databases are refreshed by running
// update-mime-database and update-desktop-database directly (no shell), when installed.
#pragma once

#include <string>
#include <vector>

// Where the files go and what they name. From the environment with desktop_places().
struct DesktopPlaces {
    std::string data_home;              // $XDG_DATA_HOME (absolute) or ~/.local/share
    std::vector<std::string> data_dirs; // $XDG_DATA_DIRS or /usr/local/share:/usr/share
    std::string program;                // the program's full path
    std::string icons;                  // the shipped hicolor tree (assets/brand/icons/hicolor)
};
DesktopPlaces desktop_places(const std::string& assets_dir);

constexpr const char* kTitleMimeType = "application/x-halvorn-title";
constexpr const char* kDesktopFileName = "halvorn-designer.desktop";
constexpr const char* kMimePackageName = "halvorn-designer.xml";
constexpr const char* kProgramIconName = "halvorn-designer";
constexpr const char* kTitleIconName = "application-x-halvorn-title";

// What one registration did.
struct AssociationReport {
    std::vector<std::string> written; // files written (created or changed)
    std::vector<std::string> removed; // per-user files removed for a system-wide installation
    std::string other_type;           // a MIME type of another program that claims *.hvnt
    bool system_wide = false;         // the program's entry exists in a system data folder
};

// Writes or repairs the per-user entry, MIME package and icons (or, when a system-wide entry of
// the program exists, removes the per-user copies instead). When *.hvnt is already claimed by
// another program's type, that type is left alone: no package of ours is written and the entry
// offers the program for that type too. refresh: run the database tools when something changed.
AssociationReport register_file_association(const DesktopPlaces& places, bool refresh = true);

// The entry's text for the program at program_path handling the given MIME types.
std::string desktop_entry_text(const std::string& program_path,
                               const std::vector<std::string>& mime_types);
// The shared-mime-info package for ".hvnt": glob "*.hvnt" and the magic "HVNT" at offset 0.
std::string mime_package_text();
// A path as one argument of an entry's Exec key: in double quotes, with '"', '`', '$' and '\\'
// escaped (the desktop entry format reserves them inside quotes) and '%' doubled. Empty for a
// path that can't be written there (a line break or other control character).
std::string desktop_exec_argument(const std::string& path);
// The MIME type that another program's shared-mime-info database gives "*.hvnt" in these data
// folders (their "mime/globs2"), or "" when none but ours does.
std::string other_hvnt_type(const std::vector<std::string>& data_folders);
