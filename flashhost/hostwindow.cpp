#include "hostwindow.h"

#include "movieplayer.h"

namespace flashhost {
namespace {

std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}

std::map<HWND, std::unique_ptr<HostWindow>>& table() {
    static std::map<HWND, std::unique_ptr<HostWindow>> t;
    return t;
}

constexpr size_t kShownLines = 18;

void paint(HostWindow& window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window.hwnd, &ps);
    RECT client;
    GetClientRect(window.hwnd, &client);
    HBRUSH background = CreateSolidBrush(RGB(24, 44, 84));
    FillRect(dc, &client, background);
    DeleteObject(background);
    RECT band = {0, 0, client.right, 56};
    HBRUSH bandBrush = CreateSolidBrush(RGB(242, 140, 40));
    FillRect(dc, &band, bandBrush);
    DeleteObject(bandBrush);

    SetBkMode(dc, TRANSPARENT);
    HFONT titleFont = CreateFontA(26, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ old = SelectObject(dc, titleFont);
    SetTextColor(dc, RGB(255, 255, 255));
    char title[256] = {};
    GetWindowTextA(window.hwnd, title, sizeof(title));
    RECT titleRect = {16, 12, client.right - 16, 50};
    DrawTextA(dc, title, -1, &titleRect, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);

    HFONT textFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    SelectObject(dc, textFont);
    SetTextColor(dc, RGB(200, 215, 240));
    RECT movieRect = {16, 64, client.right - 16, 84};
    std::string movie = "movie: " + window.movieName;
    DrawTextA(dc, movie.c_str(), -1, &movieRect, DT_LEFT | DT_SINGLELINE | DT_PATH_ELLIPSIS);

    SetTextColor(dc, RGB(255, 255, 255));
    int y = 92;
    for (const std::string& line : window.shownLines()) {
        RECT r = {16, y, client.right - 16, y + 17};
        DrawTextA(dc, line.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        y += 17;
    }
    SelectObject(dc, old);
    DeleteObject(titleFont);
    DeleteObject(textFont);
    EndPaint(window.hwnd, &ps);
}

}  // namespace

HostWindow::~HostWindow() = default;

void HostWindow::show(const std::string& line) {
    {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
        while (lines.size() > kShownLines) lines.pop_front();
        linesChanged = true;
    }
}

void HostWindow::repaintIfChanged() {
    {
        std::lock_guard lock(linesMutex);
        if (!linesChanged) return;
        linesChanged = false;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

std::deque<std::string> HostWindow::shownLines() {
    std::lock_guard lock(linesMutex);
    return lines;
}

void HostWindow::deliverFlashCall(CallExchange& exchange) {
    pendingReturn.clear();
    hasPendingReturn = false;
    if (listener) {
        finbox::SFPCFlashCallInfoStructA info{};
        info.hdr.hwndFrom = hwnd;
        info.hdr.idFrom = 0;
        info.hdr.code = finbox::FPCN_FLASHCALL;
        info.request = exchange.request.c_str();
        listener(hwnd, listenerUser, &info.hdr);
    }
    exchange.answered = hasPendingReturn;
    exchange.reply = pendingReturn;
}

void HostWindow::deliverFSCommand(const FSCommandExchange& exchange) {
    if (!listener) return;
    finbox::SFPCFSCommandInfoStructA info{};
    info.hdr.hwndFrom = hwnd;
    info.hdr.code = finbox::FPCN_FSCOMMAND;
    info.command = exchange.command.c_str();
    info.args = exchange.args.c_str();
    listener(hwnd, listenerUser, &info.hdr);
}

void HostWindow::answerCallFunction(CallExchange& exchange) {
    if (player) {
        exchange.reply = player->onCallback(exchange.request);
    } else {
        exchange.reply = "<null/>";
    }
    exchange.answered = true;
}

HostWindow* findWindow(HWND hwnd) {
    std::lock_guard lock(tableMutex());
    auto it = table().find(hwnd);
    return it == table().end() ? nullptr : it->second.get();
}

HostWindow* createWindowEntry(HWND hwnd) {
    std::lock_guard lock(tableMutex());
    auto& slot = table()[hwnd];
    slot = std::make_unique<HostWindow>(hwnd);
    return slot.get();
}

void removeWindowEntry(HWND hwnd) {
    std::unique_ptr<HostWindow> gone;
    {
        std::lock_guard lock(tableMutex());
        auto it = table().find(hwnd);
        if (it == table().end()) return;
        gone = std::move(it->second);
        table().erase(it);
    }
}

LRESULT CALLBACK hostWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HostWindow* window = findWindow(hwnd);
    if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_HOST_FLASHCALL:
            if (window->player && window->player->isStopping()) return 0;
            window->deliverFlashCall(*reinterpret_cast<CallExchange*>(lParam));
            return 1;
        case WM_HOST_FSCOMMAND:
            window->deliverFSCommand(*reinterpret_cast<FSCommandExchange*>(lParam));
            return 1;
        case WM_HOST_CALLFUNCTION:
            window->answerCallFunction(*reinterpret_cast<CallExchange*>(lParam));
            return 1;
        case WM_HOST_CLOSEITEM: {
            HMENU menu = GetSystemMenu(hwnd, FALSE);
            if (!menu) return 0;
            UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
            if (state == static_cast<UINT>(-1)) return 0;
            return (state & MF_GRAYED) ? 2 : 1;
        }
        case WM_TIMER:
            if (wParam != kRepaintTimer) break;
            window->repaintIfChanged();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            paint(*window);
            return 0;
        case WM_DESTROY:
            // The movie stops with its window; nothing of it may run once the library is unloaded.
            if (window->player) window->player->stop();
            break;
        case WM_NCDESTROY: {
            LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
            removeWindowEntry(hwnd);
            return result;
        }
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace flashhost
