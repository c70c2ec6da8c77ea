// splash.h — the splash window shown while the editor starts: the brand picture with the version
// line, in an undecorated, transparent window that takes no focus, centred on the monitor under
// the mouse pointer. GLFW must be initialised first; everything runs on the main thread.
#pragma once

#include <string>

// Shows the splash (picture "brand/splash@2x.png" on a screen of more than 143 dots per inch,
// else "brand/splash.png"). Nothing happens when a splash is up already or no picture can be
// read.
void show_splash(const std::string& assets_dir, const std::string& version);
// When a splash is up: waits until it has been shown for minimum_seconds, then closes it. The
// context current before stays current.
void close_splash(double minimum_seconds);
