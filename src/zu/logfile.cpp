#include "zu/logfile.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "base/digits.h"
#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/wide.h"

namespace zu {
namespace {

// Empty text is refused, so a name ending in a bare "_" does not pass as numbered.
bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The age key of one of our names, "yyyyMMdd_HHmmss" and the copy's number as six digits (000001 for the
// first file of a second), which sorts as the files' ages; empty for any other name, which is never touched.
std::string ageOf(std::string_view name) {
    // 19 is the 15 characters of the stamp plus the 4 of ".log". This minimum also makes the fixed
    // positions read below valid.
    if (name.size() < LogFile::kPrefix.size() + 19 || name.substr(0, LogFile::kPrefix.size()) != LogFile::kPrefix)
        return {};
    std::string_view rest = name.substr(LogFile::kPrefix.size());
    if (rest.substr(rest.size() - 4) != ".log") return {};
    rest.remove_suffix(4);
    if (!allDigits(rest.substr(0, 8)) || rest[8] != '_' || !allDigits(rest.substr(9, 6))) return {};
    std::string_view number = rest.substr(15);
    if (number.empty()) return std::string(rest) + "000001";
    number.remove_prefix(1);
    // At most six digits, so the padding length below cannot go negative.
    if (rest[15] != '_' || number.size() > 6 || !allDigits(number)) return {};
    // Padding makes text order follow number order: "_2" becomes 000002 and "_10" becomes 000010,
    // while unpadded "10" would sort before "2".
    return std::string(rest.substr(0, 15)) + std::string(6 - number.size(), '0') + std::string(number);
}

// The widths give 8 digits, "_" and 6 digits, the exact shape ageOf looks for; 5 March 2024,
// 09:07:02 becomes 20240305_090702.
std::string stampOf(const SYSTEMTIME& t) {
    std::string stamp;
    appendDecimal(stamp, t.wYear, 4);
    for (WORD field : {t.wMonth, t.wDay})
        appendDecimal(stamp, field, 2);
    stamp += '_';
    for (WORD field : {t.wHour, t.wMinute, t.wSecond})
        appendDecimal(stamp, field, 2);
    return stamp;
}

// A logged message may hold line breaks (a script call's text); the file keeps one line per message.
void appendOneLine(std::string& line, std::string_view message) {
    for (char c : message) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line.push_back(c);
    }
}

// A stream of lines is written this long after the batch before it, at the latest.
constexpr std::chrono::milliseconds kBatchDelay(5);
// Held lines beyond this are written by the caller itself: a file slower than the program holds it back
// instead of filling memory.
constexpr size_t kMostHeld = 1 << 20;
// How long a path that ends the program waits for a lock before it gives up on that file.
constexpr DWORD kCrashPatienceMs = 500;

// The open log files, for the paths that end the program. Process-wide, as those paths are: the terminate
// handler and the unhandled-exception filter are one per process and get no context to carry a list in.
struct OpenFiles {
    Mutex mutex;
    LogFile* first = nullptr;
};
OpenFiles& openFiles() noexcept {
    static OpenFiles files;
    return files;
}

bool lockWithin(Mutex& mutex, DWORD patience) noexcept {
    if (patience == INFINITE) {
        mutex.lock();
        return true;
    }
    for (DWORD waited = 0;; ++waited) {
        if (mutex.try_lock()) return true;
        if (waited >= patience) return false;
        Sleep(1);
    }
}

bool writtenAtOnce(std::string_view level) { return level == logger::WARN || level == logger::ERROR_; }

LPTOP_LEVEL_EXCEPTION_FILTER g_earlierCrashFilter = nullptr;

LONG WINAPI writeLogsOnCrash(EXCEPTION_POINTERS* info) {
    LogFile::flushAll();
    return g_earlierCrashFilter ? g_earlierCrashFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void setCrashFilter() {
    static const bool set = [] {
        g_earlierCrashFilter = SetUnhandledExceptionFilter(&writeLogsOnCrash);
        return true;
    }();
    (void)set;
}

}  // namespace

// Names are sorted by age key and those after the first `keep` are deleted. `except` takes up a
// place like any other file, but is spared even when it sorts among the old ones, as after the
// clock was set back.
void pruneLogFiles(const std::string& folder, int keep, const std::string& except) {
    std::vector<std::string> found;  // age key, then the name
    WIN32_FIND_DATAW data;
    const std::wstring pattern = win32::widen(folder + "\\" + std::string(LogFile::kPrefix) + "*.log");
    win32::UniqueFind find(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) return;
    do {
        // In a do-while loop, continue still evaluates the condition, so the search moves on to
        // the next entry.
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::string name = win32::narrow(data.cFileName);
        std::string age = ageOf(name);
        // Key and name share one string, so a plain sort orders by age and the name can be cut out
        // again.
        if (!age.empty()) found.push_back(age + name);
    } while (FindNextFileW(find.get(), &data));
    if (found.size() <= static_cast<size_t>(keep)) return;
    // Descending order puts the newest first, so everything from index `keep` on is surplus.
    std::sort(found.begin(), found.end(), std::greater<>());
    for (size_t i = static_cast<size_t>(keep); i < found.size(); ++i) {
        // 21 is the length of the age key: 15 for the stamp and 6 for the number.
        const std::string path = folder + "\\" + found[i].substr(21);
        if (path != except) DeleteFileW(win32::widen(path).c_str());
    }
}

LogFile::LogFile(const std::string& folder)
    : LogFile(folder, [] {
          SYSTEMTIME now;
          GetLocalTime(&now);
          return now;
      }()) {}

LogFile::LogFile(const std::string& folder, const SYSTEMTIME& now) {
    const std::string base = folder + "\\" + std::string(kPrefix) + stampOf(now);
    for (int n = 1; n < 1000 && !file_; ++n) {
        path_ = n == 1 ? base + ".log" : base + "_" + std::to_string(n) + ".log";
        // New each time: never appended to, or written through, a file that was already there.
        file_.reset(CreateFileW(win32::widen(path_).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file_ && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            win32::throwLastError<IOException>("Cannot create the log file " + path_);
    }
    if (!file_) throw IOException("Cannot create the log file " + base + ".log: every name is taken");
    pruneLogFiles(folder, kKept, path_);
    try {
        writer_ = NativeThread([this] { writeBatches(); });
        threaded_ = true;
    } catch (const std::exception&) {
        // No thread to spare: each line goes to the file as it is logged.
    }
    {
        OpenFiles& open = openFiles();
        std::lock_guard lock(open.mutex);
        nextOpen_ = open.first;
        open.first = this;
    }
    setCrashFilter();
}

LogFile::~LogFile() {
    {
        OpenFiles& open = openFiles();
        std::lock_guard lock(open.mutex);
        LogFile** link = &open.first;
        while (*link != this)
            link = &(*link)->nextOpen_;
        *link = nextOpen_;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    writePending(INFINITE);
}

void LogFile::flush() noexcept { writePending(INFINITE); }

void LogFile::flushAll() noexcept {
    OpenFiles& open = openFiles();
    if (!lockWithin(open.mutex, kCrashPatienceMs)) return;
    std::lock_guard lock(open.mutex, std::adopt_lock);
    for (LogFile* file = open.first; file; file = file->nextOpen_)
        file->writePending(kCrashPatienceMs);
}

bool LogFile::writePending(DWORD patience) noexcept {
    if (!lockWithin(writeMutex_, patience)) return false;
    std::lock_guard writing(writeMutex_, std::adopt_lock);
    {
        if (!lockWithin(mutex_, patience)) return false;
        std::lock_guard lock(mutex_, std::adopt_lock);
        writing_.swap(pending_);
    }
    // A line that cannot be written (a full disk) is lost from the file; the debugger output still has it.
    if (!writing_.empty()) win32::writeAll(file_.get(), writing_);
    writing_.clear();
    return true;
}

void LogFile::writeBatches() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (pending_.empty()) {
            if (stopping_) return;
            writerIdle_ = true;
            wake_.wait(lock, [this] { return !pending_.empty() || stopping_; });
            writerIdle_ = false;
            continue;
        }
        lock.unlock();
        writePending(INFINITE);
        lock.lock();
        // Lines logged meanwhile wait for the rest of their batch: one write per batch, not one per line.
        wake_.wait_for(lock, kBatchDelay, [this] { return stopping_; });
    }
}

void LogFile::writeLine(std::string_view level, std::string_view message) noexcept {
    try {
        SYSTEMTIME t;
        GetLocalTime(&t);
        // "YYYY-MM-DD hh:mm:ss.mmm [thread] "
        std::string line;
        appendDecimal(line, t.wYear, 4);
        line += '-';
        appendDecimal(line, t.wMonth, 2);
        line += '-';
        appendDecimal(line, t.wDay, 2);
        line += ' ';
        appendDecimal(line, t.wHour, 2);
        line += ':';
        appendDecimal(line, t.wMinute, 2);
        line += ':';
        appendDecimal(line, t.wSecond, 2);
        line += '.';
        appendDecimal(line, t.wMilliseconds, 3);
        line += " [";
        appendDecimal(line, GetCurrentThreadId());
        line += "] ";
        line.reserve(line.size() + level.size() + message.size() + 4);
        line.append(level).append(": ");
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.remove_suffix(1);
        appendOneLine(line, message);
        line += "\r\n";
        bool wake = false, now = false;
        {
            std::lock_guard lock(mutex_);
            pending_ += line;
            wake = writerIdle_;
            writerIdle_ = false;
            now = !threaded_ || pending_.size() >= kMostHeld || writtenAtOnce(level);
        }
        if (wake) wake_.notify_one();
        if (now) writePending(INFINITE);
    } catch (...) {
        // Out of memory: this line is lost from the file; the debugger output still has it.
    }
}

std::string LogFile::temporaryFolder() {
    wchar_t buffer[MAX_PATH + 1];
    // On success n leaves out the terminating null; a value above MAX_PATH would be the size
    // needed, with no usable path in the buffer.
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) win32::throwLastError<IOException>("Cannot find the temporary folder");
    std::wstring folder(buffer, n);
    // Callers add their own backslash before the file name, so "C:\Temp\" is returned as
    // "C:\Temp".
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return win32::narrow(folder);
}

}  // namespace zu
