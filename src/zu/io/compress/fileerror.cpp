#include "zu/io/compress/fileerror.h"

#include <windows.h>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/wide.h"

namespace zu::io::compress {

std::string fileErrorText(unsigned long error) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return "Disk full";
    return win32::errorText(error);
}

void raiseFileError(const std::wstring& path, unsigned long error) {
    win32::throwError<zu::IOException>(win32::narrow(path), error, fileErrorText(error));
}

}  // namespace zu::io::compress
