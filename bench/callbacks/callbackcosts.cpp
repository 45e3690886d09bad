// What the pieces of one progress callback cost under Wine, one at a time: a debugger-output line, a
// SendMessage round trip to another thread's window, the same with a repaint, a transcript line written
// by opening the file each time or through a handle kept open. Prints microseconds per operation.
//   velvin_callback_costs [COUNT] [FOLDER]      (built in the benchmark build, run with wine64)
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Turns two counter readings into seconds: ticks divided by ticks per second. The frequency is
// fixed while the system runs, so the static lambda asks for it once, on the first call. The
// result has no meaningful zero; only the difference of two calls says anything.
double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Times the whole batch, not single calls, so the clock's own cost is spread over n operations. A
// batch of 5000 that takes 0.05 s prints 10.0 us. The mean divides by n, so n must be positive.
template <typename F>
void measure(const char* what, int n, F&& f) {
    double start = now();
    for (int i = 0; i < n; ++i)
        f(i);
    std::printf("%-58s %8.1f us\n", what, (now() - start) * 1e6 / n);
    std::fflush(stdout);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A nonzero answer without any work, so the sender times the switch to this thread and back.
    if (message == WM_APP) return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also marks the invalid area as valid. Without it Windows would keep
        // generating WM_PAINT for the same area.
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r{0, 0, 400, 20};
        DrawTextA(dc, "a line of the transcript", -1, &r, DT_LEFT | DT_SINGLELINE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Lets a second thread own the window, because sent messages run on the thread that created it.
// The thread fills hwnd before it signals ready, so the waiting thread may read hwnd after the
// wait.
struct WindowThread {
    HWND hwnd = nullptr;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static DWORD WINAPI main(void* self) {
        auto* me = static_cast<WindowThread*>(self);
        WNDCLASSA wc{};
        wc.lpfnWndProc = windowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "CallbackCostsWindow";
        RegisterClassA(&wc);
        me->hwnd = CreateWindowExA(0, wc.lpszClassName, "costs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                   nullptr, nullptr, wc.hInstance, nullptr);
        SetEvent(me->ready);
        MSG msg;
        // SendMessageA calls from the other thread are served inside GetMessageA, which calls
        // windowProc directly. WM_PAINT is handed out when nothing else is queued, so several
        // invalidations can end in one repaint.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::string path = std::string(argc > 2 ? argv[2] : ".") + "\\callbackcosts.txt";
    const std::string line =
        "callback <invoke name=\"OnProgress\" returntype=\"xml\"><arguments><string>Line 1234"
        "</string></arguments></invoke>\n";

    measure("OutputDebugStringA, one log line", n,
            [](int) { OutputDebugStringA("INFO: In DoCallback for FINBOX code\n"); });

    WindowThread window;
    HANDLE thread = CreateThread(nullptr, 0, &WindowThread::main, &window, 0, nullptr);
    WaitForSingleObject(window.ready, INFINITE);
    measure("SendMessage to another thread's window, round trip", n,
            [&](int) { SendMessageA(window.hwnd, WM_APP, 0, 0); });
    measure("SendMessage round trip + InvalidateRect (repainted when idle)", n, [&](int) {
        SendMessageA(window.hwnd, WM_APP, 0, 0);
        InvalidateRect(window.hwnd, nullptr, FALSE);
    });

    // Removes what an earlier run left, so the appends start with a new file.
    DeleteFileA(path.c_str());
    measure("transcript line: open, append, close", n, [&](int) {
        // FILE_APPEND_DATA without general write access puts the data at the end of the file, so
        // no seek is needed after reopening.
        HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(f);
    });
    HANDLE f = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    measure("transcript line: WriteFile through a handle kept open", n, [&](int) {
        DWORD written = 0;
        WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    });
    CloseHandle(f);
    DeleteFileA(path.c_str());

    PostMessageA(window.hwnd, WM_CLOSE, 0, 0);
    // windowProc posts no quit message when its window is destroyed, so the loop needs this
    // WM_QUIT to end. The wait matters because the thread works on the local variable window.
    PostThreadMessageA(GetThreadId(thread), WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(window.ready);
    return 0;
}
