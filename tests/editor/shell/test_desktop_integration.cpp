// The program as a desktop program: the .desktop entry, the MIME package and the icons written
// into a private data folder only when they differ, the system-wide and other-program cases, the
// Exec quoting, and the files checked by the desktop's own tools when they are installed.
#include "run_program.h"
#include "shell/desktop_integration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fs = std::filesystem;
using hvtest::read_whole_file;
using hvtest::shell_quote;

namespace {

// Runs `command -v` through the shell and treats exit status 0 as the tool being on PATH; the
// tool-dependent checks below use it to run only where the desktop utilities are installed.
bool have_tool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Each test gets its own scratch root, named by process id, holding a per-user data home, one
// system data folder and a folder of two shipped icons; `places` points the registration code at
// these instead of the real desktop folders.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("hv_desktop_" + std::to_string(::getpid()));
        // Clears anything left by an earlier run with the same process id, so the first
        // registration really starts from nothing and writes all four files.
        fs::remove_all(root);
        places.data_home = (root / "home").string();
        places.data_dirs = {(root / "system").string()};
        // The space in this path is what forces the Exec line to be quoted.
        places.program = "/opt/Halvorn Designer/bin/halvorn-designer";
        places.icons = (root / "shipped").string();
        for (const char* rel : {"16x16/apps/halvorn-designer.png",
                                "256x256/mimetypes/application-x-halvorn-title.png"}) {
            fs::create_directories((root / "shipped" / rel).parent_path());
            // Each icon's content is "icon " plus its relative path, so a copy in the data home
            // can be traced to its source by content alone.
            std::ofstream(root / "shipped" / rel) << "icon " << rel;
        }
    }
    void TearDown() override {
        // The error_code overload keeps teardown from throwing if the folder is already gone or
        // cannot be fully removed.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path home(const std::string& rel) const { return fs::path(places.data_home) / rel; }
    // Modification times of every file under the data home.
    std::map<std::string, fs::file_time_type> times() const {
        // Keyed by path, so comparing two snapshots catches a rewritten file (changed time) as
        // well as a file added or removed, such as a refreshed database.
        std::map<std::string, fs::file_time_type> t;
        // The iterator throws if the data home does not exist, so this is only called after a
        // registration has created it.
        for (const auto& e : fs::recursive_directory_iterator(places.data_home))
            if (e.is_regular_file()) t[e.path().string()] = e.last_write_time();
        return t;
    }

    fs::path root;
    DesktopPlaces places;
};

TEST_F(Desktop, FirstStartWritesEverythingAndASecondWritesNothing) {
    const AssociationReport first = register_file_association(places);
    EXPECT_FALSE(first.system_wide);
    // Database files made by the refresh tools are not counted here.
    EXPECT_EQ(first.written.size(), 4u); // entry, package, the two shipped icons
    const std::string entry = read_whole_file(home("applications/halvorn-designer.desktop"));
    EXPECT_NE(entry.find("Exec=\"/opt/Halvorn Designer/bin/halvorn-designer\" %F\n"),
              std::string::npos)
            << entry;
    EXPECT_NE(entry.find("MimeType=application/x-halvorn-title;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=halvorn-designer\n"), std::string::npos);
    const std::string package = read_whole_file(home("mime/packages/halvorn-designer.xml"));
    EXPECT_NE(package.find("<glob pattern=\"*.hvnt\"/>"), std::string::npos);
    EXPECT_NE(package.find("value=\"HVNT\""), std::string::npos);
    EXPECT_EQ(read_whole_file(home("icons/hicolor/16x16/apps/halvorn-designer.png")),
              "icon 16x16/apps/halvorn-designer.png");
    EXPECT_TRUE(
            fs::exists(home("icons/hicolor/256x256/mimetypes/application-x-halvorn-title.png")));
    // The entry must leave no ".tmp" sibling behind.
    EXPECT_FALSE(fs::exists(home("applications/halvorn-designer.desktop.tmp")));
    // Only when the tool is installed, so the test still passes on systems without it.
    if (have_tool("update-mime-database")) {
        // The refreshed database knows the glob and the magic.
        EXPECT_NE(read_whole_file(home("mime/globs2")).find("application/x-halvorn-title:*.hvnt"),
                  std::string::npos);
        EXPECT_NE(read_whole_file(home("mime/magic")).find("HVNT"), std::string::npos);
    }
    if (have_tool("update-desktop-database")) {
        EXPECT_NE(read_whole_file(home("applications/mimeinfo.cache"))
                          .find("application/x-halvorn-title=halvorn-designer.desktop"),
                  std::string::npos);
    }

    const auto before = times();
    const AssociationReport second = register_file_association(places);
    EXPECT_TRUE(second.written.empty());
    // Equal maps mean no file was touched, added or removed.
    EXPECT_EQ(times(), before) << "nothing written, and no database refreshed";

    // A program moved elsewhere rewrites its entry alone.
    places.program = "/usr/local/bin/halvorn-designer";
    // Only the Exec line depends on the program path, so the package and the icons stay as they
    // are and exactly one file is written.
    const AssociationReport moved = register_file_association(places, false);
    ASSERT_EQ(moved.written.size(), 1u);
    EXPECT_EQ(moved.written[0], home("applications/halvorn-designer.desktop").string());
}

TEST_F(Desktop, ASystemWideEntryRemovesThePerUserCopies) {
    // First registration creates the per-user files; the system entry added next makes them
    // redundant.
    register_file_association(places, false);
    fs::create_directories(root / "system" / "applications");
    std::ofstream(root / "system" / "applications" / "halvorn-designer.desktop")
            << "[Desktop Entry]\n";
    std::ofstream(home("applications/other.desktop")) << "[Desktop Entry]\n";
    const AssociationReport r = register_file_association(places, false);
    EXPECT_TRUE(r.system_wide);
    // The entry, the package and the two icons.
    EXPECT_EQ(r.removed.size(), 4u);
    EXPECT_TRUE(r.written.empty());
    EXPECT_FALSE(fs::exists(home("applications/halvorn-designer.desktop")));
    EXPECT_FALSE(fs::exists(home("mime/packages/halvorn-designer.xml")));
    EXPECT_FALSE(fs::exists(home("icons/hicolor/16x16/apps/halvorn-designer.png")));
    EXPECT_TRUE(fs::exists(home("applications/other.desktop"))) << "only our own files go";
    // With the copies gone a further run has nothing left to remove.
    EXPECT_TRUE(register_file_association(places, false).removed.empty());
}

TEST_F(Desktop, AnotherProgramsTypeIsLeftAloneAndWeAreOfferedForIt) {
    fs::create_directories(root / "system" / "mime");
    // globs2 lines are weight:type:pattern; the other program claims "*.HVNT" in upper case, and
    // the test expects it to count as a claim on our extension.
    std::ofstream(root / "system" / "mime" / "globs2")
            << "# comment\n50:text/plain:*.txt\n50:application/x-other-title:*.HVNT\n";
    const AssociationReport r = register_file_association(places, false);
    EXPECT_EQ(r.other_type, "application/x-other-title");
    EXPECT_FALSE(fs::exists(home("mime/packages/halvorn-designer.xml")));
    EXPECT_NE(read_whole_file(home("applications/halvorn-designer.desktop"))
                      .find("MimeType=application/x-halvorn-title;application/x-other-title;\n"),
              std::string::npos);
    // Our own type in the database is not another program's claim.
    std::ofstream(root / "system" / "mime" / "globs2") << "50:application/x-halvorn-title:*.hvnt\n";
    EXPECT_EQ(other_hvnt_type({(root / "system").string()}), "");
}

TEST_F(Desktop, ExecArgumentQuoting) {
    struct Case {
        const char* path;
        const char* quoted;
    };
    // Expected values follow the desktop entry Exec rules: the path goes in double quotes, "%" is
    // doubled, and a quote, "$", backtick or backslash gets a backslash that is itself escaped
    // once more for the string value, e.g. a quote becomes two backslashes then the quote.
    const Case cases[] = {
            {"/usr/bin/halvorn-designer", "\"/usr/bin/halvorn-designer\""},
            {"/opt/My Apps/hd", "\"/opt/My Apps/hd\""},
            {"/opt/100%/hd", "\"/opt/100%%/hd\""},
            {"/opt/a\"b/hd", "\"/opt/a\\\\\"b/hd\""},
            {"/opt/$HOME/`x`", "\"/opt/\\\\$HOME/\\\\`x\\\\`\""},
            {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
            {"/opt/line\nbreak", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(desktop_exec_argument(c.path), c.quoted) << c.path;
    // An empty Exec argument must stop the entry from being written at all.
    places.program = "/opt/line\nbreak/hd";
    register_file_association(places, false);
    EXPECT_FALSE(fs::exists(home("applications/halvorn-designer.desktop")))
            << "no entry with a broken Exec line";
}

TEST_F(Desktop, EntryPassesTheValidatorEvenForAnAwkwardPath) {
    if (!have_tool("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is not installed";
    // Combines an apostrophe, quotes, a percent sign, a dollar sign and a backslash in one path.
    places.program = "/opt/It's \"100%\" $weird\\path/halvorn-designer";
    register_file_association(places, false);
    const fs::path entry = home("applications/halvorn-designer.desktop");
    const hvtest::ProgramRun r =
            hvtest::run_program("desktop-file-validate " + shell_quote(entry.string()) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out << read_whole_file(entry);
    // Warnings are printed too, so empty output means the entry drew none.
    EXPECT_EQ(r.out, "") << r.out;
}

} // namespace
