#pragma once
// The front ends that live in shared modules of their own, opened only when the program needs
// them: the window (vebix-window.so, with Qt's widgets) and the chat room (vebix-irc.so, with
// Qt's network module). Everything else the program does (bot mode, the terminal's commands,
// help and version) runs without loading their libraries.
//
// A module is looked for beside the program (where the build puts it), then where an installed
// copy keeps it (release::kModulesFromProgram from the program's folder).

#include <string>

namespace vebix {

// runWindowProgram (app/gui/windowmode.h) from the window's module. A module that cannot be
// opened is said on standard error, status 1.
int runWindowModule(int& argc, char** argv, const std::string& mindPath);

// showFatalBoxIfDisplay (app/gui/windowmode.h) from the window's module; nothing when the module
// cannot be opened (the message is on standard error already).
void showFatalBoxFromModule(const std::string& message);

// irc::runIrcProgram (app/irc/irccommand.h) from the chat room's module. A module that cannot
// be opened is said on standard error, status 1.
int runIrcModule(int argc, char** argv);

}  // namespace vebix
