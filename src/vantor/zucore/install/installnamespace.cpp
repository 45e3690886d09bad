#include "vantor/zucore/install/installnamespace.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "base/exception.h"
#include "base/failurelog.h"
#include "base/logger.h"
#include "vantor/zucore/install/installthread.h"
#include "vantor/zucore/install/interpreter.h"
#include "win32/securefolder.h"
#include "zu/application/listapps.h"
#include "zu/config/app.h"
#include "zu/config/configcaches.h"
#include "zu/config/zupath.h"
#include "zu/install/dotnetinstaller.h"
#include "zu/install/servers.h"
#include "zu/net/verifiedprogram.h"
#include "zu/process/commandline.h"

namespace vantor::zucore::install {
namespace {

using external::argument;
using external::Variant;

template <typename Worker>
Variant startWorker(const Arguments& arguments, Application& application) {
    std::make_shared<Worker>(arguments, application)->start(application.threads());
    return Variant::nothing();
}

}  // namespace

InstallNamespace::InstallNamespace(Application& application) : NamespaceResolver(application, "install") {
    addFunction("Uninstall", &Uninstall);
    addFunction("CheckUpdates", &CheckUpdates);
    addFunction("GetInstallConfigUrl", &GetInstallConfigUrl);
    addFunction("DoInstall", &DoInstall);
    addFunction("DoMetaInstall", &DoMetaInstall);
    addFunction("DoUninstall", &DoUninstall);
    addFunction("ListApps", &ListApps);
    addFunction("GetVersion", &GetVersion);
    addFunction("IsDotNetInstalled", &IsDotNetInstalled);
}

std::string installConfigUrl() {
    return zu::install::contentServer() + "/apps/installer/rizazudud/install_rizazudud.xml";
}

std::string bootstrapperParameters(const std::string& python, const std::string& script, const std::string& flag,
                                   const std::string& target) {
    // The target comes from the movie: quoted as one argument, so it can never add options of its own.
    return "-uninstall\"" + python + "\" \"" + script + "\" " + flag + " " + zu::process::quoteArgument(target);
}

void callBootstrapper(zu::config::ConfigCaches& config, const std::string& flag, const std::string& target) {
    zu::logger::info("BuildCall");
    const std::string coreDir = zu::config::normalizePath(config.desktopData()->text("coredir"));
    const std::string program = zu::config::joinPath(coreDir, "bootstrapper.exe");
    zu::logger::info("Calling GetPythonExe");
    const std::string python = trustedPythonExe();
    zu::logger::info("GetPythonFile");
    const std::string script = zu::config::GetPythonFile(zu::config::joinPath(coreDir, "pyzucore/installer.py"));
    // The bootstrapper runs elevated with the script it is handed: both must sit where users cannot change
    // them (a script that users could plant or edit would be run as surely as a program).
    win32::requireProtectedFolder(coreDir);
    win32::requireProtectedFolder(zu::config::joinPath(coreDir, "pyzucore"));
    win32::requireProtectedFile(script);
    const std::string parameters = bootstrapperParameters(python, script, flag, target);
    zu::logger::info(parameters);
    zu::logger::info(program);
    // Only a signed bootstrapper runs: an unsigned one is logged and raised, and the call answers the
    // empty value.
    std::optional<zu::net::VerifiedProgram> bootstrapper;
    try {
        bootstrapper.emplace(zu::net::VerifiedProgram::open(program, zu::net::Publisher::maker()));
    } catch (const zu::net::SignatureException&) {
        zu::logger::logFailure(zu::logger::ERROR_, "", std::current_exception());
        throw;
    }
    zu::process::LaunchOptions options;
    options.creationFlags = 0;
    options.workingDirectory = coreDir;
    options.showWindow = SW_SHOWNORMAL;
    try {
        bootstrapper->startWithParameters(parameters, options);
    } catch (const zu::Win32Exception&) {
        // As before, a checked bootstrapper that does not start goes unanswered; it is only logged.
        zu::logger::logFailure(zu::logger::ERROR_, "", std::current_exception());
    }
}

Variant Uninstall(const Arguments& arguments, Application& application) {
    callBootstrapper(application.configCaches(), "-u", argument(arguments, 0).asText());
    return Variant::nothing();
}

Variant CheckUpdates(const Arguments& arguments, Application& application) {
    // The movie is told false whatever the bootstrapper does, also when it was refused before it started.
    try {
        callBootstrapper(application.configCaches(), "--update --notify", argument(arguments, 0).asText());
    } catch (const zu::Exception& e) {
        zu::logger::log(zu::logger::ERROR_, "CheckUpdates answers false: " + zu::messageWithCause(e));
    }
    return false;
}

Variant GetInstallConfigUrl(const Arguments&, Application&) { return installConfigUrl(); }

Variant DoInstall(const Arguments& arguments, Application& application) {
    return startWorker<InstallThread>(arguments, application);
}

Variant DoMetaInstall(const Arguments& arguments, Application& application) {
    return startWorker<MetaInstallThread>(arguments, application);
}

Variant DoUninstall(const Arguments& arguments, Application& application) {
    return startWorker<UninstallThread>(arguments, application);
}

Variant ListApps(const Arguments&, Application& application) {
    return zu::application::listApps(application.configCaches());
}

Variant GetVersion(const Arguments& arguments, Application& application) {
    return zu::application::getLatestVersion(application.configCaches(), argument(arguments, 0).asText());
}

Variant IsDotNetInstalled(const Arguments& arguments, Application&) {
    return zu::install::DotNetInstaller::isInstalled(argument(arguments, 0).asText());
}

}  // namespace vantor::zucore::install
