// What ends the process when an exception escapes everything. The standard library's handler writes the
// demangled type name to stderr, which a GUI program does not have, and brings its demangler (tens of
// kilobytes) into the image; this one says it on the debugger output instead, and has the log file write
// the lines it still holds. Linked as an object file of the image (never from an archive), so the library's
// own handler is not pulled in.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "zu/logfile.h"

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    std::string line = "terminate called";
    if (std::exception_ptr escaped = std::current_exception()) {
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& e) {
            line += std::string(" after an exception: ") + e.what();
        } catch (...) {
            line += " after an exception";
        }
    }
    OutputDebugStringA((line + "\n").c_str());
    zu::LogFile::flushAll();
    std::abort();
}

}  // namespace __gnu_cxx
