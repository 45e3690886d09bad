#include "zu/net/fileoutputstream.h"

#include "win32/errortext.h"
#include "zu/exception.h"

namespace zu::net {

void FileOutputStream::write(const char* data, std::size_t size) {
    while (size > 0) {
        DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file_, data, chunk, &written, nullptr) || written == 0) {
            DWORD code = GetLastError();
            throw IOException("Writing to " + path_ + " failed: " + win32::errorText(code));
        }
        data += written;
        size -= written;
    }
}

}  // namespace zu::net
