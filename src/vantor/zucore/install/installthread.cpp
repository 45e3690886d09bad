#include "vantor/zucore/install/installthread.h"

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "external/proxy/scriptfunction.h"

namespace vantor::zucore::install {

using external::argument;
using external::Variant;
using zu::install::BaseInstaller;

InstallThread::InstallThread(std::vector<Variant> arguments, zu::application::IZUApplication& application)
    : arguments(std::move(arguments)), application(&application) {}

std::shared_ptr<zu::application::IApplicationWindow> InstallThread::window() const {
    auto window =
        std::dynamic_pointer_cast<zu::application::IApplicationWindow>(application->getPlugin("IApplicationWindow"));
    if (!window) throw zu::Exception("No window registered as IApplicationWindow");
    return window;
}

void InstallThread::callMovie(const std::string& function, const std::string& text) {
    window()->doCallback(function, {Variant(text)});
}

void InstallThread::onComplete(const std::string& text) {
    zu::logger::info("Got an OnComplete");
    auto target = window();
    zu::logger::info("About to do Callback");
    target->doCallback("OnComplete", {Variant(text)});
    zu::logger::info("Callback Complete");
}

// Progress is handed over without waiting for the movie: an installer may print thousands of lines.
void InstallThread::onProgress(const std::string& text) { window()->postCallback("OnProgress", {Variant(text)}); }

void InstallThread::onError(const std::string& text) { callMovie("OnError", text); }

void InstallThread::run() {
    // The callbacks keep this object alive: the output relay may outlive `run`.
    auto self = std::static_pointer_cast<InstallThread>(shared_from_this());
    BaseInstaller installer(
        group(), [self](const std::string& t) { self->onComplete(t); },
        [self](const std::string& t) { self->onProgress(t); }, [self](const std::string& t) { self->onError(t); },
        steps_ ? *steps_ : BaseInstaller::defaultSteps(application->configCaches()));
    work(installer);
}

void InstallThread::ended(const std::exception_ptr& error) noexcept {
    // Which of refused certificates, refused connections or a full disk it was: the causes tell.
    zu::logger::logFailure(zu::logger::ERROR_, "Installation failed", error);
    try {
        onError(zu::messageOf(error));
    } catch (...) {
        zu::logger::logFailure(zu::logger::ERROR_, "Could not report the failure", std::current_exception());
    }
}

void InstallThread::work(BaseInstaller& installer) {
    installer.installComponent(argument(arguments, 0).asText(), argument(arguments, 1).asMap());
}

void MetaInstallThread::work(BaseInstaller& installer) { installer.installComponents(argument(arguments, 0).asMap()); }

void UninstallThread::work(BaseInstaller& installer) {
    const Variant& options = argument(arguments, 1);
    const std::string& name = argument(arguments, 0).asText();
    installer.uninstall(name, options.isEmpty() ? nullptr : &options.asMap());
}

}  // namespace vantor::zucore::install
