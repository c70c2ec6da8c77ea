/*
 * Reads and writes the toolkit's layout settings through the editor's own file calls.
 * load_layout_file sets f.writable, which alone decides whether save_layout_file may write the
 * file later in the run.
 */
#include "files/layout_file.h"

#include "files/app_paths.h"

#include <imgui.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void load_layout_file(LayoutFile& f, std::string& note) {
    f.writable = false;
    if (f.path.empty()) return;
    std::string skipped;
    const std::string text = read_settings_file(f.path, skipped);
    if (!skipped.empty()) {
        note = skipped;
        return;
    }
    f.writable = true;
    if (!text.empty()) ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
}

void save_layout_file(const LayoutFile& f, bool force) {
    ImGuiIO& io = ImGui::GetIO();
    // The request is cleared even when nothing can be written, so the toolkit does not raise it
    // again on every frame.
    if (!force && !io.WantSaveIniSettings) return;
    io.WantSaveIniSettings = false;
    if (!f.writable) return;
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    // O_NONBLOCK: a FIFO put there meanwhile fails at once instead of waiting for a reader.
    const int fd =
            ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return;
    struct stat st {};
    // The file is truncated only after fstat shows a regular file, so opening without O_TRUNC
    // never empties anything else.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0) {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(fd, text + done, size - done);
            // A write error or a zero-byte write stops the loop and leaves the file partly
            // written.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
}
