// Relay throughput: a child writes N lines to standard output; the component installer relays each
// to its progress callback (pipe, reader thread, line cutting). Measures the time from the start of the
// installation to the last line, checks that every line arrived in order, and compares with the same
// child writing straight into the NUL device (the child's own cost).
//   velvin_relay_bench CHILD.exe [LINES] [block|line] [REPEATS]
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/sync.h"
#include "win32/handle.h"
#include "win32/wide.h"
#include "zu/install/baseinstaller.h"
#include "zu/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Starts the child with both output streams on `output` (an inheritable handle); the clock starts
// just before the start.
win32::UniqueHandle startChild(const std::string& child, long lines, const std::string& mode, HANDLE output,
                               Clock::time_point* start) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::wstring command = win32::widen("\"" + child + "\" install bench " + std::to_string(lines) + " " + mode);
    PROCESS_INFORMATION info{};
    *start = Clock::now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &info)) {
        std::fprintf(stderr, "cannot start %s\n", child.c_str());
        std::exit(2);
    }
    win32::UniqueHandle thread(info.hThread);
    return win32::UniqueHandle(info.hProcess);
}

// The child alone, its output going to NUL.
double childAlone(const std::string& child, long lines, const std::string& mode) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    win32::UniqueHandle nul(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    Clock::time_point start;
    win32::UniqueHandle process = startChild(child, lines, mode, nul.get(), &start);
    WaitForSingleObject(process.get(), INFINITE);
    return seconds(Clock::now() - start);
}

// The child writing into an anonymous pipe that a plain synchronous loop reads and discards: what any
// reader of a pipe pays on this platform, without our line cutting or callbacks.
double plainPipe(const std::string& child, long lines, const std::string& mode) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    CreatePipe(&readRaw, &writeRaw, &inherit, 65536);
    win32::UniqueHandle readEnd(readRaw), writeEnd(writeRaw);
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    Clock::time_point start;
    win32::UniqueHandle process = startChild(child, lines, mode, writeEnd.get(), &start);
    writeEnd.reset();
    std::vector<char> buffer(65536);
    DWORD n = 0;
    while (ReadFile(readEnd.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
    }
    double s = seconds(Clock::now() - start);
    WaitForSingleObject(process.get(), INFINITE);
    return s;
}

struct Relay {
    zu::Mutex mutex;
    zu::ConditionVariable done;
    long received = 0;
    long outOfOrder = 0;
    bool last = false;
    Clock::time_point lastAt;
};

double relayed(const std::string& child, long lines, const std::string& mode, long& received, long& outOfOrder) {
    Relay relay;
    zu::install::BaseInstaller::Steps steps;
    steps.ensureDotNet = [](const zu::install::BaseInstaller::Callback&) {};
    steps.fetchInstaller = [&child] { return zu::install::BaseInstaller::Program{child, nullptr}; };
    steps.sharedFolder = [] { return std::string(); };
    auto onProgress = [&relay, lines](const std::string& line) {
        std::lock_guard lock(relay.mutex);
        if (relay.received < lines) {
            if (line != "line " + std::to_string(relay.received)) ++relay.outOfOrder;
        } else if (!line.empty()) {
            ++relay.outOfOrder;
        } else {
            relay.last = true;
            relay.lastAt = Clock::now();
            relay.done.notify_all();
            return;
        }
        ++relay.received;
    };
    zu::ThreadGroup threads;
    zu::install::BaseInstaller installer(
        threads, [](const std::string&) {}, onProgress, [](const std::string&) {}, steps);
    auto start = Clock::now();
    installer.installComponent("bench", {{"required", external::Variant::List{std::to_string(lines), mode}}});
    std::unique_lock lock(relay.mutex);
    relay.done.wait(lock, [&] { return relay.last; });
    received = relay.received;
    outOfOrder = relay.outOfOrder;
    return seconds(relay.lastAt - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CHILD.exe [LINES] [block|line] [REPEATS]\n", argv[0]);
        return 2;
    }
    std::string child = argv[1];
    long lines = argc > 2 ? std::atol(argv[2]) : 100000;
    std::string mode = argc > 3 ? argv[3] : "block";
    int repeats = argc > 4 ? std::atoi(argv[4]) : 3;
    double bytes = 0;
    for (long i = 0; i < lines; ++i)
        bytes += 6 + std::to_string(i).size();

    double bestRelay = 1e9, bestAlone = 1e9, bestPlain = 1e9;
    for (int r = 0; r < repeats; ++r) {
        long received = 0, outOfOrder = 0;
        double s = relayed(child, lines, mode, received, outOfOrder);
        if (received != lines || outOfOrder) {
            std::printf("LOST: %ld of %ld lines relayed, %ld out of order\n", received, lines, outOfOrder);
            return 1;
        }
        bestRelay = std::min(bestRelay, s);
        bestAlone = std::min(bestAlone, childAlone(child, lines, mode));
        bestPlain = std::min(bestPlain, plainPipe(child, lines, mode));
    }
    std::printf("lines=%ld mode=%s bytes=%.0f repeats=%d (best of)\n", lines, mode.c_str(), bytes, repeats);
    std::printf("relayed: %.3f s  %.0f lines/s  %.1f MiB/s  (every line arrived, in order)\n", bestRelay,
                lines / bestRelay, bytes / bestRelay / 1048576.0);
    std::printf("child writing to NUL: %.3f s  relay/child ratio %.2f\n", bestAlone, bestRelay / bestAlone);
    std::printf("plain pipe reader: %.3f s  relay/plain-pipe ratio %.2f\n", bestPlain, bestRelay / bestPlain);
    return 0;
}
