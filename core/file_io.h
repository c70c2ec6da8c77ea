// file_io.h — the core's file reading and writing (titles, pictures, Photoshop files, PNG).
#pragma once

#include "document.h"

#include <string>
#include <vector>

namespace tc {

// read_file_for_core is declared in document.h (every reader of the core uses it).

// Writes bytes to "<target>.tmp" beside the target and moves that over the target, where the
// target is the file that path names after following symbolic links (so a link stays a link).
// The temporary file is flushed to the disk before the move, and an existing target's mode (and,
// where permitted, its owner) carry over. On failure returns false with
// "cannot write '<path>': <reason>" (TC_ERROR_IO); an earlier file is left intact and the
// temporary file removed.
bool write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes,
                          Failure& failure);

// Writes an output file (an export) the same way, without the flush, replacing a link at path
// instead of writing through it: an export never writes outside the folder it was given.
bool write_output_file(const std::string& path, const std::vector<uint8_t>& bytes,
                       Failure& failure);

} // namespace tc
