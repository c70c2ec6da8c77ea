// file_write.h — writing a file beside its target and moving it over the target: titles, PNG
// files, the OGraf graphic's files, the recent list, autosave notes and the desktop files.
//
// The bytes go to "<target>.tmp", which is created exclusively after any file or link of that
// name is removed, so nothing is ever written through a link planted there; the rename then
// replaces whatever stands at the target, a link included, never what a link points to. Callers
// that mean to write through a link (saving a title opened through one) pass the file the link
// names (final_link_target). Every failure is the errno of the call that failed (a full disk is
// ENOSPC from the write, close or fsync that met it), and leaves the target as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hv {

// The file a path finally names, following symbolic links at its end (a link's relative target
// counts from the link's folder); the path itself when it is no link.
std::string final_link_target(std::string path);

// One file being written as "<target>.tmp" until commit moves it over the target. Destroying it
// before commit removes the temporary file.
class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { discard(); }

    // Creates the temporary file. An existing regular target lends it its mode and, where
    // permitted, its owner. 0 or the errno.
    int open(const std::string& target);
    // Appends bytes; 0 or the errno (the first failure sticks).
    int write(const void* data, size_t size);
    // Moves the write position as lseek does (containers that fill in sizes at the end); the new
    // position, or -errno (a failure sticks like a write's).
    int64_t seek(int64_t offset, int whence);
    // Closes the temporary file, flushed to the disk first when flush. 0 or the errno of the
    // first failure since open.
    int finish(bool flush);
    // Moves the finished temporary file over the target. 0 or the errno.
    int commit();
    // Closes and removes the temporary file unless it was committed.
    void discard();

    const std::string& target() const { return target_; }

private:
    std::string target_, temporary_;
    int fd_ = -1;
    int error_ = 0;
    bool pending_ = false; // the temporary file exists and is not yet moved
};

// The whole write: open, write, finish, commit. 0 or the errno; the target is left as it was on
// failure and the temporary file removed.
int write_file_replacing(const std::string& target, const void* data, size_t size, bool flush);

} // namespace hv
