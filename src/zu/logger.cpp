/*
 * Passes each message to a replaceable sink and, when one is attached, to a log file. Both targets
 * are atomic pointers that can be swapped while other threads log, and neither is owned here.
 */
#include "zu/logger.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zu::logger {
namespace {
std::atomic<Sink> g_sink{nullptr};
std::atomic<LineFile*> g_file{nullptr};

void debugOutput(const std::string& line) {
#ifdef _WIN32
    OutputDebugStringA(line.c_str());
#else
    (void)line;
#endif
}
}  // namespace

void setSink(Sink sink) noexcept { g_sink.store(sink); }

void attachFile(LineFile* file) noexcept { g_file.store(file); }

std::string filePath() {
    LineFile* file = g_file.load();
    // Empty means that no file is attached.
    return file ? file->path() : std::string();
}

void write(std::string_view level, std::string_view message) noexcept {
    try {
        std::string line;
        line.reserve(level.size() + message.size() + 9);
        line.append(level).append(": ");
        line.append(message);
        line.push_back('\n');
        // Loaded once, so the null test and the call use the same pointer; null selects
        // debugOutput.
        Sink sink = g_sink.load();
        (sink ? sink : debugOutput)(line);
        // The file gets the raw parts, since it adds its own time, thread and line ending.
        if (LineFile* file = g_file.load()) file->writeLine(level, message);
    } catch (...) {
        // Out of memory while logging: the trace line is lost, the caller goes on.
    }
}

}  // namespace zu::logger
