// Reading whole files: regular files only, a size limit checked before reading, clear texts.
#include "whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test gets a scratch directory named by process id, created before the test and removed with
// all its contents after it.
struct WholeFile : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("hv-whole-file-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path p = dir / name;
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

TEST_F(WholeFile, ReadsRegularFilesWithinTheLimit) {
    std::vector<uint8_t> bytes;
    hv::FileReadError error;
    // A limit equal to the file size is accepted: 5 bytes against a limit of 5, and an empty file
    // against a limit of 0.
    ASSERT_TRUE(hv::read_whole_file(write("a", "hello"), 5, bytes, error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hello");
    ASSERT_TRUE(hv::read_whole_file(write("empty", ""), 0, bytes, error));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(WholeFile, RefusesWhatItMustNotRead) {
    const std::string fifo = (dir / "fifo").string();
    // The FIFO has no writer, so it must be refused by its type; a plain open would block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        uint64_t limit;
        hv::FileReadStatus status;
        std::string message;
    };
    // 3000 bytes against a limit of 2999 is too large; the message shows both figures as 1 MB.
    const std::string big = write("big", std::string(3000, 'x'));
    const Case cases[] = {
            {(dir / "missing").string(), 100, hv::FileReadStatus::system_error,
             "cannot read 'P': No such file or directory"},
            {dir.string(), 100, hv::FileReadStatus::system_error,
             "cannot read 'P': Is a directory"},
            {"/dev/zero", 1u << 30, hv::FileReadStatus::not_regular, "'P' is not a regular file"},
            {fifo, 100, hv::FileReadStatus::not_regular,
             "'P' is not a regular file"}, // no writer: must not wait
            {big, 2999, hv::FileReadStatus::too_large,
             "'P' is too large to read (1 MB; at most 1 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The output starts non-empty so that the last check shows a failed read empties it.
        std::vector<uint8_t> bytes = {1};
        hv::FileReadError error;
        EXPECT_FALSE(hv::read_whole_file(c.path, c.limit, bytes, error));
        EXPECT_EQ(error.status, c.status);
        EXPECT_EQ(error.message("P"), c.message);
        EXPECT_TRUE(bytes.empty());
    }
    // The message is built from the status and size alone: 5 << 20 bytes reads as 5 MB.
    hv::FileReadError oom;
    oom.status = hv::FileReadStatus::out_of_memory;
    oom.size = 5u << 20;
    EXPECT_EQ(oom.message("P"), "not enough memory to read 'P' (5 MB needed)");
}

} // namespace
