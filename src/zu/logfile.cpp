#include "zu/logfile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "win32/errortext.h"
#include "win32/files.h"
#include "win32/wide.h"
#include "zu/exception.h"

namespace zu {
namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The age key of one of our names: (yyyyMMdd_HHmmss, n), n being 1 for the first file of a second.
// False for any other name, which is never touched.
bool ageOf(std::string_view name, std::string& stamp, unsigned long& number) {
    if (name.size() < LogFile::kPrefix.size() + 19 || name.substr(0, LogFile::kPrefix.size()) != LogFile::kPrefix)
        return false;
    std::string_view rest = name.substr(LogFile::kPrefix.size());
    if (rest.substr(rest.size() - 4) != ".log") return false;
    rest.remove_suffix(4);
    if (!allDigits(rest.substr(0, 8)) || rest[8] != '_' || !allDigits(rest.substr(9, 6))) return false;
    stamp = std::string(rest.substr(0, 15));
    rest.remove_prefix(15);
    number = 1;
    if (rest.empty()) return true;
    if (rest[0] != '_' || rest.size() > 6 || !allDigits(rest.substr(1))) return false;
    number = std::stoul(std::string(rest.substr(1)));
    return true;
}

std::string stampOf(const SYSTEMTIME& t) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04u%02u%02u_%02u%02u%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return buffer;
}

// A logged message may hold line breaks (a script call's text); the file keeps one line per message.
void appendOneLine(std::string& line, std::string_view message) {
    for (char c : message) {
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line.push_back(c);
    }
}

}  // namespace

void pruneLogFiles(const std::string& folder, int keep, const std::string& except) {
    struct Found {
        std::string stamp;
        unsigned long number;
        std::string path;
    };
    std::vector<Found> found;
    WIN32_FIND_DATAW data;
    const std::wstring pattern = win32::widen(folder + "\\" + std::string(LogFile::kPrefix) + "*.log");
    win32::UniqueFind find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find) return;
    do {
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        Found f;
        const std::string name = win32::narrow(data.cFileName);
        if (!ageOf(name, f.stamp, f.number)) continue;
        f.path = folder + "\\" + name;
        found.push_back(std::move(f));
    } while (FindNextFileW(find.get(), &data));
    if (found.size() <= static_cast<size_t>(keep)) return;
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
    });
    for (size_t i = static_cast<size_t>(keep); i < found.size(); ++i) {
        if (found[i].path == except) continue;
        DeleteFileW(win32::widen(found[i].path).c_str());
    }
}

LogFile::LogFile(const std::string& folder) : LogFile(folder, [] {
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
    logger::attachFile(this);
}

LogFile::~LogFile() { logger::attachFile(nullptr); }

void LogFile::writeLine(std::string_view level, std::string_view message) noexcept {
    try {
        SYSTEMTIME t;
        GetLocalTime(&t);
        char head[64];
        std::snprintf(head, sizeof head, "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", t.wYear, t.wMonth, t.wDay,
                      t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, GetCurrentThreadId());
        std::string line(head);
        line.reserve(line.size() + level.size() + message.size() + 4);
        line.append(level).append(": ");
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.remove_suffix(1);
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
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return win32::narrow(folder);
}

}  // namespace zu
