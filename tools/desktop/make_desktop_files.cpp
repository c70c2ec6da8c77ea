// make_desktop_files: writes the system-wide desktop entry and shared-mime-info package that the
// Debian package installs, from the same texts the editor writes per user, so the two never differ.
//   make_desktop_files OUTDIR   ->  OUTDIR/halvorn-designer.desktop, OUTDIR/halvorn-designer.xml
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/desktop_integration.h"

namespace {

bool write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "make_desktop_files: cannot write %s\n", path.string().c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_desktop_files OUTDIR\n");
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The installed program is found on PATH, wherever the package's prefix puts it.
    const bool ok = write_text(dir / kDesktopFileName,
                               desktop_entry_text("halvorn-designer", {kTitleMimeType})) &&
                    write_text(dir / kMimePackageName, mime_package_text());
    return ok ? 0 : 1;
}
