// velvin_download_bench <url> <output file>: one download through MonitoredHttpDownloader (WinHTTP),
// streamed to disk; prints the byte count, the time and the process's peak memory as key=value lines.
// Driven by bench/download.sh, which compares it with curl on the same file and server.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/exception.h"
#include "win32/wide.h"
#include "zu/net/monitoredhttpdownloader.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velvin_download_bench <url> <output file>\n");
        return 2;
    }
    std::string url = win32::narrow(argv[1]);
    std::string path = win32::narrow(argv[2]);
    if (!path.empty() && path[0] == '/') path = "Z:" + path;  // a Linux path from the script

    std::int64_t progressCalls = 0;
    std::int32_t lastTotal = 0;
    zu::net::MonitoredHttpDownloader downloader([&](std::int32_t done, std::int32_t) {
        ++progressCalls;
        lastTotal = done;
    });
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    try {
        downloader.download(url, path);
    } catch (const zu::ZUException& e) {
        std::fprintf(stderr, "download failed: %s (%s)\n", e.what(), e.causeMessage().c_str());
        return 1;
    }
    QueryPerformanceCounter(&end);
    double seconds = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(win32::widen(path).c_str(), GetFileExInfoStandard, &data);
    unsigned long long bytes = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    std::printf(
        "bytes=%llu\nseconds=%.3f\nmib_per_second=%.1f\npeak_working_set_kib=%llu\npeak_private_kib=%llu\n"
        "progress_calls=%lld\nprogress_last=%ld\n",
        bytes, seconds, static_cast<double>(bytes) / 1048576.0 / seconds,
        static_cast<unsigned long long>(memory.PeakWorkingSetSize / 1024),
        static_cast<unsigned long long>(memory.PeakPagefileUsage / 1024), static_cast<long long>(progressCalls),
        static_cast<long>(lastTotal));
    return 0;
}
