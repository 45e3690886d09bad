#pragma once
// A new file in the user's temporary folder (or in `folder`) named "~t" + 6 random characters of [a-z0-9] + ".tmp",
// created exclusively (never an existing file) and opened for reading and writing. Whoever uses it
// deletes it when done (RemoveFileAtExit).
#include <string>

#include "win32/handle.h"

namespace zu::net {

struct TempFile {
    std::string path;          // as Windows reports the temporary folder, backslashes included
    win32::UniqueHandle file;  // GENERIC_READ | GENERIC_WRITE
};

// Draws a new name on a clash, at most 10 times; then raises zu::IOException
// "could not create temporary file". Randomness comes from the system's cryptographic generator.
TempFile createTempFile(const std::string& folder = {});

// Deletes the file at `path` when it goes out of scope, whichever way: a temporary download is removed
// once it has been used or has failed. A file that cannot be deleted yet (a program image that Windows
// releases a moment after its process ended) is tried again briefly; after that it is left and logged.
class RemoveFileAtExit {
public:
    explicit RemoveFileAtExit(std::string path) : path_(std::move(path)) {}
    ~RemoveFileAtExit();
    // The file stays after all (it is handed on to whoever uses it).
    void keep() noexcept { path_.clear(); }
    RemoveFileAtExit(const RemoveFileAtExit&) = delete;
    RemoveFileAtExit& operator=(const RemoveFileAtExit&) = delete;

private:
    std::string path_;
};

}  // namespace zu::net
