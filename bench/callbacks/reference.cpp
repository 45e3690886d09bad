// The least a program must do to relay a child's output lines to the movie as progress callbacks, as the
// bound the installer is measured against (bench/callbacks.sh runs both alike under the same watcher):
// the child's pipe is read in 64 KiB batches and cut into lines; each line makes the two debugger-output
// lines the installer logs for a callback and goes to the window's thread through a queue that posts one
// message per batch (and lingers on a 5 ms timer while lines keep coming, as the installer does); the window's
// thread hands each line to the host library's FPCCallFunctionA. No log file, no script-value layer.
//
// The movie starts it: its first call ("start") runs the child. When the child's output has ended and every
// line was delivered, the window is destroyed and the program exits with 0.
//   velvin_callbacks_reference     environment: VELVIN_REFERENCE_HOST (the host library), VELVIN_REFERENCE_MOVIE
//                                  (the movie), VELVIN_REFERENCE_CHILD (the program whose output is relayed)
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "abi/finboxapi.h"

namespace {

constexpr UINT kDeliveryTimer = 0x5643;
constexpr UINT kDeliveryLingerMs = 5;
constexpr size_t kCallsPerWakeUp = 256;

struct Host {
    finbox::PFPC_LoadRegisteredOCX loadControl = nullptr;
    finbox::PFPC_CreateWindowA createWindow = nullptr;
    finbox::PFPCSetEventListener setListener = nullptr;
    finbox::PFPC_LoadMovieA loadMovie = nullptr;
    finbox::PFPC_PutAllowScriptAccessA allowScriptAccess = nullptr;
    finbox::PFPCCallFunctionA callFunction = nullptr;
};

Host g_host;
HWND g_window = nullptr;
WNDPROC g_libraryProc = nullptr;
UINT g_deliverMessage = 0;
UINT g_doneMessage = 0;
std::string g_child;
HANDLE g_reader = nullptr;

// The lines waiting for the window's thread; a wake is posted only when none is owed.
SRWLOCK g_lock = SRWLOCK_INIT;
std::vector<std::string> g_calls;
size_t g_taken = 0;
bool g_wakeOwed = false;

std::string environment(const char* name) {
    char buffer[32768];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer) {
        std::fprintf(stderr, "%s is not set\n", name);
        std::exit(2);
    }
    return std::string(buffer, n);
}

template <typename T>
void resolve(HMODULE module, const char* name, T& slot) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!slot) {
        std::fprintf(stderr, "the host library lacks %s\n", name);
        std::exit(2);
    }
}

void log(const std::string& message) { OutputDebugStringA(("INFO: " + message + "\n").c_str()); }

std::string progressCall(const std::string& line) {
    std::string request = "<invoke name=\"OnProgress\" returntype=\"xml\"><arguments><string>";
    for (char c : line) {
        if (c == '&')
            request += "&amp;";
        else if (c == '<')
            request += "&lt;";
        else if (c == '>')
            request += "&gt;";
        else
            request.push_back(c);
    }
    return request + "</string></arguments></invoke>";
}

void relay(const std::string& line) {
    log("In DoCallback for FINBOX code");
    std::string request = progressCall(line);
    log(request);
    AcquireSRWLockExclusive(&g_lock);
    g_calls.push_back(std::move(request));
    const bool wake = !g_wakeOwed;
    g_wakeOwed = true;
    ReleaseSRWLockExclusive(&g_lock);
    if (wake) PostMessageA(g_window, g_deliverMessage, 0, 0);
}

DWORD WINAPI readChild(void*) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE ours = nullptr, theirs = nullptr;
    if (!CreatePipe(&ours, &theirs, &inherit, 64 * 1024)) return 1;
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = theirs;
    si.hStdError = theirs;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + g_child + "\"";
    if (!CreateProcessA(g_child.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &si, &pi)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", g_child.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(theirs);
    std::vector<char> buffer(64 * 1024);
    std::string pending;
    DWORD n = 0;
    while (ReadFile(ours, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) && n > 0) {
        size_t start = 0;
        for (size_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') continue;
            pending.append(buffer.data() + start, i - start);
            if (!pending.empty() && pending.back() == '\r') pending.pop_back();
            relay(pending);
            pending.clear();
            start = i + 1;
        }
        pending.append(buffer.data() + start, n - start);
    }
    relay(pending);  // the final line (empty after a last line break)
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ours);
    PostMessageA(g_window, g_doneMessage, 0, 0);
    return 0;
}

// Up to `most` calls; true when more are left.
bool deliver(size_t most, size_t& delivered) {
    std::vector<std::string> batch;
    AcquireSRWLockExclusive(&g_lock);
    const size_t end = g_calls.size() - g_taken > most ? g_taken + most : g_calls.size();
    for (; g_taken < end; ++g_taken)
        batch.push_back(std::move(g_calls[g_taken]));
    const bool more = g_taken < g_calls.size();
    ReleaseSRWLockExclusive(&g_lock);
    for (const std::string& request : batch) {
        char reply[finbox::kCallBufferSize] = {};
        DWORD length = finbox::kCallBufferSize - 1;
        g_host.callFunction(g_window, request.c_str(), reply, &length);
    }
    delivered = batch.size();
    return more;
}

bool settle() {
    AcquireSRWLockExclusive(&g_lock);
    const bool empty = g_taken == g_calls.size();
    if (empty) g_wakeOwed = false;
    ReleaseSRWLockExclusive(&g_lock);
    return empty;
}

void onWakeUp() {
    size_t delivered = 0;
    if (deliver(kCallsPerWakeUp, delivered))
        PostMessageA(g_window, g_deliverMessage, 0, 0);
    else if (delivered > 0)
        SetTimer(g_window, kDeliveryTimer, kDeliveryLingerMs, nullptr);
    else if (settle())
        KillTimer(g_window, kDeliveryTimer);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == g_deliverMessage || (message == WM_TIMER && wParam == kDeliveryTimer)) {
        onWakeUp();
        return 0;
    }
    if (message == g_doneMessage) {
        size_t delivered = 0;
        while (deliver(static_cast<size_t>(-1), delivered)) {
        }
        KillTimer(hwnd, kDeliveryTimer);
        DestroyWindow(hwnd);
        return 0;
    }
    if (message == WM_NCDESTROY) PostQuitMessage(0);
    return CallWindowProcA(g_libraryProc, hwnd, message, wParam, lParam);
}

void WINAPI listener(HWND, LPARAM, NMHDR* header) {
    if (header->code != finbox::FPCN_FLASHCALL || g_reader) return;
    g_reader = CreateThread(nullptr, 0, &readChild, nullptr, 0, nullptr);
}

}  // namespace

int main() {
    const std::string hostPath = environment("VELVIN_REFERENCE_HOST");
    const std::string movie = environment("VELVIN_REFERENCE_MOVIE");
    g_child = environment("VELVIN_REFERENCE_CHILD");
    if (FAILED(OleInitialize(nullptr))) return 2;
    HMODULE host = LoadLibraryA(hostPath.c_str());
    if (!host) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", hostPath.c_str(), GetLastError());
        return 2;
    }
    resolve(host, "FPC_LoadRegisteredOCX", g_host.loadControl);
    resolve(host, "FPC_CreateWindowA", g_host.createWindow);
    resolve(host, "FPCSetEventListener", g_host.setListener);
    resolve(host, "FPC_LoadMovieA", g_host.loadMovie);
    resolve(host, "FPC_PutAllowScriptAccessA", g_host.allowScriptAccess);
    resolve(host, "FPCCallFunctionA", g_host.callFunction);
    g_deliverMessage = RegisterWindowMessageA("VelvinReferenceDeliver");
    g_doneMessage = RegisterWindowMessageA("VelvinReferenceDone");

    g_window = g_host.createWindow(g_host.loadControl(), finbox::kFlashWindowExStyle, "Velvin Desktop Installer",
                                   finbox::kFlashWindowStyle, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (!g_window) return 2;
    g_host.setListener(g_window, &listener, 0);
    g_libraryProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(g_window, GWLP_WNDPROC));
    SetWindowLongPtrA(g_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
    if (FAILED(g_host.loadMovie(g_window, 0, movie.c_str()))) return 2;
    g_host.allowScriptAccess(g_window, "always");
    ShowWindow(g_window, SW_SHOW);
    UpdateWindow(g_window);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (g_reader) {
        WaitForSingleObject(g_reader, INFINITE);
        CloseHandle(g_reader);
    }
    OleUninitialize();
    return 0;
}
