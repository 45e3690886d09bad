#pragma once
// The session's log file: %TEMP%\VelvinDesktopInstaller_<yyyyMMdd_HHmmss>.log, UTF-8, one line per logged
// message with the local time and the thread id. Each line is written with one call straight to the file,
// so a crash loses nothing that was logged. Opening it removes all but the newest ten of its kind.
//   zu::LogFile log(zu::LogFile::temporaryFolder());
//   zu::logger::FileAttachment attached(log);           // the logger writes to it until this goes
#include <windows.h>

#include <string>
#include <string_view>

#include "base/logger.h"
#include "win32/handle.h"

namespace zu {

class LogFile final : public logger::LineFile {
public:
    static constexpr std::string_view kPrefix = "VelvinDesktopInstaller_";
    static constexpr int kKept = 10;

    // Creates a new log file in `folder` named after `now` (a second copy started in the same second gets
    // "_2", "_3", ...) and prunes old ones. Raises zu::IOException.
    explicit LogFile(const std::string& folder, const SYSTEMTIME& now);
    explicit LogFile(const std::string& folder);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void writeLine(std::string_view level, std::string_view message) noexcept override;
    const std::string& path() const noexcept override { return path_; }

    // %TEMP% (GetTempPathW), without a trailing separator.
    static std::string temporaryFolder();

private:
    std::string path_;
    win32::UniqueHandle file_;
};

// Removes the log files of this kind in `folder` beyond the newest `keep`, never `except`. Files that are
// in use or cannot be removed stay.
void pruneLogFiles(const std::string& folder, int keep, const std::string& except);

}  // namespace zu
