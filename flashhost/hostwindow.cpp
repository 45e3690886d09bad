#include "hostwindow.h"

#include "list.h"
#include "movieplayer.h"
#include "win32/gdi.h"

namespace flashhost {
namespace {

// The table of windows: constant-initialised, so it needs no construction order and no guard.
struct WindowEntry {
    HWND hwnd = nullptr;
    Owned<HostWindow> window;
};
Lock tableLock;
List<WindowEntry> table;

// With tableLock held.
WindowEntry* findEntry(HWND hwnd) {
    for (WindowEntry& entry : table)
        if (entry.hwnd == hwnd) return &entry;
    return nullptr;
}

// BeginPaint / EndPaint.
class Painting {
public:
    explicit Painting(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &ps_); }
    ~Painting() { EndPaint(hwnd_, &ps_); }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;
    HDC dc() const { return dc_; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_;
    HDC dc_;
};

void deleteBrush(HBRUSH brush) noexcept { DeleteObject(brush); }

void fill(HDC dc, const RECT& rect, COLORREF color) {
    win32::Unique<win32::NullTraits<HBRUSH, deleteBrush>> brush(CreateSolidBrush(color));
    FillRect(dc, &rect, brush.get());
}

void paint(HostWindow& window) {
    Painting painting(window.hwnd);
    HDC dc = painting.dc();
    RECT client;
    GetClientRect(window.hwnd, &client);
    fill(dc, client, RGB(24, 44, 84));
    fill(dc, RECT{0, 0, client.right, 56}, RGB(242, 140, 40));

    SetBkMode(dc, TRANSPARENT);
    win32::UniqueFont titleFont(CreateFontA(26, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma"));
    win32::UniqueFont textFont(CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma"));
    {
        win32::SelectedObject title(dc, titleFont.get());
        SetTextColor(dc, RGB(255, 255, 255));
        char text[256] = {};
        GetWindowTextA(window.hwnd, text, sizeof(text));
        RECT titleRect = {16, 12, client.right - 16, 50};
        DrawTextA(dc, text, -1, &titleRect, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    win32::SelectedObject lines(dc, textFont.get());
    SetTextColor(dc, RGB(200, 215, 240));
    RECT movieRect = {16, 64, client.right - 16, 84};
    Text movie = join("movie: ", window.movieName);
    DrawTextA(dc, movie.c_str(), -1, &movieRect, DT_LEFT | DT_SINGLELINE | DT_PATH_ELLIPSIS);

    SetTextColor(dc, RGB(255, 255, 255));
    int y = 92;
    Text shown[kShownLines];
    size_t count = window.shownLines(shown);
    for (size_t i = 0; i < count; ++i) {
        RECT r = {16, y, client.right - 16, y + 17};
        DrawTextA(dc, shown[i].c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        y += 17;
    }
}

}  // namespace

HostWindow::~HostWindow() = default;

void HostWindow::show(const Text& line) {
    Guard guard(linesLock);
    if (lineCount < kShownLines) {
        lines[(firstLine + lineCount++) % kShownLines] = line;
    } else {
        lines[firstLine] = line;
        firstLine = (firstLine + 1) % kShownLines;
    }
    linesChanged = true;
}

void HostWindow::repaintIfChanged() {
    {
        Guard guard(linesLock);
        if (!linesChanged) return;
        linesChanged = false;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

size_t HostWindow::shownLines(Text (&out)[kShownLines]) {
    Guard guard(linesLock);
    for (size_t i = 0; i < lineCount; ++i)
        out[i] = lines[(firstLine + i) % kShownLines];
    return lineCount;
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
    info.command = exchange.command;
    info.args = exchange.args;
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
    Guard guard(tableLock);
    WindowEntry* entry = findEntry(hwnd);
    return entry ? entry->window.get() : nullptr;
}

HostWindow* createWindowEntry(HWND hwnd) {
    Owned<HostWindow> window(heapNew<HostWindow>(hwnd));
    Owned<HostWindow> replaced;
    Guard guard(tableLock);
    WindowEntry* entry = findEntry(hwnd);
    if (!entry) {
        WindowEntry added;
        added.hwnd = hwnd;
        entry = &table.push(std::move(added));
    }
    replaced = std::move(entry->window);
    entry->window = std::move(window);
    return entry->window.get();
}

void removeWindowEntry(HWND hwnd) {
    Owned<HostWindow> gone;
    {
        Guard guard(tableLock);
        for (size_t i = 0; i < table.size(); ++i) {
            if (table[i].hwnd != hwnd) continue;
            gone = std::move(table[i].window);
            table.removeUnordered(i);
            break;
        }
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
        case WM_HOST_FSCOMMAND: window->deliverFSCommand(*reinterpret_cast<FSCommandExchange*>(lParam)); return 1;
        case WM_HOST_CALLFUNCTION: window->answerCallFunction(*reinterpret_cast<CallExchange*>(lParam)); return 1;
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
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint(*window); return 0;
        case WM_DESTROY:
            // The movie stops with its window; nothing of it may run once the library is unloaded.
            if (window->player) window->player->stop();
            break;
        case WM_NCDESTROY: {
            LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
            removeWindowEntry(hwnd);
            return result;
        }
        default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace flashhost
