#include "installer/installerwindow.h"

#include <utility>

#include "base/logger.h"
#include "ui/dpi.h"

namespace installer {

InstallerWindow::InstallerWindow(const std::wstring& caption, int /*x*/, int /*y*/, int width, int /*height*/)
    : designWidth(width) {
    // Created hidden and centred at the size for the system's DPI; the window's own DPI decides once it
    // exists, before it shows, so it never shows at a wrong place or size. (Asking for the monitor's DPI
    // first would load a library before the window, which is what the person waits for.)
    win32::UniqueFont font;
    const unsigned expectedDpi = ui::systemDpi();
    StatusLayout layout = layoutAt(expectedDpi, font);
    window.setSize(layout.windowWidth, layout.windowHeight);
    const POINT place = window.centeredPosition();
    window.setPosition(place.x, place.y);
    window.setTitle(caption);
    window.create();
    if (const unsigned dpi = ui::dpiOfWindow(window.getHandle()); dpi != expectedDpi) {
        layout = layoutAt(dpi, font);
        window.setSize(layout.windowWidth, layout.windowHeight);
        const POINT centred = window.centeredPosition();
        window.moveWindow(centred.x, centred.y, layout.windowWidth, layout.windowHeight);
    }
    // Visible from here on, where it stays; the controls follow, the progress bar's library loading first.
    ShowWindow(window.getHandle(), SW_SHOW);
    UpdateWindow(window.getHandle());

    progress.setPosition(layout.progress.x, layout.progress.y);
    progress.setSize(layout.progress.width, layout.progress.height);
    progress.setParent(window.getHandle());
    progress.create();

    label.setPosition(layout.label.x, layout.label.y);
    label.setSize(layout.label.width, layout.label.height);
    label.setParent(window.getHandle());
    label.create();
    label.setFont(std::move(font));

    window.setDpiChangedHandler([this](unsigned dpi) { onDpiChanged(dpi); });
    // Where it already is.
    window.center();
    window.show();
}

StatusLayout InstallerWindow::layoutAt(unsigned dpi, win32::UniqueFont& font) const {
    font = ui::messageFont(dpi);
    return statusLayout(designWidth, dpi, ui::lineHeight(window.getHandle(), font.get()));
}

void InstallerWindow::onDpiChanged(unsigned dpi) {
    win32::UniqueFont font;
    const StatusLayout layout = layoutAt(dpi, font);
    // Windows suggested the old size scaled; a taller font may need a few pixels more.
    window.moveWindow(window.getX(), window.getY(), layout.windowWidth, layout.windowHeight);
    progress.moveWindow(layout.progress.x, layout.progress.y, layout.progress.width, layout.progress.height);
    label.moveWindow(layout.label.x, layout.label.y, layout.label.width, layout.label.height);
    label.setFont(std::move(font));
}

HWND InstallerWindow::getHandle() { return window.getHandle(); }

void InstallerWindow::stopProgress() { progress.stop(); }

void InstallerWindow::setStatus(const std::wstring& text) {
    // c_str() is the NUL-terminated form the control needs.
    label.setText(std::wstring(text.c_str()));
}

external::Variant InstallerWindow::doCallback(const std::string&, const std::vector<external::Variant>&) {
    zu::logger::info("In DoCallback for StandardWindow");
    return external::Variant(std::string("nothing"));
}

void InstallerWindow::startMove() {}

void InstallerWindow::stopMove() {}

void InstallerWindow::setApplication(zu::application::IZUApplication* app) { application = app; }

zu::application::IZUApplication* InstallerWindow::getApplication() { return application; }

zu::application::IApplicationWindow* InstallerWindow::getWindow() { return this; }

}  // namespace installer
