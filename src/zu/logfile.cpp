#include "zu/logfile.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/digits.h"
#include "base/exception.h"
#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/wide.h"

namespace zu {
namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The age key of one of our names, "yyyyMMdd_HHmmss" and the copy's number as six digits (000001 for the
// first file of a second), which sorts as the files' ages; empty for any other name, which is never touched.
std::string ageOf(std::string_view name) {
    if (name.size() < LogFile::kPrefix.size() + 19 || name.substr(0, LogFile::kPrefix.size()) != LogFile::kPrefix)
        return {};
    std::string_view rest = name.substr(LogFile::kPrefix.size());
    if (rest.substr(rest.size() - 4) != ".log") return {};
    rest.remove_suffix(4);
    if (!allDigits(rest.substr(0, 8)) || rest[8] != '_' || !allDigits(rest.substr(9, 6))) return {};
    std::string_view number = rest.substr(15);
    if (number.empty()) return std::string(rest) + "000001";
    number.remove_prefix(1);
    if (rest[15] != '_' || number.size() > 6 || !allDigits(number)) return {};
    return std::string(rest.substr(0, 15)) + std::string(6 - number.size(), '0') + std::string(number);
}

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

}  // namespace

void pruneLogFiles(const std::string& folder, int keep, const std::string& except) {
    std::vector<std::string> found;  // age key, then the name
    WIN32_FIND_DATAW data;
    const std::wstring pattern = win32::widen(folder + "\\" + std::string(LogFile::kPrefix) + "*.log");
    win32::UniqueFind find(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) return;
    do {
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        const std::string name = win32::narrow(data.cFileName);
        std::string age = ageOf(name);
        if (!age.empty()) found.push_back(age + name);
    } while (FindNextFileW(find.get(), &data));
    if (found.size() <= static_cast<size_t>(keep)) return;
    std::sort(found.begin(), found.end(), std::greater<>());
    for (size_t i = static_cast<size_t>(keep); i < found.size(); ++i) {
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
}

LogFile::~LogFile() = default;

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
        win32::writeAll(file_.get(), line);
    } catch (...) {
        // Out of memory: this line is lost from the file; the debugger output still has it.
    }
}

std::string LogFile::temporaryFolder() {
    wchar_t buffer[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) win32::throwLastError<IOException>("Cannot find the temporary folder");
    std::wstring folder(buffer, n);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return win32::narrow(folder);
}

}  // namespace zu
