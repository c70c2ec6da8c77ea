// cmd_ograf.cpp — `hvtool export-ograf TITLE.hvnt OUTDIR [--replace]`: the title as an OGraf web
// graphic in OUTDIR/NAME. Fonts are found among the installed fonts as the editor finds them;
// the default text face is looked for in the assets beside the program first, as the editor does.
// A script cannot answer a question, so the export of another title in OUTDIR/NAME is replaced
// only with --replace; without it the command fails and writes nothing.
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
    const bool replace = args.size() == 3 && args[2] == "--replace";
    if (args.size() != 2 && !replace) return usage_error("export-ograf");
    DocPtr doc(tc_open_title(args[0].c_str()), &tc_free_title);
    if (!doc) return fail_with_core_error();
    FontList fonts;
    build_font_list(fonts);
    ograf::ExportOptions options;
    options.fonts = &fonts;
    options.default_font = default_text_font_file(program_folder() + "/assets/fonts");
    options.source = args[0];
    options.replace_other = replace;
    TitleInfo info{};
    tc_title_info(doc.get(), &info); // cannot fail: the title is open
    const std::string folder = ograf::graphic_folder(args[1], info.name);
    const ograf::ExportResult result = ograf::export_title(doc.get(), args[1], options);
    // Another title's graphic is a refusal of hvtool's own (status 1): --replace overrides it.
    if (result.other_title) return fail(result.text + " (give --replace to replace it)");
    if (!result.ok()) return fail(result.text, result.code);
    print({{"folder", folder}, {"manifest", ograf::manifest_file_name(info.name)}});
    return 0;
}

} // namespace
} // namespace hvtool

HV_COMMAND(export_ograf, "export-ograf", "TITLE.hvnt OUTDIR [--replace]", hvtool::run_export_ograf);
