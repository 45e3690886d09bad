#pragma once
// zu.logger: one line per message on the debugger output ("LEVEL: message\n"), and the same line in the
// session's log file when one is attached. No filtering.
#include <optional>
#include <string>
#include <string_view>

#include "base/placeholders.h"

namespace zu::logger {

inline constexpr std::string_view TRACE = "TRACE";
inline constexpr std::string_view INFO = "INFO";
inline constexpr std::string_view WARN = "WARN";
inline constexpr std::string_view ERROR_ = "ERROR";

// Where finished lines go. The default hands each line to OutputDebugStringA (on Windows) in one call.
// Tests may install their own sink to read what was logged; nullptr restores the default.
using Sink = void (*)(const std::string& line);
void setSink(Sink sink) noexcept;

// A second destination for every line (the session's log file). It must not throw, and it must stay
// alive until it is detached; nullptr detaches, once no line is being written to it.
class LineFile {
public:
    virtual void writeLine(std::string_view level, std::string_view message) noexcept = 0;
    virtual const std::string& path() const noexcept = 0;

protected:
    ~LineFile() = default;
};
void attachFile(LineFile* file) noexcept;
// The attached file's path, or empty.
std::string filePath();

// Attaches `file` for the object's life; whoever owns the file owns this too and lets it go first.
class FileAttachment {
public:
    explicit FileAttachment(LineFile& file) noexcept { attachFile(&file); }
    ~FileAttachment() { attachFile(nullptr); }
    FileAttachment(const FileAttachment&) = delete;
    FileAttachment& operator=(const FileAttachment&) = delete;
};

// Writes an already formatted message as one line.
void write(std::string_view level, std::string_view message) noexcept;

// The common writer: the format's "{}" and "{N}" placeholders take the arguments.
// A format that the formatter rejects is written as it stands, so logging never raises.
template <typename... Args>
void log(std::string_view level, std::string_view format, const Args&... args) noexcept {
    if (format.empty()) {
        write(level, "<NULL>");
        return;
    }
    if constexpr (sizeof...(Args) == 0) {
        write(level, format);
    } else {
        try {
            const std::string texts[] = {placeholderText(args)...};
            std::optional<std::string> line = fillPlaceholders(format, texts);
            write(level, line ? std::string_view(*line) : format);
        } catch (...) {
            write(level, format);
        }
    }
}

template <typename... Args>
void info(std::string_view format, const Args&... args) noexcept {
    log(INFO, format, args...);
}

}  // namespace zu::logger
