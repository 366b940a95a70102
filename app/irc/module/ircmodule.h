#pragma once
// The chat room's shared module (vebix-irc.so): the entry opens it only for `vebix irc`, so that
// nothing else the program does loads the network's libraries (Qt's network module and the
// Kerberos, proxy and compression libraries it brings). A C function, so that no C++ type or
// exception crosses between the program and the module, each of which holds its own copy of
// the layers below the front ends.

extern "C" {
// irc::runIrcProgram (app/irc/irccommand.h).
int vebix_irc_program(int argc, char** argv);
}

namespace vebix::ircmodule {

// The module's file name, as the build and an installed copy name it, and its function's name.
inline constexpr char kFileName[] = "vebix-irc.so";
inline constexpr char kProgram[] = "vebix_irc_program";
using Program = decltype(&vebix_irc_program);

}  // namespace vebix::ircmodule
