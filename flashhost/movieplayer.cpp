#include "movieplayer.h"

#include <chrono>
#include <cstdio>

#include "hostwindow.h"

namespace flashhost {
namespace {

std::string expandEnvironment(const std::string& text) {
    DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::string out(needed, '\0');
    DWORD written = ExpandEnvironmentStringsA(text.c_str(), out.data(), needed);
    if (written == 0 || written > needed) return text;
    out.resize(written - 1);
    return out;
}

// How long the player waits for the program to show the window before it starts anyway.
constexpr int kShowTimeoutMs = 15000;

}  // namespace

MoviePlayer::MoviePlayer(HostWindow& window, std::vector<Step> steps) : window(window), steps(std::move(steps)) {}

MoviePlayer::~MoviePlayer() { stop(); }

void MoviePlayer::start() { thread.reset(CreateThread(nullptr, 0, &MoviePlayer::threadMain, this, 0, nullptr)); }

void MoviePlayer::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (!thread) return;
    HANDLE h = thread.get();
    if (GetThreadId(h) == GetCurrentThreadId()) return;
    // Serve messages sent to this thread while waiting: the player may be inside a SendMessage to us.
    while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    thread.reset();
}

DWORD WINAPI MoviePlayer::threadMain(void* self) {
    static_cast<MoviePlayer*>(self)->run();
    return 0;
}

void MoviePlayer::run() {
    // A movie starts playing once its window is on screen, as the program's construction finishes.
    for (int waited = 0; !IsWindowVisible(window.hwnd) && waited < kShowTimeoutMs; waited += 20)
        if (!sleepFor(20)) return;
    for (const Step& step : steps) {
        if (stopping) return;
        execute(step);
    }
    if (!stopping) record("end");
}

bool MoviePlayer::sleepFor(int64_t ms) {
    std::unique_lock lock(mutex);
    return !changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
}

bool MoviePlayer::waitForCallback(const std::string& name, int64_t ms) {
    std::unique_lock lock(mutex);
    auto found = [&] {
        for (auto it = unconsumedCallbacks.begin(); it != unconsumedCallbacks.end(); ++it) {
            if (*it == name) {
                unconsumedCallbacks.erase(it);
                return true;
            }
        }
        return false;
    };
    bool ok = changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping || found(); });
    return ok && !stopping;
}

void MoviePlayer::record(const std::string& line) {
    window.show(line);
    std::lock_guard lock(mutex);
    if (transcriptPath.empty()) return;
    // Opened per line so that every line is on disk at once, even if the process is killed later.
    if (FILE* out = fopen(transcriptPath.c_str(), "ab")) {
        fwrite(line.data(), 1, line.size(), out);
        fputc('\n', out);
        fclose(out);
    }
}

std::string MoviePlayer::onCallback(const std::string& request) {
    record("callback " + request);
    std::string name = invokeName(request);
    std::string reply = "<null/>";
    {
        std::lock_guard lock(mutex);
        unconsumedCallbacks.push_back(name);
        auto it = answers.find(name);
        if (it != answers.end()) reply = it->second;
    }
    changed.notify_all();
    return reply;
}

void MoviePlayer::execute(const Step& step) {
    HWND hwnd = window.hwnd;
    switch (step.kind) {
        case StepKind::Transcript: {
            std::string path = expandEnvironment(step.text);
            std::lock_guard lock(mutex);
            transcriptPath = path;
            if (FILE* out = fopen(transcriptPath.c_str(), "wb")) fclose(out);
            break;
        }
        case StepKind::Call: {
            record("call " + step.text);
            CallExchange exchange;
            exchange.request = step.text;
            if (!SendMessageA(hwnd, WM_HOST_FLASHCALL, 0, reinterpret_cast<LPARAM>(&exchange))) {
                record("error window gone");
                stopping = true;
                return;
            }
            record(exchange.reply.empty() ? std::string("reply") : "reply " + exchange.reply);
            break;
        }
        case StepKind::FSCommand: {
            record(step.text.empty() ? "fscommand " + step.name : "fscommand " + step.name + " " + step.text);
            FSCommandExchange exchange{step.name, step.text};
            SendMessageA(hwnd, WM_HOST_FSCOMMAND, 0, reinterpret_cast<LPARAM>(&exchange));
            break;
        }
        case StepKind::Wait:
            if (waitForCallback(step.name, step.number))
                record("waited " + step.name);
            else if (!stopping)
                record("timeout " + step.name);
            break;
        case StepKind::Answer: {
            std::lock_guard lock(mutex);
            answers[step.name] = step.text;
            break;
        }
        case StepKind::Pause:
            sleepFor(step.number);
            break;
        case StepKind::Cursor:
            // A real pointer move: the window under the pointer, or the one holding the capture, gets
            // WM_MOUSEMOVE with the buttons really held.
            SetCursorPos(step.x, step.y);
            sleepFor(100);
            break;
        case StepKind::Press:
        case StepKind::Release: {
            INPUT input{};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = step.kind == StepKind::Press ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
            SendInput(1, &input, sizeof(input));
            sleepFor(100);
            break;
        }
        case StepKind::Mouse:
            SendMessageA(hwnd, WM_MOUSEMOVE, static_cast<WPARAM>(step.number),
                         MAKELPARAM(static_cast<WORD>(step.x), static_cast<WORD>(step.y)));
            break;
        case StepKind::LButtonUp:
            SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
            break;
        case StepKind::Close:
            // What Alt+F4 turns into: the system command, which DefWindowProc makes a WM_CLOSE.
            record("close");
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            sleepFor(200);
            break;
        case StepKind::AltF4: {
            record("altf4");
            SetForegroundWindow(hwnd);
            sleepFor(100);
            INPUT keys[4] = {};
            const WORD codes[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
            for (int i = 0; i < 4; ++i) {
                keys[i].type = INPUT_KEYBOARD;
                keys[i].ki.wVk = codes[i];
                keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
            }
            SendInput(4, keys, sizeof(INPUT));
            sleepFor(300);
            break;
        }
        case StepKind::Note:
            record("note " + step.text);
            break;
        case StepKind::Window: {
            RECT r{};
            GetWindowRect(hwnd, &r);
            record("window " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                   std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top));
            break;
        }
        case StepKind::CloseItem: {
            LRESULT state = SendMessageA(hwnd, WM_HOST_CLOSEITEM, 0, 0);
            record(state == 2 ? "closeitem grayed" : state == 1 ? "closeitem enabled" : "closeitem missing");
            break;
        }
    }
}

}  // namespace flashhost
