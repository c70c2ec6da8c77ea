// The build lays out the licence of every library the programs link, and of the fonts, in
// licenses/ beside them, as the About box says.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

TEST(Licenses, BesideTheProgramsForEveryLibraryAndFont) {
    const fs::path folder = fs::path(HV_BIN_DIR) / "licenses";
    for (const char* name :
         {"dear-imgui", "glfw", "stb", "libpng", "libjpeg-turbo", "zlib", "opengl-libglvnd",
          "fontconfig", "freetype", "harfbuzz", "fribidi", "libunibreak", "font-inter",
          "font-jetbrains-mono", "font-dejavu", "font-liberation"}) {
        const fs::path file = folder / (std::string(name) + ".txt");
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_GT(fs::exists(file) ? fs::file_size(file) : 0, 200u) << file;
    }
}
