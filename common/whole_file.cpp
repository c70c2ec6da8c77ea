// whole_file.cpp — reading a whole regular file (see whole_file.h).
#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hv {
namespace {

// Closes the descriptor on every way out.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool fail(FileReadError& error, FileReadStatus status, int err = 0, uint64_t size = 0) {
    error.status = status;
    error.system_errno = err;
    error.size = size;
    return false;
}

// Reads until the end of the file, growing bytes as needed but never past max_bytes.
bool read_to_end(int fd, uint64_t max_bytes, std::vector<uint8_t>& bytes, FileReadError& error) {
    size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            // One byte beyond the limit is room enough to learn that the file passes it.
            const uint64_t want =
                    std::min<uint64_t>(std::max<uint64_t>(have * 2, 65536), max_bytes + 1);
            if (want <= have) return fail(error, FileReadStatus::too_large, 0, have);
            bytes.resize(size_t(want));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(error, FileReadStatus::system_error, errno);
        if (n == 0) break;
        have += size_t(n);
        if (have > max_bytes) return fail(error, FileReadStatus::too_large, 0, have);
    }
    bytes.resize(have);
    return true;
}

} // namespace

uint64_t megabytes_for_message(uint64_t bytes) {
    const uint64_t mb = (bytes + (1u << 20) - 1) >> 20;
    return mb;
}

std::string FileReadError::message(const std::string& shown_path) const {
    const std::string quoted = "'" + shown_path + "'";
    switch (status) {
    case FileReadStatus::ok: return std::string();
    case FileReadStatus::system_error:
        return "cannot read " + quoted + ": " + std::generic_category().message(system_errno);
    case FileReadStatus::not_regular: return quoted + " is not a regular file";
    case FileReadStatus::too_large:
        return quoted + " is too large to read (" + std::to_string(megabytes_for_message(size)) +
               " MB; at most " + std::to_string(megabytes_for_message(limit)) + " MB)";
    case FileReadStatus::out_of_memory:
        return "not enough memory to read " + quoted + " (" +
               std::to_string(megabytes_for_message(size)) + " MB needed)";
    }
    return std::string();
}

bool read_whole_file(const std::string& path, uint64_t max_bytes, std::vector<uint8_t>& bytes,
                     FileReadError& error) {
    bytes.clear();
    error = FileReadError{};
    error.limit = max_bytes;
    // Non-blocking, so that opening a FIFO never waits for a writer; it is refused below.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) return fail(error, FileReadStatus::system_error, errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return fail(error, FileReadStatus::system_error, errno);
    if (S_ISDIR(st.st_mode)) return fail(error, FileReadStatus::system_error, EISDIR);
    if (!S_ISREG(st.st_mode)) return fail(error, FileReadStatus::not_regular);
    const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (size > max_bytes) return fail(error, FileReadStatus::too_large, 0, size);
    try {
        // The size is only a hint: the file is read to its real end (one byte of room beyond
        // it, so a file of the expected size ends without growing the buffer).
        bytes.resize(size_t(std::min<uint64_t>(size, max_bytes) + 1));
        if (read_to_end(file.fd, max_bytes, bytes, error)) return true;
    } catch (const std::bad_alloc&) {
        fail(error, FileReadStatus::out_of_memory, 0, size);
    }
    bytes = std::vector<uint8_t>();
    return false;
}

} // namespace hv
