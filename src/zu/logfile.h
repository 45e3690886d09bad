#pragma once
// The session's log file: %TEMP%\VelvinDesktopInstaller_<yyyyMMdd_HHmmss>.log, UTF-8, one line per logged
// message with the local time and the thread id, in the order logged. A line costs its caller no system call:
// the file's own thread writes what was logged in one write per batch, a lone line at once and a stream of
// them at least every few milliseconds. WARN and ERROR lines are written before the caller goes on, and a
// failure that ends the program writes what is held first: the terminate handler calls flushAll, and an
// unhandled-exception filter (set when the first file opens, the earlier one called after it) does too.
// Destroying the file writes the rest. Opening it removes all but the newest ten of its kind.
//   zu::LogFile log(zu::LogFile::temporaryFolder());
//   zu::logger::FileAttachment attached(log);           // the logger writes to it until this goes
#include <windows.h>

#include <string>
#include <string_view>

#include "base/logger.h"
#include "base/nativethread.h"
#include "base/sync.h"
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
    // Every line written so far is in the file when this returns.
    void flush() noexcept;
    // The same for every open log file, from a path that ends the program: it waits a bounded time for a
    // lock, as the failing thread may hold one.
    static void flushAll() noexcept;

    // %TEMP% (GetTempPathW), without a trailing separator.
    static std::string temporaryFolder();

private:
    void writeBatches() noexcept;
    // Takes what waits and writes it; false when the locks could not be had within `patience` ms.
    bool writePending(DWORD patience) noexcept;

    std::string path_;
    win32::UniqueHandle file_;
    zu::Mutex mutex_;  // the lines below
    zu::ConditionVariable wake_;
    std::string pending_;
    bool writerIdle_ = false;  // the writer waits for a line and must be woken
    bool stopping_ = false;
    bool threaded_ = false;  // false: the thread could not be started; each line is written at once
    zu::Mutex writeMutex_;   // one batch goes to the file at a time, in the order taken
    std::string writing_;
    LogFile* nextOpen_ = nullptr;  // the open files, for flushAll
    zu::NativeThread writer_;      // last: started once the rest exists, ended first
};

// Removes the log files of this kind in `folder` beyond the newest `keep`, never `except`. Files that are
// in use or cannot be removed stay.
void pruneLogFiles(const std::string& folder, int keep, const std::string& except);

}  // namespace zu
