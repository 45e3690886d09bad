// Runs the installer under observation and writes what a person would have seen, one event per line,
// with milliseconds since the start:
//   <ms> status-window <left> <top> <width> <height> "<caption>"   the status window became visible
//   <ms> status-window-answers                                    its thread answered a message (the caption)
//   <ms> status-label <left> <top> <width> <height>                the status line's place in the window
//   <ms> status "<text>"                                          the status line changed
//   <ms> status-window-closed
//   <ms> error-box owner=<status|none|other> icon=<yes|no> "<text>"   an error box appeared (and was dismissed)
//   <ms> flash-window <left> <top> <width> <height> "<title>" status-window=<open|closed>
//   <ms> flash-window-closed
//   <ms> exit <code>
// Before the start it prepares the machine as the options say (the Flash control present or not,
// no movie or trust file left from an earlier run).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct Options {
    std::wstring exe;
    std::wstring report;
    std::wstring flashVersion;  // empty: the control is missing
    std::wstring control;       // the stand-in control's DLL: registered when present, unregistered when missing
    std::vector<std::wstring> removeFiles;
    int dismissAfterMs = 300;
    int timeoutMs = 120000;
    bool keepFlash = false;
};

std::string narrow(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string quoted(const std::wstring& w) {
    std::string s = narrow(w), out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out.push_back(c);
    }
    return out + "\"";
}

// A message box shows its icon in a static control: id 0x14 on Windows, stc1 (0x440) on Wine.
bool hasIcon(HWND box) {
    for (int id : {0x14, 0x440}) {
        HWND item = GetDlgItem(box, id);
        if (item && IsWindowVisible(item) && SendMessageW(item, STM_GETICON, 0, 0)) return true;
    }
    return false;
}

std::wstring textOf(HWND hwnd) {
    wchar_t buffer[2048] = {};
    // SendMessageTimeout: a busy or hung main thread must not stop the observer.
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 1000, &result))
        return L"<no answer>";
    return buffer;
}

struct Finder {
    DWORD pid;
    const wchar_t* className;
    const wchar_t* title;
    HWND found = nullptr;
};

BOOL CALLBACK findTopLevel(HWND hwnd, LPARAM param) {
    auto* f = reinterpret_cast<Finder*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != f->pid) return TRUE;
    wchar_t cls[256] = {};
    GetClassNameW(hwnd, cls, 256);
    if (lstrcmpW(cls, f->className) != 0) return TRUE;
    if (f->title) {
        wchar_t title[256] = {};
        GetWindowTextW(hwnd, title, 256);
        if (lstrcmpW(title, f->title) != 0) return TRUE;
    }
    f->found = hwnd;
    return FALSE;
}

HWND findWindowOf(DWORD pid, const wchar_t* cls, const wchar_t* title = nullptr) {
    Finder f{pid, cls, title};
    EnumWindows(findTopLevel, reinterpret_cast<LPARAM>(&f));
    return f.found;
}

class Report {
public:
    explicit Report(const std::wstring& path) : out(narrow(path), std::ios::binary | std::ios::trunc) {
        start = std::chrono::steady_clock::now();
    }
    long long now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
    void line(const std::string& text) { lineAt(now(), text); }
    // For an event whose details took time to read: the line keeps the moment it was seen.
    void lineAt(long long ms, const std::string& text) {
        out << ms << " " << text << "\n";
        out.flush();
    }
    void restart() { start = std::chrono::steady_clock::now(); }

private:
    std::ofstream out;
    std::chrono::steady_clock::time_point start;
};

// Calls the stand-in control's DllRegisterServer or DllUnregisterServer, so "missing" is really missing:
// the program's host finds the control by its class registration.
bool callControl(const std::wstring& path, const char* entry) {
    std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> module(LoadLibraryW(path.c_str()),
                                                                                   &FreeLibrary);
    if (!module) return false;
    auto function = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(module.get(), entry)));
    return function && SUCCEEDED(function());
}

void prepareFlash(const Options& o) {
    if (o.keepFlash) return;
    const wchar_t* key = L"SOFTWARE\\Macromedia\\FlashPlayerActiveX";
    if (o.flashVersion.empty()) {
        if (!o.control.empty() && !callControl(o.control, "DllUnregisterServer"))
            fwprintf(stderr, L"could not unregister the control %ls\n", o.control.c_str());
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key, KEY_WOW64_32KEY, 0);
        return;
    }
    if (!o.control.empty() && !callControl(o.control, "DllRegisterServer"))
        fwprintf(stderr, L"could not register the control %ls\n", o.control.c_str());
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr, &h, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExW(h, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(o.flashVersion.c_str()),
                       static_cast<DWORD>((o.flashVersion.size() + 1) * sizeof(wchar_t)));
        RegDeleteValueW(h, L"InstallArguments");
        RegCloseKey(h);
    }
}

std::wstring rectText(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
           std::to_wstring(r.bottom - r.top);
}

// In the parent's client coordinates.
std::wstring childRectText(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right - r.left) + L" " +
           std::to_wstring(r.bottom - r.top);
}

HWND labelOf(HWND status) { return FindWindowExW(status, nullptr, L"STATIC", nullptr); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::wstring(argv[++i]) : std::wstring(); };
        if (a == L"--exe")
            o.exe = next();
        else if (a == L"--report")
            o.report = next();
        else if (a == L"--flash-version")
            o.flashVersion = next();
        else if (a == L"--control")
            o.control = next();
        else if (a == L"--keep-flash")
            o.keepFlash = true;
        else if (a == L"--remove")
            o.removeFiles.push_back(next());
        else if (a == L"--dismiss-after")
            o.dismissAfterMs = _wtoi(next().c_str());
        else if (a == L"--timeout")
            o.timeoutMs = _wtoi(next().c_str()) * 1000;
        else {
            fwprintf(stderr, L"unknown option %ls\n", a.c_str());
            return 64;
        }
    }
    if (o.exe.empty() || o.report.empty()) {
        fwprintf(stderr,
                 L"usage: watcher --exe PATH --report FILE [--flash-version V] [--control DLL] [--remove FILE]...\n");
        return 64;
    }
    // The program places its windows in physical pixels: measure them so, not as a DPI-unaware observer
    // would be shown them (scaled) on Windows.
    using SetAwarenessFn = BOOL(WINAPI*)(HANDLE);
    if (auto setAwareness = reinterpret_cast<SetAwarenessFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext"))))
        setAwareness(reinterpret_cast<HANDLE>(-4));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    prepareFlash(o);
    for (const auto& f : o.removeFiles)
        DeleteFileW(f.c_str());

    Report report(o.report);
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + o.exe + L"\"";
    report.restart();
    // Wine now and then fails a start with an internal error right after another program ended; the
    // program under test is not at fault there, so try a few times.
    bool started = false;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt) Sleep(500);
        started = CreateProcessW(o.exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        if (!started) startError = GetLastError();
    }
    if (!started) {
        report.line("start-failed " + std::to_string(startError));
        return 65;
    }
    CloseHandle(pi.hThread);
    const DWORD pid = pi.dwProcessId;

    HWND status = nullptr, label = nullptr, flash = nullptr;
    bool statusClosed = false, flashClosed = false;
    std::wstring lastText;
    std::vector<HWND> boxesSeen;
    long long boxSeenAt = -1;
    HWND pendingBox = nullptr;
    for (;;) {
        if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) break;
        if (report.now() > o.timeoutMs) {
            report.line("timeout");
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 5000);
            break;
        }
        if (!status && !statusClosed) {
            HWND s = findWindowOf(pid, L"ZU Installer Progress Window");
            if (s && IsWindowVisible(s)) {
                status = s;
                const long long seenAt = report.now();
                const std::string rect = narrow(rectText(s));
                const std::string caption = quoted(textOf(s));
                report.lineAt(seenAt, "status-window " + rect + " " + caption);
                report.line("status-window-answers");
            }
        }
        if (status && !statusClosed) {
            if (!IsWindow(status)) {
                statusClosed = true;
                report.line("status-window-closed");
            } else {
                if (!label) {
                    label = labelOf(status);
                    if (label) report.line("status-label " + narrow(childRectText(label)));
                }
                if (label) {
                    std::wstring text = textOf(label);
                    if (text != lastText && text != L"<no answer>") {
                        lastText = text;
                        report.line("status " + quoted(text));
                    }
                }
            }
        }
        HWND box = findWindowOf(pid, L"#32770", L"Error");
        if (box && box != pendingBox) {
            bool known = false;
            for (HWND b : boxesSeen)
                known = known || b == box;
            if (!known) {
                boxesSeen.push_back(box);
                pendingBox = box;
                boxSeenAt = report.now();
                HWND owner = GetWindow(box, GW_OWNER);
                std::string ownerText = !owner ? "none" : owner == status ? "status" : "other";
                wchar_t text[2048] = {};
                GetDlgItemTextW(box, 0xFFFF, text, 2048);
                report.line("error-box owner=" + ownerText + " icon=" + (hasIcon(box) ? "yes" : "no") + " " +
                            quoted(text));
            }
        }
        if (pendingBox && report.now() - boxSeenAt >= o.dismissAfterMs) {
            // OK, as a person would press it (WM_CLOSE would answer Cancel).
            PostMessageW(pendingBox, WM_COMMAND, IDOK, 0);
            pendingBox = nullptr;
        }
        if (!flash && !flashClosed) {
            HWND f = findWindowOf(pid, L"VelvinFlashHostWindow");
            if (f && IsWindowVisible(f)) {
                flash = f;
                bool statusOpen = status && IsWindow(status);
                report.line("flash-window " + narrow(rectText(f)) + " " + quoted(textOf(f)) +
                            (statusOpen ? " status-window=open" : " status-window=closed"));
            }
        } else if (flash && !flashClosed && !IsWindow(flash)) {
            flashClosed = true;
            report.line("flash-window-closed");
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (status && !statusClosed) report.line("status-window-closed");
    report.line("exit " + std::to_string(code));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Macromedia\\FlashPlayerActiveX", 0, KEY_READ | KEY_WOW64_32KEY,
                      &key) == ERROR_SUCCESS) {
        auto value = [&](const wchar_t* name) {
            wchar_t buffer[512] = {};
            DWORD size = sizeof(buffer) - sizeof(wchar_t);
            DWORD type = 0;
            if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
                return std::string("<none>");
            return quoted(buffer);
        };
        report.line("flash-control version=" + value(L"Version") + " arguments=" + value(L"InstallArguments"));
        RegCloseKey(key);
    } else {
        report.line("flash-control missing");
    }
    CloseHandle(pi.hProcess);
    return 0;
}
