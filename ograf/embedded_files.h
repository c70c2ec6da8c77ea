// embedded_files.h — files built into the program (the graphic's JavaScript modules), generated
// at build time by cmake/embed_files.cmake.
#pragma once

#include <cstddef>

namespace ograf {

struct EmbeddedFile {
    const char* name; // file name, without folders
    const unsigned char* data;
    size_t size;
};

extern const EmbeddedFile kEmbeddedFiles[];
extern const size_t kEmbeddedFileCount;

} // namespace ograf
