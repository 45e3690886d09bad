/*
 * Tells a copy of this program from a stranger by comparing program file paths, since another
 * program may show the same window title or class. findInstanceHolder polls for a window and
 * resolves its process to a path; only when no window turns up in time does it search the process
 * list.
 */
#include "installer/instanceholder.h"

#include <tlhelp32.h>

#include "installer/settings.h"
#include "ui/window/standardwindow.h"
#include "win32/handle.h"
#include "win32/wide.h"

namespace installer {
namespace {

std::wstring imageOf(HANDLE process) {
    wchar_t path[32768];
    DWORD size = 32768;
    // `size` goes in as the buffer's capacity and comes back as the path's length without the
    // terminator.
    return QueryFullProcessImageNameW(process, 0, path, &size) ? std::wstring(path, size) : std::wstring();
}

std::wstring imageOfProcess(DWORD processId) {
    win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process ? imageOf(process.get()) : std::wstring();
}

bool sameFile(const std::wstring& a, const std::wstring& b) {
    // An empty path means the process could not be read, so it matches nothing, not even another
    // empty one. Case is ignored.
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The movie window by its title, else the status window by its class: what a copy shows.
HWND copysWindow() {
    const BootstrapSettings settings = parseSettings(defaultSettings);
    HWND window = FindWindowW(nullptr, win32::widen(settings.title).c_str());
    return window ? window : FindWindowW(ui::kStandardWindowClass, nullptr);
}

// Whether another process runs from our own program file.
bool copyRuns(const std::wstring& ourImage) {
    win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID != GetCurrentProcessId() && sameFile(imageOfProcess(entry.th32ProcessID), ourImage))
            return true;
    return false;
}

}  // namespace

std::string processImage(DWORD processId) { return win32::narrow(imageOfProcess(processId)); }

InstanceHolder findInstanceHolder(bool nameIsOurs, unsigned waitMs) {
    InstanceHolder holder;
    // The kind starts as AnotherProgram, so the early returns leave it unset.
    if (!nameIsOurs) return holder;
    const std::wstring ourImage = imageOf(GetCurrentProcess());
    // Looks before each sleep and once more at the end: 2000 ms gives 21 looks and 20 sleeps, 0
    // gives a single look.
    for (unsigned waited = 0;; waited += 100) {
        if (HWND window = copysWindow()) {
            DWORD processId = 0;
            GetWindowThreadProcessId(window, &processId);
            const std::wstring image = imageOfProcess(processId);
            holder.image = win32::narrow(image);
            if (!sameFile(image, ourImage)) return holder;  // a window of our names, shown by another program
            holder.kind = InstanceHolder::CopyWithWindow;
            holder.window = window;
            return holder;
        }
        if (waited >= waitMs) break;
        Sleep(100);
    }
    if (copyRuns(ourImage)) holder.kind = InstanceHolder::CopyWithoutWindow;
    return holder;
}

}  // namespace installer
