#pragma once
// The borderless top-level window that shows the installer movie, and the only bridge between the
// movie and the native side: the movie's ExternalInterface calls arrive through the library's
// listener and are answered from a fresh namespace tree; native code calls the movie's functions
// through doCallback, from any thread. It also keeps the user from closing it during a
// meta-install, and lets the movie drag it.
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "abi/finboxapi.h"
#include "installer/finboxdynamic.h"
#include "installer/moviecallqueue.h"
#include "zu/application/applicationinterfaces.h"

namespace installer {

inline constexpr char kMetaInstallFunction[] = "vantor.zucore.install.DoMetaInstall";

class FinboxWindow : public zu::application::IApplicationWindow {
public:
    // Texts are single-byte; iconName names an icon resource of this executable. Width and height are
    // pixels at 96 DPI: the window gets them scaled to its monitor's DPI. `library` must outlive the window.
    FinboxWindow(const finboxdynamic::Library& library, const std::string& movie, const std::string& title, int width,
                 int height, const std::string& iconName);
    // Destroys a window still there (on the window's thread).
    ~FinboxWindow() override;
    FinboxWindow(const FinboxWindow&) = delete;
    FinboxWindow& operator=(const FinboxWindow&) = delete;

    void setApplication(zu::application::IZUApplication* application) override;
    zu::application::IZUApplication* getApplication() override;
    external::Variant doCallback(const std::string& functionName,
                                 const std::vector<external::Variant>& arguments) override;
    void postCallback(const std::string& functionName, const std::vector<external::Variant>& arguments) override;
    IApplicationWindow* getWindow() override;
    void startMove() override;
    void stopMove() override;

    virtual void onMouseMove(int x, int y, WPARAM keys);
    virtual void onLeftButtonUp();
    virtual void setCloseMenuEnabled(bool enable);
    virtual bool isCloseMenuEnabled();

    HWND getHandle() const { return hwnd; }
    bool isMoving() const { return moving; }
    // Destroys the control window at shut-down, before the library that owns its class is unloaded.
    // From then on doCallback answers the empty value at once, from any thread, and calls still
    // waiting for the window's thread are dropped.
    void destroyWindow();

    static LRESULT CALLBACK finboxWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void WINAPI flashEventListener(HWND hwnd, LPARAM user, NMHDR* header);

private:
    // The steps of the constructor. The control's window, sized for the DPI of the monitor at (0, 0),
    // which it returns; it carries this object from then on.
    unsigned createWindow(const std::string& title, int width, int height);
    // This object's procedure in place of the control's, which it passes the rest to.
    void replaceWindowProc();
    // The movie, or the window destroyed and an error naming the movie and the control's reason.
    void loadMovie(const std::string& movie);
    // Resized should the window report another DPI than it was made for, centred on the desktop, shown.
    void showCentred(int width, int height, unsigned madeForDpi);

    // The request of a call into the movie (logged), or nothing when the movie is gone.
    bool prepareCall(const std::string& functionName, const std::vector<external::Variant>& arguments,
                     std::string& request);
    // Window thread: makes the call through the library and returns the movie's reply.
    std::string callMovie(const std::string& request);
    // Another thread: hands the call to the window's thread.
    void queueCall(std::string request, std::shared_ptr<MovieCallQueue::Reply> reply);
    // Window thread: makes up to `most` of the waiting calls; tells how many and whether some are left.
    size_t deliverQueued(size_t most, bool& more);
    // Window thread: every waiting call, then whether the queue is idle.
    void deliverAll();
    // Window thread, woken by the message or the timer below.
    void onDeliveryWakeUp();
    bool onWindowThread() const { return GetCurrentThreadId() == windowThread; }

    void onFlashCall(const char* request);
    void onFSCommand(const char* command);

    // The object of a window of this kind: kept with the window itself, and gone with it.
    static FinboxWindow* lookup(HWND hwnd);

    const finboxdynamic::Library& library;
    WNDPROC previousWindowProc = nullptr;  // the control's own procedure, which this one replaces
    std::atomic<zu::application::IZUApplication*> application{nullptr};
    HWND hwnd = nullptr;
    bool moving = false;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    std::atomic<bool> closeMenuEnabled{true};
    std::atomic<bool> destroyed{false};
    DWORD windowThread = 0;
    UINT deliverMessage = 0;  // posted to the window when calls wait for its thread
    MovieCallQueue queuedCalls;
};

}  // namespace installer
