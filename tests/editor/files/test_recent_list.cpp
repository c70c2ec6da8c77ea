// The recent titles: eight entries newest first, one entry per path (compared exactly), tolerant
// reading, and a failed write that keeps the old list.
#include "editor_files_fixture.h"

#include "files/file_commands.h"
#include "files/recent_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using RecentList = hvtest::EditorFiles;

TEST_F(RecentList, NineOpenedTitlesLeaveTheEightNewestFirst) {
    std::vector<std::string> files;
    for (int i = 1; i <= 9; ++i) files.push_back(write_title("t" + std::to_string(i) + ".hvnt", 0));
    for (const std::string& f : files) open_title(s, f);
    const std::vector<std::string> expected(files.rbegin(), files.rbegin() + 8);
    EXPECT_EQ(recent_list(), expected);
    // The file itself: one path per line, line feeds only.
    std::ifstream in(recent_file_path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

// On Linux letter case and "\" belong to a file's name: two titles whose paths differ only there
// are two entries; the same path moves to the top.
TEST_F(RecentList, PathsAreMatchedExactly) {
    add_recent("/titles/Promo.hvnt");
    add_recent("/titles/promo.hvnt");
    add_recent("/titles\\Promo.hvnt");
    add_recent("/titles/Other.hvnt");
    add_recent("/titles/Promo.hvnt");
    EXPECT_EQ(recent_list(),
              (std::vector<std::string>{"/titles/Promo.hvnt", "/titles/Other.hvnt",
                                        "/titles\\Promo.hvnt", "/titles/promo.hvnt"}));
    remove_recent("/titles/OTHER.hvnt");
    EXPECT_EQ(recent_list().size(), 4u);
    remove_recent("/titles/promo.hvnt");
    EXPECT_EQ(recent_list(), (std::vector<std::string>{"/titles/Promo.hvnt", "/titles/Other.hvnt",
                                                       "/titles\\Promo.hvnt"}));
}

TEST_F(RecentList, ReadingDropsCarriageReturnsAndEmptyLinesAndStopsAtEight) {
    {
        std::ofstream out(recent_file_path(), std::ios::binary);
        out << "/a/1.hvnt\r\n\r\n\n/a/2.hvnt\r\n";
        for (int i = 3; i <= 10; ++i) out << "/a/" << i << ".hvnt\n";
    }
    const std::vector<std::string> list = recent_list();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0], "/a/1.hvnt");
    EXPECT_EQ(list[1], "/a/2.hvnt");
    EXPECT_EQ(list[7], "/a/8.hvnt");
    EXPECT_TRUE(read_recent_file((tmp / "none.txt").string()).empty());
}

TEST_F(RecentList, EntriesAreAbsoluteAndOneLineEach) {
    const fs::path cwd = fs::current_path();
    fs::current_path(tmp.path());
    add_recent("relative.hvnt");
    fs::current_path(cwd);
    add_recent("");
    add_recent("/a/two\nlines.hvnt");
    EXPECT_EQ(recent_list(), std::vector<std::string>{(tmp / "relative.hvnt").string()});
}

TEST_F(RecentList, AListThatCannotBeWrittenKeepsTheOldOne) {
    add_recent("/a/old.hvnt");
    fs::create_directories(recent_file_path() + ".tmp/blocker");
    add_recent("/a/new.hvnt");
    EXPECT_EQ(recent_list(), std::vector<std::string>{"/a/old.hvnt"});
    EXPECT_FALSE(write_recent_file(recent_file_path(), {"/x.hvnt"}));
    fs::remove_all(recent_file_path() + ".tmp");
    EXPECT_TRUE(write_recent_file(recent_file_path(), {"/x.hvnt"}));
    EXPECT_FALSE(fs::exists(recent_file_path() + ".tmp"))
            << "the temporary file was moved over the list";
}

} // namespace
