// editor_files_fixture.h — an interactive editor (not unattended) whose settings folder, library
// folder and PATH lie in a private temporary folder, for tests of the file commands, the recent
// list, the library and autosave. PATH holds no dialog program, so paths are asked with the path
// prompt unless a test puts one there.
#pragma once

#include "codecs.h"
#include "scoped_env.h"
#include "shell/connect_shell.h"
#include "state/editor_state.h"
#include "title_core.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace hvtest {

class EditorFiles : public ::testing::Test {
protected:
    EditorFiles()
            : tmp("hv_files_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        hv_register_codecs();
        std::filesystem::create_directories(tmp / "bin");
        env.set("HALVORN_DESIGNER_DIR", (tmp / "settings").string());
        env.set("HALVORN_DATA_DIR", (tmp / "data").string());
        env.set("HALVORN_TEST_AUTOSAVE_SECONDS", std::nullopt);
        env.set("PATH", (tmp / "bin").string());
    }
    void SetUp() override {
        start_up(s);
        connect_shell(s); // the file commands open the Photoshop dialog
    }

    // Adds a box: the title has unsaved changes.
    void make_dirty() { add_layer(s, TC_KIND_RECT); }

    // A title file with `boxes` boxes at tmp/name; returns its path.
    std::string write_title(const std::string& name, int boxes) {
        TitleDocument* doc = tc_new_title(1920, 1080);
        for (int i = 0; i < boxes; ++i) tc_add_object(doc, TC_KIND_RECT);
        const std::string path = (tmp / name).string();
        EXPECT_EQ(tc_save_title(doc, path.c_str()), 0) << tc_last_error();
        tc_free_title(doc);
        return path;
    }

    std::string title_name() {
        TitleInfo info{};
        tc_title_info(s.document, &info);
        return info.name;
    }

    // Destroyed in reverse order: the editor first, then the environment, then the folder.
    TempFolder tmp;
    ScopedEnv env;
    EditorState s;
};

} // namespace hvtest
