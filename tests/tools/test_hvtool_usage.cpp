// hvtool's usage text against the list of commands in README's hvtool section, so that a command
// added to one is added to the other.
#include "run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The lines of text that start with prefix, without the prefix's leading spaces.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.find_first_not_of(' ')));
    return out;
}

// The lines of README's hvtool section that name a command ("hvtool NAME ARGS   what it does").
std::vector<std::string> readme_commands() {
    const std::string readme =
            hvtest::read_whole_file(fs::path(HV_TEST_FIXTURES) / ".." / ".." / "README.md");
    const size_t section = readme.find("\n## hvtool\n");
    const size_t block = readme.find("```\n", section);
    const size_t end = readme.find("```", block + 4);
    if (section == std::string::npos || block == std::string::npos || end == std::string::npos)
        return {};
    return lines_starting(readme.substr(block + 4, end - block - 4), "hvtool ");
}

TEST(HvtoolUsage, ListsEveryCommandThatReadmeLists) {
    ASSERT_TRUE(fs::exists(fs::path(HV_BIN_DIR) / "hvtool")) << "build hvtool first";
    const hvtest::ProgramRun r =
            hvtest::run_program(hvtest::command_line(HV_BIN_DIR "/hvtool", {}) + " 2>&1");
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> usage = lines_starting(r.out, "  hvtool ");
    const std::vector<std::string> readme = readme_commands();
    ASSERT_GE(usage.size(), 8u) << r.out;
    ASSERT_FALSE(readme.empty()) << "README.md has no hvtool section with a list of commands";

    // Each usage line is one README line, alone or followed by spaces and what the command does.
    for (const std::string& u : usage) {
        int found = 0;
        for (const std::string& line : readme)
            found += line == u || (line.rfind(u + " ", 0) == 0 &&
                                   line.find_first_not_of(' ', u.size()) > u.size() + 1);
        EXPECT_EQ(found, 1) << "README's hvtool list lacks (or repeats) \"" << u << "\"";
    }
    EXPECT_EQ(readme.size(), usage.size()) << "README lists a command hvtool does not have";
}

} // namespace
