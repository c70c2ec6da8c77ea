// Cost of the panels on a big title.
//   BM_LayersAndInspector/300   CPU time of one frame of the Layers and Inspector windows alone
//                               (300 layers, one selected), in a headless toolkit
//   BM_LiveFieldsAfterRename/300  rebuilding the live-field list of a 300-layer title after one
//                               of its text layers was renamed
// The whole frame with these panels is BM_BuildFrame/300 of bench_frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "../../tests/support/headless_imgui.h"
#include "../../tests/support/title_builder.h"
#include "panels/inspector.h"
#include "panels/layers_panel.h"
#include "panels/live_fields.h"
#include "shell/panel_table.h"
#include "state/editor_state.h"

namespace {

void make_state(EditorState& state, int layers) {
    setenv("HALVORN_DESIGNER_DIR",
           (std::filesystem::temp_directory_path() / "hv_bench_panels").c_str(), 1);
    state.unattended = true;
    replace_document(state, tc_new_title(1920, 1080), std::string());
    hvtest::add_busy_layers(state.document, layers, 1920.0f, 1080.0f);
}

void BM_LayersAndInspector(benchmark::State& bench) {
    HeadlessImGui ui(ImVec2(1600, 900));
    EditorState state;
    make_state(state, static_cast<int>(bench.range(0)));
    select_layer_at(state, 150);
    auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(330, 560));
        draw_panel(state, *find_panel("Layers"));
        ImGui::SetNextWindowPos(ImVec2(1200, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 860));
        draw_panel(state, *find_panel("Inspector"));
    };
    for (int i = 0; i < 5; ++i) ui.raw_frame(body);
    for (auto _ : bench) ui.raw_frame(body);
    bench.counters["layers"] = static_cast<double>(layer_count(state));
}
BENCHMARK(BM_LayersAndInspector)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_LiveFieldsAfterRename(benchmark::State& bench) {
    EditorState state;
    make_state(state, static_cast<int>(bench.range(0)));
    ObjectRecord r;
    tc_get_object(state.document, 2, &r); // a text layer
    int n = 0;
    for (auto _ : bench) {
        std::snprintf(r.name, sizeof r.name, "Renamed %d", ++n);
        tc_set_object(state.document, 2, &r);
        benchmark::DoNotOptimize(live_fields(state).size());
    }
    bench.counters["fields"] = static_cast<double>(live_fields(state).size());
}
BENCHMARK(BM_LiveFieldsAfterRename)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
