// layout_file.h — the panel layout in "layout.ini", read and written by the editor rather than
// by the toolkit, whose own file handling opens whatever is there (and waits on a FIFO, or reads
// a link to /dev/zero without end).
#pragma once

#include <string>

struct LayoutFile {
    std::string path;      // the layout file; "" for runs that keep none (hidden runs)
    bool writable = false; // it was read, or is missing: writing it back is ours to do
};

// Reads the layout file once through read_settings_file into the toolkit's settings; call after
// the toolkit's context exists and before its first frame, with io.IniFilename null. A file that
// is skipped (not a regular file, too large, unreadable) is left alone for the whole run, and
// note says why.
void load_layout_file(LayoutFile& f, std::string& note);

// Writes the toolkit's settings into the file when the toolkit asks for it (every few seconds
// after a change) or when force is set (at the end of the run). Only a regular file is written,
// through a descriptor that never waits; nothing is reported.
void save_layout_file(const LayoutFile& f, bool force);
