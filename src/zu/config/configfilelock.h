#pragma once
// Changing a configuration file that other processes of ours change as well (Windows). A change made to
// a tree read earlier would overwrite whatever another process saved since; so a writer takes the file's
// lock, reads the file afresh, changes that tree and replaces the file before it lets go.
#include <chrono>
#include <string>

#include "win32/handle.h"

namespace zu::config {

// Held while it lives: "<path>.lock" beside the file, open without sharing. The operating system closes
// the handle of a process that dies, so a crash never leaves the lock taken; the empty file stays.
class ConfigFileLock {
public:
    // Waits while another holder has it, at most `patience`. ZUFileException "Unable to lock <path>"
    // (cause: the system's error) when that runs out or the lock file cannot be opened at all.
    explicit ConfigFileLock(const std::string& path, std::chrono::milliseconds patience = std::chrono::seconds(30));

private:
    win32::UniqueHandle handle_;
};

// The whole text of the file, read while others may read or write it. ZUFileException
// "Unable to read <path>" (cause: the system's error, such as a sharing violation) when it cannot be.
std::string readSharedFile(const std::string& path);

}  // namespace zu::config
