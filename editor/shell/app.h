// app.h — one run of the editor: window, toolkit, frame loop and shutdown.
#pragma once

struct RunOptions;

// Runs the editor with the parsed command line and returns the process exit status: 0 after a
// normal or screenshot run (also when the shot or --save could not be written); 1 when GLFW, the
// window or the OpenGL functions fail, or when an --export-png run could not write its picture.
// The codecs must be registered first.
int run_editor(const RunOptions& options);
