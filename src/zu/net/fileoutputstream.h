#pragma once
// An output stream over an open Windows file handle (the handle stays owned by the caller).
#include <windows.h>

#include <string>

#include "zu/net/stream.h"

namespace zu::net {

class FileOutputStream : public OutputStream {
public:
    FileOutputStream(HANDLE file, std::string path) : file_(file), path_(std::move(path)) {}
    void write(const char* data, std::size_t size) override;  // zu::IOException on failure
    void restart() override;                                  // back to an empty file

private:
    HANDLE file_;
    std::string path_;
};

}  // namespace zu::net
