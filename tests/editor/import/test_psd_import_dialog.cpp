// The Photoshop import dialog driven frame by frame in a headless toolkit: loading a file (at
// once and on the worker thread), the rows' tick boxes, the footer's buttons through the keys and
// their actions, the preview's placement, the failure paths, and the command line's import of
// every layer.
#include "codecs.h"
#include "files/file_commands.h"
#include "headless_imgui.h"
#include "import/psd_import_dialog.h"
#include "psd_file_bytes.h"
#include "shell/apply_options.h"
#include "shell/connect_shell.h"
#include "state/editor_state.h"
#include "shell/run_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using psdtest::Bytes;
using psdtest::Layer;

namespace {

// Joined at compile time from the string macro HV_TESTDATA_DIR; the checks on real Photoshop files
// look here and are skipped when a file is absent.
const std::string kPsdDir = HV_TESTDATA_DIR "/psd/";

// True when the named file exists under kPsdDir, so a test can skip its real-file checks instead
// of failing.
bool have_testdata(const std::string& name) { return fs::exists(kPsdDir + name); }

// A file of the given canvas whose layers are given bottom first; no merged image unless asked.
Bytes psd_bytes(uint32_t w, uint32_t h, const std::vector<Layer>& layers, bool composite = true) {
    psdtest::File f;
    f.width = w, f.height = h;
    f.layerInfo = psdtest::layer_info(layers);
    // Emptying imageData drops the merged picture; the flattened-import failure tests build their
    // files this way.
    if (!composite) f.imageData = Bytes{};
    return psdtest::build(f);
}

Layer hidden(Layer l) {
    // The flags value set here is what these tests treat as hidden: the layer built through it
    // loads unticked and is drawn dim.
    l.flags = 0x02;
    return l;
}

// Top first, as the dialog lists them:
//   0 Top · 1 [Group] Show · 2 Hidden (hidden) · 3 Name · 4 [Group] Inner · 5 Deep · 6 Background
std::vector<Layer> tree_layers() {
    using namespace psdtest;
    // Bottom first, a group's end marker comes before its contents and its opening record after
    // them, so the two group_end entries close Inner and Show. Reversed, this gives the seven rows
    // above; the markers themselves are not rows. Index 6 here is Hidden.
    return {solid_layer("Background", 0, 0, 40, 30, 10, 20, 30),
            group_end(),
            group_end(),
            solid_layer("Deep", 4, 4, 6, 6, 200, 0, 0),
            group_open("Inner"),
            solid_layer("Name", 2, 2, 10, 4, 0, 200, 0),
            hidden(solid_layer("Hidden", 1, 1, 3, 3, 0, 0, 200)),
            group_open("Show"),
            solid_layer("Top", 5, 5, 8, 8, 255, 255, 255)};
}

// Each test gets a fresh EditorState and a folder named after the process id, so separate runs of
// the binary do not share files.
class PsdDialog : public ::testing::Test {
protected:
    void SetUp() override {
        hv_register_codecs();
        dir = fs::temp_directory_path() / ("hv_psd_dialog_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // HALVORN_DESIGNER_DIR is pointed at the per-process folder before start_up runs, and
        // TearDown removes that folder with everything in it.
        setenv("HALVORN_DESIGNER_DIR", dir.c_str(), 1);
        // Unattended, open_psd_dialog reads the file at once. The tests that set this back to
        // false get the read on the worker thread and the interactive error dialog.
        state.unattended = true;
        start_up(state);
        connect_shell(state); // the command line opens a Photoshop file through the file commands
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(dir, ec);
    }
    // Overwrites any file of the same name, since several tests write tree.psd again, and returns
    // the full path for open_psd_dialog.
    std::string write(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir / name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p.string();
    }
    // The dialog object lives in the state. Fields set on it, such as animate_in_order, are still
    // there on the next open_psd_dialog.
    PsdImportDialog& d() { return psd_dialog(state); }
    void draw() {
        ui.raw_frame([&] { draw_psd_import_dialog(state); });
    }
    // IsPopupOpen needs a frame in progress, so the dialog is drawn and queried inside the same
    // raw frame.
    bool dialog_open() {
        bool open = false;
        ui.raw_frame([&] {
            draw_psd_import_dialog(state);
            open = ImGui::IsPopupOpen("Import Photoshop File");
        });
        return open;
    }
    // Key down over one frame and up over the next, so the toolkit sees a full press.
    void press(ImGuiKey key) {
        ui.key(key, true);
        draw();
        ui.key(key, false);
        draw();
    }
    int32_t layers() { return layer_count(state); }
    // Index 0 is the bottom layer. A failing tc_get_object is reported but still returns the
    // zeroed record.
    ObjectRecord layer(int32_t index) {
        ObjectRecord r{};
        EXPECT_EQ(tc_get_object(state.document, index, &r), 0);
        return r;
    }
    // ticked runs parallel to layers, so the names come out in list order, top first.
    std::vector<std::string> ticked_names() {
        std::vector<std::string> names;
        for (size_t i = 0; i < d().layers.size(); ++i)
            if (d().ticked[i]) names.push_back(d().layers[i].name);
        return names;
    }

    HeadlessImGui ui{ImVec2(1280, 800)};
    fs::path dir;
    EditorState state;
};

// Vertices of the layer pane drawn in the disabled-text colour (dim rows).
int dim_vertices() {
    // Reads the draw lists of the last frame drawn, so the caller must draw after changing the
    // file. Only active windows whose name contains "##psdlayers" are counted.
    const ImU32 dim = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    int n = 0;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->Active || std::string(w->Name).find("##psdlayers") == std::string::npos) continue;
        for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == dim;
    }
    return n;
}

TEST_F(PsdDialog, LoadingListsTheTreeTicksWhatShowsAndDimsHiddenLayers) {
    const std::string path = write("tree.psd", psd_bytes(40, 30, tree_layers()));
    open_psd_dialog(state, path);
    ASSERT_NE(d().handle, nullptr);
    ASSERT_EQ(d().layers.size(), 7u);
    const char* names[] = {"Top", "Show", "Hidden", "Name", "Inner", "Deep", "Background"};
    const int32_t depths[] = {0, 0, 1, 1, 1, 2, 0};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_STREQ(d().layers[i].name, names[i]);
        EXPECT_EQ(d().layers[i].depth, depths[i]) << names[i];
    }
    EXPECT_EQ(ticked_names(),
              (std::vector<std::string>{"Top", "Show", "Name", "Inner", "Deep", "Background"}));
    // -1 means that no row is previewed straight after loading.
    EXPECT_EQ(d().preview_index, -1);
    EXPECT_TRUE(dialog_open());
    EXPECT_GT(dim_vertices(), 0) << "the hidden row is drawn in the disabled colour";

    // The same tree with every layer showing draws no dim row.
    std::vector<Layer> shown = tree_layers();
    // Clearing the flags of the Hidden layer leaves every row showing, so all seven load ticked.
    shown[6].flags = 0;
    open_psd_dialog(state, write("shown.psd", psd_bytes(40, 30, shown)));
    EXPECT_EQ(ticked_names().size(), 7u);
    // dim_vertices sees only drawn frames; without this draw it would count the previous file's
    // rows.
    draw();
    EXPECT_EQ(dim_vertices(), 0);

    // A real file with a hidden layer.
    if (!have_testdata("hidden-layer.psd"))
        GTEST_SKIP() << "../shared/testdata absent: hidden-layer.psd not checked";
    open_psd_dialog(state, kPsdDir + "hidden-layer.psd");
    ASSERT_NE(d().handle, nullptr);
    int hidden_rows = 0;
    for (size_t i = 0; i < d().layers.size(); ++i) {
        // Any row that does not show in the file must load unticked.
        if (d().layers[i].effectiveVisible) continue;
        ++hidden_rows;
        EXPECT_EQ(d().ticked[i], 0) << d().layers[i].name;
    }
    EXPECT_GT(hidden_rows, 0);
}

TEST_F(PsdDialog, GroupsTickAndUntickTheirContents) {
    open_psd_dialog(state, write("tree.psd", psd_bytes(40, 30, tree_layers())));
    ASSERT_EQ(d().layers.size(), 7u);
    // Clicking the tick box of "Show" in the real dialog: rows sit one frame height plus the
    // item spacing apart under the line of buttons, indented by depth x 16 + 1. The popup is
    // centred once it has its size.
    for (int i = 0; i < 3; ++i) draw();
    const ImGuiWindow* pane = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string(w->Name).find("##psdlayers") != std::string::npos) pane = w;
    ASSERT_NE(pane, nullptr);
    const ImGuiStyle& st = ImGui::GetStyle();
    const float row = ImGui::GetFrameHeight() + st.ItemSpacing.y;
    // Show is list row 1, and the line of buttons takes one row above it, so its box is 2 rows
    // down. At depth 0 the indent is 0 × 16 + 1, and half a frame height reaches the box's centre.
    const ImVec2 show_box(pane->Pos.x + st.WindowPadding.x + 1 + ImGui::GetFrameHeight() / 2,
                          pane->Pos.y + st.WindowPadding.y + 2 * row + ImGui::GetFrameHeight() / 2);
    ui.mouse_move(show_box);
    draw();
    ui.mouse_button(0, true);
    draw();
    ui.mouse_button(0, false);
    draw();
    // Unticking Show clears everything inside it, Hidden included, down to Background, the next
    // row at depth 0.
    EXPECT_EQ(ticked_names(), (std::vector<std::string>{"Top", "Background"}));

    struct Case {
        int32_t row;
        bool tick;
        std::vector<std::string> after;
    };
    const Case cases[] = {
            {1,
             true,
             {"Top", "Show", "Hidden", "Name", "Inner", "Deep",
              "Background"}}, // all inside, hidden too
            {4,
             false,
             {"Top", "Show", "Hidden", "Name", "Background"}}, // down to the next row at its depth
            {3, false, {"Top", "Show", "Hidden", "Background"}}, // a layer alone
            {4, true, {"Top", "Show", "Hidden", "Inner", "Deep", "Background"}},
            {7,
             false,
             {"Top", "Show", "Hidden", "Inner", "Deep", "Background"}}, // out of range: nothing
    };
    // Each case starts from the ticks the previous case left.
    for (const Case& c : cases) {
        set_row_ticked(d(), c.row, c.tick);
        EXPECT_EQ(ticked_names(), c.after) << "row " << c.row;
    }
}

TEST_F(PsdDialog, OnlyGroupsTickedLeavesNothingToImport) {
    open_psd_dialog(state, write("tree.psd", psd_bytes(40, 30, tree_layers())));
    std::fill(d().ticked.begin(), d().ticked.end(), uint8_t(0));
    // Rows 1 and 4 are the groups. ticked_layer_count counts only non-group rows, so the result is
    // 0.
    d().ticked[1] = d().ticked[4] = 1; // the two groups alone
    EXPECT_EQ(ticked_layer_count(d()), 0);
    EXPECT_TRUE(dialog_open());
    // Enter reaches the default button, which is disabled: the dialog stays open, nothing is
    // imported and the file stays loaded.
    press(ImGuiKey_Enter); // the default button "Import" is disabled
    EXPECT_TRUE(dialog_open());
    EXPECT_EQ(layers(), 0);
    EXPECT_NE(d().handle, nullptr);

    // Escape cancels, which closes the popup and frees the loaded file.
    press(ImGuiKey_Escape); // Cancel
    EXPECT_FALSE(dialog_open());
    EXPECT_EQ(d().handle, nullptr);
    EXPECT_EQ(layers(), 0);
}

TEST_F(PsdDialog, ThreePicturesAnimatedInOrderAreSelectedWithStaggeredDelays) {
    using psdtest::solid_layer;
    const std::string path =
            write("three.psd", psd_bytes(64, 36,
                                         {solid_layer("Low", 0, 0, 4, 4, 1, 2, 3),
                                          solid_layer("Mid", 10, 0, 4, 4, 1, 2, 3),
                                          solid_layer("High", 20, 0, 4, 4, 1, 2, 3)}));
    open_psd_dialog(state, path);
    // The title has no layers yet, so the title-size option starts on.
    EXPECT_TRUE(d().set_title_size) << "an empty title takes the file's size by default";
    EXPECT_TRUE(dialog_open());
    press(ImGuiKey_Enter); // "Import 3 layers"
    EXPECT_FALSE(dialog_open());
    ASSERT_EQ(layers(), 3);
    const char* names[] = {"Low", "Mid", "High"};
    // Bottom to top, the delays step by 0.08 s: Low at index 0 gets 0, Mid 0.08, High 0.16.
    const float delays[] = {0.0f, 0.08f, 0.16f};
    for (int32_t i = 0; i < 3; ++i) {
        const ObjectRecord r = layer(i);
        EXPECT_STREQ(r.name, names[i]);
        EXPECT_FLOAT_EQ(r.in.delay, delays[i]) << names[i];
        EXPECT_TRUE(is_selected(state, r.id)) << names[i];
    }
    EXPECT_EQ(state.selection.size(), 3u);
    EXPECT_EQ(state.status_text, "Imported 3 layers from three.psd");
    EXPECT_FALSE(state.status_is_error);
    EXPECT_EQ(d().handle, nullptr) << "the file is freed once imported";
    // One undo step takes the whole import back, delays included.
    undo(state);
    EXPECT_EQ(layers(), 0);

    // Without the option the delays stay as the core makes them.
    d().animate_in_order = false;
    open_psd_dialog(state, path);
    import_ticked_layers(state);
    ASSERT_EQ(layers(), 3);
    // Without staggering, the top layer (index 2) and the bottom layer (index 0) get the same
    // delay.
    EXPECT_FLOAT_EQ(layer(2).in.delay, layer(0).in.delay);
}

TEST_F(PsdDialog, TitleSizeOptionFollowsWhetherTheTitleHasLayers) {
    const std::string path = write(
            "small.psd", psd_bytes(640, 360, {psdtest::solid_layer("Box", 0, 0, 64, 36, 9, 9, 9)}));
    open_psd_dialog(state, path);
    EXPECT_TRUE(d().set_title_size);
    // Of the two size bits, only SET_SIZE is set, not FIT, so the title takes the file's 640 ×
    // 360.
    EXPECT_EQ(psd_import_flags(d()) & (PSD_IMPORT_SET_SIZE | PSD_IMPORT_FIT), PSD_IMPORT_SET_SIZE);
    import_ticked_layers(state);
    TitleInfo info{};
    ASSERT_TRUE(title_info(state, info));
    EXPECT_EQ(info.width, 640u);
    EXPECT_EQ(info.height, 360u);

    tc_set_title_size(state.document, 1920, 1080);
    open_psd_dialog(state, path); // the title has a layer now
    // With a layer in the title, the option starts off and FIT replaces SET_SIZE.
    EXPECT_FALSE(d().set_title_size);
    EXPECT_EQ(psd_import_flags(d()), PSD_IMPORT_FIT | PSD_IMPORT_TEXT);
    import_ticked_layers(state);
    ASSERT_EQ(layers(), 2);
    // Index 1 is the layer just imported, above the earlier Box.
    const ObjectRecord fitted = layer(1);
    EXPECT_FLOAT_EQ(fitted.w, 192.0f) << "640 x 360 scaled by 3 into 1920 x 1080";
}

TEST_F(PsdDialog, FailingFlattenedImportLeavesTheTitleUnchanged) {
    const std::string path =
            write("nomerge.psd",
                  psd_bytes(300, 200, {psdtest::solid_layer("A", 0, 0, 4, 4, 1, 1, 1)}, false));
    open_psd_dialog(state, path);
    ASSERT_NE(d().handle, nullptr);
    EXPECT_EQ(d().info.hasComposite, 0);
    ASSERT_TRUE(d().set_title_size); // the import would change the title's size first
    // Switched to interactive before the import; the test then expects the error dialog to be
    // raised.
    state.unattended = false;
    import_flattened_image(state);
    TitleInfo info{};
    ASSERT_TRUE(title_info(state, info));
    // 1920 × 1080 with no objects: the failed import left the title as start_up made it, although
    // the size would have been set first.
    EXPECT_EQ(info.width, 1920u);
    EXPECT_EQ(info.height, 1080u);
    EXPECT_EQ(info.objectCount, 0u);
    EXPECT_EQ(state.status_text, "Photoshop import failed");
    EXPECT_TRUE(state.status_is_error);
    EXPECT_TRUE(state.dialogs.error);
    EXPECT_EQ(state.dialogs.error_details,
              "this PSD has no merged image (save with 'Maximize compatibility' in Photoshop)");
    EXPECT_EQ(d().handle, nullptr);
}

TEST_F(PsdDialog, FlattenedImportAddsTheMergedPicture) {
    open_psd_dialog(state, write("merged.psd", psd_bytes(40, 30, tree_layers())));
    import_flattened_image(state);
    ASSERT_EQ(layers(), 1);
    EXPECT_STREQ(layer(0).name, "PSD Flattened");
    EXPECT_EQ(state.status_text, "Imported flattened image");
}

TEST_F(PsdDialog, UnreadableFileNeverOpensTheDialog) {
    // The file starts like a Photoshop file but ends after six bytes.
    const std::string path = write("broken.psd", Bytes{'8', 'B', 'P', 'S', 0, 9});
    state.unattended = false; // interactive: read on the worker thread
    open_psd_dialog(state, path);
    // The worker's read is finished directly here instead of by polling frames.
    finish_psd_load(state, true);
    EXPECT_FALSE(psd_dialog_loading(state));
    EXPECT_EQ(d().handle, nullptr);
    EXPECT_FALSE(dialog_open());
    EXPECT_EQ(state.status_text, "Could not read the Photoshop file");
    EXPECT_TRUE(state.dialogs.error);
    EXPECT_EQ(state.dialogs.error_message, "Could not read the Photoshop file");
    // rfind with position 0 is a starts-with check. Together with the length check below, it
    // requires a reason after the file name.
    EXPECT_EQ(state.dialogs.error_details.rfind("broken.psd: ", 0), 0u)
            << state.dialogs.error_details;
    EXPECT_GT(state.dialogs.error_details.size(), std::string("broken.psd: ").size());
}

TEST_F(PsdDialog, WorkerReadOpensTheDialogOnceDoneAndCanBeAbandoned) {
    const std::string path = write("tree.psd", psd_bytes(40, 30, tree_layers()));
    state.unattended = false;
    open_psd_dialog(state, path);
    // Up to 600 frames 5 ms apart, about three seconds, for the worker to finish.
    for (int i = 0; i < 600 && psd_dialog_loading(state); ++i) {
        draw();
        usleep(5000);
    }
    ASSERT_FALSE(psd_dialog_loading(state));
    EXPECT_EQ(d().layers.size(), 7u);
    EXPECT_TRUE(dialog_open());
    press(ImGuiKey_Escape);

    // A read cancelled from its progress line leaves nothing behind when it ends.
    open_psd_dialog(state, path);
    // Marked abandoned before the read is finished, so its result is dropped and no dialog opens.
    d().load->abandoned = true;
    finish_psd_load(state, true);
    EXPECT_EQ(d().handle, nullptr);
    EXPECT_FALSE(dialog_open());
}

TEST_F(PsdDialog, PreviewFitsWithAMarginAndAtMostFourTimes) {
    struct Case {
        float area_w, area_h;
        int32_t pic_w, pic_h;
        float w, h;
    };
    // Area 500 × 300 less an 8 px margin on each side leaves 484 × 284. 4000 × 500 scales by
    // 484/4000 to 484 × 60.5. 10 × 10 could reach 28.4× but stops at 4× (40). For 300 × 600 the
    // height's 284/600 is the smaller scale, giving 142 × 284. A zero width gives 0 × 0.
    const Case cases[] = {
            {500, 300, 4000, 500, 484, 60.5f}, // wide layer: fits the width less 2 x 8
            {500, 300, 10, 10, 40, 40},        // small layer: at most 4 x
            {500, 300, 300, 600, 142, 284},    // tall layer: fits the height
            {500, 300, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const PreviewPlacement p = place_preview(100, 50, c.area_w, c.area_h, c.pic_w, c.pic_h);
        EXPECT_FLOAT_EQ(p.w, c.w) << c.pic_w << " x " << c.pic_h;
        EXPECT_FLOAT_EQ(p.h, c.h) << c.pic_w << " x " << c.pic_h;
        // A 0 × 0 placement has no centre worth checking.
        if (c.w > 0) {
            EXPECT_FLOAT_EQ(p.x + p.w / 2, 100 + c.area_w / 2);
            EXPECT_FLOAT_EQ(p.y + p.h / 2, 50 + c.area_h / 2);
            EXPECT_GE(p.x, 100 + 8 - 1e-3f);
            EXPECT_GE(p.y, 50 + 8 - 1e-3f);
        }
    }
}

TEST_F(PsdDialog, HeaderTextsAndFlags) {
    EXPECT_EQ(layer_count_text(1), "1 layer");
    EXPECT_EQ(layer_count_text(0), "0 layers");
    // Negative counts print as zero.
    EXPECT_EQ(layer_count_text(-4), "0 layers");
    EXPECT_STREQ(colour_mode_name(3), "RGB");
    EXPECT_STREQ(colour_mode_name(6), "");
    // A mode number outside the names the dialog knows gives "?".
    EXPECT_STREQ(colour_mode_name(42), "?");
    PsdImportDialog& o = d();
    o.set_title_size = false, o.scale_to_fit = false, o.text_as_text = false;
    o.include_hidden = true, o.prefix_group = true;
    // With the three default-on options cleared, only the two options set here are left in the
    // flags.
    EXPECT_EQ(psd_import_flags(o), PSD_IMPORT_HIDDEN | PSD_IMPORT_GROUP_PREFIX);
}

TEST_F(PsdDialog, EveryLayerWithoutTheDialog) {
    const std::string path = write("tree.psd", psd_bytes(40, 30, tree_layers()));
    // Groups add nothing and the hidden layer is skipped.
    EXPECT_EQ(import_psd_all_layers(state, path, PSD_IMPORT_TEXT | PSD_IMPORT_SET_SIZE), 4);
    TitleInfo info{};
    ASSERT_TRUE(title_info(state, info));
    EXPECT_EQ(info.width, 40u);
    EXPECT_EQ(layers(), 4);
    // Index 3 is the top of the title, so the file's top layer ends up last.
    EXPECT_STREQ(layer(3).name, "Top");

    EXPECT_EQ(import_psd_all_layers(state, (dir / "missing.psd").string(), 0), -1);
    EXPECT_EQ(state.status_text.rfind("Could not read PSD: ", 0), 0u) << state.status_text;
    EXPECT_TRUE(state.status_is_error);
    // A file that cannot be read adds no layer, so the count stays at 4.
    EXPECT_EQ(layers(), 4);

    // An empty layer list without a merged picture, so the flattened import has nothing to take.
    const std::string nomerge = write("nomerge.psd", psd_bytes(8, 8, {}, false));
    EXPECT_EQ(import_psd_all_layers(state, nomerge, PSD_IMPORT_FLATTENED), -1);
    EXPECT_EQ(
            state.status_text,
            "PSD import failed: this PSD has no merged image (save with 'Maximize compatibility' in Photoshop)");
}

TEST_F(PsdDialog, CommandLineImportsLowerCaseFilesAndOpensTheRestInTheDialog) {
    RunOptions o;
    o.import_psd = true;
    o.files = {write("tree.psd", psd_bytes(40, 30, tree_layers())),
               write("Upper.PSD", psd_bytes(40, 30, tree_layers()))};
    apply_run_options(state, o);
    // Only tree.psd was imported directly, giving the same four layers as the import without the
    // dialog.
    EXPECT_EQ(layers(), 4) << "tree.psd imported without the dialog";
    EXPECT_EQ(d().path, o.files[1]) << "Upper.PSD goes to open_path and its dialog";
    EXPECT_NE(d().handle, nullptr);
    // Upper.PSD was loaded and is waiting to be opened in the dialog.
    EXPECT_TRUE(d().open_request);
}

} // namespace
