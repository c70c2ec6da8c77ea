// file_write.cpp — writing beside the target and moving over it (see file_write.h).
#include "file_write.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hv {
namespace {

// A new, empty file at path, replacing any file or link of that name. existing lends it its
// owner (where permitted) and mode before any byte is written.
int create_exclusively(const std::string& path, const struct stat* existing) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          existing ? 0600 : 0666);
    if (fd < 0 || !existing) return fd;
    [[maybe_unused]] const int owned =
            ::fchown(fd, existing->st_uid, existing->st_gid); // EPERM is fine
    if (::fchmod(fd, existing->st_mode & 07777) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = err;
        return -1;
    }
    return fd;
}

} // namespace

std::string final_link_target(std::string path) {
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
    return path; // a loop: the rename fails on it with the system's text
}

int ReplacingFile::open(const std::string& target) {
    discard();
    // An empty target would otherwise write ".tmp" into the working folder.
    if (target.empty()) return error_ = ENOENT;
    target_ = target;
    temporary_ = target + ".tmp";
    struct stat existing {};
    const bool regular = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    fd_ = create_exclusively(temporary_, regular ? &existing : nullptr);
    if (fd_ < 0) return error_ = errno;
    pending_ = true;
    error_ = 0;
    return 0;
}

int ReplacingFile::write(const void* data, size_t size) {
    if (error_ != 0) return error_;
    if (fd_ < 0) return error_ = EBADF;
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        errno = 0;
        const ssize_t w = ::write(fd_, p, std::min<size_t>(size, size_t(1) << 30));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return error_ = errno ? errno : EIO;
        p += w;
        size -= size_t(w);
    }
    return 0;
}

int64_t ReplacingFile::seek(int64_t offset, int whence) {
    if (error_ != 0) return -error_;
    if (fd_ < 0) return -(error_ = EBADF);
    const off_t at = ::lseek(fd_, off_t(offset), whence);
    if (at < 0) return -(error_ = errno);
    return int64_t(at);
}

int ReplacingFile::finish(bool flush) {
    if (fd_ < 0) return error_ != 0 ? error_ : EBADF;
    // Flushed before the rename, so a crash never leaves a renamed but empty file.
    if (error_ == 0 && flush && ::fsync(fd_) != 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_;
}

int ReplacingFile::commit() {
    if (fd_ >= 0) finish(false);
    if (error_ != 0) return error_;
    if (!pending_) return error_ = ENOENT;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return error_ = errno;
    pending_ = false;
    return 0;
}

void ReplacingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pending_) ::unlink(temporary_.c_str());
    pending_ = false;
}

int write_file_replacing(const std::string& target, const void* data, size_t size, bool flush) {
    ReplacingFile file;
    int err = file.open(target);
    if (err == 0) err = file.write(data, size);
    if (err == 0) err = file.finish(flush);
    if (err == 0) err = file.commit();
    return err;
}

} // namespace hv
