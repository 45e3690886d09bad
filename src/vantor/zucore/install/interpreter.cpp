#include "vantor/zucore/install/interpreter.h"

#include <exception>

#include "base/exception.h"
#include "base/logger.h"
#include "win32/heldfolder.h"
#include "win32/securefolder.h"
#include "zu/config/app.h"
#include "zu/config/zupath.h"

namespace vantor::zucore::install {

std::string trustedPythonExe() {
    const std::string python = zu::config::GetPythonExe();
    const std::size_t cut = python.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? std::string() : python.substr(0, cut);
    try {
        win32::HeldFolder::open(folder);
        win32::requireProtectedFolder(zu::config::joinPath(folder, "Lib"));
        win32::requireProtectedFile(python);
    } catch (const zu::IOException& e) {
        // No other interpreter is tried, not even for a standard user's own run: one that users can change
        // is never handed to the bootstrapper.
        const std::string message = "The Python interpreter in " + folder + " is not used (" + zu::describe(e) +
                                    "); it must be in a folder that only administrators can change, for every "
                                    "run, elevated or not";
        zu::logger::log(zu::logger::ERROR_, message);
        throw zu::ZUFileException(std::current_exception(), message);
    }
    return python;
}

}  // namespace vantor::zucore::install
