// Autosave and recovery with real editor processes under a virtual display: an editor that is
// killed leaves its autosave, and the next editor offers it and brings the same layers back;
// editors that are still running never have their autosaves offered.
#include "run_program.h"
#include "test_folder.h"

#include "codecs.h"
#include "shell/demo_title.h"
#include "title_core.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kDesigner = HV_BIN_DIR "/halvorn-designer";
const std::string kSuppressions = HV_TEST_FIXTURES "/../lsan.supp";

// The layer names of a title file, bottom first; empty when it cannot be opened.
std::vector<std::string> layer_names(const fs::path& file) {
    std::vector<std::string> names;
    TitleDocument* doc = tc_open_title(file.c_str());
    if (!doc) return names;
    TitleInfo info{};
    tc_title_info(doc, &info);
    for (uint32_t i = 0; i < info.objectCount; ++i) {
        ObjectRecord r;
        if (tc_get_object(doc, static_cast<int32_t>(i), &r) == 0) names.emplace_back(r.name);
    }
    tc_free_title(doc);
    return names;
}

class RecoveryCli : public ::testing::Test {
protected:
    void SetUp() override {
        HV_SKIP_WITHOUT_XVFB();
        hv_register_codecs();
        settings = tmp / "settings";
        fs::create_directories(settings);
    }
    void TearDown() override {
        for (pid_t p : editors) ::kill(p, SIGKILL);
        for (pid_t p : wrappers) ::waitpid(p, nullptr, 0);
    }

    // Starts an interactive editor (as a user would, with the demonstration title, which is
    // unsaved) under its own virtual display, autosaving every second; returns the editor's
    // process id once its autosave exists, 0 when none appeared in time.
    pid_t start_interactive_editor() {
        const std::set<std::string> before = autosaves();
        const pid_t wrapper = ::fork();
        if (wrapper == 0) {
            ::setenv("HALVORN_DESIGNER_DIR", settings.c_str(), 1);
            ::setenv("HALVORN_TEST_AUTOSAVE_SECONDS", "1", 1);
            const char* lsan = std::getenv("LSAN_OPTIONS");
            const std::string base =
                    lsan && *lsan ? std::string(lsan) : "suppressions=" + kSuppressions;
            ::setenv("LSAN_OPTIONS", (base + ":exitcode=0").c_str(), 1);
            ::execlp("xvfb-run", "xvfb-run", "-a", kDesigner.c_str(), "--demo",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        wrappers.push_back(wrapper);
        for (int i = 0; i < 1800; ++i) { // at most three minutes (a sanitizer build starts slowly)
            for (const std::string& name : autosaves()) {
                if (before.count(name)) continue;
                const pid_t editor =
                        static_cast<pid_t>(std::stol(name.substr(std::string("autosave-").size())));
                editors.push_back(editor);
                return editor;
            }
            if (::waitpid(wrapper, nullptr, WNOHANG) == wrapper) break; // the editor ended early
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }
    // The autosave file names in the recovery folder.
    std::set<std::string> autosaves() {
        std::set<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(settings / "recovery", ec), end; !ec && it != end;
             it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("autosave-", 0) == 0 && it->path().extension() == ".hvnt")
                names.insert(name);
        }
        return names;
    }
    // A screenshot run in test-session mode (it scans for recovery as a user's run does) that
    // presses Recover if the dialog is offered and saves what it has at the end.
    hvtest::ProgramRun recovering_run(const fs::path& saved) {
        const std::string args = "--shot " + hvtest::shell_quote((tmp / "shot.png").string()) +
                                 " --test-session --test-press Recover --save " +
                                 hvtest::shell_quote(saved.string());
        return hvtest::run_program(hvtest::designer_command(args, settings, kSuppressions),
                                   tmp / "stderr.txt");
    }

    hvtest::TestFolder tmp{"hv_e2e_recovery"};
    fs::path settings;
    std::vector<pid_t> wrappers; // xvfb-run processes, reaped at the end
    std::vector<pid_t> editors;
};

TEST_F(RecoveryCli, AKilledEditorsTitleIsOfferedAndRecovered) {
    const pid_t editor = start_interactive_editor();
    ASSERT_GT(editor, 0) << "no autosave appeared";
    const fs::path autosave =
            settings / "recovery" / ("autosave-" + std::to_string(editor) + ".hvnt");
    const std::vector<std::string> written = layer_names(autosave);
    EXPECT_EQ(written.size(), 7u) << "the demonstration title";
    ::kill(editor, SIGKILL);
    for (pid_t w : wrappers) ::waitpid(w, nullptr, 0);
    wrappers.clear();
    ASSERT_TRUE(fs::exists(autosave)) << "a crash leaves the autosave behind";

    const fs::path saved = tmp / "recovered.hvnt";
    const hvtest::ProgramRun run = recovering_run(saved);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(layer_names(saved), written) << run.err;
    EXPECT_FALSE(fs::exists(autosave)) << "a recovered copy is deleted";
    EXPECT_TRUE(autosaves().empty()) << "the recovering run ended normally";
}

TEST_F(RecoveryCli, RunningEditorsDoNotOfferEachOthersAutosaves) {
    const pid_t first = start_interactive_editor();
    ASSERT_GT(first, 0);
    const pid_t second = start_interactive_editor();
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(autosaves().size(), 2u) << "each writes its own";

    const fs::path saved = tmp / "third.hvnt";
    const hvtest::ProgramRun run = recovering_run(saved);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(layer_names(saved).empty()) << "a third editor recovered a running editor's title";
    EXPECT_EQ(autosaves().size(), 2u);
}

// The demonstration title with 1,500 "W" in its Title field (autofit shrinks them below half a
// pixel) left by a crash: it is recovered, drawn, and saved, its copy deleted only after that;
// and the same title opens and exports as a still.
TEST_F(RecoveryCli, ATitleShrunkBelowAPixelIsRecoveredDrawnAndExported) {
    TitleDocument* doc = tc_new_title(1920, 1080);
    ASSERT_EQ(add_demo_title(doc), 7);
    ObjectRecord r;
    ASSERT_EQ(tc_get_object(doc, 4, &r), 0);
    ASSERT_STREQ(r.name, "Title");
    std::memset(r.text, 0, sizeof r.text);
    std::memset(r.text, 'W', 1500);
    ASSERT_EQ(tc_set_object(doc, 4, &r), 0);
    const fs::path own = tmp / "Wide.hvnt";
    ASSERT_EQ(tc_save_title(doc, own.c_str()), 0);
    tc_free_title(doc);
    fs::create_directories(settings / "recovery");
    const fs::path copy = settings / "recovery" / "autosave-999999.hvnt";
    fs::copy_file(own, copy);
    std::ofstream(settings / "recovery" / "autosave-999999.txt") << own.string();

    const fs::path saved = tmp / "recovered.hvnt";
    const hvtest::ProgramRun run = recovering_run(saved);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(layer_names(saved).size(), 7u) << run.err;
    EXPECT_FALSE(fs::exists(copy));

    const fs::path still = tmp / "wide.png";
    const hvtest::ProgramRun exported = hvtest::run_program(
            hvtest::designer_command(hvtest::shell_quote(own.string()) + " --export-png " +
                                             hvtest::shell_quote(still.string()),
                                     settings, kSuppressions),
            tmp / "stderr.txt");
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_GT(fs::file_size(still), 0u);
}

// A save that fails says why on standard error in screenshot runs, and leaves the old file.
TEST_F(RecoveryCli, AFailedSaveSaysWhy) {
    const fs::path target = tmp / "Old.hvnt";
    {
        TitleDocument* doc = tc_new_title(1920, 1080);
        ASSERT_EQ(tc_save_title(doc, target.c_str()), 0);
        tc_free_title(doc);
    }
    fs::create_directories(tmp / "Old.hvnt.tmp" / "blocker");
    const std::string before = hvtest::read_whole_file(target);
    const std::string args = "--demo --shot " + hvtest::shell_quote((tmp / "shot.png").string()) +
                             " --save " + hvtest::shell_quote(target.string());
    const hvtest::ProgramRun run = hvtest::run_program(
            hvtest::designer_command(args, settings, kSuppressions), tmp / "stderr.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("Could not save the title: cannot write '" + target.string() + "': "),
              std::string::npos)
            << run.err;
    EXPECT_NE(run.err.find("could not save " + target.string()), std::string::npos) << run.err;
    EXPECT_EQ(hvtest::read_whole_file(target), before);
}

} // namespace
