// The Debian package: scripts/package builds it from a Release build of its own (in "package"
// under the build folder, reused by later runs), then the package is checked with Debian's tools
// and unpacked into a scratch root, from where its programs must run as the build folder's do.
// Skipped where dpkg-deb or cpack is missing; each checking tool skips its check when missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;
using hvtest::run_program;
using hvtest::shell_quote;

namespace {

const fs::path kBuild = HV_PACKAGE_BUILD_DIR;
const std::string kVersion = HV_PROJECT_VERSION;

bool have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The first word after prefix on every line of text that starts with it.
std::vector<std::string> words_after(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        const std::string rest = line.substr(prefix.size());
        out.push_back(rest.substr(0, rest.find(' ')));
    }
    return out;
}

class DebPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!have("dpkg-deb") || !have("cpack")) return;
        std::string cmd =
                shell_quote(std::string(HV_SOURCE_DIR) + "/scripts/package") +
                " --no-setup --build-dir " + shell_quote(kBuild.string()) +
                " -DHV_TESTS=OFF -DHV_BENCH=OFF -DHV_DEPS_DIR=" + shell_quote(HV_DEPS_DIR);
        for (const char* lang : {"C", "CXX"})
            if (*HV_COMPILER_LAUNCHER)
                cmd += std::string(" -DCMAKE_") + lang +
                       "_COMPILER_LAUNCHER=" + shell_quote(HV_COMPILER_LAUNCHER);
        built_ = new hvtest::ProgramRun(run_program(cmd + " 2>&1"));
        const std::string arch = trimmed(run_program("dpkg --print-architecture").out);
        deb_ = kBuild / ("halvorn-designer_" + kVersion + "_" + arch + ".deb");
        std::error_code ec;
        fs::remove_all(root(), ec);
        fs::create_directories(root());
        run_program("dpkg-deb -x " + shell_quote(deb_.string()) + " " +
                    shell_quote(root().string()));
    }
    static void TearDownTestSuite() { delete built_; }
    void SetUp() override {
        if (!built_) GTEST_SKIP() << "no dpkg-deb or cpack";
        ASSERT_EQ(built_->status, 0) << built_->out;
        ASSERT_TRUE(fs::is_regular_file(deb_)) << deb_ << "\n" << built_->out;
    }
    static fs::path root() { return kBuild / "unpacked"; }
    static std::string deb() { return shell_quote(deb_.string()); }
    // A program of the unpacked package, or of the package's build folder.
    static std::string unpacked(const char* name) {
        return (root() / "usr" / "bin" / name).string();
    }
    static std::string built(const char* name) { return (kBuild / "bin" / name).string(); }

    static hvtest::ProgramRun* built_;
    static fs::path deb_;
};
hvtest::ProgramRun* DebPackage::built_ = nullptr;
fs::path DebPackage::deb_;

TEST_F(DebPackage, ControlNamesVersionDependenciesAndNoMaintainerScripts) {
    const std::string info = run_program("dpkg-deb --info " + deb()).out;
    EXPECT_NE(info.find("Package: halvorn-designer\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Version: " + kVersion + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Section: graphics\n"), std::string::npos) << info;
    // Depends comes from dpkg-shlibdeps, so it names the libraries the programs link.
    for (const char* dep : {"libc6", "libpng16-16", "libjpeg62-turbo", "libx11-6", "libopengl0"})
        EXPECT_NE(info.find(dep), std::string::npos) << dep << "\n" << info;
    const size_t recommends = info.find("Recommends:");
    ASSERT_NE(recommends, std::string::npos) << info;
    const std::string line = info.substr(recommends, info.find('\n', recommends) - recommends);
    for (const char* rec : {"fonts-inter", "fonts-jetbrains-mono", "fonts-liberation2", "zenity"})
        EXPECT_NE(line.find(rec), std::string::npos) << rec;
    // The triggers of shared-mime-info, desktop-file-utils and hicolor-icon-theme do the work.
    for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_EQ(info.find(script), std::string::npos) << script;
}

TEST_F(DebPackage, ContentsHoldProgramsAssetsDesktopFilesManPagesAndDocs) {
    const std::string contents = run_program("dpkg-deb --contents " + deb()).out;
    for (const char* path : {
                 "./usr/bin/halvorn-designer",
                 "./usr/bin/hvtool",
                 "./usr/share/halvorn-designer/brand/splash.png",
                 "./usr/share/halvorn-designer/brand/splash@2x.png",
                 "./usr/share/halvorn-designer/brand/logo-dark.png",
                 "./usr/share/halvorn-designer/brand/icons/hicolor -> ../../../icons/hicolor",
                 "./usr/share/halvorn-designer/fonts/Inter-Regular.otf -> "
                 "../../fonts/opentype/inter/Inter-Regular.otf",
                 "./usr/share/applications/halvorn-designer.desktop",
                 "./usr/share/mime/packages/halvorn-designer.xml",
                 "./usr/share/icons/hicolor/48x48/apps/halvorn-designer.png",
                 "./usr/share/icons/hicolor/48x48/mimetypes/application-x-halvorn-title.png",
                 "./usr/share/metainfo/com.tavrel.HalvornDesigner.metainfo.xml",
                 "./usr/share/man/man1/halvorn-designer.1.gz",
                 "./usr/share/man/man1/hvtool.1.gz",
                 "./usr/share/doc/halvorn-designer/copyright",
                 "./usr/share/doc/halvorn-designer/changelog.gz",
         })
        EXPECT_NE(contents.find(std::string(path) + "\n"), std::string::npos) << path;
    const std::string copyright =
            hvtest::read_whole_file(root() / "usr/share/doc/halvorn-designer/copyright");
    EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/"
                              "copyright-format/1.0/\n",
                              0),
              0u);
    EXPECT_NE(copyright.find("License: Expat\n The MIT License"), std::string::npos)
            << "the Dear ImGui licence from licenses/";
}

TEST_F(DebPackage, LintianFindsNoErrors) {
    if (!have("lintian")) GTEST_SKIP() << "no lintian";
    const hvtest::ProgramRun r = run_program("lintian --no-tag-display-limit " + deb() + " 2>&1");
    EXPECT_EQ(r.out.find("\nE: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.rfind("E: ", 0), 0u) << r.out;
}

TEST_F(DebPackage, AppStreamAndDesktopEntryValidate) {
    const fs::path metainfo = root() / "usr/share/metainfo/com.tavrel.HalvornDesigner.metainfo.xml";
    EXPECT_NE(hvtest::read_whole_file(metainfo).find("<release version=\"" + kVersion + "\""),
              std::string::npos);
    if (have("appstreamcli")) {
        const hvtest::ProgramRun r = run_program("appstreamcli validate --no-net " +
                                                 shell_quote(metainfo.string()) + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
    }
    if (have("desktop-file-validate")) {
        const hvtest::ProgramRun r = run_program(
                "desktop-file-validate " +
                shell_quote((root() / "usr/share/applications/halvorn-designer.desktop").string()) +
                " 2>&1");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, "");
    }
}

// Both pages render, and each lists every option of the editor's --help and every command of
// hvtool's usage, so that the pages follow the programs.
TEST_F(DebPackage, ManPagesRenderEveryOptionAndCommand) {
    if (!have("man")) GTEST_SKIP() << "no man";
    auto page = [](const char* name) {
        return run_program("LC_ALL=C MANWIDTH=200 man -l " +
                           shell_quote((root() / "usr/share/man/man1" / name).string()) + " 2>&1");
    };
    const hvtest::ProgramRun designer = page("halvorn-designer.1.gz");
    ASSERT_EQ(designer.status, 0) << designer.out;
    const std::string help = run_program(shell_quote(unpacked("halvorn-designer")) + " --help").out;
    const std::vector<std::string> options = words_after(help, "  --");
    EXPECT_GE(options.size(), 20u) << help;
    for (const std::string& o : options)
        EXPECT_NE(designer.out.find("       --" + o), std::string::npos) << o;

    const hvtest::ProgramRun tool = page("hvtool.1.gz");
    ASSERT_EQ(tool.status, 0) << tool.out;
    const std::string usage = run_program(shell_quote(unpacked("hvtool")) + " 2>&1").out;
    const std::vector<std::string> commands = words_after(usage, "  hvtool ");
    EXPECT_GE(commands.size(), 8u) << usage;
    for (const std::string& c : commands)
        EXPECT_NE(tool.out.find("       " + c + " "), std::string::npos) << c;
}

// Unpacked under any root, the programs find their assets in ../share/halvorn-designer and
// give what the build folder's programs give.
TEST_F(DebPackage, UnpackedProgramsRunAsFromTheBuildFolder) {
    EXPECT_EQ(run_program(shell_quote(unpacked("halvorn-designer")) + " --version").out,
              "Halvorn Title Designer " + kVersion + "\n");
    const fs::path out = kBuild / "unpacked-runs";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    // The unpacked and the built editor run with the same arguments and an output file each
    // ("NAME-unpacked.png", "NAME-built.png"); the picture of the unpacked one is returned.
    auto both = [&](const std::string& before, const std::string& args, const std::string& name) {
        for (const auto& [program, which] : {std::pair(unpacked("halvorn-designer"), "-unpacked"),
                                             std::pair(built("halvorn-designer"), "-built")}) {
            const hvtest::ProgramRun r =
                    run_program(before + shell_quote(program) + " " + args + " " +
                                shell_quote((out / (name + which + ".png")).string()) + " 2>&1");
            EXPECT_EQ(r.status, 0) << program << "\n" << r.out;
        }
        const std::string picture = hvtest::read_whole_file(out / (name + "-unpacked.png"));
        EXPECT_EQ(picture, hvtest::read_whole_file(out / (name + "-built.png"))) << name;
        return picture;
    };
    // The splash needs the brand pictures: it fails when the assets are not found.
    EXPECT_GT(both("", "--splash-shot", "splash").size(), 1000u);

    if (!have("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
    const std::string picture =
            both("env HALVORN_DESIGNER_DIR=" + shell_quote((out / "settings").string()) +
                         " XDG_DATA_HOME=" + shell_quote((out / "data").string()) +
                         " timeout 120 " + hvtest::xvfb_run(out),
                 "--demo --export-png", "demo");
    EXPECT_GT(picture.size(), 1000u);
}

// What installing does to the desktop, shown on the unpacked root: with its data folder among
// XDG_DATA_DIRS and the databases refreshed (the triggers' work on an installed system), ".hvnt"
// has the package's type, the editor is the default application for it, and the editor's
// per-user registration steps back. (Installing for real changes the machine for every other
// test running beside this one, so it is a manual step: see the README.)
TEST_F(DebPackage, TheDesktopOpensTitlesWithTheEditor) {
    if (!have("update-mime-database") || !have("update-desktop-database") || !have("xdg-mime"))
        GTEST_SKIP() << "no shared-mime-info, desktop-file-utils or xdg-utils";
    const fs::path share = root() / "usr" / "share";
    const fs::path home = kBuild / "unpacked-home";
    std::error_code ec;
    fs::remove_all(home, ec);
    ASSERT_EQ(run_program("update-mime-database " + shell_quote((share / "mime").string())).status,
              0);
    ASSERT_EQ(
            run_program("update-desktop-database " + shell_quote((share / "applications").string()))
                    .status,
            0);
    EXPECT_NE(hvtest::read_whole_file(share / "mime" / "globs2")
                      .find("application/x-halvorn-title:*.hvnt"),
              std::string::npos);
    const std::string env =
            "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION HOME=" + shell_quote(home.string()) +
            " XDG_DATA_HOME=" + shell_quote((home / "data").string()) +
            " XDG_CONFIG_HOME=" + shell_quote((home / "config").string()) +
            " XDG_DATA_DIRS=" + shell_quote(share.string() + ":/usr/share");
    const hvtest::ProgramRun query =
            run_program(env + " xdg-mime query default application/x-halvorn-title 2>&1");
    EXPECT_EQ(query.out, "halvorn-designer.desktop\n");
    if (have("gio")) {
        fs::create_directories(home);
        std::ofstream(home / "some.hvnt") << "HVNT";
        const hvtest::ProgramRun type =
                run_program(env + " XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype " +
                            shell_quote((home / "some.hvnt").string()) + " 2>&1");
        EXPECT_EQ(type.out, "application/x-halvorn-title\n");
    }

    // The editor started from the unpacked root sees its system-wide entry and removes the
    // per-user copy an earlier start from a build folder left.
    if (!have("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
    const fs::path user_entry = home / "data" / "applications" / "halvorn-designer.desktop";
    fs::create_directories(user_entry.parent_path());
    std::ofstream(user_entry) << "[Desktop Entry]\n";
    const hvtest::ProgramRun start =
            run_program(env + " HALVORN_DESIGNER_DIR=" + shell_quote((home / "settings").string()) +
                        " " + hvtest::xvfb_run(home) + "timeout -s TERM 8 " +
                        shell_quote(unpacked("halvorn-designer")) + " 2>&1");
    EXPECT_EQ(start.status, 124) << start.out; // still running when stopped
    EXPECT_FALSE(fs::exists(user_entry));
}

TEST_F(DebPackage, UnpackedHvtoolMakesAndReadsATitle) {
    const fs::path title = kBuild / "unpacked-title.hvnt";
    const std::string hvtool = shell_quote(unpacked("hvtool"));
    const hvtest::ProgramRun made = run_program(
            hvtool + " import-image - " +
            shell_quote((root() / "usr/share/halvorn-designer/brand/logo-dark.png").string()) +
            " " + shell_quote(title.string()) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    const hvtest::ProgramRun read = run_program(hvtool + " title " + shell_quote(title.string()));
    EXPECT_EQ(read.status, 0);
    EXPECT_NE(read.out.find("\"objects\""), std::string::npos) << read.out;
}

} // namespace
