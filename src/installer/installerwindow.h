#pragma once
// The native status window shown while the bootstrap works: a caption, one centred status line and
// a progress bar that keeps cycling. Built on the main thread; its text is changed from the
// bootstrap thread. It is an application window for completeness but never calls into a movie.
// Its sizes are designed at 96 DPI and scaled to the DPI of the monitor it is on, also when it
// moves to another one; the status line uses the message font at that DPI.
#include <string>
#include <vector>

#include "installer/statuslayout.h"
#include "ui/component/centeredlabelcomponent.h"
#include "ui/component/continuousprogresscomponent.h"
#include "ui/window/standardwindow.h"
#include "win32/gdi.h"
#include "zu/application/applicationinterfaces.h"

namespace installer {

class InstallerWindow : public zu::application::IApplicationWindow {
public:
    // `x`, `y` and `height` are accepted for symmetry with the settings but not used: the window is
    // centred on the desktop and always kStatusWindowHeight pixels high at 96 DPI.
    InstallerWindow(const std::wstring& caption, int x, int y, int width, int height);
    ~InstallerWindow() override = default;

    virtual HWND getHandle();
    virtual void stopProgress();
    virtual void setStatus(const std::wstring& text);
    external::Variant doCallback(const std::string& name, const std::vector<external::Variant>& arguments) override;
    void startMove() override;
    void stopMove() override;
    void setApplication(zu::application::IZUApplication* application) override;
    zu::application::IZUApplication* getApplication() override;
    IApplicationWindow* getWindow() override;

    // The parts, for inspection.
    ui::StandardWindow& getStandardWindow() { return window; }
    ui::ContinuousProgressComponent& getProgress() { return progress; }
    ui::CenteredLabelComponent& getLabel() { return label; }

private:
    // The layout at `dpi` with the message font for it, which `font` receives.
    StatusLayout layoutAt(unsigned dpi, win32::UniqueFont& font) const;
    // WM_DPICHANGED: the window has its new place; size it and its parts for the new DPI.
    void onDpiChanged(unsigned dpi);

    zu::application::IZUApplication* application = nullptr;
    ui::StandardWindow window;
    ui::ContinuousProgressComponent progress;
    ui::CenteredLabelComponent label;
    int designWidth;  // the width at 96 DPI
};

}  // namespace installer
