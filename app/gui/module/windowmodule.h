#pragma once
// The window's shared module (vebix-window.so): the entry opens it only when the window or a
// "Fatal Error" box is wanted, so that bot mode, the terminal's commands and --help start
// without the desktop's libraries (Qt's widgets and graphics and all they bring: some twenty
// libraries whose loading took longer than a bot-mode reply's own work on a small mind). Its
// functions are C functions, so that no C++ type or exception crosses between the program and
// the module, each of which holds its own copy of the layers below the front ends.

extern "C" {
// runWindowProgram (app/gui/windowmode.h); mindPath empty for the usual start mind.
int vebix_window_program(int* argc, char** argv, const char* mindPath);
// showFatalBoxIfDisplay (app/gui/windowmode.h).
void vebix_fatal_box(const char* message);
}

namespace vebix::windowmodule {

// The module's file name, as the build and an installed copy name it, and its functions' names.
inline constexpr char kFileName[] = "vebix-window.so";
inline constexpr char kProgram[] = "vebix_window_program";
inline constexpr char kFatalBox[] = "vebix_fatal_box";
using Program = decltype(&vebix_window_program);
using FatalBox = decltype(&vebix_fatal_box);

}  // namespace vebix::windowmodule
