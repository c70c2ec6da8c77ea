// Where the editor keeps its settings: the override, the user's configuration folder, and that
// the folder is made when asked for.
#include "files/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SettingsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("hv_settings_" + std::to_string(::getpid()));
        fs::remove_all(root);
        for (const char* name : {"HALVORN_DESIGNER_DIR", "XDG_CONFIG_HOME", "HOME"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(SettingsFolder, ChosenInOrderAndCreated) {
    using Value = std::optional<std::string>; // nullopt: the variable is unset
    const std::string r = root.string();
    struct Case {
        Value designer_dir, xdg, home;
        std::string expected;
    };
    const Case cases[] = {
            {r + "/override/deep", r + "/xdg", r + "/home",
             r + "/override/deep"},                                     // the override wins
            {"", r + "/xdg", r + "/home", r + "/xdg/Halvorn Designer"}, // empty: ignored
            {std::nullopt, "relative/xdg", r + "/home",
             r + "/home/.config/Halvorn Designer"}, // must be absolute
            {std::nullopt, std::nullopt, r + "/home", r + "/home/.config/Halvorn Designer"},
    };
    auto set = [](const char* name, const Value& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        set("HALVORN_DESIGNER_DIR", c.designer_dir);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        const std::string folder = settings_folder();
        EXPECT_EQ(folder, c.expected);
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(layout_file_path(), (fs::path(c.expected) / "layout.ini").string());
    }
}

// A layout file of an older version in the working folder is copied once; later runs keep
// the settings folder's own.
TEST_F(SettingsFolder, AnOldLayoutFileIsCarriedOverOnce) {
    setenv("HALVORN_DESIGNER_DIR", (root / "settings").c_str(), 1);
    fs::create_directories(root / "work");
    std::ofstream(root / "work" / "halvorn_designer.ini") << "old";
    const fs::path cwd = fs::current_path();
    fs::current_path(root / "work");
    auto text_of = [](const std::string& path) {
        std::ifstream in(path);
        std::string text;
        std::getline(in, text);
        return text;
    };
    const std::string first = prepare_layout_file();
    const std::string copied = text_of(first);
    std::ofstream(first) << "arranged";
    const std::string second = prepare_layout_file();
    fs::current_path(cwd);
    EXPECT_EQ(first, (root / "settings" / "layout.ini").string());
    EXPECT_EQ(copied, "old");
    EXPECT_EQ(second, first);
    EXPECT_EQ(text_of(second), "arranged");
}

TEST_F(SettingsFolder, AssetsLieBesideTheProgram) {
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(assets_folder(), (exe.parent_path() / "assets").string());
}

// A build folder keeps its assets beside the program; an installed package (under any root)
// keeps them in share/halvorn-designer beside its bin folder.
TEST_F(SettingsFolder, AssetsOfAnInstalledProgramAreInItsShareFolder) {
    const fs::path program = root / "usr" / "bin" / "halvorn-designer";
    const fs::path beside = root / "usr" / "bin" / "assets";
    const fs::path installed = root / "usr" / "share" / "halvorn-designer";
    EXPECT_EQ(assets_folder_of(program.string()), beside.string()) << "neither exists";
    fs::create_directories(installed);
    EXPECT_EQ(assets_folder_of(program.string()), installed.string());
    fs::create_directories(beside);
    EXPECT_EQ(assets_folder_of(program.string()), beside.string()) << "beside comes first";
}

// The About box names where the licences are: beside a built program, in the package's
// copyright file when installed.
TEST_F(SettingsFolder, TheLicencesNoteFollowsWhereTheAssetsAre) {
    EXPECT_EQ(licences_note_of("/work/build/bin/assets"),
              "Third-party licences are in the licenses folder next to the program.");
    EXPECT_EQ(licences_note_of("/opt/x/usr/share/halvorn-designer"),
              "Third-party licences are listed in "
              "/opt/x/usr/share/doc/halvorn-designer/copyright.");
}

} // namespace
