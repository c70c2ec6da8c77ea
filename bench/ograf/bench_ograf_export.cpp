// The OGraf export's cost.
//   BM_ExportOgraf/300   writing a 300-layer title (boxes, circles, texts with every effect and
//                        a picture) as an OGraf graphic folder: data, modules, picture, font
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "codecs.h"
#include "font_list.h"
#include "ograf_export.h"
#include "title_builder.h"

namespace {

void BM_ExportOgraf(benchmark::State& state) {
    hv_register_codecs();
    auto doc = hvtest::new_title(1920, 1080);
    hvtest::add_busy_layers(doc.get(), static_cast<int>(state.range(0)), 1920, 1080);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("hv_bench_ograf_" + std::to_string(::getpid()));
    std::vector<uint8_t> pixels(512 * 256 * 4, 200);
    tc_write_png((dir.string() + ".png").c_str(), 512, 256, pixels.data());
    tc_import_image(doc.get(), (dir.string() + ".png").c_str());
    FontList fonts;
    build_font_list(fonts);
    ograf::ExportOptions options;
    options.fonts = &fonts;
    options.default_font = default_text_font_file("");
    for (auto _ : state) {
        const auto result = ograf::export_title(doc.get(), dir.string(), options);
        if (!result.ok()) state.SkipWithError(result.text.c_str());
    }
    std::filesystem::remove_all(dir);
    std::filesystem::remove(dir.string() + ".png");
}
BENCHMARK(BM_ExportOgraf)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
