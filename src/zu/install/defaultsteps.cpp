// The real outside steps of an installation, kept apart so tests can link the installer without them.
#include <memory>

#include "zu/config/configcaches.h"
#include "zu/install/baseinstaller.h"
#include "zu/install/coreapplicationinstaller.h"
#include "zu/install/dotnetinstaller.h"

namespace zu::install {

BaseInstaller::Steps BaseInstaller::defaultSteps(zu::config::ConfigCaches& config) {
    Steps steps;
    steps.ensureDotNet = [](const Callback& progress) {
        if (!DotNetInstaller::isInstalled("2.0")) DotNetInstaller::install("2.0", progress);
    };
    steps.fetchInstaller = [] {
        // The checked file stays open, denying writers, until the installer has started from it.
        auto program = std::make_shared<net::VerifiedProgram>(CoreApplicationInstaller::install());
        return Program{program->path(), program};
    };
    steps.sharedFolder = [&config] { return config.desktopConfig()->text("commondir"); };
    return steps;
}

}  // namespace zu::install
