/*
 * Lets processes take turns at changing a file, and reads that file in blocks. The lock is an
 * exclusive open of a side file, retried until it succeeds or patience runs out. readSharedFile
 * takes no lock itself, so a writer must hold a ConfigFileLock from reading until the file is
 * replaced.
 */
#include "zu/config/configfilelock.h"

#include <windows.h>

#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/wide.h"

namespace zu::config {

ConfigFileLock::ConfigFileLock(const std::string& path, std::chrono::milliseconds patience) {
    const std::wstring lockPath = win32::widen(path + ".lock");
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // Share mode 0 makes a second open fail while this handle lives; OPEN_ALWAYS accepts a
        // lock file left from earlier use.
        handle_.reset(CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (handle_) return;
        // Only another holder is worth waiting for; anything else will not go away by itself.
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline)
            win32::throwError<zu::ZUFileException>("Unable to lock " + path, error);
        Sleep(5);
    }
}

std::string readSharedFile(const std::string& path) {
    // Sharing delete access as well lets another process rename or replace the file during the
    // read.
    win32::UniqueHandle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) win32::throwLastError<zu::ZUFileException>("Unable to read " + path);
    std::string text;
    char buffer[16384];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr))
            win32::throwLastError<zu::ZUFileException>("Unable to read " + path);
        // A successful read of zero bytes marks the end, so an empty file gives an empty string.
        if (read == 0) return text;
        text.append(buffer, read);
    }
}

}  // namespace zu::config
