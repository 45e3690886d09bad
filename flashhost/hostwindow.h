#pragma once
// One window of the stand-in library: the control window the program gets from FPC_CreateWindowA,
// the listener it registered, and the movie playing in it. Everything that reaches the program's
// listener, or answers a call into the movie, runs on the window's own thread.
#include <windows.h>

#include "abi/finboxapi.h"
#include "heap.h"
#include "lock.h"
#include "text.h"

namespace flashhost {

class MoviePlayer;

// Private messages the player and other threads send to the window's thread.
inline constexpr UINT WM_HOST_FLASHCALL = WM_APP + 0x301;     // lParam: CallExchange*
inline constexpr UINT WM_HOST_FSCOMMAND = WM_APP + 0x302;     // lParam: FSCommandExchange*
inline constexpr UINT WM_HOST_CALLFUNCTION = WM_APP + 0x303;  // lParam: CallExchange*
inline constexpr UINT WM_HOST_CLOSEITEM = WM_APP + 0x304;     // returns 0 missing, 1 enabled, 2 grayed

struct CallExchange {
    Text request;
    Text reply;
    bool answered = false;
};

// The sender's texts, alive until its SendMessage returns.
struct FSCommandExchange {
    const char* command;
    const char* args;
};

// How many of the last transcript lines the window shows.
inline constexpr size_t kShownLines = 18;

class HostWindow {
public:
    explicit HostWindow(HWND hwnd) : hwnd(hwnd) {}
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    const HWND hwnd;
    finbox::FlashEventListener listener = nullptr;
    LPARAM listenerUser = 0;
    Text allowScriptAccess;

    // Set by FPCSetReturnValueA while the listener runs for a call.
    Text pendingReturn;
    bool hasPendingReturn = false;

    Owned<MoviePlayer> player;

    // Lines shown in the window (the tail of the transcript), for people watching or taking pictures.
    // The window is repainted on a timer, not per line: a flood of callbacks must not wait for painting.
    void show(const Text& line);
    // Timer tick: asks for a repaint when lines came since the last one.
    void repaintIfChanged();
    // Copies the shown lines, oldest first, into `out`; returns how many there are.
    size_t shownLines(Text (&out)[kShownLines]);
    Text movieName;

    // Window-thread handlers of the private messages.
    void deliverFlashCall(CallExchange& exchange);
    void deliverFSCommand(const FSCommandExchange& exchange);
    void answerCallFunction(CallExchange& exchange);

private:
    Lock linesLock;
    Text lines[kShownLines];  // a ring: the oldest at firstLine
    size_t firstLine = 0;
    size_t lineCount = 0;
    bool linesChanged = false;
};

// The timer that repaints a window whose lines changed, and how often it runs.
inline constexpr UINT_PTR kRepaintTimer = 1;
inline constexpr UINT kRepaintMs = 40;

// The process-wide table of the library's windows.
HostWindow* findWindow(HWND hwnd);
HostWindow* createWindowEntry(HWND hwnd);
void removeWindowEntry(HWND hwnd);

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace flashhost
