#pragma once
// Files named by UTF-8 paths, for the areas that also build natively: the wide Windows calls on Windows,
// <cstdio> and POSIX elsewhere. Not C++ streams or std::filesystem: either one drags its locale or path
// machinery, hundreds of kilobytes, into the executable a user downloads first.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zu::io {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens with a <cstdio> mode ("rb", "wb", ...); null when it cannot, errno then says why. Other
// readers and writers are not locked out, as with any <cstdio> file.
UniqueFile openFile(const std::string& path, const char* mode);

// Moves to an absolute offset, beyond 4 GB too.
bool seekFile(std::FILE* file, std::uint64_t offset);
// The file's length (leaves the position at the end); nullopt when it cannot be told.
std::optional<std::uint64_t> fileSize(std::FILE* file);
// Everything from the current position to the end; nullopt when a read fails.
std::optional<std::string> readRest(std::FILE* file);

// True for anything at `path` that the system can describe: a file or a folder.
bool pathExists(const std::string& path);
// Puts `from` in the place of `to` in one step, replacing a file already there. Empty when done, else the
// system's reason (on Windows with its number: "Access is denied (error 5)").
std::string replaceFile(const std::string& from, const std::string& to);
// Best effort: a file that is already gone or cannot be removed is left alone.
void removeFile(const std::string& path) noexcept;

}  // namespace zu::io
