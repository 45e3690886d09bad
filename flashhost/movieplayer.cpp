/*
 * Runs the script's steps in order on the player's thread, while calls from the program come in
 * through onCallback on other threads. The two sides meet in the per-function records and the
 * `awaited` fields, all guarded by `lock`: a wait step says what it needs and sleeps on `changed`,
 * and a callback updates the counts and wakes it once the need is met. `stopping` ends every sleep
 * and wait early, so stop() can join the thread without sitting out a time limit. record() takes
 * the same lock, which is not recursive, so it must be called with the lock free.
 */
#include "movieplayer.h"

#include <utility>

#include "hostwindow.h"

namespace flashhost {
namespace {

// The first call only measures, and its result includes the terminating null. A variable may grow
// before the second call, which then reports more than `needed`; in that case, as on failure, the
// text is returned unexpanded.
Text expandEnvironment(const Text& text) {
    DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    Text out;
    out.resize(needed);
    DWORD written = ExpandEnvironmentStringsA(text.c_str(), out.data(), needed);
    if (written == 0 || written > needed) return text;
    // Drops the terminating null that `written` counts: for "abc" the call reports 4 and the text
    // keeps 3 characters.
    out.resize(written - 1);
    return out;
}

// How long the player waits for the program to show the window before it starts anyway.
constexpr int kShowTimeoutMs = 15000;

}  // namespace

MoviePlayer::MoviePlayer(HostWindow& window, List<Step> steps) : window(window), steps(std::move(steps)) {}

MoviePlayer::~MoviePlayer() { stop(); }

// The thread works on `this`, so the object has to outlive it; the destructor calls stop() for
// that reason.
void MoviePlayer::start() { thread.reset(CreateThread(nullptr, 0, &MoviePlayer::threadMain, this, 0, nullptr)); }

// Can be called more than once: without a thread handle it only sets the flag and wakes sleepers.
void MoviePlayer::stop() {
    {
        // The flag is set under the lock so that a waiter cannot test it, find it false and then
        // go to sleep after the wake-up has already been sent.
        Guard guard(lock);
        stopping = true;
    }
    changed.wakeAll();
    if (!thread) return;
    HANDLE h = thread.get();
    // The player's own thread cannot wait for its own end; that would hang forever.
    if (GetThreadId(h) == GetCurrentThreadId()) return;
    // Serve messages sent to this thread while waiting: the player may be inside a SendMessage to us.
    while (MsgWaitForMultipleObjects(1, &h, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        // PeekMessageW dispatches the pending sent messages itself. PM_NOREMOVE and the
        // QS_SENDMESSAGE filter leave posted messages in the queue for the thread's normal loop.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    thread.reset();
}

DWORD WINAPI MoviePlayer::threadMain(void* self) {
    static_cast<MoviePlayer*>(self)->run();
    return 0;
}

// Polls for a visible window in 20 ms sleeps, at most 750 of them, then starts regardless. The
// closing "end" line is written only when the script ran through without being stopped.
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

// True when the full time passed, false when the player is stopping. Zero or a negative time does
// not sleep.
bool MoviePlayer::sleepFor(int64_t ms) {
    Guard guard(lock);
    return !changed.waitFor(guard, ms, [this] { return stopping.load(); });
}

// Finds the record by name or adds one with zero counts, so waiting for a function that was never
// called is fine. Adding may move the whole array: a reference returned earlier must not be used
// after another call of this method.
MoviePlayer::Function& MoviePlayer::function(const Text& name) {
    for (Function& f : functions)
        if (f.name == name) return f;
    Function added;
    added.name = name;
    return functions.push(std::move(added));
}

// Runs both in the waiter's predicate and in onCallback. `awaitedName` points at the text of the
// running step, so it is read only while `awaited` is not Nothing.
bool MoviePlayer::awaitedHolds() {
    switch (awaited) {
        case Awaited::UnconsumedCall: return function(*awaitedName).unconsumedCalls > 0;
        case Awaited::CallCount: return function(*awaitedName).calls >= awaitedCount;
        case Awaited::Nothing: break;
    }
    return false;
}

// Takes one call from the count, including one that arrived before the wait began. After two early
// callbacks, two wait steps pass at once and a third waits. A timeout takes nothing.
bool MoviePlayer::waitForCallback(const Text& name, int64_t ms) {
    Guard guard(lock);
    awaited = Awaited::UnconsumedCall;
    awaitedName = &name;
    // The wait releases the lock while it sleeps, which lets onCallback in to raise the counts.
    bool ok = changed.waitFor(guard, ms, [this] { return stopping || awaitedHolds(); });
    awaited = Awaited::Nothing;
    if (!ok || stopping) return false;
    --function(name).unconsumedCalls;
    return true;
}

// Compares the total since the start and consumes nothing: with 5 calls already made, waiting for
// 3 returns at once, and repeating it does too.
bool MoviePlayer::waitForCalls(const Text& name, int64_t count, int64_t ms) {
    Guard guard(lock);
    awaited = Awaited::CallCount;
    awaitedName = &name;
    awaitedCount = count;
    bool ok = changed.waitFor(guard, ms, [this] { return stopping || awaitedHolds(); });
    awaited = Awaited::Nothing;
    return ok && !stopping;
}

void MoviePlayer::record(const Text& line) {
    window.show(line);
    Guard guard(lock);
    // Until a transcript step has opened the file, lines are only shown in the window.
    if (!transcript) return;
    // One write per line through the open file: each line is with the system at once, so it survives
    // the process being killed later, without opening the file for every line.
    Text text = join(line, "\n");
    DWORD written = 0;
    WriteFile(transcript.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The callback line is recorded before the counts go up, so in the transcript it precedes the
// "waited" or "calls" line that it triggers.
Text MoviePlayer::onCallback(const Text& request) {
    record(join("callback ", request));
    Text name = invokeName(request);
    Text reply = "<null/>";
    bool wake = false;
    {
        Guard guard(lock);
        Function& called = function(name);
        ++called.unconsumedCalls;
        ++called.calls;
        // Copied out before awaitedHolds(), which may add a record and leave `called` dangling.
        if (called.answered) reply = called.answer;
        wake = awaitedHolds();
    }
    if (wake) changed.wakeAll();
    return reply;
}

void MoviePlayer::execute(const Step& step) {
    HWND hwnd = window.hwnd;
    switch (step.kind) {
        case StepKind::Transcript: {
            Text path = expandEnvironment(step.text);
            // Callbacks on other threads may be writing through the old handle, so it is replaced
            // under the lock.
            Guard guard(lock);
            // Started afresh; others may read it while the movie plays.
            transcript.reset(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
            break;
        }
        case StepKind::Call: {
            record(join("call ", step.text));
            CallExchange exchange;
            exchange.request = step.text;
            // SendMessageA returns only after the window's thread has handled the call, so the
            // exchange can live on this stack. Zero is taken to mean that the window is gone, and
            // the script ends here without an "end" line.
            if (!SendMessageA(hwnd, WM_HOST_FLASHCALL, 0, reinterpret_cast<LPARAM>(&exchange))) {
                record("error window gone");
                stopping = true;
                return;
            }
            record(exchange.reply.empty() ? Text("reply") : join("reply ", exchange.reply));
            break;
        }
        case StepKind::FSCommand: {
            record(step.text.empty() ? join("fscommand ", step.name) : join("fscommand ", step.name, " ", step.text));
            FSCommandExchange exchange{step.name.c_str(), step.text.c_str()};
            SendMessageA(hwnd, WM_HOST_FSCOMMAND, 0, reinterpret_cast<LPARAM>(&exchange));
            break;
        }
        // A timeout is only noted and the script goes on; a stop writes neither line.
        case StepKind::Wait:
            if (waitForCallback(step.name, step.number))
                record(join("waited ", step.name));
            else if (!stopping)
                record(join("timeout ", step.name));
            break;
        case StepKind::Calls:
            if (waitForCalls(step.name, step.count, step.number))
                record(join("calls ", step.name, " ").appendNumber(step.count));
            else if (!stopping)
                record(join("timeout ", step.name));
            break;
        // The answer stays in force for later calls of that function until another answer step
        // replaces it. Calls made before this step got "<null/>".
        case StepKind::Answer: {
            Guard guard(lock);
            Function& answered = function(step.name);
            answered.answer = step.text;
            answered.answered = true;
            break;
        }
        case StepKind::Pause: sleepFor(step.number); break;
        case StepKind::Cursor:
            // A real pointer move: the window under the pointer, or the one holding the capture, gets
            // WM_MOUSEMOVE with the buttons really held.
            SetCursorPos(step.x, step.y);
            sleepFor(100);
            break;
        // The button stays down until a release step, so cursor steps in between make a drag.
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
            // Goes straight to the window without moving the pointer. The WORD casts keep negative
            // coordinates in 16 bits: -5 becomes 0xFFFB, which a receiver reading signed values
            // sees as -5.
            SendMessageA(hwnd, WM_MOUSEMOVE, static_cast<WPARAM>(step.number),
                         MAKELPARAM(static_cast<WORD>(step.x), static_cast<WORD>(step.y)));
            break;
        case StepKind::LButtonUp: SendMessageA(hwnd, WM_LBUTTONUP, 0, 0); break;
        case StepKind::Close:
            // What Alt+F4 turns into: the system command, which DefWindowProc makes a WM_CLOSE.
            record("close");
            // Posted, not sent, so the player does not block while the program handles the
            // closing.
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            sleepFor(200);
            break;
        case StepKind::AltF4: {
            record("altf4");
            // SendInput goes to whichever window has the keyboard focus, so this one is brought
            // forward first.
            SetForegroundWindow(hwnd);
            sleepFor(100);
            INPUT keys[4] = {};
            const WORD codes[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
            // The order is Alt down, F4 down, F4 up, Alt up: the first two entries press, the last
            // two release.
            for (int i = 0; i < 4; ++i) {
                keys[i].type = INPUT_KEYBOARD;
                keys[i].ki.wVk = codes[i];
                keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
            }
            SendInput(4, keys, sizeof(INPUT));
            sleepFor(300);
            break;
        }
        case StepKind::Note: record(join("note ", step.text)); break;
        case StepKind::Window: {
            RECT r{};
            // Screen coordinates, written as left, top, width and height: edges 100, 50, 900, 650
            // give "window 100 50 800 600".
            GetWindowRect(hwnd, &r);
            Text line = "window ";
            line.appendNumber(r.left).push(' ').appendNumber(r.top).push(' ');
            line.appendNumber(r.right - r.left).push(' ').appendNumber(r.bottom - r.top);
            record(line);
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
