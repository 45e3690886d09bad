#include "installer/installerwindow.h"

#include "zu/logger.h"

namespace installer {

InstallerWindow::InstallerWindow(const std::wstring& caption, int x, int y, int width, int /*height*/) {
    window.setPosition(x, y);
    window.setSize(width, kStatusWindowHeight);
    window.setTitle(caption);
    window.create();

    progress.setPosition(width / 2 - 100, 30);
    progress.setSize(200, 20);
    progress.setParent(window.getHandle());
    progress.create();

    label.setPosition(5, 5);
    label.setSize(width - 10, 20);
    label.setParent(window.getHandle());
    label.create();

    window.center();
    window.show();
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
