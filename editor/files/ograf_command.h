// ograf_command.h — File > Export OGraf...: the open title written as an OGraf web graphic into
// a folder the user chooses (the exporter itself is the hvograf library).
#pragma once

#include <string>

struct EditorState;

// Writes the open title as an OGraf graphic into a folder of its own, named after the title,
// inside folder (both created when missing), finding each text layer's font file among the
// installed fonts and falling back to the canvas's default face. When that folder holds the
// graphic of another title (another file of the same name, or a title never saved), nothing is
// written unless replace: the "Replace the OGraf graphic?" dialog is requested instead, whose
// Replace calls this again with replace. Success says "Exported OGraf graphic
// <NAME>/<manifest>" on the status line; a failure reports "Could not export the OGraf graphic"
// with the exporter's text (status line and error dialog). The title itself is never changed.
// Returns whether the graphic was written.
bool export_ograf_folder(EditorState& s, const std::string& folder, bool replace = false);
