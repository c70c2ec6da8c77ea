// ograf_export.h — a title written as an EBU OGraf graphic (OGraf v1): a web graphic that any
// compliant renderer (a browser engine in a playout server, vision mixer or streaming tool) can
// load, fill with field data and play.
//
// The graphic goes into a folder of its own inside the chosen one, named after the title
// (graphic_folder), so titles exported into one folder never share a file. That folder holds:
//   NAME.ograf.json   the manifest: id and name from the title, one string property per live
//                     field (by field key), real-time and non-real-time support, one step, and
//                     "v_halvornSource", which tells this title's exports from another's
//   graphic.mjs       the graphic (a custom element class, the module's default export), with
//                     evaluate.mjs, text.mjs, draw.mjs and constants.mjs (the core's numbers,
//                     generated from title_core.h) beside it
//   title.mjs         the title's data: layers, animation, fonts and pictures to load
//   pictures/         every picture the layers show, as PNG
//   fonts/            the font files the text layers use, copied from where the editor found them
//   README.txt        what the files are
//
// Reads the title through the flat interface only. Pictures are written with tc_write_png, so
// the caller must have registered its codecs with the core.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "title_core.h"

struct FontList;

namespace ograf {

// Progress of an export: the fraction done (0 to 1) and what is being written.
using Progress = std::function<void(float fraction, const std::string& step)>;

struct ExportOptions {
    // The installed fonts, to find each text layer's font file by its name. Null: every text
    // layer uses default_font.
    const FontList* fonts = nullptr;
    // The file of the face the editor draws with when a layer names no font, an unknown one or
    // one that cannot be loaded. Empty: such layers are drawn with the browser's sans-serif.
    std::string default_font;
    Progress progress; // may be empty
    // The title's own file, to tell an earlier export of this title (replaced without a word)
    // from another title's of the same folder name. Empty for a title never saved: then any
    // earlier export there counts as another title's.
    std::string source;
    // Replace another title's export in the graphic's folder (the user said so); without it,
    // export_title refuses with the text of other_title_error.
    bool replace_other = false;
};

// The folder inside out_dir that a title of this name is exported into:
// out_dir/safe_file_name(name), "Untitled" for an empty name.
std::string graphic_folder(const std::string& out_dir, std::string_view title_name);

// Whether graphic_folder(out_dir, the title's name) holds the manifest of another title's
// export (see ExportOptions::source).
bool holds_other_title(const TitleDocument* doc, const std::string& out_dir,
                       const ExportOptions& options);

// "'<folder>' holds the OGraf graphic of another title": why export_title refused.
std::string other_title_error(const std::string& folder);

// How an export ended, as the core reports a failure: a TcErrorCode and its text, so that a
// caller chooses its answer by code. Success is TC_ERROR_NONE with an empty text.
struct ExportResult {
    int32_t code = TC_ERROR_NONE;
    std::string text;
    // Refused because the folder holds another title's export (code TC_ERROR_INVALID_ARGUMENT:
    // without replace_other that folder cannot be used).
    bool other_title = false;
    bool ok() const { return code == TC_ERROR_NONE; }
};

// Writes doc as an OGraf graphic into graphic_folder(out_dir, its name) (both created when
// missing; files of the same names are replaced, other files are left alone). Refuses when that
// folder holds another title's export, unless options.replace_other. Every file is written
// beside its place and moved there once all are written: on a failure nothing of this export is
// left and an earlier one is as it was. The layers are written one at a time: the export holds
// one layer and the field keys, whatever the title's size. On failure the result says what went
// wrong: "cannot write '<path>': <reason>" or "cannot read '<font>': <reason>" (TC_ERROR_IO),
// "not enough memory while exporting the OGraf graphic" (TC_ERROR_OUT_OF_MEMORY), the core's
// text and code when a picture cannot be written, other_title_error (see other_title), "no
// title to export" for a null doc (TC_ERROR_INVALID_ARGUMENT). A title without layers exports
// fine.
ExportResult export_title(const TitleDocument* doc, const std::string& out_dir,
                          const ExportOptions& options);

// The manifest's file name for a title name: safe_file_name(name) + ".ograf.json".
std::string manifest_file_name(std::string_view title_name);

} // namespace ograf
