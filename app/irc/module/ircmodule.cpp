#include "app/irc/module/ircmodule.h"

#include <exception>
#include <iostream>

#include "app/irc/irccommand.h"

// Everything else in the module is hidden (it is linked with --exclude-libs): only this is seen
// from outside.
extern "C" __attribute__((visibility("default"))) int vebix_irc_program(int argc, char** argv) {
    try {
        return vebix::irc::runIrcProgram(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "vebix irc: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "vebix irc: Unknown error" << std::endl;
    }
    return 1;
}
