/*
 * Writes to a borrowed file handle and turns Windows failures into IOException naming the path.
 */
#include "zu/net/fileoutputstream.h"

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/files.h"

namespace zu::net {

void FileOutputStream::write(const char* data, std::size_t size) {
    if (!win32::writeAll(file_, std::string_view(data, size)))
        win32::throwLastError<IOException>("Writing to " + path_ + " failed");
}

void FileOutputStream::restart() {
    // SetEndOfFile cuts at the current position, so the move to the start must come first.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file_))
        win32::throwLastError<IOException>("Emptying " + path_ + " failed");
}

}  // namespace zu::net
