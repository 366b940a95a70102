#include "app/entry/modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/gui/module/windowmodule.h"
#include "app/irc/module/ircmodule.h"
#include "app/platform/version.h"

namespace vebix {
namespace {

namespace fs = std::filesystem;

// The function name of the module file, or null with why in error. The module stays open for
// the rest of the process (its static objects live until exit, as the program's do).
void* moduleFunction(const char* file, const char* name, std::string& error) {
    std::error_code ec;
    const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    // Only ever beside the program: never in the working folder (a bot's folder, which other
    // programs write), should the program's own place be unknown.
    if (ec || !folder.is_absolute()) {
        error = "cannot tell where the program is";
        return nullptr;
    }
    const fs::path places[] = {folder / file,
                               folder / std::string(release::kModulesFromProgram) / file};
    for (const fs::path& path : places) {
        if (!fs::exists(path, ec)) continue;
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = ::dlerror();
            error = "cannot open " + path.string() + ": " + (why ? why : "unknown error");
            return nullptr;
        }
        if (void* function = ::dlsym(module, name)) return function;
        error = path.string() + " has no " + name;
        return nullptr;
    }
    error = std::string("cannot find ") + file + " beside the program nor in " +
            (folder / std::string(release::kModulesFromProgram)).lexically_normal().string();
    return nullptr;
}

}  // namespace

int runWindowModule(int& argc, char** argv, const std::string& mindPath) {
    std::string error;
    const auto program = reinterpret_cast<windowmodule::Program>(
        moduleFunction(windowmodule::kFileName, windowmodule::kProgram, error));
    if (!program) {
        std::cerr << "vebix: the window is not installed (" << error << ")" << std::endl;
        return 1;
    }
    return program(&argc, argv, mindPath.c_str());
}

void showFatalBoxFromModule(const std::string& message) {
    std::string error;
    const auto box = reinterpret_cast<windowmodule::FatalBox>(
        moduleFunction(windowmodule::kFileName, windowmodule::kFatalBox, error));
    if (box) box(message.c_str());
}

int runIrcModule(int argc, char** argv) {
    std::string error;
    const auto program = reinterpret_cast<ircmodule::Program>(
        moduleFunction(ircmodule::kFileName, ircmodule::kProgram, error));
    if (!program) {
        std::cerr << "vebix irc: the chat room is not installed (" << error << ")" << std::endl;
        return 1;
    }
    return program(argc, argv);
}

}  // namespace vebix
