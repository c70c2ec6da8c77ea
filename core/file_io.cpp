// file_io.cpp — the core's file reading and writing: titles, pictures, Photoshop files, PNG.
//
// Paths reach the file system byte for byte (a Linux file name need not be UTF-8); only the
// messages that quote them are made valid UTF-8.
#include "file_io.h"

#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tc {
namespace {

std::string system_text(int err) { return std::generic_category().message(err); }

int32_t code_of(hv::FileReadStatus status) {
    switch (status) {
    case hv::FileReadStatus::ok: return TC_ERROR_NONE;
    case hv::FileReadStatus::system_error:
    case hv::FileReadStatus::not_regular: return TC_ERROR_IO;
    case hv::FileReadStatus::too_large: return TC_ERROR_TOO_LARGE;
    case hv::FileReadStatus::out_of_memory: return TC_ERROR_OUT_OF_MEMORY;
    }
    return TC_ERROR_IO;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, std::min<size_t>(n, size_t(1) << 30));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Writes and closes fd; the errno of the first failure, or 0.
int write_and_close(int fd, const std::vector<uint8_t>& bytes, bool flush) {
    int err = 0;
    if (!write_all(fd, bytes.data(), bytes.size()) || (flush && ::fsync(fd) != 0))
        err = errno ? errno : EIO;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// The file a path finally names, following symbolic links (a link's relative target counts
// from the link's folder). Saving writes there, so a link stays a link.
std::string resolve_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0) return path;
        target.resize(size_t(n));
        if (target.front() != '/') {
            const size_t slash = path.find_last_of('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = std::move(target);
    }
    return path; // a loop: the rename below fails on it with the system's text
}

// A new, empty temporary file for target, replacing any file or link of that name. An existing
// target lends it its owner (where permitted) and mode before any byte is written.
int create_temporary(const std::string& tmp, const struct stat* existing) {
    if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return -1;
    const int fd =
            ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing ? 0600 : 0666);
    if (fd < 0 || !existing) return fd;
    [[maybe_unused]] const int owned =
            ::fchown(fd, existing->st_uid, existing->st_gid); // EPERM is fine
    if (::fchmod(fd, existing->st_mode & 07777) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

bool read_file_for_core(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                        Failure& failure) {
    hv::FileReadError error;
    if (hv::read_whole_file(path, max_bytes, bytes, error)) return true;
    failure = Failure{code_of(error.status), error.message(sanitize_utf8(path))};
    return false;
}

bool write_file_replacing(const std::string& path, const std::vector<uint8_t>& bytes,
                          Failure& failure) {
    auto fail = [&](int err) {
        failure = Failure{TC_ERROR_IO,
                          "cannot write '" + sanitize_utf8(path) + "': " + system_text(err)};
        return false;
    };
    // An empty path would otherwise write ".tmp" into the working folder.
    if (path.empty()) return fail(ENOENT);

    const std::string target = resolve_links(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const std::string tmp = target + ".tmp";
    const int fd = create_temporary(tmp, exists ? &existing : nullptr);
    if (fd < 0) return fail(errno);
    // Flushed to the disk before the rename, so a crash never leaves a renamed but empty file.
    int err = write_and_close(fd, bytes, true);
    if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return fail(err);
    }
    return true;
}

bool write_file_directly(const std::string& path, const std::vector<uint8_t>& bytes,
                         Failure& failure) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int err = fd < 0 ? errno : write_and_close(fd, bytes, false);
    if (err == 0) return true;
    failure =
            Failure{TC_ERROR_IO, "cannot write '" + sanitize_utf8(path) + "': " + system_text(err)};
    return false;
}

} // namespace tc
