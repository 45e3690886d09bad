#pragma once
// One window of the stand-in library: the control window the program gets from FPC_CreateWindowA,
// the listener it registered, and the movie playing in it. Everything that reaches the program's
// listener, or answers a call into the movie, runs on the window's own thread.
#include <windows.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "installer/finboxapi.h"

namespace flashhost {

class MoviePlayer;

// Private messages the player and other threads send to the window's thread.
inline constexpr UINT WM_HOST_FLASHCALL = WM_APP + 0x301;     // lParam: CallExchange*
inline constexpr UINT WM_HOST_FSCOMMAND = WM_APP + 0x302;     // lParam: FSCommandExchange*
inline constexpr UINT WM_HOST_CALLFUNCTION = WM_APP + 0x303;  // lParam: CallExchange*
inline constexpr UINT WM_HOST_CLOSEITEM = WM_APP + 0x304;     // returns 0 missing, 1 enabled, 2 grayed

struct CallExchange {
    std::string request;
    std::string reply;
    bool answered = false;
};

struct FSCommandExchange {
    std::string command;
    std::string args;
};

class HostWindow {
public:
    explicit HostWindow(HWND hwnd) : hwnd(hwnd) {}
    ~HostWindow();

    const HWND hwnd;
    finbox::FlashEventListener listener = nullptr;
    LPARAM listenerUser = 0;
    std::string allowScriptAccess;

    // Set by FPCSetReturnValueA while the listener runs for a call.
    std::string pendingReturn;
    bool hasPendingReturn = false;

    std::unique_ptr<MoviePlayer> player;

    // Lines shown in the window (the tail of the transcript), for people watching or taking pictures.
    // The window is repainted on a timer, not per line: a flood of callbacks must not wait for painting.
    void show(const std::string& line);
    // Timer tick: asks for a repaint when lines came since the last one.
    void repaintIfChanged();
    std::deque<std::string> shownLines();
    std::string movieName;

    // Window-thread handlers of the private messages.
    void deliverFlashCall(CallExchange& exchange);
    void deliverFSCommand(const FSCommandExchange& exchange);
    void answerCallFunction(CallExchange& exchange);

private:
    std::mutex linesMutex;
    std::deque<std::string> lines;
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
