#include "base/logger.h"

#include <atomic>
#include <mutex>

#include "base/sync.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zu::logger {
namespace {
// Tests' replacement for the debugger output.
std::atomic<Sink> g_sink{nullptr};

// Which file the lines also go to. The program owns the file and its attachment (a FileAttachment); this
// is only the slot the logger reads it from, process-wide because the logger is called from every layer
// and thread without a context to carry it. The lock is held while a line is written and while the file
// is changed, so detaching waits for writers in progress: no line reaches a closed file.
struct FileAttachPoint {
    Mutex mutex;
    LineFile* file = nullptr;
};
FileAttachPoint& fileAttachPoint() noexcept {
    static FileAttachPoint point;
    return point;
}

void debugOutput(const std::string& line) {
#ifdef _WIN32
    OutputDebugStringA(line.c_str());
#else
    (void)line;
#endif
}
}  // namespace

void setSink(Sink sink) noexcept { g_sink.store(sink); }

void attachFile(LineFile* file) noexcept {
    FileAttachPoint& point = fileAttachPoint();
    std::lock_guard lock(point.mutex);
    point.file = file;
}

std::string filePath() {
    FileAttachPoint& point = fileAttachPoint();
    std::lock_guard lock(point.mutex);
    return point.file ? point.file->path() : std::string();
}

void write(std::string_view level, std::string_view message) noexcept {
    try {
        std::string line;
        line.reserve(level.size() + message.size() + 9);
        line.append(level).append(": ");
        line.append(message);
        line.push_back('\n');
        Sink sink = g_sink.load();
        (sink ? sink : debugOutput)(line);
        FileAttachPoint& point = fileAttachPoint();
        std::lock_guard lock(point.mutex);
        if (point.file) point.file->writeLine(level, message);
    } catch (...) {
        // Out of memory while logging: the trace line is lost, the caller goes on.
    }
}

}  // namespace zu::logger
