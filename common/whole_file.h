// whole_file.h — reading a whole file into memory: titles, pictures and Photoshop files.
//
// Only regular files are read. A folder fails with the system's own text; a device, FIFO or
// socket fails at once with "is not a regular file" (it is opened without waiting for a writer
// and never read). The size is checked against the caller's limit before anything is
// allocated, and again while reading, so a file that grows meanwhile cannot pass it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hv {

enum class FileReadStatus {
    ok,
    system_error,  // the file cannot be opened or read (errno in system_errno)
    not_regular,   // a device, FIFO, socket ...
    too_large,     // more bytes than the caller allows
    out_of_memory, // the buffer could not be allocated
};

struct FileReadError {
    FileReadStatus status = FileReadStatus::ok;
    int system_errno = 0;
    uint64_t size = 0;  // the file's size, for too_large and out_of_memory
    uint64_t limit = 0; // the caller's limit, for too_large

    // The whole message, quoting shown_path (which the caller has made valid UTF-8):
    //   "cannot read '<path>': <system text>"
    //   "'<path>' is not a regular file"
    //   "'<path>' is too large to read (<N> MB; at most <M> MB)"
    //   "not enough memory to read '<path>' (<N> MB needed)"
    std::string message(const std::string& shown_path) const;
};

// Reads the whole regular file at path (bytes as the file system takes them) when it holds at
// most max_bytes. On failure returns false with `error` set and `bytes` empty.
bool read_whole_file(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                     FileReadError& error);

// Megabytes for messages: at least 1 for anything above 0 bytes.
uint64_t megabytes_for_message(uint64_t bytes);

} // namespace hv
