#pragma once
// Worker threads for the movie's installation requests. Each reads the call's arguments, drives a
// BaseInstaller, and turns its reports into calls of the movie's functions "OnComplete",
// "OnProgress" and "OnError" through the window registered as "IApplicationWindow" (looked up anew
// for every call). An error that ends the work (download, .NET step, unpacking, a program that
// cannot start, a bad argument) is logged and reported to the movie with "OnError" and its message,
// so the movie never waits for an answer that cannot come; it is also kept with the thread object.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "value/variant.h"
#include "zu/application/applicationinterfaces.h"
#include "zu/install/baseinstaller.h"
#include "zu/thread.h"

namespace vantor::zucore::install {

class InstallThread : public zu::Thread {
public:
    InstallThread(std::vector<external::Variant> arguments, zu::application::IZUApplication& application);

    virtual void onComplete(const std::string& text);
    virtual void onProgress(const std::string& text);
    virtual void onError(const std::string& text);

    // Tests replace the installer's outside steps (framework, package download, shared folder).
    void setSteps(zu::install::BaseInstaller::Steps steps) { steps_ = std::move(steps); }

protected:
    void run() final;
    // The failure is logged and told to the movie through "OnError".
    void ended(const std::exception_ptr& error) noexcept final;
    // The request itself: installComponent(argument 0 as text, argument 1 as map).
    virtual void work(zu::install::BaseInstaller& installer);

    std::vector<external::Variant> arguments;
    zu::application::IZUApplication* application;

private:
    std::shared_ptr<zu::application::IApplicationWindow> window() const;
    void callMovie(const std::string& function, const std::string& text);

    std::optional<zu::install::BaseInstaller::Steps> steps_;
};

// installComponents(argument 0 as map).
class MetaInstallThread : public InstallThread {
public:
    using InstallThread::InstallThread;

protected:
    void work(zu::install::BaseInstaller& installer) override;
};

// uninstall(argument 0 as text, argument 1 as map, or no options when it is the empty value).
class UninstallThread : public InstallThread {
public:
    using InstallThread::InstallThread;

protected:
    void work(zu::install::BaseInstaller& installer) override;
};

}  // namespace vantor::zucore::install
