/*
 * Reads the program icon at every size in icon_sizes from the assets' hicolor tree and hands all
 * that load to GLFW in one call, so the window system can choose among them.
 */
#include "shell/window_icon.h"

#include "shell/splash_picture.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <filesystem>

const std::vector<int>& icon_sizes() {
    static const std::vector<int> sizes = {16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

std::string icon_theme_folder(const std::string& assets_dir) {
    return (std::filesystem::path(assets_dir) / "brand" / "icons" / "hicolor").string();
}

void set_window_icon(GLFWwindow* window, const std::string& assets_dir) {
    // Wayland has no window icons: asking would only print GLFW's complaint.
    if (!window || glfwGetPlatform() == GLFW_PLATFORM_WAYLAND) return;
    // images is built only after this vector stops growing, so the pixel pointers it takes stay
    // valid through glfwSetWindowIcon.
    std::vector<RgbaPicture> pictures;
    for (int size : icon_sizes()) {
        const std::filesystem::path file = std::filesystem::path(icon_theme_folder(assets_dir)) /
                                           (std::to_string(size) + "x" + std::to_string(size)) /
                                           "apps" / "halvorn-designer.png";
        RgbaPicture p;
        // A size that is missing or unreadable is skipped.
        if (read_picture_file(file.string(), p)) pictures.push_back(std::move(p));
    }
    std::vector<GLFWimage> images;
    for (RgbaPicture& p : pictures) images.push_back(GLFWimage{p.width, p.height, p.pixels.data()});
    // Without any readable icon, GLFW is not called and the window keeps its icon.
    if (!images.empty()) glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}
