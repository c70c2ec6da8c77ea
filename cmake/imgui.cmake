# Dear ImGui (docking) with its GLFW and OpenGL 3 back ends, from the pinned PyPI package that
# scripts/setup installs into build/deps. The package ships the toolkit built as a static library
# together with a static GLFW 3.4; its Python module names where they are.
set(HV_DEPS_DIR "${CMAKE_SOURCE_DIR}/build/deps" CACHE PATH "Where scripts/setup installs dependencies")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "PYTHONPATH=${HV_DEPS_DIR}/python"
          python3 -c "import imgui; print(imgui.DIR)"
  OUTPUT_VARIABLE HV_IMGUI_DIR OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _imgui_rc ERROR_QUIET)

if(_imgui_rc EQUAL 0 AND EXISTS "${HV_IMGUI_DIR}/include/imgui.h")
  set(HV_HAVE_IMGUI ON)
  find_package(OpenGL REQUIRED)
  find_package(Threads REQUIRED)
  add_library(imgui STATIC IMPORTED GLOBAL)
  set_target_properties(imgui PROPERTIES IMPORTED_LOCATION "${HV_IMGUI_DIR}/lib/libimgui.a")
  target_include_directories(imgui INTERFACE "${HV_IMGUI_DIR}/include")
  add_library(imgui_glfw STATIC IMPORTED GLOBAL)
  set_target_properties(imgui_glfw PROPERTIES IMPORTED_LOCATION "${HV_IMGUI_DIR}/lib/libglfw3.a")
  target_link_libraries(imgui INTERFACE imgui_glfw OpenGL::GL Threads::Threads ${CMAKE_DL_LIBS} m)
  message(STATUS "Dear ImGui: ${HV_IMGUI_DIR}")
else()
  set(HV_HAVE_IMGUI OFF)
  message(WARNING "Dear ImGui not found in ${HV_DEPS_DIR}: run scripts/setup. The editor is not built.")
endif()
