// File > Export OGraf... over a real editor state: the graphic's own folder, and the question
// before another title's graphic is replaced (drawn by a headless toolkit).
#include "editor_files_fixture.h"
#include "headless_imgui.h"

#include "files/file_commands.h"
#include "files/ograf_command.h"
#include "files/modal_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class OgrafCommand : public hvtest::EditorFiles {
protected:
    void frame() {
        ui.raw_frame([&] { draw_modal_dialogs(s); });
    }
    // The open title becomes "Promo" from the file at path (never written: only its name counts).
    void title_from(const std::string& path) {
        tc_set_title_name(s.document, "Promo");
        s.path = path;
    }
    std::string data_module() { return read(tmp / "out" / "Promo" / "title.mjs"); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    HeadlessImGui ui;
};

TEST_F(OgrafCommand, AnotherTitlesGraphicIsReplacedOnlyWhenTheUserSaysSo) {
    const std::string out = (tmp / "out").string();
    title_from((tmp / "a" / "Promo.hvnt").string());
    ASSERT_TRUE(export_ograf_folder(s, out));
    EXPECT_EQ(s.status_text, "Exported OGraf graphic Promo/Promo.ograf.json");
    const std::string first = data_module();
    ASSERT_FALSE(first.empty());
    make_dirty(); // the same title again: replaced without a question
    ASSERT_TRUE(export_ograf_folder(s, out));
    EXPECT_FALSE(s.dialogs.replace_export);
    const std::string second = data_module();
    EXPECT_NE(second, first);

    // Another file's title of the same name asks; Cancel (Enter's default) writes nothing.
    title_from((tmp / "b" / "Promo.hvnt").string());
    make_dirty();
    EXPECT_FALSE(export_ograf_folder(s, out));
    EXPECT_TRUE(s.dialogs.replace_export);
    frame();
    ui.key(ImGuiKey_Enter, true);
    frame();
    ui.key(ImGuiKey_Enter, false);
    frame();
    EXPECT_EQ(data_module(), second);
    EXPECT_FALSE(s.dialogs.error);

    EXPECT_FALSE(export_ograf_folder(s, out));
    s.dialogs.test_press = "Replace";
    frame();
    frame();
    EXPECT_NE(data_module(), second);
    EXPECT_EQ(s.status_text, "Exported OGraf graphic Promo/Promo.ograf.json");
}

} // namespace
