// file_io.cpp — the core's file reading and writing: titles, pictures, Photoshop files, PNG.
//
// Paths reach the file system byte for byte (a Linux file name need not be UTF-8); only the
// messages that quote them are made valid UTF-8.
#include "file_io.h"

#include "file_write.h"
#include "whole_file.h"

#include <system_error>

namespace tc {
namespace {

bool fail_to_write(const std::string& path, int err, Failure& failure) {
    failure = Failure{TC_ERROR_IO, "cannot write '" + sanitize_utf8(path) +
                                           "': " + std::generic_category().message(err)};
    return false;
}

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
    // Saving writes where the path's links lead, so a link stays a link.
    const int err =
            hv::write_file_replacing(hv::final_link_target(path), bytes.data(), bytes.size(), true);
    return err == 0 || fail_to_write(path, err, failure);
}

bool write_output_file(const std::string& path, const std::vector<uint8_t>& bytes,
                       Failure& failure) {
    const int err = hv::write_file_replacing(path, bytes.data(), bytes.size(), false);
    return err == 0 || fail_to_write(path, err, failure);
}

} // namespace tc
