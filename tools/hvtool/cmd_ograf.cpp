// cmd_ograf.cpp — `hvtool export-ograf TITLE.hvnt OUTDIR`: the title as an OGraf web graphic.
// Fonts are found among the installed fonts as the editor finds them; the default text face is
// looked for in the assets beside the program first, as the editor does.
#include "hvtool.h"

#include "font_list.h"
#include "ograf_export.h"

#include <filesystem>
#include <system_error>

namespace hvtool {
namespace {

std::string program_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

int run_export_ograf(const std::vector<std::string>& args) {
    if (args.size() != 2) return usage_error("export-ograf");
    DocPtr doc(tc_open_title(args[0].c_str()), &tc_free_title);
    if (!doc) return fail_with_core_error();
    FontList fonts;
    build_font_list(fonts);
    ograf::ExportOptions options;
    options.fonts = &fonts;
    options.default_font = default_text_font_file(program_folder() + "/assets/fonts");
    const std::string error = ograf::export_title(doc.get(), args[1], options);
    if (!error.empty()) return fail(error);
    TitleInfo info{};
    tc_title_info(doc.get(), &info);
    JsonWriter j;
    j.begin_object();
    j.key("folder").value(args[1]);
    j.key("manifest").value(ograf::manifest_file_name(info.name));
    j.end_object();
    j.print();
    return 0;
}

} // namespace
} // namespace hvtool

HV_COMMAND(export_ograf, "export-ograf", "TITLE.hvnt OUTDIR", hvtool::run_export_ograf);
