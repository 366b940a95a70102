#include "app/gui/module/windowmodule.h"

#include <exception>
#include <iostream>
#include <string>

#include "app/gui/windowmode.h"

// Everything else in the module is hidden (it is linked with --exclude-libs): only these two
// are seen from outside.
extern "C" __attribute__((visibility("default"))) int vebix_window_program(int* argc, char** argv,
                                                                           const char* mindPath) {
    try {
        return vebix::runWindowProgram(*argc, argv, mindPath ? mindPath : "");
    } catch (const std::exception& e) {
        std::cerr << "vebix: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "vebix: Unknown error" << std::endl;
    }
    return 1;
}

extern "C" __attribute__((visibility("default"))) void vebix_fatal_box(const char* message) {
    try {
        vebix::showFatalBoxIfDisplay(message ? message : "");
    } catch (...) {
        // The message is on standard error already: a box that cannot be shown is not shown.
    }
}
