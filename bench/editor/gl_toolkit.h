// gl_toolkit.h — for the benchmarks that draw: a hidden window's OpenGL 3.3 context, the GL
// table loaded and the toolkit with its OpenGL back end, as the editor has them.
#pragma once

#include <cstdlib>
#include <string>

#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include "gl/gl_functions.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"

class GlToolkit {
public:
    GlToolkit() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !glfwInit()) return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        window_ = glfwCreateWindow(64, 64, "bench", nullptr, nullptr);
        if (!window_) return;
        glfwMakeContextCurrent(window_);
        std::string missing;
        if (!load_gl_functions(glfwGetProcAddress, missing)) return;
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(64, 64);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui_ImplOpenGL3_Init("#version 330");
        ready_ = true;
    }
    ~GlToolkit() {
        if (ready_) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui::DestroyContext();
        }
        if (window_) glfwDestroyWindow(window_);
        if (window_ || ready_) glfwTerminate();
    }
    GlToolkit(const GlToolkit&) = delete;
    GlToolkit& operator=(const GlToolkit&) = delete;
    // False, with the benchmark skipped (its loop run empty), when there was no display or no
    // OpenGL 3.3 context.
    bool ready(benchmark::State& state) const {
        if (ready_) return true;
        state.SkipWithError("no display or no OpenGL 3.3 context: run under xvfb-run");
        for (auto _ : state) {}
        return false;
    }

private:
    GLFWwindow* window_ = nullptr;
    bool ready_ = false;
};
